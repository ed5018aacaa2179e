// Loading an animated model: the .x walk into frames, meshes, materials and animation keys, bone
// links, the bounding sphere, and the lookups other objects use to find frames and meshes.
#include "scene/AnimatedModel.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Null means either no name or no memory. Callers that passed a name check for a null copy and
// report E_OUTOFMEMORY.
std::unique_ptr<char[]> CopyName(const char *name) {
    if (!name) return nullptr;
    const size_t n = std::strlen(name) + 1;
    std::unique_ptr<char[]> out(new (std::nothrow) char[n]);
    if (out) std::memcpy(out.get(), name, n);
    return out;
}

// The object's name, empty when it has none.
HRESULT NameOf(IDirectXFileObject *o, std::string &name) {
    name.clear();
    DWORD len = 0;
    // The first call passes no buffer and asks just for the length, which includes the terminator:
    // "Arm" gives 4.
    HRESULT hr = o->GetName(nullptr, &len);
    // A length of 0 is a nameless object: the success code goes back with an empty name.
    if (FAILED(hr) || len == 0) return hr;
    name.resize(len);
    hr = o->GetName(name.data(), &len);
    // Cuts the terminator off the string, so "Arm" ends with size 3 and compares properly.
    name.resize(len ? len - 1 : 0);
    return hr;
}

// A failed or empty type query counts as no match, so callers need no error path of their own.
bool IsType(IDirectXFileData *d, const GUID &type) {
    const GUID *t = nullptr;
    return SUCCEEDED(d->GetType(&t)) && t && IsEqualGUID(*t, type);
}

