// Windows, window classes and the one message queue of the Win32 stand-in, on SDL2.
// SDL events become posted input messages; WM_PAINT and WM_TIMER are made by the queue when
// nothing else is pending, as Windows does. Everything runs on the calling thread.
#include "platform/win32/Win32Internal.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/testing.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs windows and their messages from one shared State. CreateWindowExA() builds a record from a
// registered class, gives outermost windows an SDL window and sends WM_CREATE. Win32PumpEvents()
// turns SDL events into posted messages or flags on the record; TakeMessage(), behind
// GetMessageA() and PeekMessageA(), pumps first and then picks the next message.
// DispatchMessageA() passes it through SendMessageA() to the window's procedure. A procedure may
// destroy windows while it runs, so code that calls one must look its record up again afterwards.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
    HICON icon = nullptr;
};

struct Timer {
    // The window and the id together name a timer; setting the same pair again restarts it.
    HWND hWnd;
    UINT_PTR id;
    UINT intervalMs;
    DWORD due;  // timeGetTime when the next WM_TIMER is made
};

struct State {
    std::vector<WindowClass> classes;
    // A map, so a pointer to one record stays valid while others are added or removed.
    std::map<uintptr_t, win32::Window> windows;
    uintptr_t nextHandle = 0x100;
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    // A flag and not a queued message, so everything posted is delivered before WM_QUIT.
    bool quitPosted = false;
    int quitCode = 0;
    bool videoTried = false, videoOk = false;
    bool appActive = false;
    // Set when a window loses focus and settled once all waiting events are read, because the
    // focus may just be moving to another window of this process.
    bool focusLostPending = false;
    // Remembers a cursor hidden before video has started; EnsureVideo() applies it then.
    bool cursorHidden = false;
};

State &S() {
    static State state;
    return state;
}

// Compares without case. A null name matches nothing, and both texts must end together, so "Main"
// does not match "MainWindow".
bool SameText(const std::string &a, const char *b) {
    if (!b) return false;
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// The pointer leads into a vector, so registering or removing a class makes it invalid.
const WindowClass *FindClass(const char *name) {
    for (const WindowClass &c : S().classes)
        if (SameText(c.name, name)) return &c;
    return nullptr;
}

// Frame sizes that AdjustWindowRect adds and CreateWindowExA takes off again (pixels).
void FrameOf(DWORD style, int *left, int *top, int *right, int *bottom) {
    *left = *top = *right = *bottom = 0;
    // WS_CAPTION includes the WS_BORDER bit, so the whole mask is compared, and before the plain
    // border test.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        *left = *right = *bottom = 3;
        *top = 26;
    } else if (style & WS_BORDER) {
        *left = *right = *top = *bottom = 1;
    }
}

// Owned pop-ups count as top-level: they have a parent in the record but no WS_CHILD style.
bool IsTopLevel(const win32::Window &w) { return !w.remote && !(w.style & WS_CHILD); }

// Top-level windows, and child windows inside a window of another program (the preview).
bool IsOutermost(const win32::Window &w) {
    return IsTopLevel(w) || (!w.remote && (w.style & WS_CHILD) && w.childXid != 0);
}

// A rectangle that is exactly one of SDL's displays.
bool CoversDisplay(int x, int y, int width, int height) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) == 0 && r.x == x && r.y == y && r.w == width && r.h == height) return true;
    }
    return false;
}

// Does not check the handle. If the window is gone when the message is dispatched, SendMessageA()
// finds no record and drops it.
void PostInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hWnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = timeGetTime();
    S().posted.push_back(m);
}

