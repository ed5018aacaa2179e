// CScene: the container of the 3D scene and the one fixed order in which its objects are made,
// loaded onto the device, stepped, drawn and released. Each step of a frame is one named line
// in Update and Render; the owned objects take their places there as they are built.
#pragma once
#include "platform/win32/wintypes.h"
#include "scene/Background.h"
#include "scene/LightRays.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimatedModel;
class CCobweb;
class CSpider;
class CModelObject;

constexpr float SCENE_MAX_STEP = 0.08f;     // seconds: longest time step of one frame
constexpr float SCENE_TIME_WRAP = 10000.0f;  // seconds: the scene time starts again after this

class CScene {
public:
    CScene();
    ~CScene();
    CScene(const CScene &) = delete;
    CScene &operator=(const CScene &) = delete;

    HRESULT SeedRandom();  // seeds the program's generator with the time in seconds; 0
    void EnableRays(int on) { m_bRaysOn = on; }
    void SetBackground(const char *fileName);  // null keeps the name; at most 511 characters
    HRESULT CreateDeviceResources(IDirect3DDevice8 *device);
    void Update(float dt, int flag);
    HRESULT Render(IDirect3DDevice8 *device);  // between BeginScene and EndScene; 0
    HRESULT ReleaseDeviceMeshes();
    HRESULT ReleaseDeviceResources();

    uint8_t m_bStarted = 0;  // first-start set-up done; never reset
    char m_szBackground[512] = {};
    BackgroundVertex m_BackgroundQuad[6] = {};
    IDirect3DTexture8 *m_pBackgroundTexture = nullptr;  // null when not loaded
    int32_t m_bRaysOn;  // set by EnableRays before the first CreateDeviceResources
    std::unique_ptr<CLightRays> m_pRays;  // the light rays; their texture is loaded even when off
    std::unique_ptr<CAnimatedModel> m_pForest;  // the forest model "forest.x"; not a model object
    std::unique_ptr<CCobweb> m_pCobweb;  // the web's spring-mass world; stepped first in a frame
    std::unique_ptr<CSpider> m_pSpider;  // builds the web and walks it; goes before the cobweb
    float m_fTime = 0;  // seconds; drives the leaf wind
    // The model objects in the one order of loading, stepping, drawing and release: the
    // spider, then the ant, bug and ladybird groups. Not owning: the scene owns each object
    // through its own member.
    std::vector<CModelObject *> m_ModelObjects;

    HRESULT LoadBackground(IDirect3DDevice8 *device);  // a missing entry: 0, and no picture
    HRESULT RenderBackground(IDirect3DDevice8 *device);  // 0; unlit, no depth test; nothing without a picture
    HRESULT ReleaseBackground();                        // 0

private:
    void SetupFirstStart();
    void SetFrameStates(IDirect3DDevice8 *device);
};

// The frame time the scene uses: above SCENE_MAX_STEP it is SCENE_MAX_STEP, and anything not at
// least 0 (negative, not a number) is 0.
float ClampSceneStep(float dt);
