// The clock and frames-per-second glyph layout, and the loading screen, the glyph textures and
// the overlay drawn on the Direct3D stand-in with the program's own resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "core/BufferPool.h"
#include "core/Resource.h"
#include "core/TextureTable.h"
#include "platform/d3d8/d3d8hooks.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "shell/Overlay.h"
#include "shell/SaverApp.h"

// The return value counts the slots the style uses, 8 for 24 hours and 10 for 12 hours with its
// two letters, while the array always has CLOCK_SLOTS entries and -1 marks an empty one. For
// "13:07:45" in 12-hour style, 13 becomes 1, slot 0 stays empty because the hour has one digit,
// and P and M follow the seconds.
TEST(ClockGlyphs, BothStylesPutEachGlyphInItsSlot) {
    const int E = -1, C = GLYPH_COLON, A = GLYPH_A, P = GLYPH_P, M = GLYPH_M;
    // The 12-hour rows pin the edges of the day: hour 00 reads 12 AM, 12 stays 12 PM, and 11:59:59
    // is still AM. A one-digit hour keeps its zero only in the 24-hour style.
    const struct {
        const char *time;
        bool style24h;
        int slots;
        int glyphs[CLOCK_SLOTS];
    } cases[] = {
        {"09:05:03", true, 8, {0, 9, C, 0, 5, C, 0, 3, E, E}},
        {"23:59:59", true, 8, {2, 3, C, 5, 9, C, 5, 9, E, E}},
        {"00:30:00", false, 10, {1, 2, C, 3, 0, C, 0, 0, A, M}},
        {"13:07:45", false, 10, {E, 1, C, 0, 7, C, 4, 5, P, M}},
        {"12:00:00", false, 10, {1, 2, C, 0, 0, C, 0, 0, P, M}},
        {"22:10:00", false, 10, {1, 0, C, 1, 0, C, 0, 0, P, M}},
        {"11:59:59", false, 10, {1, 1, C, 5, 9, C, 5, 9, A, M}},
        {"01:00:00", false, 10, {E, 1, C, 0, 0, C, 0, 0, A, M}},
    };
    for (const auto &c : cases) {
        // The array starts uninitialised and is compared over its full length, so ClockGlyphs must
        // also write -1 into the slots it does not use.
        int glyphs[CLOCK_SLOTS];
        ASSERT_EQ(ClockGlyphs(c.time, c.style24h, glyphs), c.slots) << c.time;
        for (int i = 0; i < CLOCK_SLOTS; ++i) EXPECT_EQ(glyphs[i], c.glyphs[i]) << c.time << " slot " << i;
    }
}

// A minus sign has no glyph of its own, so -5 is expected as the dot followed by 5.
TEST(FpsGlyphs, OneGlyphPerCharacterAndTheDotBelowZero) {
    const struct {
        int fps;
        std::vector<int> glyphs;
    } cases[] = {{0, {0}}, {123, {1, 2, 3}}, {60, {6, 0}}, {-5, {GLYPH_DOT, 5}}, {1000, {1, 0, 0, 0}}};
    for (const auto &c : cases) {
        // Only the first n entries are defined after the call. Building a vector from them makes a
        // wrong count fail as well as a wrong glyph.
        int glyphs[FPS_SLOTS];
        const int n = FpsGlyphs(c.fps, glyphs);
        EXPECT_EQ(std::vector<int>(glyphs, glyphs + n), c.glyphs) << c.fps;
    }
}

namespace {

class OverlayDeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kW = 640, kH = 480;
    std::optional<CSaverApp> holder;  // the framework is not deleted through a base pointer
    // Points into holder, so it is valid only from the emplace in SetUp to the reset in TearDown.
    CSaverApp *app = nullptr;

