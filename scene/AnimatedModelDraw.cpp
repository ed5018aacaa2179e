// Animating and drawing an animated model: animation sets and states, key interpolation, the
// frame matrices, plain meshes per material and skinned meshes by bone combination, with the
// split into a two-matrix hardware part and a software part when the device blends only two.
#include "scene/AnimatedModel.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

// Moves animation time forward, turns keys into local frame matrices, and draws the resulting
// pose. An animation set must be listed by BuildAnimationSetList before names can be resolved to
// indices. ApplyAnimState or PlayAnimation then marks whose animation frames are active, and
// CAnimatedModel::Advance writes their keys into the target frames. Render combines those local
// matrices with the device's world matrix and walks the tree. Skinned meshes are built on first
// draw from their skin mesh and rebuilt after ReleaseDeviceMeshes, so drawing also changes mesh
// state.
void AnimState::Advance(float dt) {
    if (m_iSet < 0) return;
    const float old = m_fTime;
    m_fTime = m_fTime + dt * kTicksPerSecond;
    if (m_fTime > 1e15f) m_fTime = 0;
    if (m_fPeriod > 0) {
        // A smaller remainder means the end was passed. With a period of 4800, going from 4700 by
        // 0.05 s (240 ticks) gives 4940, whose remainder 140 is below 4700, so one loop is used. A
        // call takes off at most one loop, however large dt is.
        if (std::fmod(old, m_fPeriod) > std::fmod(m_fTime, m_fPeriod)) --m_iLoops;
        // Counted: the time can go back into one period without changing what it shows.
        m_fTime = std::fmod(m_fTime, m_fPeriod);
    }
    // The time stays where it wrapped to. The model's Advance applies no keys once the set is -1,
    // so the last pose written remains on the frames.
    if (m_iLoops < 1) m_iSet = -1;
}

namespace {

// The keys around time t: lo, hi and the fraction between them.
template <class Key> void FindKeys(const std::vector<Key> &keys, float t, size_t &lo, size_t &hi, float &fraction) {
    // Expects at least one key, since an empty list would underflow the index below, and times in
    // ascending order. The scan stops at the first key later than t: with keys at 0, 100 and 200
    // and t = 150 it stops at 2, giving lo = 1, hi = 2 and fraction 0.5.
    size_t i = 0;
    while (i < keys.size() && !(t < float(keys[i].dwTime))) ++i;
    // Outside the keyed range both ends are the same key, so the value is held and not
    // extrapolated.
    if (i == keys.size()) lo = hi = keys.size() - 1;
    else if (i == 0) lo = hi = 0;
    else { hi = i; lo = i - 1; }
    const float t0 = float(keys[lo].dwTime), t1 = float(keys[hi].dwTime);
    // Equal times occur when lo and hi are the same key; the test avoids dividing zero by zero.
    fraction = t0 == t1 ? 0.0f : (t - t0) / (t1 - t0);
}

}  // namespace

