// The Direct3D 8 device: its GL context on the saver's window (or a hidden window of its own),
// the back buffer as a framebuffer object scaled to the window at Present, Direct3D 8's
// default states, transforms, lights, material, bindings, loss and reset, and the gamma ramp
// (the display's own ramp comes back when the device goes and at exit).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/d3d8/d3d8_local.h"
#include "platform/win32/sdl_bridge.h"

namespace d3d8impl {
namespace {

// Keeps the state of a Direct3D 8 device in memory and gives it an OpenGL framebuffer to draw
// into. Init chooses the window, then makes the context, the framebuffer and the default states;
// Present copies the framebuffer to the window. The setters for render states, textures, lights
// and transforms only record values. A device is usable, lost or waiting for Reset, and
// TestCooperativeLevel moves it along between these. The pointer below is shared by all devices,
// so that MakeCurrent can skip needless context switches.
Device8 *g_pCurrent = nullptr;  // whose context is current

std::set<Device8 *> &LiveDevices() {
    static auto *devices = new std::set<Device8 *>;  // never destroyed: the exit handler reads it
    return *devices;
}

// Covers devices that are still alive when the process exits, whose destructors have not put the
// display's ramp back. Restoring does not change the set, so looping over it is fine.
void RestoreAllAtExit() {
    for (Device8 *d : LiveDevices()) d->RestoreDisplayGamma();
}

// Render states are all DWORDs, so float states are stored as their bit pattern: 1.0f becomes
// 0x3F800000. Copying the bytes avoids a numeric conversion, which would give 1.
DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The result is built in a separate matrix, so it may be assigned back to either argument, as
// MultiplyTransform does.
D3DMATRIX Multiply(const D3DMATRIX &a, const D3DMATRIX &b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// The factor 257 spreads 8 bits over 16 exactly: 0 stays 0, 128 becomes 32896 and 255 becomes
// 65535.
void LinearRamp(D3DGAMMARAMP &r) {
    for (int i = 0; i < 256; ++i) r.red[i] = r.green[i] = r.blue[i] = WORD(i * 257);
}

}  // namespace

// To be called when the GL context has been changed by anything other than MakeCurrent. Without it
// MakeCurrent would trust the old pointer and skip the switch.
void MarkNoCurrent() { g_pCurrent = nullptr; }

// With ORMINDALE_D3D_TRACE set, the device's life (loss, reset, frames presented) goes to stderr.
void Trace(const char *what, long value = -1) {
    // Read once, at the first call; later changes to the environment have no effect.
    static const bool on = std::getenv("ORMINDALE_D3D_TRACE") != nullptr;
    if (!on) return;
    if (value >= 0) std::fprintf(stderr, "d3d8: %s %ld\n", what, value);
    else std::fprintf(stderr, "d3d8: %s\n", what);
}

// Makes no GL calls: the device has no context until Init succeeds. It holds a reference on the
// Direct3D object for its whole life, and the linear ramp stands in as the original until Init can
// read the real one.
Device8::Device8(Direct3D8 *d3d, UINT adapter, DWORD behaviorFlags, HWND focusWindow)
    : m_pD3D(d3d), m_Adapter(adapter), m_Behavior(behaviorFlags), m_hFocusWindow(focusWindow) {
    m_pD3D->AddRef();
    LinearRamp(m_Ramp);
    m_OriginalRamp = m_Ramp;
    if (const char *lose = std::getenv("ORMINDALE_D3D_LOSE_AFTER")) m_LoseAfterPresents = std::atol(lose);
    static bool registered = false;
    // One handler serves all devices, so it is registered for the first device only.
    if (!registered) {
        registered = true;
        std::atexit(RestoreAllAtExit);
    }
    LiveDevices().insert(this);
}

// The order matters. The gamma ramp is restored while the saver's window can still be looked up,
// GL objects are deleted while their context is current, and the device's own window goes last
// because the context may be bound to it.
Device8::~Device8() {
    Trace("frames presented", m_Presents);
    LiveDevices().erase(this);
    RestoreDisplayGamma();
    for (auto &t : m_StageTexture)
        if (t) t->Release();
    if (m_pStream) m_pStream->Release();
    if (m_pIndices) m_pIndices->Release();
    // Textures may outlive the device through references held elsewhere, so each is told that the
    // device is going.
    for (Texture8 *t : m_Textures) t->DetachDevice();
    if (m_Context) {
        MakeCurrent();
        FreeFramebuffer();
        if (m_WhiteTexture) glDeleteTextures(1, &m_WhiteTexture);
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(m_Context);
    }
    // A later device could be allocated at the same address, and a stale pointer would then make
    // its MakeCurrent do nothing.
    if (g_pCurrent == this) g_pCurrent = nullptr;
    if (m_pOwnWindow) SDL_DestroyWindow(m_pOwnWindow);
    m_pD3D->Release();
}

ULONG Device8::AddRef() { return ++m_Refs; }
ULONG Device8::Release() {
    // The count is copied first because the member no longer exists after the delete.
    const ULONG left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

// Returns the saver's window while it exists and otherwise a hidden window, created on first need
// and reused afterwards. The result can be null if SDL cannot create that window, which Init
// checks.
SDL_Window *Device8::Window() {
    if (m_WindowId) {
        // Looked up by id each time, since a stored pointer would dangle once the window had been
        // destroyed.
        if (SDL_Window *w = SDL_GetWindowFromID(m_WindowId)) return w;
    }
    if (!m_pOwnWindow) {
        m_pOwnWindow = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }
    return m_pOwnWindow;
}

// Also true when the device never had a saver window, so callers use it to mean that there is
// nothing visible to present to.
bool Device8::SaverWindowGone() const { return !m_WindowId || !SDL_GetWindowFromID(m_WindowId); }

// Every method that issues GL calls goes through here first. Without a context it does nothing.
void Device8::MakeCurrent() {
    if (g_pCurrent == this || !m_Context) return;
    SDL_GL_MakeCurrent(Window(), m_Context);
    g_pCurrent = this;
}

// Replaces the zero or unknown fields that Direct3D lets a caller leave open with real values.
// Init and Reset both need this before the sizes are used for the framebuffer and the viewport.
void Device8::ResolvePresent(D3DPRESENT_PARAMETERS &pp) {
    D3DDISPLAYMODE desk{};
    m_pD3D->GetAdapterDisplayMode(m_Adapter, &desk);
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = desk.Format;
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
        // Used when there is no saver window to take the size from.
        int w = 640, h = 480;
        if (!SaverWindowGone()) SDL_GL_GetDrawableSize(Window(), &w, &h);
        // Width and height are filled in separately, so a caller may fix one and leave the other
        // at zero. The minimum of 1 keeps an empty window from giving a zero-sized buffer.
        if (pp.BackBufferWidth == 0) pp.BackBufferWidth = UINT(std::max(1, w));
        if (pp.BackBufferHeight == 0) pp.BackBufferHeight = UINT(std::max(1, h));
    }
    if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
}

// Runs in a fixed order: the window is chosen before the sizes are resolved from it, and the
// context exists before any GL query. On failure the device is left partly built, and the
// destructor frees whatever was made.
HRESULT Device8::Init(const D3DPRESENT_PARAMETERS &ppIn) {
    const HWND hwnd = ppIn.hDeviceWindow ? ppIn.hDeviceWindow : m_hFocusWindow;
    SDL_Window *saver = hwnd ? Win32SdlWindow(hwnd) : nullptr;
    // A window created without OpenGL support cannot carry the context, so in that case the device
    // falls back to its hidden window.
    if (saver && (SDL_GetWindowFlags(saver) & SDL_WINDOW_OPENGL)) m_WindowId = SDL_GetWindowID(saver);
    m_Present = ppIn;
    ResolvePresent(m_Present);

    // SDL applies these attributes when a window or context is created, so they are set before
    // both calls below.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window *w = Window();
    if (!w) return D3DERR_NOTAVAILABLE;
    m_Context = SDL_GL_CreateContext(w);
    if (!m_Context) return D3DERR_NOTAVAILABLE;
    // Creating a context makes it current without going through MakeCurrent, so the record is
    // cleared and then set again properly.
    g_pCurrent = nullptr;
    MakeCurrent();
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    m_pD3D->MeasuredMaxTexture(DWORD(std::max(0, maxTexture)));
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &m_MaxUnits);
    // Keeps the unit count between 1 and the number of texture stages the device stores.
    m_MaxUnits = std::clamp<GLint>(m_MaxUnits, 1, D3D8_STAGE_COUNT);
    const bool immediate = m_Present.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    // Waits for the vertical blank unless the caller asked for immediate presentation or there is
    // no visible window to pace against.
    SDL_GL_SetSwapInterval(immediate || SaverWindowGone() ? 0 : 1);
    if (!MakeFramebuffer()) return D3DERR_OUTOFVIDEOMEMORY;

