// A Direct3D object and a 64 x 48 device on a hidden window of its own, with helpers to draw
// screen-space quads and read pixels back (ARGB, top row first).
#pragma once
#include <gtest/gtest.h>
#include <vector>
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8hooks.h"

struct ScreenVtx {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class D3D8Test : public ::testing::Test {
protected:
    static constexpr UINT kW = 64, kH = 48;
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *dev = nullptr;
    D3DPRESENT_PARAMETERS pp{};

    void SetUp() override {
        D3D8ResetHooks();
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24X8;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
                  D3D_OK);
    }
    // Makes the Direct3D object and the device again, taking the test settings made since.
    void Recreate() {
        if (dev) dev->Release();
        if (d3d) d3d->Release();
        dev = nullptr;
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
                  D3D_OK);
    }
    void TearDown() override {
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        D3D8ResetHooks();
    }
    std::vector<DWORD> Pixels() {
        std::vector<DWORD> px;
        UINT w = 0, h = 0;
        EXPECT_TRUE(D3D8ReadBackBuffer(dev, px, w, h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        return px;
    }
    DWORD At(const std::vector<DWORD> &px, UINT x, UINT y) { return px[size_t(y) * kW + x] & 0xFFFFFF; }
    // A screen rectangle [x0, x1) x [y0, y1) in pixels as a two-triangle strip.
    void Quad(float x0, float y0, float x1, float y1, DWORD color, float z = 0.5f) {
        const ScreenVtx v[4] = {{x0, y1, z, 1, color, 0, 1}, {x0, y0, z, 1, color, 0, 0},
                                {x1, y1, z, 1, color, 1, 1}, {x1, y0, z, 1, color, 1, 0}};
        dev->SetVertexShader(kScreenFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVtx)), D3D_OK);
    }
    void ClearBlack() { ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK); }
    // A texture of one ARGB colour per texel, rows top first.
    IDirect3DTexture8 *MakeTexture(UINT w, UINT h, const std::vector<DWORD> &argb, D3DFORMAT fmt = D3DFMT_A8R8G8B8) {
        IDirect3DTexture8 *t = nullptr;
        EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, fmt, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                reinterpret_cast<DWORD *>(static_cast<BYTE *>(r.pBits) + y * r.Pitch)[x] = argb[y * w + x];
        t->UnlockRect(0);
        return t;
    }
};