// Takes the pointer by reference and nulls it, so a second call does nothing. ReadMeshObject also
// relies on the null: a cleared m_pSkinMesh marks a plain mesh.
template <class T> void ReleaseAndClear(T *&p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Calls read(child) on each child of data that is a data object itself (references are passed
// over) and stops at the first failure, which it returns.
template <class Read>
HRESULT ForEachDataChild(IDirectXFileData *data, Read read) {
    IDirectXFileObject *object = nullptr;
    // The end of the children arrives as a failed call, so it ends the loop without being an
    // error.
    while (SUCCEEDED(data->GetNextObject(&object))) {
        IDirectXFileData *childData = nullptr;
        HRESULT hr = S_OK;
        // The query adds a reference of its own, so childData and object are released separately.
        // Both are given back before a failure from read returns.
        if (SUCCEEDED(object->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&childData)))) {
            hr = read(childData);
            childData->Release();
        }
        object->Release();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

// Gives back the mesh's reference on each Direct3D object; pointers may be null, as in a mesh
// whose loading stopped halfway. m_pBoneOffsetMatrices points into the m_pBoneOffsets buffer and
// the bone matrices belong to frames, so neither is freed here.
FrameMesh::~FrameMesh() {
    for (IDirect3DTexture8 *&t : m_Textures) ReleaseAndClear(t);
    ReleaseAndClear(m_pMesh);
    ReleaseAndClear(m_pHardwareMesh);
    ReleaseAndClear(m_pSoftwareMesh);
    ReleaseAndClear(m_pSkinMesh);
    ReleaseAndClear(m_pBoneNames);
    ReleaseAndClear(m_pBoneOffsets);
    ReleaseAndClear(m_pBoneCombinations);
    // Long chains go one by one rather than by recursion.
    std::unique_ptr<FrameMesh> next = std::move(m_pNext);
    while (next) next = std::move(next->m_pNext);
}

// D3DXMATRIX does not initialise itself. Identity means that a frame without a transform in the
// file sits exactly where its parent is.
ModelFrame::ModelFrame(const char *name) : m_szName(CopyName(name)) {
    D3DXMatrixIdentity(&m_matLocal);
    D3DXMatrixIdentity(&m_matInitialLocal);
    D3DXMatrixIdentity(&m_matCombined);
}

// Children still go by recursion, through the member's own destructor, so stack use follows the
// depth of the tree and not its width.
ModelFrame::~ModelFrame() {
    // Sibling runs are unlinked one by one, so a long run does not recurse.
    std::unique_ptr<ModelFrame> next = std::move(m_pSibling);
    while (next) next = std::move(next->m_pSibling);
}

// Depth first: this frame, its subtree, then the next sibling. The first exact, case-sensitive
// match wins when names repeat. Unnamed frames cannot match but their children are searched, and a
// null name finds nothing.
ModelFrame *ModelFrame::LookupFrame(const char *name) {
    for (ModelFrame *f = this; f; f = f->m_pSibling.get()) {
        if (f->m_szName && name && std::strcmp(f->m_szName.get(), name) == 0) return f;
        if (f->m_pChild)
            if (ModelFrame *found = f->m_pChild->LookupFrame(name)) return found;
    }
    return nullptr;
}

// The first child keeps its place and later ones go in right behind it: attaching A, B, C gives
// the order A, C, B. The child must come without siblings, since its own sibling link is
// overwritten.
void ModelFrame::AttachChild(std::unique_ptr<ModelFrame> child) {
    if (!m_pChild) {
        m_pChild = std::move(child);
        return;
    }
    // The rest of the run moves to the new child before the first child's link is replaced; the
    // other way round, the assignment would destroy those siblings.
    child->m_pSibling = std::move(m_pChild->m_pSibling);
    m_pChild->m_pSibling = std::move(child);
}

// Puts the mesh at the front, so the one read last is the one LookupFrameMesh returns.
void ModelFrame::AttachMesh(std::unique_ptr<FrameMesh> mesh) {
    mesh->m_pNext = std::move(m_pMeshes);
    m_pMeshes = std::move(mesh);
}

// LinkBoneFrames hands out the address of this matrix for bones that have no frame, so it must
// keep its value.
ModelHierarchy::ModelHierarchy() { D3DXMatrixIdentity(&m_matIdentity); }

ModelHierarchy::~ModelHierarchy() {
    std::unique_ptr<ModelHierarchy> next = std::move(m_pNext);
    while (next) next = std::move(next->m_pNext);
}

// Threads the frame onto a second list that owns nothing; the tree frees it. Attach a frame once:
// adding the list's head again would make it point to itself and the list would never end.
void ModelHierarchy::AttachAnimationFrame(ModelFrame *frame) {
    frame->m_pNextAnimationFrame = m_pAnimationFrames;
    m_pAnimationFrames = frame;
}

CAnimatedModel::CAnimatedModel(const char *fileName) {
    if (fileName) SetFileName(fileName);
}

CAnimatedModel::~CAnimatedModel() { Unload(); }

void CAnimatedModel::SetFileName(const char *fileName) {
    // strncpy writes no terminator when the name fills the space, so the next line sets one. Names
    // over 259 characters are cut.
    std::strncpy(m_szFileName, fileName ? fileName : "", MAX_PATH - 1);
    m_szFileName[MAX_PATH - 1] = '\0';
}

// The selection and the set list point into the hierarchies, so they are cleared before the trees
// are freed. The device pointer is dropped without a Release, and ReadMeshObject passes it to
// D3DX, so it has to be set again before another parse.
HRESULT CAnimatedModel::Unload() {
    m_pDevice = nullptr;
    m_pSelected = nullptr;
    // The set list names frames of the trees about to go.
    m_AnimSets.clear();
    m_AnimState.m_iSet = -1;
    m_pHierarchies.reset();
    return 0;
}

// Empties the whole set list, including sets of hierarchies that stay; ParseXFile calls
// BuildAnimationSetList once its new tree is in place.
void CAnimatedModel::DeleteSelectedHierarchy() {
    if (!m_pSelected) return;
    m_AnimSets.clear();
    m_AnimState.m_iSet = -1;
    // Walking the links themselves, rather than the nodes, makes removal at the head and in the
    // middle the same case.
    std::unique_ptr<ModelHierarchy> *link = &m_pHierarchies;
    while (*link && link->get() != m_pSelected) link = &(*link)->m_pNext;
    if (*link) {
        // The node is taken out first and its tail moved back into the link, so its destructor
        // finds no successors to free.
        std::unique_ptr<ModelHierarchy> gone = std::move(*link);
        *link = std::move(gone->m_pNext);
    }
    m_pSelected = nullptr;
}

// Reads into a hierarchy of its own, so a read error leaves the existing chain untouched. On
// success the new tree replaces the selected one and becomes the head of the chain. A failure in
// ComputeBoundingSphere comes after that exchange and removes the new tree as well.
HRESULT CAnimatedModel::ParseXFile(const void *data, DWORD size) {
    m_LastError.clear();
    if (std::strlen(m_szFileName) < 2) return E_FAIL;
    std::unique_ptr<ModelHierarchy> h(new (std::nothrow) ModelHierarchy());
    if (!h) return E_OUTOFMEMORY;
    // A nameless root that takes the file's top-level objects as children and later carries the
    // centring translation.
    h->m_pRoot.reset(new (std::nothrow) ModelFrame());
    if (!h->m_pRoot) return E_OUTOFMEMORY;

    IDirectXFile *file = nullptr;
    IDirectXFileEnumObject *en = nullptr;
    HRESULT hr = DirectXFileCreate(&file);
    // The parser needs the templates to make sense of the data, so they are registered before the
    // enumerator is created.
    if (SUCCEEDED(hr)) hr = file->RegisterTemplates(const_cast<char *>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES);
    if (SUCCEEDED(hr)) {
        DXFILELOADMEMORY mem{const_cast<void *>(data), size};
        hr = file->CreateEnumObject(&mem, DXFILELOAD_FROMMEMORY, &en);
    }
    // The text comes from the file object, so it is fetched before the Release below. Errors from
    // ReadFrameObject leave m_LastError empty.
    if (FAILED(hr) && file) m_LastError = file->GetLastErrorText();
    while (SUCCEEDED(hr)) {
        IDirectXFileData *object = nullptr;
        // Running out of objects also shows as a failure, so it leaves the loop with hr still a
        // success.
        if (FAILED(en->GetNextDataObject(&object))) break;
        hr = ReadFrameObject(object, h.get(), h->m_pRoot.get());
        object->Release();
    }
    if (en) en->Release();
    if (file) file->Release();
    if (FAILED(hr)) return hr;

    // Waits until the whole file is read, because a mesh may name bones whose frames come after
    // it.
    LinkBoneFrames(h->m_pRoot.get(), h.get());
    DeleteSelectedHierarchy();
    ModelHierarchy *fresh = h.get();
    h->m_pNext = std::move(m_pHierarchies);
    m_pHierarchies = std::move(h);
    m_pSelected = fresh;
    hr = ComputeBoundingSphere(fresh);
    if (FAILED(hr)) {
        DeleteSelectedHierarchy();
        return hr;
    }
    fresh->m_fCurrentTime = 0;
    // Moves the model's centre to the origin: a centre of (10, 0, -2) gives a translation of (-10,
    // 0, 2). It must follow ComputeBoundingSphere, which reads this same matrix and would
    // otherwise measure the shifted model.
    D3DXMatrixTranslation(&fresh->m_pRoot->m_matLocal, -fresh->m_vCenter.x, -fresh->m_vCenter.y, -fresh->m_vCenter.z);
    fresh->m_pRoot->m_matInitialLocal = fresh->m_pRoot->m_matLocal;
    BuildAnimationSetList();
    return S_OK;
}

// Sorts one file object by its type and calls itself for the children of a frame, so the tree
// grows along with the file's nesting. Types it does not know are skipped with S_OK.
HRESULT CAnimatedModel::ReadFrameObject(IDirectXFileData *data, ModelHierarchy *h, ModelFrame *frame) {
    const GUID *type = nullptr;
    HRESULT hr = data->GetType(&type);
    if (FAILED(hr) || !type) return hr;
    if (IsEqualGUID(*type, TID_D3DRMMesh)) return ReadMeshObject(data, h, frame);
    if (IsEqualGUID(*type, TID_D3DRMFrameTransformMatrix)) {
        DWORD size = 0;
        void *bytes = nullptr;
        hr = data->GetData(nullptr, &size, &bytes);
        if (FAILED(hr)) return hr;
        // Guards the copy of 64 bytes below. A longer block is accepted and its tail ignored.
        if (size < sizeof(D3DXMATRIX)) return E_INVALIDARG;
        std::memcpy(&frame->m_matLocal, bytes, sizeof(D3DXMATRIX));
        frame->m_matInitialLocal = frame->m_matLocal;
        return S_OK;
    }
    if (IsEqualGUID(*type, TID_D3DRMAnimationSet)) {
        ReadAnimationSetObject(data, h, frame);  // a broken set keeps what was read
        return S_OK;
    }
    if (IsEqualGUID(*type, TID_D3DRMAnimation)) {
        // The result is dropped: an animation with bad keys does not fail the load, and its frame
        // stays in the tree with whatever was read before the error.
        ReadAnimationObject(data, h, frame);
        return S_OK;
    }
    if (!IsEqualGUID(*type, TID_D3DRMFrame)) return S_OK;

    std::string name;
    hr = NameOf(data, name);
    if (FAILED(hr)) return hr;
    std::unique_ptr<ModelFrame> child(new (std::nothrow) ModelFrame(name.empty() ? nullptr : name.c_str()));
    // A null m_szName is fine for a nameless frame; with a name given, it means the copy ran out
    // of memory.
    if (!child || (!name.empty() && !child->m_szName)) return E_OUTOFMEMORY;
    ModelFrame *current = child.get();
    // Attached before its children are read, so that animations further in can find it by name and
    // a failure halfway leaves it to the hierarchy to free.
    frame->AttachChild(std::move(child));
    return ForEachDataChild(data, [this, h, current](IDirectXFileData *childData) {
        return ReadFrameObject(childData, h, current);
    });
}

// Loads the object as a skin mesh whether or not it has bones, then splits: with bones it goes to
// BuildSkinnedMesh, without them it is reduced to a plain mesh. The frame receives the mesh after
// everything has succeeded; until then the local pointer owns it and its references.
HRESULT CAnimatedModel::ReadMeshObject(IDirectXFileData *data, [[maybe_unused]] ModelHierarchy *h, ModelFrame *frame) {
    std::unique_ptr<FrameMesh> mesh(new (std::nothrow) FrameMesh());
    if (!mesh) return E_OUTOFMEMORY;
    ID3DXBuffer *adjacency = nullptr, *materials = nullptr;
    DWORD numMaterials = 0;
    HRESULT hr = D3DXLoadSkinMeshFromXof(data, 0, m_pDevice, &adjacency, &materials, &numMaterials, &mesh->m_pBoneNames,
                                         &mesh->m_pBoneOffsets, &mesh->m_pSkinMesh);
    if (FAILED(hr)) return hr;
    // The vectors below can throw. Catching here, and setting hr instead of returning inside the
    // block, brings every path to the releases of adjacency and materials.
    try {
        const DWORD bones = mesh->m_pSkinMesh->GetNumBones();
        if (bones != 0) {
            if (!mesh->m_pBoneNames || !mesh->m_pBoneOffsets ||
                mesh->m_pBoneOffsets->GetBufferSize() < bones * sizeof(D3DXMATRIX)) {
                hr = E_INVALIDARG;
            } else {
                mesh->m_BoneMatrices.assign(bones, nullptr);  // linked once the tree stands
                // Points into the buffer, so it is valid as long as m_pBoneOffsets is held.
                mesh->m_pBoneOffsetMatrices = static_cast<D3DXMATRIX *>(mesh->m_pBoneOffsets->GetBufferPointer());
                // Three neighbours per triangle: 100 faces make 300 entries.
                const size_t faces = size_t(mesh->m_pSkinMesh->GetNumFaces()) * 3;
                if (adjacency && adjacency->GetBufferSize() >= faces * sizeof(DWORD)) {
                    const DWORD *a = static_cast<const DWORD *>(adjacency->GetBufferPointer());
                    mesh->m_Adjacency.assign(a, a + faces);
                } else {
                    // UINT_MAX marks an edge with no neighbour, so without usable adjacency each
                    // triangle stands alone.
                    mesh->m_Adjacency.assign(faces, UINT_MAX);
                }
                hr = BuildSkinnedMesh(mesh.get());
            }
        } else {
            // The plain mesh holds its own reference, so the skin mesh can go. From here on a null
            // m_pSkinMesh says that there are no bones.
            hr = mesh->m_pSkinMesh->GetOriginalMesh(&mesh->m_pMesh);
            ReleaseAndClear(mesh->m_pSkinMesh);
        }
        if (SUCCEEDED(hr)) {
            if (materials && numMaterials > 0) {
                mesh->m_Materials.resize(numMaterials);
                mesh->m_Textures.assign(numMaterials, nullptr);
                const D3DXMATERIAL *m = static_cast<const D3DXMATERIAL *>(materials->GetBufferPointer());
                for (DWORD i = 0; i < numMaterials; ++i) mesh->m_Materials[i] = m[i].MatD3D;
                mesh->m_dwMaterialCount = numMaterials;
                // Reads from the materials buffer, so it has to run before that buffer is released
                // below.
                LoadTextures(*mesh, m);
            } else {
                // The grey default: diffuse 0.5 with alpha 0, specular the same, the rest zero.
                D3DMATERIAL8 grey{};
                grey.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
                grey.Specular = grey.Diffuse;
                mesh->m_Materials.assign(1, grey);
                mesh->m_Textures.assign(1, nullptr);
                // The count stays 0 although both vectors hold one entry, so here it is not the
                // length of the vectors.
                mesh->m_dwMaterialCount = 0;
            }
            // A plain mesh without materials draws its one subset with the default.
            if (!mesh->m_pSkinMesh) mesh->m_dwSubsetCount = DWORD(mesh->m_Materials.size());
        }
    } catch (const std::bad_alloc &) {
        hr = E_OUTOFMEMORY;
    }
    ReleaseAndClear(adjacency);
    ReleaseAndClear(materials);
    if (FAILED(hr)) return hr;
    frame->AttachMesh(std::move(mesh));
    return S_OK;
}

// A set becomes an ordinary frame under parent, with its animations as child frames. It shares the
// tree's names, so LookupFrame can return a set as well as a frame of the model.
HRESULT CAnimatedModel::ReadAnimationSetObject(IDirectXFileData *data, ModelHierarchy *h, ModelFrame *parent) {
    std::string name;
    HRESULT hr = NameOf(data, name);
    if (FAILED(hr)) return hr;
    std::unique_ptr<ModelFrame> set(new (std::nothrow) ModelFrame(name.empty() ? nullptr : name.c_str()));
    if (!set || (!name.empty() && !set->m_szName)) return E_OUTOFMEMORY;
    set->m_bEnabled = 1;
    ModelFrame *setFrame = set.get();
    parent->AttachChild(std::move(set));
    // Children other than animations are passed over. The first animation that fails ends the set,
    // and those read before it stay attached.
    return ForEachDataChild(data, [this, h, setFrame](IDirectXFileData *childData) -> HRESULT {
        return IsType(childData, TID_D3DRMAnimation) ? ReadAnimationObject(childData, h, setFrame) : S_OK;
    });
}

// Makes a nameless frame that holds the keys and points to the frame they move. It joins the tree
// and the animation list before its content is read, so after an error it is still in both.
HRESULT CAnimatedModel::ReadAnimationObject(IDirectXFileData *data, ModelHierarchy *h, ModelFrame *parent) {
    std::unique_ptr<ModelFrame> anim(new (std::nothrow) ModelFrame());
    if (!anim) return E_OUTOFMEMORY;
    anim->m_bEnabled = 1;
    ModelFrame *frame = anim.get();
    parent->AttachChild(std::move(anim));
    h->AttachAnimationFrame(frame);
    HRESULT hr = S_OK;
    IDirectXFileObject *object = nullptr;
    // hr is tested first, so after a failure no further object is fetched that would then go
    // unreleased.
    while (SUCCEEDED(hr) && SUCCEEDED(data->GetNextObject(&object))) {
        IDirectXFileDataReference *ref = nullptr;
        IDirectXFileData *childData = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void **>(&ref)))) {
            IDirectXFileData *target = nullptr;
            hr = ref->Resolve(&target);
            if (SUCCEEDED(hr)) {
                if (IsType(target, TID_D3DRMFrame)) {
                    std::string name;
                    hr = NameOf(target, name);
                    // An animation moves one frame, found by name: a second reference or a
                    // nameless target is refused.
                    if (SUCCEEDED(hr) && (frame->m_pAnimatedFrame || name.empty())) hr = E_INVALIDARG;
                    if (SUCCEEDED(hr)) {
                        // Finds just what has been read so far, so an animation that stands ahead
                        // of its frame in the file ends with E_INVALIDARG.
                        frame->m_pAnimatedFrame = h->LookupFrame(name.c_str());
                        if (!frame->m_pAnimatedFrame) hr = E_INVALIDARG;
                    }
                }
                target->Release();
            }
            ref->Release();
        } else if (SUCCEEDED(object->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&childData)))) {
            if (IsType(childData, TID_D3DRMFrame)) hr = ReadFrameObject(childData, h, frame);
            else if (IsType(childData, TID_D3DRMAnimationKey)) hr = ReadAnimationKeys(childData, frame);
            childData->Release();
        }
        object->Release();
    }
    return hr;
}

