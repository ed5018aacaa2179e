// Box translation, intersection and subtraction.
#include "core/Box.h"

namespace {
// Computes overlaps of axis-aligned boxes and cuts one box out of another or out of a list.
// Intersect turns an overlap that is too thin into the box with both corners at the origin, which
// IsEmpty recognises by its zero diagonal. Subtract relies on this to drop pieces that hold
// nothing, and SubtractBoxFromList applies it to each box in turn.
constexpr float kThinnest = 0.00001f;  // an overlap thinner than this on any axis is empty
}

Box Box::Translated(const D3DXVECTOR3 &v) const { return Box(m_vStart + v, m_vEnd + v, kBoxReach); }

Box Box::Intersect(const Box &other) const {
    Box r(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), kBoxReach);
    for (int axis = 0; axis < 3; ++axis) {
        const float thisMin = (&m_vStart.x)[axis], thisMax = (&m_vEnd.x)[axis];
        const float otherMin = (&other.m_vStart.x)[axis], otherMax = (&other.m_vEnd.x)[axis];
        (&r.m_vStart.x)[axis] = otherMin < thisMin ? thisMin : otherMin;
        (&r.m_vEnd.x)[axis] = thisMax > otherMax ? otherMax : thisMax;
    }
    const D3DXVECTOR3 size = r.Delta();
    // Separate boxes end here too, with a negative size: 0..1 against 2..3 gives start 2, end 1.
    if (size.x < kThinnest || size.y < kThinnest || size.z < kThinnest) r.MakeEmpty();
    return r;
}

void Box::MakeEmpty() {
    m_vStart = D3DXVECTOR3(0, 0, 0);
    m_vEnd = D3DXVECTOR3(0, 0, 0);
}

bool Box::IsEmpty() const { return Length() == 0.0f; }

int Box::Subtract(const Box &other, std::vector<Box> &list) const {
    list.clear();
    const Box r = Intersect(other);
    if (r.IsEmpty()) {
        list.push_back(*this);
        return static_cast<int>(list.size());
    }
    const D3DXVECTOR3 s = r.Delta();
    const float R = m_fReach;
    struct Piece { D3DXVECTOR3 shift, growMax, growMin; };
    // The x pieces span all of y and z, the y pieces keep the overlap's x range, and the z pieces
    // keep its x and y ranges, so no two share volume. A cube 0..3 minus 1..2 leaves 9 + 9 + 3 + 3
    // + 1 + 1 = 26 of 27.
    const Piece pieces[6] = {
        {D3DXVECTOR3(s.x, 0, 0), D3DXVECTOR3(R, R, R), D3DXVECTOR3(0, -R, -R)},    // +x
        {D3DXVECTOR3(-s.x, 0, 0), D3DXVECTOR3(0, R, R), D3DXVECTOR3(-R, -R, -R)},  // -x
        {D3DXVECTOR3(0, s.y, 0), D3DXVECTOR3(0, R, R), D3DXVECTOR3(0, 0, -R)},     // +y
        {D3DXVECTOR3(0, -s.y, 0), D3DXVECTOR3(0, 0, R), D3DXVECTOR3(0, -R, -R)},   // -y
        {D3DXVECTOR3(0, 0, s.z), D3DXVECTOR3(0, 0, R), D3DXVECTOR3(0, 0, 0)},      // +z
        {D3DXVECTOR3(0, 0, -s.z), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, -R)},    // -z
    };
    for (const Piece &p : pieces) {
        Box c = r.Translated(p.shift);
        c.m_vEnd += p.growMax;
        c.m_vStart += p.growMin;
        const Box piece = Intersect(c);
        if (!piece.IsEmpty()) list.push_back(piece);
    }
    return static_cast<int>(list.size());
}

int SubtractBoxFromList(std::vector<Box> &list, const Box &box) {
    std::vector<Box> result, pieces;
    for (const Box &b : list) {
        b.Subtract(box, pieces);
        result.insert(result.end(), pieces.begin(), pieces.end());
    }
    list = std::move(result);
    return static_cast<int>(list.size());
}
