// A spider world set up on the built-in outline after seeding the random numbers. Tests call it
// through ASSERT_NO_FATAL_FAILURE, so a set-up that fails stops the test there.
#pragma once
#include <gtest/gtest.h>

#include "core/Random.h"
#include "web/SpiderWorld.h"

inline void SetupSeededWorld(CSpiderWorld &world, uint32_t seed)
{
    Random::Seed(seed);
    ID3DXMesh *pOutline = nullptr;
    ASSERT_EQ(CreateBuiltInOutline(&pOutline), S_OK);
    ASSERT_TRUE(world.Setup(pOutline));
    pOutline->Release();
}