// The block is a type, a key count, then per key a time, a value count and the floats. Everything
// is checked before anything is stored, so a bad block leaves the frame's keys as they were.
HRESULT CAnimatedModel::ReadAnimationKeys(IDirectXFileData *data, ModelFrame *frame) {
    DWORD size = 0;
    void *bytes = nullptr;
    HRESULT hr = data->GetData(nullptr, &size, &bytes);
    if (FAILED(hr)) return hr;
    const BYTE *p = static_cast<const BYTE *>(bytes);
    // Copies instead of casting, so alignment does not matter. It checks no bounds; the size tests
    // have to come first.
    auto dword = [&](size_t at) {
        DWORD v;
        std::memcpy(&v, p + at, 4);
        return v;
    };
    if (size < 8) return E_INVALIDARG;
    const DWORD type = dword(0), count = dword(4);
    DWORD values;
    switch (type) {
    case 0: values = 4; break;   // rotation: w, x, y, z
    case 1:                      // scale
    case 2: values = 3; break;   // position
    case 4: values = 16; break;  // matrix
    default: return E_INVALIDARG;
    }
    // Rotation keys take 24 bytes, vectors 20, matrices 72. The test below divides the bytes left
    // by this, which cannot overflow as a product might: 48 bytes hold 2 rotation keys, so a count
    // of 3 is refused.
    const size_t stride = 8 + 4 * size_t(values);
    // Every key must be there, hold the values of its type, and not go back in time.
    if (count == 0 || (size - 8) / stride < count) return E_INVALIDARG;
    for (DWORD k = 0; k < count; ++k) {
        if (dword(8 + k * stride + 4) != values) return E_INVALIDARG;
        // Equal times pass; a key earlier than the one before it does not.
        if (k > 0 && dword(8 + k * stride) < dword(8 + (k - 1) * stride)) return E_INVALIDARG;
        for (DWORD v = 0; v < values; ++v) {
            float f;
            std::memcpy(&f, p + 8 + k * stride + 8 + 4 * v, 4);
            // Refuses NaN and infinity, which would otherwise spread through each matrix computed
            // from the key.
            if (!std::isfinite(f)) return E_INVALIDARG;
        }
    }
    // The target needs room for as many floats as the type has: 4, 3 or 16.
    auto floats = [&](DWORD k, float *out) { std::memcpy(out, p + 8 + k * stride + 8, 4 * values); };
    try {
        switch (type) {
        case 0:
            // One block of each kind per animation: a second one is refused and the first stays.
            if (!frame->m_RotationKeys.empty()) return E_INVALIDARG;
            frame->m_RotationKeys.resize(count);
            for (DWORD k = 0; k < count; ++k) {
                float f[4];
                floats(k, f);
                // The file stores w first, while D3DXQUATERNION takes x, y, z, w.
                frame->m_RotationKeys[k] = {dword(8 + k * stride), D3DXQUATERNION(f[1], f[2], f[3], f[0])};
            }
            break;
        case 1:
        case 2: {
            std::vector<VectorKey> &keys = type == 1 ? frame->m_ScaleKeys : frame->m_PositionKeys;
            if (!keys.empty()) return E_INVALIDARG;
            keys.resize(count);
            for (DWORD k = 0; k < count; ++k) {
                float f[3];
                floats(k, f);
                keys[k] = {dword(8 + k * stride), D3DXVECTOR3(f[0], f[1], f[2])};
            }
            break;
        }
        case 4:
            if (!frame->m_MatrixKeys.empty()) return E_INVALIDARG;
            frame->m_MatrixKeys.resize(count);
            for (DWORD k = 0; k < count; ++k) {
                frame->m_MatrixKeys[k].dwTime = dword(8 + k * stride);
                // Fills the 16 floats that lie in a row from _11 to _44.
                floats(k, &frame->m_MatrixKeys[k].mat._11);
            }
            break;
        }
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CAnimatedModel::LinkBoneFrames(ModelFrame *frame, ModelHierarchy *h) {
    for (ModelFrame *f = frame; f; f = f->m_pSibling.get()) {
        for (FrameMesh *m = f->m_pMeshes.get(); m; m = m->m_pNext.get()) {
            // ReadMeshObject keeps a skin mesh only when there are bones and a names buffer, so
            // past this test m_pBoneNames can be used without a check.
            if (!m->m_pSkinMesh) continue;
            const char *const *names = static_cast<const char *const *>(m->m_pBoneNames->GetBufferPointer());
            for (size_t b = 0; b < m->m_BoneMatrices.size(); ++b) {
                // Searches the hierarchy from its root, because a bone may lie outside the branch
                // that holds the mesh. What gets stored is the matrix's address, so later updates
                // by ComputeMatrices show through it.
                ModelFrame *bone = h->LookupFrame(names[b]);
                // A bone without its frame stays where the mesh is: the identity.
                m->m_BoneMatrices[b] = bone ? &bone->m_matCombined : &h->m_matIdentity;
            }
        }
        if (f->m_pChild) LinkBoneFrames(f->m_pChild.get(), h);
    }
}

namespace {

// Sums (second pass: the largest squared distance from centre) over non-origin vertices.
HRESULT SpherePass(ModelFrame *frame, const D3DXMATRIX &parent, bool second, const D3DXVECTOR3 &centre,
                   D3DXVECTOR3 &sum, DWORD &count, float &maxDist) {
    for (ModelFrame *f = frame; f; f = f->m_pSibling.get()) {
        // Row-vector order: the frame's own transform applies first, then its parent's. It is
        // worked out here because m_matCombined is not filled until ComputeMatrices runs.
        const D3DXMATRIX m = f->m_matLocal * parent;
        for (FrameMesh *fm = f->m_pMeshes.get(); fm; fm = fm->m_pNext.get()) {
            if (!fm->m_pMesh) continue;
            BYTE *v = nullptr;
            const HRESULT hr = fm->m_pMesh->LockVertexBuffer(0, &v);
            if (FAILED(hr)) return hr;
            const UINT stride = D3DXGetFVFVertexSize(fm->m_pMesh->GetFVF());
            for (DWORD i = 0, n = fm->m_pMesh->GetNumVertices(); i < n; ++i) {
                D3DXVECTOR3 p;
                // The position comes first in a vertex of an FVF format, so its 12 bytes sit at
                // the start of each stride.
                std::memcpy(&p, v + size_t(i) * stride, sizeof p);
                // Tested before the transform, so it drops vertices at the mesh's own origin,
                // wherever the frame puts them.
                if (p.x == 0 && p.y == 0 && p.z == 0) continue;
                D3DXVec3TransformCoord(&p, &p, &m);
                if (second) {
                    const D3DXVECTOR3 d = p - centre;
                    // Squares are enough to find the largest; the caller takes a single root at
                    // the end.
                    maxDist = std::max(maxDist, D3DXVec3LengthSq(&d));
                } else {
                    sum += p;
                    ++count;
                }
            }
            fm->m_pMesh->UnlockVertexBuffer();
        }
        if (f->m_pChild) {
            const HRESULT hr = SpherePass(f->m_pChild.get(), m, second, centre, sum, count, maxDist);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

}  // namespace

// The centre is the mean of the counted vertices, not the middle of their extent: points at x = 1,
// 1 and 4 give centre 2 and radius 2. The sphere holds those points but need not be the smallest
// that does.
HRESULT CAnimatedModel::ComputeBoundingSphere(ModelHierarchy *h) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 sum(0, 0, 0), centre(0, 0, 0);
    DWORD count = 0;
    float maxDist = 0;
    HRESULT hr = SpherePass(h->m_pRoot.get(), identity, false, centre, sum, count, maxDist);
    if (FAILED(hr)) return hr;
    // With no vertices counted, this avoids dividing by zero and leaves centre and radius at 0.
    if (count > 0) {
        centre = sum / float(count);
        // The distances need the finished mean, hence a second walk over the tree.
        hr = SpherePass(h->m_pRoot.get(), identity, true, centre, sum, count, maxDist);
        if (FAILED(hr)) return hr;
    }
    h->m_vCenter = centre;
    h->m_fRadius = std::sqrt(maxDist);
    return S_OK;
}

// Searches the head of the chain alone, which after a successful parse is the newest hierarchy.
ModelFrame *CAnimatedModel::LookupFrame(const char *name) {
    return m_pHierarchies ? m_pHierarchies->LookupFrame(name) : nullptr;
}

// Returns the first mesh in the frame's list without adding a reference, so the pointer lasts no
// longer than the hierarchy. Null covers an unknown name, a frame without meshes and an empty
// m_pMesh.
ID3DXMesh *CAnimatedModel::LookupFrameMesh(const char *name) {
    ModelFrame *f = LookupFrame(name);
    return f && f->m_pMeshes ? f->m_pMeshes->m_pMesh : nullptr;
}

namespace {

void Collect(ModelFrame *frame, const char *word, std::vector<ID3DXMesh *> &meshes, std::vector<D3DXMATRIX *> &matrices) {
    for (ModelFrame *f = frame; f; f = f->m_pSibling.get()) {
        // The word may stand anywhere in the name, so "arm" also finds "forearm". A frame
        // contributes its first mesh and no others.
        if (f->m_szName && std::strstr(f->m_szName.get(), word) && f->m_pMeshes && f->m_pMeshes->m_pMesh) {
            meshes.push_back(f->m_pMeshes->m_pMesh);
            // Pushed together with the mesh, so equal indices belong together. The address follows
            // later calls of ComputeMatrices and dies with the frame.
            matrices.push_back(&f->m_matCombined);
        }
        if (f->m_pChild) Collect(f->m_pChild.get(), word, meshes, matrices);
    }
}

}  // namespace

// Appends to what the vectors hold and returns the total: 2 entries before and 3 matches give 5. A
// given start brings in its later siblings too, not just its subtree.
size_t CAnimatedModel::CollectFrameMeshes(const char *word, std::vector<ID3DXMesh *> &meshes,
                                          std::vector<D3DXMATRIX *> &matrices, ModelFrame *start) {
    if (!start && m_pHierarchies) start = m_pHierarchies->m_pRoot.get();
    if (start && word) Collect(start, word, meshes, matrices);
    return meshes.size();
}

// Run it after changing local matrices, since bones and collected meshes refer to the combined
// ones. The parent must not be null, as it goes straight into the multiplication.
HRESULT CAnimatedModel::ComputeMatrices(const D3DXMATRIX *parent) {
    for (ModelHierarchy *h = m_pHierarchies.get(); h; h = h->m_pNext.get())
        if (h->m_pRoot) ComputeFrameMatrices(h->m_pRoot.get(), parent);
    return S_OK;
}

void CAnimatedModel::ComputeFrameMatrices(ModelFrame *frame, const D3DXMATRIX *parent) {
    // Has to come before the loop, because the children take this result as their parent matrix.
    // Unlike LinkBoneFrames, the function leaves the siblings of the frame it is given alone.
    D3DXMatrixMultiply(&frame->m_matCombined, &frame->m_matLocal, parent);
    for (ModelFrame *c = frame->m_pChild.get(); c; c = c->m_pSibling.get()) ComputeFrameMatrices(c, &frame->m_matCombined);
}
