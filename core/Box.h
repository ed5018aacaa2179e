// Axis-aligned boxes with the small algebra the blob surface needs to cover space once:
// translation, intersection, the empty box, and subtraction into at most six disjoint pieces.
#pragma once
#include "core/Geometry.h"

#include <vector>

inline constexpr float kBoxReach = 1000000.0f;  // reach of every box the system makes

// m_vStart is the minimum corner, m_vEnd the maximum corner.
struct Box : public Segment {
    float m_fReach = kBoxReach;  // how far a subtraction piece may grow past this box

    Box() = default;
    Box(const D3DXVECTOR3 &vMin, const D3DXVECTOR3 &vMax, float reach) : Segment(vMin, vMax), m_fReach(reach) {}

    Box Translated(const D3DXVECTOR3 &v) const;
    // The overlap, or the canonical empty box when it is thinner than 0.00001 on any axis.
    Box Intersect(const Box &other) const;
    void MakeEmpty();            // both corners to the origin; the reach is kept
    bool IsEmpty() const;        // the diagonal has length exactly 0
    // list := this box minus other, as at most six disjoint boxes; returns their count.
    int Subtract(const Box &other, std::vector<Box> &list) const;
};

// Replaces every box of list by its pieces after subtracting box; returns the new count.
int SubtractBoxFromList(std::vector<Box> &list, const Box &box);
