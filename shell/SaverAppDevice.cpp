// The application's device steps: loading the scene onto the device with the chosen
// background and web start state, the projection and light 0, and drawing one frame.
#include "shell/SaverApp.h"

#include "core/Material.h"
#include "core/Random.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

#include <cstdio>

namespace {
constexpr float FIELD_OF_VIEW = D3DX_PI / 4;  // radians, vertical
constexpr float ASPECT = 4.0f / 3.0f;         // fixed, whatever the display's shape
constexpr float NEAR_PLANE = 20.0f;           // scene units
constexpr float FAR_PLANE = 600.0f;
}  // namespace

HRESULT CSaverApp::LoadScene(IDirect3DDevice8 *device) {
    if (!device || !m_pScene) return E_FAIL;
    m_pScene->EnableRays(m_AppSettings.m_bEnableRays);
    if (m_AppSettings.m_bRondomBackground) m_AppSettings.m_iBackground = RandomRange(1, 5);
    if (m_AppSettings.m_iBackground >= 1 && m_AppSettings.m_iBackground <= 5) {
        char name[32];
        std::snprintf(name, sizeof name, "background_%02d.jpg", m_AppSettings.m_iBackground);
        m_pScene->SetBackground(name);
    }
    const HRESULT hr = m_pScene->CreateDeviceResources(device);
    if (FAILED(hr)) {
        m_Log.Write("ERROR: Forest data Init FAILED !!!");
        return hr;
    }
    // The web start state ("cobweb_quarter.dat", "cobweb_half.dat") is read here once the
    // web's state files exist.

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovRH(&projection, FIELD_OF_VIEW, ASPECT, NEAR_PLANE, FAR_PLANE);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    D3DLIGHT8 light;
    MakeLight(light, D3DLIGHT_DIRECTIONAL, 0, 1, 0);
    light.Specular = D3DCOLORVALUE{0.99f, 0.99f, 0.99f, 0};
    light.Ambient = D3DCOLORVALUE{0.35f, 0.35f, 0.35f, 0};
    if (FAILED(device->SetLight(0, &light)) || FAILED(device->LightEnable(0, TRUE))) return E_FAIL;
    m_Log.Write("Forest data Init complete.");
    return 0;
}

HRESULT CSaverApp::DrawFrame(IDirect3DDevice8 *device) {
    if (!device) return E_FAIL;
    const D3DXMATRIX view = m_Camera.ViewMatrix();
    device->SetTransform(D3DTS_VIEW, &view);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        if (m_pScene) m_pScene->Render(device);
        // the clock and frames-per-second overlay draws here
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    return 0;
}
