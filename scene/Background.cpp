// The background picture behind the scene: loaded from the scene archive, drawn unlit without
// depth test so that everything drawn after it lies in front, released with the scene.
#include "scene/Background.h"

#include "scene/LightRays.h"
#include "scene/Scene.h"

void FillBackgroundQuad(BackgroundVertex (&quad)[6]) {
    const BackgroundVertex q[6] = {{-130, 100, -110, 0, 1}, {-130, 100, 102, 0, 0}, {125, 100, 102, 1, 0},
                                   {125, 100, 102, 1, 0},   {125, 100, -110, 1, 1}, {-130, 100, -110, 0, 1}};
    for (int i = 0; i < 6; ++i) quad[i] = q[i];
}

HRESULT CScene::LoadBackground(IDirect3DDevice8 *device) {
    ReleaseBackground();
    const HRESULT hr = LoadSceneTexture(device, m_szBackground, &m_pBackgroundTexture);
    if (FAILED(hr)) return hr;
    FillBackgroundQuad(m_BackgroundQuad);
    return 0;
}

// Without a picture (its entry is not in the archive) nothing is drawn: the cleared target stays.
HRESULT CScene::RenderBackground(IDirect3DDevice8 *device) {
    if (!m_pBackgroundTexture) return 0;
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTexture(0, m_pBackgroundTexture);
    device->SetVertexShader(BACKGROUNDVERTEX_FVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, m_BackgroundQuad, sizeof(BackgroundVertex));
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    return 0;
}

HRESULT CScene::ReleaseBackground() {
    if (m_pBackgroundTexture) m_pBackgroundTexture->Release();
    m_pBackgroundTexture = nullptr;
    return 0;
}
