// The light rays: two swaying, pulsing sheets added onto the scene, their texture a scene
// archive picture.
#include "scene/LightRays.h"

#include "core/Material.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3dx8/d3dx8tex.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Draws one textured quad twice per frame, additively, as two sheets on either side of y = 0. The
// constructor builds the quad and keeps the texture's name, and CreateDeviceResources loads the
// texture and remembers the device. Update turns a wrapped clock into sway, brightness and drift,
// and Render only reads those values. Until a device has been given, Render returns 0 without
// drawing.
CLightRays::CLightRays(const char *textureName) {
    if (textureName) {
        std::strncpy(m_szTextureName, textureName, sizeof m_szTextureName - 1);
        m_szTextureName[sizeof m_szTextureName - 1] = 0;
    }
    const float W = m_fWidth, H = m_fHeight;
    const float corners[6][4] = {{0, 0, 0, 1}, {0, H, 0, 0}, {W, H, 1, 0}, {W, H, 1, 0}, {W, 0, 1, 1}, {0, 0, 0, 1}};
    for (int i = 0; i < 6; ++i) m_Quad[i] = {corners[i][0], corners[i][1], 0, 0, 0, 1, corners[i][2], corners[i][3]};
    MakeMaterial(m_Material, 0, 0, 0, 0);
}

CLightRays::~CLightRays() { ReleaseDeviceResources(); }

HRESULT CLightRays::CreateDeviceResources(IDirect3DDevice8 *device) {
    m_pDevice = device;
    // A repeated load gives back the earlier texture first; otherwise its reference would be lost
    // when the pointer is overwritten.
    if (m_pTexture) ReleaseDeviceResources();
    return LoadSceneTexture(device, m_szTextureName, &m_pTexture);
}

HRESULT CLightRays::ReleaseDeviceResources() {
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
    return 0;
}

void CLightRays::Update(float dt) {
    m_fTime += dt;
    if (m_fTime > RAYS_TIME_WRAP) m_fTime -= RAYS_TIME_WRAP;
    const float T = m_fTime;
    // The slow factor runs from about -0.11 to 1, so the swing swells and fades but stays within
    // 0.0393 radians, about 2.25 degrees.
    m_fSway = std::sin(T / 0.8f) * ((std::sin(T / 7.0f) + 0.8f) / 1.8f) * 0.03926991f;
    // Each sine is moved into 0 … 1 and the weights add up to 1, so the sum stays in that range: T
    // = 0 gives 0.35 + 0.15 = 0.5.
    m_fIntensity = (std::sin(T / 3.7f) + 1) / 2 * 0.7f + (std::sin(2 * T) + 1) / 2 * 0.3f;
    m_fOffsetX = 40 * std::sin(T / 8.0f);
}

HRESULT CLightRays::Render() {
    IDirect3DDevice8 *d = m_pDevice;
    if (!d) return 0;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);  // the colour times itself, added on
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetVertexShader(RAYVERTEX_FVF);
    D3DMATRIX keptWorld, keptView;
    d->GetTransform(D3DTS_WORLD, &keptWorld);
    d->GetTransform(D3DTS_VIEW, &keptView);
    const float W = m_fWidth, H = m_fHeight, X = m_fOffsetX;
    for (int i = 0; i < 2; ++i) {
        const float s = i == 0 ? 1.0f : -1.0f;
        D3DXMATRIX Rx, T, S, Sw;
        D3DXMatrixRotationX(&Rx, 1.5707964f);  // stood upright: the sheet's second axis becomes z
        D3DXMatrixTranslation(&T, X - W / 2, 92 * s, -H / 2);
        D3DXMatrixScaling(&S, 1.9f, 1.0f, 1.5f);
        const D3DXVECTOR3 centre(X, 92 * s, 2 * H), axis(0, 1, 0);  // a pivot 300 units up
        D3DXQUATERNION swing;
        D3DXQuaternionRotationAxis(&swing, &axis, m_fSway);
        D3DXMatrixTransformation(&Sw, nullptr, nullptr, nullptr, &centre, &swing, nullptr);
        // Row vectors apply the leftmost matrix first. Scaling follows the translation and so
        // stretches the offset too: with W = 150 the sheet spans 1.9 X ± 142.5 in x.
        const D3DXMATRIX world = Rx * T * S * Sw;
        d->SetTransform(D3DTS_WORLD, &world);
        const float I = i == 0 ? m_fIntensity : m_fIntensity / 1.5f;
        MakeMaterial(m_Material, I, I, I, I);
        d->SetTexture(0, m_pTexture);
        d->SetMaterial(&m_Material);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, m_Quad, sizeof(RayVertex));
    }
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetTransform(D3DTS_WORLD, &keptWorld);
    d->SetTransform(D3DTS_VIEW, &keptView);
    return 0;
}
