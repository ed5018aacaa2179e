// The loading screen shown while the scene loads, the clock glyph textures from the glyph
// archive, and the clock and frames-per-second overlay drawn over every frame. Everything is
// drawn as screen quads through the framework's one 4-vertex buffer.
#include "shell/Overlay.h"

#include "archive/ArchiveReader.h"
#include "core/BufferPool.h"
#include "core/Resource.h"
#include "core/TextureTable.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "shell/SaverFramework.h"

#include "MediaPasswords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Puts up the loading picture and later draws the clock and frame rate as textured quads.
// DrawLoadingScreen has to run first, since it makes the quad buffer m_iQuadVB that DrawOverlayAt
// and DrawGlyph reuse. LoadDigitTextures fills m_DigitTextures in the order of this table, so a
// glyph number from ClockGlyphs or FpsGlyphs indexes both; the order must match the GLYPH_
// constants, such as digit_ddot at 10 for GLYPH_COLON. DrawOverlay supplies the local time as
// text, and DrawOverlayAt turns it into glyphs and draws them slot by slot.
const char *const g_DigitPictureNames[DIGIT_GLYPHS] = {
    "digit_0.JPG", "digit_1.JPG", "digit_2.JPG",    "digit_3.JPG",   "digit_4.JPG",
    "digit_5.JPG", "digit_6.JPG", "digit_7.JPG",    "digit_8.JPG",   "digit_9.JPG",
    "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG",
};

// Subtracting '0' also maps the colon, because ':' follows '9' in ASCII and so gives 10,
// GLYPH_COLON. The 12-hour style rewrites the hour and appends two letters: "00:05:09" becomes
// 12:05:09 AM, and "13:05:09" becomes 1:05:09 PM with slot 0 left at -1, so the other glyphs keep
// their places.
int ClockGlyphs(const char *hhmmss, bool style24h, int glyphs[CLOCK_SLOTS]) {
    for (int i = 0; i < CLOCK_SLOTS; ++i) glyphs[i] = -1;
    if (style24h) {
        for (int i = 0; i < 8; ++i) glyphs[i] = hhmmss[i] - '0';
        return 8;
    }
    const int hour = (hhmmss[0] - '0') * 10 + (hhmmss[1] - '0');
    const bool pm = hour >= 12;
    int shown = hour % 12;
    if (shown == 0) shown = 12;
    if (shown / 10 != 0) glyphs[0] = shown / 10;
    glyphs[1] = shown % 10;
    for (int i = 2; i < 8; ++i) glyphs[i] = hhmmss[i] - '0';
    glyphs[8] = pm ? GLYPH_P : GLYPH_A;
    glyphs[9] = GLYPH_M;
    return 10;
}

// The longest int text, -2147483648, has 11 characters, so it fits both arrays. Slots past the
// returned count are not written, so the caller must stop there.
int FpsGlyphs(int fps, int glyphs[FPS_SLOTS]) {
    char text[FPS_SLOTS + 1];
    const int n = std::snprintf(text, sizeof text, "%d", fps);
    for (int i = 0; i < n; ++i) {
        const int g = text[i] - '0';
        glyphs[i] = g < 0 ? GLYPH_DOT : g;
    }
    return n;
}

namespace {

// XYZRHW positions are already in screen space, so the camera and projection do not move these
// quads. The flags must agree with the layout of ScreenVertex.
constexpr DWORD kScreenFvf = 0x144;  // XYZRHW | DIFFUSE | TEX1
constexpr DWORD kOpaqueWhite = 0xFFFFFFFF;

// A texture from a CustomData resource at its own size, else at 128 x 128 in R5G6B5; null when
// neither works (the quad is then drawn untextured).
IDirect3DTexture8 *LoadScreenTexture(IDirect3DDevice8 *device, uint16_t id) {
    MemoryBlock block;
    OpenResource(block, "CustomData", id);
    IDirect3DTexture8 *texture = nullptr;
    if (!block.m_pData || block.m_uSize == 0) return nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, block.m_pData, UINT(block.m_uSize), D3DX_DEFAULT, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
        return texture;
    // The second attempt forces a small size and a 16-bit format, for a device that refuses the
    // picture's own.
    texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, block.m_pData, UINT(block.m_uSize), 128, 128, D3DX_DEFAULT, 0,
                                                      D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &texture)))
        return texture;
    return nullptr;
}

}  // namespace

