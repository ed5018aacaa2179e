// Degenerate-safe rotations of the spider's body frame (heading, up and the model's axes).
#include "web/SpiderGeometry.h"

#include <cmath>

#include "core/Vector.h"

namespace {

constexpr float kTinySquared = 1e-12f;  // squared length below which an axis counts as vanishing
// Squared sine below which two directions count as parallel or opposite when a half turn may be
// at stake: the cross product of two nearly opposite unit vectors is mostly rounding noise.
constexpr float kParallelSquared = 1e-8f;

bool Vanishes(const D3DXVECTOR3 &v) { return DotProduct(v, v) <= kTinySquared; }

}  // namespace

bool IsFiniteVector(const D3DXVECTOR3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool RotateSafely(D3DXVECTOR3 &v, float angle, const D3DXVECTOR3 &axis, const D3DXVECTOR3 &fallback)
{
    if (angle == 0.0f || !std::isfinite(angle)) {
        return false;
    }
    if (!Vanishes(axis)) {
        RotateAboutAxis(v, angle, axis);
        return true;
    }
    if (!Vanishes(fallback)) {
        RotateAboutAxis(v, angle, fallback);
        return true;
    }
    return false;
}

D3DXVECTOR3 PerpendicularUp(const D3DXVECTOR3 &heading, const D3DXVECTOR3 &up, const D3DXVECTOR3 &fallback)
{
    const D3DXVECTOR3 h = UnitVector(heading);
    if (Vanishes(h)) {
        const D3DXVECTOR3 u = UnitVector(up);
        return Vanishes(u) ? UnitVector(fallback) : u;
    }
    const D3DXVECTOR3 candidates[] = {UnitVector(up), UnitVector(fallback), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(1, 0, 0),
                                      D3DXVECTOR3(0, 1, 0)};
    if (DotProduct(h, candidates[0]) == 0.0f && !Vanishes(candidates[0])) {
        return candidates[0];  // already perpendicular: kept as it is
    }
    for (const D3DXVECTOR3 &u : candidates) {
        const D3DXVECTOR3 axis = CrossProduct(h, u);
        if (Vanishes(axis)) {
            continue;
        }
        D3DXVECTOR3 r = h;
        RotateAboutAxis(r, D3DX_PI / 2.0f, axis);
        r = UnitVector(r);
        if (!Vanishes(r)) {
            return r;
        }
    }
    return D3DXVECTOR3(0, 0, 1);  // unreachable: one coordinate axis is always off the heading
}

D3DXMATRIX RotationBetween(const D3DXVECTOR3 &from, const D3DXVECTOR3 &to, const D3DXVECTOR3 &fallbackAxis)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    const float angle = AngleBetween(from, to);
    if (angle == 0.0f || !std::isfinite(angle)) {
        return m;
    }
    D3DXVECTOR3 axis = CrossProduct(UnitVector(from), UnitVector(to));
    if (DotProduct(axis, axis) <= kParallelSquared) {
        if (angle < D3DX_PI / 2.0f) {
            return m;  // parallel within rounding
        }
        // Opposite: half a turn about an axis perpendicular to from, preferring the fallback's part.
        const D3DXVECTOR3 f = UnitVector(from);
        const D3DXVECTOR3 candidates[] = {fallbackAxis, D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(1, 0, 0),
                                          D3DXVECTOR3(0, 1, 0)};
        for (const D3DXVECTOR3 &c : candidates) {
            axis = UnitVector(c - f * DotProduct(c, f));
            if (!Vanishes(axis)) {
                break;
            }
        }
    }
    D3DXMatrixRotationAxis(&m, &axis, angle);
    return m;
}