    // A single opaque white texel: multiplying by it leaves a colour unchanged.
    glGenTextures(1, &m_WhiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_WhiteTexture);
    const BYTE white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (!SaverWindowGone()) {
        D3DGAMMARAMP r;
        // If the display gives no ramp, the linear one from the constructor stays as the original.
        if (SDL_GetWindowGammaRamp(Window(), r.red, r.green, r.blue) == 0) m_OriginalRamp = r;
    }
    m_Ramp = m_OriginalRamp;
    SetDefaultStates();
    Trace(SaverWindowGone() ? "device on a hidden window" : "device on the saver window");
    return D3D_OK;
}

// The back buffer: colour and depth renderbuffers, multisampled when asked (then resolved into a
// plain framebuffer before it is shown or read); a multisample count GL refuses falls back to one.
bool Device8::MakeFramebuffer() {
    FreeFramebuffer();
    const GLsizei w = GLsizei(m_Present.BackBufferWidth), h = GLsizei(m_Present.BackBufferHeight);
    // Captured by reference below, so a fallback made in one build attempt carries over to the
    // next.
    GLenum depthFormat = GL_DEPTH_COMPONENT24;
    if (m_Present.AutoDepthStencilFormat == D3DFMT_D16) depthFormat = GL_DEPTH_COMPONENT16;
    if (m_Present.AutoDepthStencilFormat == D3DFMT_D32) depthFormat = GL_DEPTH_COMPONENT32;
    if (m_Present.AutoDepthStencilFormat == D3DFMT_D24S8) depthFormat = GL_DEPTH24_STENCIL8;
    m_bHasDepth = m_Present.EnableAutoDepthStencil != FALSE;
    auto build = [&](GLsizei samples) {
        // A failed multisampled attempt leaves objects behind, which must go before the second
        // attempt makes new ones.
        FreeFramebuffer();
        // Drains errors left by earlier calls, so that the checks below see only errors from this
        // build.
        while (glGetError() != GL_NO_ERROR) {}
        glGenFramebuffers(1, &m_Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
        glGenRenderbuffers(1, &m_ColorRb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ColorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorRb);
        if (m_bHasDepth) {
            glGenRenderbuffers(1, &m_DepthRb);
            glBindRenderbuffer(GL_RENDERBUFFER, m_DepthRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depthFormat, w, h);
            if (glGetError() != GL_NO_ERROR) {
                // An error up to this point makes the depth storage be requested again as plain
                // 24-bit depth. The stencil attachment below follows the format finally used.
                depthFormat = GL_DEPTH_COMPONENT24;
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depthFormat, w, h);
            }
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthRb);
            if (depthFormat == GL_DEPTH24_STENCIL8)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthRb);
        }
        if (glGetError() != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        // Without multisampling the framebuffer can be read directly and needs no resolve target.
        if (samples == 0) return true;
        glGenFramebuffers(1, &m_ResolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_ResolveFbo);
        glGenRenderbuffers(1, &m_ResolveRb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ResolveRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ResolveRb);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Drawing goes to the multisampled buffer, so that one is left bound and not the resolve
        // target.
        glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
        return ok;
    };
    // The enum value is the sample count itself, so D3DMULTISAMPLE_4_SAMPLES gives 4. Anything
    // below two samples becomes 0, a plain buffer.
    const GLsizei samples = m_Present.MultiSampleType >= D3DMULTISAMPLE_2_SAMPLES ? GLsizei(m_Present.MultiSampleType) : 0;
    if (build(samples)) return true;
    return samples != 0 && build(0);
}

