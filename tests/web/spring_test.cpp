// The spring-mass step: spring forces by link type, fixed nodes, the time-step clamp, the wind,
// driven carriers, and the hand-over of a sliding carrier at a node.
#include "web/Cobweb.h"

#include <gtest/gtest.h>

#include "tests/common/ExpectVector.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool SameBits(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SpringSystem, SpringForceByTypeAndStretch) {
    // Both ends fixed, so only the link's own terms reach the forces.
    struct Case { int type; float length; float wantAx; float wantAz; };
    const float k = 10;  // stiffness; rest length 2, both masses 1
    const Case cases[] = {
        {LINK_SILK, 2.5f, k * 0.5f / 2, 0},         // stretched by 0.5: pulls with k x / 2
        {LINK_SILK, 1.5f, -k * 0.5f / 8, 0},        // compressed by 0.5: pushes with k x / 8
        {LINK_SILK, 2.0f, 0, 0},                    // at rest
        {LINK_DROP, 2.5f, k * 0.5f / 2, -25},       // drop links also pull both ends down
        {LINK_LEAF, 2.5f, 0, 0},                    // the three carrying-only types exert nothing
        {LINK_DROP_PATH, 2.5f, 0, 0},
        {LINK_FRAME, 2.5f, 0, 0},
    };
    for (const Case &c : cases) {
        CSpringSystem s;
        s.m_Nodes.emplace_back(D3DXVECTOR3(0, 0, 0), 1.0f, 1);
        s.m_Nodes.emplace_back(D3DXVECTOR3(c.length, 0, 0), 1.0f, 1);
        s.m_Links.emplace_back(0, 1, 2.0f, k, 0.7f, c.type);
        s.ComputeForces(0.02f);
        ExpectVecNear(s.m_Nodes[0].m_vForce, D3DXVECTOR3(c.wantAx, 0, c.wantAz));
        ExpectVecNear(s.m_Nodes[1].m_vForce, D3DXVECTOR3(-c.wantAx, 0, c.wantAz));
    }
}

TEST(SpringSystem, ManyLinksEachGetTheirOwnForce) {
    // Links of many stretches, directions and damping side by side, each on its own pair of
    // fixed nodes: every pair must carry exactly its own link's force, whatever its neighbours.
    CSpringSystem s;
    struct Want { D3DXVECTOR3 onA; };
    std::vector<Want> want;
    for (int i = 0; i < 23; ++i) {
        const float len = 0.5f + 0.25f * i;  // rest 2: compressed below i = 6, stretched above
        const D3DXVECTOR3 dir = UnitVector(D3DXVECTOR3(1.0f, 0.1f * i, i % 3 == 0 ? -1.0f : 0.5f));
        const D3DXVECTOR3 a(static_cast<float>(i), 0, 0);
        s.m_Nodes.emplace_back(a, 1.0f, 1);
        s.m_Nodes.emplace_back(a + dir * len, 1.0f, 1);
        s.m_Nodes.back().m_vVel = dir * (0.1f * i);  // B moves apart: damping adds to the pull
        const int type = i % 5 == 4 ? LINK_FRAME : (i % 4 == 1 ? LINK_DROP : LINK_SILK);
        const float k = 10.0f + i, damping = 0.5f;
        s.m_Links.emplace_back(2 * i, 2 * i + 1, 2.0f, k, damping, type);
        const float x = len - 2.0f;
        const float spring = x > 0 ? k * x / 2 : k * x / 8;
        D3DXVECTOR3 f = type == LINK_FRAME ? D3DXVECTOR3(0, 0, 0) : dir * (spring + damping * 0.1f * i);
        if (type == LINK_DROP) f += D3DXVECTOR3(0, 0, -25);
        want.push_back({f});
    }
    s.ComputeForces(0.02f);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectVecNear(s.m_Nodes[2 * i].m_vForce, want[i].onA, 1e-4f);
    }
}

TEST(SpringSystem, DampingAlongTheLink) {
    CSpringSystem s;
    s.m_bGravity = s.m_bDamping = s.m_bWind = 0;
    s.m_Nodes.emplace_back(D3DXVECTOR3(0, 0, 0), 1.0f, 0);
    s.m_Nodes.emplace_back(D3DXVECTOR3(2, 0, 0), 1.0f, 0);
    s.m_Nodes[1].m_vVel = D3DXVECTOR3(3, 5, 0);  // only the part along the link is damped
    s.m_Links.emplace_back(0, 1, 2.0f, 10.0f, 0.5f, LINK_SILK);
    s.ComputeForces(0);
    ExpectVecNear(s.m_Nodes[0].m_vForce, D3DXVECTOR3(1.5f, 0, 0));
    ExpectVecNear(s.m_Nodes[1].m_vForce, D3DXVECTOR3(-1.5f, 0, 0));
}

