// The light rays' motion and drawing, and the background quad, on a real offscreen device.
#include "../d3d8/D3D8Fixture.h"

#include "platform/d3dx8/d3dx8math.h"
#include "scene/Background.h"
#include "scene/LightRays.h"
#include "scene/Scene.h"

#include <cmath>

namespace {

// The application's camera: eye (-10, -138.308, -14) looking along (0, -100, 0) with the
// left-handed view and the right-handed projection, so the scene lies on the +y side.
void SetSceneCamera(IDirect3DDevice8 *dev) {
    D3DXMATRIX view, proj;
    // The view looks down -y with z up, so a point on the +y side gets a negative view z, which
    // the right-handed projection takes as in front. The background plane at y = 100 has view z =
    // -238.308, hence depth 238.308, inside the 20 to 600 clip range. World +x stays on the right
    // of the screen.
    const D3DXVECTOR3 eye(-10, -138.308f, -14), at(-10, -238.308f, -14), up(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovRH(&proj, 0.7853982f, 4.0f / 3.0f, 20.0f, 600.0f);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
}

// The result code is dropped, so a query that leaves v unwritten reads as 0.
DWORD State(IDirect3DDevice8 *dev, D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    dev->GetRenderState(s, &v);
    return v;
}

}  // namespace

TEST(LightRays, StartStillAtHalfBrightnessAndStayInRange) {
    CLightRays rays("rays.jpg");
    EXPECT_STREQ(rays.m_szTextureName, "rays.jpg");
    // A zero step works out sway, drift and brightness for the starting time without moving the
    // clock.
    rays.Update(0);
    EXPECT_FLOAT_EQ(rays.m_fSway, 0);
    EXPECT_FLOAT_EQ(rays.m_fOffsetX, 0);
    EXPECT_FLOAT_EQ(rays.m_fIntensity, 0.5f);
    // The brightness bounds start at the opposite ends of the range so that the samples pull them
    // apart. Sway and drift are tracked by absolute value, so swings to both sides count.
    float lo = 1, hi = 0, maxSway = 0, maxDrift = 0;
    // 20000 steps of 0.05 cover 1000 units of time.
    for (int i = 0; i < 20000; ++i) {
        rays.Update(0.05f);
        lo = std::fmin(lo, rays.m_fIntensity), hi = std::fmax(hi, rays.m_fIntensity);
        maxSway = std::fmax(maxSway, std::fabs(rays.m_fSway)), maxDrift = std::fmax(maxDrift, std::fabs(rays.m_fOffsetX));
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.1f);  // the pulse really runs through its range
    EXPECT_GT(hi, 0.9f);
    EXPECT_LE(maxSway, 0.03926991f + 1e-6f);
    // Unlike the sway, which has only an upper limit, the drift must also come close to its full
    // 40.
    EXPECT_NEAR(maxDrift, 40.0f, 0.1f);
}

TEST(LightRays, ClockWrapsAndContinuesFromTheRemainder) {
    CLightRays rays("rays.jpg");
    rays.m_fTime = RAYS_TIME_WRAP - 0.01f;
    rays.Update(0.05f);
    // The sum passes the wrap point by 0.05 - 0.01 = 0.04. Restarting at zero would fail here; the
    // tolerance allows for float rounding near the wrap value.
    EXPECT_NEAR(rays.m_fTime, 0.04f, 1e-3f);
}

TEST(LightRays, SheetIsTheUnitQuadWithUpwardNormals) {
    CLightRays rays("rays.jpg");
    // Columns are x, y, u, v. Two triangles share the diagonal from (0,0) to (150,150), whose
    // corners are therefore listed twice. v runs against y: 1 at y = 0 and 0 at y = 150.
    const float expect[6][4] = {{0, 0, 0, 1}, {0, 150, 0, 0}, {150, 150, 1, 0}, {150, 150, 1, 0}, {150, 0, 1, 1}, {0, 0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rays.m_Quad[i].x, expect[i][0]);
        EXPECT_EQ(rays.m_Quad[i].y, expect[i][1]);
        EXPECT_EQ(rays.m_Quad[i].z, 0);
        EXPECT_EQ(rays.m_Quad[i].nz, 1);
        EXPECT_EQ(rays.m_Quad[i].u, expect[i][2]);
        EXPECT_EQ(rays.m_Quad[i].v, expect[i][3]);
    }
}

class SceneDrawing : public D3D8Test {};

TEST_F(SceneDrawing, RaysAddLightAndLeaveTheStatesTheSceneExpects) {
    CLightRays rays("no such entry.jpg");
    ASSERT_EQ(rays.CreateDeviceResources(dev), S_OK);  // not in the archive: drawn untextured
    EXPECT_EQ(rays.m_pTexture, nullptr);
    SetSceneCamera(dev);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 1, 0};
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    // With culling off, the winding of the sheet cannot decide whether it shows.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DXMATRIX world;
    // A world matrix other than identity lets the check after drawing tell a restored transform
    // from one merely reset.
    D3DXMatrixTranslation(&world, 1, 2, 3);
    dev->SetTransform(D3DTS_WORLD, &world);
    rays.Update(0);  // brightness 0.5
    ClearBlack();
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(rays.Render(), 0);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    const auto px = Pixels();
    const DWORD centre = At(px, kW / 2, kH / 2);
    EXPECT_GT(centre & 0xFF, 0x20u) << std::hex << centre;  // something was added onto the black

