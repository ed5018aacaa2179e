// The program's entry: records the arguments for GetCommandLineA and hands over to WinMain,
// as the Windows start-up code does.
#include "platform/win32/testing.h"
#include "platform/win32/windows.h"

int main(int argc, char **argv) {
    Win32SetCommandLine(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), 1);
}
