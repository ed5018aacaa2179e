// D3DX8 maths in plain single precision (inverses in double), Direct3D's row-vector layout.
#include "platform/d3dx8/d3dx8math.h"

#include <cfloat>
#include <cmath>

// Values are taken row by row, so f41, f42 and f43 become the translation row that row vectors
// pick up.
D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44) {
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
}

// Passes this as both destination and left operand, which works only because D3DXMatrixMultiply
// finishes the product in a local before storing it.
D3DXMATRIX &D3DXMATRIX::operator*=(const D3DXMATRIX &o) {
    D3DXMatrixMultiply(this, this, &o);
    return *this;
}

// With row vectors the left matrix acts first: v * (A * B) equals (v * A) * B.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX &o) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &o);
    return r;
}

// Multiplies all sixteen elements, _44 included, so this is no scaling transform: a nonzero f
// cancels again when D3DXVec3TransformCoord divides by w. D3DXMatrixScaling builds the real one.
D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] * f;
    return r;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX &o) const {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] + o.m[i][j];
    return r;
}

// Exact comparison without tolerance. A NaN element makes a matrix unequal even to itself, while
// 0.0 and -0.0 compare equal.
bool D3DXMATRIX::operator==(const D3DXMATRIX &o) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

// Each byte maps from 0..255 to 0..1: 0x80FF0000 gives r = 1, g = b = 0 and a = 128/255, about
// 0.502.
D3DXCOLOR::D3DXCOLOR(DWORD argb)
    : r(((argb >> 16) & 0xff) / 255.0f), g(((argb >> 8) & 0xff) / 255.0f), b((argb & 0xff) / 255.0f),
      a(((argb >> 24) & 0xff) / 255.0f) {}

