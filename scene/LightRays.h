// CLightRays: two great translucent sheets of light that hang from high above the scene, sway
// slowly about the y axis, drift sideways and pulse in brightness; drawn additively.
#pragma once
#include "core/SceneTexture.h"  // LoadSceneTexture, shared with the background
#include "platform/d3d8/d3d8.h"

struct RayVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD RAYVERTEX_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr float RAYS_TIME_WRAP = 3141.5928f;  // seconds (1000 pi): the ray clock starts again after this

class CLightRays {
public:
    explicit CLightRays(const char *textureName);
    ~CLightRays();
    CLightRays(const CLightRays &) = delete;
    CLightRays &operator=(const CLightRays &) = delete;

    HRESULT CreateDeviceResources(IDirect3DDevice8 *device);
    HRESULT ReleaseDeviceResources();  // 0
    void Update(float dt);
    HRESULT Render();  // 0

    IDirect3DTexture8 *m_pTexture = nullptr;  // the rays picture; null until loaded
    D3DMATERIAL8 m_Material{};
    char m_szTextureName[512] = {};  // entry of the scene archive
    RayVertex m_Quad[6]{};           // the unit sheet, W wide and H high before it is stood up
    float m_fHeight = 150;
    float m_fWidth = 150;
    float m_fSway = 0;       // radians
    float m_fTime = 0;       // seconds, below RAYS_TIME_WRAP
    float m_fOffsetX = 0;    // sideways drift, scene units
    float m_fIntensity = 0;  // brightness 0 … 1
    IDirect3DDevice8 *m_pDevice = nullptr;  // given by CreateDeviceResources; not owned
};
