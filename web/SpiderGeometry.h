// Rotations of the spider's body that stay defined when their axis vanishes: parallel or opposite
// directions give a zero cross product, and the body must stay a right-handed orthonormal frame.
#pragma once
#include "platform/d3dx8/d3dx8math.h"

// Rotates v by angle about axis; a vanishing axis uses the fallback, and with both vanishing, or a
// zero angle, v is left alone. Returns false when nothing was rotated.
bool RotateSafely(D3DXVECTOR3 &v, float angle, const D3DXVECTOR3 &axis, const D3DXVECTOR3 &fallback);

// The unit component of up perpendicular to heading (heading turned by +pi/2 about heading x up).
// When up is parallel to heading (or zero) the fallback, then the coordinate axes, take its place.
D3DXVECTOR3 PerpendicularUp(const D3DXVECTOR3 &heading, const D3DXVECTOR3 &up, const D3DXVECTOR3 &fallback);

// The rotation about from x to by the angle between them. Opposite directions turn by pi about the
// part of the fallback axis perpendicular to from (or any perpendicular); parallel ones give identity.
D3DXMATRIX RotationBetween(const D3DXVECTOR3 &from, const D3DXVECTOR3 &to, const D3DXVECTOR3 &fallbackAxis);

// True when every component of v is a finite number.
bool IsFiniteVector(const D3DXVECTOR3 &v);
