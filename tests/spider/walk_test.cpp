// Path search over the web's graph and the walking state: the target link taken on first contact,
// the thread being spun never walked, a search that finds nothing, arrival, and a path used up.
#include <gtest/gtest.h>

#include "tests/spider/SpiderTestWebs.h"

namespace {

TEST(SpiderSearch, TakesTheTargetLinkOnFirstContact)
{
    HandWeb w;
    const int n0 = w.Node(-10, 0), n1 = w.Node(0, 0), n2 = w.Node(10, 0), n3 = w.Node(5, 0);
    const int s = w.Link(n0, n1);
    const int ahead = w.Link(n1, n2);    // points at the target as well as the target link does
    w.Link(n2, n3);                      // and leads round to the target link's far end
    const int target = w.Link(n1, n3);
    w.PlaceOn(s, 0.5f);
    WebThread path;
    ASSERT_GT(w.spider.SearchPath(target, 0.5f, path, false), 0);
    EXPECT_EQ(path.m_Links, (std::vector<int>{s, target}));
    EXPECT_EQ(path.m_Nodes, (std::vector<int>{n0, n1, n3}));
    (void)ahead;
}

TEST(SpiderSearch, NeverWalksTheThreadBeingSpun)
{
    HandWeb w;
    const int n0 = w.Node(-10, 0), n1 = w.Node(0, 0), n2 = w.Node(10, 0), n3 = w.Node(0, 10), n4 = w.Node(20, 0);
    const int s = w.Link(n0, n1);
    const int silk = w.Link(n1, n2);  // the straight way, but it is the dragline
    const int up = w.Link(n1, n3);
    const int over = w.Link(n3, n2);
    const int target = w.Link(n2, n4);
    w.PlaceOn(s, 0.5f);
    struct Case {
        bool spinning;
        std::vector<int> links;
    };
    const Case cases[] = {
        {false, {s, silk, target}},
        {true, {s, up, over, target}},
    };
    for (const Case &c : cases) {
        w.spider.m_Plan.m_Thread.Clear();
        if (c.spinning) {
            w.spider.m_Plan.m_Thread = w.Thread({silk});
        }
        WebThread path;
        EXPECT_EQ(w.spider.FindPath(target, 0.5f, path), static_cast<int>(c.links.size()));
        EXPECT_EQ(path.m_Links, c.links) << c.spinning;
        EXPECT_EQ(path.m_Nodes.size(), path.m_Links.size() + 1);
    }
}

TEST(SpiderSearch, OwnLinkAndUnreachableTargets)
{
    HandWeb w;
    const int n0 = w.Node(0, 0), n1 = w.Node(10, 0), n2 = w.Node(50, 0), n3 = w.Node(60, 0);
    const int s = w.Link(n0, n1);
    const int island = w.Link(n2, n3);  // not joined to the spider's part of the web
    w.PlaceOn(s, 0.5f);
    WebThread path;
    EXPECT_EQ(w.spider.FindPath(s, 0.8f, path), 2);
    EXPECT_EQ(path.m_Nodes, (std::vector<int>{n1, n0}));  // leaves through A: heads for node A
    EXPECT_EQ(w.spider.FindPath(island, 0.5f, path), -1);
    const std::vector<int> before = w.spider.m_States;
    EXPECT_EQ(w.spider.WalkToLinkPoint(island, 0.5f), 0);
    EXPECT_EQ(w.spider.m_States, before) << "no path: nothing is pushed";
}

TEST(SpiderWalk, ArrivesOrRunsOutOfPath)
{
    struct Case {
        int targetLink;     // 0 the spider's own link (0 to 10 along x), 1 the next (10 to 20)
        float targetT;
        D3DXVECTOR3 end;    // where the walk ends
        float within;       // how close to it
        bool arrived;       // arrival stops the spider (speed 0); a used-up path does not
    };
    const Case cases[] = {
        {1, 0.5f, {15, 0, 0}, 1e-3f, true},
        {0, 0.2f, {2, 0, 0}, 1e-3f, true},    // on its own link, toward node A
        {0, 0.9f, {0, 0, 0}, 0.35f, false},   // behind it: walks to node A, where the path runs out
    };
    for (const Case &c : cases) {
        HandWeb w;
        const int a = w.Node(0, 0), b = w.Node(10, 0), d = w.Node(20, 0);
        const int l0 = w.Link(a, b);
        w.Link(b, d);
        w.PlaceOn(l0, 0.5f);
        w.spider.WalkToLinkPoint(c.targetLink, c.targetT);
        ASSERT_EQ(w.spider.GetState(), SPIDER_WALK);
        const int frames = RunUntilGone(w.spider, 1, 0.05f, 2000);
        EXPECT_LT(frames, 2000);
        EXPECT_NEAR(PointDistance(w.spider.m_vPos, c.end), 0.0f, c.within) << c.targetLink << " " << c.targetT;
        const D3DXVECTOR3 onLink =
            w.web.GetPointOnLink(w.spider.GetAttachment().m_iLink, w.spider.GetAttachment().m_fT);
        EXPECT_NEAR(PointDistance(onLink, w.spider.m_vPos), 0.0f, 1e-3f) << "the attachment follows the body";
        EXPECT_EQ(w.spider.m_fSpeed == 0.0f, c.arrived);
        ASSERT_NE(w.spider.m_pPlaying, nullptr);
        EXPECT_STREQ(w.spider.m_pPlaying, "on_thread");
    }
}

TEST(SpiderWalk, DoublingBackPausesTheWalkForATurn)
{
    HandWeb w;
    const int a = w.Node(0, 0), b = w.Node(10, 0);
    const int l0 = w.Link(a, b);
    w.PlaceOn(l0, 0.5f);
    w.spider.m_vHeading = D3DXVECTOR3(1, 0, 0);  // facing B, but the target lies toward A
    w.spider.WalkToLinkPoint(l0, 0.1f);
    w.spider.RunStates(0.05f);
    ASSERT_EQ(w.spider.m_States, (std::vector<int>{SPIDER_IDLE, SPIDER_WALK, SPIDER_TURN}));
    EXPECT_EQ(w.spider.m_vHeading, D3DXVECTOR3(1, 0, 0)) << "the heading waits for the turn";
    RunUntilGone(w.spider, 1, 0.05f, 2000);
    EXPECT_NEAR(PointDistance(w.spider.m_vPos, D3DXVECTOR3(1, 0, 0)), 0.0f, 1e-3f);
    EXPECT_GT(DotProduct(w.spider.m_vHeading, D3DXVECTOR3(-1, 0, 0)), 0.99f);
}

}  // namespace
