// The device's pictures: rendered offscreen, read back and compared with what Direct3D 8 draws
// for the same calls (pixel coverage, states, blending, lighting, projection, loss and reset).
#include <cmath>
#include "platform/d3dx8/d3dx8math.h"
#include "tests/d3d8/D3D8Fixture.h"

namespace {

// Draws small scenes through the fixture's device, reads the target back with Pixels and At, and
// compares chosen pixels or the whole image with values worked out beforehand. A test sets the
// states it depends on, draws between BeginScene and EndScene, and reads the picture after
// EndScene. Colours that come from a product or a blend go through ExpectColorNear, which allows
// for rounding. Where the last Release is checked for zero, the object is unbound first, because
// the device holds a reference to what is bound.
int Channel(DWORD c, int shift) { return int(c >> shift & 255); }
// Compares red, green and blue separately, so tol is a limit per channel and not on the packed
// number. The top byte is ignored.
void ExpectColorNear(DWORD got, DWORD want, int tol, const char *what) {
    for (int s : {16, 8, 0})
        EXPECT_NEAR(Channel(got, s), Channel(want, s), tol) << what << std::hex << " got " << got << " want " << want;
}

// Three packed floats, the layout D3DFVF_XYZ describes; sizeof is passed as the stride, so an
// added field would need a matching format flag.
struct Vtx3 {
    float x, y, z;
};
// Position first, then normal, the order that D3DFVF_XYZ | D3DFVF_NORMAL requires.
struct LitVtx {
    float x, y, z, nx, ny, nz;
};

}  // namespace

TEST_F(D3D8Test, ScreenQuadCoversExactlyItsPixels) {
    // Direct3D 8 puts pixel centres on whole coordinates, and a quad owns its left and top edges
    // but not its right and bottom ones. From 10 to 20 it covers pixels 10 to 19; from 10.5 to
    // 20.5 the first centre inside is 11 and the last is 20, hence the range [11, 21).
    struct Case {
        float x0, y0, x1, y1;
        UINT px0, py0, px1, py1;  // covered pixels [px0, px1) x [py0, py1)
    } cases[] = {
        {10, 8, 20, 16, 10, 8, 20, 16},
        {0, 0, 64, 48, 0, 0, 64, 48},
        {10.5f, 8.5f, 20.5f, 16.5f, 11, 9, 21, 17},
    };
    for (const Case &c : cases) {
        ClearBlack();
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        Quad(c.x0, c.y0, c.x1, c.y1, 0xFFFF0000);
        ASSERT_EQ(dev->EndScene(), D3D_OK);
        const auto px = Pixels();
        // The whole target is scanned, not just the quad's corners, so a stray pixel outside the
        // rectangle fails as surely as a hole inside it.
        for (UINT y = 0; y < kH; ++y)
            for (UINT x = 0; x < kW; ++x) {
                const bool inside = x >= c.px0 && x < c.px1 && y >= c.py0 && y < c.py1;
                ASSERT_EQ(At(px, x, y), inside ? 0xFF0000u : 0u) << "pixel " << x << "," << y << " of quad " << c.x0;
            }
    }
}

