// Inner classes of the Direct3D 8 stand-in: the Direct3D object, the device over an OpenGL 2.1
// context (drawing into a framebuffer object of the back-buffer size, scaled to the window at
// Present), and the resources, which live in plain memory and are uploaded to GL when used.
// Resources hold no reference to their device; a device that goes leaves them usable as memory.
#pragma once
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8hooks.h"
#include <SDL2/SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <array>
#include <map>
#include <set>
#include <vector>

namespace d3d8impl {

// ---- Formats ----
UINT BytesPerPixel(D3DFORMAT format);  // 0 for formats a texture cannot have
bool IsBackBufferFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// One pixel of a texture format as ARGB; formats without alpha read alpha 255.
DWORD PixelToARGB(D3DFORMAT format, const BYTE *p);

// ---- Flexible vertex formats ----
struct FvfLayout {
    DWORD fvf = 0;
    UINT size = 0;           // bytes per vertex
    UINT positionFloats = 0; // 3 (XYZ, XYZBn) or 4 (XYZRHW); 0 without a position
    bool rhw = false;
    UINT weights = 0;        // blend weights after the position (XYZB1 .. XYZB5 give 1 .. 5)
    int normal = -1, psize = -1, diffuse = -1, specular = -1;  // byte offsets, -1 when absent
    UINT texCount = 0;
    int texOffset[8] = {};
    UINT texSize[8] = {};    // floats per coordinate set
};
FvfLayout DecodeFvf(DWORD fvf);

// ---- Resources ----
class Device8;

class Texture8 final : public IDirect3DTexture8 {
public:
    Texture8(Device8 *device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8 **ppDevice) override;
    DWORD GetLevelCount() override { return DWORD(m_Levels.size()); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *pDesc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    // Binds the texture to the active GL unit, uploading what changed since the last use.
    void BindForDraw();
    void ForgetGL();     // the GL object is gone (reset or device release); upload again when used
    void DetachDevice(); // the device is being destroyed
    GLuint GLName() const { return m_GLName; }
    UINT LevelCountGL() const { return UINT(m_Levels.size()); }

private:
    ~Texture8() override;
    struct Level {
        UINT width, height, pitch;
        std::vector<BYTE> bits;  // rows top first, in the texture's format
        bool locked = false;
    };
    ULONG m_Refs = 1;
    Device8 *m_pDevice;  // not owned; null once the device is gone
    DWORD m_Usage;
    D3DFORMAT m_Format;
    D3DPOOL m_Pool;
    std::vector<Level> m_Levels;
    GLuint m_GLName = 0;
    bool m_Dirty = true;
};

// What vertex and index buffers share: the bytes in memory, the reference count, and locks that
// hand out a range of the bytes (a count of open locks, since nothing is copied).
template <class Iface>
class Buffer8 : public Iface {
public:
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override {
        const ULONG left = --m_Refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE **ppbData, DWORD flags) override;
    HRESULT Unlock() override;
    const std::vector<BYTE> &Bytes() const { return m_Bytes; }

protected:
    Buffer8(UINT length, DWORD usage, D3DPOOL pool) : m_Bytes(length, 0), m_Usage(usage), m_Pool(pool) {}
    ~Buffer8() override = default;
    std::vector<BYTE> m_Bytes;
    DWORD m_Usage;
    D3DPOOL m_Pool;

private:
    ULONG m_Refs = 1;
    int m_Locks = 0;
};

class VertexBuffer8 final : public Buffer8<IDirect3DVertexBuffer8> {
public:
    VertexBuffer8(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC *pDesc) override;

private:
    ~VertexBuffer8() override = default;
    DWORD m_Fvf;
};

class IndexBuffer8 final : public Buffer8<IDirect3DIndexBuffer8> {
public:
    IndexBuffer8(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT GetDesc(D3DINDEXBUFFER_DESC *pDesc) override;
    D3DFORMAT Format() const { return m_Format; }

private:
    ~IndexBuffer8() override = default;
    D3DFORMAT m_Format;
};

// ---- The Direct3D object ----
struct Adapter {
    int display = 0;  // SDL display index
    D3DADAPTER_IDENTIFIER8 identifier{};
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE desktop{};
};

class Direct3D8 final : public IDirect3D8 {
public:
    Direct3D8(std::vector<Adapter> adapters, DWORD maxTextureSize, bool headless);
    ULONG AddRef() override;
    ULONG Release() override;
    UINT GetAdapterCount() override { return UINT(m_Adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8 *pIdentifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE *pMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *pMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8 *pCaps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS *pPresentationParameters,
                         IDirect3DDevice8 **ppReturnedDeviceInterface) override;

    bool Headless() const { return m_bHeadless; }
    // Checks a set of presentation parameters as CreateDevice and Reset do.
    HRESULT ValidatePresent(UINT adapter, const D3DPRESENT_PARAMETERS &pp);
    void FillCaps(UINT adapter, D3DCAPS8 *pCaps) const;
    void MeasuredMaxTexture(DWORD size) { if (size) m_MaxTextureSize = size; }  // from the first context

private:
    ~Direct3D8() override;
    bool ValidAdapter(UINT adapter) const { return adapter < m_Adapters.size(); }
    ULONG m_Refs = 1;
    std::vector<Adapter> m_Adapters;
    DWORD m_MaxTextureSize;
    bool m_bHeadless;
    D3D8HookSettings m_Settings;  // the test settings at creation
};

// ---- The device ----
struct LightSlot {
    D3DLIGHT8 light{};
    BOOL enabled = FALSE;
};

class Device8 final : public IDirect3DDevice8 {
public:
    Device8(Direct3D8 *d3d, UINT adapter, DWORD behaviorFlags, HWND focusWindow);
    // Makes the window, context and framebuffer; false when any of them fails.
    HRESULT Init(const D3DPRESENT_PARAMETERS &pp);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D8 **ppD3D8) override;
    HRESULT GetDeviceCaps(D3DCAPS8 *pCaps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE *pMode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) override;
    HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                    const void *pDirtyRegion) override;
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP *pRamp) override;
    void GetGammaRamp(D3DGAMMARAMP *pRamp) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8 **ppTexture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8 **ppVertexBuffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8 **ppIndexBuffer) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT *pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *pMatrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8 *pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT8 *pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8 *pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL8 *pMaterial) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8 *pLight) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8 *pLight) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL *pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *pValue) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8 *pTexture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8 **ppTexture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *pValue) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT GetVertexShader(DWORD *pHandle) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8 *pStreamData, UINT stride) override;
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8 **ppStreamData, UINT *pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8 *pIndexData, UINT baseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8 **ppIndexData, UINT *pBaseVertexIndex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *pVertexStreamZeroData,
                            UINT vertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices,
                                   UINT primitiveCount, const void *pIndexData, D3DFORMAT indexDataFormat,
                                   const void *pVertexStreamZeroData, UINT vertexStreamZeroStride) override;

    // For the resources and the hooks.
    void MakeCurrent();
    GLuint WhiteTexture() const { return m_WhiteTexture; }
    void TextureCreated(Texture8 *t) { m_Textures.insert(t); }
    void TextureDestroyed(Texture8 *t) { m_Textures.erase(t); }
    void Lose(int lostTests);
    bool ReadBack(std::vector<DWORD> &pixels, UINT &width, UINT &height);
    const D3DGAMMARAMP &OriginalRamp() const { return m_OriginalRamp; }
    void RestoreDisplayGamma();  // puts the display's own ramp back
    const D3DPRESENT_PARAMETERS &PresentParams() const { return m_Present; }

