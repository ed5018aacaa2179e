// The framework's device on the Direct3D stand-in: the gamma ramps, creation with its depth,
// multisample and safe-mode fall-backs, and the loss sequence with the states set again.
#include <gtest/gtest.h>
#include <optional>
#include "core/TextureTable.h"
#include "platform/d3d8/d3d8hooks.h"
#include "platform/d3dx8/d3dx8math.h"
#include "shell/SaverApp.h"

namespace {

// Takes the application framework through enumeration, device creation, fall-back and device loss,
// with the hooks deciding what the device offers or refuses. Start builds a new app, enumerates,
// overwrites the settings and only then selects a mode; CreateDevice is left to each test. The
// texture table is global and outlives the app, so its textures are released before the device
// goes. State reads render states back from the device itself, not from the app's own fields.
class DeviceCreateTest : public ::testing::Test {
protected:
    std::optional<CSaverApp> holder;  // the framework is not deleted through a base pointer
    CSaverApp *app = nullptr;
    void SetUp() override {
        D3D8ResetHooks();
        // 800 x 600 is offered in 32 and 16 bits but 640 x 480 in 32 bits only, which the mode
        // choice and safe-mode tests rely on.
        D3D8Hooks().modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8},
                             {800, 600, 60, D3DFMT_R5G6B5}};
    }
    void Start(int width, int height, int bits) {
        app = &holder.emplace();
        ASSERT_EQ(app->EnumerateDevices(), 0);
        // The settings have to be in place before SelectDisplayMode, which reads them and writes
        // back the mode it really took.
        app->m_Settings.m_iWidth = width, app->m_Settings.m_iHeight = height, app->m_Settings.m_iBitCount = bits;
        app->m_Settings.m_iFSAA = 0;
        app->m_Settings.m_bUseDesktopSettings = 0;
        app->m_Settings.m_byGamma = 150;
        app->SelectDisplayMode();
    }
    void TearDown() override {
        // A test that has already cleaned up sets app to null, so nothing is released twice here.
        if (app) {
            g_TextureTable.ReleaseAll();
            app->ReleaseDevice();
            holder.reset();
        }
        D3D8ResetHooks();
    }
    DWORD State(D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        app->m_pDevice->GetRenderState(s, &v);
        return v;
    }
};

}  // namespace

TEST(GammaRamp, ValuesOfTheGammaSetting) {
    // At 100 the ramp is linear in steps of 256, so entry 255 is 255 * 256 = 65280. Below 100 the
    // slope falls: at 10 it is 76, and 255 * 76 = 19380. Above 100 the first entry is lifted and
    // the last one stays at 65355.
    const struct {
        uint8_t gamma;
        WORD first, second, top;
    } cases[] = {{100, 0, 256, 65280}, {10, 0, 76, 19380}, {101, 585, 839, 65355}, {150, 19200, 19381, 65355},
                 {200, 38325, 38431, 65355}, {0, 0, 56, 14280}, {255, 59490, 59513, 65355}};
    for (const auto &c : cases) {
        D3DGAMMARAMP r;
        FillGammaRamp(r, c.gamma);
        EXPECT_EQ(r.red[0], c.first) << int(c.gamma);
        EXPECT_EQ(r.green[1], c.second) << int(c.gamma);
        EXPECT_EQ(r.blue[255], c.top) << int(c.gamma);
    }
}

