// Drawing the spider: the dragline it is spinning as a ribbon in the web's space, then the body
// with its own world matrix. The device's world transform is kept and given back each time.
#include "platform/d3d8/d3d8.h"
#include "scene/AnimatedModel.h"
#include "web/Spider.h"

int CSpider::BuildDraglineMesh()
{
    if (!m_Plan.m_Thread.m_Links.empty()) {
        float halfWidth = m_pCobweb->m_fHalfWidth;
        if (m_Plan.m_pList == &m_pCobweb->m_Spiral) {
            halfWidth *= 1.5f;  // spiral ribbons are half again as wide
        }
        m_pCobweb->BuildDraglineMesh(m_Plan.m_Thread, m_Plan.m_Mesh.m_Vertices, m_Plan.m_Mesh.m_Indices, halfWidth);
    }
    return 0;
}

void CSpider::RenderDragline()
{
    const ThreadMesh &mesh = m_Plan.m_Mesh;
    IDirect3DDevice8 *device = m_pModel != nullptr ? m_pModel->GetDevice() : nullptr;
    if (device == nullptr || m_Plan.m_Thread.m_Links.empty() || mesh.m_Vertices.empty() || mesh.m_Indices.size() < 3) {
        return;
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    device->SetVertexShader(D3DFVF_THREADVERTEX);
    if (m_Plan.m_pList == &m_pCobweb->m_Spiral) {
        device->SetTexture(0, m_pCobweb->m_pSpiralTexture);
        device->SetMaterial(&m_pCobweb->m_SpiralMaterial);
    } else {
        device->SetTexture(0, m_pCobweb->m_pRadiiTexture);
        device->SetMaterial(&m_pCobweb->m_RadiiMaterial);
    }
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(mesh.m_Vertices.size()),
                                   static_cast<UINT>(mesh.m_Indices.size() / 3), mesh.m_Indices.data(), D3DFMT_INDEX16,
                                   mesh.m_Vertices.data(), sizeof(ThreadVertex));
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
}

HRESULT CSpider::Render()
{
    IDirect3DDevice8 *device = m_pModel != nullptr ? m_pModel->GetDevice() : nullptr;
    if (device == nullptr || !IsPlaced()) {
        return 0;  // no device yet, or no web to stand on: nothing to draw
    }
    D3DMATRIX saved;
    device->GetTransform(D3DTS_WORLD, &saved);
    device->SetTransform(D3DTS_WORLD, m_pCobweb->m_pWorld);
    RenderDragline();
    device->SetTransform(D3DTS_WORLD, &saved);
    device->SetTransform(D3DTS_WORLD, &m_matWorld);
    m_pModel->Render();
    device->SetTransform(D3DTS_WORLD, &saved);
    return 0;
}