TEST_F(D3D8Test, DefaultStatesAreDirect3D8sAndComeBackAfterReset) {
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } rs[] = {{D3DRS_ZENABLE, D3DZB_TRUE},        {D3DRS_ZWRITEENABLE, TRUE},      {D3DRS_LIGHTING, TRUE},
              {D3DRS_CULLMODE, D3DCULL_CCW},      {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
              {D3DRS_DESTBLEND, D3DBLEND_ZERO},   {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
              {D3DRS_ALPHATESTENABLE, FALSE},     {D3DRS_COLORVERTEX, TRUE},       {D3DRS_SPECULARENABLE, FALSE},
              {D3DRS_FILLMODE, D3DFILL_SOLID},    {D3DRS_AMBIENT, 0},              {D3DRS_VERTEXBLEND, 0},
              {D3DRS_NORMALIZENORMALS, FALSE},    {D3DRS_SOFTWAREVERTEXPROCESSING, TRUE}};
    const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } tss[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE},     {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
               {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},   {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
               {0, D3DTSS_COLORARG2, D3DTA_CURRENT},     {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
               {0, D3DTSS_MINFILTER, D3DTEXF_POINT},     {3, D3DTSS_TEXCOORDINDEX, 3},
               {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},   {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}};
    // Pass 0 reads the states the fixture's device starts with, then spoils them. Pass 1 finds the
    // same values only if the Reset at the end of pass 0 put them back.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &c : rs) {
            // A value that no row of the table expects, so a getter that reports success without
            // writing anything is still caught.
            DWORD v = 12345;
            ASSERT_EQ(dev->GetRenderState(c.state, &v), D3D_OK);
            EXPECT_EQ(v, c.value) << "render state " << c.state << " pass " << pass;
            // One more than the default is enough to make the state differ. It can fall outside
            // the enum (D3DCMP_ALWAYS is 8, so 9 is written), and the return value is not checked.
            dev->SetRenderState(c.state, c.value + 1);
        }
        for (const auto &c : tss) {
            DWORD v = 12345;
            ASSERT_EQ(dev->GetTextureStageState(c.stage, c.type, &v), D3D_OK);
            EXPECT_EQ(v, c.value) << "stage " << c.stage << " state " << c.type << " pass " << pass;
            dev->SetTextureStageState(c.stage, c.type, c.value + 1);
        }
        ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    }
    // No transform is set in this test, so the world matrix is read as Reset leaves it.
    D3DMATRIX world;
    ASSERT_EQ(dev->GetTransform(D3DTS_WORLD, &world), D3D_OK);
    EXPECT_TRUE(D3DXMatrixIsIdentity(static_cast<D3DXMATRIX *>(&world)));
}

TEST_F(D3D8Test, CullModesCullByWindingOnScreen) {
    // Left triangle is clockwise on screen (y runs down), the right one counter-clockwise.
    const ScreenVtx tris[6] = {{4, 4, 0.5f, 1, 0xFF00FF00, 0, 0},  {28, 4, 0.5f, 1, 0xFF00FF00, 0, 0},
                               {4, 40, 0.5f, 1, 0xFF00FF00, 0, 0}, {36, 4, 0.5f, 1, 0xFF00FF00, 0, 0},
                               {36, 40, 0.5f, 1, 0xFF00FF00, 0, 0}, {60, 4, 0.5f, 1, 0xFF00FF00, 0, 0}};
    // The cull mode names the winding that is thrown away: D3DCULL_CCW removes the
    // counter-clockwise right triangle and keeps the left one.
    const struct {
        DWORD cull;
        bool left, right;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const auto &c : cases) {
        ClearBlack();
        dev->BeginScene();
        dev->SetRenderState(D3DRS_CULLMODE, c.cull);
        dev->SetVertexShader(kScreenFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tris, sizeof(ScreenVtx)), D3D_OK);
        dev->EndScene();
        const auto px = Pixels();
        // Both probes sit well inside their triangles. For the left one, (8 - 4) / 24 + (8 - 4) /
        // 36 is about 0.28, and the slanted edge is where that sum reaches 1; the right probe is
        // the same point moved by 32 pixels.
        EXPECT_EQ(At(px, 8, 8) != 0, c.left) << "cull " << c.cull;
        EXPECT_EQ(At(px, 40, 8) != 0, c.right) << "cull " << c.cull;
    }
}

