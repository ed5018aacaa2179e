// The application's device steps: loading the scene onto the device and drawing a frame.
// This build has no Direct3D stand-in yet, so neither step ever receives a device.
#include "shell/SaverApp.h"

HRESULT CSaverApp::LoadScene(IDirect3DDevice8 *device) { return device ? E_NOTIMPL : E_FAIL; }

HRESULT CSaverApp::DrawFrame(IDirect3DDevice8 *device) { return device ? E_NOTIMPL : E_FAIL; }
