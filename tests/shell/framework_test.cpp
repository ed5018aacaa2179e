// The framework's command line, stop rules, timers, monitors and windows, shutdown, and the
// common settings in the registry.
#include "shell/SaverApp.h"
#include "tests/shell/PrivateFolder.h"

#include "core/TextResources.h"
#include "platform/win32/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

namespace {

// Bound to the static inside PrivateFolder, so the folder exists and the environment variables are
// set before the first test runs, whichever initialiser comes first.
const std::string &g_privateFolder = PrivateFolder();

// Makes a handle out of a plain number. Such handles are only compared here and name no window.
HWND Handle(uintptr_t n) { return reinterpret_cast<HWND>(n); }

}  // namespace

// No switch means configuration, and an unknown letter means full screen. Case does not matter,
// and the owner's number may follow a colon or a space. Full-screen mode drops the number, so "/S
// 55" gives no owner. The quoted paths check that the hyphen in "my-savers" is not read as a
// switch, and that an unclosed quote still gives configuration.
TEST(CommandLine, SwitchesGiveModesAndOwners) {
    struct Case {
        const char *line;
        SaverMode mode;
        uintptr_t parent;
    } cases[] = {
        {"ormindale", MODE_CONFIG, 0},
        {"ormindale ", MODE_CONFIG, 0},
        {"\"C:\\Savers\\ormindale.scr", MODE_CONFIG, 0},
        {"ormindale /c", MODE_CONFIG, 0},
        {"ormindale /C:4711", MODE_CONFIG, 4711},
        {"ormindale /p 1234", MODE_PREVIEW, 1234},
        {"ormindale -a 99", MODE_PASSWORD_CHANGE, 99},
        {"ormindale /s", MODE_FULL, 0},
        {"ormindale /x", MODE_FULL, 0},
        {"ormindale -Z", MODE_FULL, 0},
        {"ormindale /S 55", MODE_FULL, 0},
        {"ormindale /t", MODE_TEST, 0},
        {"\"/usr/lib/my-savers/ormindale\" /s", MODE_FULL, 0},
        {"\"/usr/lib/my-savers/ormindale\"", MODE_CONFIG, 0},
        {"/usr/lib/ormindale /p", MODE_PREVIEW, 0},
    };
    CSaverApp app;
    for (const Case &c : cases) {
        // Starts from a wrong owner each time, so an expected 0 shows that the parser clears the
        // field itself.
        app.m_hParentWnd = Handle(0xBAD);
        EXPECT_EQ(app.ParseCommandLine(c.line), c.mode) << c.line;
        EXPECT_EQ(app.m_hParentWnd, Handle(c.parent)) << c.line;
    }
}

// Thirty mouse movements are swallowed before the 31st stops the saver, while keys, buttons and
// loss of focus stop full-screen mode at once. Test mode ignores those and reacts only to the
// mouse movement, and preview mode reacts to none of the messages tried here.
TEST(StopRules, MouseMovesKeysAndFocusByMode) {
    // A stop request in full-screen or test mode shuts the app down; count them per mode.
    struct Case {
        SaverMode mode;
        int exitOnMouseMove;
        UINT msg;
        WPARAM wParam;
        int stopsAfter;  // messages until the saver stops; 0: never within 40
    } cases[] = {
        {MODE_FULL, 1, WM_MOUSEMOVE, 0, 31},
        {MODE_FULL, 0, WM_MOUSEMOVE, 0, 0},
        {MODE_TEST, 1, WM_MOUSEMOVE, 0, 31},
        {MODE_PREVIEW, 1, WM_MOUSEMOVE, 0, 0},
        {MODE_FULL, 0, WM_KEYDOWN, 'A', 1},
        {MODE_FULL, 0, WM_RBUTTONDOWN, 0, 1},
        {MODE_FULL, 0, WM_ACTIVATEAPP, 0, 1},
        {MODE_FULL, 0, WM_ACTIVATEAPP, 1, 0},
        {MODE_FULL, 0, WM_SYSCOMMAND, SC_SCREENSAVE, 1},
        {MODE_FULL, 0, WM_SYSCOMMAND, SC_CLOSE + 1, 0},
        {MODE_TEST, 0, WM_SYSCOMMAND, SC_SCREENSAVE, 0},
        {MODE_TEST, 0, WM_KEYDOWN, 'A', 0},
        {MODE_TEST, 0, WM_LBUTTONDOWN, 0, 0},
        {MODE_TEST, 0, WM_MBUTTONDOWN, 0, 0},
        {MODE_TEST, 0, WM_ACTIVATEAPP, 0, 0},
        {MODE_PREVIEW, 0, WM_KEYDOWN, 'A', 0},
        {MODE_FULL, 0, WM_POWERBROADCAST, PBT_APMSUSPEND, 1},
    };
    for (const Case &c : cases) {
        // A new application per case, because the mouse countdown and the quit flag live in the
        // object and would carry over.
        CSaverApp app;
        app.m_eMode = c.mode;
        app.m_Settings.m_bExitOnMouseMove = c.exitOnMouseMove;
        int stoppedAt = 0;
        // Forty messages are enough to run past the countdown of 30, so a result of 0 means that
        // the message does not stop the saver, not that the loop was too short.
        for (int i = 1; i <= 40 && !stoppedAt; ++i) {
            app.WindowProc(nullptr, c.msg, c.wParam, 0);
            if (app.m_bQuit) stoppedAt = i;
        }
        EXPECT_EQ(stoppedAt, c.stopsAfter) << "mode " << c.mode << " message " << c.msg << " wParam " << c.wParam;
        // A stop by request sets both flags together, unlike WM_CLOSE and WM_DESTROY in the next
        // test, which set only the quit flag.
        EXPECT_EQ(app.m_bShutDown, c.stopsAfter ? 1 : 0);
    }
}