WPARAM VirtualKey(const SDL_Keysym &key) {
    const SDL_Keycode k = key.sym;
    // SDL reports letters in lower case and Windows key codes are the capitals: 'a' (97) becomes
    // 65.
    if (k >= 'a' && k <= 'z') return WPARAM(k - 'a' + 'A');
    if ((k >= '0' && k <= '9') || k == ' ') return WPARAM(k);
    switch (k) {
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_RETURN: return 0x0D;
    case SDLK_TAB: return 0x09;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    // The result lies between 0xE0 and 0xEF, so different keys can share a code.
    default: return WPARAM(0xE0 + (key.scancode & 0x0F));  // some key the saver does not tell apart
    }
}

void PostToTopLevels(UINT message, WPARAM wParam) {
    for (auto &[key, w] : S().windows)
        if (IsTopLevel(w)) PostInput(w.handle, message, wParam, 0);
}

bool OurWindowHasFocus() {
    SDL_Window *focus = SDL_GetKeyboardFocus();
    return focus && win32::FindWindowBySdl(focus);
}

void TranslateEvent(const SDL_Event &e) {
    State &s = S();
    switch (e.type) {
    case SDL_KEYDOWN:
        // The lParam follows Windows: repeat count 1 in the low word, scan code from bit 16, bit
        // 30 for a key already down. Scan code 4 held down gives 0x40040001.
        if (win32::Window *w = win32::FindWindowBySdl(SDL_GetWindowFromID(e.key.windowID)))
            PostInput(w->handle, WM_KEYDOWN, VirtualKey(e.key.keysym),
                      LPARAM(1 | (LPARAM(e.key.keysym.scancode & 0xFF) << 16) | (e.key.repeat ? (1L << 30) : 0)));
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (win32::Window *w = win32::FindWindowBySdl(SDL_GetWindowFromID(e.button.windowID))) {
            // Buttons other than left, right and middle leave the case without a message.
            UINT msg = WM_LBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_RIGHT) msg = WM_RBUTTONDOWN;
            else if (e.button.button == SDL_BUTTON_MIDDLE) msg = WM_MBUTTONDOWN;
            else if (e.button.button != SDL_BUTTON_LEFT) break;
            PostInput(w->handle, msg, 0, MAKELPARAM(e.button.x, e.button.y));
        }
        break;
    case SDL_MOUSEMOTION:
        // Only a change of position counts: SDL also reports the pointer's place when a
        // window appears under it, which is no movement.
        if (win32::Window *w = win32::FindWindowBySdl(SDL_GetWindowFromID(e.motion.windowID))) {
            // The first position after creation or after the pointer left is just recorded. An
            // event at (100, 50) posts nothing; a following one at (101, 50) counts as movement.
            const bool moved = w->mouseKnown && (e.motion.x != w->mouseX || e.motion.y != w->mouseY);
            w->mouseKnown = true;
            w->mouseX = e.motion.x;
            w->mouseY = e.motion.y;
            if (moved) {
                // Posted ahead of the move so that DefWindowProcA() can set the class cursor
                // first. The 1 is the hit-test code for the client area.
                PostInput(w->handle, WM_SETCURSOR, WPARAM(w->handle), MAKELPARAM(1, WM_MOUSEMOVE));
                PostInput(w->handle, WM_MOUSEMOVE, 0, MAKELPARAM(e.motion.x, e.motion.y));
            }
        }
        break;
    case SDL_WINDOWEVENT: {
        win32::Window *w = win32::FindWindowBySdl(SDL_GetWindowFromID(e.window.windowID));
        if (!w) break;
        switch (e.window.event) {
        // Just marks the window; TakeMessage() makes the WM_PAINT, so several exposures become
        // one.
        case SDL_WINDOWEVENT_EXPOSED: w->needsPaint = true; break;
        // The close request takes the Windows route: DefWindowProcA() turns it into WM_CLOSE and
        // that into DestroyWindow(), and the window procedure can step in at either point.
        case SDL_WINDOWEVENT_CLOSE: PostInput(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            s.focusLostPending = false;
            // Moving between windows of this process leaves appActive set, so WM_ACTIVATEAPP goes
            // out just when the process as a whole gains focus.
            if (!s.appActive) {
                s.appActive = true;
                PostToTopLevels(WM_ACTIVATEAPP, 1);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: s.focusLostPending = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            w->width = e.window.data1;
            w->height = e.window.data2;
            break;
        case SDL_WINDOWEVENT_LEAVE: w->mouseKnown = false; break;
        default: break;
        }
        break;
    }
    case SDL_QUIT:
        // A termination signal: ask every window to close, so the program ends its own way.
        {
            bool asked = false;
            for (auto &[key, w] : s.windows)
                if (IsOutermost(w)) {
                    PostInput(w.handle, WM_CLOSE, 0, 0);
                    asked = true;
                }
            // With no window to ask, WM_QUIT is the way left to end the message loop.
            if (!asked) PostQuitMessage(0);
        }
        break;
    default: break;
    }
}

bool Matches(const MSG &m, HWND filter, UINT lo, UINT hi) {
    if (filter && m.hwnd != filter) return false;
    // A range of 0 to 0 means no range at all.
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Takes the next message for the filter, in Windows' order: posted and input messages, then
// WM_QUIT, then WM_PAINT, then due timers.
bool TakeMessage(MSG *out, HWND filter, UINT lo, UINT hi, bool remove) {
    State &s = S();
    // Fresh input has to be in the queue before the search, or a paint or timer message could
    // overtake it.
    Win32PumpEvents();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!Matches(*it, filter, lo, hi)) continue;
        *out = *it;
        if (remove) s.posted.erase(it);
        return true;
    }
    // The window filter is not applied to WM_QUIT, so a loop that reads for one window still sees
    // it.
    if (s.quitPosted && (lo == 0 || (WM_QUIT >= lo && WM_QUIT <= hi))) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = WPARAM(s.quitCode);
        out->time = timeGetTime();
        if (remove) s.quitPosted = false;
        return true;
    }
    for (auto &[key, w] : s.windows) {
        if (!w.needsPaint || (filter && w.handle != filter)) continue;
        // The range is the same for every window, so one failed test ends the search.
        if (lo != 0 && (WM_PAINT < lo || WM_PAINT > hi)) break;
        *out = MSG{};
        out->hwnd = w.handle;
        out->message = WM_PAINT;
        out->time = timeGetTime();
        // Cleared on taking, so a procedure that ignores WM_PAINT does not get it again and again.
        // A peek without removal leaves it pending.
        if (remove) w.needsPaint = false;
        return true;
    }
    const DWORD now = timeGetTime();
    for (Timer &t : s.timers) {
        // The signed difference stays right when the 32-bit clock wraps: now 0xFFFFFFFB and due 5
        // give -10, so the timer has 10 ms to go.
        if ((filter && t.hWnd != filter) || int32_t(now - t.due) < 0) continue;
        if (lo != 0 && (WM_TIMER < lo || WM_TIMER > hi)) break;
        *out = MSG{};
        out->hwnd = t.hWnd;
        out->message = WM_TIMER;
        out->wParam = t.id;
        out->time = now;
        // Counted from now and not from the old due time, so missed ticks do not pile up. With a
        // 100 ms interval, a tick due at 1000 and taken at 1250 is next due at 1350.
        if (remove) t.due = now + t.intervalMs;
        return true;
    }
    return false;
}

