// The scene steps its web world once per frame with the frame's clamped time step.
#include "scene/Scene.h"
#include "web/Cobweb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void AddPendulum(CCobweb &web) {
    // One fixed node and one free node off to its side, so the free one can swing and its position
    // depends on the step taken.
    web.m_Nodes.emplace_back(D3DXVECTOR3(0, 0, 0), 1.0f, 1);
    web.m_Nodes.emplace_back(D3DXVECTOR3(1, 0, -1), 0.5f, 0);
    web.m_Links.emplace_back(0, 1, 1.2f, 50.0f, 1.2f, LINK_SILK);
    web.RebuildAdjacency();
}

TEST(SceneWeb, EachFrameStepsTheWebWithTheClampedStep) {
    struct Case { float frame, web; };
    // Steps are limited to 0 to 0.06; negative and NaN frames count as 0.
    const Case cases[] = {{0.5f, 0.06f}, {0.07f, 0.06f}, {0.03f, 0.03f}, {-0.01f, 0.0f}, {std::nanf(""), 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        CScene scene;
        ASSERT_NE(scene.m_pCobweb, nullptr);
        AddPendulum(*scene.m_pCobweb);
        CCobweb alone;
        AddPendulum(alone);
        for (int i = 0; i < 4; ++i) {
            scene.Update(c.frame, 1);
            alone.Update(c.web);
        }
        // Exact equality works because both webs run the same arithmetic on the same steps. A
        // second web step per frame would break it.
        EXPECT_EQ(scene.m_pCobweb->m_Nodes[1].m_vPos, alone.m_Nodes[1].m_vPos);
        EXPECT_EQ(scene.m_pCobweb->m_fWindClock, alone.m_fWindClock);
    }
}

}  // namespace
