// Hooks that let tests observe and steer the Win32 stand-in without a display.
// Offers: recording message boxes instead of showing them, a fixed display layout in place of
// SDL's displays, the platform id GetVersionExA reports, the command line, and the folder
// where windows of this process are announced to other processes.
#pragma once
#include "platform/win32/wintypes.h"

typedef int (*Win32MessageBoxHook)(HWND owner, const char *text, const char *caption, UINT type);
Win32MessageBoxHook Win32SetMessageBoxHook(Win32MessageBoxHook hook);  // returns the previous hook

// Displays reported by EnumDisplayDevicesA/EnumDisplaySettingsA/MonitorFromRect; count 0
// returns to the real displays. The first rectangle is the primary display.
void Win32SetDisplayLayout(const RECT *rects, int count);

void Win32SetPlatformId(DWORD platformId);  // VER_PLATFORM_WIN32_NT by default
void Win32SetCommandLine(int argc, const char *const *argv);
void Win32SetCommandLineText(const char *text);

// Delivers pending SDL input into the message queue now (the queue calls also do this).
void Win32PumpEvents(void);