TEST_F(DeviceCreateTest, CreatesTheChosenModeAndWritesTheChoiceBack) {
    Start(800, 600, 16);
    EXPECT_EQ(app->m_Settings.m_iBitCount, 16);
    ASSERT_EQ(app->CreateDevice(nullptr), 0);
    ASSERT_NE(app->m_pDevice, nullptr);
    EXPECT_EQ(app->m_PresentParams.BackBufferWidth, 800u);
    EXPECT_EQ(app->m_PresentParams.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(app->m_PresentParams.AutoDepthStencilFormat, D3DFMT_D32);
    EXPECT_FALSE(app->m_PresentParams.Windowed);
    D3DGAMMARAMP ramp;
    app->m_pDevice->GetGammaRamp(&ramp);
    // Start sets gamma 150, and 19200 is the first entry for 150 in the ramp test above.
    EXPECT_EQ(ramp.red[0], 19200);
    EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(g_TextureTable.m_pDevice, app->m_pDevice);
    app->RestoreGammaRamp();
    app->m_pDevice->GetGammaRamp(&ramp);
    // After the restore the top entry is that of the linear ramp again.
    EXPECT_EQ(ramp.green[255], 65280);

    holder.reset();  // a mode that is not there keeps the smallest one, and the settings say so
    app = nullptr;
    Start(1280, 1024, 32);
    EXPECT_EQ(app->m_Settings.m_iWidth, 640);
    EXPECT_EQ(app->m_Settings.m_iBitCount, 32);
}

TEST_F(DeviceCreateTest, RejectedDepthAndMultisampleFallBack) {
    Start(640, 480, 32);
    // The record is changed after Start, so these values replace what enumeration found and
    // CreateDevice has to cope with the refusals itself.
    DeviceRecord &rec = app->m_DeviceList.m_Adapters[0].m_Device;
    rec.m_DepthFormat = D3DFMT_D15S1;  // the device takes no such depth buffer
    rec.m_MultiSampleType = D3DMULTISAMPLE_3_SAMPLES;  // nor three samples
    ASSERT_EQ(app->CreateDevice(nullptr), 0);
    EXPECT_EQ(app->m_PresentParams.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(app->m_PresentParams.MultiSampleType, D3DMULTISAMPLE_NONE);
}

TEST_F(DeviceCreateTest, SafeModeThenGivingUp) {
    // One failure uses up the normal attempt and safe mode succeeds; two failures use up both, and
    // CreateDevice returns 2.
    const struct {
        int failures, result;
    } cases[] = {{1, 0}, {2, 2}};
    for (const auto &c : cases) {
        Start(800, 600, 32);
        D3D8Hooks().failCreateDevice = c.failures;
        EXPECT_EQ(app->CreateDevice(nullptr), c.result);
        if (c.result == 0) {
            ASSERT_NE(app->m_pDevice, nullptr);
            EXPECT_EQ(app->m_PresentParams.BackBufferWidth, 640u);
            EXPECT_EQ(app->m_PresentParams.BackBufferHeight, 480u);
            // The mode list has no 16-bit 640 x 480, so safe mode does not depend on an enumerated
            // mode.
            EXPECT_EQ(app->m_PresentParams.BackBufferFormat, D3DFMT_R5G6B5);
            EXPECT_EQ(app->m_PresentParams.AutoDepthStencilFormat, D3DFMT_D16);
        } else {
            EXPECT_EQ(app->m_pDevice, nullptr);
        }
        g_TextureTable.ReleaseAll();
        app->ReleaseDevice();
        // ReleaseDevice also lets the Direct3D object go, even when no device was created.
        EXPECT_EQ(app->m_DeviceList.m_pD3D, nullptr);
        holder.reset();
        app = nullptr;
    }
}

TEST_F(DeviceCreateTest, LostDeviceSkipsFramesThenResetsAndSetsTheStatesAgain) {
    Start(640, 480, 32);
    ASSERT_EQ(app->CreateDevice(nullptr), 0);
    IDirect3DDevice8 *dev = app->m_pDevice;
    EXPECT_EQ(app->TestDevice(), 0);
    // Lighting is switched on by hand so that finding it off later proves the states were set
    // again.
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    app->m_bPresentParity = 0;
    // Two TestDevice calls report the loss, and the third finds the device ready for a reset.
    D3D8LoseDevice(dev, 2);
    EXPECT_EQ(app->TestDevice(), D3DERR_DEVICELOST);
    EXPECT_EQ(app->TestDevice(), D3DERR_DEVICELOST);
    EXPECT_EQ(app->m_bPresentParity, 0);
    EXPECT_EQ(app->TestDevice(), D3DERR_DEVICENOTRESET);  // reset now; this frame is still skipped
    // The flag stays 0 while the device is lost and becomes 1 only with the reset.
    EXPECT_EQ(app->m_bPresentParity, 1);
    EXPECT_EQ(app->TestDevice(), 0);
    EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(State(D3DRS_COLORVERTEX), DWORD(FALSE));
    D3DMATRIX proj;
    dev->GetTransform(D3DTS_PROJECTION, &proj);
    D3DXMATRIX want;
    // The matrix comparison is exact, so field of view, the aspect 640 / 480 = 4 / 3 and both
    // depth limits must all match.
    D3DXMatrixPerspectiveFovRH(&want, D3DX_PI / 4, 4.0f / 3.0f, 20.0f, 600.0f);
    EXPECT_TRUE(D3DXMATRIX(proj) == want);
    BOOL on = FALSE;
    EXPECT_EQ(dev->GetLightEnable(0, &on), D3D_OK);
    EXPECT_TRUE(on);
    D3DLIGHT8 light;
    dev->GetLight(0, &light);
    EXPECT_FLOAT_EQ(light.Direction.y, 1.0f);
    EXPECT_FLOAT_EQ(light.Ambient.r, 0.35f);
}
