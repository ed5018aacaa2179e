// The Windows 9x password path of full-screen mode, with a verifier library loaded by name:
// loaded only when the desktop settings ask for a password, asked on every stop request, and
// unloaded at shutdown so that no later request can reach it.
#include "shell/SaverApp.h"
#include "tests/shell/PrivateFolder.h"

#include "platform/win32/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string &g_folder = PrivateFolder();

int QuietBox(HWND, const char *, const char *, UINT) { return IDOK; }

void SetUsePassword(DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4);
    RegCloseKey(key);
}

// Runs full-screen mode as Windows 9x up to the loop, which a posted WM_QUIT ends at once.
void RunAsWin9x(CSaverApp &app) {
    Win32SetPlatformId(VER_PLATFORM_WIN32_WINDOWS);
    const Win32MessageBoxHook previous = Win32SetMessageBoxHook(QuietBox);
    app.m_eMode = MODE_FULL;
    PostQuitMessage(0);
    app.Run();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    Win32SetMessageBoxHook(previous);
    Win32SetPlatformId(VER_PLATFORM_WIN32_NT);
}

}  // namespace

TEST(Password, VerifierDecidesEveryStopUntilShutdownUnloadsIt) {
    setenv("ORMINDALE_REGISTRY", (g_folder + "/with-password.reg").c_str(), 1);
    SetUsePassword(1);
    CSaverApp app;
    RunAsWin9x(app);
    ASSERT_NE(app.m_hPasswordDll, nullptr) << "PASSWORD.CPL beside the test program";
    ASSERT_NE(app.m_pfnVerifyPassword, nullptr);
    auto calls = reinterpret_cast<int (*)()>(GetProcAddress(app.m_hPasswordDll, "VerifierCalls"));
    ASSERT_NE(calls, nullptr);

    setenv("ORMINDALE_TEST_PASSWORD", "refuse", 1);
    EXPECT_EQ(app.WindowProc(nullptr, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(app.m_bQuit, 0);
    EXPECT_EQ(app.WindowProc(nullptr, WM_POWERBROADCAST, PBT_APMSUSPEND, 0), 0) << "no suspend stop with a verifier";
    EXPECT_EQ(calls(), 1);

    setenv("ORMINDALE_TEST_PASSWORD", "accept", 1);
    EXPECT_EQ(app.WindowProc(nullptr, WM_LBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(app.m_bQuit, 1);
    EXPECT_EQ(app.m_hPasswordDll, nullptr);
    EXPECT_EQ(app.m_pfnVerifyPassword, nullptr);
    EXPECT_EQ(app.WindowProc(nullptr, WM_KEYDOWN, 'A', 0), 1) << "a late request reaches nothing";
    setenv("ORMINDALE_REGISTRY", (g_folder + "/registry.reg").c_str(), 1);
}

TEST(Password, NoPasswordAskedMeansNoVerifier) {
    setenv("ORMINDALE_REGISTRY", (g_folder + "/without-password.reg").c_str(), 1);
    SetUsePassword(0);
    CSaverApp app;
    RunAsWin9x(app);
    EXPECT_EQ(app.m_hPasswordDll, nullptr);
    EXPECT_EQ(app.WindowProc(nullptr, WM_KEYDOWN, 'A', 0), 1) << "stops at once";

    CSaverApp nt;  // the NT platform never loads it, whatever the desktop says
    setenv("ORMINDALE_REGISTRY", (g_folder + "/with-password.reg").c_str(), 1);
    nt.m_eMode = MODE_FULL;
    PostQuitMessage(0);
    const Win32MessageBoxHook previous = Win32SetMessageBoxHook(QuietBox);
    nt.Run();
    Win32SetMessageBoxHook(previous);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(nt.m_bWin9x, 0);
    EXPECT_EQ(nt.m_hPasswordDll, nullptr);
    setenv("ORMINDALE_REGISTRY", (g_folder + "/registry.reg").c_str(), 1);
}