HRESULT CSaverFramework::DrawLoadingScreen(IDirect3DDevice8 *device) {
    if (!device) return 0;
    m_iQuadVB = -1;
    g_BufferPool.NewVertexBuffer(m_iQuadVB, kScreenFvf, 4);
    if (BYTE *data = g_BufferPool.LockVertices(m_iQuadVB)) {
        // The positions are only placeholders, as WriteScreenQuad places the quad before each
        // draw. The corner order, bottom left, top left, bottom right, top right, suits a
        // two-triangle strip.
        const ScreenVertex corners[4] = {
            {0, 0, 0.99f, 1.0f, kOpaqueWhite, 0, 1},
            {0, 0, 0.99f, 1.0f, kOpaqueWhite, 0, 0},
            {0, 0, 0.99f, 1.0f, kOpaqueWhite, 1, 1},
            {0, 0, 0.99f, 1.0f, kOpaqueWhite, 1, 0},
        };
        std::memcpy(data, corners, sizeof corners);
        g_BufferPool.UnlockVertices(m_iQuadVB);
    }
    m_Log.Write("Load Not_table_alpha texture complete");

    // In load order: picture, caption (bottom right), bottom left, top left, top right.
    static constexpr uint16_t kIds[5] = {487, 490, 491, 493, 492};
    IDirect3DTexture8 *textures[5] = {};
    for (int i = 0; i < 5; ++i) textures[i] = LoadScreenTexture(device, kIds[i]);
    m_Log.Write("Load Loading Texture complete.");

    // The loading screen changes these four states and puts them back at the end.
    DWORD blend = 0, src = 0, dest = 0, alphaOp = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    device->GetRenderState(D3DRS_SRCBLEND, &src);
    device->GetRenderState(D3DRS_DESTBLEND, &dest);
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);

    // The same picture is drawn and presented twice, so two swapped buffers both end up holding
    // it. Two flips also bring m_bPresentParity back to its starting value.
    for (int pass = 0; pass < 2; ++pass) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
        device->BeginScene();
        D3DVIEWPORT8 viewport{};
        device->GetViewport(&viewport);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);

        g_BufferPool.WriteScreenQuad(m_iQuadVB, 0, 0, 1, 1, kOpaqueWhite, 0, 0, 1, 1);
        g_BufferPool.UseVertices(0, m_iQuadVB);
        device->SetTexture(0, textures[0]);
        // Needed in the second pass too, because the corner quads of the first pass left blending
        // on.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Quad positions and sizes are fractions of the screen, so a fixed pixel size is divided
        // by the viewport. At 1024 x 768, w is 0.25 and h about 0.167, which puts the caption at
        // (0.75, 0.833). An empty viewport gives 0 instead of a division by zero.
        const float w = viewport.Width ? 256.0f / float(viewport.Width) : 0;   // 256 pixels wide
        const float h = viewport.Height ? 128.0f / float(viewport.Height) : 0;  // 128 pixels high
        const struct {
            float x, y;
            int texture;
        } cornerQuads[4] = {{1 - w, 1 - h, 1}, {0, 1 - h, 2}, {0, 0, 3}, {1 - w, 0, 4}};
        for (const auto &q : cornerQuads) {
            g_BufferPool.WriteScreenQuad(m_iQuadVB, q.x, q.y, w, h, kOpaqueWhite, 0, 0, 1, 1);
            device->SetTexture(0, textures[q.texture]);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        }

        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->EndScene();
        m_bPresentParity = 1 - m_bPresentParity;
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    m_Log.Write("Draw Loading Screen complete.");

    // The device holds a reference to the bound texture, so it is unbound first; otherwise the
    // last one would outlive its Release.
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8 *&texture : textures)
        if (texture) {
            texture->Release();
            texture = nullptr;
        }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    device->SetRenderState(D3DRS_SRCBLEND, src);
    device->SetRenderState(D3DRS_DESTBLEND, dest);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    m_Log.Write("Unload Loading Data complete.");
    return 0;
}

