// The dragline: its tension in the three slack regimes, spinning and attaching with the node count
// the web ends up with, and an attachment that would make a zero-length link.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/spider/SpiderTestWebs.h"

namespace {

// Two frame-like silk threads: A along x from the origin, B along x at z = 20.
struct TwoLines : HandWeb {
    int a0 = Node(0, 0), a1 = Node(20, 0), b0 = Node(0, 20), b1 = Node(20, 20);
    int la = Link(a0, a1), lb = Link(b0, b1), side = Link(a0, b0);
    TwoLines()
    {
        web.m_Frame.push_back(Thread({la}));
        web.m_Frame.push_back(Thread({lb}));
        PlaceOn(la, 0.5f);
    }
    // Fills the plan as a planner would, without walking there.
    void Plan(int startThread, float startFraction, int endThread, float endFraction)
    {
        spider.m_Plan.m_pStartThread = &web.m_Frame[startThread];
        spider.m_Plan.m_fStartFraction = startFraction;
        spider.m_Plan.m_pEndThread = &web.m_Frame[endThread];
        spider.m_Plan.m_fEndFraction = endFraction;
        spider.m_Plan.m_pList = &web.m_Spiral;  // files it without any follow-up walk
        spider.m_Plan.m_iInsertPos = 0;
        spider.m_Plan.m_fSlack = 0.999f;
    }
};

TEST(SpiderDragline, RestLengthFollowsTheThreeSlackRegimes)
{
    struct Case {
        float span;     // distance from the anchor to the free end, in body sizes
        float factor;   // expected rest-length factor
    };
    const float slack = 0.9f;
    const Case cases[] = {
        {0.1f, 1.0f},                          // never below a quarter body size, and slack-free
        {0.5f, 1.0f},
        {1.5f, 1.0f - (1.0f - slack) * 0.5f},  // halfway to the slack
        {2.0f, slack},
        {3.0f, slack},
    };
    for (const Case &c : cases) {
        HandWeb w;
        w.spider.m_fSize = 2.0f;
        const int anchor = w.Node(0, 0), freeEnd = w.Node(1, 0);
        const int silk = w.Link(anchor, freeEnd);
        w.spider.m_Plan.m_Thread = w.Thread({silk});
        w.spider.m_Plan.m_fSlack = slack;
        // The free end rides a fifth of a body size above the back: put the back so that the
        // span comes out as asked, with up along the thread.
        w.spider.m_vUp = D3DXVECTOR3(1, 0, 0);
        w.spider.m_vPos = D3DXVECTOR3(c.span * 2.0f - 2.0f / 5.0f, 0, 0);
        w.spider.UpdateDragline(true);
        const float d = std::max(c.span * 2.0f, 0.5f);
        EXPECT_NEAR(w.web.m_Links[silk].m_fRest, d * c.factor, 1e-5f) << c.span;
        EXPECT_NEAR(w.web.m_Nodes[freeEnd].m_vPos.x, c.span * 2.0f, 1e-5f);
    }
}

TEST(SpiderDragline, SpinThenAttachLeavesOneNewLinkPerEnd)
{
    struct Case {
        float endFraction;
        int newNodes;  // after attaching: the split at the start plus the end's own node if made
    };
    const Case cases[] = {
        {0.5f, 2},
        {0.0f, 1},  // ends on an existing node: the free end is simply taken back
    };
    for (const Case &c : cases) {
        TwoLines w;
        const size_t nodes = w.web.m_Nodes.size(), links = w.web.m_Links.size();
        w.Plan(0, 0.5f, 1, c.endFraction);
        w.spider.PushState(SPIDER_SPIN);
        w.spider.RunStates(0.0f);
        const WebThread silk = w.spider.m_Plan.m_Thread;
        ASSERT_EQ(silk.m_Links.size(), 1u);
        EXPECT_EQ(w.web.m_Nodes.size(), nodes + 1 + 1) << "a split node and the free end";
        EXPECT_EQ(w.web.m_Links.size(), links + 2);
        EXPECT_EQ(w.web.m_Nodes[silk.m_Nodes.back()].m_bFixed, 1);
        EXPECT_TRUE(w.spider.IsAttachPending());

        ASSERT_EQ(w.spider.Attach(), 2);
        EXPECT_EQ(w.web.m_Nodes.size(), nodes + c.newNodes);
        EXPECT_EQ(w.web.m_Links.size(), links + 2 + (c.newNodes - 1));
        ASSERT_EQ(w.web.m_Spiral.size(), 1u);
        const WebThread &filed = w.web.m_Spiral[0];
        EXPECT_EQ(filed.m_Links, silk.m_Links);
        const WebLink &link = w.web.m_Links[filed.m_Links[0]];
        EXPECT_EQ(link.m_iB, filed.m_Nodes.back());
        D3DXVECTOR3 expected(c.endFraction * 20.0f, 0, 20);
        EXPECT_NEAR(PointDistance(w.web.m_Nodes[link.m_iB].m_vPos, expected), 0.0f, 1e-4f);
        EXPECT_TRUE(w.spider.m_Plan.m_Thread.m_Links.empty());
        // The finished link is part of the graph again.
        const std::vector<int> &incident = w.web.m_Nodes[link.m_iB].m_Links;
        EXPECT_NE(std::find(incident.begin(), incident.end(), filed.m_Links[0]), incident.end());
    }
}

TEST(SpiderDragline, AttachingOntoItsOwnStartTakesTheSilkBack)
{
    TwoLines w;
    w.Plan(0, 0.5f, 0, 0.5f);  // would end where it starts
    ASSERT_EQ(w.spider.Spin(), 2);
    const size_t nodesAfterSplit = w.web.m_Nodes.size() - 1, linksAfterSplit = w.web.m_Links.size() - 1;
    w.spider.m_States = {SPIDER_IDLE};
    EXPECT_EQ(w.spider.Attach(), 2);
    EXPECT_EQ(w.web.m_Nodes.size(), nodesAfterSplit);
    EXPECT_EQ(w.web.m_Links.size(), linksAfterSplit);
    EXPECT_TRUE(w.web.m_Spiral.empty());
    for (const WebLink &l : w.web.m_Links) {
        EXPECT_GT(w.web.GetLinkLength(l), 0.0f);
    }
    EXPECT_FALSE(w.spider.IsAttachPending());
}

}  // namespace