// Overwrites the target's local matrix and leaves its combined matrix stale until the next
// ComputeFrameMatrices. An animation frame without a target or without keys changes nothing.
void ModelFrame::ApplyKeys(float time, float period) {
    if (!m_pAnimatedFrame) return;
    const float t = period > 0 ? std::fmod(time, period) : 0.0f;  // no length: hold the first keys
    size_t lo, hi;
    float f;
    // Matrix keys win over the other tracks. They are not blended: the nearer key is taken whole,
    // and an exact tie at 0.5 goes to the earlier one.
    if (!m_MatrixKeys.empty()) {
        FindKeys(m_MatrixKeys, t, lo, hi, f);
        m_pAnimatedFrame->m_matLocal = f <= 0.5f ? m_MatrixKeys[lo].mat : m_MatrixKeys[hi].mat;
        return;
    }
    if (m_ScaleKeys.empty() && m_RotationKeys.empty() && m_PositionKeys.empty()) return;
    D3DXMATRIX m, step;
    D3DXMatrixIdentity(&m);
    // Row vectors are multiplied from the left, so scale must come first, then rotation, then
    // translation. Another order would scale or rotate the offset as well. A missing scale or
    // rotation track contributes identity.
    if (!m_ScaleKeys.empty()) {
        FindKeys(m_ScaleKeys, t, lo, hi, f);
        D3DXVECTOR3 s;
        D3DXVec3Lerp(&s, &m_ScaleKeys[lo].vVec, &m_ScaleKeys[hi].vVec, f);
        m *= *D3DXMatrixScaling(&step, s.x, s.y, s.z);
    }
    if (!m_RotationKeys.empty()) {
        FindKeys(m_RotationKeys, t, lo, hi, f);
        D3DXQUATERNION a, b, q;
        // Conjugating a unit quaternion reverses its rotation. Both keys are converted before the
        // slerp, so the matrix turns opposite to the stored value; dropping this would turn the
        // joints the other way.
        D3DXQuaternionConjugate(&a, &m_RotationKeys[lo].quatRotate);
        D3DXQuaternionConjugate(&b, &m_RotationKeys[hi].quatRotate);
        D3DXQuaternionSlerp(&q, &a, &b, f);
        m *= *D3DXMatrixRotationQuaternion(&step, &q);
    }
    if (!m_PositionKeys.empty()) {
        FindKeys(m_PositionKeys, t, lo, hi, f);
        D3DXVECTOR3 p;
        D3DXVec3Lerp(&p, &m_PositionKeys[lo].vVec, &m_PositionKeys[hi].vVec, f);
        m *= *D3DXMatrixTranslation(&step, p.x, p.y, p.z);
    } else {
        // Without position keys the frame keeps the offset it was loaded with; otherwise it would
        // collapse onto its parent's origin.
        const D3DXMATRIX &init = m_pAnimatedFrame->m_matInitialLocal;
        m *= *D3DXMatrixTranslation(&step, init._41, init._42, init._43);
    }
    m_pAnimatedFrame->m_matLocal = m;
}

// Lists the enabled direct children of the newest hierarchy's root. The entries hold raw pointers
// into that tree and AnimState holds indices into this list, so it must be rebuilt whenever the
// tree changes, and older indices may then mean another set.
void CAnimatedModel::BuildAnimationSetList() {
    m_AnimSets.clear();
    if (!m_pHierarchies || !m_pHierarchies->m_pRoot) return;
    for (ModelFrame *set = m_pHierarchies->m_pRoot->m_pChild.get(); set; set = set->m_pSibling.get()) {
        if (!set->m_bEnabled) continue;
        float length = 0;
        for (ModelFrame *a = set->m_pChild.get(); a; a = a->m_pSibling.get()) {
            // The set lasts as long as the latest final key among its matrix and rotation tracks:
            // final keys at 4800 and 9600 give 9600 ticks, or 2 seconds. Reading back() relies on
            // keys being in time order.
            if (!a->m_MatrixKeys.empty()) length = std::max(length, float(a->m_MatrixKeys.back().dwTime));
            if (!a->m_RotationKeys.empty()) length = std::max(length, float(a->m_RotationKeys.back().dwTime));
        }
        m_AnimSets.push_back({set, length});
    }
}

// The comparison is case-sensitive, the first match wins and unnamed sets are passed over.
int CAnimatedModel::FindAnimationSet(const char *name) const {
    if (!name) return -1;
    for (size_t i = 0; i < m_AnimSets.size(); ++i) {
        const char *n = m_AnimSets[i].m_pFrame->m_szName.get();
        if (n && std::strcmp(n, name) == 0) return int(i);
    }
    return -1;
}

// Null means either a bad index or an unnamed set. The text belongs to the frame and lives no
// longer than it.
const char *CAnimatedModel::GetAnimationSetName(int index) const {
    if (index < 0 || index >= int(m_AnimSets.size())) return nullptr;
    return m_AnimSets[index].m_pFrame->m_szName.get();
}

// Flags the set's children, not the set frame itself. The set's own flag decides whether
// BuildAnimationSetList lists it, so switching a set off here does not drop it from the list.
void CAnimatedModel::EnableAnimationSet(int index, BYTE flag) {
    if (index < 0 || index >= int(m_AnimSets.size())) return;
    for (ModelFrame *a = m_AnimSets[index].m_pFrame->m_pChild.get(); a; a = a->m_pSibling.get()) a->m_bEnabled = flag;
}