TEST(StopRules, CloseAndDestroyEndTheLoopWithoutShutdown) {
    for (UINT msg : {UINT(WM_CLOSE), UINT(WM_DESTROY)}) {
        CSaverApp app;
        app.m_eMode = MODE_FULL;
        // InitApp creates the scene, without which the check that it survives would mean nothing.
        app.InitApp();
        EXPECT_EQ(app.WindowProc(nullptr, msg, 0, 0), 1);
        EXPECT_EQ(app.m_bQuit, 1);
        EXPECT_EQ(app.m_bShutDown, 0);
        EXPECT_NE(app.m_pScene, nullptr) << "the scene is not cleaned up";
    }
}

TEST(StopRules, LateStopRequestAfterShutdownDoesNothing) {
    CSaverApp app;
    app.m_eMode = MODE_FULL;
    app.InitApp();
    // The first request runs the whole shutdown, which deletes the scene.
    ASSERT_EQ(app.RequestStop(), 1);
    EXPECT_EQ(app.m_pScene, nullptr);
    // A verifier left behind would point into an unloaded library: it must never be called.
    app.m_bWin9x = 1;
    // The verifier is planted after the shutdown, and the stop is then requested both directly and
    // through a key message. Each must answer 1 without calling it.
    app.m_pfnVerifyPassword = [](HWND) -> BOOL {
        ADD_FAILURE() << "verifier called after shutdown";
        return 0;
    };
    EXPECT_EQ(app.RequestStop(), 1);
    EXPECT_EQ(app.WindowProc(nullptr, WM_KEYDOWN, 'A', 0), 1);
}

