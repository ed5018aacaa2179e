// The out-of-line vector, matrix and numeric helpers (the short ones are inline in the header).
#include "core/Vector.h"

// Wraps D3DX calls so that results come back by value or in place, and adds a rounding and a
// vertex-size helper. Points are row vectors, so translation sits in _41, _42 and _43, which
// RotationPart clears. No function keeps state.
D3DXVECTOR3 TransformPoint(const D3DXVECTOR3 &p, const D3DXMATRIX &m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

void TransformPointInPlace(D3DXVECTOR3 &p, const D3DXMATRIX &m) { p = TransformPoint(p, m); }

void RotateAboutAxis(D3DXVECTOR3 &v, float angle, const D3DXVECTOR3 &axis) {
    D3DXMATRIX r;
    D3DXMatrixRotationAxis(&r, &axis, angle);
    TransformPointInPlace(v, r);
}

D3DXMATRIX RotationPart(const D3DXMATRIX &m) {
    D3DXMATRIX r = m;
    r._14 = r._24 = r._34 = 0.0f;
    r._41 = r._42 = r._43 = 0.0f;
    return r;
}

D3DXMATRIX InverseMatrix(const D3DXMATRIX &m) {
    D3DXMATRIX out = m;
    D3DXMatrixInverse(&out, nullptr, &m);
    return out;
}

D3DXMATRIX InverseRotation(const D3DXMATRIX &m) {
    const D3DXMATRIX r = RotationPart(m);
    D3DXMATRIX out;
    if (D3DXMatrixInverse(&out, nullptr, &r) == nullptr) return r;
    return out;
}

D3DXQUATERNION QuaternionFromMatrix(const D3DXMATRIX &m) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&q, &m);
    return q;
}

float RoundToMultiple(float x, float s) {
    const float h = s / 2.0f;
    // fmod takes the sign of x, hence the two mirrored halves. With s = 5, 7 leaves 2 and gives 5,
    // 8 leaves 3 and gives 10, and -8 leaves -3 and gives -10.
    const float d = std::fmod(x, s);
    if (d > 0.0f) {
        if (d < h) return x - d;
        if (d > h) return x + (s - d);
        return x;
    }
    if (d > -h) return x - d;
    if (d < -h) return x - (s + d);
    return x;
}

int VertexSizeFromFVF(DWORD fvf) {
    struct Part { DWORD bit; int bytes; };
    static constexpr Part kParts[] = {
        {0x002, 12},  // position
        {0x004, 16},  // transformed position with rhw
        {0x010, 12},  // normal
        {0x020, 4},   // point size
        {0x040, 4},   // diffuse colour
        {0x080, 4},   // specular colour
        {0x100, 8},   // one texture coordinate set
    };
    int size = 0;
    // For example 0x112, position, normal and one texture set, gives 12 + 12 + 8 = 32.
    for (const Part &p : kParts)
        if (fvf & p.bit) size += p.bytes;
    return size;
}
