// Vector comparisons shared by the test suites (header only: this folder builds no program of
// its own). Each component is checked on its own, so a failure names the one that is off.
#pragma once
#include <gtest/gtest.h>

#include "platform/d3dx8/d3dx8math.h"

inline void ExpectVecNear(const D3DXVECTOR3 &got, const D3DXVECTOR3 &want, float eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}