private:
    ~Device8() override;
    void SetDefaultStates();
    bool MakeFramebuffer();
    void ResolvePresent(D3DPRESENT_PARAMETERS &pp);
    bool LossCauseNow() const;
    void FreeFramebuffer();
    GLuint ResolvedFbo();  // the framebuffer holding the finished picture
    bool LossCausePresent();
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE *vertices, size_t vertexBytes, UINT stride,
                 const void *indices, D3DFORMAT indexFormat, size_t indexCount, UINT indexStart, UINT baseVertex,
                 UINT firstVertex);
    void ApplyRasterStates(bool pretransformed);
    void ApplyLighting(const FvfLayout &layout);
    void ApplyStages(const FvfLayout &layout, bool pretransformed);

    ULONG m_Refs = 1;
    Direct3D8 *m_pD3D;  // holds one reference
    UINT m_Adapter;
    DWORD m_Behavior;
    HWND m_hFocusWindow;
    D3DPRESENT_PARAMETERS m_Present{};
    SDL_Window *Window();             // the saver's window while it exists, else the own window
    bool SaverWindowGone() const;
    Uint32 m_WindowId = 0;            // the saver's window (looked up by id: it may go first)
    SDL_Window *m_pOwnWindow = nullptr;  // owned: made when no saver window is known
    SDL_GLContext m_Context = nullptr;   // owned
    GLuint m_Fbo = 0, m_ColorRb = 0, m_DepthRb = 0, m_WhiteTexture = 0;
    GLuint m_ResolveFbo = 0, m_ResolveRb = 0;  // single-sample copy of a multisampled back buffer
    bool m_bHasDepth = false;
    GLint m_MaxUnits = 1;  // fixed-function texture units used, at most D3D8_STAGE_COUNT

    std::array<DWORD, D3D8_RENDERSTATE_COUNT> m_RS{};
    std::array<std::array<DWORD, D3D8_STAGESTATE_COUNT>, D3D8_STAGE_COUNT> m_TSS{};
    D3DMATRIX m_World[4], m_View, m_Projection, m_TexTransform[D3D8_STAGE_COUNT];
    D3DVIEWPORT8 m_Viewport{};
    D3DMATERIAL8 m_Material{};
    std::map<DWORD, LightSlot> m_Lights;
    IDirect3DBaseTexture8 *m_StageTexture[D3D8_STAGE_COUNT] = {};  // one reference each
    DWORD m_Fvf = 0;
    IDirect3DVertexBuffer8 *m_pStream = nullptr;  // one reference
    UINT m_StreamStride = 0;
    IDirect3DIndexBuffer8 *m_pIndices = nullptr;  // one reference
    UINT m_BaseVertex = 0;
    bool m_bInScene = false;

    int m_LostTests = 0;        // TestCooperativeLevel calls still to report loss
    bool m_bNeedsReset = false;
    long m_LoseAfterPresents = -1;  // from ORMINDALE_D3D_LOSE_AFTER
    long m_Presents = 0;

    D3DGAMMARAMP m_Ramp{}, m_OriginalRamp{};
    bool m_bRampTouched = false;

    std::set<Texture8 *> m_Textures;  // not owned: live textures made by this device

    // Scratch arrays of the draw conversion, kept to avoid allocating per draw.
    std::vector<float> m_Pos, m_Normal, m_Tex[8];
    std::vector<BYTE> m_Color, m_Spec;
    std::vector<GLuint> m_Index;
};

void MarkNoCurrent();  // another GL context became current

}  // namespace d3d8impl