    EXPECT_EQ(State(dev, D3DRS_SPECULARENABLE), DWORD(FALSE));
    EXPECT_EQ(State(dev, D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(State(dev, D3DRS_ZWRITEENABLE), DWORD(TRUE));
    EXPECT_EQ(State(dev, D3DRS_ZENABLE), DWORD(TRUE));
    D3DMATRIX after;
    dev->GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(after._41, 1);
    EXPECT_EQ(after._42, 2);
    EXPECT_EQ(after._43, 3);
    rays.ReleaseDeviceResources();
}

TEST_F(SceneDrawing, BackgroundQuadCoversTheViewBehindTheScene) {
    CScene scene;
    scene.SetBackground("no such background.jpg");
    ASSERT_EQ(scene.LoadBackground(dev), 0);  // a missing entry: no picture, nothing drawn
    // Corner order matches two triangles sharing the edge from (-130,-110) to (125,102), all in
    // the plane y = 100.
    const float x[6] = {-130, -130, 125, 125, 125, -130}, z[6] = {-110, 102, 102, 102, -110, -110};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(scene.m_BackgroundQuad[i].x, x[i]);
        EXPECT_EQ(scene.m_BackgroundQuad[i].y, 100);
        EXPECT_EQ(scene.m_BackgroundQuad[i].z, z[i]);
    }
    EXPECT_EQ(scene.m_pBackgroundTexture, nullptr);
    SetSceneCamera(dev);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ClearBlack();
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(scene.RenderBackground(dev), 0);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    // Without a texture the draw still reports 0, and the centre keeps the cleared black.
    EXPECT_EQ(At(Pixels(), kW / 2, kH / 2), 0u);

    // With a picture (two columns: dark left, bright right) the quad fills the view, the
    // picture's left edge on the left of the screen.
    scene.m_pBackgroundTexture = MakeTexture(2, 2, {0xFF202020, 0xFFE0E0E0, 0xFF202020, 0xFFE0E0E0});
    ClearBlack();
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(scene.RenderBackground(dev), 0);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    const auto px = Pixels();
    // The dark column is 0x20 and the bright one 0xE0; the limits 0x60 and 0xA0 leave room for
    // filtering and would catch a mirrored picture.
    EXPECT_LT(At(px, 8, kH / 2) & 0xFF, 0x60u);
    EXPECT_GT(At(px, kW - 8, kH / 2) & 0xFF, 0xA0u);
    // Neither column of the picture is black, so a nonzero pixel near the top and bottom edges
    // means the quad reaches there.
    EXPECT_NE(At(px, kW / 2, 2), 0u);
    EXPECT_NE(At(px, kW / 2, kH - 3), 0u);
    EXPECT_EQ(State(dev, D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(State(dev, D3DRS_ZENABLE), DWORD(TRUE));
    EXPECT_EQ(scene.ReleaseBackground(), 0);
    EXPECT_EQ(scene.m_pBackgroundTexture, nullptr);
}
