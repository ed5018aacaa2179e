// Segment and triangle records and the queries the drops, leaves, spider and cobweb ask of them:
// point-to-segment and segment-to-segment distances, segment-triangle crossing, a direction
// inside the cone of two others, and a point on the smooth curve through three points.
#pragma once
#include "core/Vector.h"

struct Segment {
    D3DXVECTOR3 m_vStart;
    D3DXVECTOR3 m_vEnd;

    Segment() = default;
    Segment(const D3DXVECTOR3 &start, const D3DXVECTOR3 &end) : m_vStart(start), m_vEnd(end) {}
    float Length() const { return PointDistance(m_vStart, m_vEnd); }
    D3DXVECTOR3 Delta() const { return m_vEnd - m_vStart; }
};

struct Triangle {
    D3DXVECTOR3 m_vA;
    D3DXVECTOR3 m_vB;
    D3DXVECTOR3 m_vC;

    Triangle() = default;
    Triangle(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b, const D3DXVECTOR3 &c) : m_vA(a), m_vB(b), m_vC(c) {}
    // Unit normal by the order A, B, C; the zero vector for a degenerate triangle.
    D3DXVECTOR3 Normal() const { return UnitVector(CrossProduct(m_vB - m_vA, m_vC - m_vA)); }
};

// Distance from p to the segment ab; the nearest point of ab goes to pNearest when given.
float DistanceToSegment(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b, const D3DXVECTOR3 &p,
                        D3DXVECTOR3 *pNearest = nullptr);

// Approximate distance between s and the segment cd[0]-cd[1]: the point of s where the angle
// towards cd, taken as changing linearly along s, reaches pi/2. The point of s and its nearest
// point on cd go to the out pointers given.
float SegmentDistance(const Segment &s, const D3DXVECTOR3 cd[2], D3DXVECTOR3 *pOnS = nullptr,
                      D3DXVECTOR3 *pOnCD = nullptr);

// True when s crosses t (a crossing exactly at s's start does not count, one at its end does).
// hit receives the crossing of the line through s with t's plane whenever there is one.
bool SegmentHitsTriangle(const Segment &s, const Triangle &t, D3DXVECTOR3 &hit);

// True when d lies in the cone around the bisector of a and b whose half-angle is half the angle
// between them; always true when a and b are opposite (or both zero).
bool IsDirectionBetween(const D3DXVECTOR3 &d, const D3DXVECTOR3 &a, const D3DXVECTOR3 &b);

// Point at t of the curve leaving p0 towards p1: t = 0 gives p0, t = 1 gives (p0 + 2 p1 + p2) / 4.
D3DXVECTOR3 CurvePoint(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, float t);
