// The scene container's own rules: the frame time clamp, the scene-time wrap, the background
// name and the first-start set-up that runs once.
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(Scene, FrameTimeIsClampedBeforeAnythingMoves) {
    struct Case {
        float in, out;
    } cases[] = {{0.5f, 0.08f}, {-0.01f, 0.0f}, {NAN, 0.0f}, {0.03f, 0.03f}, {0.08f, 0.08f}};
    for (const Case &c : cases) {
        CScene scene;
        scene.Update(c.in, 1);
        EXPECT_FLOAT_EQ(scene.m_fTime, c.out) << c.in;
    }
}

TEST(Scene, SceneTimeStartsAgainPastTenThousandSeconds) {
    CScene scene;
    scene.m_fTime = 9999.95f;
    scene.Update(0.08f, 1);
    EXPECT_EQ(scene.m_fTime, 0.0f);
}

TEST(Scene, BackgroundNameIsBoundedAndNullKeepsIt) {
    CScene scene;
    scene.SetBackground("background_03.jpg");
    scene.SetBackground(nullptr);
    EXPECT_STREQ(scene.m_szBackground, "background_03.jpg");
    const std::string longName(600, 'x');
    scene.SetBackground(longName.c_str());
    EXPECT_EQ(std::string(scene.m_szBackground), std::string(511, 'x'));
}
