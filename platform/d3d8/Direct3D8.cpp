// The Direct3D object: one adapter per SDL display, its modes (both 32- and 16-bit for every
// size SDL lists, a fixed list when there is no display), the format and multisample checks,
// the capabilities, and device creation. Direct3DCreate8 probes for an OpenGL context first.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "platform/d3d8/d3d8_local.h"

namespace {

// The local static is built on the first call, so code running during static initialisation can
// use it too. It comes back by reference: an edit through one caller is seen by the next.
D3D8HookSettings &HookStore() {
    static D3D8HookSettings settings;
    return settings;
}

// SDL names no driver until its video subsystem is up, so this must run after SDL_InitSubSystem; a
// null name counts as headless.
bool IsHeadlessDriver() {
    const char *driver = SDL_GetCurrentVideoDriver();
    return !driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy");
}

// Sample counts every OpenGL 3 implementation renders (llvmpipe included).
const std::vector<D3DMULTISAMPLE_TYPE> kMultiSampleTypes = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};

constexpr DWORD kUnmeasuredMaxTexture = 4096;  // texels, until a device has asked OpenGL

// The modes offered where there is no display to ask.
const UINT kHeadlessModes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};

// Each size becomes two neighbouring entries, 32-bit first, so the six headless sizes give twelve
// modes.
void AddMode(std::vector<D3DDISPLAYMODE> &modes, UINT w, UINT h, UINT refresh) {
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) modes.push_back({w, h, refresh, f});
}

// The position in the returned list is both the adapter number and the SDL display index, so the
// order must stay as built.
std::vector<d3d8impl::Adapter> ListAdapters(bool headless, const char *renderer) {
    std::vector<d3d8impl::Adapter> adapters;
    // SDL returns a negative number on error; the lower bound of 1 still yields an adapter 0, with
    // fallback modes.
    const int displays = headless ? 1 : std::max(1, SDL_GetNumVideoDisplays());
    for (int d = 0; d < displays; ++d) {
        d3d8impl::Adapter a;
        a.display = d;
        std::snprintf(a.identifier.Driver, sizeof a.identifier.Driver, "ormindale-opengl");
        const char *name = headless ? nullptr : SDL_GetDisplayName(d);
        // With no renderer, a display called "Main" reads "OpenGL on Main" and a headless one just
        // "OpenGL". snprintf cuts a long name to fit and still terminates it.
        std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "%s%s%s",
                      renderer ? renderer : "OpenGL", name ? " on " : "", name ? name : "");  // renderer unknown before a context
        a.identifier.WHQLLevel = 1;
        const D3D8HookSettings &hooks = HookStore();
        // A hooked mode list replaces the real one on every adapter and is taken as it stands,
        // without AddMode's 16-bit twin.
        if (!hooks.modes.empty()) {
            a.modes = hooks.modes;
        } else if (headless) {
            for (const auto &m : kHeadlessModes) AddMode(a.modes, m[0], m[1], 60);
        } else {
            // A negative error result skips the loop and leaves the list empty, which the fallback
            // after the desktop mode fills.
            const int n = SDL_GetNumDisplayModes(d);
            for (int i = 0; i < n; ++i) {
                // Sizes are tested while still signed, because the UINT cast would turn a negative
                // one into a huge mode. SDL can list one size under several refresh rates or pixel
                // formats, and repeats are kept.
                SDL_DisplayMode m;
                if (SDL_GetDisplayMode(d, i, &m) == 0 && m.w > 0 && m.h > 0)
                    AddMode(a.modes, UINT(m.w), UINT(m.h), UINT(m.refresh_rate));
            }
        }
        SDL_DisplayMode desk;
        if (!headless && SDL_GetDesktopDisplayMode(d, &desk) == 0 && desk.w > 0) {
            const bool sixteen = SDL_BITSPERPIXEL(desk.format) == 16;
            a.desktop = {UINT(desk.w), UINT(desk.h), UINT(desk.refresh_rate),
                         sixteen ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
        } else {
            a.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
        }
        // Needs the desktop mode settled first. It guarantees at least one size to enumerate: a
        // 1920x1080 desktop with no listed modes yields that size in both depths.
        if (a.modes.empty()) AddMode(a.modes, a.desktop.Width, a.desktop.Height, a.desktop.RefreshRate);
        adapters.push_back(a);
    }
    return adapters;
}

}  // namespace

D3D8HookSettings &D3D8Hooks() { return HookStore(); }
// Assigns defaults over the same object, so references handed out earlier stay valid and see the
// reset.
void D3D8ResetHooks() { HookStore() = D3D8HookSettings{}; }