// Milliseconds until the next timer of the filter is due (capped, so waits stay short).
DWORD WaitBudget(HWND filter) {
    DWORD budget = 50;
    const DWORD now = timeGetTime();
    for (const Timer &t : S().timers) {
        if (filter && t.hWnd != filter) continue;
        // An overdue timer gives a negative difference and a budget of 0, so the caller does not
        // wait for it.
        const int32_t left = int32_t(t.due - now);
        budget = std::min<DWORD>(budget, left < 0 ? 0 : DWORD(left));
    }
    return budget;
}

void DestroyOne(HWND hWnd);

}  // namespace

namespace win32 {

Window *FindWindowRecord(HWND hWnd) {
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == S().windows.end() ? nullptr : &it->second;
}

Window *FindWindowBySdl(SDL_Window *window) {
    // Remote windows and ordinary children have a null sdl field; without this test a null
    // argument would find one of them.
    if (!window) return nullptr;
    for (auto &[key, w] : S().windows)
        if (w.sdl == window) return &w;
    return nullptr;
}

HWND AddWindowRecord(Window record) {
    State &s = S();
    const uintptr_t key = s.nextHandle;
    // Handles are not reused, so an old handle finds no record instead of a newer window.
    s.nextHandle += 4;
    record.handle = reinterpret_cast<HWND>(key);
    s.windows[key] = std::move(record);
    return reinterpret_cast<HWND>(key);
}

bool VideoStarted() { return S().videoOk; }

bool EnsureVideo() {
    State &s = S();
    if (s.videoTried) return s.videoOk;
    // Set before the attempt, so a failed start is remembered and not repeated for each window.
    s.videoTried = true;
    // Without this hint SDL itself would raise SDL_QUIT when its last window closes; here the
    // program's messages decide when to end.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    s.videoOk = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (s.videoOk && s.cursorHidden) SDL_ShowCursor(SDL_DISABLE);
    return s.videoOk;
}

}  // namespace win32

