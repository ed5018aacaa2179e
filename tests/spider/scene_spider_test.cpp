// The spider's place in the scene: made with the scene on the scene's web, first of the model
// objects, so that it loads, steps and draws before the creature groups.
#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "web/Cobweb.h"
#include "web/Spider.h"

namespace {

TEST(SceneSpider, FirstModelObjectOnTheScenesWeb)
{
    CScene scene;
    ASSERT_NE(scene.m_pSpider, nullptr);
    ASSERT_FALSE(scene.m_ModelObjects.empty());
    EXPECT_EQ(scene.m_ModelObjects.front(), scene.m_pSpider.get());
    EXPECT_EQ(scene.m_pSpider->m_pCobweb, scene.m_pCobweb.get());
    EXPECT_EQ(scene.m_pSpider->m_States, std::vector<int>{SPIDER_IDLE}) << "plans come with the first start";
}

}  // namespace