// Returns null on any failure, and a wrong SDK version is refused before SDL is touched. On
// success the new object takes over one SDL video reference and one OpenGL library reference,
// which its destructor gives back.
IDirect3D8 *Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    // OpenGL must load here; a context is made (and measured) only by the first device, since
    // making one costs a good part of a second and the saver's second instance only enumerates.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        // No object exists yet whose destructor would do this, so the video reference taken above
        // has to be returned by hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    const bool headless = IsHeadlessDriver();
    return new d3d8impl::Direct3D8(ListAdapters(headless, nullptr), kUnmeasuredMaxTexture, headless);
}

namespace d3d8impl {

Direct3D8::Direct3D8(std::vector<Adapter> adapters, DWORD maxTextureSize, bool headless)
    : m_Adapters(std::move(adapters)), m_MaxTextureSize(maxTextureSize), m_bHeadless(headless),
      m_Settings(HookStore()) {}

// Undoes Direct3DCreate8 in reverse order, since the OpenGL library is unloaded through the video
// driver and needs it still running. SDL counts both, so another live Direct3D object keeps its
// own share.
Direct3D8::~Direct3D8() {
    SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ULONG Direct3D8::AddRef() { return ++m_Refs; }
ULONG Direct3D8::Release() {
    // The count is copied out because m_Refs no longer exists once the object has deleted itself.
    const ULONG left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

HRESULT Direct3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8 *pIdentifier) {
    if (!ValidAdapter(adapter) || !pIdentifier) return D3DERR_INVALIDCALL;
    *pIdentifier = m_Adapters[adapter].identifier;
    return D3D_OK;
}

// An unknown adapter has zero modes, so a caller's enumeration loop ends at once instead of
// meeting an error.
UINT Direct3D8::GetAdapterModeCount(UINT adapter) {
    return ValidAdapter(adapter) ? UINT(m_Adapters[adapter].modes.size()) : 0;
}

HRESULT Direct3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE *pMode) {
    if (!ValidAdapter(adapter) || !pMode || mode >= m_Adapters[adapter].modes.size()) return D3DERR_INVALIDCALL;
    *pMode = m_Adapters[adapter].modes[mode];
    return D3D_OK;
}

// Answers from the stored desktop mode without asking SDL again.
HRESULT Direct3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *pMode) {
    if (!ValidAdapter(adapter) || !pMode) return D3DERR_INVALIDCALL;
    *pMode = m_Adapters[adapter].desktop;
    return D3D_OK;
}