TEST_F(D3D8Test, TexturedQuadModulatesWithDiffuseAndTopRowIsVZero) {
    // 2 x 2 texture: top row red, green; bottom row blue, white.
    IDirect3DTexture8 *tex = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ClearBlack();
    dev->BeginScene();
    dev->SetTexture(0, tex);
    // The colour operation stays at its default, modulate, so the result is texel times vertex
    // colour. Red 0xFF times 0x80 over 0xFF gives 0x80, which is why the expected colours are the
    // texels at half strength.
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Quad(0, 0, 64, 48, 0xFF808080);
    dev->EndScene();
    const auto px = Pixels();
    // With the default point filter each quadrant is one flat texel. The probes keep clear of the
    // borders at x = 32 and y = 24, and a picture flipped top to bottom would swap red with blue.
    ExpectColorNear(At(px, 10, 10), 0x800000, 2, "top left");
    ExpectColorNear(At(px, 50, 10), 0x008000, 2, "top right");
    ExpectColorNear(At(px, 10, 40), 0x000080, 2, "bottom left");
    ExpectColorNear(At(px, 50, 40), 0x808080, 2, "bottom right");
    // The binding counts as a reference, so the Release below could not reach zero while the
    // texture was still set.
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(D3D8Test, AlphaTestAt170DiscardsLowerAlpha) {
    IDirect3DTexture8 *tex = MakeTexture(2, 1, {0xA0FFFFFF, 0xB4FFFFFF});  // alpha 160 | 180
    ClearBlack();
    dev->BeginScene();
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 170);
    // The test keeps a pixel when its alpha is at least the reference: 160 fails against 170 and
    // 180 passes. The alpha comes from the texture, as the default alpha operation selects its
    // first argument.
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dev->SetTexture(0, tex);
    Quad(0, 0, 64, 48, 0xFFFFFFFF, 0.5f);
    // Depth: the discarded half wrote no depth, so a farther quad still shows there.
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetTexture(0, nullptr);
    Quad(0, 0, 64, 48, 0xFF0000FF, 0.7f);
    dev->EndScene();
    const auto px = Pixels();
    // On the left nothing was written at 0.5, so the blue quad at 0.7 shows. On the right the
    // white quad left 0.5 in the depth buffer, and 0.7 is not less than or equal to it.
    EXPECT_EQ(At(px, 10, 20), 0x0000FFu);
    EXPECT_EQ(At(px, 50, 20), 0xFFFFFFu);
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(D3D8Test, BlendModesOfTheScene) {
    const DWORD dst = 0xFF4080C0;
    // The first row, traced: source alpha 0x80 is about 0.502, so red is 255 * 0.502 + 64 * 0.498
    // = 160 (0xA0), green is 128 * 0.498 = 64 (0x40) and blue is 192 * 0.498 = 96 (0x60). In the
    // second row 0x80 times 0x80 gives 0x40, and blue 0xC0 + 0x40 passes the top and is held at
    // 0xFF.
    const struct {
        DWORD src, dest, color, expect;
    } cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, 0xA04060},  // src*a + dst*(1-a)
        {D3DBLEND_SRCCOLOR, D3DBLEND_ONE, 0xFF808080, 0x80C0FF},          // src*src + dst, saturated
        {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0xFF808080, 0x6080A0},  // src*src + dst*(1-src)
        {D3DBLEND_SRCCOLOR, D3DBLEND_DESTCOLOR, 0xFF808080, 0x5080D0},    // src*src + dst*dst
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0xFF808080, 0x204060},      // dst*(1-src)
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x80404040, 0x60A0E0},          // src*a + dst
    };
    for (const auto &c : cases) {
        // The target is cleared to dst because that colour is the other half of the blend. Depth
        // is not cleared here, and with the depth test off below its contents do not matter.
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, dst, 1.0f, 0), D3D_OK);
        dev->BeginScene();
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dest);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        // No texture is bound, so the source alpha must come from the vertex colour; the SRCALPHA
        // rows depend on it.
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        Quad(0, 0, 64, 48, c.color);
        dev->EndScene();
        const auto px = Pixels();
        ExpectColorNear(At(px, 30, 20), c.expect, 3, "blend");
    }
}