// Copies the state in, so a caller sharing this model must copy GetAnimState back after Advance to
// keep its progress. A state without a set leaves the flags as they were, which has no effect
// because Advance then applies no keys.
void CAnimatedModel::ApplyAnimState(const AnimState &state) {
    m_AnimState = state;
    if (state.m_iSet < 0) return;
    for (int i = 0; i < int(m_AnimSets.size()); ++i) EnableAnimationSet(i, i == state.m_iSet ? 1 : 0);
}

// Changes the caller's state alone; the model follows once that state is passed to ApplyAnimState.
// An unknown name stops the animation with index -1. Asking for the set already playing neither
// restarts it nor renews its loops.
void CAnimatedModel::StartAnimation(const char *name, AnimState &state, int loops) const {
    const int index = FindAnimationSet(name);
    if (index == state.m_iSet) return;
    state.m_iSet = index;
    state.m_fPeriod = index >= 0 ? m_AnimSets[index].m_fLength : 0.0f;
    state.m_fTime = 0;
    state.m_iLoops = loops;
}

// Unlike StartAnimation, an unknown name leaves the current animation running. The flags are
// written even when the set is already playing, so a flag of 0 freezes the pose while time runs
// on.
void CAnimatedModel::PlayAnimation(const char *name, BYTE flag, int loops) {
    const int index = FindAnimationSet(name);
    if (index < 0) return;
    if (index != m_AnimState.m_iSet) {
        m_AnimState.m_iSet = index;
        m_AnimState.m_iLoops = loops;
        m_AnimState.m_fTime = 0;
        m_AnimState.m_fPeriod = m_AnimSets[index].m_fLength;
    }
    for (int i = 0; i < int(m_AnimSets.size()); ++i) EnableAnimationSet(i, i == index ? flag : 0);
}

// The set index refers to the newest hierarchy, but the time goes to every hierarchy in the chain,
// and each enabled animation frame there is applied.
HRESULT CAnimatedModel::Advance(float dt) {
    m_AnimState.Advance(dt);
    if (m_AnimState.m_iSet < 0 || m_AnimState.m_iSet >= int(m_AnimSets.size())) return 0;
    for (ModelHierarchy *h = m_pHierarchies.get(); h; h = h->m_pNext.get()) {
        h->m_fCurrentTime = m_AnimState.m_fTime;
        for (ModelFrame *a = h->m_pAnimationFrames; a; a = a->m_pNextAnimationFrame)
            if (a->m_bEnabled && a->m_pAnimatedFrame) a->ApplyKeys(h->m_fCurrentTime, m_AnimState.m_fPeriod);
    }
    return 0;
}

// The world matrix set by the caller acts as the root's parent. All frame matrices of a hierarchy
// are computed before any of it is drawn, because a skin may use bones that come later in the tree
// than its mesh.
HRESULT CAnimatedModel::Render() {
    if (!m_pHierarchies || !m_pDevice) return 0;
    D3DXMATRIX world;
    HRESULT hr = m_pDevice->GetTransform(D3DTS_WORLD, &world);
    if (FAILED(hr)) return hr;
    for (ModelHierarchy *h = m_pHierarchies.get(); h && SUCCEEDED(hr); h = h->m_pNext.get()) {
        if (!h->m_pRoot) continue;
        ComputeFrameMatrices(h->m_pRoot.get(), &world);
        hr = DrawFrameTree(h->m_pRoot.get());
    }
    // Restored on failure too: later objects draw from the world the caller set.
    const HRESULT restore = m_pDevice->SetTransform(D3DTS_WORLD, &world);
    // A drawing error is reported ahead of an error from the restore.
    return FAILED(hr) ? hr : (FAILED(restore) ? restore : 0);
}

