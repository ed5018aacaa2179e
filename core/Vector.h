// Small stateless helpers over the D3DX vector, matrix and quaternion types: unit vectors, point
// transforms, products, lengths, projections, angles, rotations, matrix parts, and the rounding
// and vertex-size helpers. A zero vector normalises to zero, so its angle to anything is pi/2.
#pragma once
#include "platform/d3dx8/d3dx8math.h"

#include <cfloat>
#include <cmath>

// v / |v|; a vector whose squared length is not above FLT_MIN gives the zero vector.
inline D3DXVECTOR3 UnitVector(const D3DXVECTOR3 &v) {
    const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(sq > FLT_MIN)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const float inv = 1.0f / std::sqrt(sq);
    return D3DXVECTOR3(v.x * inv, v.y * inv, v.z * inv);
}

inline void NormalizeInPlace(D3DXVECTOR3 &v) { v = UnitVector(v); }

inline D3DXVECTOR3 CrossProduct(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float DotProduct(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float VectorLength(const D3DXVECTOR3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

inline float PointDistance(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) { return VectorLength(b - a); }

// Signed length of v along dir; 0 when dir is the zero vector.
inline float ProjectedLength(const D3DXVECTOR3 &v, const D3DXVECTOR3 &dir) {
    return DotProduct(v, UnitVector(dir));
}

inline D3DXVECTOR3 ProjectOnto(const D3DXVECTOR3 &v, const D3DXVECTOR3 &dir) {
    const D3DXVECTOR3 u = UnitVector(dir);
    return u * DotProduct(v, u);
}

// Angle in radians (0 .. pi) between two unit vectors; the cosine is clamped first, never NaN.
inline float AngleBetweenUnit(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
    float c = DotProduct(a, b);
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    return std::acos(c);
}

// Angle between two directions of any length; pi/2 when either is the zero vector.
inline float AngleBetween(D3DXVECTOR3 a, D3DXVECTOR3 b) {
    return AngleBetweenUnit(UnitVector(a), UnitVector(b));
}

// (p, 1) * m divided by the resulting w.
D3DXVECTOR3 TransformPoint(const D3DXVECTOR3 &p, const D3DXMATRIX &m);
void TransformPointInPlace(D3DXVECTOR3 &p, const D3DXMATRIX &m);

// Turns v by angle (radians, right-hand rule) about axis through the origin; the axis is
// normalised first, so it may have any length.
void RotateAboutAxis(D3DXVECTOR3 &v, float angle, const D3DXVECTOR3 &axis);

// m with _14, _24, _34, _41, _42, _43 cleared: the upper 3x3 block and _44 are kept.
D3DXMATRIX RotationPart(const D3DXMATRIX &m);
// Inverse of m; for a singular m the result is left to the matrix routine (callers never pass one).
D3DXMATRIX InverseMatrix(const D3DXMATRIX &m);
// Inverse of RotationPart(m); RotationPart(m) itself when that part is singular.
D3DXMATRIX InverseRotation(const D3DXMATRIX &m);
D3DXQUATERNION QuaternionFromMatrix(const D3DXMATRIX &m);

// x rounded to the nearest multiple of s (s > 0); an exact half step stays where it is.
float RoundToMultiple(float x, float s);
// Bytes per vertex of a flexible vertex format: position, rhw position, normal, point size,
// diffuse, specular and one texture set; no other bit adds anything.
int VertexSizeFromFVF(DWORD fvf);