// Null also for remote windows and for children of our own windows, which have a record but no SDL
// window.
SDL_Window *Win32SdlWindow(HWND hWnd) {
    const win32::Window *w = win32::FindWindowRecord(hWnd);
    return w ? w->sdl : nullptr;
}

void Win32PumpEvents(void) {
    State &s = S();
    if (!s.videoOk) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateEvent(e);
    // Settled after the loop, when a focus gain in the same batch has already cancelled the loss.
    // The focus query also covers a gain that has not been reported yet.
    if (s.focusLostPending) {
        s.focusLostPending = false;
        if (s.appActive && !OurWindowHasFocus()) {
            s.appActive = false;
            PostToTopLevels(WM_ACTIVATEAPP, 0);
        }
    }
}

ATOM RegisterClassA(const WNDCLASSA *wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    if (FindClass(wc->lpszClassName)) return 0;  // already registered
    WindowClass c;
    c.name = wc->lpszClassName;
    c.proc = wc->lpfnWndProc;
    c.cursor = wc->hCursor;
    c.icon = wc->hIcon;
    S().classes.push_back(c);
    // The position in the list plus one, so it is not 0, the failure value. Classes are looked up
    // by name, not by this number.
    return ATOM(S().classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto &classes = S().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (SameText(it->name, className)) {
            // Existing windows go on working, as they hold their own copies of the procedure and
            // cursor.
            classes.erase(it);
            return TRUE;
        }
    return FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
    const WindowClass *cls = FindClass(className);
    if (!cls) return nullptr;
    win32::Window *parentRecord = parent ? win32::FindWindowRecord(parent) : nullptr;
    if (parent && !parentRecord) {
        // A handle from outside: an X11 window id (the preview's parent), or nothing.
        int pw = 0, ph = 0;
        if (!(style & WS_CHILD) || !win32::ForeignWindowSize(reinterpret_cast<uintptr_t>(parent), &pw, &ph))
            return nullptr;
    }
    if ((style & WS_CHILD) && !parent) return nullptr;

    win32::Window w;
    w.className = cls->name;
    w.title = windowName ? windowName : "";
    w.proc = cls->proc;
    w.style = style;
    w.exStyle = exStyle;
    w.parent = parent;
    w.classCursor = cls->cursor;
    int l, t, r, b;
    FrameOf(style, &l, &t, &r, &b);
    if (width == CW_USEDEFAULT) width = 640;
    if (height == CW_USEDEFAULT) height = 480;
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    // Width and height arrive with the frame, the record holds the client size: 646 x 509 with a
    // caption gives 640 x 480. At least one pixel is left. The default 640 x 480 is also an outer
    // size and gives 634 x 451 with a caption.
    w.width = std::max(1, width - l - r);
    w.height = std::max(1, height - t - b);

    const bool foreignParent = parent && !parentRecord;
    // A child of one of our own windows skips all this and gets a record alone, without SDL window
    // or video.
    if (!(style & WS_CHILD) || foreignParent) {
        if (!win32::EnsureVideo()) return nullptr;
        if (foreignParent) {
            // SDL wraps a child window made here and not the foreign parent itself, which belongs
            // to another program.
            w.childXid = win32::CreateForeignChild(reinterpret_cast<uintptr_t>(parent), w.width, w.height);
            if (!w.childXid) return nullptr;
            w.sdl = SDL_CreateWindowFrom(reinterpret_cast<void *>(w.childXid));
            if (!w.sdl) {
                // No record holds the X11 child yet, so it has to be destroyed here.
                win32::DestroyForeignChild(w.childXid);
                return nullptr;
            }
        } else {
            Uint32 flags = SDL_WINDOW_OPENGL | ((style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
            if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
            if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            if ((style & WS_POPUP) && (exStyle & WS_EX_TOPMOST) && CoversDisplay(x, y, w.width, w.height))
                flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;  // so desktop panels do not cover the saver
            // Steps from the outer corner past the frame: a captioned window at (100, 100) has its
            // client area at (103, 126). Pop-ups are created borderless and keep their position.
            const int sx = (style & WS_POPUP) ? x : x + l, sy = (style & WS_POPUP) ? y : y + t;
            w.sdl = SDL_CreateWindow(w.title.c_str(), sx, sy, w.width, w.height, flags);
            // Some offscreen set-ups have no GL at all: the window still stands without it.
            if (!w.sdl) w.sdl = SDL_CreateWindow(w.title.c_str(), sx, sy, w.width, w.height, flags & ~Uint32(SDL_WINDOW_OPENGL));
            if (!w.sdl) return nullptr;
        }
    }
    w.needsPaint = (style & WS_VISIBLE) != 0;
    // The record must be in the table before WM_CREATE: SendMessageA() finds the procedure through
    // the handle, and the procedure may use the handle at once.
    const HWND hWnd = win32::AddWindowRecord(std::move(w));
    // A result of -1 refuses the window, which then goes through the normal destruction,
    // WM_DESTROY included. The lParam is 0, so the procedure gets no CREATESTRUCT to read.
    if (SendMessageA(hWnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    win32::AnnounceWindows();
    return hWnd;
}

namespace {

void DestroyOne(HWND hWnd) {
    State &s = S();
    // Owned and child windows go first, as Windows destroys them with their owner.
    std::vector<HWND> dependents;
    // Handles are collected first because destroying a window erases from the map being walked.
    // Each is checked again before its turn, since an earlier WM_DESTROY may have destroyed it
    // already.
    for (auto &[key, w] : s.windows)
        if (w.parent == hWnd && !w.remote) dependents.push_back(w.handle);
    for (HWND d : dependents)
        if (win32::FindWindowRecord(d)) DestroyOne(d);
    if (!win32::FindWindowRecord(hWnd)) return;
    // Sent while the record and the SDL window still exist, so the procedure can use both.
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    // Looked up after the message, not before: the procedure may have destroyed the window itself,
    // and an earlier pointer would dangle.
    win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w) return;
    // The SDL window goes before the X11 child it wraps.
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    if (w->childXid) win32::DestroyForeignChild(w->childXid);
    // A timer left behind would go on producing WM_TIMER for a window that is gone.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer &t) { return t.hWnd == hWnd; }),
                   s.timers.end());
    s.windows.erase(reinterpret_cast<uintptr_t>(hWnd));
}

}  // namespace

BOOL DestroyWindow(HWND hWnd) {
    const win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w || w->remote) return FALSE;
    DestroyOne(hWnd);
    // Once, after the window and its dependents are gone, so the notice is not rewritten for each
    // of them.
    win32::AnnounceWindows();
    return TRUE;
}

// False for a remote window although its handle has a record, so messages cannot be posted to it
// nor timers set on it.
BOOL IsWindow(HWND hWnd) {
    const win32::Window *w = win32::FindWindowRecord(hWnd);
    return w && !w->remote;
}

HWND GetParent(HWND hWnd) {
    const win32::Window *w = win32::FindWindowRecord(hWnd);
    return w ? w->parent : nullptr;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR text) {
    win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w || w->remote) return FALSE;
    w->title = text ? text : "";
    if (w->sdl) SDL_SetWindowTitle(w->sdl, w->title.c_str());
    // Other processes look windows up by title, so the notice must follow each change.
    win32::AnnounceWindows();
    return TRUE;
}

int GetWindowTextA(HWND hWnd, LPSTR text, int maxCount) {
    const win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w || !text || maxCount <= 0) return 0;
    // Leaves room for the terminating zero: "Preview" with maxCount 5 gives "Prev" and returns 4.
    const int n = std::min<int>(maxCount - 1, int(w->title.size()));
    std::copy(w->title.begin(), w->title.begin() + n, text);
    text[n] = 0;
    return n;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (auto &[key, w] : S().windows) {
        if (w.remote || (w.style & WS_CHILD)) continue;
        // A null class or title matches any window. Classes compare without case, titles exactly.
        if (className && !SameText(w.className, className)) continue;
        if (windowName && w.title != windowName) continue;
        return w.handle;
    }
    if (!win32::FindRemoteWindow(className, windowName)) return nullptr;
    // Another process holds such a window: hand out one handle that stands for it.
    for (auto &[key, w] : S().windows)
        if (w.remote) return w.handle;
    // The record has no procedure and no SDL window; its handle serves to show that such a window
    // exists.
    win32::Window remote;
    remote.remote = true;
    remote.className = className ? className : "";
    remote.title = windowName ? windowName : "";
    return win32::AddWindowRecord(std::move(remote));
}

