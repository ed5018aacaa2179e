// Box intersection and subtraction: the pieces cover the box minus the other exactly once.
#include "core/Box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives the box kBoxReach, the value ExpectBox demands of results.
Box MakeBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    return Box(D3DXVECTOR3(x0, y0, z0), D3DXVECTOR3(x1, y1, z1), kBoxReach);
}

float Volume(const Box &b) {
    const D3DXVECTOR3 d = b.Delta();
    return d.x * d.y * d.z;
}

// Corners are compared exactly, without tolerance, and the reach against kBoxReach rather than
// against the reach of want.
void ExpectBox(const Box &got, const Box &want) {
    EXPECT_EQ(got.m_vStart, want.m_vStart);
    EXPECT_EQ(got.m_vEnd, want.m_vEnd);
    EXPECT_EQ(got.m_fReach, kBoxReach);
}

TEST(Box, Intersect) {
    const Box a = MakeBox(0, 0, 0, 2, 2, 2);
    struct Case { Box other, want; };
    // The expected result wherever there is no usable overlap: both corners at the origin, not at
    // the place where the boxes meet.
    const Box empty = MakeBox(0, 0, 0, 0, 0, 0);
    const Case cases[] = {
        {MakeBox(1, 1, 1, 3, 3, 3), MakeBox(1, 1, 1, 2, 2, 2)},
        {MakeBox(2, 0, 0, 3, 2, 2), empty},                 // touching faces
        {MakeBox(0, 0, 1.999995f, 1, 1, 3), empty},         // overlap thinner than 0.00001
        {MakeBox(5, 5, 5, 6, 6, 6), empty},                 // apart
        {MakeBox(-1, -1, -1, 3, 3, 3), a},                  // containing
    };
    for (const Case &c : cases) {
        const Box r = a.Intersect(c.other);
        ExpectBox(r, c.want);
        EXPECT_EQ(r.IsEmpty(), c.want.Length() == 0.0f);
    }
}

TEST(Box, EmptyAndTranslated) {
    // Equal corners make a box empty wherever it lies, not just at the origin.
    EXPECT_TRUE(MakeBox(5, 5, 5, 5, 5, 5).IsEmpty());
    // The reach of 7 tells two rules apart: the translated copy is expected to have kBoxReach,
    // while MakeEmpty keeps the box's own reach.
    Box b(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6), 7.0f);
    EXPECT_FALSE(b.IsEmpty());
    const Box t = b.Translated(D3DXVECTOR3(1, 1, 1));
    ExpectBox(t, MakeBox(2, 3, 4, 5, 6, 7));
    b.MakeEmpty();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.m_fReach, 7.0f);
}

TEST(Box, Subtract) {
    struct Case { Box self, other; std::vector<Box> want; };
    // The order of the pieces matters, as they are compared by index: upper then lower slab along
    // x, then y, then z. In the first case their volumes are 9, 9, 3, 3, 1 and 1, together 26.
    const Case cases[] = {
        {MakeBox(0, 0, 0, 3, 3, 3), MakeBox(1, 1, 1, 2, 2, 2),
         {MakeBox(2, 0, 0, 3, 3, 3), MakeBox(0, 0, 0, 1, 3, 3), MakeBox(1, 2, 0, 2, 3, 3),
          MakeBox(1, 0, 0, 2, 1, 3), MakeBox(1, 1, 2, 2, 2, 3), MakeBox(1, 1, 0, 2, 2, 1)}},
        {MakeBox(0, 0, 0, 3, 3, 3), MakeBox(0, 0, 0, 1, 3, 3), {MakeBox(1, 0, 0, 3, 3, 3)}},
        {MakeBox(0, 0, 0, 1, 1, 1), MakeBox(4, 4, 4, 5, 5, 5), {MakeBox(0, 0, 0, 1, 1, 1)}},  // apart
        {MakeBox(1, 1, 1, 2, 2, 2), MakeBox(0, 0, 0, 3, 3, 3), {}},                             // swallowed
    };
    for (const Case &c : cases) {
        std::vector<Box> list = {MakeBox(9, 9, 9, 10, 10, 10)};  // replaced, not appended to
        ASSERT_EQ(c.self.Subtract(c.other, list), static_cast<int>(c.want.size()));
        float volume = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            ExpectBox(list[i], c.want[i]);
            volume += Volume(list[i]);
        }
        // Pieces plus overlap must give back the whole volume, 26 + 1 = 27 in the first case, so a
        // gap or a double cover shows up.
        EXPECT_FLOAT_EQ(volume + Volume(c.self.Intersect(c.other)), Volume(c.self));
    }
}

TEST(Box, SubtractFromList) {
    std::vector<Box> list;
    EXPECT_EQ(SubtractBoxFromList(list, MakeBox(0, 0, 0, 1, 1, 1)), 0);
    EXPECT_TRUE(list.empty());
    // Two overlapping boxes: after cutting the first from the second, no region is covered twice.
    list = {MakeBox(0, 0, 0, 2, 2, 2)};
    const Box first = MakeBox(1, 1, 1, 3, 3, 3);
    // The overlap is the unit cube from (1, 1, 1) to (2, 2, 2). It touches three faces of the
    // listed box, so three slabs remain, with volumes 4, 2 and 1.
    ASSERT_EQ(SubtractBoxFromList(list, first), 3);
    float volume = 0;
    for (const Box &b : list) {
        volume += Volume(b);
        EXPECT_TRUE(b.Intersect(first).IsEmpty());
    }
    EXPECT_FLOAT_EQ(volume, 8 - 1);
}

}  // namespace
