// Building and drawing the web's thread meshes: radii, frame and spiral every frame from the
// node positions, the spider's dragline, and the two thread textures from the media archive.
#include "web/ThreadMesh.h"

#include "web/Cobweb.h"

#include "core/SceneTexture.h"
#include "platform/d3dx8/d3dx8tex.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>


D3DMATERIAL8 MakeThreadMaterial(float r, float g, float b, float a) {
    // Zero-initialised, so the ambient and emissive colours that are not set below stay black.
    D3DMATERIAL8 m{};
    m.Diffuse = {r, g, b, a};
    m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    m.Power = 20.0f;
    return m;
}

namespace {

// Six indices per group of four vertices: (c, c+1, c+2) and (c+1, c+3, c+2).
void WriteQuadIndices(std::vector<WORD> &indices, size_t quads) {
    indices.resize(quads * 6);
    for (size_t q = 0; q < quads; ++q) {
        // Quad 2 gives (8, 9, 10) and (9, 11, 10). From quad 16384 on, the 16-bit value wraps to
        // 0; DrawThreadMesh stops before those quads.
        const WORD c = WORD(q * 4);
        WORD *i = &indices[q * 6];
        i[0] = c;
        i[1] = WORD(c + 1);
        i[2] = WORD(c + 2);
        i[3] = WORD(c + 1);
        i[4] = WORD(c + 3);
        i[5] = WORD(c + 2);
    }
}

void Put(ThreadVertex *v, const D3DXVECTOR3 &pos, const D3DXVECTOR3 &normal, float u, float tv) {
    v->m_vPos = pos;
    v->m_vNormal = normal;
    v->m_fU = u;
    v->m_fV = tv;
}

}  // namespace

void CCobweb::BuildMeshes() {
    BuildListMesh(m_Radii, m_RadiiMesh.m_Vertices, m_RadiiMesh.m_Indices, m_fHalfWidth);
    BuildListMesh(m_Frame, m_FrameMesh.m_Vertices, m_FrameMesh.m_Indices, m_fHalfWidth);
    // Spiral ribbons are half as wide again as the others: a half width of 0.2 becomes 0.3.
    BuildListMesh(m_Spiral, m_SpiralMesh.m_Vertices, m_SpiralMesh.m_Indices, 1.5f * m_fHalfWidth);
}

// Counts the links first, so the vertex array is sized once and then filled in list order, four
// vertices per link. Neighbouring links share no vertices, because each has its own direction and
// therefore its own side vector.
void CCobweb::BuildListMesh(const std::vector<WebThread> &list, std::vector<ThreadVertex> &vertices,
                            std::vector<WORD> &indices, float halfWidth) {
    size_t links = 0;
    for (const WebThread &t : list) links += t.m_Links.size();
    vertices.resize(links * 4);
    size_t at = 0;
    for (const WebThread &t : list) {
        const float length = GetThreadLength(t);
        // A thread without length has no share to measure: v stays 0 along it.
        const float scale = length > 0 ? 1.0f / length : 0.0f;
        // Length covered so far along this thread. Links of 2, 3 and 5 in a thread of length 10
        // give v from 0 to 0.2, 0.2 to 0.5 and 0.5 to 1, so the texture runs on across the joints.
        float run = 0;
        for (int l : t.m_Links) {
            const WebLink &link = m_Links[size_t(l)];
            const D3DXVECTOR3 &a = m_Nodes[size_t(link.m_iA)].m_vPos, &b = m_Nodes[size_t(link.m_iB)].m_vPos;
            D3DXVECTOR3 side(0, 0, 0);
            // Frame links keep a zero side vector: their quads collapse to a line but still take
            // four vertices, which keeps the vertex and index counts in step.
            if (link.m_iType != LINK_FRAME) {
                const D3DXVECTOR3 dir = GetLinkDirection(link);
                D3DXVec3Cross(&side, &m_vNormal, &dir);
                // The cross product is shorter than 1 when the link leans out of the web's plane,
                // so it is normalised before the half width is applied.
                D3DXVec3Normalize(&side, &side);
                side *= halfWidth;
            }
            const float va = run * scale;
            run += GetLinkLength(link);
            const float vb = run * scale;
            ThreadVertex *v = &vertices[at];
            Put(v + 0, a + side, m_vNormal, 1, va);
            Put(v + 1, a - side, m_vNormal, 0, va);
            Put(v + 2, b + side, m_vNormal, 1, vb);
            Put(v + 3, b - side, m_vNormal, 0, vb);
            at += 4;
        }
    }
    // The indices depend only on the number of quads, not on positions, so they are rewritten only
    // when the link count changes.
    if (indices.size() != links * 6) WriteQuadIndices(indices, links);
}

