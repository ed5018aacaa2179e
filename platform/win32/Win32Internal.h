// Private to the Win32 stand-in: the window table, SDL start-up and the cross-process notice
// of open windows, shared by its source files. Nothing outside platform/win32 includes this.
#pragma once
#include "platform/win32/windows.h"
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace win32 {

// One window of this process (or, when remote, a window another process announced).
struct Window {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // child windows: the parent; pop-up windows: the owner
    HCURSOR classCursor = nullptr;
    SDL_Window *sdl = nullptr;      // owned; null for remote and foreign windows
    unsigned long foreignXid = 0;   // an X11 window id given from outside (preview parent)
    unsigned long childXid = 0;     // an X11 child window we made inside a foreign parent
    int width = 0, height = 0;      // client size in pixels
    bool needsPaint = false;
    bool remote = false;
    bool mouseKnown = false;        // a pointer position has been seen in this window
    int mouseX = 0, mouseY = 0;
};

Window *FindWindowRecord(HWND hWnd);          // null for unknown handles
Window *FindWindowBySdl(SDL_Window *window);  // null when the SDL window is not ours
HWND AddWindowRecord(Window record);          // hands out a new handle

bool EnsureVideo();  // starts SDL's video once; false when there is no video at all
bool VideoStarted();

// Cross-process notice of this process's top-level windows (class and title), one file per
// process in $ORMINDALE_WINDOW_NOTICES, else $XDG_RUNTIME_DIR/ormindale-windows, else
// /tmp/ormindale-windows-<uid>.
void AnnounceWindows();  // rewrites this process's notice from the window table
void WriteNotice(const std::vector<std::pair<std::string, std::string>> &windows);
bool FindRemoteWindow(const char *className, const char *title);

// X11 helpers for windows given by id from outside (the preview parent).
bool ForeignWindowSize(unsigned long xid, int *width, int *height);
unsigned long CreateForeignChild(unsigned long parentXid, int width, int height);
void DestroyForeignChild(unsigned long xid);

}  // namespace win32