TEST_F(D3D8Test, DirectionalLightAndMaterialLightATriangle) {
    // Identity transforms: positions are clip coordinates. Normal faces -z, the light travels +z.
    const LitVtx tri[3] = {{-1, -1, 0.5f, 0, 0, -1}, {-1, 3, 0.5f, 0, 0, -1}, {3, -1, 0.5f, 0, 0, -1}};
    D3DMATERIAL8 mat{};
    mat.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    mat.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    // The normal faces straight against the light, so the cosine is 1 and the diffuse part is
    // material times light: 1, 0.5, 0.25 gives FF 80 40. The ambient row adds 0x20 to each
    // channel: 0x80 becomes 0xA0, 0x40 becomes 0x60 and red stays saturated. Half the light gives
    // 80 40 20.
    const struct {
        DWORD ambient;
        float lightScale;
        DWORD expect;
    } cases[] = {{0, 1.0f, 0xFF8040}, {0x00202020, 1.0f, 0xFFA060}, {0, 0.5f, 0x804020}};
    for (const auto &c : cases) {
        ClearBlack();
        dev->BeginScene();
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRS_AMBIENT, c.ambient);
        // Only the diffuse part varies. The light's own ambient stays zero from the initialiser,
        // so ambient reaches the result through the render state alone.
        light.Diffuse = {c.lightScale, c.lightScale, c.lightScale, 1};
        ASSERT_EQ(dev->SetLight(0, &light), D3D_OK);
        ASSERT_EQ(dev->LightEnable(0, TRUE), D3D_OK);
        ASSERT_EQ(dev->SetMaterial(&mat), D3D_OK);
        // Selecting the second argument passes the lit colour through untouched, so no texture is
        // needed. D3DRS_LIGHTING is not set because it is on by default.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(LitVtx)), D3D_OK);
        dev->EndScene();
        const auto px = Pixels();
        ExpectColorNear(At(px, 32, 24), c.expect, 2, "lit");
    }
}

TEST_F(D3D8Test, DepthTestAndDepthWritesOff) {
    // Row one: the far quad at 0.8 fails against the stored 0.2 and red stays. Row two: the near
    // quad leaves no depth behind, so green passes. Row three: depth was stored, but with the test
    // off the later draw wins.
    const struct {
        BOOL zwriteFirst, zenableSecond;
        DWORD expect;
    } cases[] = {{TRUE, TRUE, 0xFF0000}, {FALSE, TRUE, 0x00FF00}, {TRUE, FALSE, 0x00FF00}};
    for (const auto &c : cases) {
        ClearBlack();
        dev->BeginScene();
        dev->SetRenderState(D3DRS_ZENABLE, TRUE);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, c.zwriteFirst);
        Quad(0, 0, 64, 48, 0xFFFF0000, 0.2f);  // near
        // Writes go back on before the second quad, so the two draws differ only in what the table
        // varies.
        dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        dev->SetRenderState(D3DRS_ZENABLE, c.zenableSecond);
        Quad(0, 0, 64, 48, 0xFF00FF00, 0.8f);  // far
        dev->EndScene();
        EXPECT_EQ(At(Pixels(), 30, 20), c.expect);
    }
}