namespace {

TEST(SpiderDragline, RibbonIsBuiltWhileSpinningAndWiderOnTheSpiral)
{
    struct Case {
        bool spiral;
        float widen;
    };
    const Case cases[] = {{false, 1.0f}, {true, 1.5f}};
    for (const Case &c : cases) {
        TwoLines w;
        w.web.m_fHalfWidth = 0.25f;
        w.Plan(0, 0.5f, 1, 0.5f);
        if (!c.spiral) {
            w.spider.m_Plan.m_pList = &w.web.m_Frame;
        }
        w.spider.BuildDraglineMesh();
        EXPECT_TRUE(w.spider.m_Plan.m_Mesh.m_Vertices.empty()) << "nothing spun yet, nothing built";
        ASSERT_EQ(w.spider.Spin(), 2);
        w.spider.BuildDraglineMesh();
        const ThreadMesh &mesh = w.spider.m_Plan.m_Mesh;
        ASSERT_EQ(mesh.m_Vertices.size(), 8u);
        EXPECT_EQ(mesh.m_Indices.size(), 12u);
        const float width = PointDistance(mesh.m_Vertices[0].m_vPos, mesh.m_Vertices[1].m_vPos);
        EXPECT_NEAR(width, 2.0f * 0.25f * c.widen, 1e-5f) << c.spiral;
    }
}

}  // namespace