TEST(SpringSystem, ZeroLengthLinkStaysFinite) {
    // A drop link whose free ends coincide, and a carrier sliding on a link whose fixed ends do.
    CCobweb web;
    web.m_Nodes.emplace_back(D3DXVECTOR3(1, 1, 1), 1.0f, 0);
    web.m_Nodes.emplace_back(D3DXVECTOR3(1, 1, 1), 1.0f, 0);
    web.m_Nodes[1].m_vVel = D3DXVECTOR3(0, 0, 1);
    web.m_Links.emplace_back(0, 1, 1.0f, 50.0f, 1.2f, LINK_DROP);
    web.m_Nodes.emplace_back(D3DXVECTOR3(3, 3, 3), 1.0f, 1);
    web.m_Nodes.emplace_back(D3DXVECTOR3(3, 3, 3), 1.0f, 1);
    web.m_Nodes.emplace_back(D3DXVECTOR3(3, 3, 3), 0.5f, 0);  // carrier
    web.m_Nodes[4].m_vVel = D3DXVECTOR3(1, 0, 0);
    web.m_Links.emplace_back(2, 3, 1.0f, 50.0f, 1.2f, LINK_SILK);
    web.m_Attachments.emplace_back(1, 0.4f, 4, 0.2f, 0);
    web.RebuildAdjacency();
    for (int i = 0; i < 3; ++i) {
        web.Update(0.02f);
        for (const WebNode &n : web.m_Nodes) {
            EXPECT_TRUE(std::isfinite(n.m_vPos.x) && std::isfinite(n.m_vPos.y) && std::isfinite(n.m_vPos.z));
            EXPECT_TRUE(std::isfinite(n.m_vVel.z));
        }
        EXPECT_EQ(web.m_Attachments[0].m_fT, 0.4f);  // nothing to slide along: it stays
        EXPECT_EQ(web.m_Attachments[0].m_iLink, 1);
    }
}

TEST(SpringSystem, FixedNodesNeverMove) {
    CCobweb web;
    web.m_Nodes.emplace_back(D3DXVECTOR3(0, 0, 0), 1.0f, 1);
    web.m_Nodes.emplace_back(D3DXVECTOR3(5, 0, 0), 1.0f, 0);
    web.m_Nodes[0].m_vVel = D3DXVECTOR3(1, 2, 3);  // a velocity it never uses
    web.m_Links.emplace_back(0, 1, 1.0f, 80.0f, 2.0f, LINK_DROP);
    for (int i = 0; i < 500; ++i) web.Update(0.05f);
    EXPECT_EQ(web.m_Nodes[0].m_vPos, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(web.m_Nodes[0].m_vVel, D3DXVECTOR3(1, 2, 3));
    EXPECT_NE(web.m_Nodes[1].m_vPos, D3DXVECTOR3(5, 0, 0));
}

// A small web with a free node, a sliding and a driven carrier.
void BuildSmallWeb(CCobweb &web) {
    WebThread t;
    web.MakeThread(t, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0), 3, 0.5f, 50.0f, 1.2f, 0, 0.9f);
    web.m_Nodes[t.m_Nodes.front()].m_bFixed = 1;
    web.m_Nodes[t.m_Nodes.back()].m_bFixed = 1;
    web.m_Nodes.emplace_back(D3DXVECTOR3(3, 0, 0), 0.3f, 0);
    web.m_Attachments.emplace_back(t.m_Links[1], 0.5f, static_cast<int>(web.m_Nodes.size()) - 1, 0.2f, 0);
    web.m_Nodes.emplace_back(D3DXVECTOR3(7, 0, 0), 1.0f, 0);
    web.m_Attachments.emplace_back(t.m_Links[2], 0.25f, static_cast<int>(web.m_Nodes.size()) - 1, 1.0f, 1);
    web.RebuildAdjacency();
    web.m_fWindClock = 3.0f;  // a clock where the wind blows
}

