// D3DX maths: Direct3D's conventions for rotations, projections, inverses and planes.
#include "platform/d3dx8/d3dx8math.h"

#include <gtest/gtest.h>

#include "tests/common/ExpectVector.h"

#include <cmath>

namespace {

// Runs D3DX vector, matrix, quaternion and plane functions on small inputs and compares them with
// hand-worked answers or with a second route to the same result. Points are row vectors, so in a
// product the left matrix acts first and translation sits in the fourth row. A quaternion and its
// negative describe the same rotation, so one recovered from a matrix is compared by the absolute
// value of a dot product. The tests share no state and can run in any order.
TEST(D3DXMath, NormalizeZeroGivesZero) {
    D3DXVECTOR3 v(0, 0, 0), out(1, 1, 1);
    D3DXVec3Normalize(&out, &v);
    ExpectVecNear(out, D3DXVECTOR3(0, 0, 0), 0);
    v = D3DXVECTOR3(3, 0, 4);
    D3DXVec3Normalize(&out, &v);
    ExpectVecNear(out, D3DXVECTOR3(0.6f, 0, 0.8f));
}

TEST(D3DXMath, RotationAxisFollowsRightHandRule) {
    const float t = 0.7f;
    D3DXMATRIX m;
    // Length 5 on purpose for the check: the rotation comes out right only if the axis is
    // normalised first.
    const D3DXVECTOR3 axis(0, 0, 5);
    D3DXMatrixRotationAxis(&m, &axis, t);
    D3DXVECTOR3 v(1, 0, 0), out;
    D3DXVec3TransformCoord(&out, &v, &m);
    ExpectVecNear(out, D3DXVECTOR3(std::cos(t), std::sin(t), 0));
    // The quaternion of the same rotation gives the same matrix, and back.
    D3DXQUATERNION q, back;
    D3DXQuaternionRotationAxis(&q, &axis, t);
    D3DXMATRIX mq;
    D3DXMatrixRotationQuaternion(&mq, &q);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], mq.m[i][j], 1e-6f);
    D3DXQuaternionRotationMatrix(&back, &m);
    // The conversion from a matrix may return q or -q, so the dot product can be 1 or -1.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&q, &back)), 1.0f, 1e-6f);
}

TEST(D3DXMath, QuaternionMultiplyAppliesFirstThenSecond) {
    D3DXQUATERNION a, b, ab;
    const D3DXVECTOR3 z(0, 0, 1), x(1, 0, 0);
    D3DXQuaternionRotationAxis(&a, &z, D3DX_PI / 2);  // x -> y
    D3DXQuaternionRotationAxis(&b, &x, D3DX_PI / 2);  // y -> z
    // The first factor acts first: x turns to y, then y to z. In the other order the turn about x
    // would leave (1, 0, 0) alone and the result would be y.
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &ab);
    D3DXVECTOR3 v(1, 0, 0), out;
    D3DXVec3TransformCoord(&out, &v, &m);
    ExpectVecNear(out, D3DXVECTOR3(0, 0, 1));
}

TEST(D3DXMath, InverseOfSingularIsNull) {
    // The upper 3 x 3 part is zero, so the determinant is 0 although the corner element is 1. The
    // null second argument means that the determinant is not wanted.
    D3DXMATRIX zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), out;
    EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &zero), nullptr);
    D3DXMATRIX r, t, rt, inv, id;
    const D3DXVECTOR3 axis(1, 2, 3);
    D3DXMatrixRotationAxis(&r, &axis, 1.1f);
    D3DXMatrixTranslation(&t, 4, -5, 6);
    // Rotation first, then translation, so the inverse has to undo both parts; multiplying back
    // must give the identity within rounding.
    rt = r * t;
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &rt), nullptr);
    id = rt * inv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(id.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
}

