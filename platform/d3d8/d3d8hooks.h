// Settings of the Direct3D 8 stand-in that tests (and end-to-end runs) use to put the device
// into situations a real machine rarely shows: chosen adapter modes, depth formats and
// multisample types, fewer blend matrices, failing device creation, a lost device; and the
// read-back of the rendered picture. Every setting applies to objects created after it.
#pragma once
#include <vector>
#include "platform/d3d8/d3d8.h"

struct D3D8HookSettings {
    std::vector<D3DDISPLAYMODE> modes;  // empty: the display's own modes (or the headless list)
    std::vector<D3DFORMAT> depthFormats;  // empty: D16, D24X8, D24S8 and D32
    std::vector<D3DMULTISAMPLE_TYPE> multiSampleTypes;  // empty: 2 and 4 samples (and none)
    DWORD maxVertexBlendMatrices = 4;
    DWORD maxTextureWidth = 0;  // 0: the OpenGL limit
    int failCreateDevice = 0;   // the next N CreateDevice calls fail with D3DERR_NOTAVAILABLE
};

// The current settings; tests change them and restore them with D3D8ResetHooks.
D3D8HookSettings &D3D8Hooks();
void D3D8ResetHooks();

// The device reports D3DERR_DEVICELOST for the next lostTests calls of TestCooperativeLevel,
// then D3DERR_DEVICENOTRESET until Reset succeeds. The environment variable
// ORMINDALE_D3D_LOSE_AFTER (a frame count) makes every device lose itself once after that many
// presents, for runs driven from outside.
void D3D8LoseDevice(IDirect3DDevice8 *pDevice, int lostTests);

// The back buffer as ARGB pixels, top row first; false without a usable device.
bool D3D8ReadBackBuffer(IDirect3DDevice8 *pDevice, std::vector<DWORD> &pixels, UINT &width, UINT &height);

// The gamma ramp the display had before the first device changed it (what a release restores).
bool D3D8OriginalGammaRamp(IDirect3DDevice8 *pDevice, D3DGAMMARAMP *pRamp);
