// Segment, triangle and curve queries.
#include "core/Geometry.h"

namespace {
// Answers distance, crossing and direction queries and evaluates a cubic curve, keeping no state
// between calls. SegmentDistance is built on DistanceToSegment, and the crossing test decides by
// comparing angles with kHalfPi.
constexpr float kHalfPi = 1.5707964f;  // pi/2 as the nearest float, the threshold of the tests
}

float DistanceToSegment(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b, const D3DXVECTOR3 &p, D3DXVECTOR3 *pNearest) {
    const D3DXVECTOR3 q = b - a;
    const float len = VectorLength(q);
    const D3DXVECTOR3 u = UnitVector(q);
    // t is a length along ab, clamped to its ends: for ab from 0 to 4 on x and p = (6, 3, 0), t =
    // 6 becomes 4.
    float t = DotProduct(p - a, u);
    if (t < 0.0f) t = 0.0f;
    if (t > len) t = len;
    const D3DXVECTOR3 c = a + u * t;
    if (pNearest) *pNearest = c;
    return VectorLength(p - c);
}

float SegmentDistance(const Segment &s, const D3DXVECTOR3 cd[2], D3DXVECTOR3 *pOnS, D3DXVECTOR3 *pOnCD) {
    D3DXVECTOR3 q0, q1;
    const float d0 = DistanceToSegment(cd[0], cd[1], s.m_vStart, &q0);
    const float d1 = DistanceToSegment(cd[0], cd[1], s.m_vEnd, &q1);
    if (pOnS) *pOnS = s.m_vStart;
    if (pOnCD) *pOnCD = q0;
    const D3DXVECTOR3 dir = s.Delta();
    const float len = VectorLength(dir);
    const float a0 = AngleBetween(q0 - s.m_vStart, dir);
    const float a1 = AngleBetween(q1 - s.m_vEnd, dir);
    if (a1 - a0 == 0.0f) return d0;  // also a zero-length s: both angles are pi/2
    // Interpolates where the angle passes pi/2: 60 degrees at the start and 120 at the end give
    // half of len.
    const float x = (kHalfPi - a0) / (a1 - a0) * len;
    // Written as a negation so that NaN also falls back to the start point.
    if (!(x >= 0.0f)) return d0;
    if (x > len) {
        if (pOnS) *pOnS = s.m_vEnd;
        if (pOnCD) *pOnCD = q1;
        return d1;
    }
    const D3DXVECTOR3 m = s.m_vStart + dir * (x / len);
    if (pOnS) *pOnS = m;
    return DistanceToSegment(cd[0], cd[1], m, pOnCD);
}

bool SegmentHitsTriangle(const Segment &s, const Triangle &t, D3DXVECTOR3 &hit) {
    D3DXPLANE plane;
    D3DXPlaneFromPoints(&plane, &t.m_vA, &t.m_vB, &t.m_vC);
    D3DXVECTOR3 p;
    if (D3DXPlaneIntersectLine(&p, &plane, &s.m_vStart, &s.m_vEnd) == nullptr) return false;
    hit = p;
    const float len = s.Length();
    if (len == 0.0f) return false;
    const float k = ProjectedLength(p - s.m_vStart, s.Delta());
    if (!(k > 0.0f && k <= len)) return false;
    // With p in the plane, the three edge normals point the same way when p is inside, while
    // outside at least one is reversed. Comparing nAB with the other two therefore covers all
    // three.
    const D3DXVECTOR3 nAB = UnitVector(CrossProduct(t.m_vB - t.m_vA, p - t.m_vA));
    const D3DXVECTOR3 nBC = UnitVector(CrossProduct(t.m_vC - t.m_vB, p - t.m_vB));
    const D3DXVECTOR3 nCA = UnitVector(CrossProduct(t.m_vA - t.m_vC, p - t.m_vC));
    if (AngleBetweenUnit(nAB, nBC) > kHalfPi) return false;
    return AngleBetween(nAB, nCA) <= kHalfPi;
}

bool IsDirectionBetween(const D3DXVECTOR3 &d, const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
    const D3DXVECTOR3 ua = UnitVector(a), ub = UnitVector(b), ud = UnitVector(d);
    D3DXVECTOR3 m = ua + ub;
    if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f) return true;
    m = UnitVector(m);
    // For a along x and b along y both half-angle and bisector are at 45 degrees; d along z is 90
    // degrees off the bisector and fails.
    return AngleBetweenUnit(ua, ub) / 2.0f >= AngleBetweenUnit(m, ud);
}

D3DXVECTOR3 CurvePoint(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, float t) {
    // A Hermite cubic from p0 to d with tangents m0 and m1. On one axis, 0, 4, 8 give d = m0 = m1
    // = 4, so e and f vanish and the point is 4t.
    const D3DXVECTOR3 d = (p0 + 2.0f * p1 + p2) / 4.0f;
    const D3DXVECTOR3 m0 = p1 - p0;
    const D3DXVECTOR3 m1 = (p2 - p0) / 2.0f;
    const D3DXVECTOR3 e = 2.0f * p0 - 2.0f * d + m0 + m1;
    const D3DXVECTOR3 f = -3.0f * p0 + 3.0f * d - 2.0f * m0 - m1;
    return e * std::pow(t, 3.0f) + f * std::pow(t, 2.0f) + m0 * t + p0;
}