BOOL GetClientRect(HWND hWnd, LPRECT rect) {
    if (!rect) return FALSE;
    // Besides our own windows this accepts an X11 id from outside, so the program can measure the
    // preview parent, which has no record.
    int width = 0, height = 0;
    if (const win32::Window *w = win32::FindWindowRecord(hWnd)) {
        if (w->remote) return FALSE;
        width = w->width;
        height = w->height;
    } else if (!hWnd || !win32::ForeignWindowSize(reinterpret_cast<uintptr_t>(hWnd), &width, &height)) {
        return FALSE;
    }
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL) {
    if (!rect) return FALSE;
    int l, t, r, b;
    // The counterpart of the subtraction in CreateWindowExA(): with a caption, (0, 0, 640, 480)
    // becomes (-3, -26, 643, 483), which is 646 x 509.
    FrameOf(style, &l, &t, &r, &b);
    rect->left -= l;
    rect->top -= t;
    rect->right += r;
    rect->bottom += b;
    return TRUE;
}

BOOL ShowWindow(HWND hWnd, int cmdShow) {
    win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w || w->remote) return FALSE;
    // The result is the visibility before the call, not success. Any cmdShow other than 0 shows
    // the window.
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (cmdShow) {
        w->style |= WS_VISIBLE;
        if (w->sdl) SDL_ShowWindow(w->sdl);
        w->needsPaint = true;
    } else {
        w->style &= ~DWORD(WS_VISIBLE);
        if (w->sdl) SDL_HideWindow(w->sdl);
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hWnd) {
    win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w || w->remote) return FALSE;
    if (w->needsPaint) {
        // Cleared before the call, so an InvalidateRect() made while painting asks for another
        // paint and is not lost. The message goes straight to the procedure, ahead of anything
        // queued.
        w->needsPaint = false;
        SendMessageA(hWnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT *, BOOL) {
    win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w || w->remote) return FALSE;
    // The rectangle is ignored and the whole window marked; repeated calls before the next paint
    // merge into one.
    w->needsPaint = true;
    return TRUE;
}

LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w) return 0;
    switch (msg) {
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, hence the mask. WM_CLOSE is
        // posted, so messages already waiting come first.
        if ((wParam & 0xFFF0) == SC_CLOSE) PostMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETCURSOR:
        if (w->classCursor) SetCursor(w->classCursor);
        return 0;
    case WM_PAINT: w->needsPaint = false; return 0;
    default: return 0;
    }
}

LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w || w->remote || !w->proc) return 0;
    // The procedure may destroy the window, so the record must not be touched after this call.
    return w->proc(hWnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed: the message reaches the loop, but DispatchMessageA() passes it to
    // no procedure.
    if (hWnd && !IsWindow(hWnd)) return FALSE;
    PostInput(hWnd, msg, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    S().quitPosted = true;
    S().quitCode = exitCode;
}

BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    return TakeMessage(msg, hWnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0);
}

BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax) {
    if (!msg || (hWnd && !IsWindow(hWnd))) return -1;
    while (!TakeMessage(msg, hWnd, filterMin, filterMax, true)) {
        const DWORD budget = WaitBudget(hWnd);
        // With a null event pointer SDL waits but leaves the event in its queue, where the next
        // TakeMessage() pumps it. Without video there is nothing to wake up for, and sleeping at
        // least 1 ms keeps the loop from spinning.
        if (S().videoOk) SDL_WaitEventTimeout(nullptr, int(budget));
        else Sleep(budget ? budget : 1);
        if (hWnd && !IsWindow(hWnd)) return -1;
    }
    return msg->message == WM_QUIT ? 0 : 1;
}

