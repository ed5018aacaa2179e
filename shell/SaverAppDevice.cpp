// The application's device steps: loading the scene onto the device with the chosen
// background and web start state, the projection and light 0, and drawing one frame.
#include "shell/SaverApp.h"

#include "core/Material.h"
#include "core/Random.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

#include <cstdio>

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

    if (FAILED(SetProjectionAndLight(device))) return E_FAIL;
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
        DrawOverlay(device);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    return 0;
}