// Draws this frame and its descendants but not its siblings; the parent's loop reaches those. The
// first failure ends the whole walk.
HRESULT CAnimatedModel::DrawFrameTree(ModelFrame *frame) {
    if (frame->m_pMeshes) {
        HRESULT hr = m_pDevice->SetTransform(D3DTS_WORLD, &frame->m_matCombined);
        if (FAILED(hr)) return hr;
        for (FrameMesh *m = frame->m_pMeshes.get(); m; m = m->m_pNext.get()) {
            hr = DrawFrameMesh(m);
            if (FAILED(hr)) return hr;
        }
    }
    for (ModelFrame *c = frame->m_pChild.get(); c; c = c->m_pSibling.get()) {
        const HRESULT hr = DrawFrameTree(c);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CAnimatedModel::DrawFrameMesh(FrameMesh *mesh) {
    if (mesh->m_pSkinMesh) return DrawSkinnedMesh(mesh);
    if (!mesh->m_pMesh) return S_OK;
    // Subset i uses material i and texture slot i, so the texture list must be as long as the
    // material list. A null texture is set too, which clears the one left by the previous subset.
    for (DWORD i = 0; i < mesh->m_dwSubsetCount && i < mesh->m_Materials.size(); ++i) {
        HRESULT hr = m_pDevice->SetMaterial(&mesh->m_Materials[i]);
        if (SUCCEEDED(hr)) hr = m_pDevice->SetTexture(0, mesh->m_Textures[i]);
        if (SUCCEEDED(hr)) hr = mesh->m_pMesh->DrawSubset(i);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CAnimatedModel::DrawSkinnedMesh(FrameMesh *mesh) {
    D3DCAPS8 caps;
    HRESULT hr = m_pDevice->GetDeviceCaps(&caps);
    if (FAILED(hr)) return hr;
    // The generated method is 3 before the first build and after a release, which differs from the
    // method in use and triggers the build here.
    if (mesh->m_iGeneratedMethod != m_iSkinningMethod) {
        hr = BuildSkinnedMesh(mesh);
        if (FAILED(hr)) return hr;
    }
    if (!mesh->m_pBoneCombinations || !mesh->m_pMesh) return S_OK;
    const D3DXBONECOMBINATION *combos = static_cast<const D3DXBONECOMBINATION *>(mesh->m_pBoneCombinations->GetBufferPointer());
    const DWORD n = mesh->m_dwBlendMatricesPerFace;
    const DWORD bones = DWORD(mesh->m_BoneMatrices.size());
    // Remembers which bone each blend slot holds, so neighbouring combinations that share bones
    // skip the matrix calls.
    DWORD lastBone[4] = {UINT_MAX, UINT_MAX, UINT_MAX, UINT_MAX};
    DWORD lastAttrib = UINT_MAX;

    // Draws combinations [from, to) of one mesh with `slots` blend matrices each.
    auto drawRun = [&](ID3DXMesh *target, DWORD from, DWORD to, DWORD slots) -> HRESULT {
        bool first = true;
        for (DWORD i = from; i < to; ++i) {
            for (DWORD j = 0; j < slots && j < 4; ++j) {
                const DWORD b = combos[i].BoneId[j];
                // An unused slot carries UINT_MAX. The first combination of a run loads its bones
                // regardless of what is remembered.
                if (b == UINT_MAX || b >= bones || (!first && b == lastBone[j])) continue;
                HRESULT r = m_pDevice->SetTransform(D3DTS_WORLDMATRIX(j), mesh->m_BoneMatrices[b]);
                // MultiplyTransform puts the given matrix in front of the current one, so a vertex
                // first goes through the bone offset into bone space and then through the bone's
                // combined matrix, which already includes the world.
                if (SUCCEEDED(r)) r = m_pDevice->MultiplyTransform(D3DTS_WORLDMATRIX(j), &mesh->m_pBoneOffsetMatrices[b]);
                if (FAILED(r)) return r;
                lastBone[j] = b;
            }
            // An attribute id beyond the material list falls back to material 0.
            const DWORD attrib = combos[i].AttribId < mesh->m_Materials.size() ? combos[i].AttribId : 0;
            if (first || attrib != lastAttrib) {
                HRESULT r = m_pDevice->SetMaterial(&mesh->m_Materials[attrib]);
                if (SUCCEEDED(r)) r = m_pDevice->SetTexture(0, mesh->m_Textures[attrib]);
                if (FAILED(r)) return r;
                lastAttrib = attrib;
            }
            first = false;
            const HRESULT r = target->DrawSubset(i);
            if (FAILED(r)) return r;
        }
        return S_OK;
    };

    if (caps.MaxVertexBlendMatrices >= n || (!mesh->m_pHardwareMesh && !mesh->m_pSoftwareMesh)) {
        // The last weight is implied as one minus the others, so n matrices need n - 1 weights:
        // four matrices give state 3, and a single one gives 0, which is blending off.
        hr = m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, n - 1);
        if (SUCCEEDED(hr)) hr = drawRun(mesh->m_pMesh, 0, mesh->m_dwSubsetCount, n);
        if (FAILED(hr)) return hr;
        return m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, 0);
    }
    if (mesh->m_pHardwareMesh) {
        hr = m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, 1);
        // Both parts keep the original subset numbers. With 5 subsets split at 3, the hardware
        // part draws 0 to 2 with two matrices and the software part draws 3 and 4 with all n.
        if (SUCCEEDED(hr)) hr = drawRun(mesh->m_pHardwareMesh, 0, mesh->m_dwSplitSubset, 2);
        if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, 0);
        if (FAILED(hr)) return hr;
    }
    if (mesh->m_pSoftwareMesh) {
        // These subsets may need more matrices than the device blends, so their vertices are
        // processed on the CPU. The state is switched back afterwards so that later draws return
        // to hardware processing.
        hr = m_pDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
        if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, n - 1);
        if (SUCCEEDED(hr)) hr = drawRun(mesh->m_pSoftwareMesh, mesh->m_dwSplitSubset, mesh->m_dwSubsetCount, n);
        if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_VERTEXBLEND, 0);
        if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
    }
    return hr;
}

