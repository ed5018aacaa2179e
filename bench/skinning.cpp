// Advancing and drawing a skinned model of 2 000 vertices and 30 bones each frame: the key
// interpolation, the frame matrices, the bone transforms and the subset draws, against a device
// that only records what it is asked (so the figure is the model's own work, not the renderer's).
#include "scene/AnimatedModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

// Keeps the transforms it is given and counts the rest.
class RecordingDevice final : public IDirect3DDevice8 {
public:
    // The matrices start as identity, so GetTransform has a defined answer even before a world
    // matrix is set.
    RecordingDevice() {
        for (D3DXMATRIX &m : m_World) D3DXMatrixIdentity(&m);
    }
    // The device is a local of BM_SkinnedFrame, so references are not counted and Release deletes
    // nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT TestCooperativeLevel() override { ++m_uCalls; return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D8 **ppD3D8) override { ++m_uCalls; return D3D_OK; }
    // Four blend matrices match the size of m_World. The other capabilities stay zero, among them
    // the highest matrix index, which tells the caller that indexed blending is not available.
    HRESULT GetDeviceCaps(D3DCAPS8 *pCaps) override { *pCaps = {}; pCaps->MaxVertexBlendMatrices = 4; return D3D_OK; }
    HRESULT GetDisplayMode(D3DDISPLAYMODE *pMode) override { ++m_uCalls; return D3D_OK; }
    HRESULT Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) override { ++m_uCalls; return D3D_OK; }
    HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride, const void *pDirtyRegion) override { ++m_uCalls; return D3D_OK; }
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP *pRamp) override {}
    void GetGammaRamp(D3DGAMMARAMP *pRamp) override {}
    // Reports success without writing the output pointer, as the other creation calls and several
    // getters do. A caller must therefore initialise its own pointer and cannot expect a resource;
    // the generated model names no texture.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8 **ppTexture) override { ++m_uCalls; return D3D_OK; }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8 **ppVertexBuffer) override { ++m_uCalls; return D3D_OK; }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer8 **ppIndexBuffer) override { ++m_uCalls; return D3D_OK; }
    HRESULT BeginScene() override { ++m_uCalls; return D3D_OK; }
    HRESULT EndScene() override { ++m_uCalls; return D3D_OK; }
    HRESULT Clear(DWORD count, const D3DRECT *pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override { ++m_uCalls; return D3D_OK; }
    // D3DTS_WORLD is the same state as D3DTS_WORLDMATRIX(0), so the subtraction gives an index
    // from 0 to 3: D3DTS_WORLDMATRIX(2) lands in m_World[2]. View, projection and texture matrices
    // are counted but not kept.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *pMatrix) override { if (state == D3DTS_WORLD || (state >= D3DTS_WORLDMATRIX(0) && state <= D3DTS_WORLDMATRIX(3))) m_World[state - D3DTS_WORLDMATRIX(0)] = *pMatrix; ++m_uCalls; return D3D_OK; }
    // Answers with world matrix 0 whatever state is asked for.
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *pMatrix) override { *pMatrix = m_World[0]; return D3D_OK; }
    // Vectors are rows here, so putting the new matrix on the left applies it before the one
    // already set. There is no range check as in SetTransform: the state must be one of the four
    // world matrices.
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *pMatrix) override { D3DXMATRIX &m = m_World[state - D3DTS_WORLDMATRIX(0)]; m = D3DXMATRIX(*pMatrix) * m; ++m_uCalls; return D3D_OK; }
    HRESULT SetViewport(const D3DVIEWPORT8 *pViewport) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetViewport(D3DVIEWPORT8 *pViewport) override { ++m_uCalls; return D3D_OK; }
    HRESULT SetMaterial(const D3DMATERIAL8 *pMaterial) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetMaterial(D3DMATERIAL8 *pMaterial) override { ++m_uCalls; return D3D_OK; }
    HRESULT SetLight(DWORD index, const D3DLIGHT8 *pLight) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetLight(DWORD index, D3DLIGHT8 *pLight) override { ++m_uCalls; return D3D_OK; }
    HRESULT LightEnable(DWORD index, BOOL enable) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetLightEnable(DWORD index, BOOL *pEnable) override { ++m_uCalls; return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *pValue) override { ++m_uCalls; return D3D_OK; }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8 *pTexture) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8 **ppTexture) override { ++m_uCalls; return D3D_OK; }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *pValue) override { ++m_uCalls; return D3D_OK; }
    HRESULT SetVertexShader(DWORD handle) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetVertexShader(DWORD *pHandle) override { ++m_uCalls; return D3D_OK; }
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8 *pStreamData, UINT stride) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8 **ppStreamData, UINT *pStride) override { ++m_uCalls; return D3D_OK; }
    HRESULT SetIndices(IDirect3DIndexBuffer8 *pIndexData, UINT baseVertexIndex) override { ++m_uCalls; return D3D_OK; }
    HRESULT GetIndices(IDirect3DIndexBuffer8 **ppIndexData, UINT *pBaseVertexIndex) override { ++m_uCalls; return D3D_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override { ++m_uCalls; return D3D_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex, UINT primitiveCount) override { ++m_uCalls; return D3D_OK; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *pVertexStreamZeroData, UINT vertexStreamZeroStride) override { ++m_uCalls; return D3D_OK; }
    // The one draw call that feeds the draw and triangle counters; the other three draw forms add
    // to m_uCalls alone. If the model changed to one of them, the reported figures would drop to
    // zero.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices, UINT primitiveCount, const void *pIndexData, D3DFORMAT indexDataFormat, const void *pVertexStreamZeroData, UINT vertexStreamZeroStride) override { m_uPrimitives += primitiveCount; ++m_uDraws; return D3D_OK; }

    D3DXMATRIX m_World[4];
    uint64_t m_uCalls = 0, m_uDraws = 0, m_uPrimitives = 0;
};

