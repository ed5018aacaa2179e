// The framework's device operations: device list, mode choice, device creation, the device
// test of each frame, gamma, present, release, and the base drawing hooks.
// This build has no Direct3D stand-in yet, so there is no device: the device list holds no
// adapter and keeps the requested mode, device creation reports that no device could be made
// on the main window (the run then loops without drawing), and every operation that needs a
// device finds none. The Direct3D stand-in replaces this file.
#include "shell/SaverFramework.h"

HRESULT CSaverFramework::EnumerateDevices() { return 0; }

void CSaverFramework::SelectDisplayMode() {}

int CSaverFramework::CreateDevice(HWND) {
    m_pDevice = nullptr;
    return -1;  // neither 1 nor 2: no message, the run goes on without a device
}

HRESULT CSaverFramework::TestDevice() { return m_pDevice ? 0 : E_FAIL; }

void CSaverFramework::RestoreGammaRamp() {}

HRESULT CSaverFramework::PresentFrame() { return m_pDevice ? 0 : E_FAIL; }

HRESULT CSaverFramework::ReleaseTextures() { return 0; }

HRESULT CSaverFramework::ReleaseDevice() {
    m_pDevice = nullptr;
    return 0;
}

HRESULT CSaverFramework::SetDeviceStates(IDirect3DDevice8 *device) { return device ? 0 : E_FAIL; }

HRESULT CSaverFramework::DrawLoadingScreen(IDirect3DDevice8 *device) { return device ? 0 : E_FAIL; }

HRESULT CSaverFramework::UpdateFrame(IDirect3DDevice8 *device, float) { return device ? 0 : E_FAIL; }

HRESULT CSaverFramework::DrawFrame(IDirect3DDevice8 *device) { return device ? 0 : E_FAIL; }