// Clamps each channel to 0..1 and rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. The
// rounding lets a colour unpacked from a DWORD pack back to the same value.
D3DXCOLOR::operator DWORD() const {
    auto channel = [](float v) -> DWORD {
        // Written as a negated test so that NaN also ends up as 0; converting NaN or a negative
        // float to an unsigned integer has no defined result.
        if (!(v > 0.0f)) return 0;
        if (v >= 1.0f) return 255;
        return (DWORD)(v * 255.0f + 0.5f);
    };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// ---- vectors ----

float D3DXVec3Length(const D3DXVECTOR3 *v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }
// Leaves out the square root, which is enough for comparing lengths and for the threshold test in
// D3DXVec3Normalize.
float D3DXVec3LengthSq(const D3DXVECTOR3 *v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float D3DXVec3Dot(const D3DXVECTOR3 *a, const D3DXVECTOR3 *b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
float D3DXVec2Length(const D3DXVECTOR2 *v) { return std::sqrt(v->x * v->x + v->y * v->y); }

// The order of operands sets the sign: (1,0,0) x (0,1,0) gives (0,0,1), and swapping them gives
// (0,0,-1). The result is built in a local first, so out may be the same vector as a or b.
D3DXVECTOR3 *D3DXVec3Cross(D3DXVECTOR3 *out, const D3DXVECTOR3 *a, const D3DXVECTOR3 *b) {
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3 *D3DXVec3Normalize(D3DXVECTOR3 *out, const D3DXVECTOR3 *v) {
    const float sq = D3DXVec3LengthSq(v);
    // The negated comparison catches NaN as well as tiny lengths, so neither reaches the division
    // below.
    if (!(sq > FLT_MIN)) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return out;
    }
    // One reciprocal serves all three components: (3,0,4) has sq = 25 and inv = 0.2, giving (0.6,
    // 0, 0.8).
    const float inv = 1.0f / std::sqrt(sq);
    *out = D3DXVECTOR3(v->x * inv, v->y * inv, v->z * inv);
    return out;
}

// s is not clamped: 0 gives a, 1 gives b up to rounding, and values outside 0..1 extrapolate along
// the same line.
D3DXVECTOR3 *D3DXVec3Lerp(D3DXVECTOR3 *out, const D3DXVECTOR3 *a, const D3DXVECTOR3 *b, float s) {
    *out = D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
    return out;
}

D3DXVECTOR3 *D3DXVec3Scale(D3DXVECTOR3 *out, const D3DXVECTOR3 *v, float s) {
    *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
    return out;
}

// Treats v as (x, y, z, 1), which is why row 4 is added unscaled. The w of the result is kept and
// not divided out; D3DXVec3TransformCoord does that step.
D3DXVECTOR4 *D3DXVec3Transform(D3DXVECTOR4 *out, const D3DXVECTOR3 *v, const D3DXMATRIX *m) {
    const D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                        v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
    *out = r;
    return out;
}

D3DXVECTOR3 *D3DXVec3TransformCoord(D3DXVECTOR3 *out, const D3DXVECTOR3 *v, const D3DXMATRIX *m) {
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    // A point whose w is 0 has no finite projection; the zero factor turns it into the origin
    // instead of infinities. Otherwise x = 2 with w = 4 gives 0.5.
    const float inv = (r.w != 0.0f) ? 1.0f / r.w : 0.0f;
    *out = D3DXVECTOR3(r.x * inv, r.y * inv, r.z * inv);
    return out;
}

// Uses only the upper 3x3 and does not renormalise, so a matrix that scales changes the length
// too. Under uneven scaling a surface normal stays perpendicular only if m is the inverse
// transpose.
D3DXVECTOR3 *D3DXVec3TransformNormal(D3DXVECTOR3 *out, const D3DXVECTOR3 *v, const D3DXMATRIX *m) {
    const D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

// ---- matrices ----

D3DXMATRIX *D3DXMatrixIdentity(D3DXMATRIX *out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// Relies on the exact operator==, so a matrix that is the identity only up to rounding, such as a
// rotation times its inverse, may give false.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX *m) {
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    return *m == id;
}

// Element (i, j) is row i of a times column j of b. The product is collected in r because out may
// be a or b; writing in place would overwrite elements that later sums still read.
D3DXMATRIX *D3DXMatrixMultiply(D3DXMATRIX *out, const D3DXMATRIX *a, const D3DXMATRIX *b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

// The local copy keeps m readable until the end, so out may be m itself.
D3DXMATRIX *D3DXMatrixTranspose(D3DXMATRIX *out, const D3DXMATRIX *m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace {
// Cofactor expansion in double; returns the determinant and fills the adjugate.
double Adjugate(const D3DXMATRIX &src, double adj[4][4]) {
    // The cofactors are differences of products that can nearly cancel, so the elements are
    // widened to double before any multiplication.
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = src.m[i][j];
    // Determinant of the 3x3 matrix left after dropping row r and column c. si and sj advance only
    // for elements that are kept: for r = 0, c = 1 it takes rows 1, 2, 3 and columns 0, 2, 3.
    auto minor3 = [&](int r, int c) {
        double s[3][3];
        for (int i = 0, si = 0; i < 4; ++i) {
            if (i == r) continue;
            for (int j = 0, sj = 0; j < 4; ++j) {
                if (j == c) continue;
                s[si][sj++] = a[i][j];
            }
            ++si;
        }
        return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
               s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    };
    double det = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The signs form a checkerboard: plus where i + j is even, minus where it is odd.
            const double cof = (((i + j) & 1) ? -1.0 : 1.0) * minor3(i, j);
            adj[j][i] = cof;  // transposed cofactor
            if (i == 0) det += a[0][j] * cof;
        }
    return det;
}
}  // namespace

// Runs the full cofactor expansion and drops the adjugate, so this costs nearly as much as an
// inverse. A caller needing both should take the determinant from D3DXMatrixInverse.
float D3DXMatrixDeterminant(const D3DXMATRIX *m) {
    double adj[4][4];
    return (float)Adjugate(*m, adj);
}

D3DXMATRIX *D3DXMatrixInverse(D3DXMATRIX *out, float *det, const D3DXMATRIX *m) {
    double adj[4][4];
    const double d = Adjugate(*m, adj);
    // Stored before the singularity test, so the caller receives the determinant even when null is
    // returned.
    if (det) *det = (float)d;
    // Only an exact zero or a non-finite determinant is refused; a nearly singular matrix is still
    // inverted and gives very large elements.
    if (d == 0.0 || !std::isfinite(d)) return nullptr;
    // The inverse is the adjugate divided by the determinant. Adjugate has finished reading m by
    // now, so out may be the same matrix.
    const double inv = 1.0 / d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = (float)(adj[i][j] * inv);
    return out;
}

// The offset goes into row 4, where D3DXVec3Transform adds it to points; D3DXVec3TransformNormal
// skips that row.
D3DXMATRIX *D3DXMatrixTranslation(D3DXMATRIX *out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->_41 = x; out->_42 = y; out->_43 = z;
    return out;
}

D3DXMATRIX *D3DXMatrixScaling(D3DXMATRIX *out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

// A positive angle turns +Y towards +Z: at 90 degrees (0,1,0) picks row 2 and becomes (0,0,1).
D3DXMATRIX *D3DXMatrixRotationX(D3DXMATRIX *out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// A positive angle turns +Z towards +X, so the minus sign sits in row 1 here, unlike in the X and
// Z rotations.
D3DXMATRIX *D3DXMatrixRotationY(D3DXMATRIX *out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

// A positive angle turns +X towards +Y.
D3DXMATRIX *D3DXMatrixRotationZ(D3DXMATRIX *out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// Axis-angle formula with t = 1 - cos. For the axis (0,0,1) the t terms vanish from row 1, leaving
// (c, s, 0) as in D3DXMatrixRotationZ. The axis may have any usable length but must not be zero,
// since a zero axis leaves just cos(angle) on the diagonal.
D3DXMATRIX *D3DXMatrixRotationAxis(D3DXMATRIX *out, const D3DXVECTOR3 *axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX(c + t * n.x * n.x, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, c + t * n.y * n.y, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, c + t * n.z * n.z, 0,
                      0, 0, 0, 1);
    return out;
}

// Expects a unit quaternion and does not normalise it; another length would distort the matrix.
// (0, 0, 0.7071, 0.7071), a quarter turn about Z, gives row 1 = (0, 1, 0), so +X goes to +Y.
D3DXMATRIX *D3DXMatrixRotationQuaternion(D3DXMATRIX *out, const D3DXQUATERNION *q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                      0, 0, 0, 1);
    return out;
}

// Roll about Z acts first, then pitch about X, then yaw about Y, the reverse of the parameter
// order. Changing the order of the product gives a different orientation.
D3DXMATRIX *D3DXMatrixRotationYawPitchRoll(D3DXMATRIX *out, float yaw, float pitch, float roll) {
    D3DXMATRIX r, p, y;
    D3DXMatrixRotationZ(&r, roll);
    D3DXMatrixRotationX(&p, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = r * p * y;
    return out;
}

D3DXMATRIX *D3DXMatrixTransformation(D3DXMATRIX *out, const D3DXVECTOR3 *scalingCenter,
                                     const D3DXQUATERNION *scalingRotation, const D3DXVECTOR3 *scaling,
                                     const D3DXVECTOR3 *rotationCenter, const D3DXQUATERNION *rotation,
                                     const D3DXVECTOR3 *translation) {
    D3DXMATRIX result, tmp;
    D3DXMatrixIdentity(&result);
    // scalingCenter and scalingRotation matter only together with scaling; without it they are
    // ignored.
    if (scaling) {
        D3DXMATRIX msr, msrInv, msc, mscInv;
        D3DXMatrixIdentity(&msr);
        D3DXMatrixIdentity(&msc);
        if (scalingRotation) D3DXMatrixRotationQuaternion(&msr, scalingRotation);
        if (scalingCenter) D3DXMatrixTranslation(&msc, scalingCenter->x, scalingCenter->y, scalingCenter->z);
        D3DXMatrixTranspose(&msrInv, &msr);  // a rotation's inverse
        // Negating the translation row undoes msc; when no centre was given the row is zero and
        // this stays an identity.
        D3DXMatrixTranslation(&mscInv, -msc._41, -msc._42, -msc._43);
        D3DXMatrixScaling(&tmp, scaling->x, scaling->y, scaling->z);
        // Reads left to right: move the centre to the origin, turn the scaling axes onto the
        // coordinate axes, scale, then undo both. With centre (1,0,0) and x scale 2, the point
        // (3,0,0) goes to 2, then 4, then (5,0,0).
        result = mscInv * msrInv * tmp * msr * msc;
    }
    if (rotation) {
        D3DXMATRIX mrc, mrcInv, mr;
        D3DXMatrixIdentity(&mrc);
        if (rotationCenter) D3DXMatrixTranslation(&mrc, rotationCenter->x, rotationCenter->y, rotationCenter->z);
        D3DXMatrixTranslation(&mrcInv, -mrc._41, -mrc._42, -mrc._43);
        D3DXMatrixRotationQuaternion(&mr, rotation);
        // Appended on the right, so the rotation acts on already scaled points and rotationCenter
        // is a position in that scaled space.
        result = result * mrcInv * mr * mrc;
    }
    if (translation) {
        D3DXMatrixTranslation(&tmp, translation->x, translation->y, translation->z);
        result = result * tmp;
    }
    *out = result;
    return out;
}

// Shared by both look-at functions; the direction of zaxis alone decides the handedness. zaxis
// must already have unit length, and up must not be parallel to it, or the cross product vanishes
// and xaxis and yaxis become zero.
static D3DXMATRIX LookAt(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &zaxis, const D3DXVECTOR3 &up) {
    D3DXVECTOR3 xaxis, yaxis, t;
    D3DXVec3Normalize(&xaxis, D3DXVec3Cross(&t, &up, &zaxis));
    // Needs no normalising: zaxis and xaxis are perpendicular unit vectors, so their cross product
    // has length 1 as well.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    // The axes stand in the columns, which makes the 3x3 part the inverse of the camera's
    // rotation. The negated dot products in row 4 move eye to the origin.
    return D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
}

D3DXMATRIX *D3DXMatrixLookAtLH(D3DXMATRIX *out, const D3DXVECTOR3 *eye, const D3DXVECTOR3 *at, const D3DXVECTOR3 *up) {
    // z points from the eye to the target, so whatever lies ahead gets a positive view z.
    D3DXVECTOR3 z = *at - *eye;
    D3DXVec3Normalize(&z, &z);
    *out = LookAt(*eye, z, *up);
    return out;
}

D3DXMATRIX *D3DXMatrixLookAtRH(D3DXMATRIX *out, const D3DXVECTOR3 *eye, const D3DXVECTOR3 *at, const D3DXVECTOR3 *up) {
    // z points from the target back to the eye, so whatever lies ahead gets a negative view z.
    D3DXVECTOR3 z = *eye - *at;
    D3DXVec3Normalize(&z, &z);
    *out = LookAt(*eye, z, *up);
    return out;
}

// fovy is the full vertical angle, and aspect is width over height. w receives the view z, and
// after the division depth runs from 0 at zn to 1 at zf: with zn = 1 and zf = 101, z = 101 gives
// (1.01 * 101 - 1.01) / 101 = 1. zn and zf must differ.
D3DXMATRIX *D3DXMatrixPerspectiveFovLH(D3DXMATRIX *out, float fovy, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovy / 2.0f), xs = ys / aspect;
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

// The -1 makes w equal to -z, positive for the negative z that lies ahead in a right-handed view.
// Depth still runs from 0 at z = -zn to 1 at z = -zf.
D3DXMATRIX *D3DXMatrixPerspectiveFovRH(D3DXMATRIX *out, float fovy, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovy / 2.0f), xs = ys / aspect;
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// w stays 1, so size does not change with distance. x from -w/2 to w/2 and y from -h/2 to h/2 map
// to -1..1, and z from zn to zf maps to 0..1.
D3DXMATRIX *D3DXMatrixOrthoLH(D3DXMATRIX *out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

// ---- quaternions ----

D3DXQUATERNION *D3DXQuaternionIdentity(D3DXQUATERNION *out) {
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

float D3DXQuaternionDot(const D3DXQUATERNION *a, const D3DXQUATERNION *b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

D3DXQUATERNION *D3DXQuaternionNormalize(D3DXQUATERNION *out, const D3DXQUATERNION *q) {
    const float len = std::sqrt(D3DXQuaternionDot(q, q));
    // A zero quaternion has no direction to keep and comes back as all zeros, not as the identity;
    // NaN takes this path too.
    if (!(len > 0.0f)) {
        *out = D3DXQUATERNION(0, 0, 0, 0);
        return out;
    }
    *out = *q * (1.0f / len);
    return out;
}

D3DXQUATERNION *D3DXQuaternionMultiply(D3DXQUATERNION *out, const D3DXQUATERNION *a, const D3DXQUATERNION *b) {
    // D3DX order: the product rotates by a, then by b, i.e. the Hamilton product b ⊗ a.
    const D3DXQUATERNION &p = *b, &q = *a;
    // p and q refer to the caller's inputs, so the product is completed in r before out, which may
    // be one of them, is written.
    const D3DXQUATERNION r(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                           p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                           p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                           p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
    *out = r;
    return out;
}

D3DXQUATERNION *D3DXQuaternionConjugate(D3DXQUATERNION *out, const D3DXQUATERNION *q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

// Conjugate divided by the squared length, so it also holds for quaternions that are not of unit
// length: (0,0,0,2) gives (0,0,0,0.5).
D3DXQUATERNION *D3DXQuaternionInverse(D3DXQUATERNION *out, const D3DXQUATERNION *q) {
    const float n = D3DXQuaternionDot(q, q);
    // Without this branch a zero quaternion would be divided by 0; it is copied through unchanged
    // instead.
    if (!(n > 0.0f)) {
        *out = *q;
        return out;
    }
    *out = D3DXQUATERNION(-q->x / n, -q->y / n, -q->z / n, q->w / n);
    return out;
}

D3DXQUATERNION *D3DXQuaternionRotationAxis(D3DXQUATERNION *out, const D3DXVECTOR3 *axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // Half the angle, because rotating a vector applies the quaternion on both sides. A quarter
    // turn about Z gives (0, 0, 0.7071, 0.7071).
    const float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f));
    return out;
}

// Expects a pure rotation in the upper 3x3; scaling must be removed first. Each branch takes one
// component from the diagonal and divides by four times it, and the branches are chosen so that
// this divisor stays well away from zero.
D3DXQUATERNION *D3DXQuaternionRotationMatrix(D3DXQUATERNION *out, const D3DXMATRIX *m) {
    const float tr = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    // For a rotation the trace is 4w² - 1, so a positive one means that w is above 0.5 in size and
    // s is above 2.
    if (tr > 0.0f) {
        const float s = std::sqrt(tr + 1.0f) * 2.0f;  // 4w
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        // A half turn about X has the diagonal (1, -1, -1): the trace is -1, s = sqrt(4) * 2 = 4
        // and the result is (1, 0, 0, 0).
        const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;  // 4x
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 > m->_33) {
        const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;  // 4y
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;  // 4z
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

// Weights both ends by sines so that the rotation advances at a constant rate in t. The inputs
// should have unit length; neither they nor the result are normalised, and t is not clamped.
D3DXQUATERNION *D3DXQuaternionSlerp(D3DXQUATERNION *out, const D3DXQUATERNION *a, const D3DXQUATERNION *b, float t) {
    float cosom = D3DXQuaternionDot(a, b);
    D3DXQUATERNION end = *b;
    if (cosom < 0.0f) {  // take the shorter arc
        cosom = -cosom;
        // q and -q are the same rotation, so flipping one end changes the path but not the
        // orientation reached.
        end = -end;
    }
    float s0, s1;
    // For nearly equal ends sinom approaches 0, so plain linear weights are used. This also keeps
    // acos within its domain when rounding lifts cosom slightly above 1.
    if (1.0f - cosom > 1e-6f) {
        const float omega = std::acos(cosom), sinom = std::sin(omega);
        // With cosom = 0.7071 and t = 0.5, omega is 45 degrees and both weights are 0.3827 /
        // 0.7071 = 0.5412.
        s0 = std::sin((1.0f - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    } else {
        s0 = 1.0f - t;
        s1 = t;
    }
    *out = *a * s0 + end * s1;
    return out;
}

// ---- planes ----

D3DXPLANE *D3DXPlaneFromPointNormal(D3DXPLANE *out, const D3DXVECTOR3 *point, const D3DXVECTOR3 *normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

// The normal is e1 x e2, so swapping p2 and p3 flips the plane's facing. (0,0,5), (1,0,5), (0,1,5)
// give the normal (0,0,1) and d = -5. Points on one line give a zero normal and no usable plane.
D3DXPLANE *D3DXPlaneFromPoints(D3DXPLANE *out, const D3DXVECTOR3 *p1, const D3DXVECTOR3 *p2, const D3DXVECTOR3 *p3) {
    const D3DXVECTOR3 e1 = *p2 - *p1, e2 = *p3 - *p1;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(out, p1, &n);
}

// The signed distance from the plane if its normal has unit length, otherwise that distance times
// the normal's length. Positive values lie on the side the normal points to.
float D3DXPlaneDotCoord(const D3DXPLANE *p, const D3DXVECTOR3 *v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

D3DXVECTOR3 *D3DXPlaneIntersectLine(D3DXVECTOR3 *out, const D3DXPLANE *p, const D3DXVECTOR3 *p1, const D3DXVECTOR3 *p2) {
    const D3DXVECTOR3 dir = *p2 - *p1;
    const D3DXVECTOR3 n(p->a, p->b, p->c);
    const float denom = D3DXVec3Dot(&n, &dir);
    // Only an exact zero counts as parallel, including a line lying in the plane; out is then left
    // unwritten.
    if (denom == 0.0f) return nullptr;
    // t is not limited to 0..1, so the crossing may lie beyond p1 or p2. For the plane (0,0,1,-5)
    // with p1 = (0,0,1) and p2 = (0,0,3), t = 4 / 2 = 2 and the result is (0,0,5). The normal's
    // length cancels out.
    const float t = -D3DXPlaneDotCoord(p, p1) / denom;
    *out = *p1 + dir * t;
    return out;
}
