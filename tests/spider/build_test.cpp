// A whole web built from scratch at a fixed time step with a fixed seed, checked for the shape an
// orb web must have and for values that stay finite and counts that stay put once it is built.
#include <gtest/gtest.h>

#include "core/Random.h"
#include "tests/spider/SeededWorld.h"
#include "web/SpiderWorld.h"

namespace {

TEST(SpiderBuild, WholeWebFromScratch)
{
    CSpiderWorld world;
    ASSERT_NO_FATAL_FAILURE(SetupSeededWorld(world, 1));
    const float dt = 1.0f / 60.0f;
    int frames = 0;
    while (!world.IsBuilt() && frames < 60 * 7200) {
        world.Step(dt);
        ++frames;
        if (frames % 600 == 0) {
            ASSERT_TRUE(world.IsFinite()) << "at frame " << frames;
        }
    }
    ASSERT_TRUE(world.IsBuilt());
    ASSERT_TRUE(world.IsFinite());
    const CCobweb &web = world.m_Cobweb;
    const size_t n = web.m_Radii.size();
    EXPECT_GE(n, 3u);
    EXPECT_EQ(web.m_RadiusAnchorA.size(), n);
    EXPECT_EQ(web.m_RadiusAnchorB.size(), n);
    EXPECT_EQ(web.m_GapFrame.size(), n);
    EXPECT_EQ(web.m_GapBridged.size(), n);
    EXPECT_TRUE(web.m_Spiral.size() == 6 * n || web.m_Spiral.size() == 6 * n - 1) << web.m_Spiral.size();
    const int hub = web.m_Radii[0].m_Nodes.front();
    for (const WebThread &radius : web.m_Radii) {
        EXPECT_EQ(radius.m_Nodes.front(), hub);
    }
    for (size_t c = 1; c < web.m_Spiral.size(); ++c) {
        EXPECT_EQ(web.m_Spiral[c].m_Nodes.front(), web.m_Spiral[c - 1].m_Nodes.back()) << c;
    }
    for (const WebLink &link : web.m_Links) {
        EXPECT_GT(link.m_fRest, 0.0f);
    }

    // Once built, the spider only idles: turns and strolls add nothing to the web.
    const size_t nodes = web.m_Nodes.size(), links = web.m_Links.size(), spiral = web.m_Spiral.size();
    for (int i = 0; i < 60 * 120; ++i) {
        world.Step(dt);
    }
    EXPECT_TRUE(world.IsFinite());
    EXPECT_EQ(web.m_Nodes.size(), nodes);
    EXPECT_EQ(web.m_Links.size(), links);
    EXPECT_EQ(web.m_Radii.size(), n);
    EXPECT_EQ(web.m_Spiral.size(), spiral);
}

}  // namespace
