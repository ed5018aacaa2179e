// The scene with its forest model and web threads when the forest's file is missing from the
// media archive: loading fails with the model's error, and stepping and drawing stay safe.
#include "scene/AnimatedModel.h"
#include "scene/Scene.h"
#include "web/Cobweb.h"

#include "tests/d3d8/D3D8Fixture.h"

#include <gtest/gtest.h>

namespace {

class SceneForest : public D3D8Test {};

TEST_F(SceneForest, MissingForestFailsTheLoadAndTheSceneStaysSafe) {
    CScene scene;
    scene.m_pForest->SetFileName("no_such_model.x");
    EXPECT_EQ(scene.CreateDeviceResources(dev), E_FAIL);
    EXPECT_STREQ(scene.m_pForest->GetLastErrorText(), "\"no_such_model.x\" is not in the media archive");
    EXPECT_EQ(scene.m_pForest->LookupFrame("proto_frame"), nullptr);
    EXPECT_EQ(scene.m_pForest->GetRadius(), 0.0f);
    for (int i = 0; i < 3; ++i) {
        scene.Update(0.02f, 1);
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
        EXPECT_EQ(scene.Render(dev), 0);
        dev->EndScene();
    }
    EXPECT_EQ(scene.ReleaseDeviceMeshes(), 0);
    EXPECT_EQ(scene.ReleaseDeviceResources(), 0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(*scene.m_pCobweb->m_pWorld, identity);  // no pointer into a released forest
}

TEST_F(SceneForest, TheWebHangsOnTheForestFrameOfEachLoad) {
    CScene scene;
    ASSERT_EQ(scene.CreateDeviceResources(dev), 0) << scene.m_pForest->GetLastErrorText();
    ModelFrame *outline = scene.m_pForest->LookupFrame("proto_frame");
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(scene.m_pCobweb->m_pWorld, &outline->m_matCombined);
    EXPECT_FALSE(scene.m_pCobweb->m_Frame.empty());
    EXPECT_NE(scene.m_pCobweb->m_pRadiiTexture, nullptr);
    EXPECT_NE(scene.m_pCobweb->m_pSpiralTexture, nullptr);
    scene.Update(0.02f, 1);
    EXPECT_FALSE(scene.m_pCobweb->m_FrameMesh.m_Vertices.empty());
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(scene.Render(dev), 0);
    dev->EndScene();
    // A device rebuild: the old tree goes, and the web follows the new one.
    scene.ReleaseDeviceMeshes();
    scene.ReleaseDeviceResources();
    EXPECT_EQ(scene.m_pCobweb->m_pRadiiTexture, nullptr);
    ASSERT_EQ(scene.CreateDeviceResources(dev), 0);
    EXPECT_EQ(scene.m_pCobweb->m_pWorld, &scene.m_pForest->LookupFrame("proto_frame")->m_matCombined);
    scene.ReleaseDeviceMeshes();
    scene.ReleaseDeviceResources();
}

}  // namespace
