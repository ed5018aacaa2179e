// Seam between the Win32 stand-in and the other stand-ins built on SDL: the SDL window behind a
// saver window, for the device stand-in to make its GL context on. Not for subsystem code.
#pragma once
#include "platform/win32/wintypes.h"

struct SDL_Window;
SDL_Window *Win32SdlWindow(HWND hWnd);  // null for unknown handles and windows without one