// A bad adapter or a device type other than HAL is an invalid call, while a format that can't be
// had is merely not available. The two formats are judged separately, so an R5G6B5 display with an
// X8R8G8B8 back buffer passes.
HRESULT Direct3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat,
                                   D3DFORMAT backBufferFormat, BOOL) {
    if (!ValidAdapter(adapter) || checkType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    const bool display = displayFormat == D3DFMT_X8R8G8B8 || displayFormat == D3DFMT_R5G6B5 ||
                         displayFormat == D3DFMT_A8R8G8B8 || displayFormat == D3DFMT_X1R5G5B5;
    if (!display || !IsBackBufferFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                     D3DRESOURCETYPE rType, D3DFORMAT checkFormat) {
    if (!ValidAdapter(adapter) || deviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    if (!IsBackBufferFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        if (rType != D3DRTYPE_SURFACE && rType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
        // The hook list can only narrow the choice: a format must pass IsDepthFormat as well, and
        // an empty list means no narrowing.
        const auto &allowed = m_Settings.depthFormats;
        if (!IsDepthFormat(checkFormat)) return D3DERR_NOTAVAILABLE;
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), checkFormat) == allowed.end())
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }
    // Outside depth usage, a format is accepted exactly when BytesPerPixel knows it. D16 has size
    // 0 there, so it is refused as a plain texture. Other usage bits are not looked at.
    if (rType == D3DRTYPE_TEXTURE || rType == D3DRTYPE_SURFACE)
        return BytesPerPixel(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL,
                                              D3DMULTISAMPLE_TYPE type) {
    if (!ValidAdapter(adapter) || deviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    if (!IsBackBufferFormat(surfaceFormat) && !IsDepthFormat(surfaceFormat)) return D3DERR_NOTAVAILABLE;
    if (type == D3DMULTISAMPLE_NONE) return D3D_OK;
    // Unlike the depth list, a hooked list replaces the defaults outright and may offer other
    // counts. D3DMULTISAMPLE_NONE was accepted before this, so no list can take it away.
    const auto &allowed = m_Settings.multiSampleTypes.empty() ? kMultiSampleTypes : m_Settings.multiSampleTypes;
    return std::find(allowed.begin(), allowed.end(), type) != allowed.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Colour and depth sizes need not agree: R5G6B5 with D24S8 passes as long as each is accepted
// alone. The depth side goes through CheckDeviceFormat, so the hook's narrowing applies here too.
HRESULT Direct3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                          D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    if (!ValidAdapter(adapter) || deviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    if (!IsBackBufferFormat(adapterFormat) || !IsBackBufferFormat(renderTargetFormat)) return D3DERR_NOTAVAILABLE;
    return CheckDeviceFormat(adapter, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                             depthStencilFormat);
}

// Starts from a zeroed struct, so a capability not set below reads as absent. The adapter and
// pointer are not checked here; the caller must have done so.
void Direct3D8::FillCaps(UINT adapter, D3DCAPS8 *pCaps) const {
    D3DCAPS8 c{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.AdapterOrdinal = adapter;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    // A nonzero hook width sets both dimensions; otherwise the stored limit is used, which starts
    // at the value Direct3DCreate8 passed in.
    c.MaxTextureWidth = c.MaxTextureHeight = m_Settings.maxTextureWidth ? m_Settings.maxTextureWidth : m_MaxTextureSize;
    c.MaxTextureBlendStages = c.MaxSimultaneousTextures = D3D8_STAGE_COUNT;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 0;
    c.MaxVertexBlendMatrices = m_Settings.maxVertexBlendMatrices;
    c.MaxVertexBlendMatrixIndex = 0;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 1;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = 0;  // fixed function only
    c.PixelShaderVersion = 0;
    *pCaps = c;
}

HRESULT Direct3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8 *pCaps) {
    if (!ValidAdapter(adapter) || !pCaps) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    FillCaps(adapter, pCaps);
    return D3D_OK;
}

// Only judges the request and changes nothing in it.
HRESULT Direct3D8::ValidatePresent(UINT adapter, const D3DPRESENT_PARAMETERS &pp) {
    if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    // A windowed request may leave the format unknown and takes the desktop's. Fullscreen has to
    // name one, because D3DFMT_UNKNOWN then fails the back buffer test.
    const D3DFORMAT bb = pp.Windowed && pp.BackBufferFormat == D3DFMT_UNKNOWN ? m_Adapters[adapter].desktop.Format
                                                                              : pp.BackBufferFormat;
    if (!IsBackBufferFormat(bb)) return D3DERR_INVALIDCALL;
    // A zero width or height passes for a window but not for fullscreen, where the size has to be
    // given.
    if (!pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)) return D3DERR_INVALIDCALL;
    if (pp.BackBufferWidth > 16384 || pp.BackBufferHeight > 16384 || pp.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    // The back buffer format stands in for the adapter format as well, so a single format is
    // tested against the depth buffer.
    if (pp.EnableAutoDepthStencil &&
        FAILED(CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, bb, bb, pp.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    if (FAILED(CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, bb, pp.Windowed, pp.MultiSampleType)))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The output pointer is cleared before the other checks, so a failed call leaves null there. On
// success the caller's parameters are overwritten with the ones the device settled on.
HRESULT Direct3D8::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow, DWORD behaviorFlags,
                                D3DPRESENT_PARAMETERS *pp, IDirect3DDevice8 **ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = nullptr;
    if (!pp || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // At least one vertex processing flag is required; giving several is not refused.
    if (!(behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                           D3DCREATE_MIXED_VERTEXPROCESSING)))
        return D3DERR_INVALIDCALL;
    // Counts down in the shared store: a value of 2 makes the next two calls that get this far
    // fail, and the third goes on.
    if (HookStore().failCreateDevice > 0) {
        --HookStore().failCreateDevice;
        return D3DERR_NOTAVAILABLE;
    }
    const HRESULT valid = ValidatePresent(adapter, *pp);
    if (FAILED(valid)) return valid;
    Device8 *device = new Device8(this, adapter, behaviorFlags, hFocusWindow);
    const HRESULT hr = device->Init(*pp);
    if (FAILED(hr)) {
        // The half-made device goes through Release like any other, so its cleanup has a single
        // path; hr was saved beforehand.
        device->Release();
        return hr;
    }
    *pp = device->PresentParams();
    *ppDevice = device;
    return D3D_OK;
}

// ---- Formats ----

UINT BytesPerPixel(D3DFORMAT format) {
    // Zero means "not a colour format we can read", and CheckDeviceFormat relies on that. Keep
    // this list in step with PixelToARGB, or a texture could be accepted that converts to plain
    // white.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 2;
    case D3DFMT_A8:
    case D3DFMT_L8: return 1;
    default: return 0;
    }
}

bool IsBackBufferFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

bool IsDepthFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 || format == D3DFMT_D32;
}

// Scales a channel to 0..255, rounding to nearest by adding half the divisor. For 5 bits, 16 gives
// (4080 + 15) / 31 = 132, and the maximum 31 gives exactly 255. Zero bits returns early, as the
// divisor would be 0.
static DWORD Expand(DWORD v, int bits) { return bits == 0 ? 0 : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }

// The result is 0xAARRGGBB whatever the source. Pixels are read byte by byte, lowest first, so
// neither alignment nor the host's byte order matters; p must have BytesPerPixel bytes behind it.
DWORD PixelToARGB(D3DFORMAT format, const BYTE *p) {
    switch (format) {
    case D3DFMT_A8R8G8B8: return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
    case D3DFMT_X8R8G8B8: return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | 0xFF000000u;
    case D3DFMT_R8G8B8: return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | 0xFF000000u;
    case D3DFMT_R5G6B5: {
        const DWORD v = DWORD(p[0]) | DWORD(p[1]) << 8;
        // Shifts bind tighter than the masks here. 0xF800 has red 31 and nothing else, and comes
        // out as 0xFFFF0000.
        return 0xFF000000u | Expand(v >> 11 & 31, 5) << 16 | Expand(v >> 5 & 63, 6) << 8 | Expand(v & 31, 5);
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const DWORD v = DWORD(p[0]) | DWORD(p[1]) << 8;
        // The top bit counts only in the A1 format: 0x7FFF becomes 0x00FFFFFF there, but
        // 0xFFFFFFFF as X1R5G5B5.
        const DWORD a = format == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 0xFF000000u : 0;
        return a | Expand(v >> 10 & 31, 5) << 16 | Expand(v >> 5 & 31, 5) << 8 | Expand(v & 31, 5);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const DWORD v = DWORD(p[0]) | DWORD(p[1]) << 8;
        // Here alpha is still a plain 0..255 value and is shifted into place on the next line,
        // unlike the 1-bit case above.
        const DWORD a = format == D3DFMT_X4R4G4B4 ? 255 : Expand(v >> 12 & 15, 4);
        return a << 24 | Expand(v >> 8 & 15, 4) << 16 | Expand(v >> 4 & 15, 4) << 8 | Expand(v & 15, 4);
    }
    // Alpha-only texels carry white, so multiplying by their colour changes nothing: 0x80 gives
    // 0x80FFFFFF.
    case D3DFMT_A8: return DWORD(p[0]) << 24 | 0xFFFFFF;
    // The multiplication copies the byte into all three colour channels, so 0x40 becomes
    // 0xFF404040.
    case D3DFMT_L8: return 0xFF000000u | DWORD(p[0]) * 0x010101u;
    default: return 0xFFFFFFFFu;
    }
}

// Walks the vertex in the fixed order Direct3D lays it out, with off as the running byte offset.
// Position, normal and one default texture set put the normal at 12, the coordinates at 24 and the
// size at 32. Reordering the steps would shift every later offset.
FvfLayout DecodeFvf(DWORD fvf) {
    FvfLayout l;
    l.fvf = fvf;
    UINT off = 0;
    // The position bits form one code, not independent flags, hence a switch on the masked value.
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: l.positionFloats = 3; break;
    case D3DFVF_XYZRHW: l.positionFloats = 4; l.rhw = true; break;
    case D3DFVF_XYZB1: l.positionFloats = 3; l.weights = 1; break;
    case D3DFVF_XYZB2: l.positionFloats = 3; l.weights = 2; break;
    case D3DFVF_XYZB3: l.positionFloats = 3; l.weights = 3; break;
    case D3DFVF_XYZB4: l.positionFloats = 3; l.weights = 4; break;
    case D3DFVF_XYZB5: l.positionFloats = 3; l.weights = 5; break;
    default: break;
    }
    // Blend weights sit directly behind the position: D3DFVF_XYZB2 takes 4 * (3 + 2) = 20 bytes,
    // so a normal would start at 20.
    off += 4 * (l.positionFloats + l.weights);
    if (fvf & D3DFVF_NORMAL) { l.normal = int(off); off += 12; }
    if (fvf & D3DFVF_PSIZE) { l.psize = int(off); off += 4; }
    if (fvf & D3DFVF_DIFFUSE) { l.diffuse = int(off); off += 4; }
    if (fvf & D3DFVF_SPECULAR) { l.specular = int(off); off += 4; }
    // The limit of 8 keeps the shift in the loop within the DWORD: the last set uses bits 30 and
    // 31.
    l.texCount = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < l.texCount; ++i) {
        // Two bits per set, where code 0 means two floats, so a format that says nothing about
        // sizes gets ordinary u, v pairs. Code 3 is the single float.
        static const UINT kSizes[4] = {2, 3, 4, 1};
        l.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = int(off);
        off += 4 * l.texSize[i];
    }
    l.size = off;
    return l;
}

}  // namespace d3d8impl