TEST(D3DXMath, LookAtLHWithPerspectiveRHSeesBehindTheTarget) {
    // The saver combines a left-handed look-at with a right-handed projection: with the target on
    // the -y side of the eye and z up, what is seen lies on the +y side, +x to the right, +z up.
    D3DXMATRIX view, proj, vp;
    const D3DXVECTOR3 eye(0, 0, 0), at(0, -10, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovRH(&proj, D3DX_PI / 4, 4.0f / 3.0f, 20.0f, 600.0f);
    vp = view * proj;
    D3DXVECTOR3 ahead(0, 100, 0), right(10, 100, 0), upper(0, 100, 10), out;
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &ahead, &vp);
    // The view turns (0, 100, 0) into z = -100, and the right-handed projection takes w = -z =
    // 100. A right-handed view of the same target would give a negative w.
    EXPECT_GT(clip.w, 0.0f);  // in front of the eye
    D3DXVec3TransformCoord(&out, &ahead, &vp);
    // Passing out.z as its own expected value leaves depth out of this check, so only x and y are
    // tested for zero; depth is held between 0 and 1 below.
    ExpectVecNear(out, D3DXVECTOR3(0, 0, out.z));
    EXPECT_GT(out.z, 0.0f);
    EXPECT_LT(out.z, 1.0f);
    D3DXVec3TransformCoord(&out, &right, &vp);
    EXPECT_GT(out.x, 0.0f);
    D3DXVec3TransformCoord(&out, &upper, &vp);
    EXPECT_GT(out.y, 0.0f);
}

TEST(D3DXMath, TransformationRotatesAboutCentreThenTranslates) {
    D3DXQUATERNION q;
    const D3DXVECTOR3 z(0, 0, 1), centre(1, 0, 0), move(0, 0, 2);
    D3DXQuaternionRotationAxis(&q, &z, D3DX_PI);
    D3DXMATRIX m;
    // The three nulls leave out scaling. Traced: (2, 0, 0) less the centre is (1, 0, 0), half a
    // turn makes it (-1, 0, 0), adding the centre gives the origin, and the move ends at (0, 0,
    // 2).
    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, &centre, &q, &move);
    D3DXVECTOR3 p(2, 0, 0), out;
    D3DXVec3TransformCoord(&out, &p, &m);
    ExpectVecNear(out, D3DXVECTOR3(0, 0, 2));
}

TEST(D3DXMath, PlaneIntersectLine) {
    D3DXPLANE plane;
    const D3DXVECTOR3 a(0, 0, 1), b(1, 0, 1), c(0, 1, 1);
    D3DXPlaneFromPoints(&plane, &a, &b, &c);
    D3DXVECTOR3 p1(0.5f, 0.5f, -3), p2(0.5f, 0.5f, 5), out;
    ASSERT_NE(D3DXPlaneIntersectLine(&out, &plane, &p1, &p2), nullptr);
    // The plane is z = 1 and the line runs from z = -3 to 5, so the crossing is halfway.
    ExpectVecNear(out, D3DXVECTOR3(0.5f, 0.5f, 1));
    // Both points have z = 0, so the line is parallel to the plane and never meets it.
    D3DXVECTOR3 q1(0, 0, 0), q2(1, 1, 0);
    EXPECT_EQ(D3DXPlaneIntersectLine(&out, &plane, &q1, &q2), nullptr);
}

TEST(D3DXMath, SlerpEndsAndMiddle) {
    D3DXQUATERNION a, b, out;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&a, &z, 0);
    D3DXQuaternionRotationAxis(&b, &z, 1.0f);
    // Halfway between turns of 0 and 1 radian about the same axis is a turn of 0.5.
    D3DXQuaternionSlerp(&out, &a, &b, 0.5f);
    D3DXQUATERNION half;
    D3DXQuaternionRotationAxis(&half, &z, 0.5f);
    EXPECT_NEAR(D3DXQuaternionDot(&out, &half), 1.0f, 1e-6f);
}

