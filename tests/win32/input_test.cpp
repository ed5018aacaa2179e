// SDL input becomes window messages: keys, buttons, real pointer movement only (a position
// reported where the pointer already was is no movement), application activation from focus,
// and the close box as WM_SYSCOMMAND.
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/testing.h"
#include "platform/win32/windows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The initializer runs during static initialization, so the variable is in the environment before
// a test creates a window. mkdtemp rewrites the X's in place, which is why dir is a writable
// array, and setenv copies the string, so dir may go out of scope.
const bool g_privateNotices = [] {
    char dir[] = "/tmp/ormindale-input-XXXXXX";
    return mkdtemp(dir) && setenv("ORMINDALE_WINDOW_NOTICES", dir, 1) == 0;
}();

LRESULT CALLBACK Plain(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcA(hWnd, msg, wParam, lParam); }

// Takes messages off without dispatching them, so the window procedure does not act on what is
// drained. Paint and timer messages are left out because the tests compare exact counts.
std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_PAINT && msg.message != WM_TIMER) out.push_back(msg);
    return out;
}

// SDL copies the event, so passing it by value is enough. A failed ASSERT leaves only this helper,
// not the calling test.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

// The relative fields stay zero, so movement can only be recognised by comparing x and y with the
// last known position.
SDL_Event Motion(Uint32 window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event WindowEvent(Uint32 window, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = what;
    return e;
}

}  // namespace

TEST(Input, EventsBecomeMessagesAndOnlyRealMovementCounts) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "Input Test";
    RegisterClassA(&wc);
    HWND hWnd = CreateWindowExA(0, "Input Test", "input", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    if (!hWnd) GTEST_SKIP() << "no SDL video at all";
    SDL_Window *sdl = Win32SdlWindow(hWnd);
    ASSERT_NE(sdl, nullptr);
    const Uint32 id = SDL_GetWindowID(sdl);
    // Discards what creating the window queued, so the counts below start from nothing.
    Drain();

    Push(Motion(id, 10, 10));  // where the pointer is when the window appears: no movement
    Push(Motion(id, 10, 10));
    EXPECT_TRUE(Drain().empty());
    Push(Motion(id, 12, 10));
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, UINT(WM_SETCURSOR));
    EXPECT_EQ(got[1].message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(got[1].hwnd, hWnd);
    EXPECT_EQ(LOWORD(got[1].lParam), 12);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    // Only the key symbol is set. SDLK_a is the lower-case 'a' (97), while the virtual key
    // expected below is the upper-case 'A' (65).
    key.key.keysym.sym = SDLK_a;
    Push(key);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = id;
    button.button.button = SDL_BUTTON_MIDDLE;
    Push(button);
    // Drain does not dispatch the resulting SC_CLOSE, so the window is still alive for the focus
    // steps.
    Push(WindowEvent(id, SDL_WINDOWEVENT_CLOSE));
    got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(got[0].wParam, WPARAM('A'));
    EXPECT_EQ(got[1].message, UINT(WM_MBUTTONDOWN));
    EXPECT_EQ(got[2].message, UINT(WM_SYSCOMMAND));
    EXPECT_EQ(got[2].wParam, WPARAM(SC_CLOSE));

    Push(WindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED));
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, UINT(WM_ACTIVATEAPP));
    EXPECT_EQ(got[0].wParam, 1u);
    Push(WindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(Drain().empty()) << "already active";
    Push(WindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST));
    got = Drain();
    // The pushed event only claims that focus was lost. If SDL still names this window as the
    // focused one, the outcome is not checked.
    if (SDL_GetKeyboardFocus() != sdl) {  // the offscreen driver keeps no focus of its own
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, UINT(WM_ACTIVATEAPP));
        EXPECT_EQ(got[0].wParam, 0u);
    }
    DestroyWindow(hWnd);
    // The id was saved while the window existed, so the event can still name it after it is gone.
    Push(Motion(id, 30, 30));
    EXPECT_TRUE(Drain().empty()) << "events of a destroyed window go nowhere";
}
