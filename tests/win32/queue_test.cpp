// The message queue, windows and timers without a display: synchronous WM_CREATE/WM_DESTROY,
// owned windows destroyed with their owner, the window filter of GetMessageA, WM_TIMER when
// due, WM_QUIT after posted messages, and the command line built from argv.
#include "platform/win32/testing.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Windows made here are announced in a folder of this test only.
const bool g_privateNotices = [] {
    // Must stay an array: mkdtemp writes the generated name over the X's. If it fails, setenv is
    // skipped.
    char dir[] = "/tmp/ormindale-notices-XXXXXX";
    return mkdtemp(dir) && setenv("ORMINDALE_WINDOW_NOTICES", dir, 1) == 0;
}();

// Shared by the window procedure and the tests. It outlives a single test, so tests that compare
// it clear it first.
std::vector<std::string> g_log;

// Logs a line with the window title, then passes the message on, so default handling still takes
// place. The title must already be readable during WM_CREATE for the "create" entries to carry a
// name.
LRESULT CALLBACK Recorder(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    char name[32];
    GetWindowTextA(hWnd, name, sizeof name);
    if (msg == WM_CREATE) g_log.push_back(std::string("create ") + name);
    if (msg == WM_DESTROY) g_log.push_back(std::string("destroy ") + name);
    if (msg == WM_TIMER) g_log.push_back(std::string("timer ") + name + " " + std::to_string(wParam));
    if (msg == WM_USER) g_log.push_back(std::string("user ") + name);
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

// The class is registered once and reused, since a class name cannot be registered twice. With
// WS_POPUP the parent argument makes the other window the owner, not a parent that contains it.
HWND MakeWindow(const char *title, DWORD style, HWND parent) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Recorder;
        wc.lpszClassName = "Queue Test";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "Queue Test", title, style, 0, 0, 64, 48, parent, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(Queue, OwnedWindowsAreDestroyedWithTheirOwnerFirst) {
    g_log.clear();
    HWND owner = MakeWindow("owner", WS_POPUP, nullptr);
    if (!owner) GTEST_SKIP() << "no SDL video at all";
    HWND owned = MakeWindow("owned", WS_POPUP, owner);
    ASSERT_NE(owned, nullptr);
    // No message loop has run, so these entries show that WM_CREATE reaches the procedure before
    // CreateWindowExA returns.
    EXPECT_EQ(g_log, (std::vector<std::string>{"create owner", "create owned"}));
    EXPECT_TRUE(DestroyWindow(owner));
    EXPECT_EQ(g_log, (std::vector<std::string>{"create owner", "create owned", "destroy owned", "destroy owner"}));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(DestroyWindow(owned));
    // An invalid window gives -1, which is distinct from the 0 that stands for WM_QUIT. A loop
    // testing only for non-zero would go on running.
    EXPECT_EQ(GetMessageA(nullptr, owned, 0, 0), -1);
}

TEST(Queue, FilterTimersAndQuitComeInWindowsOrder) {
    g_log.clear();
    HWND a = MakeWindow("a", WS_POPUP, nullptr);
    if (!a) GTEST_SKIP() << "no SDL video at all";
    HWND b = MakeWindow("b", WS_POPUP, nullptr);
    MSG msg{};
    // Empties the queue of anything left from creating the windows, so that the next messages are
    // the ones posted here.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // b's message is posted first, so only the window filter can explain a's message being
    // returned before it.
    PostMessageA(b, WM_USER, 0, 0);
    PostMessageA(a, WM_USER, 0, 0);
    ASSERT_EQ(SetTimer(a, 7, 30, nullptr), 7u);
    const DWORD start = timeGetTime();
    // GetMessageA for window a passes over b's message and then waits for a's timer.
    ASSERT_EQ(GetMessageA(&msg, a, 0, 0), 1);
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_EQ(msg.message, UINT(WM_USER));
    ASSERT_EQ(GetMessageA(&msg, a, 0, 0), 1);
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(msg.wParam, 7u);
    // The timer is set for 30 ms, but start is read after SetTimer and the clock is coarse, so 5
    // ms of slack is allowed.
    EXPECT_GE(timeGetTime() - start, 25u);
    // GetMessageA only fetches the message. Dispatching it is what runs Recorder and writes the
    // "timer a 7" entry looked up at the end.
    DispatchMessageA(&msg);
    EXPECT_TRUE(KillTimer(a, 7));
    EXPECT_FALSE(KillTimer(a, 7));
    // Quit is requested while b's message is still waiting. The unfiltered peek must return that
    // message first, and the exit code 3 then arrives in wParam.
    PostQuitMessage(3);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b) << "posted messages come before WM_QUIT";
    ASSERT_EQ(GetMessageA(&msg, a, 0, 0), 0) << "WM_QUIT passes any window filter";
    EXPECT_EQ(msg.wParam, 3u);
    // The quit message was consumed by the call above and the timer is gone, so nothing is left
    // for a.
    EXPECT_FALSE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_EQ(g_log.back(), "destroy b");
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "timer a 7"), g_log.end());
}

TEST(CommandLine, ArgumentsWithBlanksAreQuoted) {
    // The path is quoted for its blank and the last argument because it is empty: without quotes
    // it would vanish from the command line.
    const char *argv[] = {"/opt/My Savers/ormindale", "/p", "1234", ""};
    Win32SetCommandLine(4, argv);
    EXPECT_STREQ(GetCommandLineA(), "\"/opt/My Savers/ormindale\" /p 1234 \"\"");
    const char *plain[] = {"ormindale"};
    Win32SetCommandLine(1, plain);
    EXPECT_STREQ(GetCommandLineA(), "ormindale");
}

TEST(Version, ReportsTheNtPlatform) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(v.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
}

TEST(Displays, TwoMonitorLayoutIsReported) {
    // Right and bottom edges are exclusive, so the second monitor is 2304 - 1024 = 1280 pixels
    // wide, the width checked below.
    const RECT layout[2] = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
    Win32SetDisplayLayout(layout, 2);
    DISPLAY_DEVICEA dd{};
    dd.cb = sizeof dd;
    // The index counts from 0 but device names count from 1, so index 1 is DISPLAY2. Index 2 is
    // past the end and returns false.
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 1, &dd, 0));
    EXPECT_STREQ(dd.DeviceName, "\\\\.\\DISPLAY2");
    EXPECT_EQ(dd.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE, 0u);
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 2, &dd, 0));
    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPosition.x, 1024);
    EXPECT_EQ(mode.dmPelsWidth, 1280u);
    const RECT second{1024, 0, 2304, 1024}, nowhere{5000, 5000, 5100, 5100};
    // The handle is the monitor's number counted from 1, which leaves null free to mean no
    // monitor.
    EXPECT_EQ(MonitorFromRect(&second, MONITOR_DEFAULTTONULL), reinterpret_cast<HMONITOR>(2));
    EXPECT_EQ(MonitorFromRect(&nowhere, MONITOR_DEFAULTTONULL), nullptr);
    // The layout outlives the test body, so it is cleared for whatever runs next.
    Win32SetDisplayLayout(nullptr, 0);
}
