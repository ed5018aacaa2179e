// Windows, window classes, the message queue, timers, cursors, displays and message boxes.
// Offers: RegisterClassA, CreateWindowExA (child, pop-up, overlapped; owned windows die with
// their owner), DestroyWindow, window procedures with SendMessageA/DefWindowProcA, one message
// queue (PeekMessageA, GetMessageA with a window filter, PostMessageA, PostQuitMessage,
// TranslateMessage, DispatchMessageA), SetTimer/KillTimer, FindWindowA (also across processes),
// GetClientRect/AdjustWindowRect, SetCursor/LoadCursorA, EnumDisplayDevicesA,
// EnumDisplaySettingsA, MonitorFromRect, MessageBoxA, InitCommonControls.
// Leaves out: menus, window longs, non-client painting, keyboard layouts, Unicode.
#pragma once
#include "platform/win32/wintypes.h"

typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef WORD ATOM;

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Belongs to the queue and not to a window, so it turns up in the message loop rather than in a
// window procedure.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// Keys pressed while Alt is down arrive here, so a handler that watches WM_KEYDOWN alone misses
// Alt+Enter.
#define WM_SYSKEYDOWN 0x0104
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_POWERBROADCAST 0x0218
// Private messages of a window class start here; lower numbers belong to the system.
#define WM_USER 0x0400

// Arrives in wParam of WM_POWERBROADCAST.
#define PBT_APMSUSPEND 0x0004

// The system uses the low four bits of wParam itself, so mask before comparing: 0xF142 & 0xFFF0 is
// 0xF140, SC_SCREENSAVE.
#define SC_SIZE 0xF000
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_SCREENSAVE 0xF140

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
// Contains the WS_BORDER bit, so a nonzero style & WS_CAPTION does not prove a caption; compare
// the masked value with WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Goes into exStyle. CreateWindowA passes 0 there, so a topmost window needs CreateWindowExA.
#define WS_EX_TOPMOST 0x00000008L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

#define CW_USEDEFAULT ((int)0x80000000)

// The message stays queued, so a loop that peeks this way must still remove it or it finds the
// same one again.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Shares its number with IDI_APPLICATION; the loading function decides whether 32512 means a
// cursor or an icon.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// Message boxes.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNO 0x00000004L
#define MB_ICONERROR 0x00000010L
#define MB_ICONHAND MB_ICONERROR
// The icon is a number in bits 4 to 7 and not a set of flags: 0x30 also contains the bit of
// MB_ICONERROR, so mask with 0xF0 and compare.
#define MB_ICONWARNING 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Display devices.
#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001
#define DISPLAY_DEVICE_MULTI_DRIVER 0x00000002
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004
#define DISPLAY_DEVICE_MIRRORING_DRIVER 0x00000008
// Becomes 0xFFFFFFFF as modeNum and asks for the mode in use; ordinary mode numbers count up from
// 0.
#define ENUM_CURRENT_SETTINGS ((DWORD)-1)
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, WNDCLASS;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // milliseconds of timeGetTime when the message was queued
    POINT pt;
} MSG, *LPMSG;

typedef struct _DISPLAY_DEVICEA {
    // The caller sets this to sizeof(DISPLAY_DEVICEA) before calling EnumDisplayDevicesA.
    DWORD cb;
    CHAR DeviceName[32];
    CHAR DeviceString[128];
    DWORD StateFlags;
    CHAR DeviceID[128];
    CHAR DeviceKey[128];
} DISPLAY_DEVICEA, DISPLAY_DEVICE, *PDISPLAY_DEVICEA;

// The fields of the display-mode record that the saver reads; the rest are kept for layout.
typedef struct _devicemodeA {
    BYTE dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // Set by the caller to sizeof(DEVMODEA) before the call, as with cb above.
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    // Can be negative, for a display placed left of or above the primary one.
    POINT dmPosition;  // top-left corner in virtual-screen pixels
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    BYTE dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;  // hertz
} DEVMODEA, DEVMODE, *LPDEVMODEA;

ATOM RegisterClassA(const WNDCLASSA *wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE hInstance);
// Width and height are those of the outer window; for a given client size, run the rectangle
// through AdjustWindowRect first.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE hInstance, LPVOID param);
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param) \
    CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL SetWindowTextA(HWND hWnd, LPCSTR text);
int GetWindowTextA(HWND hWnd, LPSTR text, int maxCount);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
BOOL GetClientRect(HWND hWnd, LPRECT rect);
// Grows the client rectangle in place to the outer one, so left and top can turn negative when
// they start at 0.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL ShowWindow(HWND hWnd, int cmdShow);
BOOL UpdateWindow(HWND hWnd);
BOOL InvalidateRect(HWND hWnd, const RECT *rect, BOOL erase);
HWND GetParent(HWND hWnd);

LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so whatever lParam points to must outlive the call;
// SendMessageA returns after the window procedure has run.
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Does not wait when the queue is empty, which suits a loop that renders between messages. Filters
// of 0 and 0 let every message through.
BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// A plain truth test takes -1 for success, so a loop that passes a window should test for a result
// above 0.
BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax);  // 0 on WM_QUIT, -1 on a bad window
// Call it before DispatchMessageA: it turns key presses into WM_CHAR messages, which are queued
// behind the key message itself.
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessageA(const MSG *msg);

// Setting the same id again on the same window replaces the running timer rather than adding a
// second one.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, void *timerProc);
BOOL KillTimer(HWND hWnd, UINT_PTR id);

HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR name);
// Moves a display counter up or down, so each hide needs its own show to bring the cursor back.
int ShowCursor(BOOL show);

// Walk devNum up from 0 until the call returns FALSE; the DeviceName it fills in is what
// EnumDisplaySettingsA takes.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD devNum, PDISPLAY_DEVICEA displayDevice, DWORD flags);
BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNum, LPDEVMODEA devMode);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);

int MessageBoxA(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type);

void InitCommonControls(void);