HRESULT CSaverFramework::LoadDigitTextures(IDirect3DDevice8 *) {
    MemoryBlock block;
    OpenMediaResource(block, 452);
    for (int i = 0; i < DIGIT_GLYPHS; ++i) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "Digits\\%s", g_DigitPictureNames[i]);
        // Each entry is looked up from the start of the archive, whatever position the previous
        // extraction left.
        block.m_uOffset = 0;
        uint8_t *data = nullptr;
        uint32_t size = 0;
        // An entry that cannot be extracted leaves its texture slot as it was, and the loop goes
        // on with the next glyph. The extracted data belongs to this loop, which frees it once the
        // texture is loaded.
        if (ExtractArchiveFile(&data, &size, entry, &block, ORMINDALE_GLYPH_PASSWORD)) {
            m_DigitTextures[i] = g_TextureTable.LoadFromMemory(data, size, g_DigitPictureNames[i], "Digits\\");
            std::free(data);
        }
    }
    m_Log.Write("Load Digit textures complete");
    return 0;
}

// Draws the glyph twice from the same top left corner. The first quad, 7 percent larger,
// multiplies the screen by one minus the glyph's colour, so bright texels leave a dark shadow that
// shows at the right and below. The second adds the glyph in the digit colour, where black texels
// add nothing. The caller must have bound the quad buffer and turned blending on.
void CSaverFramework::DrawGlyph(IDirect3DDevice8 *device, int glyph, int slot, float x0, float y0) {
    const float x = x0 + float(slot) * m_fGlyphWidth * m_fGlyphSpacing;
    const DWORD color = D3DCOLOR_ARGB(255, m_DigitColor.r, m_DigitColor.g, m_DigitColor.b);
    g_TextureTable.Bind(0, m_DigitTextures[glyph]);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    g_BufferPool.WriteScreenQuad(m_iQuadVB, x, y0, 1.07f * m_fGlyphWidth, 1.07f * m_fGlyphHeight, kOpaqueWhite, 0, 0,
                                 1, 1);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_BufferPool.WriteScreenQuad(m_iQuadVB, x, y0, m_fGlyphWidth, m_fGlyphHeight, color, 0, 0, 1, 1);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

HRESULT CSaverFramework::DrawOverlay(IDirect3DDevice8 *device) {
    // This text stays in place when the local time cannot be had. The time is always passed on in
    // 24-hour form; ClockGlyphs converts it.
    char text[16] = "00:00:00";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return DrawOverlayAt(device, text);
}

HRESULT CSaverFramework::DrawOverlayAt(IDirect3DDevice8 *device, const char *hhmmss) {
    if (!device) return 0;
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    g_BufferPool.UseVertices(0, m_iQuadVB);

    if (m_Settings.m_bShowTime) {
        const bool style24h = m_Settings.m_bDigClock24H != 0;
        int glyphs[CLOCK_SLOTS];
        const int slots = ClockGlyphs(hhmmss, style24h, glyphs);
        // The 12-hour style has two more slots, so it starts two slots further left and both
        // styles end at the same right edge: slot 9 there falls where slot 7 does in the 24-hour
        // style.
        const float x0 = style24h ? m_fClockX : m_fClockX - 2 * m_fGlyphWidth * m_fGlyphSpacing;
        // The range check skips empty slots (-1) and keeps the index inside m_DigitTextures.
        for (int i = 0; i < slots; ++i)
            if (glyphs[i] >= 0 && glyphs[i] < DIGIT_GLYPHS) DrawGlyph(device, glyphs[i], i, x0, m_fClockY);
    }
    if (m_Settings.m_bShowFPS) {
        int glyphs[FPS_SLOTS];
        const int slots = FpsGlyphs(m_iFps, glyphs);
        for (int i = 0; i < slots; ++i)
            if (glyphs[i] >= 0 && glyphs[i] < DIGIT_GLYPHS) DrawGlyph(device, glyphs[i], i, m_fFpsX, m_fFpsY);
    }

    // These are fixed values, not the earlier ones. The blend factors stay as the last DrawGlyph
    // set them, so later blended drawing must set its own.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return 0;
}