    void SetUp() override {
        D3D8ResetHooks();
        // With a single mode on offer, the mode selection cannot land on another size, and the
        // pixel arithmetic below can rely on kW and kH.
        D3D8Hooks().modes = {{kW, kH, 60, D3DFMT_X8R8G8B8}};
        app = &holder.emplace();
        app->InitApp();
        ASSERT_EQ(app->EnumerateDevices(), 0);
        // The settings have to match the one offered mode, and they must be in place before the
        // mode is selected and the device created.
        app->m_Settings.m_iWidth = kW, app->m_Settings.m_iHeight = kH, app->m_Settings.m_iBitCount = 32;
        app->m_Settings.m_iFSAA = 0;
        app->m_Settings.m_bUseDesktopSettings = 0;
        app->m_Settings.m_byGamma = 100;
        app->SelectDisplayMode();
        ASSERT_EQ(app->CreateDevice(nullptr), 0);
        ASSERT_NE(app->m_pDevice, nullptr);
    }
    void TearDown() override {
        // The table is global and its textures belong to this device, so it is emptied while the
        // device still exists. Otherwise the next test would find entries of a device that is
        // gone.
        g_TextureTable.ReleaseAll();
        app->ReleaseDevice();
        holder.reset();
        D3D8ResetHooks();
    }
    // Returns the back buffer row by row, so pixel (x, y) is at y * kW + x. The checks are EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value.
    std::vector<DWORD> Pixels() {
        std::vector<DWORD> px;
        UINT w = 0, h = 0;
        EXPECT_TRUE(D3D8ReadBackBuffer(app->m_pDevice, px, w, h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        return px;
    }
    // Lit pixels (any channel above 40) in the rectangle of viewport fractions [x0, x1) x [y0, y1).
    static int Lit(const std::vector<DWORD> &px, float x0, float y0, float x1, float y1) {
        int n = 0;
        // The start is rounded to the nearest pixel and the end is cut off, then limited to the
        // screen. The clock row, 0.92 to about 0.988 of 480, thus covers rows 442 to 473.
        for (UINT y = UINT(y0 * kH + 0.5f); y < UINT(y1 * kH) && y < kH; ++y)
            for (UINT x = UINT(x0 * kW + 0.5f); x < UINT(x1 * kW) && x < kW; ++x) {
                const DWORD c = px[size_t(y) * kW + x];
                if (((c >> 16) & 255) > 40 || ((c >> 8) & 255) > 40 || (c & 255) > 40) ++n;
            }
        return n;
    }
    std::vector<DWORD> DrawOverlayFrame(const char *time) {
        IDirect3DDevice8 *dev = app->m_pDevice;
        // Clearing to black first means that every lit pixel counted later was drawn by the
        // overlay, and that nothing remains from the previous case.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        dev->BeginScene();
        EXPECT_EQ(app->DrawOverlayAt(dev, time), 0);
        dev->EndScene();
        return Pixels();
    }
};

}  // namespace

TEST_F(OverlayDeviceTest, LoadingScreenShowsThePictureAndRestoresTheStates) {
    // The full-screen picture, decoded on its own, against the presented image at a few points.
    MemoryBlock block;
    OpenResource(block, "CustomData", 487);
    ASSERT_NE(block.m_pData, nullptr);
    IDirect3DTexture8 *picture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(app->m_pDevice, block.m_pData, block.m_uSize, 0, 0, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_NONE, 0, nullptr, nullptr, &picture),
              D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(picture->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Nothing is drawn in this test itself: the image read here was left by the device steps in
    // SetUp.
    const std::vector<DWORD> px = Pixels();
    const struct {
        float x, y;
    } points[] = {{0.5f, 0.5f}, {0.3f, 0.4f}, {0.6f, 0.3f}, {0.25f, 0.6f}};
    for (const auto &p : points) {
        // The pitch is in bytes, so dividing by 4 gives the row length in texels. The texture is
        // addressed as 512 x 512 and the screen as 640 x 480, so the point (0.5, 0.5) compares
        // texel (256, 256) with pixel (320, 240).
        const DWORD texel = static_cast<const DWORD *>(
            r.pBits)[size_t(p.y * 512) * (r.Pitch / 4) + size_t(p.x * 512)];
        const DWORD pixel = px[size_t(p.y * kH) * kW + size_t(p.x * kW)];
        // Blue, green and red are compared and alpha is left out. The tolerance of 40 leaves room
        // for the change of size between texture and screen.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((pixel >> shift) & 255), int((texel >> shift) & 255), 40) << p.x << "," << p.y;
    }
    picture->UnlockRect(0);
    picture->Release();

    EXPECT_GE(app->m_iQuadVB, 0);
    DWORD v = 0;
    app->m_pDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, DWORD(FALSE));
    app->m_pDevice->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, DWORD(TRUE));
}