// A tube of 100 rings of 20 vertices along z, hung on a chain of 30 bones that bend in turn;
// every vertex is shared by the two bones nearest to its ring.
std::string MakeSkinnedModel() {
    const int rings = 100, around = 20, bones = 30;
    // The tube is 100 * 0.3 = 30 long, so each of the 30 bones covers a length of about 1.
    const float step = 0.3f, boneLength = rings * step / bones;
    std::string s = "xof 0303txt 0032\n";
    // Each frame is opened inside the one before it, and its closing brace is saved up in close,
    // which turns the list into a parent-child chain. The translation sits in the last matrix row
    // and is relative to the parent: 0 for the root and one bone length for the others, so bone b
    // stands at height b * boneLength.
    std::string frames, close;
    for (int b = 0; b < bones; ++b) {
        frames += "Frame bone" + std::to_string(b) + " { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0," +
                  std::to_string(b == 0 ? 0.0f : boneLength) + ",1.0;; }\n";
        close += "}";
    }
    // The body frame stands beside the bone chain, not inside it. Its two braces stay open until
    // the skin weights have been written, because those belong inside the mesh.
    s += frames + close + "\nFrame body { Mesh {\n" + std::to_string(rings * around) + ";\n";
    for (int r = 0; r < rings; ++r)
        for (int a = 0; a < around; ++a) {
            const float t = 6.2831853f * a / around;
            // In the text format an array element ends with ";," and the last one with ";;", so
            // the final vertex needs its own ending. The face list below follows the same rule.
            s += std::to_string(std::cos(t)) + ";" + std::to_string(std::sin(t)) + ";" + std::to_string(r * step) +
                 (r == rings - 1 && a == around - 1 ? ";;\n" : ";,\n");
        }
    s += std::to_string((rings - 1) * around) + ";\n";
    for (int r = 0; r + 1 < rings; ++r)
        for (int a = 0; a < around; ++a) {
            // The modulo joins the last vertex of a ring to its first: for r = 0 and a = 19 the
            // quad is 19, 0, 20, 39. Without it the tube would have a twisted seam. In all there
            // are 99 * 20 = 1980 quads.
            const int i = r * around + a, j = r * around + (a + 1) % around;
            s += "4;" + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(j + around) + "," +
                 std::to_string(i + around) + (r == rings - 2 && a == around - 1 ? ";;\n" : ";,\n");
        }
    // One material and a single face index of 0, which by the format's convention serves the
    // remaining faces too.
    s += "MeshMaterialList { 1; 1; 0;; Material { 0.8;0.7;0.6;1.0;; 8.0; 0.3;0.3;0.3;; 0.0;0.0;0.0;; } }\n";
    for (int b = 0; b < bones; ++b) {
        // The count comes before both lists in the file, so they are gathered here first and
        // written once n is known. Indices and weights must stay in step, entry for entry.
        std::string idx, w;
        int n = 0;
        for (int r = 0; r < rings; ++r) {
            // Ring 15 lies at 4.5, so bones 4 and 5 each get a weight of about 0.5. The two
            // weights of a ring add up to 1.
            const float pos = r * step / boneLength;  // in bone lengths
            const int b0 = std::min(int(pos), bones - 1);
            const float f = pos - b0;
            float weight = 0;
            // Above the start of the last bone there is no next bone to share with, so it takes
            // the full weight: ring 99, at about 29.7, belongs wholly to bone 29.
            if (b == b0) weight = b0 + 1 < bones ? 1 - f : 1.0f;
            else if (b == b0 + 1) weight = f;
            // Bones that do not reach this ring are left out. Ring 0 lies exactly at bone 0, so
            // bone 1 gets weight 0 there and does not list it.
            if (weight <= 0) continue;
            for (int a = 0; a < around; ++a) {
                if (n) {
                    idx += ',';
                    w += ',';
                }
                idx += std::to_string(r * around + a);
                w += std::to_string(weight);
                ++n;
            }
        }
        // The offset takes the mesh from model space into the bone's: minus its height.
        s += "SkinWeights { \"bone" + std::to_string(b) + "\"; " + std::to_string(n) + "; " + idx + "; " + w +
             "; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0," + std::to_string(-b * boneLength) + ",1.0;; }\n";
    }
    s += "} }\nAnimationSet bend {\n";
    for (int b = 0; b < bones; ++b) {
        // The bend is 0.05, 0.10 or 0.15 radians, repeating every three bones. A quaternion holds
        // half the angle, hence the division by two.
        const float angle = 0.05f * float(1 + b % 3), c = std::cos(angle / 2), sn = std::sin(angle / 2);
        // Key type 0 is a rotation, written with w first, so cosine then sine turns the bone about
        // x. The pose goes from straight to bent at 2400 and back to straight at 4800; since the
        // first and last keys are equal, the animation can repeat without a jump.
        s += "Animation { { bone" + std::to_string(b) + " } AnimationKey { 0; 3; 0; 4; 1.0,0.0,0.0,0.0;;, 2400; 4; " +
             std::to_string(c) + "," + std::to_string(sn) + ",0.0,0.0;;, 4800; 4; 1.0,0.0,0.0,0.0;;; } }\n";
    }
    return s + "}\n";
}

void BM_SkinnedFrame(benchmark::State &state) {
    // Declared before the model, so it is destroyed after it, and the raw pointer stored in the
    // model stays valid for the model's whole life.
    RecordingDevice device;
    CAnimatedModel model("skinned.x");
    model.m_pDevice = &device;
    const std::string text = MakeSkinnedModel();
    // Making and parsing the text happens before the timed loop, so neither is part of the result.
    if (FAILED(model.ParseXFile(text.data(), DWORD(text.size())))) {
        state.SkipWithError(model.GetLastErrorText());
        return;
    }
    model.PlayAnimation("bend", 1, 1000000);
    for (auto _ : state) {
        // Each iteration moves the animation on by the same 1/60 second however long it really
        // took, so the poses sampled do not depend on the speed of the machine.
        model.Advance(1.0f / 60);
        if (model.Render() != 0) state.SkipWithError("draw failed");
    }
    // The device is new in each call of this function, so its counters start from zero and cover
    // just these iterations; dividing gives the mean per frame.
    state.counters["draws/frame"] = double(device.m_uDraws) / double(state.iterations());
    state.counters["triangles/frame"] = double(device.m_uPrimitives) / double(state.iterations());
}
BENCHMARK(BM_SkinnedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
