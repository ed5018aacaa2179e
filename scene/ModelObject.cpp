// The model-object base: its model's load, release, drawing and animation step, and its size.
#include "scene/ModelObject.h"

#include "scene/AnimatedModel.h"

CModelObject::CModelObject(const char *modelFileName) {
    D3DXMatrixIdentity(&m_matScale);
    m_pModel = new CAnimatedModel();
    m_pModel->SetFileName(modelFileName);
}

CModelObject::~CModelObject() { delete m_pModel; }

HRESULT CModelObject::CreateDeviceResources(IDirect3DDevice8 *device) { return m_pModel->Load(device); }

HRESULT CModelObject::ReleaseDeviceMeshes() { return m_pModel->ReleaseDeviceMeshes(); }

HRESULT CModelObject::ReleaseDeviceResources() { return m_pModel->Unload(); }

HRESULT CModelObject::Render() { return m_pModel->Render(); }

HRESULT CModelObject::Update(float dt) { return m_pModel->Advance(dt); }

void CModelObject::SetSize(float size) {
    m_fSize = size;
    const float radius = m_pModel->GetRadius();
    if (!(radius > 0)) return;  // no radius to scale from: a zero would make the scale infinite
    const float s = size / radius;
    D3DXMatrixScaling(&m_matScale, s, s, s);
}
