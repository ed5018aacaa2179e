// D3DX8 maths: vector, matrix, quaternion, plane and colour types with their operators, and the
// functions the saver calls. Conventions are Direct3D's: row vectors, row-major matrices
// (p' = p * M), left-handed look-at, angles in radians.
// Offers only what the saver calls; no SIMD, no 16-bit floats, no spherical harmonics.
#pragma once
#include "platform/d3d8/d3d8types.h"

#define D3DX_PI ((float)3.141592654f)
// The constant part is a float, so an integer argument does not cause integer division: 90 gives
// about 1.5708. The argument is parenthesised, so an expression may be passed.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

struct D3DXVECTOR2 {
    float x, y;
    // Defaulted, here and in the other types below, so a plain local declaration leaves the
    // members uninitialised; they must be filled before they are read.
    D3DXVECTOR2() = default;
    constexpr D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
    D3DXVECTOR2 &operator+=(const D3DXVECTOR2 &v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2 &operator-=(const D3DXVECTOR2 &v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2 &operator*=(float f) { x *= f; y *= f; return *this; }
    D3DXVECTOR2 operator+(const D3DXVECTOR2 &v) const { return {x + v.x, y + v.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2 &v) const { return {x - v.x, y - v.y}; }
    D3DXVECTOR2 operator*(float f) const { return {x * f, y * f}; }
    D3DXVECTOR2 operator-() const { return {-x, -y}; }
    // Compares exactly, as do the other equality operators here; computed values may differ in the
    // last bits, so a near match needs its own tolerance.
    bool operator==(const D3DXVECTOR2 &v) const { return x == v.x && y == v.y; }
    bool operator!=(const D3DXVECTOR2 &v) const { return !(*this == v); }
};

// Adds operators but no data to D3DVECTOR, so its layout stays three consecutive floats and it can
// be passed wherever a D3DVECTOR is taken.
struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    constexpr D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}
    // Deliberately implicit in effect: a plain D3DVECTOR can be used directly in expressions and
    // as an argument for const D3DXVECTOR3 &.
    constexpr D3DXVECTOR3(const D3DVECTOR &v) : D3DVECTOR(v) {}
    // Points at x and relies on y and z following it in memory. It lets a vector be handed to code
    // taking a float array, and the pointer stays valid only as long as the vector does.
    operator float *() { return &x; }
    operator const float *() const { return &x; }
    D3DXVECTOR3 &operator+=(const D3DXVECTOR3 &v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3 &operator-=(const D3DXVECTOR3 &v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3 &operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    // Multiplies by one reciprocal, so the last bit may differ from three true divisions. f is not
    // checked for 0.
    D3DXVECTOR3 &operator/=(float f) { const float inv = 1.0f / f; x *= inv; y *= inv; z *= inv; return *this; }
    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator+(const D3DXVECTOR3 &v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3 &v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
    D3DXVECTOR3 operator/(float f) const { const float inv = 1.0f / f; return {x * inv, y * inv, z * inv}; }
    // Needed for a scalar on the left, as in 2.0f * v, which a member operator cannot provide.
    friend D3DXVECTOR3 operator*(float f, const D3DXVECTOR3 &v) { return {f * v.x, f * v.y, f * v.z}; }
    bool operator==(const D3DXVECTOR3 &v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3 &v) const { return !(*this == v); }
};

// Carries the homogeneous result of D3DXVec3Transform; its operators treat w like the other
// components and never divide by it.
struct D3DXVECTOR4 {
    float x, y, z, w;
    D3DXVECTOR4() = default;
    constexpr D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    D3DXVECTOR4 operator+(const D3DXVECTOR4 &v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    D3DXVECTOR4 operator-(const D3DXVECTOR4 &v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    D3DXVECTOR4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    bool operator==(const D3DXVECTOR4 &v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
};

// Adds no data to D3DMATRIX, whose union gives each element two names: _41 and m[3][0] are the
// same float. Translation sits in _41, _42 and _43.
struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    constexpr D3DXMATRIX(const D3DMATRIX &m) : D3DMATRIX(m) {}
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
               float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44);
    // Indices start at 0, unlike the member names, so (3, 0) is _41. They are not range-checked.
    float &operator()(UINT row, UINT col) { return m[row][col]; }
    float operator()(UINT row, UINT col) const { return m[row][col]; }
    // Exposes the sixteen floats in row order, so element (row, col) is at index row * 4 + col.
    operator float *() { return &_11; }
    operator const float *() const { return &_11; }
    D3DXMATRIX &operator*=(const D3DXMATRIX &o);
    // Not commutative: the left operand is the transform applied first, so world * view *
    // projection reads in the order of use.
    D3DXMATRIX operator*(const D3DXMATRIX &o) const;
    D3DXMATRIX operator*(float f) const;
    D3DXMATRIX operator+(const D3DXMATRIX &o) const;
    bool operator==(const D3DXMATRIX &o) const;
    bool operator!=(const D3DXMATRIX &o) const { return !(*this == o); }
};

// x, y, z hold the axis times the sine of half the angle and w the cosine of half the angle. The
// operators work on single components; combining two rotations needs D3DXQuaternionMultiply.
struct D3DXQUATERNION {
    float x, y, z, w;
    D3DXQUATERNION() = default;
    constexpr D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    D3DXQUATERNION operator+(const D3DXQUATERNION &q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    D3DXQUATERNION operator-(const D3DXQUATERNION &q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
    D3DXQUATERNION operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXQUATERNION operator-() const { return {-x, -y, -z, -w}; }
    // Compares components, so q and -q count as different although they describe the same
    // rotation.
    bool operator==(const D3DXQUATERNION &q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};

// (a, b, c) is the normal and d is minus the dot product of the normal with a point on the plane.
// The type does not force the normal to unit length.
struct D3DXPLANE {
    float a, b, c, d;
    D3DXPLANE() = default;
    constexpr D3DXPLANE(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}
};

// The members are in r, g, b, a order, while a packed D3DCOLOR has alpha in its top byte, so
// conversion must go through the operators and not a memory copy. Values outside 0..1 are kept
// until the colour is packed.
struct D3DXCOLOR {
    float r, g, b, a;
    D3DXCOLOR() = default;
    constexpr D3DXCOLOR(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}
    // Explicit, so that a plain integer does not silently turn into a colour.
    explicit D3DXCOLOR(DWORD argb);
    // Implicit, so a D3DXCOLOR can be passed directly where a D3DCOLOR is expected; fractions
    // finer than one byte step are lost.
    operator DWORD() const;
    operator D3DCOLORVALUE() const { return {r, g, b, a}; }
};

// Vectors.
float D3DXVec3Length(const D3DXVECTOR3 *v);
float D3DXVec3LengthSq(const D3DXVECTOR3 *v);
float D3DXVec3Dot(const D3DXVECTOR3 *a, const D3DXVECTOR3 *b);
D3DXVECTOR3 *D3DXVec3Cross(D3DXVECTOR3 *out, const D3DXVECTOR3 *a, const D3DXVECTOR3 *b);
// A vector whose squared length is not above FLT_MIN normalises to the zero vector.
D3DXVECTOR3 *D3DXVec3Normalize(D3DXVECTOR3 *out, const D3DXVECTOR3 *v);
D3DXVECTOR3 *D3DXVec3Lerp(D3DXVECTOR3 *out, const D3DXVECTOR3 *a, const D3DXVECTOR3 *b, float s);
D3DXVECTOR3 *D3DXVec3Scale(D3DXVECTOR3 *out, const D3DXVECTOR3 *v, float s);
// (x, y, z, 1) * m divided by the resulting w.
D3DXVECTOR3 *D3DXVec3TransformCoord(D3DXVECTOR3 *out, const D3DXVECTOR3 *v, const D3DXMATRIX *m);
// (x, y, z, 0) * m: directions, no translation.
D3DXVECTOR3 *D3DXVec3TransformNormal(D3DXVECTOR3 *out, const D3DXVECTOR3 *v, const D3DXMATRIX *m);
D3DXVECTOR4 *D3DXVec3Transform(D3DXVECTOR4 *out, const D3DXVECTOR3 *v, const D3DXMATRIX *m);
float D3DXVec2Length(const D3DXVECTOR2 *v);

// Matrices.
D3DXMATRIX *D3DXMatrixIdentity(D3DXMATRIX *out);
// True only for an exact match, with no tolerance for rounding.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX *m);
// The result applies a first, then b; out may be either input.
D3DXMATRIX *D3DXMatrixMultiply(D3DXMATRIX *out, const D3DXMATRIX *a, const D3DXMATRIX *b);
D3DXMATRIX *D3DXMatrixTranspose(D3DXMATRIX *out, const D3DXMATRIX *m);
float D3DXMatrixDeterminant(const D3DXMATRIX *m);
// Returns null (and leaves out untouched) when m is singular; *det gets the determinant.
D3DXMATRIX *D3DXMatrixInverse(D3DXMATRIX *out, float *det, const D3DXMATRIX *m);
D3DXMATRIX *D3DXMatrixTranslation(D3DXMATRIX *out, float x, float y, float z);
D3DXMATRIX *D3DXMatrixScaling(D3DXMATRIX *out, float sx, float sy, float sz);
D3DXMATRIX *D3DXMatrixRotationX(D3DXMATRIX *out, float angle);
D3DXMATRIX *D3DXMatrixRotationY(D3DXMATRIX *out, float angle);
D3DXMATRIX *D3DXMatrixRotationZ(D3DXMATRIX *out, float angle);
// Right-hand rule about the (normalised) axis: (1,0,0) about (0,0,1) by t gives (cos t, sin t, 0).
D3DXMATRIX *D3DXMatrixRotationAxis(D3DXMATRIX *out, const D3DXVECTOR3 *axis, float angle);
// q must have unit length; run D3DXQuaternionNormalize first if it may have drifted.
D3DXMATRIX *D3DXMatrixRotationQuaternion(D3DXMATRIX *out, const D3DXQUATERNION *q);
// Angles are in radians, and the rotations act in the order roll, pitch, yaw.
D3DXMATRIX *D3DXMatrixRotationYawPitchRoll(D3DXMATRIX *out, float yaw, float pitch, float roll);
// Msc^-1 * Msr^-1 * Ms * Msr * Msc * Mrc^-1 * Mr * Mrc * Mt; null arguments mean identity.
D3DXMATRIX *D3DXMatrixTransformation(D3DXMATRIX *out, const D3DXVECTOR3 *scalingCenter,
                                     const D3DXQUATERNION *scalingRotation, const D3DXVECTOR3 *scaling,
                                     const D3DXVECTOR3 *rotationCenter, const D3DXQUATERNION *rotation,
                                     const D3DXVECTOR3 *translation);
// eye and at must differ, and up must not be parallel to the line between them; up need not have
// unit length.
D3DXMATRIX *D3DXMatrixLookAtLH(D3DXMATRIX *out, const D3DXVECTOR3 *eye, const D3DXVECTOR3 *at, const D3DXVECTOR3 *up);
D3DXMATRIX *D3DXMatrixLookAtRH(D3DXMATRIX *out, const D3DXVECTOR3 *eye, const D3DXVECTOR3 *at, const D3DXVECTOR3 *up);
// Pairs with D3DXMatrixLookAtLH; mixing it with the RH view puts the scene behind the camera. The
// same holds the other way round for the RH version.
D3DXMATRIX *D3DXMatrixPerspectiveFovLH(D3DXMATRIX *out, float fovy, float aspect, float zn, float zf);
D3DXMATRIX *D3DXMatrixPerspectiveFovRH(D3DXMATRIX *out, float fovy, float aspect, float zn, float zf);
// w and h are the extents of the view volume in view-space units, and none of w, h and zf - zn may
// be 0.
D3DXMATRIX *D3DXMatrixOrthoLH(D3DXMATRIX *out, float w, float h, float zn, float zf);

// Quaternions.
D3DXQUATERNION *D3DXQuaternionIdentity(D3DXQUATERNION *out);
D3DXQUATERNION *D3DXQuaternionNormalize(D3DXQUATERNION *out, const D3DXQUATERNION *q);
float D3DXQuaternionDot(const D3DXQUATERNION *a, const D3DXQUATERNION *b);
// a * b applies a first, then b (D3DX order).
D3DXQUATERNION *D3DXQuaternionMultiply(D3DXQUATERNION *out, const D3DXQUATERNION *a, const D3DXQUATERNION *b);
D3DXQUATERNION *D3DXQuaternionInverse(D3DXQUATERNION *out, const D3DXQUATERNION *q);
// Equals the inverse for unit quaternions only; D3DXQuaternionInverse also handles other lengths.
D3DXQUATERNION *D3DXQuaternionConjugate(D3DXQUATERNION *out, const D3DXQUATERNION *q);
D3DXQUATERNION *D3DXQuaternionRotationAxis(D3DXQUATERNION *out, const D3DXVECTOR3 *axis, float angle);
// Reads only the upper 3x3, so a translation in m is ignored.
D3DXQUATERNION *D3DXQuaternionRotationMatrix(D3DXQUATERNION *out, const D3DXMATRIX *m);
// Takes the shorter way round, so at t = 1 the result may be -b instead of b.
D3DXQUATERNION *D3DXQuaternionSlerp(D3DXQUATERNION *out, const D3DXQUATERNION *a, const D3DXQUATERNION *b, float t);

// Planes: a·x + b·y + c·z + d = 0.
D3DXPLANE *D3DXPlaneFromPoints(D3DXPLANE *out, const D3DXVECTOR3 *p1, const D3DXVECTOR3 *p2, const D3DXVECTOR3 *p3);
// The normal is stored as given; with a unit normal D3DXPlaneDotCoord returns true distances.
D3DXPLANE *D3DXPlaneFromPointNormal(D3DXPLANE *out, const D3DXVECTOR3 *point, const D3DXVECTOR3 *normal);
float D3DXPlaneDotCoord(const D3DXPLANE *p, const D3DXVECTOR3 *v);
// The crossing of the line through p1 and p2 with the plane; null when the line is parallel to it.
D3DXVECTOR3 *D3DXPlaneIntersectLine(D3DXVECTOR3 *out, const D3DXPLANE *p, const D3DXVECTOR3 *p1, const D3DXVECTOR3 *p2);