TEST_F(OverlayDeviceTest, GlyphsComeFromTheArchiveAndTheClockAndCounterDrawWhereTheyBelong) {
    ASSERT_EQ(app->LoadDigitTextures(app->m_pDevice), 0);
    for (int i = 0; i < DIGIT_GLYPHS; ++i) {
        // This must be fatal, since the index is used on the next line to reach into the table.
        ASSERT_GE(app->m_DigitTextures[i].m_iIndex, 0) << g_DigitPictureNames[i];
        EXPECT_NE(g_TextureTable.m_Entries[app->m_DigitTextures[i].m_iIndex].m_pTexture, nullptr);
    }
    // One step is 0.03713 of the width, about 24 pixels, which is less than the 0.047 of a glyph,
    // so neighbouring glyph quads overlap.
    const float step = 0.047f * 0.79f;  // the application's glyph step
    const float top = 0.92f, bottom = 0.92f + 1.07f * 0.06375f;
    // The 12-hour clock starts two steps left of 0.69 and has two more slots, so both styles end
    // in the same place, at 0.69 + 7 * step. An empty first slot, as for 13:07:45, moves the first
    // lit one a step to the right. Without a clock, firstX is 1.0 and the dark band spans the rest
    // of the row.
    const struct {
        const char *time;
        uint8_t style24h, showTime, showFps;
        int fps;
        float firstX;      // left edge of the clock's first drawn slot
        float emptyLeft;   // band left of it that must stay dark, from here to firstX
        int fpsGlyphs;     // glyphs of the counter
    } cases[] = {
        {"09:05:03", 1, 1, 0, 0, 0.69f, 0.40f, 0},
        {"13:07:45", 0, 1, 1, 0, 0.69f - step, 0.40f, 1},
        {"00:30:00", 0, 1, 1, 123, 0.69f - 2 * step, 0.40f, 3},
        {"00:30:00", 0, 0, 1, 42, 1.0f, 0.40f, 2},
    };
    for (const auto &c : cases) {
        app->m_Settings.m_bDigClock24H = c.style24h;
        app->m_Settings.m_bShowTime = c.showTime;
        app->m_Settings.m_bShowFPS = c.showFps;
        app->m_iFps = c.fps;
        const std::vector<DWORD> px = DrawOverlayFrame(c.time);
        SCOPED_TRACE(c.time);
        // The clock row: dark left of the first slot, lit in the first and the last slot.
        EXPECT_EQ(Lit(px, c.emptyLeft, top, c.firstX - 0.002f, bottom), 0);
        if (c.showTime) {
            // The threshold only asks that something clearly visible is there, as the exact count
            // depends on the glyph pictures.
            EXPECT_GT(Lit(px, c.firstX, top, c.firstX + step, bottom), 20);
            EXPECT_GT(Lit(px, 0.69f + 7 * step, top, 0.69f + 7 * step + 0.047f, bottom), 20);
            EXPECT_EQ(Lit(px, 0.69f + 7 * step + 1.07f * 0.047f + 0.004f, top, 1.0f, bottom), 0) << "ends near 1.0";
        } else {
            EXPECT_EQ(Lit(px, 0.40f, top, 1.0f, bottom), 0);
        }
        // The counter: lit in each of its slots, dark after the last.
        for (int i = 0; i < c.fpsGlyphs; ++i)
            EXPECT_GT(Lit(px, 0.01f + i * step, 0.01f, 0.01f + (i + 1) * step, 0.01f + 0.06375f), 20) << i;
        // The band starts beyond the full width of a glyph plus a small margin. With three glyphs
        // that is about 0.176, column 112.
        EXPECT_EQ(Lit(px, 0.01f + c.fpsGlyphs * step + 0.047f * 1.07f + 0.004f, 0.0f, 0.5f, 0.2f), 0);
        // Nothing between the counter and the clock.
        EXPECT_EQ(Lit(px, 0.0f, 0.2f, 1.0f, 0.9f), 0);
    }
}