// May be called at any time while the context is current, even with nothing allocated. The names
// are zeroed so that a second call deletes nothing and ResolvedFbo does not take an old resolve
// target for a live one.
void Device8::FreeFramebuffer() {
    if (m_Fbo) glDeleteFramebuffers(1, &m_Fbo);
    if (m_ColorRb) glDeleteRenderbuffers(1, &m_ColorRb);
    if (m_DepthRb) glDeleteRenderbuffers(1, &m_DepthRb);
    if (m_ResolveFbo) glDeleteFramebuffers(1, &m_ResolveFbo);
    if (m_ResolveRb) glDeleteRenderbuffers(1, &m_ResolveRb);
    m_Fbo = m_ColorRb = m_DepthRb = m_ResolveFbo = m_ResolveRb = 0;
}

// Returns a framebuffer whose colour can be read or scaled. GL does not allow a scaled blit from a
// multisampled buffer, so the samples are first averaged into the resolve target at equal size.
// Either way the device's own framebuffer is left bound when samples were resolved.
GLuint Device8::ResolvedFbo() {
    if (!m_ResolveFbo) return m_Fbo;
    const GLint w = GLint(m_Present.BackBufferWidth), h = GLint(m_Present.BackBufferHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_ResolveFbo);
    // A blit obeys the scissor rectangle, so a leftover scissor would copy only part of the
    // picture.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
    return m_ResolveFbo;
}

