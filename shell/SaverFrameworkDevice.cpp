// The framework's base drawing hooks, which the application replaces: render states, loading
// screen, frame step and frame. The device operations themselves live in DeviceCreate.cpp.
#include "shell/SaverFramework.h"

HRESULT CSaverFramework::SetDeviceStates(IDirect3DDevice8 *device) { return device ? 0 : E_FAIL; }

HRESULT CSaverFramework::DrawLoadingScreen(IDirect3DDevice8 *device) { return device ? 0 : E_FAIL; }

HRESULT CSaverFramework::UpdateFrame(IDirect3DDevice8 *device, float) { return device ? 0 : E_FAIL; }

HRESULT CSaverFramework::DrawFrame(IDirect3DDevice8 *device) { return device ? 0 : E_FAIL; }
