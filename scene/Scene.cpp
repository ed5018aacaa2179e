// The scene container's construction, device resources, per-frame step and release.
#include "scene/Scene.h"

#include "core/Random.h"
#include "scene/AnimatedModel.h"
#include "scene/ModelObject.h"
#include "platform/d3d8/d3d8.h"
#include "web/Cobweb.h"
#include "web/Spider.h"

#include <cstring>
#include <ctime>

float ClampSceneStep(float dt) {
    if (!(dt >= 0)) return 0;  // negative or not a number
    return dt > SCENE_MAX_STEP ? SCENE_MAX_STEP : dt;
}

CScene::CScene()
    : m_pRays(std::make_unique<CLightRays>("rays.jpg")),
      m_pForest(std::make_unique<CAnimatedModel>("forest.x")),
      m_pCobweb(std::make_unique<CCobweb>()),
      m_pSpider(std::make_unique<CSpider>(m_pCobweb.get(), "spider.x")) {
    m_ModelObjects.push_back(m_pSpider.get());
    m_bStarted = 0;
    m_fTime = 0;
    m_szBackground[0] = 0;
}

CScene::~CScene() { ReleaseBackground(); }

HRESULT CScene::SeedRandom() {
    Random::Seed(static_cast<uint32_t>(std::time(nullptr)));
    return 0;
}

void CScene::SetBackground(const char *fileName) {
    if (!fileName) return;
    std::strncpy(m_szBackground, fileName, sizeof m_szBackground - 1);
    m_szBackground[sizeof m_szBackground - 1] = 0;
}

// Loads everything onto the device in the scene's order; the first failure is returned at once
// and what was made before it stays for the release operations.
HRESULT CScene::CreateDeviceResources(IDirect3DDevice8 *device) {
    if (!device) return E_FAIL;
    // background, rays, forest, drops, web and its outline come first
    HRESULT hr = LoadBackground(device);
    if (FAILED(hr)) return hr;
    hr = m_pRays->CreateDeviceResources(device);
    if (FAILED(hr)) return hr;
    hr = m_pForest->Load(device);
    if (FAILED(hr)) return hr;
    // drops
    hr = m_pCobweb->CreateDeviceResources(device);
    if (FAILED(hr)) return hr;
    // The outline's frame of this load: the web points at its combined matrix anew.
    m_pCobweb->InitFromModel(m_pForest->LookupFrame("proto_frame"));
    for (CModelObject *object : m_ModelObjects) {
        hr = object->CreateDeviceResources(device);
        if (FAILED(hr)) return hr;
    }
    // paths, leaves, branches, then the objects' sizes from the forest's radius
    m_pSpider->SetSize(m_pForest->GetRadius() / 30.0f);
    if (!m_bStarted) SetupFirstStart();
    return hr;
}

// The very first start: the spider goes onto the outline and gets its two plans, the frame and
// the radii first, the spiral after them.
void CScene::SetupFirstStart() {
    m_pSpider->PlaceRandomly();
    m_pSpider->PushState(SPIDER_PLAN_SPIRAL);
    m_pSpider->PushState(SPIDER_PLAN_RADIAL);
    m_bStarted = 1;
}

// One frame of the scene, in its fixed order: the web's physics step, the model objects (the
// spider, then the ant, bug and ladybird groups), the drops, the thread meshes, the leaf wind
// and the leaves, then the rays. Each object's call takes its line here when it is built.
void CScene::Update(float dt, int) {
    dt = ClampSceneStep(dt);
    m_fTime += dt;
    if (m_fTime > SCENE_TIME_WRAP) m_fTime = 0;
    m_pCobweb->Update(dt);
    for (CModelObject *object : m_ModelObjects) object->Update(dt);
    // drops
    m_pCobweb->BuildMeshes();
    // leaf wind and leaves
    if (m_bRaysOn) m_pRays->Update(dt);
}

// The render states every frame starts from.
void CScene::SetFrameStates(IDirect3DDevice8 *device) {
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

// One frame's drawing, in its fixed order: the background (unlit, no depth test), the forest
// (alpha-tested at 170), the model objects (opaque, lit, specular), the rays (additive), the
// web threads and the drops. The world transform is kept and restored around it all.
HRESULT CScene::Render(IDirect3DDevice8 *device) {
    if (!device) return E_FAIL;
    SetFrameStates(device);
    D3DMATRIX world;
    device->GetTransform(D3DTS_WORLD, &world);

    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    RenderBackground(device);

    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 170);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    m_pForest->Render();

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    for (CModelObject *object : m_ModelObjects) object->Render();
    if (m_bRaysOn) m_pRays->Render();
    m_pCobweb->Render();
    // the drops

    device->SetTransform(D3DTS_WORLD, &world);
    return 0;
}

HRESULT CScene::ReleaseDeviceMeshes() {
    HRESULT hr = m_pForest->ReleaseDeviceMeshes();
    for (CModelObject *object : m_ModelObjects) hr = object->ReleaseDeviceMeshes();
    return hr;
}

// Every step runs whatever the others return.
HRESULT CScene::ReleaseDeviceResources() {
    HRESULT hr = ReleaseBackground();
    hr = m_pRays->ReleaseDeviceResources();
    hr = m_pForest->Unload();
    m_pCobweb->InitFromModel(nullptr);  // the outline's frame went with the forest
    hr = m_pCobweb->ReleaseDeviceResources();
    // drops
    for (CModelObject *object : m_ModelObjects) hr = object->ReleaseDeviceResources();
    return hr;
}
