// The framework's device: the device list at start-up and the mode choice before a run, the
// device on the main window with its one fall-back to a safe mode, the gamma ramp from the
// user's setting, the loss test of every frame with its reset, and the release. Also the
// application's render states, projection and light 0 (set again after every reset).
#include <algorithm>
#include "core/BufferPool.h"
#include "core/Material.h"
#include "core/TextureTable.h"
#include "platform/d3dx8/d3dx8math.h"
#include "shell/SaverApp.h"

namespace {
// Runs the full-screen Direct3D device from mode choice to release. EnumerateDevices must come
// first, since SelectDisplayMode and CreateDevice read the records it fills. CreateDevice leaves
// its final parameters in m_PresentParams, and TestDevice resets a lost device with those same
// parameters. Both then go through SetDeviceStates, because neither a new nor a reset device has
// the states the program draws with.
constexpr float FIELD_OF_VIEW = D3DX_PI / 4;  // radians, vertical
constexpr float ASPECT = 4.0f / 3.0f;         // fixed, whatever the display's shape
constexpr float NEAR_PLANE = 20.0f;           // scene units
constexpr float FAR_PLANE = 600.0f;
}  // namespace

// Up to 100 the ramp is a line through black whose slope falls with gamma: 50 gives k = 156 and a
// top entry of 39780. Above 100 the top entry is held at 65355 and the dark end rises: 150 gives k
// = 181 and a first entry of 65355 - 46155 = 19200. For every byte value of gamma the results fit
// a WORD.
void FillGammaRamp(D3DGAMMARAMP &ramp, uint8_t gamma) {
    for (int i = 0; i < 256; ++i) {
        int value;
        if (gamma <= 100) {
            const int k = 256 - 2 * (100 - gamma);
            value = k * i;
        } else {
            const int k = int(256.0 - 1.5 * (gamma - 100));  // truncated toward zero
            value = 65355 - k * (255 - i);
        }
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(value);
    }
}

HRESULT CSaverFramework::EnumerateDevices() {
    // Set before Create, so that the enumeration's own messages reach the log.
    m_DeviceList.m_pLog = &m_Log;
    return m_DeviceList.Create();
}

void CSaverFramework::SelectDisplayMode() {
    m_DeviceList.SelectMode(m_Settings.m_iWidth, m_Settings.m_iHeight, m_Settings.m_iBitCount, m_Settings.m_iFSAA);
    // Without an adapter there is no chosen mode, and copying it would overwrite the user's
    // settings with empty values.
    if (m_DeviceList.m_dwAdapterCount == 0) return;
    const ChosenMode &chosen = m_DeviceList.m_Chosen;
    // The settings take over what was really chosen, so a request the adapter doesn't offer is
    // replaced by the mode that stands in for it.
    m_Settings.m_iWidth = int32_t(chosen.m_dwWidth);
    m_Settings.m_iHeight = int32_t(chosen.m_dwHeight);
    m_Settings.m_iBitCount = BitCountOf(chosen.m_BackBufferFormat);
    m_Settings.m_iFSAA = int32_t(chosen.m_MultiSampleType);
}

// Returns 0 with a working device, 1 when the desktop mode is needed but can't be read, and 2 when
// no device can be made.
int CSaverFramework::CreateDevice(HWND window) {
    IDirect3D8 *d3d = m_DeviceList.m_pD3D;
    if (!d3d || m_DeviceList.m_dwAdapterCount == 0) {
        m_Log.Write("Cant create any HAL D3D_Device!");
        return 2;
    }
    D3DDISPLAYMODE desktop{};
    const bool haveDesktop = SUCCEEDED(d3d->GetAdapterDisplayMode(0, &desktop));
    if (!haveDesktop && m_Settings.m_bUseDesktopSettings) {
        m_Log.Write("Cant get Desktop DisplayMode!");
        return 1;
    }

    const DeviceRecord &record = m_DeviceList.m_Adapters[0].m_Device;
    m_PresentParams = D3DPRESENT_PARAMETERS{};
    m_PresentParams.Windowed = FALSE;
    // Direct3D 8 permits multisampling only with this swap effect.
    m_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_PresentParams.BackBufferCount = 1;
    m_PresentParams.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
    if (m_Settings.m_bUseDesktopSettings) {
        RECT client{};
        GetClientRect(m_hWnd, &client);
        m_PresentParams.BackBufferWidth = UINT(std::max<LONG>(0, client.right - client.left));
        m_PresentParams.BackBufferHeight = UINT(std::max<LONG>(0, client.bottom - client.top));
        // A 24-bit desktop gets a 16-bit back buffer; other desktop formats are used as they are.
        m_PresentParams.BackBufferFormat = desktop.Format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktop.Format;
    } else {
        // Limits the index to the last mode. The subtraction relies on at least one mode being
        // listed, which holds because Enumerate counts only adapters that have one.
        const ModeEntry &mode = record.m_Modes[std::min(record.m_dwCurrentMode, record.m_dwModeCount - 1)];
        m_PresentParams.BackBufferWidth = mode.m_dwWidth;
        m_PresentParams.BackBufferHeight = mode.m_dwHeight;
        m_PresentParams.BackBufferFormat = mode.m_Format;
    }
    m_PresentParams.MultiSampleType = record.m_MultiSampleType;
    m_PresentParams.EnableAutoDepthStencil = TRUE;
    m_PresentParams.AutoDepthStencilFormat = record.m_DepthFormat;
    const D3DFORMAT bb = m_PresentParams.BackBufferFormat;
    // The record's depth format was found to work with some usable format, not necessarily this
    // one. If D32 matched only a 32-bit mode and a 16-bit mode is in use, the depth buffer drops
    // to D16 here.
    if (FAILED(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, bb, bb, m_PresentParams.AutoDepthStencilFormat)))
        m_PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, bb, FALSE, m_PresentParams.MultiSampleType)))
        m_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    // Both conditions must hold: a card without vertex shaders 1.0 gets software vertex processing
    // even if it has the capability bit.
    const bool hardware = (record.m_Caps.DevCaps & D3DDEVCAPS_TLVERTEXSYSTEMMEMORY) &&
                          record.m_Caps.VertexShaderVersion >= D3DVS_VERSION(1, 0);
    const DWORD flags = hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    m_pDevice = nullptr;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &m_PresentParams, &m_pDevice))) {
        m_Log.Write("Cant create HAL D3D_Device, try use safe mode.");
        // Only these fields change; full screen, the swap effect and the single back buffer
        // remain. The reduced values stay in m_PresentParams, so a later reset asks for the mode
        // that worked.
        m_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
        m_PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
        m_PresentParams.BackBufferFormat = D3DFMT_R5G6B5;
        m_PresentParams.BackBufferWidth = 640;
        m_PresentParams.BackBufferHeight = 480;
        m_pDevice = nullptr;
        if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                     &m_PresentParams, &m_pDevice))) {
            m_pDevice = nullptr;
            m_Log.Write("Cant create any HAL D3D_Device!");
            return 2;
        }
    }

    g_TextureTable.m_pLog = &m_Log;
    // Done only now because the back buffer format may have changed in the second attempt.
    g_TextureTable.Init(d3d, m_pDevice, m_PresentParams.BackBufferFormat, window);
    g_BufferPool.Attach(m_pDevice, window);

    D3DGAMMARAMP ramp;
    m_pDevice->GetGammaRamp(&ramp);
    FillGammaRamp(ramp, m_Settings.m_byGamma);
    m_pDevice->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);

    m_Log.Write("Create D3D_Device Complete");
    SetDeviceStates(m_pDevice);
    m_Log.Write("Init D3D_Device Complete");
    DrawLoadingScreen(m_pDevice);
    return 0;
}