// Called by Init and by Reset after m_Present has been set, because the depth test and the
// viewport depend on it. Besides restoring values it drops every texture, stream and index
// binding, so a caller must bind its resources again after a reset.
void Device8::SetDefaultStates() {
    // States not listed below start at zero, which leaves alpha blending, fog and the stencil test
    // off.
    m_RS.fill(0);
    auto rs = [this](D3DRENDERSTATETYPE s, DWORD v) { m_RS[s] = v; };
    rs(D3DRS_ZENABLE, m_Present.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, TRUE);
    rs(D3DRS_LASTPIXEL, TRUE);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_FOGEND, FloatBits(1.0f));
    rs(D3DRS_FOGDENSITY, FloatBits(1.0f));
    rs(D3DRS_STENCILFAIL, 1);
    rs(D3DRS_STENCILZFAIL, 1);
    rs(D3DRS_STENCILPASS, 1);
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
    rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    rs(D3DRS_CLIPPING, TRUE);
    rs(D3DRS_LIGHTING, TRUE);
    rs(D3DRS_COLORVERTEX, TRUE);
    rs(D3DRS_LOCALVIEWER, TRUE);
    rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    rs(D3DRS_SOFTWAREVERTEXPROCESSING, (m_Behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE);
    rs(D3DRS_POINTSIZE, FloatBits(1.0f));
    rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);

    for (DWORD s = 0; s < D3D8_STAGE_COUNT; ++s) {
        auto &t = m_TSS[s];
        t.fill(0);
        // Only stage 0 is active: it multiplies its texture by the current colour, which at the
        // first stage is the diffuse colour.
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the texture coordinate set of its own number.
        t[D3DTSS_TEXCOORDINDEX] = s;
        t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        m_TexTransform[s] = Identity();
        // The binding holds a reference, which is given back before the pointer is cleared.
        if (m_StageTexture[s]) m_StageTexture[s]->Release();
        m_StageTexture[s] = nullptr;
    }
    for (auto &w : m_World) w = Identity();
    m_View = m_Projection = Identity();
    m_Viewport = {0, 0, m_Present.BackBufferWidth, m_Present.BackBufferHeight, 0.0f, 1.0f};
    m_Material = D3DMATERIAL8{};
    m_Lights.clear();
    m_Fvf = 0;
    if (m_pStream) m_pStream->Release();
    if (m_pIndices) m_pIndices->Release();
    m_pStream = nullptr;
    m_pIndices = nullptr;
    m_StreamStride = m_BaseVertex = 0;
    m_bInScene = false;
}

// ---- Loss and reset ----