// Works like BuildListMesh, but splits each link at its midpoint into two quads and gives every
// link a width, whatever its type. Three links give 24 vertices, 6 quads and 36 indices.
void CCobweb::BuildDraglineMesh(const WebThread &thread, std::vector<ThreadVertex> &vertices, std::vector<WORD> &indices,
                                float halfWidth) {
    vertices.resize(thread.m_Links.size() * 8);
    const float length = GetThreadLength(thread);
    const float scale = length > 0 ? 1.0f / length : 0.0f;
    float run = 0;
    size_t at = 0;
    for (int l : thread.m_Links) {
        const WebLink &link = m_Links[size_t(l)];
        const D3DXVECTOR3 &a = m_Nodes[size_t(link.m_iA)].m_vPos, &b = m_Nodes[size_t(link.m_iB)].m_vPos;
        const D3DXVECTOR3 dir = GetLinkDirection(link);
        D3DXVECTOR3 side;
        D3DXVec3Cross(&side, &m_vNormal, &dir);
        D3DXVec3Normalize(&side, &side);
        side *= halfWidth;
        const float va = run * scale;
        run += GetLinkLength(link);
        const float vb = run * scale, vm = (va + vb) / 2;
        const D3DXVECTOR3 mid = (a + b) * 0.5f;
        ThreadVertex *v = &vertices[at];
        Put(v + 0, a + side, m_vNormal, 1, va);
        Put(v + 1, a - side, m_vNormal, 0, va);
        Put(v + 2, mid + side, m_vNormal, 1, vm);
        Put(v + 3, mid - side, m_vNormal, 0, vm);
        // The midpoint pair is written twice because WriteQuadIndices expects four separate
        // vertices per quad. With va = 0.2 and vb = 0.6 both pairs carry v = 0.4.
        Put(v + 4, mid + side, m_vNormal, 1, vm);
        Put(v + 5, mid - side, m_vNormal, 0, vm);
        Put(v + 6, b + side, m_vNormal, 1, vb);
        Put(v + 7, b - side, m_vNormal, 0, vb);
        at += 8;
    }
    WriteQuadIndices(indices, vertices.size() / 4);
}

CCobweb::~CCobweb() { ReleaseDeviceResources(); }

// Releases the old textures first, so calling it again for a new device does not leak them. The
// device pointer is stored without adding a reference, so ReleaseDeviceResources must be called
// before the device goes away.
HRESULT CCobweb::CreateDeviceResources(IDirect3DDevice8 *pDevice) {
    ReleaseDeviceResources();
    m_pDevice = pDevice;
    if (!pDevice) return E_FAIL;
    const HRESULT hr = LoadSceneTexture(pDevice, "radii.jpg", &m_pRadiiTexture);
    if (FAILED(hr)) return hr;
    return LoadSceneTexture(pDevice, "spirals.jpg", &m_pSpiralTexture);
}

HRESULT CCobweb::ReleaseDeviceResources() {
    // Goes through the addresses of the members so that each can be set to null; a second call,
    // such as the destructor's after an explicit release, then finds nothing to release.
    for (IDirect3DTexture8 **t : {&m_pRadiiTexture, &m_pSpiralTexture})
        if (*t) {
            (*t)->Release();
            *t = nullptr;
        }
    m_pDevice = nullptr;
    return 0;
}

namespace {

// One user-pointer draw of a whole ribbon mesh; the 16-bit indices reach 65536 vertices.
HRESULT DrawThreadMesh(IDirect3DDevice8 *device, const ThreadMesh &mesh) {
    // Takes the smallest of the quads covered by the vertices, those covered by the indices, and
    // 16384, which is 65536 / 4. A mesh of 20000 quads thus draws its first 16384, as 32768
    // triangles.
    const size_t quads = std::min(mesh.m_Vertices.size() / 4, std::min(mesh.m_Indices.size() / 6, size_t(16384)));
    if (quads == 0) return S_OK;
    return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(quads * 4), UINT(quads * 2), mesh.m_Indices.data(),
                                          D3DFMT_INDEX16, mesh.m_Vertices.data(), sizeof(ThreadVertex));
}

}  // namespace

HRESULT CCobweb::Render() {
    // Without a device, as in a headless run, drawing counts as success.
    if (!m_pDevice) return S_OK;
    IDirect3DDevice8 *d = m_pDevice;
    D3DMATRIX saved;
    // The caller's world matrix is fetched before anything is changed, so a failure here can
    // return at once with no state to restore.
    HRESULT hr = d->GetTransform(D3DTS_WORLD, &saved);
    if (FAILED(hr)) return hr;
    d->SetTransform(D3DTS_WORLD, m_pWorld);
    // Ribbons are flat and have no back faces of their own, so culling would hide them from one
    // side.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Blended ribbons must not write depth, or they would hide threads drawn after them.
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // The result is s * s + d * (1 - s) per channel, so a black source leaves the background as it
    // is and no alpha channel is needed. With s = 0.5 and d = 0.2 it gives 0.25 + 0.1 = 0.35.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    d->SetVertexShader(D3DFVF_THREADVERTEX);
    if (!m_RadiiMesh.m_Vertices.empty()) {
        d->SetTexture(0, m_pRadiiTexture);
        d->SetMaterial(&m_RadiiMaterial);
        hr = DrawThreadMesh(d, m_RadiiMesh);
        d->SetMaterial(&m_FrameMaterial);
    }
    // The frame draws with the radii's texture and the frame material (or whatever is current
    // on a fresh web, whose frame ribbons have no width).
    if (SUCCEEDED(hr) && !m_FrameMesh.m_Vertices.empty()) hr = DrawThreadMesh(d, m_FrameMesh);
    // A failed draw skips the ones after it, but control still reaches the restoring calls below,
    // and the first error is returned.
    if (SUCCEEDED(hr) && !m_SpiralMesh.m_Vertices.empty()) {
        d->SetTexture(0, m_pSpiralTexture);
        d->SetMaterial(&m_SpiralMaterial);
        hr = DrawThreadMesh(d, m_SpiralMesh);
    }
    // Depth writes are switched on and blending off, whatever they were before; only the world
    // matrix returns to its saved value. Cull mode, blend factors, texture and material stay as
    // set here, so later drawing must set its own.
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetTransform(D3DTS_WORLD, &saved);
    return hr;
}
