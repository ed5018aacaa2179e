// The framework's base drawing hooks, which the application replaces: render states, frame
// step and frame (the loading screen is in Overlay.cpp). The device operations themselves live in DeviceCreate.cpp.
#include "shell/SaverFramework.h"

HRESULT CSaverFramework::SetDeviceStates(IDirect3DDevice8 *device) { return device ? 0 : E_FAIL; }

HRESULT CSaverFramework::UpdateFrame(IDirect3DDevice8 *device, float) { return device ? 0 : E_FAIL; }

HRESULT CSaverFramework::DrawFrame(IDirect3DDevice8 *device) { return device ? 0 : E_FAIL; }