bool Device8::LossCauseNow() const {
    if (m_LostTests > 0) return true;
    if (m_pD3D->Headless() || SaverWindowGone()) return false;
    const Uint32 flags = SDL_GetWindowFlags(SDL_GetWindowFromID(m_WindowId));
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

// The polling form of the test: it uses up one simulated lost answer per call and latches
// m_bNeedsReset. That flag stays set after the cause has gone, and only a successful Reset clears
// it.
bool Device8::LossCausePresent() {
    const bool lost = LossCauseNow();
    if (m_LostTests > 0) --m_LostTests;
    if (lost && !m_bNeedsReset) Trace("device lost");
    if (lost) m_bNeedsReset = true;
    return lost;
}

// Starts a simulated loss that lasts for the given number of TestCooperativeLevel calls, at least
// one.
void Device8::Lose(int lostTests) {
    m_LostTests = std::max(1, lostTests);
    if (!m_bNeedsReset) Trace("device lost");
    m_bNeedsReset = true;
}

// Gives the two-step answer callers poll for: lost while the cause lasts, then ready for Reset.
// After Lose(2), two calls return D3DERR_DEVICELOST and the third D3DERR_DEVICENOTRESET, provided
// the window is visible.
HRESULT Device8::TestCooperativeLevel() {
    if (LossCausePresent()) return D3DERR_DEVICELOST;
    return m_bNeedsReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// Refuses while the cause of the loss lasts. The new parameters are resolved and validated on a
// copy, so a refusal up to that point leaves the device and the caller's structure as they were.
HRESULT Device8::Reset(D3DPRESENT_PARAMETERS *pp) {
    if (!pp) return D3DERR_INVALIDCALL;
    if (LossCauseNow()) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS next = *pp;
    ResolvePresent(next);
    const HRESULT valid = m_pD3D->ValidatePresent(m_Adapter, next);
    if (FAILED(valid)) return valid;
    MakeCurrent();
    // Managed contents are kept in memory: the GL copies are dropped and made again on use.
    for (Texture8 *t : m_Textures) {
        // The name is read before ForgetGL, since it is needed for the delete.
        const GLuint name = t->GLName();
        if (name) glDeleteTextures(1, &name);
        t->ForgetGL();
    }
    m_Present = next;
    *pp = next;
    if (!MakeFramebuffer()) {
        // There is no usable framebuffer now, so the device must stay unusable until a later Reset
        // succeeds.
        m_bNeedsReset = true;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Must follow the assignment of m_Present, from which the viewport takes the new size.
    SetDefaultStates();
    m_bNeedsReset = false;
    Trace("device reset");
    return D3D_OK;
}

// Shows the whole back buffer, stretched over the whole window; the rectangles and the window
// argument are ignored. Fails while the device is lost or awaits Reset, and between BeginScene and
// EndScene.
HRESULT Device8::Present(const RECT *, const RECT *, HWND, const void *) {
    if (m_bNeedsReset || LossCauseNow()) return D3DERR_DEVICELOST;
    if (m_bInScene) return D3DERR_INVALIDCALL;
    MakeCurrent();
    if (!SaverWindowGone()) {
        int dw = 0, dh = 0;
        SDL_Window *w = Window();
        SDL_GL_GetDrawableSize(w, &dw, &dh);
        const GLint bw = GLint(m_Present.BackBufferWidth), bh = GLint(m_Present.BackBufferHeight);
        // Must be one sample per pixel here, as the next blit may change the size.
        const GLuint source = ResolvedFbo();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        // Equal sizes are copied texel for texel; only a real change of size is filtered.
        glBlitFramebuffer(0, 0, bw, bh, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                          (dw == bw && dh == bh) ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(w);
        // Framebuffer 0 is the window itself, so the back buffer is bound again for the next
        // frame's drawing.
        glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
    } else {
        // With no visible window there is nothing to copy or swap, but the queued commands are
        // still sent on.
        glFlush();
    }
    ++m_Presents;
    // The count only grows, so the test for equality fires once. A setting of 3 loses the device
    // right after the third frame, and the next ten cooperative-level tests then report it lost.
    if (m_LoseAfterPresents >= 0 && m_Presents == m_LoseAfterPresents) Lose(10);
    return D3D_OK;
}

// Gives the back buffer as rows from top to bottom, one 0xAARRGGBB value per pixel. It does not
// look at the lost state and fails only without a context.
bool Device8::ReadBack(std::vector<DWORD> &pixels, UINT &width, UINT &height) {
    if (!m_Context) return false;
    MakeCurrent();
    width = m_Present.BackBufferWidth;
    height = m_Present.BackBufferHeight;
    std::vector<DWORD> raw(size_t(width) * height);
    glBindFramebuffer(GL_FRAMEBUFFER, ResolvedFbo());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, raw.data());
    pixels.resize(raw.size());
    for (UINT y = 0; y < height; ++y)
        std::copy_n(&raw[size_t(height - 1 - y) * width], width, &pixels[size_t(y) * width]);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
    return true;
}

// ---- Gamma ----

void Device8::SetGammaRamp(DWORD, const D3DGAMMARAMP *pRamp) {
    if (!pRamp) return;
    m_Ramp = *pRamp;
    if (SaverWindowGone()) return;
    // Only a change the display accepted needs undoing, so the flag is set on success alone.
    if (SDL_SetWindowGammaRamp(Window(), m_Ramp.red, m_Ramp.green, m_Ramp.blue) == 0) m_bRampTouched = true;
}

void Device8::GetGammaRamp(D3DGAMMARAMP *pRamp) {
    if (pRamp) *pRamp = m_Ramp;
}

// Does nothing unless this device changed the ramp, and clears the flag afterwards. The destructor
// and the exit handler may therefore both call it.
void Device8::RestoreDisplayGamma() {
    if (!m_bRampTouched || SaverWindowGone()) return;
    SDL_SetWindowGammaRamp(SDL_GetWindowFromID(m_WindowId), m_OriginalRamp.red, m_OriginalRamp.green,
                           m_OriginalRamp.blue);
    m_bRampTouched = false;
}

// ---- Plain state ----

HRESULT Device8::GetDirect3D(IDirect3D8 **ppD3D8) {
    if (!ppD3D8) return D3DERR_INVALIDCALL;
    m_pD3D->AddRef();
    *ppD3D8 = m_pD3D;
    return D3D_OK;
}

HRESULT Device8::GetDeviceCaps(D3DCAPS8 *pCaps) {
    if (!pCaps) return D3DERR_INVALIDCALL;
    m_pD3D->FillCaps(m_Adapter, pCaps);
    return D3D_OK;
}

HRESULT Device8::GetDisplayMode(D3DDISPLAYMODE *pMode) {
    if (!pMode) return D3DERR_INVALIDCALL;
    // In a window the display keeps the desktop's mode; full screen, the mode is the one the
    // device was given.
    if (m_Present.Windowed) return m_pD3D->GetAdapterDisplayMode(m_Adapter, pMode);
    *pMode = {m_Present.BackBufferWidth, m_Present.BackBufferHeight, m_Present.FullScreen_RefreshRateInHz,
              m_Present.BackBufferFormat};
    return D3D_OK;
}

// The output pointer is cleared before the other checks, so a refused call leaves null in it.
// Render targets, depth textures and formats without a known pixel size are refused.
HRESULT Device8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture8 **ppTexture) {
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    D3DCAPS8 caps;
    GetDeviceCaps(&caps);
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if (!BytesPerPixel(format) || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
    // Counts the levels of a full mipmap chain, going on until both sides have shifted to zero.
    // For 256 x 64 that is 9, as the wider side takes eight halvings to reach 1.
    UINT full = 1;
    while ((width >> full) || (height >> full)) ++full;
    // Zero asks for the full chain, and a larger request is cut down to it.
    if (levels == 0 || levels > full) levels = full;
    *ppTexture = new Texture8(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT Device8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8 **ppVB) {
    if (!ppVB) return D3DERR_INVALIDCALL;
    *ppVB = nullptr;
    // The buffer must hold at least one vertex when a vertex format is given; a format of zero
    // skips that test.
    if (length == 0 || (fvf && length < DecodeFvf(fvf).size)) return D3DERR_INVALIDCALL;
    *ppVB = new VertexBuffer8(length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT Device8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8 **ppIB) {
    if (!ppIB) return D3DERR_INVALIDCALL;
    *ppIB = nullptr;
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    *ppIB = new IndexBuffer8(length, usage, format, pool);
    return D3D_OK;
}

// Scenes do not nest: a second call without EndScene is refused. No GL work happens here.
HRESULT Device8::BeginScene() {
    if (m_bInScene) return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
}

HRESULT Device8::EndScene() {
    if (!m_bInScene) return D3DERR_INVALIDCALL;
    m_bInScene = false;
    return D3D_OK;
}

// Clears the parts of the given rectangles that lie inside the viewport, or the whole viewport
// when none are given. Asking for depth or stencil without a depth buffer is an error, tested
// before the lost state.
HRESULT Device8::Clear(DWORD count, const D3DRECT *pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_bHasDepth) return D3DERR_INVALIDCALL;
    // A lost device accepts the call and does nothing, so a caller's frame can run on until
    // Present reports the loss.
    if (m_bNeedsReset) return D3D_OK;
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The colour is packed as ARGB, so 0x80FF0000 gives full red with an alpha of 128/255,
        // about 0.5.
        glClearColor(float(color >> 16 & 255) / 255.0f, float(color >> 8 & 255) / 255.0f, float(color & 255) / 255.0f,
                     float(color >> 24) / 255.0f);
        // glClear obeys the write masks, so each buffer to be cleared has its mask opened first.
        // The masks are left open afterwards.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(GLint(stencil));
        glStencilMask(0xFFFFFFFF);
    }
    if (!mask) return D3D_OK;
    const LONG bh = LONG(m_Present.BackBufferHeight);
    const D3DRECT vp = {LONG(m_Viewport.X), LONG(m_Viewport.Y), LONG(m_Viewport.X + m_Viewport.Width),
                        LONG(m_Viewport.Y + m_Viewport.Height)};
    const D3DRECT whole[1] = {vp};
    const D3DRECT *rects = (count && pRects) ? pRects : whole;
    const DWORD n = (count && pRects) ? count : 1;
    // GL ignores its viewport when clearing but obeys the scissor, which is why the area is
    // limited this way.
    glEnable(GL_SCISSOR_TEST);
    for (DWORD i = 0; i < n; ++i) {
        const LONG x1 = std::max(rects[i].x1, vp.x1), y1 = std::max(rects[i].y1, vp.y1);
        const LONG x2 = std::min(rects[i].x2, vp.x2), y2 = std::min(rects[i].y2, vp.y2);
        // The rectangle lies outside the viewport, and a negative scissor size would be a GL
        // error.
        if (x2 <= x1 || y2 <= y1) continue;
        // Direct3D counts y from the top and GL from the bottom: in a buffer 480 high, rows 0 to
        // 100 become a scissor starting at y = 380 with height 100.
        glScissor(x1, bh - y2, x2 - x1, y2 - y1);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    return D3D_OK;
}

// Maps a transform state to the matrix that stores it, so that the set, get and multiply calls
// accept the same states. World matrices are numbered from 256, so 257 gives world[1]; unknown
// states give null, which callers turn into an error.
static D3DMATRIX *TransformSlot(D3DTRANSFORMSTATETYPE state, D3DMATRIX *world, D3DMATRIX &view, D3DMATRIX &proj,
                                D3DMATRIX *tex) {
    const DWORD s = DWORD(state);
    if (s == D3DTS_VIEW) return &view;
    if (s == D3DTS_PROJECTION) return &proj;
    if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) return &tex[s - D3DTS_TEXTURE0];
    if (s >= 256 && s < 260) return &world[s - 256];
    return nullptr;
}

HRESULT Device8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *pMatrix) {
    D3DMATRIX *slot = TransformSlot(state, m_World, m_View, m_Projection, m_TexTransform);
    if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
    *slot = *pMatrix;
    return D3D_OK;
}

HRESULT Device8::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *pMatrix) {
    D3DMATRIX *slot = TransformSlot(state, m_World, m_View, m_Projection, m_TexTransform);
    if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
    *pMatrix = *slot;
    return D3D_OK;
}

HRESULT Device8::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *pMatrix) {
    D3DMATRIX *slot = TransformSlot(state, m_World, m_View, m_Projection, m_TexTransform);
    if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
    *slot = Multiply(*pMatrix, *slot);
    return D3D_OK;
}