// Returns 0 only if the device was already usable on entry. A pass that resets it still returns
// D3DERR_DEVICENOTRESET, and the next pass reports 0 if the reset worked.
HRESULT CSaverFramework::TestDevice() {
    if (!m_pDevice) return E_FAIL;
    const HRESULT hr = m_pDevice->TestCooperativeLevel();
    if (SUCCEEDED(hr)) return 0;
    if (hr != D3DERR_DEVICENOTRESET) return hr;  // still lost: skip the frame, try again next pass
    m_Log.Write("Device was lost.");
    m_Log.Write("Try to restore.");
    // A failed reset shows as DEVICENOTRESET again on the next pass; states only on success.
    if (SUCCEEDED(m_pDevice->Reset(&m_PresentParams))) SetDeviceStates(m_pDevice);
    m_bPresentParity = 1;
    m_Log.Write("Restore state to complete.");
    // Moves the last frame's time up to now, so that a step measured from it leaves out the time
    // spent without a device.
    m_fLastFrameTime = float(timeGetTime());
    return hr;
}

// Needs the live device, so it has to run before ReleaseDevice.
void CSaverFramework::RestoreGammaRamp() {
    if (!m_pDevice) return;
    D3DGAMMARAMP ramp;
    m_pDevice->GetGammaRamp(&ramp);
    FillGammaRamp(ramp, 100);  // the linear ramp 0, 256, ..., 65280
    m_pDevice->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

HRESULT CSaverFramework::PresentFrame() {
    return m_pDevice ? m_pDevice->Present(nullptr, nullptr, nullptr, nullptr) : E_FAIL;
}

HRESULT CSaverFramework::ReleaseTextures() {
    g_TextureTable.ReleaseAll();
    return 0;
}

// The device goes before the Direct3D object that made it. Clearing both pointers makes a second
// call harmless and turns TestDevice and PresentFrame into plain failures.
HRESULT CSaverFramework::ReleaseDevice() {
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
    if (m_DeviceList.m_pD3D) {
        m_DeviceList.m_pD3D->Release();
        m_DeviceList.m_pD3D = nullptr;
    }
    return 0;
}

void CSaverApp::CheckDeviceCaps() {
    D3DCAPS8 caps;
    if (m_DeviceList.m_pD3D) m_DeviceList.m_pD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
}

HRESULT CSaverApp::SetDeviceStates(IDirect3DDevice8 *device) {
    if (!device) return 0;
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    // Lighting takes its colours from the material rather than from vertices, which is how the
    // rays' brightness reaches the screen.
    device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    // World matrices that scale, such as those of the rays, also change the length of normals, and
    // without this lighting would change with size.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Off only as a starting state: the scene switches lighting on in its own frame states.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // A reset returns the projection and the lights to their defaults; the scene needs its own.
    SetProjectionAndLight(device);
    return 0;
}

HRESULT CSaverApp::SetProjectionAndLight(IDirect3DDevice8 *device) {
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovRH(&projection, FIELD_OF_VIEW, ASPECT, NEAR_PLANE, FAR_PLANE);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DLIGHT8 light;
    MakeLight(light, D3DLIGHT_DIRECTIONAL, 0, 1, 0);
    light.Specular = D3DCOLORVALUE{0.99f, 0.99f, 0.99f, 0};
    light.Ambient = D3DCOLORVALUE{0.35f, 0.35f, 0.35f, 0};
    if (FAILED(device->SetLight(0, &light)) || FAILED(device->LightEnable(0, TRUE))) return E_FAIL;
    return 0;
}