TEST(StopRules, RefusedPasswordKeepsRunningAndArmsTheNextMouseMove) {
    // These are static because the lambda has to convert to a plain function pointer and therefore
    // cannot capture locals.
    static int calls = 0;
    static BOOL answer = 0;
    CSaverApp app;
    app.m_eMode = MODE_FULL;
    app.m_bWin9x = 1;
    app.m_Settings.m_bExitOnMouseMove = 1;
    app.m_pfnVerifyPassword = [](HWND) -> BOOL {
        ++calls;
        return answer;
    };
    EXPECT_EQ(app.WindowProc(nullptr, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(app.m_bQuit, 0);
    // The refusal sets the countdown to 0, so the next movement asks for the password at once
    // instead of after another thirty.
    EXPECT_EQ(app.m_iMouseMoveCountdown, 0);
    app.WindowProc(nullptr, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(calls, 2) << "the next mouse movement asks again";
    answer = 1;
    EXPECT_EQ(app.WindowProc(nullptr, WM_LBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(app.m_bQuit, 1);
    // An accepted password leads to shutdown, which clears the pointer so that later messages
    // cannot ask again.
    EXPECT_EQ(app.m_pfnVerifyPassword, nullptr);
}

TEST(Timers, FpsTimerCountsAlsoInPreviewMode) {
    CSaverApp app;
    app.m_eMode = MODE_PREVIEW;
    app.m_iFrameCount = 5;
    // The timer moves the frame count into m_iFps and starts counting from 0 again.
    app.WindowProc(nullptr, WM_TIMER, TIMER_FPS, 0);
    EXPECT_EQ(app.m_iFps, 5);
    EXPECT_EQ(app.m_iFrameCount, 0);
    app.WindowProc(nullptr, WM_TIMER, 0x10000 | TIMER_FPS, 0);
    // The count was already 0, so m_iFps falling from 5 to 0 shows that the timer was recognised
    // despite the extra high bit.
    EXPECT_EQ(app.m_iFps, 0) << "only the low 16 bits name the timer";
    app.m_bPreviewWait = 1;
    app.WindowProc(nullptr, WM_TIMER, TIMER_PREVIEW_START, 0);
    EXPECT_EQ(app.m_bPreviewWait, 0);
}

TEST(Windows, TwoMonitorsGiveTwoTopmostWindowsTheSecondOwnedByTheFirst) {
    const RECT layout[2] = {{0, 0, 640, 480}, {640, 0, 1280, 480}};
    // The layout is shared by the whole process and has to be set before EnumMonitors reads it.
    Win32SetDisplayLayout(layout, 2);
    CSaverApp app;
    app.m_eMode = MODE_FULL;
    app.EnumMonitors();
    ASSERT_EQ(app.m_nMonitors, 2);
    EXPECT_EQ(app.m_Monitors[1].rcScreen.left, 640);
    EXPECT_NE(app.m_Monitors[1].hMonitor, nullptr);
    const HRESULT hr = app.CreateSaverWindows();
    // Put back before the check for failure, because the skip leaves the test and would otherwise
    // pass two monitors on to later tests.
    Win32SetDisplayLayout(nullptr, 0);
    if (FAILED(hr)) GTEST_SKIP() << "no SDL video to make windows with";
    const HWND first = app.m_Monitors[0].hWnd, second = app.m_Monitors[1].hWnd;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(app.m_hWnd, first);
    // For a top-level popup window GetParent returns the owner, so the second window names the
    // first and the first has none.
    EXPECT_EQ(GetParent(second), first);
    EXPECT_EQ(GetParent(first), nullptr);
    EXPECT_EQ(FindWindowA(SAVER_WINDOW_CLASS, nullptr), first);
    DestroyWindow(first);
    EXPECT_FALSE(IsWindow(second)) << "owned windows go with their owner";
    EXPECT_EQ(app.m_bQuit, 1) << "WM_DESTROY ends the loop";
}

TEST(Windows, WindowsOfAnotherProcessAreFound) {
    // A child process announces a saver window through the notice folder and waits.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string path = g_privateFolder + "/" + std::to_string(getpid());
        std::ifstream stat("/proc/self/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The program name in parentheses may itself contain spaces, so reading starts after the
        // last closing one. The first word there is field 3, and the loop ends on field 22, the
        // start time of the process.
        std::istringstream rest(all.substr(all.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 22; ++i) rest >> field;
        // The notice holds the start time, then the window class and title separated by a tab. The
        // stream is a temporary, so the file is complete and closed before the byte below is sent.
        std::ofstream(path) << field << "\nvk d3d ormind3d\tD3D ORMIND3D\n";
        close(ready[0]);
        const char go = 1;
        (void)!write(ready[1], &go, 1);
        pause();
        // Leaves without running the exit handlers of the test program, of which the child is a
        // copy.
        _exit(0);
    }
    // With the parent's writing end closed, a child that dies early makes the read return 0 and
    // the test fail, instead of blocking for ever.
    close(ready[1]);
    char go = 0;
    // Waits until the child has written its notice, so the search below cannot come too early.
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    EXPECT_NE(FindWindowA(SAVER_WINDOW_CLASS, nullptr), nullptr);
    EXPECT_NE(FindWindowA(nullptr, "D3D ORMIND3D"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Some Other Title"), nullptr);
    kill(child, SIGKILL);
    // The child must be collected before the search, since a killed process keeps its entry under
    // /proc until then.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(FindWindowA(SAVER_WINDOW_CLASS, nullptr), nullptr) << "an ended process's notice is dropped";
    // The search has not only skipped the dead process's notice but deleted the file.
    EXPECT_FALSE(std::filesystem::exists(g_privateFolder + "/" + std::to_string(child)));
}

TEST(Preview, WaitEndsAtOnceWithoutAWindow) {
    Win32SetCommandLineText("ormindale /p 12345");
    CSaverApp app;
    const DWORD start = timeGetTime();
    app.Create(GetModuleHandleA(nullptr));
    EXPECT_EQ(app.m_eMode, MODE_PREVIEW);
    EXPECT_EQ(app.m_hWnd, nullptr) << "12345 is no window";
    EXPECT_EQ(app.m_bPreviewWait, 0);
    // The unsigned difference stays right even if the millisecond counter wraps during the call.
    EXPECT_LT(timeGetTime() - start, 2000u);
    EXPECT_FALSE(std::filesystem::exists("Saver_Log.txt")) << "the log is switched off";
    Win32SetCommandLineText("");
}

TEST(Settings, RegistryRoundTripWithStoredBooleansAndZeros) {
    CSaverApp app;
    // Starts as a copy of the defaults, so only the fields changed below differ from them.
    SaverSettings written = g_SaverDefaults;
    written.m_bShowFPS = 1;
    written.m_bShowTime = 0;
    written.m_bDigClock24H = 1;
    written.m_byGamma = 150;
    written.m_iMusicVolume = 33;
    written.m_iWidth = 1024;
    written.m_iHeight = 768;
    written.m_iBitCount = 16;
    written.m_iFSAA = 4;
    written.m_bUseDesktopSettings = 0;
    app.WriteSettings(written);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, SAVER_REGISTRY_KEY, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    auto stored = [&](const char *name) {
        DWORD v = 0, size = 4;
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&v), &size);
        return v;
    };
    // Booleans are stored plus one, so true is 2 and false is 1. That leaves 0 to mean "not set",
    // which a plain 0 for false could not be told from. Numbers such as the gamma are stored as
    // they are.
    EXPECT_EQ(stored("ShowFPS"), 2u);
    EXPECT_EQ(stored("ShowTime"), 1u);
    EXPECT_EQ(stored("UseDesktopSettings"), 1u);
    EXPECT_EQ(stored("GmCntrl"), 150u);

    SaverSettings read = g_SaverDefaults;
    app.ReadSettings(read);
    // Compares the structures byte by byte, so any field changed above but lost on the way through
    // the registry shows up.
    EXPECT_EQ(0, std::memcmp(&read, &written, sizeof read));

    // Stored 0 and unknown encodings keep the defaults; 300 keeps its low byte.
    auto set = [&](const char *name, DWORD v) { RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4); };
    set("ShowTime", 3);
    set("MusicVolume", 0);
    set("Width", 0);
    set("GmCntrl", 300);
    set("ExitOnMouseMove", 0);
    RegCloseKey(key);
    // Back to the defaults first, because rejected values leave the fields as they were before the
    // call.
    read = g_SaverDefaults;
    app.ReadSettings(read);
    EXPECT_EQ(read.m_bShowTime, g_SaverDefaults.m_bShowTime);
    EXPECT_EQ(read.m_iMusicVolume, g_SaverDefaults.m_iMusicVolume);
    EXPECT_EQ(read.m_iWidth, g_SaverDefaults.m_iWidth);
    // The gamma is one byte, so 300 is cut to 300 - 256 = 44.
    EXPECT_EQ(read.m_byGamma, 44);
    EXPECT_EQ(read.m_bExitOnMouseMove, g_SaverDefaults.m_bExitOnMouseMove);
    // The height was not touched, and its value from the first write is still read although the
    // width beside it was rejected.
    EXPECT_EQ(read.m_iHeight, 768);
}

TEST(Settings, EmptyRegistryKeepsTheBuiltInDefaults) {
    // Points the registry at a file that no test has written. The variable belongs to the whole
    // process, so the last line has to put the usual one back.
    setenv("ORMINDALE_REGISTRY", (g_privateFolder + "/empty.reg").c_str(), 1);
    CSaverApp app;
    SaverSettings read = app.m_Settings;
    app.ReadSettings(read);
    EXPECT_EQ(read.m_bShowFPS, 0);
    EXPECT_EQ(read.m_bShowTime, 1);
    EXPECT_EQ(read.m_iMusicVolume, 70);
    EXPECT_EQ(read.m_iWidth, 800);
    EXPECT_EQ(read.m_bUseDesktopSettings, 1);
    EXPECT_EQ(read.m_byGamma, 100);
    setenv("ORMINDALE_REGISTRY", (g_privateFolder + "/registry.reg").c_str(), 1);
}

TEST(Settings, ApplicationOptionsRoundTripAndOddValues) {
    setenv("ORMINDALE_REGISTRY", (g_privateFolder + "/options.reg").c_str(), 1);
    CSaverApp app;
    app.ReadAppSettings();
    EXPECT_EQ(app.m_AppSettings.m_iBackground, 3) << "empty registry: the built-in options";
    EXPECT_EQ(app.m_AppSettings.m_bRondomBackground, 1);
    EXPECT_EQ(app.m_AppSettings.m_bRockingCamera, 0);
    EXPECT_EQ(app.m_AppSettings.m_bEnableRays, 1);
    EXPECT_EQ(app.m_AppSettings.m_iNetting, 2);
    app.m_AppSettings = AppSettings{5, 0, 1, 0, 0};
    app.WriteAppSettings();
    // A second object reads the options, so a match can only have come through the registry.
    CSaverApp other;
    other.ReadAppSettings();
    EXPECT_EQ(0, std::memcmp(&other.m_AppSettings, &app.m_AppSettings, sizeof(AppSettings)));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, SAVER_REGISTRY_KEY, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    auto set = [&](const char *name, DWORD v) { RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4); };
    set("RockingCamera", 3);
    set("Background", 9);
    set("Netting", 0);
    RegCloseKey(key);
    other.ReadAppSettings();
    EXPECT_EQ(other.m_AppSettings.m_bRockingCamera, 0) << "3 keeps the default";
    EXPECT_EQ(other.m_AppSettings.m_iBackground, 9) << "taken as stored";
    // Unlike the volume and width of the common settings, where a stored 0 keeps the default, 0 is
    // a value of its own here.
    EXPECT_EQ(other.m_AppSettings.m_iNetting, 0) << "a stored 0 counts";
    setenv("ORMINDALE_REGISTRY", (g_privateFolder + "/registry.reg").c_str(), 1);
}

TEST(Windows, CloseBoxOfTheTestWindowEndsTheLoopWithoutShutdown) {
    CSaverApp app;
    app.m_eMode = MODE_TEST;
    if (FAILED(app.CreateSaverWindows())) GTEST_SKIP() << "no SDL video to make windows with";
    RECT rc{};
    ASSERT_TRUE(GetClientRect(app.m_hWnd, &rc));
    EXPECT_EQ(rc.right, 600);
    EXPECT_EQ(rc.bottom, 400);
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // The messages from creating the window are handled first, so a quit seen later comes from the
    // close box alone.
    ASSERT_EQ(app.m_bQuit, 0);
    PostMessageA(app.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // what the close box sends
    // The limit keeps the test finite if handling one message keeps posting others.
    for (int i = 0; i < 10 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
    EXPECT_EQ(app.m_bQuit, 1);
    EXPECT_EQ(app.m_bShutDown, 0);
    DestroyWindow(app.m_hWnd);
}

TEST(Windows, ClosedRunSkipsShutdownButStillPutsTheSystemBack) {
    // Counts the calls to both steps. StopMusic is replaced entirely, while Cleanup still does its
    // real work.
    struct Probe : CSaverApp {
        int stops = 0, cleanups = 0;
        void StopMusic() override { ++stops; }
        HRESULT Cleanup() override {
            ++cleanups;
            return CSaverApp::Cleanup();
        }
    } app;
    // Answers each message box with OK so that none can block the run. The old hook goes back on
    // the skip path as well as after Dispatch.
    const Win32MessageBoxHook previous = Win32SetMessageBoxHook([](HWND, const char *, const char *, UINT) { return IDOK; });
    app.m_eMode = MODE_TEST;
    app.InitApp();
    if (app.EnumerateDevices() != 0 || FAILED(app.CreateSaverWindows())) {
        Win32SetMessageBoxHook(previous);
        GTEST_SKIP() << "no display devices or windows here";
    }
    // Set by hand because this test does not go through Create.
    app.m_bCreated = 1;
    // A gamma other than 100 gives the run a ramp that it has to undo at the end.
    app.m_Settings.m_byGamma = 50;
    app.WriteSettings(app.m_Settings);
    // Posted before Dispatch, whose loop would otherwise have nothing to end it.
    PostMessageA(app.m_hWnd, WM_CLOSE, 0, 0);
    app.Dispatch();
    Win32SetMessageBoxHook(previous);
    EXPECT_EQ(app.m_bShutDown, 0);
    EXPECT_EQ(app.cleanups, 0) << "no shutdown sequence";
    EXPECT_EQ(app.stops, 1) << "music (and its temporary file) stopped at the end all the same";
    EXPECT_FALSE(IsWindow(app.m_hWnd));
    if (app.m_pDevice) {  // the ramp made from a gamma other than 100 is linear again
        D3DGAMMARAMP ramp{};
        app.m_pDevice->GetGammaRamp(&ramp);
        // A linear ramp rises by 256 per entry, from 0 to 65280 at entry 255.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp.red[i], WORD(256 * i)) << i;
    }
}