HRESULT Device8::SetViewport(const D3DVIEWPORT8 *pViewport) {
    if (!pViewport) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT8 &v = *pViewport;
    // The viewport must lie within the back buffer: at 640 wide, X = 600 with Width = 100 reaches
    // 700 and is refused. Equal MinZ and MaxZ are allowed. A refused call keeps the old viewport.
    if (v.Width == 0 || v.Height == 0 || v.X + v.Width > m_Present.BackBufferWidth ||
        v.Y + v.Height > m_Present.BackBufferHeight || v.MinZ < 0.0f || v.MaxZ > 1.0f || v.MinZ > v.MaxZ)
        return D3DERR_INVALIDCALL;
    m_Viewport = v;
    return D3D_OK;
}

HRESULT Device8::GetViewport(D3DVIEWPORT8 *pViewport) {
    if (!pViewport) return D3DERR_INVALIDCALL;
    *pViewport = m_Viewport;
    return D3D_OK;
}

HRESULT Device8::SetMaterial(const D3DMATERIAL8 *pMaterial) {
    if (!pMaterial) return D3DERR_INVALIDCALL;
    m_Material = *pMaterial;
    return D3D_OK;
}

HRESULT Device8::GetMaterial(D3DMATERIAL8 *pMaterial) {
    if (!pMaterial) return D3DERR_INVALIDCALL;
    *pMaterial = m_Material;
    return D3D_OK;
}

