// The application's and the scene's device steps on a real stand-in device: the projection
// and light 0 of scene loading, the frame's render states and kept world transform, and a
// frame cleared to black.
#include "core/Material.h"
#include "shell/SaverApp.h"
#include "tests/d3d8/D3D8Fixture.h"

#include <cmath>

using AppDevice = D3D8Test;

TEST_F(AppDevice, LoadSceneSetsProjectionAndLightZero) {
    CSaverApp app;
    app.InitApp();
    // With the random choice off, the number 4 has to reach the file name, padded to two digits.
    app.m_AppSettings.m_bRondomBackground = 0;
    app.m_AppSettings.m_iBackground = 4;
    ASSERT_EQ(app.LoadScene(dev), 0);
    EXPECT_STREQ(app.m_pScene->m_szBackground, "background_04.jpg");
    D3DMATRIX projection{};
    ASSERT_EQ(dev->GetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    // The angle is half of a 45 degree vertical field of view, so yScale is about 2.414. Dividing
    // by the 4:3 aspect gives about 1.811 for the horizontal scale.
    const float yScale = 1.0f / std::tan(D3DX_PI / 8);
    EXPECT_FLOAT_EQ(projection._22, yScale);
    EXPECT_FLOAT_EQ(projection._11, yScale / (4.0f / 3.0f));
    EXPECT_FLOAT_EQ(projection._34, -1.0f) << "right-handed";
    D3DLIGHT8 light{};
    ASSERT_EQ(dev->GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.Direction.y, 1.0f);
    EXPECT_FLOAT_EQ(light.Specular.r, 0.99f);
    EXPECT_FLOAT_EQ(light.Ambient.b, 0.35f);
    BOOL on = FALSE;
    // Setting a light does not switch it on in Direct3D 8, so the enable state is checked
    // separately.
    ASSERT_EQ(dev->GetLightEnable(0, &on), D3D_OK);
    EXPECT_TRUE(on);
    EXPECT_EQ(app.m_pScene->m_bStarted, 1);
    app.Cleanup();
    EXPECT_EQ(app.m_pScene, nullptr);
}

TEST_F(AppDevice, RandomBackgroundPicksOneOfFive) {
    // The pick is random, so one run could miss a number out of range. Each run uses a new
    // application, so no earlier pick carries over.
    for (int run = 0; run < 20; ++run) {
        CSaverApp app;
        app.InitApp();
        app.m_AppSettings.m_bRondomBackground = 1;
        ASSERT_EQ(app.LoadScene(dev), 0);
        EXPECT_GE(app.m_AppSettings.m_iBackground, 1);
        EXPECT_LE(app.m_AppSettings.m_iBackground, 5);
        // Comparing lengths checks the two-digit form for whichever number was picked: a name
        // without the leading zero would have 16 characters instead of 17.
        EXPECT_EQ(std::string(app.m_pScene->m_szBackground).size(), std::string("background_01.jpg").size());
    }
}

TEST_F(AppDevice, FrameIsClearedBlackAndTheWorldTransformKept) {
    CSaverApp app;
    app.InitApp();
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    // A translation that differs from the identity, so a frame that replaced the world transform
    // without putting it back would be noticed.
    dev->SetTransform(D3DTS_WORLD, &world);
    // The target starts out reddish, so black pixels afterwards can only come from the clear in
    // the frame itself.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 10, 10), 1.0f, 0);
    app.UpdateFrame(dev, 16);
    ASSERT_EQ(app.DrawFrame(dev), 0);
    const std::vector<DWORD> px = Pixels();
    // The mask drops the top byte, which is not part of the colour.
    for (DWORD p : px) ASSERT_EQ(p & 0xFFFFFF, 0u);
    D3DMATRIX after{};
    dev->GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(D3DXMATRIX(after), world);
    DWORD v = 0;
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, DWORD(FALSE));
    dev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_NONE));
    dev->GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(v, 0u);  // the overlay draws last and leaves it at 0; the scene sets 170 each frame
    D3DMATRIX view{};
    dev->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(D3DXMATRIX(view), app.m_Camera.ViewMatrix());
}

TEST(Material, MaterialAndLightRecords) {
    D3DMATERIAL8 m;
    // Filling the record with 0x7F turns each float into a huge number, so the zeros expected
    // below prove that the fields were really written.
    std::memset(&m, 0x7F, sizeof m);
    MakeMaterial(m, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ(m.Ambient.g, 0.2f);
    EXPECT_FLOAT_EQ(m.Diffuse.a, 0.4f);
    EXPECT_EQ(m.Specular.r, 0.0f);
    EXPECT_EQ(m.Power, 0.0f);
    D3DLIGHT8 l;
    std::memset(&l, 0x7F, sizeof l);
    // The direction is the position scaled to unit length, so (0, 2, 0) gives a y of 1 while the
    // position keeps its 2.
    MakeLight(l, D3DLIGHT_DIRECTIONAL, 0, 2, 0);
    EXPECT_FLOAT_EQ(l.Direction.y, 1.0f);
    EXPECT_FLOAT_EQ(l.Position.y, 2.0f);
    EXPECT_FLOAT_EQ(l.Diffuse.r, 1.0f);
    EXPECT_EQ(l.Diffuse.a, 0.0f);
    EXPECT_EQ(l.Specular.g, 0.0f);
    EXPECT_EQ(l.Range, 1000.0f);
    EXPECT_EQ(l.Attenuation0, 0.0f);
}