TEST_F(D3D8Test, LeftHandedViewWithRightHandedProjectionLandsWhereDirect3DPutsIt) {
    const D3DXVECTOR3 eye(-10.0f, -138.308f, -14.0f), dir(0, -100, 0), up(0, 0, 1);
    // The look-at needs a point, not a direction, so the direction is added to the eye.
    const D3DXVECTOR3 at = eye + dir;
    D3DXMATRIX view, proj;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // A left-handed view puts points beyond the target at positive z, while this projection takes
    // w from minus z. What becomes visible is therefore the side behind the eye, away from at.
    D3DXMatrixPerspectiveFovRH(&proj, D3DX_PI / 4, 4.0f / 3.0f, 20.0f, 600.0f);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    // A small square in the plane y = 0 around (5, 0, 0): ahead of the eye on the +y side.
    const D3DXVECTOR3 centre(5.0f, 0.0f, 0.0f);
    // Strip order, zigzag from the left pair to the right pair. On a 64 x 48 target the square is
    // only about 0.84 pixel wide and covers the centre of pixel (38, 18); a smaller or shifted one
    // could miss every centre.
    const Vtx3 quad[4] = {{4, 0, -1}, {4, 0, 1}, {6, 0, -1}, {6, 0, 1}};
    ClearBlack();
    dev->BeginScene();
    // With lighting off and no colour in the vertex format, Direct3D uses white for the vertices,
    // hence the 0xFFFFFF looked for below.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetVertexShader(D3DFVF_XYZ);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vtx3)), D3D_OK);
    dev->EndScene();
    // Where Direct3D puts the centre: row vector times view times projection, divide, viewport.
    const D3DXMATRIX vp = view * proj;
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &centre, &vp);
    ASSERT_GT(clip.w, 0.0f);
    // For a 64 x 48 target: relative to the eye the centre is 15 right, 14 up and 138.308 away.
    // With scales of about 1.811 and 2.414 that gives 0.196 and 0.244 after the divide, so px is
    // about 38.3 and py about 18.1. The y term is subtracted because rows run downwards.
    const float px = (clip.x / clip.w + 1.0f) * 0.5f * kW, py = (1.0f - clip.y / clip.w) * 0.5f * kH;
    // x to the right and z up: the centre is right of the middle and above it (the eye is at z -14).
    EXPECT_GT(px, kW / 2.0f);
    EXPECT_LT(py, kH / 2.0f);
    const auto pixels = Pixels();
    EXPECT_EQ(At(pixels, UINT(px), UINT(py)), 0xFFFFFFu);
    EXPECT_EQ(At(pixels, UINT(kW - 1 - px), UINT(py)), 0u);  // its mirror image stays black
    // Black here means that the picture was not turned upside down, as the line above does for
    // left and right.
    EXPECT_EQ(At(pixels, UINT(px), UINT(kH - 1 - py)), 0u);
}

TEST_F(D3D8Test, VertexBlendingMixesTwoWorldMatrices) {
    // Position followed by one weight, the layout D3DFVF_XYZB1 describes. The second weight is not
    // stored: Direct3D takes it as 1 - w0.
    struct BlendVtx {
        float x, y, z, w0;
    };
    // A thin triangle near x = -0.5; world 1 moves it by +1 in x. Weight w0 on world 0.
    D3DXMATRIX w0, w1;
    D3DXMatrixIdentity(&w0);
    D3DXMatrixTranslation(&w1, 1.0f, 0.0f, 0.0f);
    dev->SetTransform(D3DTS_WORLDMATRIX(0), &w0);
    dev->SetTransform(D3DTS_WORLDMATRIX(1), &w1);
    // World 0 leaves a point alone and world 1 adds 1 to x, so the blend moves it by 1 - w0. From
    // -0.5, a weight of 1 gives -0.5, a weight of 0 gives 0.5 and a weight of 0.5 gives 0.
    const struct {
        float weight;
        float expectX;  // clip x of the triangle's centre
    } cases[] = {{1.0f, -0.5f}, {0.0f, 0.5f}, {0.5f, 0.0f}};
    for (const auto &c : cases) {
        const BlendVtx tri[3] = {{-0.55f, -0.2f, 0.5f, c.weight}, {-0.55f, 0.2f, 0.5f, c.weight},
                                 {-0.45f, 0.0f, 0.5f, c.weight}};
        ClearBlack();
        dev->BeginScene();
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // One weight means two matrices; the state and the single weight in the vertex format must
        // agree.
        dev->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
        dev->SetVertexShader(D3DFVF_XYZB1);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(BlendVtx)), D3D_OK);
        dev->EndScene();
        // The probe sits 0.02 left of the centre, towards the triangle's wide side. For weight 1
        // and a width of 64 it is (-0.52 + 1) * 0.5 * 64 = 15.36, so column 15, inside a triangle
        // that runs from 14.4 to 17.6.
        const UINT x = UINT((c.expectX - 0.02f + 1.0f) * 0.5f * kW);
        EXPECT_EQ(At(Pixels(), x, kH / 2), 0xFFFFFFu) << "weight " << c.weight;
    }
}

