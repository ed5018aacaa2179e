// The device's draw path on llvmpipe: a lit, textured grid mesh drawn from memory, as the
// forest and the creatures are, plain and with two-matrix vertex blending; and an empty frame.
// Run headless: SDL_VIDEODRIVER=offscreen ./bench_d3d8draw
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace {

// Times whole frames on one Direct3D device that the benchmarks share through Shared(). The
// constructor makes the interface, the device and the texture in that order, each step only if the
// one before gave a pointer, and the destructor releases them in reverse. DrawMesh builds a grid,
// sets light, material and vertex format once outside the timing, and then repeats clear, scene,
// draw and present. The empty frame runs the same calls without the draw, which gives the fixed
// cost to subtract from the mesh figures.
struct Fixture {
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *dev = nullptr;
    IDirect3DTexture8 *tex = nullptr;
    Fixture() {
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 800, pp.BackBufferHeight = 600, pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD, pp.EnableAutoDepthStencil = TRUE, pp.AutoDepthStencilFormat = D3DFMT_D24X8;
        if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev);
        if (dev) dev->CreateTexture(64, 64, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex);
    }
    ~Fixture() {
        if (tex) tex->Release();
        if (dev) dev->Release();
        if (d3d) d3d->Release();
    }
};

// Created on the first call and kept until the process exits, so state set by one benchmark is
// still there for the next.
Fixture &Shared() {
    static Fixture f;
    return f;
}

// The member order has to match the blended vertex format: position, one weight, normal, uv, 36
// bytes in all.
struct Vtx {
    float x, y, z, w0, nx, ny, nz, u, v;  // weight only read by the blended format
};

// A grid of n x n quads in the plane z = 0.5, clip-space sized.
void Grid(int n, std::vector<Vtx> &v, std::vector<uint16_t> &idx) {
    // Makes (n + 1) squared vertices row by row, 121 for n = 10. Indices are 16 bits wide, so n
    // may be at most 255.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back({-0.9f + 1.8f * i / n, -0.9f + 1.8f * j / n, 0.5f, float(i) / n, 0, 0, -1, float(i) / n,
                         float(j) / n});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // For n = 10, i = 2 and j = 1 the corners are 13, 14, 24 and 25. The two triangles
            // share the edge b-c and wind the same way, so culling treats them alike.
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
}

void DrawMesh(benchmark::State &state, bool blended) {
    Fixture &f = Shared();
    if (!f.dev) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<Vtx> v;
    std::vector<uint16_t> idx;
    Grid(int(state.range(0)), v, idx);
    D3DMATERIAL8 mat{};
    mat.Diffuse = mat.Ambient = {1, 1, 1, 1};
    D3DLIGHT8 light{};
    // The light shines along +z straight onto normals that point to -z, so the diffuse term is at
    // its full value.
    light.Type = D3DLIGHT_DIRECTIONAL, light.Diffuse = {1, 1, 1, 1}, light.Direction = {0, 0, 1};
    f.dev->SetLight(0, &light);
    f.dev->LightEnable(0, TRUE);
    f.dev->SetMaterial(&mat);
    f.dev->SetTexture(0, f.tex);
    // The blend state and the vertex format on the next line must change together, or the weight
    // would be read as part of the normal or the other way round.
    f.dev->SetRenderState(D3DRS_VERTEXBLEND, blended ? D3DVBF_1WEIGHTS : D3DVBF_DISABLE);
    f.dev->SetVertexShader((blended ? D3DFVF_XYZB1 : D3DFVF_XYZ) | D3DFVF_NORMAL | D3DFVF_TEX1);
    // The plain format has no weight: position, normal and uv packed tightly, 32 bytes.
    std::vector<float> plain;
    for (const Vtx &x : v) plain.insert(plain.end(), {x.x, x.y, x.z, x.nx, x.ny, x.nz, x.u, x.v});
    for (auto _ : state) {
        // Depth is reset to 1.0 in each frame, so the mesh at z = 0.5 passes the depth test every
        // time.
        f.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        f.dev->BeginScene();
        if (blended)
            f.dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(v.size()), UINT(idx.size() / 3), idx.data(),
                                          D3DFMT_INDEX16, v.data(), sizeof(Vtx));
        else
            f.dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(v.size()), UINT(idx.size() / 3), idx.data(),
                                          D3DFMT_INDEX16, plain.data(), 32);
        f.dev->EndScene();
        f.dev->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["triangles"] = double(idx.size() / 3);
    // The device is shared, so blending is switched off again for whatever runs next.
    f.dev->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

void BM_LitTexturedMesh(benchmark::State &state) { DrawMesh(state, false); }
void BM_BlendedMesh(benchmark::State &state) { DrawMesh(state, true); }
void BM_EmptyFrame(benchmark::State &state) {
    Fixture &f = Shared();
    for (auto _ : state) {
        f.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        f.dev->BeginScene();
        f.dev->EndScene();
        f.dev->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

}  // namespace

// The argument is the grid side: 10 gives 200 triangles, 100 gives 20000.
BENCHMARK(BM_LitTexturedMesh)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendedMesh)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