HRESULT Device8::SetLight(DWORD index, const D3DLIGHT8 *pLight) {
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    const D3DVECTOR &d = pLight->Direction;
    // Spot and directional lights need a direction; a point light's direction is not looked at.
    if (pLight->Type != D3DLIGHT_POINT && d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return D3DERR_INVALIDCALL;
    // Only the light's values are replaced, so a light that is already on stays on.
    m_Lights[index].light = *pLight;
    return D3D_OK;
}

HRESULT Device8::GetLight(DWORD index, D3DLIGHT8 *pLight) {
    const auto it = m_Lights.find(index);
    if (!pLight || it == m_Lights.end()) return D3DERR_INVALIDCALL;
    *pLight = it->second.light;
    return D3D_OK;
}

HRESULT Device8::LightEnable(DWORD index, BOOL enable) {
    auto it = m_Lights.find(index);
    // Enabling or disabling an index that was never set creates the light, and GetLight will find
    // it from then on.
    if (it == m_Lights.end()) {
        LightSlot slot;  // Direct3D's default light: white, directional, along +z
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
        it = m_Lights.emplace(index, slot).first;
    }
    // The limit counts only lights being switched on, so enabling one that is already on succeeds
    // even with eight active.
    if (enable && !it->second.enabled) {
        int active = 0;
        for (const auto &l : m_Lights) active += l.second.enabled ? 1 : 0;
        if (active >= 8) return D3DERR_INVALIDCALL;
    }
    it->second.enabled = enable ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Device8::GetLightEnable(DWORD index, BOOL *pEnable) {
    const auto it = m_Lights.find(index);
    if (!pEnable || it == m_Lights.end()) return D3DERR_INVALIDCALL;
    *pEnable = it->second.enabled;
    return D3D_OK;
}

// Checks only the index, which keeps the write inside the array; the value is stored as given.
HRESULT Device8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (DWORD(state) >= D3D8_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    m_RS[state] = value;
    return D3D_OK;
}

HRESULT Device8::GetRenderState(D3DRENDERSTATETYPE state, DWORD *pValue) {
    if (DWORD(state) >= D3D8_RENDERSTATE_COUNT || !pValue) return D3DERR_INVALIDCALL;
    *pValue = m_RS[state];
    return D3D_OK;
}

HRESULT Device8::SetTexture(DWORD stage, IDirect3DBaseTexture8 *pTexture) {
    if (stage >= D3D8_STAGE_COUNT) return D3DERR_INVALIDCALL;
    // The new texture gains its reference before the old one loses its own. Setting the texture
    // already bound could otherwise destroy it in between.
    if (pTexture) pTexture->AddRef();
    if (m_StageTexture[stage]) m_StageTexture[stage]->Release();
    m_StageTexture[stage] = pTexture;
    return D3D_OK;
}

HRESULT Device8::GetTexture(DWORD stage, IDirect3DBaseTexture8 **ppTexture) {
    if (stage >= D3D8_STAGE_COUNT || !ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = m_StageTexture[stage];
    // The caller receives its own reference and must release it; an empty stage gives null and
    // still succeeds.
    if (*ppTexture) (*ppTexture)->AddRef();
    return D3D_OK;
}

HRESULT Device8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= D3D8_STAGE_COUNT || DWORD(type) >= D3D8_STAGESTATE_COUNT) return D3DERR_INVALIDCALL;
    m_TSS[stage][type] = value;
    return D3D_OK;
}

HRESULT Device8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *pValue) {
    if (stage >= D3D8_STAGE_COUNT || DWORD(type) >= D3D8_STAGESTATE_COUNT || !pValue) return D3DERR_INVALIDCALL;
    *pValue = m_TSS[stage][type];
    return D3D_OK;
}