TEST(D3DXMath, QuaternionFromMatrixGivesTheSameRotationOnEveryBranch) {
    // The trace of a rotation matrix is 1 + 2 cos(angle). It is positive for 0.3 and 1.1 but
    // negative for 2.5 and 2.9, and -1 for half a turn, where the quaternion's w is almost 0 and
    // cannot serve as a divisor. The half turns about x, y and z make each diagonal element the
    // largest in turn.
    const struct {
        D3DXVECTOR3 axis;
        float angle;
    } cases[] = {{{0, 0, 1}, 0.3f}, {{1, 0, 0}, 2.5f}, {{0, 1, 0}, 3.14159265f}, {{0, 0, 1}, 3.14159265f},
                 {{1, 2, 3}, 1.1f}, {{-1, 0.5f, 0.2f}, 2.9f}, {{1, 0, 0}, 3.14159265f}};
    for (const auto &c : cases) {
        D3DXMATRIX m, back;
        D3DXMatrixRotationAxis(&m, &c.axis, c.angle);
        D3DXQUATERNION q, expect;
        D3DXQuaternionRotationMatrix(&q, &m);
        D3DXQuaternionRotationAxis(&expect, &c.axis, c.angle);
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&q, &expect)), 1.0f, 1e-5f) << c.angle;  // up to sign
        D3DXMatrixRotationQuaternion(&back, &q);
        // The sixteen elements lie one after another from _11, row by row, so one index walks
        // through the whole matrix.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR((&back._11)[i], (&m._11)[i], 1e-5f) << c.angle << " element " << i;
    }
}

TEST(D3DXMath, TransformCoordDividesByW) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._44 = 2.0f;  // w = 2 for every point
    m._14 = 1.0f;  // w += x
    // With both elements set, w = x + 2. For (2, 4, 6) that is 4, giving (0.5, 1, 1.5); for (0, 4,
    // 6) it is 2, giving (0, 2, 3).
    const struct {
        D3DXVECTOR3 in, out;
    } cases[] = {{{2, 4, 6}, {0.5f, 1, 1.5f}}, {{0, 4, 6}, {0, 2, 3}}};
    for (const auto &c : cases) {
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &c.in, &m);
        ExpectVecNear(out, c.out);
    }
}

TEST(D3DXMath, RotationXTurnsYTowardsZ) {
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, 0.5f);
    const D3DXVECTOR3 y(0, 1, 0);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &y, &m);
    // As a row vector, y picks out the matrix's second row, (0, cos, sin); a transposed matrix
    // would give a negative z.
    ExpectVecNear(out, D3DXVECTOR3(0, std::cos(0.5f), std::sin(0.5f)));
}

TEST(D3DXMath, PlaneIntersectLineNullWithoutASingleCrossing) {
    const D3DXVECTOR3 a(0, 0, 1), b(1, 0, 1), c(0, 1, 1), d(2, 0, 1);
    D3DXPLANE plane, flat;
    D3DXPlaneFromPoints(&plane, &a, &b, &c);
    D3DXPlaneFromPoints(&flat, &a, &b, &d);  // three points on one line: no plane
    const D3DXVECTOR3 p(0.5f, 0.5f, 3), below(0.5f, 0.5f, -3);
    // Marker values that no crossing here would produce, so any write to out by a failing call
    // shows up in the exact comparison at the end.
    D3DXVECTOR3 out(7, 7, 7);
    EXPECT_EQ(D3DXPlaneIntersectLine(&out, &plane, &p, &p), nullptr);  // zero-length segment
    // Points on one line give a zero normal, so even a segment that passes through z = 1 has no
    // crossing to report.
    EXPECT_EQ(D3DXPlaneIntersectLine(&out, &flat, &p, &below), nullptr);
    ExpectVecNear(out, D3DXVECTOR3(7, 7, 7), 0);  // left as it was
}

}  // namespace
