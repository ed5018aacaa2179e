// The scene container's construction, device resources, per-frame step and release.
#include "scene/Scene.h"

#include "core/Random.h"

#include <cstring>
#include <ctime>

float ClampSceneStep(float dt) {
    if (!(dt >= 0)) return 0;  // negative or not a number
    return dt > SCENE_MAX_STEP ? SCENE_MAX_STEP : dt;
}

CScene::CScene() {
    m_bStarted = 0;
    m_fTime = 0;
    m_szBackground[0] = 0;
}

CScene::~CScene() = default;

HRESULT CScene::SeedRandom() {
    Random::Seed(static_cast<uint32_t>(std::time(nullptr)));
    return 0;
}

void CScene::SetBackground(const char *fileName) {
    if (!fileName) return;
    std::strncpy(m_szBackground, fileName, sizeof m_szBackground - 1);
    m_szBackground[sizeof m_szBackground - 1] = 0;
}

HRESULT CScene::CreateDeviceResources(IDirect3DDevice8 *device) {
    if (!device) return E_FAIL;
    if (!m_bStarted) SetupFirstStart();
    return 0;
}

void CScene::SetupFirstStart() { m_bStarted = 1; }

void CScene::Update(float dt, int) {
    dt = ClampSceneStep(dt);
    m_fTime += dt;
    if (m_fTime > SCENE_TIME_WRAP) m_fTime = 0;
}

HRESULT CScene::ReleaseDeviceMeshes() { return 0; }

HRESULT CScene::ReleaseDeviceResources() { return 0; }