// Frees what was generated from skins; plain meshes stay, as they could not be regenerated from
// here. The next draw rebuilds the skinned ones.
HRESULT CAnimatedModel::ReleaseDeviceMeshes() {
    for (ModelHierarchy *h = m_pHierarchies.get(); h; h = h->m_pNext.get())
        if (h->m_pRoot) ReleaseFrameMeshes(h->m_pRoot.get());
    return 0;
}

// Covers the given frame's siblings as well as its children, so one call per child list is enough.
void CAnimatedModel::ReleaseFrameMeshes(ModelFrame *frame) {
    for (ModelFrame *f = frame; f; f = f->m_pSibling.get()) {
        for (FrameMesh *m = f->m_pMeshes.get(); m; m = m->m_pNext.get()) {
            if (!m->m_pSkinMesh) continue;
            for (ID3DXMesh **p : {&m->m_pMesh, &m->m_pHardwareMesh, &m->m_pSoftwareMesh})
                if (*p) {
                    (*p)->Release();
                    *p = nullptr;
                }
            // Without this mark DrawSkinnedMesh would take the released mesh as current and draw
            // nothing.
            m->m_iGeneratedMethod = 3;
        }
        if (f->m_pChild) ReleaseFrameMeshes(f->m_pChild.get());
    }
}