void ExpectSameWorld(const CCobweb &a, const CCobweb &b) {
    ASSERT_EQ(a.m_Nodes.size(), b.m_Nodes.size());
    for (size_t i = 0; i < a.m_Nodes.size(); ++i) {
        EXPECT_TRUE(SameBits(a.m_Nodes[i].m_vPos, b.m_Nodes[i].m_vPos)) << i;
        EXPECT_TRUE(SameBits(a.m_Nodes[i].m_vVel, b.m_Nodes[i].m_vVel)) << i;
    }
    for (size_t i = 0; i < a.m_Attachments.size(); ++i) {
        EXPECT_EQ(a.m_Attachments[i].m_iLink, b.m_Attachments[i].m_iLink);
        EXPECT_EQ(a.m_Attachments[i].m_fT, b.m_Attachments[i].m_fT);
    }
    EXPECT_EQ(a.m_fWindClock, b.m_fWindClock);
}

TEST(SpringSystem, TimeStepClamp) {
    struct Case { float dt, same; };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{0.5f, 0.06f}, {0.0601f, 0.06f}, {-0.01f, 0.0f}, {nan, 0.0f}, {inf, 0.0f}, {-inf, 0.0f}};
    for (const Case &c : cases) {
        CCobweb a, b;
        BuildSmallWeb(a);
        BuildSmallWeb(b);
        for (int i = 0; i < 3; ++i) {
            a.Update(c.dt);
            b.Update(c.same);
        }
        ExpectSameWorld(a, b);
    }
    // A zero step moves no node that carries no attachment.
    CCobweb web;
    BuildSmallWeb(web);
    web.m_Nodes[1].m_vVel = D3DXVECTOR3(4, 4, 4);
    const D3DXVECTOR3 before = web.m_Nodes[1].m_vPos;
    web.Update(0.0f);
    EXPECT_EQ(web.m_Nodes[1].m_vPos, before);
}

TEST(SpringSystem, WindBoundsAndWrap) {
    for (int i = 0; i <= 4000; ++i) {
        const float clock = i * 0.7853f;
        CSpringSystem s;
        s.Update(clock);  // the clock starts at 0, so one step sets it to clock
        const float c = s.m_fWindClock;
        const float wave = 0.3f * std::sin(c) + 0.7f * std::sin(c / 5.5f);
        const float len = VectorLength(s.m_vWind);
        if (clock > 3141.5928f) {
            EXPECT_EQ(c, 0.0f);
        } else {
            EXPECT_EQ(c, clock);
        }
        EXPECT_LE(len, 0.2f + 1e-6f);
        EXPECT_EQ(s.m_vWind.z, 0.0f);
        if (wave <= 0) {
            EXPECT_EQ(len, 0.0f) << c;
        } else {
            EXPECT_NEAR(len, wave * 0.2f, 1e-6f) << c;
            // The direction is (-1, 1, 0) turned about z by sin(clock / 8).
            const float a = std::atan2(s.m_vWind.y, s.m_vWind.x) - std::atan2(1.0f, -1.0f);
            EXPECT_NEAR(std::remainder(a - std::sin(c / 8), 2 * 3.14159265f), 0, 1e-4f) << c;
        }
    }
    // Just past the wrap the clock restarts at 0, where the wind is still.
    CSpringSystem s;
    s.m_fWindClock = 3141.5f;
    s.Update(0.1f);
    EXPECT_EQ(s.m_fWindClock, 0.0f);
    EXPECT_EQ(s.m_vWind, D3DXVECTOR3(0, 0, 0));
}

