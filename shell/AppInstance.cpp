// The one application object and the entry function. g_App is built by static initialisation,
// before WinMain runs; its constructor reads the built-in default settings.
#include "shell/SaverApp.h"

static CSaverApp g_App;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    g_App.Create(hInstance);
    g_App.Dispatch();
    return 0;
}
