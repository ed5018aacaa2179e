// Frame timer, camera and log.
#include "core/Camera.h"
#include "core/FrameTimer.h"
#include "core/Log.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

// Checks the frame timer on both of its clocks, the camera's view matrix, and the exact bytes the
// log writes. The three tests are independent of each other, but the timer is driven through free
// functions that keep their mark and clock between calls, so its test selects the clock again at
// the end.
TEST(FrameTimer, ElapsedMovesTheMarkOnBothClocks) {
    for (bool fallback : {false, true}) {
        FrameTimerRechoose(fallback);
        EXPECT_EQ(FrameTimer(FRAMETIMER_START), 0.0);
        Sleep(30);
        const double first = FrameTimer(FRAMETIMER_ELAPSED);
        const double second = FrameTimer(FRAMETIMER_ELAPSED);
        // The bound lies below the 30 ms slept, which leaves room for a coarse clock.
        EXPECT_GE(first, 0.025) << fallback;
        EXPECT_LT(first, 1.0);
        EXPECT_LT(second, 0.05);
        if (fallback) {
            EXPECT_NEAR(first * 1000, std::round(first * 1000), 1e-6) << "whole milliseconds";
        }
        // A command number the timer doesn't know gives -1 instead of a time.
        EXPECT_EQ(FrameTimer(3), -1.0);
        EXPECT_EQ(FrameTimer(FRAMETIMER_RESET), 0.0);
    }
    FrameTimerRechoose(false);
}

TEST(Camera, DefaultViewIsIdentityAndLooksDownTheTarget) {
    const CCamera camera;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(camera.ViewMatrix(), identity);
    CCamera moved;
    moved.SetView(D3DXVECTOR3(0, 0, -5), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
    const D3DXMATRIX v = moved.ViewMatrix();
    // The origin lies 5 units ahead of the eye, so the view moves it to z = 5; _43 holds that
    // shift.
    EXPECT_FLOAT_EQ(v._43, 5.0f) << "the eye 5 units behind the origin";
}

TEST(Log, DisabledLogWritesNoFile) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("ormindale-log-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path disabledFile = dir / "Saver_Log.txt", enabledFile = dir / "Config_Log.txt";
    {
        CLog log;
        // The flag is cleared before Open, so not even the start line creates a file.
        log.m_bEnabled = 0;
        log.Open(disabledFile.c_str());
        log.Write("nothing");
        log.Close();
    }
    EXPECT_FALSE(fs::exists(disabledFile));
    {
        CLog log;
        log.Open(enabledFile.c_str());
        log.Write("one");
        log.Write("two");
        log.Close();
        // A write after Close is dropped: the expected text ends with the closing line.
        log.Write("after close");
    }
    std::ifstream in(enabledFile, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "Log started\r\n\r\none\r\ntwo\r\n\r\nLog finished\r\n");
    fs::remove_all(dir);
}