HRESULT CAnimatedModel::BuildSkinnedMesh(FrameMesh *mesh) {
    // Allocated before anything is released, so running out of memory leaves the existing meshes
    // untouched.
    std::vector<DWORD> adjacencyOut;
    try {
        adjacencyOut.assign(mesh->m_Adjacency.size(), UINT_MAX);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    for (ID3DXMesh **p : {&mesh->m_pMesh, &mesh->m_pHardwareMesh, &mesh->m_pSoftwareMesh})
        if (*p) {
            (*p)->Release();
            *p = nullptr;
        }
    if (mesh->m_pBoneCombinations) {
        mesh->m_pBoneCombinations->Release();
        mesh->m_pBoneCombinations = nullptr;
    }
    // Conversion reorders faces, so the later steps must use the adjacency returned here and not
    // the one kept with the mesh.
    HRESULT hr = mesh->m_pSkinMesh->ConvertToBlendedMesh(0, mesh->m_Adjacency.data(), adjacencyOut.data(),
                                                         &mesh->m_dwSubsetCount, &mesh->m_pBoneCombinations, nullptr,
                                                         nullptr, &mesh->m_pMesh);
    if (FAILED(hr)) return hr;
    const DWORD position = mesh->m_pMesh->GetFVF() & D3DFVF_POSITION_MASK;
    // The blended position formats rise in steps of 2 from D3DFVF_XYZB1, which is 6: 6 gives 2
    // matrices, 8 gives 3 and 10 gives 4. Plain D3DFVF_XYZ is 2 and has to be handled apart.
    mesh->m_dwBlendMatricesPerFace = position == D3DFVF_XYZ ? 1 : (position - 4) / 2 + 1;

    IDirect3DDevice8 *device = nullptr;
    D3DCAPS8 caps{};
    // Assumed when the mesh yields no device; it selects the branch without a split.
    caps.MaxVertexBlendMatrices = 4;
    if (SUCCEEDED(mesh->m_pMesh->GetDevice(&device))) {
        hr = device->GetDeviceCaps(&caps);
        device->Release();
        if (FAILED(hr)) return hr;
    }
    if (caps.MaxVertexBlendMatrices == 2) {
        const D3DXBONECOMBINATION *combos =
            static_cast<const D3DXBONECOMBINATION *>(mesh->m_pBoneCombinations->GetBufferPointer());
        // Finds the first subset that uses more than two bones. Everything from there on goes to
        // the software part, even later subsets with fewer bones. If none is found the value stays
        // at the subset count and the whole mesh is hardware.
        mesh->m_dwSplitSubset = mesh->m_dwSubsetCount;
        for (DWORD i = 0; i < mesh->m_dwSubsetCount && mesh->m_dwSplitSubset == mesh->m_dwSubsetCount; ++i) {
            DWORD used = 0;
            for (DWORD j = 0; j < mesh->m_dwBlendMatricesPerFace; ++j) used += combos[i].BoneId[j] != UINT_MAX;
            if (used > 2) mesh->m_dwSplitSubset = i;
        }
        hr = SplitSkinMesh(mesh->m_pMesh, mesh->m_dwSplitSubset, adjacencyOut.data(), D3DXMESH_WRITEONLY,
                           mesh->m_pMesh->GetOptions() | D3DXMESH_SYSTEMMEM, &mesh->m_pHardwareMesh, &mesh->m_pSoftwareMesh);
        if (FAILED(hr)) return hr;
    } else {
        // Optimizing and cloning are optional: if either fails, the mesh at hand stays in use.
        ID3DXMesh *opt = nullptr;
        if (SUCCEEDED(mesh->m_pMesh->Optimize(D3DXMESHOPT_VERTEXCACHE, adjacencyOut.data(), nullptr, nullptr, nullptr, &opt))) {
            mesh->m_pMesh->Release();
            mesh->m_pMesh = opt;
        }
        ID3DXMesh *clone = nullptr;
        IDirect3DDevice8 *dev = nullptr;
        // GetDevice adds a reference that is given back at once; the mesh keeps the device alive
        // while the pointer is used.
        if (SUCCEEDED(mesh->m_pMesh->GetDevice(&dev))) dev->Release();
        if (SUCCEEDED(mesh->m_pMesh->CloneMeshFVF(mesh->m_pMesh->GetOptions() | D3DXMESH_WRITEONLY, mesh->m_pMesh->GetFVF(),
                                                  dev, &clone))) {
            mesh->m_pMesh->Release();
            mesh->m_pMesh = clone;
        }
    }
    // Set last, so a failure above leaves the mesh marked as not built and the next draw tries
    // again.
    mesh->m_iGeneratedMethod = m_iSkinningMethod;
    return S_OK;
}

// Expects the attribute table to be sorted with one range per subset, so that cutting at a range
// start divides both faces and vertices cleanly. The source mesh is only read. On failure both
// outputs are null; on success one may still be null when its part is empty.
HRESULT CAnimatedModel::SplitSkinMesh(ID3DXMesh *mesh, DWORD split, const DWORD *adjacency, DWORD hardwareOptions,
                                      DWORD softwareOptions, ID3DXMesh **ppHardware, ID3DXMesh **ppSoftware) {
    *ppHardware = nullptr;
    *ppSoftware = nullptr;
    const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
    // The first call asks for the number of ranges, the second fills the table.
    DWORD ranges = 0;
    mesh->GetAttributeTable(nullptr, &ranges);
    std::vector<D3DXATTRIBUTERANGE> table(ranges);
    if (ranges) mesh->GetAttributeTable(table.data(), &ranges);
    const DWORD faces = mesh->GetNumFaces(), verts = mesh->GetNumVertices();
    DWORD hwFaces, hwVerts;
    // With 1200 faces, 700 vertices and a range starting at face 800 and vertex 450, the hardware
    // part gets 800 faces and 450 vertices and the software part the remaining 400 and 250.
    if (split == 0) hwFaces = hwVerts = 0;
    else if (split < ranges) { hwFaces = table[split].FaceStart; hwVerts = table[split].VertexStart; }
    else { hwFaces = faces; hwVerts = verts; }
    const DWORD swFaces = faces - hwFaces, swVerts = verts - hwVerts;

    BYTE *v = nullptr, *ib = nullptr;
    DWORD *attr = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &v);
    if (FAILED(hr)) return hr;
    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
    if (FAILED(hr)) {
        mesh->UnlockVertexBuffer();
        return hr;
    }
    hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr);
    if (FAILED(hr)) {
        mesh->UnlockIndexBuffer();
        mesh->UnlockVertexBuffer();
        return hr;
    }
    auto index = [&](size_t i) -> DWORD {
        if (wide) { DWORD x; std::memcpy(&x, ib + 4 * i, 4); return x; }
        WORD x; std::memcpy(&x, ib + 2 * i, 2); return x;
    };
    IDirect3DDevice8 *device = nullptr;
    if (SUCCEEDED(mesh->GetDevice(&device))) device->Release();

    // One part: faces [f0, f0 + nf) and vertices [v0, v0 + nv), indices lowered by v0.
    auto makePart = [&](DWORD f0, DWORD nf, DWORD v0, DWORD nv, DWORD options, DWORD optimize, ID3DXMesh **out) -> HRESULT {
        ID3DXMesh *part = nullptr;
        HRESULT r = D3DXCreateMeshFVF(nf, nv, options | (wide ? D3DXMESH_32BIT : 0), mesh->GetFVF(), device, &part);
        if (FAILED(r)) return r;
        BYTE *pv = nullptr, *pi = nullptr;
        DWORD *pa = nullptr;
        part->LockVertexBuffer(0, &pv);
        std::memcpy(pv, v + size_t(v0) * stride, size_t(nv) * stride);
        part->UnlockVertexBuffer();
        part->LockIndexBuffer(0, &pi);
        for (size_t i = 0; i < size_t(nf) * 3; ++i) {
            // Unsigned subtraction lets one test catch both directions: with v0 = 450, index 449
            // wraps to 4294967295 and fails the range check just like an index past the end.
            const DWORD x = index(size_t(f0) * 3 + i) - v0;
            if (x >= nv) {  // a face reaching into the other part's vertices
                part->UnlockIndexBuffer();
                part->Release();
                return D3DXERR_INVALIDMESH;
            }
            if (wide) std::memcpy(pi + 4 * i, &x, 4);
            else { const WORD w = WORD(x); std::memcpy(pi + 2 * i, &w, 2); }
        }
        part->UnlockIndexBuffer();
        part->LockAttributeBuffer(0, &pa);
        // Attribute ids are copied without renumbering, which is what lets DrawSkinnedMesh pass
        // the original subset number to DrawSubset.
        std::memcpy(pa, attr + f0, size_t(nf) * 4);
        part->UnlockAttributeBuffer();
        std::vector<DWORD> adj(size_t(nf) * 3);
        for (size_t i = 0; i < adj.size(); ++i) {
            const DWORD a = adjacency[size_t(f0) * 3 + i];
            // Face numbers are lowered to the part's own range, and neighbours across the cut
            // become none. With f0 = 800, neighbour 850 becomes 50 and 799 becomes UINT_MAX.
            adj[i] = (a == UINT_MAX || a < f0 || a >= f0 + nf) ? UINT_MAX : a - f0;
        }
        r = part->OptimizeInplace(optimize, adj.data(), nullptr, nullptr, nullptr);
        if (FAILED(r)) {
            part->Release();
            return r;
        }
        *out = part;
        return S_OK;
    };
    try {
        // An empty part is not created; its pointer stays null and drawing skips it.
        if (hwFaces && hwVerts) hr = makePart(0, hwFaces, 0, hwVerts, hardwareOptions, D3DXMESHOPT_VERTEXCACHE, ppHardware);
        if (SUCCEEDED(hr) && swFaces && swVerts)
            hr = makePart(hwFaces, swFaces, hwVerts, swVerts, softwareOptions, D3DXMESHOPT_ATTRSORT, ppSoftware);
    } catch (const std::bad_alloc &) {
        hr = E_OUTOFMEMORY;
    }
    // Errors from making a part, including a failed allocation, are carried in hr to this point so
    // that the three locks are released on every such path.
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    if (FAILED(hr)) {
        for (ID3DXMesh **p : {ppHardware, ppSoftware})
            if (*p) {
                (*p)->Release();
                *p = nullptr;
            }
    }
    return hr;
}