TEST(SpringSystem, DrivenCarrierSitsAtItsPlace) {
    CCobweb web;
    BuildSmallWeb(web);
    const WebAttachment &att = web.m_Attachments[1];
    for (int i = 0; i < 200; ++i) {
        web.Update(0.03f);
        const WebNode &c = web.m_Nodes[att.m_iCarrier];
        EXPECT_TRUE(SameBits(c.m_vPos, web.GetPointOnLink(att.m_iLink, att.m_fT)));
        EXPECT_EQ(c.m_vVel, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(att.m_fT, 0.25f);
    }
}

// A carrier arrives at node O (the origin) along the link P -> O with speed 10 along +x; in a step
// of 0.05 s it would travel 0.5, passing O by 0.4. All nodes but the carrier are fixed and the
// world's own forces are off, so only the hand-over acts.
struct HandOverCase {
    const char *name;
    std::vector<D3DXVECTOR3> ends;  // the other ends of the links leaving O, in link order
    std::vector<bool> reversed;     // the link runs from that end to O instead
    int wantLink;                   // index into ends, -1: released
    D3DXVECTOR3 wantPos;
    float wantSpeed;                // along +x, after the step's damping
    float wantT;
};

TEST(SpringSystem, HandOverAtANode) {
    const float dt = 0.05f, damp = 1 - dt;
    const HandOverCase cases[] = {
        {"release: every link 90 deg or more away", {{0, 1, 0}, {-1, 1, 0}}, {false, false}, -1,
         {0.4f, 0, 0}, 10 / 1.8f * damp, 0},
        {"release: a zero-length link is no way on", {{0, 0, 0}}, {false}, -1, {0.4f, 0, 0}, 10 / 1.8f * damp, 0},
        {"best under 90 deg, earlier of equal angles", {{0, 1, 0}, {2, 0.2f, 0}, {2, -0.2f, 0}}, {false, false, false},
         1, ProjectOnto(D3DXVECTOR3(0.4f, 0, 0), D3DXVECTOR3(2, 0.2f, 0)), 10 * damp,
         VectorLength(ProjectOnto(D3DXVECTOR3(0.4f, 0, 0), D3DXVECTOR3(2, 0.2f, 0))) / VectorLength(D3DXVECTOR3(2, 0.2f, 0))},
        {"short next link: stop at 0.95 of it", {{0.2f, 0, 0}}, {true}, 0, {0.19f, 0, 0},
         (0.1f + 0.95f * 0.2f) / dt * damp, 0.05f},
    };
    for (const HandOverCase &c : cases) {
        SCOPED_TRACE(c.name);
        CCobweb web;
        web.m_bGravity = web.m_bDamping = web.m_bWind = 0;
        web.m_Nodes.emplace_back(D3DXVECTOR3(-1, 0, 0), 1.0f, 1);  // P
        web.m_Nodes.emplace_back(D3DXVECTOR3(0, 0, 0), 1.0f, 1);   // O
        web.m_Links.emplace_back(0, 1, 1.0f, 50.0f, 1.0f, LINK_SILK);
        for (size_t i = 0; i < c.ends.size(); ++i) {
            web.m_Nodes.emplace_back(c.ends[i], 1.0f, 1);
            const int other = static_cast<int>(web.m_Nodes.size()) - 1;
            if (c.reversed[i]) web.m_Links.emplace_back(other, 1, 1.0f, 50.0f, 1.0f, LINK_FRAME);
            else web.m_Links.emplace_back(1, other, 1.0f, 50.0f, 1.0f, LINK_LEAF);
        }
        web.m_Nodes.emplace_back(D3DXVECTOR3(-0.1f, 0, 0), 0.001f, 0);  // carrier, light: q is its motion
        const int carrier = static_cast<int>(web.m_Nodes.size()) - 1;
        web.m_Nodes[carrier].m_vVel = D3DXVECTOR3(10, 0, 0);
        web.m_Attachments.emplace_back(0, 0.9f, carrier, 0.2f, 0);
        web.RebuildAdjacency();

        web.Update(dt);
        const WebAttachment &att = web.m_Attachments[0];
        const WebNode &n = web.m_Nodes[carrier];
        EXPECT_EQ(att.m_iLink, c.wantLink == -1 ? -1 : c.wantLink + 1);
        ExpectVecNear(n.m_vPos, c.wantPos, 1e-4f);
        ExpectVecNear(n.m_vVel, D3DXVECTOR3(c.wantSpeed, 0, 0), 1e-3f);
        if (c.wantLink != -1) {
            EXPECT_NEAR(att.m_fT, c.wantT, 1e-4f);
        }
    }
}

TEST(SpringSystem, SlidingCarrierStaysOnItsLink) {
    CCobweb web;
    web.m_bGravity = web.m_bDamping = web.m_bWind = 0;
    web.m_Nodes.emplace_back(D3DXVECTOR3(0, 0, 0), 1.0f, 1);
    web.m_Nodes.emplace_back(D3DXVECTOR3(4, 0, 0), 1.0f, 1);
    web.m_Nodes.emplace_back(D3DXVECTOR3(1, 0, 0), 1.0f, 0);
    web.m_Nodes[2].m_vVel = D3DXVECTOR3(2, 3, 0);  // the part across the link is dropped
    web.m_Links.emplace_back(0, 1, 4.0f, 50.0f, 1.0f, LINK_DROP_PATH);
    web.m_Attachments.emplace_back(0, 0.25f, 2, 0.2f, 0);
    web.RebuildAdjacency();
    web.Update(0.05f);
    ExpectVecNear(web.m_Nodes[2].m_vPos, D3DXVECTOR3(1.1f, 0, 0));
    EXPECT_NEAR(web.m_Attachments[0].m_fT, 1.1f / 4, 1e-6f);
    ExpectVecNear(web.m_Nodes[2].m_vVel, D3DXVECTOR3(2 * 0.95f, 0, 0));
}

}  // namespace
