// Segment distances, segment-triangle crossings, direction cones, curve points, normals.
#include "core/Geometry.h"

#include <gtest/gtest.h>

#include "tests/common/ExpectVector.h"

#include <cmath>

namespace {

TEST(Geometry, DistanceToSegment) {
    struct Case { D3DXVECTOR3 a, b, p, nearest; float dist; };
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {5, 1, 0}, {2, 0, 0}, std::sqrt(10.0f)},  // beyond the end
        {{0, 0, 0}, {2, 0, 0}, {-1, 0, 0}, {0, 0, 0}, 1},                // before the start
        {{0, 0, 0}, {2, 0, 0}, {1, 3, 0}, {1, 0, 0}, 3},                 // over the middle
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 4}, {1, 1, 1}, 3},                 // zero length
    };
    for (const Case &c : cases) {
        D3DXVECTOR3 nearest(99, 99, 99);
        EXPECT_NEAR(DistanceToSegment(c.a, c.b, c.p, &nearest), c.dist, 1e-5f);
        ExpectVecNear(nearest, c.nearest);
        EXPECT_NEAR(DistanceToSegment(c.a, c.b, c.p), c.dist, 1e-5f);
    }
}

TEST(Geometry, SegmentDistance) {
    struct Case {
        Segment s;
        D3DXVECTOR3 cd[2];
        float dist;
        D3DXVECTOR3 onS, onCD;
    };
    const Case cases[] = {
        // s of zero length: distance from its start, outputs its start and that point's nearest.
        {Segment({0, 0, 3}, {0, 0, 3}), {{-1, 0, 0}, {1, 0, 0}}, 3, {0, 0, 3}, {0, 0, 0}},
        // Parallel side by side: equal angles at both ends, so the start is taken.
        {Segment({0, 1, 0}, {2, 1, 0}), {{0, 0, 0}, {2, 0, 0}}, 1, {0, 1, 0}, {0, 0, 0}},
        // Crossing segments: the angle reaches pi/2 in the middle of s.
        {Segment({1, -1, 1}, {1, 1, 1}), {{0, 0, 0}, {2, 0, 0}}, 1, {1, 0, 1}, {1, 0, 0}},
        // cd lies ahead of s: the angle would reach pi/2 past s's end, so the end is taken.
        {Segment({0, 0, 0}, {1, 0, 0}), {{3, 1, 0}, {3, 2, 0}}, std::sqrt(5.0f), {1, 0, 0}, {3, 1, 0}},
        // cd lies behind s: the angle would reach pi/2 before s's start, so the start is taken.
        {Segment({0, 0, 0}, {1, 0, 0}), {{-2, 1, 0}, {-2, 2, 0}}, std::sqrt(5.0f), {0, 0, 0}, {-2, 1, 0}},
    };
    for (const Case &c : cases) {
        D3DXVECTOR3 onS(99, 99, 99), onCD(99, 99, 99);
        EXPECT_NEAR(SegmentDistance(c.s, c.cd, &onS, &onCD), c.dist, 1e-4f);
        ExpectVecNear(onS, c.onS, 1e-4f);
        ExpectVecNear(onCD, c.onCD, 1e-4f);
    }
}

TEST(Geometry, SegmentHitsTriangle) {
    const Triangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const D3DXVECTOR3 unset(7, 7, 7);
    struct Case { Segment s; bool hit; D3DXVECTOR3 p; };
    const Case cases[] = {
        {Segment({0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}), true, {0.25f, 0.25f, 0}},
        {Segment({2, 0.25f, 1}, {2, 0.25f, -1}), false, {2, 0.25f, 0}},          // outside, P still set
        {Segment({0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.5f}), false, {0.25f, 0.25f, 0}},  // beyond the end
        {Segment({0.25f, 0.25f, 0}, {0.25f, 0.25f, -1}), false, {0.25f, 0.25f, 0}},    // starts on it
        {Segment({0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}), true, {0.25f, 0.25f, 0}},      // ends on it
        {Segment({0.5f, 0, 1}, {0.5f, 0, -1}), true, {0.5f, 0, 0}},                    // on an edge
        {Segment({0, 0, 1}, {1, 1, 1}), false, unset},                                 // parallel
        {Segment({0.2f, 0.2f, 1}, {0.2f, 0.2f, 1}), false, unset},                     // zero length
    };
    for (const Case &c : cases) {
        D3DXVECTOR3 p = unset;
        EXPECT_EQ(SegmentHitsTriangle(c.s, t, p), c.hit) << c.s.m_vStart.x << "," << c.s.m_vEnd.z;
        ExpectVecNear(p, c.p);
    }
    D3DXVECTOR3 p = unset;
    const Triangle flat({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    EXPECT_FALSE(SegmentHitsTriangle(Segment({0.5f, 0.1f, 1}, {0.5f, 0.1f, -1}), flat, p));
    EXPECT_EQ(p, unset);
}

TEST(Geometry, IsDirectionBetween) {
    struct Case { D3DXVECTOR3 d, a, b; bool want; };
    const Case cases[] = {
        {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, true},
        {{1, 0.2f, 0}, {1, 0, 0}, {0, 1, 0}, true},
        {{1, -0.1f, 0}, {1, 0, 0}, {0, 1, 0}, false},
        {{-1, -1, 0}, {1, 0, 0}, {0, 1, 0}, false},
        {{0, -3, 7}, {1, 0, 0}, {-1, 0, 0}, true},  // opposite limits: anything
        {{0, -3, 7}, {0, 0, 0}, {0, 0, 0}, true},   // zero limits restrict nothing
    };
    for (const Case &c : cases) EXPECT_EQ(IsDirectionBetween(c.d, c.a, c.b), c.want) << c.d.x << "," << c.d.y;
}

TEST(Geometry, CurvePoint) {
    const D3DXVECTOR3 p0(0, 0, 0), p1(4, 2, 0), p2(8, -2, 6);
    ExpectVecNear(CurvePoint(p0, p1, p2, 0), p0);
    ExpectVecNear(CurvePoint(p0, p1, p2, 1), (p0 + 2 * p1 + p2) / 4);
    // It is the quadratic Bezier curve at t / 2.
    const float t = 0.6f, u = t / 2;
    ExpectVecNear(CurvePoint(p0, p1, p2, t), p0 * ((1 - u) * (1 - u)) + p1 * (2 * u * (1 - u)) + p2 * (u * u), 1e-4f);
    // Points on a line stay on it.
    const D3DXVECTOR3 q = CurvePoint(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(3, 6, 9), 0.37f);
    EXPECT_NEAR(q.y, 2 * q.x, 1e-5f);
    EXPECT_NEAR(q.z, 3 * q.x, 1e-5f);
}

TEST(Geometry, TriangleNormalAndSegment) {
    ExpectVecNear(Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).Normal(), D3DXVECTOR3(0, 0, 1));
    ExpectVecNear(Triangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0}).Normal(), D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(Triangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}).Normal(), D3DXVECTOR3(0, 0, 0));
    const Segment s({1, 2, 3}, {4, 6, 3});
    EXPECT_FLOAT_EQ(s.Length(), 5);
    EXPECT_EQ(s.Delta(), D3DXVECTOR3(3, 4, 0));
}

}  // namespace
