// One simulated hour of a built web with drops and a spider-like rider: every value stays
// finite, the record counts stay constant, and two runs from the same start agree bit for bit.
#include "core/Random.h"
#include "web/Cobweb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

bool Finite(const D3DXVECTOR3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An outline, eight radii from the centre, a spiral over them, three drops and a driven rider.
void BuildWeb(CCobweb &web) {
    const float outline[][3] = {{-100, 0, 0}, {-90, 0, 160}, {0, 0, 200}, {90, 0, 170}, {110, 0, 10}, {0, 0, -20}};
    std::vector<BYTE> vertices(12 * 12);
    for (int i = 0; i < 6; ++i) std::memcpy(vertices.data() + 12 * i, outline[i], 12);
    ASSERT_TRUE(web.BuildFrameFromVertices(vertices.data(), 12, 12, web.m_Frame));
    web.m_vCentre = web.ComputeCentre(web.m_Frame);
    web.m_vNormal = web.ComputeNormal(web.m_Frame, web.m_vCentre);
    web.OrientFrameNodes(web.m_Frame);

    // The first radius runs from the hub to the outline; the others start at its hub node.
    WebThread first;
    web.MakeThread(first, web.m_vCentre, D3DXVECTOR3(0, 0, 200), 3, 0.2f, 80.0f, 2.1f, 0, 0.98f);
    web.m_Radii.push_back(first);
    const int hub = first.m_Nodes[0];
    for (int r = 1; r < 8; ++r) {
        const float a = 3.14159265f * 2 * r / 8;
        const D3DXVECTOR3 end = web.m_vCentre + D3DXVECTOR3(std::sin(a) * 90, 0, std::cos(a) * 90);
        WebThread radius;
        radius.m_Nodes.push_back(hub);
        web.ExtendThread(radius, end, 3, 0.2f, 80.0f, 2.1f, 0);
        web.m_Radii.push_back(radius);
    }
    for (int r = 0; r < 8; ++r) {  // spiral segments between neighbouring radii
        WebThread segment;
        web.SpinThread(segment, web.m_Radii[r], 0.6f, web.GetPointOnLink(web.m_Radii[(r + 1) % 8].m_Links[2], 0.5f), 1,
                       0.05f, 80.0f, 2.1f, 0, 0.999f);
        web.m_Spiral.push_back(segment);
    }
    web.RebuildAdjacency();

    for (int d = 0; d < 3; ++d) {  // drops: a carrier riding a radius and a node hanging below it
        const int link = web.m_Radii[d * 2].m_Links[1];
        const D3DXVECTOR3 at = web.GetPointOnLink(link, 0.5f);
        web.m_Nodes.emplace_back(at, 2.1f, 0);
        web.m_Nodes.emplace_back(at - D3DXVECTOR3(0, 0, 1), 2.1f, 0);
        const int a = static_cast<int>(web.m_Nodes.size()) - 2;
        web.m_Links.emplace_back(a, a + 1, 1.0f, 10.0f, 1.0f, LINK_DROP);
        web.m_Attachments.emplace_back(link, 0.5f, a, 0.2f, 0);
    }
    web.m_Nodes.emplace_back(web.m_vCentre, 1.0f, 0);  // a rider its owner drives
    web.m_Attachments.emplace_back(web.m_Radii[1].m_Links[0], 0.3f, static_cast<int>(web.m_Nodes.size()) - 1, 1.0f, 1);
    web.RebuildAdjacency();
}

TEST(CobwebSoak, OneHourStaysFiniteWithConstantCounts) {
    CCobweb web;
    BuildWeb(web);
    const size_t nodes = web.m_Nodes.size(), links = web.m_Links.size(), atts = web.m_Attachments.size();
    const float dt = 0.02f;
    const int steps = static_cast<int>(3600 / dt);
    bool wrapped = false;
    for (int i = 0; i < steps; ++i) {
        const float clock = web.m_fWindClock;
        web.Update(dt);
        wrapped = wrapped || web.m_fWindClock < clock;
        if (i % 997 != 0 && i != steps - 1) continue;
        for (const WebNode &n : web.m_Nodes) {
            ASSERT_TRUE(Finite(n.m_vPos) && Finite(n.m_vVel) && Finite(n.m_vForce) && Finite(n.m_vOrient)) << "step " << i;
        }
        for (const WebAttachment &a : web.m_Attachments) ASSERT_TRUE(std::isfinite(a.m_fT)) << "step " << i;
        ASSERT_TRUE(Finite(web.m_vWind));
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(web.m_Nodes.size(), nodes);
    EXPECT_EQ(web.m_Links.size(), links);
    EXPECT_EQ(web.m_Attachments.size(), atts);
    // The frame held: its nodes never moved.
    for (const int n : web.m_Frame[0].m_Nodes) EXPECT_EQ(web.m_Nodes[n].m_vVel, D3DXVECTOR3(0, 0, 0));
}

TEST(CobwebSoak, RunsRepeatBitForBit) {
    CCobweb a, b;
    BuildWeb(a);
    BuildWeb(b);
    for (int i = 0; i < 3000; ++i) {
        a.Update(0.0166f);
        b.Update(0.0166f);
    }
    ASSERT_EQ(a.m_Nodes.size(), b.m_Nodes.size());
    for (size_t i = 0; i < a.m_Nodes.size(); ++i) {
        EXPECT_EQ(std::memcmp(&a.m_Nodes[i].m_vPos, &b.m_Nodes[i].m_vPos, sizeof(D3DXVECTOR3)), 0) << i;
        EXPECT_EQ(std::memcmp(&a.m_Nodes[i].m_vVel, &b.m_Nodes[i].m_vVel, sizeof(D3DXVECTOR3)), 0) << i;
    }
    // And the web actually moved.
    EXPECT_NE(a.m_Nodes[a.m_Radii[0].m_Nodes[1]].m_vVel, D3DXVECTOR3(0, 0, 0));
}

}  // namespace