// Reports key presses but adds no WM_CHAR to the queue.
BOOL TranslateMessage(const MSG *msg) { return msg && msg->message == WM_KEYDOWN; }

LRESULT DispatchMessageA(const MSG *msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, void *) {
    if (!IsWindow(hWnd)) return 0;
    // Intervals below 10 ms are raised to 10. The callback argument is ignored; timers arrive as
    // WM_TIMER messages.
    const DWORD due = timeGetTime() + std::max<UINT>(elapseMs, 10);
    for (Timer &t : S().timers)
        if (t.hWnd == hWnd && t.id == id) {
            t.intervalMs = std::max<UINT>(elapseMs, 10);
            t.due = due;
            return id;
        }
    S().timers.push_back(Timer{hWnd, id, std::max<UINT>(elapseMs, 10), due});
    return id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
    auto &timers = S().timers;
    const auto before = timers.size();
    // WM_TIMER is made on demand and not queued, so no tick of a removed timer is left waiting.
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer &t) { return t.hWnd == hWnd && t.id == id; }),
                 timers.end());
    return timers.size() != before;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    static int arrow;  // the one cursor this stand-in knows: the standard arrow
    return name == IDC_ARROW ? reinterpret_cast<HCURSOR>(&arrow) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = nullptr;
    const HCURSOR previous = current;
    current = cursor;
    // Kept even when video has not started; a null cursor means hidden.
    S().cursorHidden = cursor == nullptr;
    if (S().videoOk) SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
    return previous;
}

int ShowCursor(BOOL show) {
    // Sets the state directly and keeps no display count as Windows does: after two hides, one
    // show makes the cursor visible again.
    SetCursor(show ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
    return show ? 0 : -1;
}

namespace win32 {

void AnnounceWindows() {
    std::vector<std::pair<std::string, std::string>> open;
    // Remote records are left out, or this process would announce another's windows as its own.
    // The full list is passed each time, empty once the last window is gone.
    for (auto &[key, w] : S().windows)
        if (IsTopLevel(w)) open.emplace_back(w.className, w.title);
    WriteNotice(open);
}

}  // namespace win32