TEST_F(D3D8Test, EachDrawSeesTheBufferAsItWasAtTheCall) {
    IDirect3DVertexBuffer8 *vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(ScreenVtx), D3DUSAGE_WRITEONLY, kScreenFvf, D3DPOOL_MANAGED, &vb),
              D3D_OK);
    // Refills the whole buffer with a strip 16 pixels wide starting at x0. The lock flags are 0,
    // so the second call overwrites memory that an earlier draw in the same scene has used.
    auto write = [&](float x0, DWORD color) {
        BYTE *p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
        const ScreenVtx v[4] = {{x0, 48, 0.5f, 1, color, 0, 1}, {x0, 0, 0.5f, 1, color, 0, 0},
                                {x0 + 16, 48, 0.5f, 1, color, 1, 1}, {x0 + 16, 0, 0.5f, 1, color, 1, 0}};
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
    };
    ClearBlack();
    dev->BeginScene();
    dev->SetVertexShader(kScreenFvf);
    dev->SetStreamSource(0, vb, sizeof(ScreenVtx));
    write(0, 0xFFFF0000);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    write(32, 0xFF00FF00);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // A strip of two triangles needs four vertices. Starting at 1 it would read vertices 1 to 4,
    // and the buffer ends at 3.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);  // past the end
    dev->EndScene();
    const auto px = Pixels();
    // Red survives at x = 8 only if the first draw used the contents it was issued with. Had both
    // draws read the final contents, this column would be black.
    EXPECT_EQ(At(px, 8, 20), 0xFF0000u);
    EXPECT_EQ(At(px, 40, 20), 0x00FF00u);
    dev->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(D3D8Test, RefusesWhatItCannotHonour) {
    // Texture stages run from 0 to 7, so 8 is the first index out of range.
    EXPECT_EQ(dev->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
    const ScreenVtx v[3] = {};
    const WORD bad[3] = {0, 1, 3};  // index 3 is beyond the three vertices given
    dev->SetVertexShader(kScreenFvf);
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, bad, D3DFMT_INDEX16, v, sizeof(ScreenVtx)),
              D3DERR_INVALIDCALL);
    // With shader 0 there is no vertex format to read the data by, so the same kind of draw must
    // be refused even though the vertex count is right.
    dev->SetVertexShader(0);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVtx)), D3DERR_INVALIDCALL);
    IDirect3DTexture8 *t = nullptr;
    EXPECT_EQ(dev->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
    // A refused creation leaves the pointer null, so there is nothing to release.
    EXPECT_EQ(t, nullptr);
}

