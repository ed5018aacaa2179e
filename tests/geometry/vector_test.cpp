// Vector, angle, rounding and vertex-size helpers, and the program's random generator.
#include "core/Random.h"
#include "core/Vector.h"

#include <gtest/gtest.h>

#include "tests/common/ExpectVector.h"

#include <cfloat>
#include <cmath>
#include <set>

namespace {

constexpr float kPi = 3.14159265f;

void ExpectVec(const D3DXVECTOR3 &got, const D3DXVECTOR3 &want, float eps = 1e-6f) {
    ExpectVecNear(got, want, eps);
}

TEST(Vector, UnitVectorAndZeroRules) {
    ExpectVec(UnitVector(D3DXVECTOR3(3, 0, 4)), D3DXVECTOR3(0.6f, 0, 0.8f));
    ExpectVec(UnitVector(D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(0, 0, 0), 0);
    // Squared length exactly at the smallest normal float still counts as zero.
    const float tiny = std::sqrt(FLT_MIN);
    EXPECT_EQ(UnitVector(D3DXVECTOR3(tiny, 0, 0)), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(ProjectedLength(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, 0)), 0.0f);
    ExpectVec(ProjectOnto(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, -7)), D3DXVECTOR3(0, 0, 3));
}

TEST(Vector, Angles) {
    struct Case { D3DXVECTOR3 a, b; float want; };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, kPi / 2},
        {{0, 0, 0}, {0, 0, 0}, kPi / 2},
        {{2, 0, 0}, {-5, 0, 0}, kPi},
        {{1, 1, 0}, {3, 3, 0}, 0},
        {{1, 0, 0}, {0, 4, 0}, kPi / 2},
    };
    for (const Case &c : cases) EXPECT_NEAR(AngleBetween(c.a, c.b), c.want, 1e-6f);
    // A dot product that rounds just above 1 is clamped, never NaN.
    const D3DXVECTOR3 u(1.0000001f, 0, 0);
    EXPECT_EQ(AngleBetweenUnit(u, u), 0.0f);
    EXPECT_EQ(AngleBetweenUnit(u, -u), std::acos(-1.0f));
}

TEST(Vector, RotateAboutAxis) {
    D3DXVECTOR3 v(1, 0, 0);
    RotateAboutAxis(v, 0.5f, D3DXVECTOR3(0, 0, 3));
    ExpectVec(v, D3DXVECTOR3(std::cos(0.5f), std::sin(0.5f), 0));
    D3DXVECTOR3 w(1, 2, 3);
    RotateAboutAxis(w, 0.0f, D3DXVECTOR3(0, 0, 2));
    ExpectVec(w, D3DXVECTOR3(1, 2, 3), 0);
}

TEST(Vector, MatrixParts) {
    D3DXMATRIX rot, trans, m;
    D3DXMatrixRotationZ(&rot, 0.3f);
    D3DXMatrixTranslation(&trans, 5, 6, 7);
    m = rot * trans;
    m._14 = 0.5f;
    const D3DXMATRIX r = RotationPart(m);
    EXPECT_EQ(r._41, 0.0f);
    EXPECT_EQ(r._14, 0.0f);
    EXPECT_EQ(r._11, m._11);
    EXPECT_EQ(r._44, m._44);
    // The inverse rotation undoes the rotation and ignores the translation.
    const D3DXVECTOR3 p(1, 2, 3);
    ExpectVec(TransformPoint(TransformPoint(p, rot), InverseRotation(m)), p, 1e-5f);
    ExpectVec(TransformPoint(TransformPoint(p, m), InverseMatrix(m)), p, 1e-5f);
    // A zero 3x3 block: the matrix itself with its translation cleared.
    D3DXMATRIX z(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 1);
    const D3DXMATRIX inv = InverseRotation(z);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(inv.m[i][j], (i == 3 && j == 3) ? 1.0f : 0.0f);
    // The quaternion of a rotation by t about u is (u sin(t/2), cos(t/2)) up to sign.
    const D3DXQUATERNION q = QuaternionFromMatrix(rot);
    const float s = q.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.z * s, std::sin(0.15f), 1e-6f);
    EXPECT_NEAR(q.w * s, std::cos(0.15f), 1e-6f);
}

TEST(Vector, RoundToMultiple) {
    struct Case { float x, s, want; };
    const Case cases[] = {
        {7.4f, 1, 7},   {7.6f, 1, 8},     {7.5f, 1, 7.5f}, {-7.2f, 1, -7},
        {-7.6f, 1, -8}, {-7.5f, 1, -7.5f}, {6, 2, 6},       {0, 1, 0},
        {5.1f, 2, 6},   {-5.1f, 2, -6},
    };
    for (const Case &c : cases) EXPECT_NEAR(RoundToMultiple(c.x, c.s), c.want, 1e-5f) << c.x << " step " << c.s;
}

TEST(Vector, VertexSizeFromFVF) {
    struct Case { DWORD fvf; int want; };
    const Case cases[] = {{0x112, 32}, {0x144, 28}, {0x152, 36}, {0x000, 0}, {0x004, 16},
                          {0x0e2, 24}, {0x202, 12}, {0x1000, 0}};
    for (const Case &c : cases) EXPECT_EQ(VertexSizeFromFVF(c.fvf), c.want) << std::hex << c.fvf;
}

TEST(Random, ClassicSequenceAndRanges) {
    // The classic generator seeded with 1 starts 41, 18467, 6334, 26500.
    Random::Seed(1);
    const int want[] = {41, 18467, 6334, 26500, 19169};
    for (const int w : want) EXPECT_EQ(Random::Next(), w);
    Random::Seed(12345);
    const int a = Random::Next();
    Random::Seed(12345);
    EXPECT_EQ(Random::Next(), a);

    std::set<int> seen;
    int lo = Random::kMax, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(RandomRange(1, 1), 1);
        const int r = RandomRange(1, 5);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 5);
        seen.insert(r);
        const int n = Random::Next();
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, Random::kMax);
    EXPECT_GT(hi, 32000);  // the top of the range is reached
    EXPECT_EQ(RandomRange(-3, -3), -3);
}

}  // namespace
