// The headless cobweb world: built-in outline, set-up in the scene's order, fixed-step frames.
#include "web/SpiderWorld.h"

#include <cmath>
#include <cstring>

#include "web/SpiderGeometry.h"

namespace {

// The outline as (angle in degrees, distance from the centre) around its centre, counter-clockwise
// as seen from the camera (-y), so that the web's normal faces the camera.
constexpr float kOutline[][2] = {
    {0, 115},   {25, 100},  {50, 120},  {78, 108},  {105, 125}, {130, 98},  {158, 118}, {185, 104},
    {210, 122}, {238, 96},  {262, 112}, {290, 101}, {318, 119}, {342, 106}, {360, 115},
};
// Fifteen entries: the last, at 360 degrees, repeats the first at the same distance, so the
// polyline closes on itself without a special case. Both land at about x = -55 + 115 = 60, z =
// 135.
constexpr int kOutlinePoints = sizeof(kOutline) / sizeof(kOutline[0]);
constexpr float kCentreX = -55.0f;  // web space: the drops hang at x -140 ... 30, z 150 ... 210
constexpr float kCentreZ = 135.0f;
constexpr float kBandDepth = 2.0f;  // depth of the band of the mesh's second half, scene units

}  // namespace

// With 15 points this makes 30 vertices and 28 triangles, two for each of the 14 segments. A
// failed lock releases the mesh before returning, and *ppMesh is written only on success.
HRESULT CreateBuiltInOutline(ID3DXMesh **ppMesh)
{
    const DWORD points = kOutlinePoints;
    const DWORD faces = 2 * (points - 1);
    ID3DXMesh *pMesh = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(faces, 2 * points, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr, &pMesh);
    if (FAILED(hr)) {
        return hr;
    }
    BYTE *pVertices = nullptr;
    hr = pMesh->LockVertexBuffer(0, &pVertices);
    if (FAILED(hr)) {
        pMesh->Release();
        return hr;
    }
    for (DWORD i = 0; i < points; ++i) {
        const float angle = D3DXToRadian(kOutline[i][0]);
        const float r = kOutline[i][1];
        const D3DXVECTOR3 front(kCentreX + r * std::cos(angle), 0.0f, kCentreZ + r * std::sin(angle));
        const D3DXVECTOR3 back(front.x, kBandDepth, front.z);
        // D3DFVF_XYZ holds nothing but a position, so the vertex stride equals the size of one
        // D3DXVECTOR3.
        std::memcpy(pVertices + i * sizeof(D3DXVECTOR3), &front, sizeof(front));
        std::memcpy(pVertices + (points + i) * sizeof(D3DXVECTOR3), &back, sizeof(back));
    }
    pMesh->UnlockVertexBuffer();
    BYTE *pIndices = nullptr;
    hr = pMesh->LockIndexBuffer(0, &pIndices);
    if (FAILED(hr)) {
        pMesh->Release();
        return hr;
    }
    // Stops one point early because each quad joins i to i + 1. For i = 0 the triangles are (0, 1,
    // 15) and (1, 16, 15), where 15 and 16 are the back copies of 0 and 1.
    for (DWORD i = 0; i + 1 < points; ++i) {
        const WORD quad[6] = {static_cast<WORD>(i), static_cast<WORD>(i + 1), static_cast<WORD>(points + i),
                              static_cast<WORD>(i + 1), static_cast<WORD>(points + i + 1),
                              static_cast<WORD>(points + i)};
        std::memcpy(pIndices + i * sizeof(quad), quad, sizeof(quad));
    }
    pMesh->UnlockIndexBuffer();
    *ppMesh = pMesh;
    return S_OK;
}

CSpiderWorld::CSpiderWorld() : m_Spider(&m_Cobweb, "spider.x") { D3DXMatrixIdentity(&m_matWorld); }

bool CSpiderWorld::Setup(ID3DXMesh *pOutline)
{
    if (!m_Cobweb.InitFromModel(&m_matWorld, pOutline)) {
        return false;
    }
    m_Spider.m_fSize = kSpiderSize;
    m_Spider.PlaceRandomly();
    // The spiral plan goes in first, so the radial plan lies above it on the stack.
    m_Spider.PushState(SPIDER_PLAN_SPIRAL);
    m_Spider.PushState(SPIDER_PLAN_RADIAL);
    return true;
}

void CSpiderWorld::Step(float dt)
{
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0. A step
    // of 0.5 is cut to 0.08 below.
    if (!(dt >= 0.0f)) {
        dt = 0.0f;
    }
    if (dt > 0.08f) {
        dt = 0.08f;
    }
    m_Cobweb.Update(dt);
    m_Spider.Update(dt);
}

bool CSpiderWorld::IsBuilt() const
{
    // The whole stack is searched, since a plan may still wait beneath other states. An empty
    // stack counts as built.
    for (const int code : m_Spider.m_States) {
        if (code == SPIDER_PLAN_RADIAL || code == SPIDER_PLAN_SPIRAL) {
            return false;
        }
    }
    return true;
}

bool CSpiderWorld::IsFinite() const
{
    for (const WebNode &node : m_Cobweb.m_Nodes) {
        if (!IsFiniteVector(node.m_vPos) || !IsFiniteVector(node.m_vVel)) {
            return false;
        }
    }
    for (const WebLink &link : m_Cobweb.m_Links) {
        if (!std::isfinite(link.m_fRest)) {
            return false;
        }
    }
    // The matrix's sixteen floats lie one after another from _11 to _44.
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite((&m_Spider.m_matWorld._11)[i])) {
            return false;
        }
    }
    return IsFiniteVector(m_Spider.m_vPos) && IsFiniteVector(m_Spider.m_vHeading) && IsFiniteVector(m_Spider.m_vUp);
}
