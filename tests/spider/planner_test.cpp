// The radius and spiral planners: the split of the diameter (at the hub's projection, or at the
// middle), the bisector of two nearly opposite radii, the threshold lowered to its floor by calls
// that start nothing, and the spiral planner's ends.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Random.h"
#include "tests/spider/SpiderTestWebs.h"
#include "tests/spider/SeededWorld.h"
#include "web/SpiderWorld.h"

namespace {

// Builds from scratch with a seed until the diameter is filed and the radial planner is on top.
void BuildDiameter(CSpiderWorld &world, unsigned seed)
{
    ASSERT_NO_FATAL_FAILURE(SetupSeededWorld(world, seed));
    for (int frame = 0; frame < 60 * 600; ++frame) {
        if (world.m_Cobweb.m_Radii.size() == 1 && world.m_Spider.GetState() == SPIDER_PLAN_RADIAL) {
            return;
        }
        world.Step(1.0f / 60.0f);
    }
    FAIL() << "the diameter was never filed";
}

TEST(SpiderRadial, SplitsTheDiameterAndBisectsTheNearlyOppositeRadii)
{
    CSpiderWorld world;
    BuildDiameter(world, 5);
    CCobweb &web = world.m_Cobweb;
    const D3DXVECTOR3 hub = web.m_vCentre;
    const int top = web.m_Radii[0].m_Nodes.front(), bottom = web.m_Radii[0].m_Nodes.back();
    ASSERT_EQ(world.m_Spider.PlanRadial(), 1);

    ASSERT_EQ(web.m_Radii.size(), 2u);
    EXPECT_EQ(web.m_Radii[0].m_Nodes.front(), web.m_Radii[1].m_Nodes.front()) << "both start at the hub";
    EXPECT_EQ(web.m_Radii[0].m_Nodes.back(), bottom);
    EXPECT_EQ(web.m_Radii[1].m_Nodes.back(), top);
    EXPECT_EQ(web.m_RadiusAnchorA, (std::vector<int>{bottom, top}));
    EXPECT_EQ(web.m_RadiusAnchorB, (std::vector<int>{bottom, top}));
    // Two gap records from the split, and the gap of the radius just planned split in two.
    EXPECT_EQ(web.m_GapFrame, (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(web.m_GapBridged.size(), 3u);

    const DraglinePlan &plan = world.m_Spider.m_Plan;
    ASSERT_EQ(plan.m_pList, &web.m_Radii);
    const int i = plan.m_iInsertPos - 1;
    ASSERT_TRUE(i == 0 || i == 1);
    const D3DXVECTOR3 di = web.GetThreadDirection(web.m_Radii[i]);
    const D3DXVECTOR3 dj = web.GetThreadDirection(web.m_Radii[(i + 1) % 2]);
    EXPECT_GT(AngleBetween(di, dj), 3.14159265f - 0.01f);
    D3DXVECTOR3 bis = di;
    RotateAboutAxis(bis, 3.14159265f / 2.0f, web.m_vNormal);
    D3DXVECTOR3 end;
    ASSERT_GE(web.LocateOnThread(*plan.m_pEndThread, plan.m_fEndFraction, end), 0);
    EXPECT_LT(AngleBetween(end - hub, bis), 0.35f) << "the new radius runs along di turned by pi/2";
    EXPECT_EQ(world.m_Spider.m_States.back(), SPIDER_WALK);
}

TEST(SpiderRadial, SplitFallsBackToTheMiddleNearTheEnds)
{
    struct Case {
        float projection;  // where the hub projects onto the diameter, as a share of its length
        float split;       // where the diameter is split
    };
    const Case cases[] = {{0.05f, 0.5f}, {0.95f, 0.5f}, {0.3f, 0.3f}};
    for (const Case &c : cases) {
        CSpiderWorld world;
        BuildDiameter(world, 7);
        CCobweb &web = world.m_Cobweb;
        const D3DXVECTOR3 F = web.m_Nodes[web.m_Radii[0].m_Nodes.front()].m_vPos;
        const D3DXVECTOR3 G = web.m_Nodes[web.m_Radii[0].m_Nodes.back()].m_vPos;
        web.m_vCentre = F + (G - F) * c.projection + web.m_vNormal * 3.0f;  // off the line: only its projection counts
        world.m_Spider.PlanRadial();
        ASSERT_EQ(web.m_Radii.size(), 2u) << c.projection;
        const D3DXVECTOR3 h = web.m_Nodes[web.m_Radii[0].m_Nodes.front()].m_vPos;
        EXPECT_NEAR(PointDistance(h, F + (G - F) * c.split), 0.0f, 0.05f) << c.projection;
    }
}

TEST(SpiderRadial, FourCallsThatStartNothingLowerTheThresholdToItsFloor)
{
    CSpiderWorld world;
    ASSERT_NO_FATAL_FAILURE(SetupSeededWorld(world, 1));
    while (!world.IsBuilt()) {
        world.Step(1.0f / 60.0f);
    }
    CSpider &spider = world.m_Spider;
    const std::vector<int> states = spider.m_States;
    const size_t radii = world.m_Cobweb.m_Radii.size(), frame = world.m_Cobweb.m_Frame.size();
    spider.m_fGapThreshold = 0.5235988f;
    const int results[] = {1, 1, 1, 2};
    const float thresholds[] = {0.4027683f, 0.3098218f, 0.2617994f, 0.2617994f};
    for (int call = 0; call < 4; ++call) {
        EXPECT_EQ(spider.PlanRadial(), results[call]) << call;
        EXPECT_NEAR(spider.m_fGapThreshold, thresholds[call], 1e-6f) << call;
    }
    EXPECT_EQ(spider.m_States, states);
    EXPECT_EQ(world.m_Cobweb.m_Radii.size(), radii);
    EXPECT_EQ(world.m_Cobweb.m_Frame.size(), frame);
}

TEST(SpiderSpiral, EndsWithoutRadiiOrWithARadiusOfNoLength)
{
    struct Case {
        bool radius;
        float length;
    };
    const Case cases[] = {{false, 0.0f}, {true, 0.0f}};
    for (const Case &c : cases) {
        HandWeb w;
        const int a = w.Node(0, 0), b = w.Node(10, 0), z = w.Node(10 + c.length, 0);
        const int l = w.Link(a, b);
        if (c.radius) {
            w.web.m_Radii.push_back(w.Thread({w.Link(b, z)}));
        }
        w.PlaceOn(l, 0.5f);
        const size_t nodes = w.web.m_Nodes.size();
        w.spider.m_States = {SPIDER_IDLE, SPIDER_PLAN_SPIRAL};
        w.spider.RunStates(0.1f);
        EXPECT_EQ(w.spider.m_States, std::vector<int>{SPIDER_IDLE}) << c.radius;
        EXPECT_EQ(w.web.m_Nodes.size(), nodes);
        EXPECT_TRUE(w.web.m_Spiral.empty());
    }
}

}  // namespace

namespace {

// A square outline around the hub with four radii to the middles of its sides: four gaps of pi/2.
struct SquareWeb : HandWeb {
    SquareWeb(int gapFrame)
    {
        const int c0 = Node(50, 50), c1 = Node(-50, 50), c2 = Node(-50, -50), c3 = Node(50, -50), c4 = Node(50, 50);
        web.m_Frame.push_back(Thread({Link(c0, c1, LINK_FRAME), Link(c1, c2, LINK_FRAME), Link(c2, c3, LINK_FRAME),
                                      Link(c3, c4, LINK_FRAME)}));
        const int hub = Node(0, 0);
        const float ends[4][2] = {{50, 0}, {0, 50}, {-50, 0}, {0, -50}};  // counter-clockwise about -y
        for (const auto &e : ends) {
            const int outer = Node(e[0], e[1]);
            web.m_Radii.push_back(Thread({Link(hub, outer)}));
            web.m_RadiusAnchorA.push_back(outer);
            web.m_RadiusAnchorB.push_back(outer);
            web.m_GapFrame.push_back(gapFrame);
            web.m_GapBridged.push_back(0);
        }
        web.m_vCentre = D3DXVECTOR3(0, 0, 0);
        PlaceOn(web.m_Radii[0].m_Links[0], 0.5f);
    }
    int Bridged() const
    {
        int n = 0;
        for (const BYTE b : web.m_GapBridged) {
            n += b;
        }
        return n;
    }
};

// The threshold t for which t * factor is exactly the gap angle (or the nearest float above).
float ThresholdAt(float key, float factor)
{
    float t = key / factor;
    while (t * factor > key) {
        t = std::nextafter(t, 0.0f);
    }
    while (t * factor < key) {
        t = std::nextafter(t, 1.0f);
    }
    return t;
}

TEST(SpiderRadial, BridgeNeedsTheGapAtItsLimit)
{
    SquareWeb probe(-1);
    const float key = AngleBetween(probe.web.GetThreadDirection(probe.web.m_Radii[0]),
                                   probe.web.GetThreadDirection(probe.web.m_Radii[1]));
    struct Case {
        int gapFrame;   // -1: the gaps are closed by the outline; 0: by a frame thread of their own
        float factor;   // the limit is the threshold times this
        bool atLimit;   // threshold exactly at key / factor, else the next float above it
        bool bridge;
    };
    const Case cases[] = {
        {-1, 1.6f, true, true},
        {-1, 1.6f, false, false},
        {0, 1.9f, true, true},
        {0, 1.9f, false, false},
    };
    for (const Case &c : cases) {
        SquareWeb w(c.gapFrame);
        float threshold = ThresholdAt(key, c.factor);
        if (!c.atLimit) {
            threshold = std::nextafter(threshold, 1.0f);
        }
        ASSERT_GT(threshold, key / 2.0f) << "pass 1 must find no room for a radius";
        w.spider.m_fGapThreshold = threshold;
        EXPECT_EQ(w.spider.PlanRadial(), 1);
        EXPECT_EQ(w.Bridged(), c.bridge ? 1 : 0) << c.gapFrame << " " << c.atLimit;
        EXPECT_EQ(w.spider.m_Plan.m_pList == &w.web.m_Frame, c.bridge);
        if (c.bridge) {
            EXPECT_EQ(w.spider.m_States[1], SPIDER_SPIN);  // then a walk to the start, when one is found
            EXPECT_EQ(w.spider.m_Plan.m_iInsertPos, 1) << "filed after the outline";
        } else {
            EXPECT_LT(w.spider.m_fGapThreshold, threshold) << "nothing started: the threshold comes down";
        }
    }
}

}  // namespace
