// The application object: time-step clamping and smoothing, and the camera path.
#include "shell/SaverApp.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TimeStep, ClampedThenSmoothedOverThreeFrames) {
    CSaverApp app;
    // The results fit half of the new step plus a quarter of each of the last two results: 0.04,
    // then 0.04 + 0.01 = 0.05, then 0.04 + 0.0125 + 0.01 = 0.0625.
    EXPECT_FLOAT_EQ(app.SmoothStep(0.08f), 0.04f);
    EXPECT_FLOAT_EQ(app.SmoothStep(0.08f), 0.05f);
    EXPECT_FLOAT_EQ(app.SmoothStep(0.08f), 0.0625f);
    CSaverApp other;
    EXPECT_FLOAT_EQ(other.SmoothStep(5.0f), 0.04f) << "a long pause counts as 0.08";
    CSaverApp third;
    // Both bad inputs must come out as 0. A NaN that got into the history would spoil the steps
    // after it.
    EXPECT_FLOAT_EQ(third.SmoothStep(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(third.SmoothStep(NAN), 0.0f);
}

TEST(Camera, StillCameraLooksAlongTheTippedDirection) {
    CSaverApp app;
    app.m_AppSettings.m_bRockingCamera = 0;
    app.PlaceCamera(12.5f);
    const D3DXVECTOR3 eye = app.m_Camera.Eye(), target = app.m_Camera.Target(), up = app.m_Camera.Up();
    EXPECT_FLOAT_EQ(eye.x, -10.0f);
    EXPECT_FLOAT_EQ(eye.y, -138.308f);
    EXPECT_FLOAT_EQ(eye.z, -14.0f);
    // The view vector is 100 long and tipped by 0.01428 radians, so it drops about 1.428 in z.
    EXPECT_NEAR(target.y - eye.y, -100.0f * std::cos(0.01428f), 1e-3);
    EXPECT_NEAR(target.z - eye.z, -100.0f * std::sin(0.01428f), 1e-3);
    EXPECT_EQ(up, D3DXVECTOR3(0, 0, 1));
    app.PlaceCamera(99.0f);
    EXPECT_EQ(app.m_Camera.Eye(), eye) << "without rocking the time does not move it";
}

TEST(Camera, RockingCameraSwaysWithTime) {
    CSaverApp app;
    app.m_AppSettings.m_bRockingCamera = 1;
    app.PlaceCamera(0.0f);
    const D3DXVECTOR3 a = app.m_Camera.Eye();
    app.PlaceCamera(1.0f);
    const D3DXVECTOR3 b = app.m_Camera.Eye();
    // The two axes are added so that a sway along either one counts.
    EXPECT_GT(std::fabs(a.x - b.x) + std::fabs(a.z - b.z), 0.01f);
    EXPECT_LT(std::fabs(a.x + 10.0f), 10.0f) << "a small sway, not a jump";
}
