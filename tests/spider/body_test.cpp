// The spider's body: placement on the web as a driven load, and a world matrix that stays a proper
// rotation whatever the heading and up (parallel, opposite, upside down).
#include <gtest/gtest.h>

#include "core/Random.h"
#include "tests/spider/SpiderTestWebs.h"

namespace {

// Rows 1..3 of the matrix as vectors: where the model's x, y and z axes go.
D3DXVECTOR3 Row(const D3DXMATRIX &m, int r) { return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]); }

TEST(SpiderBody, WorldMatrixIsAProperRotationOntoHeadingAndUp)
{
    struct Case {
        D3DXVECTOR3 heading, up;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 1}},             // the model's own axes
        {{1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, 1}},            // heading opposite the model's forward
        {{0, -1, 0}, {0, 0, -1}},           // ... and upside down
        {{0, 1, 0}, {0, 0, -1}},            // upside down only
        {{0, 0, 1}, {0, 0, 1}},             // heading parallel to up
        {{0, 0, -1}, {0, 0, 1}},            // heading opposite to up
        {{0.6f, 0.0f, 0.8f}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 0}},             // no up at all
    };
    for (const Case &c : cases) {
        HandWeb w;
        w.web.m_vNormal = D3DXVECTOR3(0, -1, 0);
        w.spider.m_vHeading = c.heading;
        w.spider.m_vUp = c.up;
        w.spider.m_vPos = D3DXVECTOR3(3, 4, 5);
        w.spider.UpdateMatrix();
        const D3DXMATRIX &m = w.spider.m_matWorld;
        const D3DXVECTOR3 h = w.spider.m_vHeading, u = w.spider.m_vUp;
        EXPECT_NEAR(VectorLength(u), 1.0f, 1e-5f);
        EXPECT_NEAR(DotProduct(u, h), 0.0f, 1e-5f);
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(VectorLength(Row(m, r)), 1.0f, 1e-4f);
        }
        EXPECT_NEAR(D3DXMatrixDeterminant(&m), 1.0f, 1e-4f) << "not mirrored";
        EXPECT_NEAR(PointDistance(Row(m, 1), h), 0.0f, 1e-4f) << "forward goes to the heading";
        EXPECT_NEAR(PointDistance(Row(m, 2), u), 0.0f, 1e-4f) << "up goes to the up";
        EXPECT_EQ(Row(m, 3), D3DXVECTOR3(3, 4, 5));
        if (c.up != D3DXVECTOR3(0, 0, 0) && std::fabs(DotProduct(c.heading, c.up)) < 1e-6f) {
            EXPECT_NEAR(PointDistance(u, c.up), 0.0f, 1e-5f) << "a perpendicular up is kept";
        }
    }
}

TEST(SpiderBody, PlacementReusesItsCarrierAndResetsTheFrame)
{
    HandWeb w;
    const int a = w.Node(0, 0), b = w.Node(0, 10), c = w.Node(10, 10);
    const int l0 = w.Link(a, b), l1 = w.Link(b, c);
    w.web.m_Frame.push_back(w.Thread({l0, l1}));
    w.web.m_Radii.push_back(w.Thread({l1}));
    w.spider.PlaceOnThread(w.web.m_Frame[0], 0.25f);
    const size_t nodes = w.web.m_Nodes.size(), attachments = w.web.m_Attachments.size();
    ASSERT_EQ(attachments, 1u);
    const WebAttachment first = w.spider.GetAttachment();
    EXPECT_EQ(first.m_iLink, l0);
    EXPECT_FLOAT_EQ(first.m_fT, 0.5f);
    EXPECT_EQ(first.m_bDriven, 1);
    EXPECT_EQ(first.m_iCarrier, static_cast<int>(nodes) - 1);
    EXPECT_FLOAT_EQ(w.web.m_Nodes[first.m_iCarrier].m_fMass, 0.5f);

    w.spider.m_vHeading = D3DXVECTOR3(1, 0, 0);
    w.spider.m_vUp = D3DXVECTOR3(0, -1, 0);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Random::Seed(seed);
        w.spider.PlaceRandomly();
        EXPECT_EQ(w.web.m_Nodes.size(), nodes);
        EXPECT_EQ(w.web.m_Attachments.size(), attachments);
        EXPECT_EQ(w.spider.GetAttachment().m_iCarrier, first.m_iCarrier);
        EXPECT_EQ(w.spider.m_vHeading, D3DXVECTOR3(0, 1, 0));
        EXPECT_EQ(w.spider.m_vUp, D3DXVECTOR3(0, 0, 1));
        const int link = w.spider.GetAttachment().m_iLink;
        const float t = w.spider.GetAttachment().m_fT;
        // On the frame: its start (frame thread 0, fraction 0); on the radius: 30 to 70 %.
        EXPECT_TRUE((link == l0 && t == 0.0f) || (link == l1 && t >= 0.3f - 1e-6f && t <= 0.7f + 1e-6f))
            << link << " " << t;
    }
}

}  // namespace