TEST_F(D3D8Test, LossThenResetKeepsManagedTextures) {
    IDirect3DTexture8 *tex = MakeTexture(1, 1, {0xFF20C040});
    // Binds the texture on each call, so the second use does not rely on a binding that lasts
    // through Reset. The texels are never written again, so the colour seen after Reset is the
    // content that was kept.
    auto draw = [&] {
        ClearBlack();
        dev->BeginScene();
        dev->SetTexture(0, tex);
        Quad(0, 0, 64, 48, 0xFFFFFFFF);
        dev->EndScene();
        return At(Pixels(), 30, 20);
    };
    EXPECT_EQ(draw(), 0x20C040u);
    // Moves one state off its default, so that the check after Reset can tell restored from merely
    // unchanged.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The 2 is used up by calls to TestCooperativeLevel: the first two report the device lost and
    // the third reports that it can be reset. The Present and Reset in between fail without using
    // up a count, so adding or removing a poll shifts the sequence.
    D3D8LoseDevice(dev, 2);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);  // not while the loss lasts
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    DWORD lighting = 0;
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(TRUE));
    EXPECT_EQ(draw(), 0x20C040u);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(D3D8Test, ReferenceCountsAndGammaRamp) {
    EXPECT_EQ(d3d->AddRef(), 3u);  // ours, the device's, this one
    EXPECT_EQ(d3d->Release(), 2u);
    IDirect3DTexture8 *tex = MakeTexture(1, 1, {0});
    EXPECT_EQ(dev->SetTexture(0, tex), D3D_OK);
    // One reference from creation, one from the binding and this one make 3.
    EXPECT_EQ(tex->AddRef(), 3u);
    EXPECT_EQ(tex->Release(), 2u);
    dev->SetTexture(0, nullptr);
    D3DGAMMARAMP ramp, back;
    // The lowest entry is 65355 - 106 * 255 = 38325 and the highest is 65355, so the whole ramp
    // fits in a WORD. The two values read back below are its ends.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(65355 - 106 * (255 - i));
    dev->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
    dev->GetGammaRamp(&back);
    EXPECT_EQ(back.red[0], 38325);
    EXPECT_EQ(back.blue[255], 65355);
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(D3D8Test, CameraSpaceNormalsPickTheSphereMapTexel) {
    // Quadrants: top left red, top right green, bottom left blue, bottom right white.
    IDirect3DTexture8 *tex = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    // Texture coordinates are row vectors here too: u = 0.5 * nx + 0.5 and v = -0.5 * ny + 0.5,
    // with the offset in the fourth row. The minus sign makes an upward normal pick the top row. A
    // normal of (0.6, 0.6) gives (0.8, 0.2), the top right texel, green.
    const D3DMATRIX sphere = {{{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}}};
    const struct {
        float nx, ny;
        DWORD expect;
    } cases[] = {{0.6f, 0.6f, 0x00FF00}, {-0.6f, 0.6f, 0xFF0000}, {-0.6f, -0.6f, 0x0000FF}, {0.6f, -0.6f, 0xFFFFFF}};
    for (const auto &c : cases) {
        const LitVtx tri[3] = {{-1, -1, 0.5f, c.nx, c.ny, -0.5f}, {-1, 3, 0.5f, c.nx, c.ny, -0.5f},
                               {3, -1, 0.5f, c.nx, c.ny, -0.5f}};
        ClearBlack();
        dev->BeginScene();
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetTexture(0, tex);
        dev->SetTransform(D3DTS_TEXTURE0, &sphere);
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        // The coordinates are generated from the normal, so the vertex needs none. The view and
        // world matrices are left at identity, which makes the camera-space normal equal to the
        // one in the vertex.
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
        dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(LitVtx)), D3D_OK);
        dev->EndScene();
        EXPECT_EQ(At(Pixels(), 32, 24), c.expect) << c.nx << "," << c.ny;
    }
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(D3D8Test, MultisampledBackBufferSmoothsEdges) {
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_3_SAMPLES),
              D3DERR_NOTAVAILABLE);
    const struct {
        D3DMULTISAMPLE_TYPE type;
        bool partial;
    } cases[] = {{D3DMULTISAMPLE_NONE, false}, {D3DMULTISAMPLE_4_SAMPLES, true}};
    for (const auto &c : cases) {
        ASSERT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, c.type), D3D_OK);
        pp.MultiSampleType = c.type;
        // The sample count takes effect through Reset, which also returns the render states to
        // their defaults, so culling is switched off again in each round.
        ASSERT_EQ(dev->Reset(&pp), D3D_OK);
        // Two of the edges are slanted and cut through pixels. The area is 43 * 58 / 2 = 1247
        // pixels, far above the 200 full ones asked for.
        const ScreenVtx tri[3] = {{2, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {60, 13, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                  {2, 45, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
        ClearBlack();
        dev->BeginScene();
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetVertexShader(kScreenFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ScreenVtx)), D3D_OK);
        dev->EndScene();
        int partial = 0, full = 0;
        for (DWORD p : Pixels()) {
            const DWORD g = p >> 8 & 255;
            // White on black leaves 0 or 255 unless samples within a pixel were averaged, so a
            // value in between marks a partly covered pixel. One channel is enough because the
            // colours are grey.
            partial += g > 0 && g < 255;
            full += g == 255;
        }
        EXPECT_GT(full, 200);
        EXPECT_EQ(partial > 0, c.partial) << "samples " << c.type;
    }
}