HRESULT Device8::SetVertexShader(DWORD handle) {
    // The handle is kept as a vertex format code, without any check.
    m_Fvf = handle;
    return D3D_OK;
}

HRESULT Device8::GetVertexShader(DWORD *pHandle) {
    if (!pHandle) return D3DERR_INVALIDCALL;
    *pHandle = m_Fvf;
    return D3D_OK;
}

// Only stream 0 exists. A null buffer unbinds the stream, and as in SetTexture the new reference
// is taken before the old one is dropped.
HRESULT Device8::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8 *pStreamData, UINT stride) {
    if (streamNumber != 0) return D3DERR_INVALIDCALL;
    if (pStreamData) pStreamData->AddRef();
    if (m_pStream) m_pStream->Release();
    m_pStream = pStreamData;
    m_StreamStride = stride;
    return D3D_OK;
}

HRESULT Device8::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8 **ppStreamData, UINT *pStride) {
    if (streamNumber != 0 || !ppStreamData || !pStride) return D3DERR_INVALIDCALL;
    *ppStreamData = m_pStream;
    if (m_pStream) m_pStream->AddRef();
    *pStride = m_StreamStride;
    return D3D_OK;
}

// The base vertex index is stored along with the buffer, so changing either means setting both
// again.
HRESULT Device8::SetIndices(IDirect3DIndexBuffer8 *pIndexData, UINT baseVertexIndex) {
    if (pIndexData) pIndexData->AddRef();
    if (m_pIndices) m_pIndices->Release();
    m_pIndices = pIndexData;
    m_BaseVertex = baseVertexIndex;
    return D3D_OK;
}

HRESULT Device8::GetIndices(IDirect3DIndexBuffer8 **ppIndexData, UINT *pBaseVertexIndex) {
    if (!ppIndexData || !pBaseVertexIndex) return D3DERR_INVALIDCALL;
    *ppIndexData = m_pIndices;
    if (m_pIndices) m_pIndices->AddRef();
    *pBaseVertexIndex = m_BaseVertex;
    return D3D_OK;
}

}  // namespace d3d8impl

// ---- Test settings ----

void D3D8LoseDevice(IDirect3DDevice8 *pDevice, int lostTests) {
    // The cast assumes the device was made by this implementation, as do the two functions below.
    if (pDevice) static_cast<d3d8impl::Device8 *>(pDevice)->Lose(lostTests);
}

bool D3D8ReadBackBuffer(IDirect3DDevice8 *pDevice, std::vector<DWORD> &pixels, UINT &width, UINT &height) {
    return pDevice && static_cast<d3d8impl::Device8 *>(pDevice)->ReadBack(pixels, width, height);
}

// Gives the ramp that RestoreDisplayGamma would put back, which is not necessarily the one now in
// use.
bool D3D8OriginalGammaRamp(IDirect3DDevice8 *pDevice, D3DGAMMARAMP *pRamp) {
    if (!pDevice || !pRamp) return false;
    *pRamp = static_cast<d3d8impl::Device8 *>(pDevice)->OriginalRamp();
    return true;
}
