// Loading a skinned mesh from a Mesh data object of the file reader. The file's vertices keep
// their order and count; a vertex that faces give more than one normal is duplicated after the
// originals. Every count and index is checked against the data before it is used.
#include "platform/d3dx8/d3dx8skin.h"
#include "platform/dxfile/dxfile.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace {

// Reads packed member bytes with bounds checks.
struct Cursor {
    // The bytes belong to the data object that DataOf asked. The cursor only borrows them, so that
    // object must stay alive while reading goes on.
    const BYTE *p;
    size_t left;
    // The readers below work in the member order of the file's data, so the order of the calls is
    // the format. A failed read moves nothing.
    bool Dword(DWORD &v) { return Take(&v, 4); }
    bool Float(float &v) { return Take(&v, 4); }
    bool Floats(float *v, int n) { return Take(v, size_t(4) * n); }
    bool Pointer(const char *&s) { return Take(&s, sizeof s); }
    // The request is compared with what is left before anything is copied. memcpy is used because
    // packed members need not be aligned for their type: a float or a pointer may start at any
    // byte.
    bool Take(void *out, size_t n) {
        if (n > left) return false;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    // n more DWORDs are there.
    bool Has(uint64_t n, size_t each) const { return n <= left / each; }
};

// Asks for the whole data block by passing no member name, and sets the cursor to its start. On
// failure the cursor is left as it was, so callers must test the result before reading.
bool DataOf(IDirectXFileData *d, Cursor &c) {
    DWORD size = 0;
    void *data = nullptr;
    if (FAILED(d->GetData(nullptr, &size, &data))) return false;
    c = {static_cast<const BYTE *>(data), size};
    return true;
}

// The GUID is borrowed from the object, not copied. Null means the object gave no type, and
// callers have to test for that before comparing.
const GUID *TypeOf(IDirectXFileData *d) {
    const GUID *t = nullptr;
    return SUCCEEDED(d->GetType(&t)) ? t : nullptr;
}

// The data object a child stands for: itself, or what a reference resolves to. Null for neither.
IDirectXFileData *ChildData(IDirectXFileObject *child) {
    // A direct query is tried first. Only if that fails is the child treated as a reference.
    // Either way the caller gets one reference of its own and must release it.
    IDirectXFileData *d = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&d)))) return d;
    IDirectXFileDataReference *r = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void **>(&r)))) {
        if (FAILED(r->Resolve(&d))) d = nullptr;
        // The reference object is needed only for the lookup. The data object it resolved to has
        // its own count and outlives it.
        r->Release();
    }
    return d;
}

// Calls read(data, type) on each child data object of d in file order (references resolved; the
// type may be null) and stops at the first failure, which it returns.
template <class Read>
HRESULT ForEachChild(IDirectXFileData *d, Read read) {
    // GetNextObject advances a position kept inside d and nothing here rewinds it, so one data
    // object can be walked once. A second walk of the same object would find no children.
    IDirectXFileObject *child = nullptr;
    while (SUCCEEDED(d->GetNextObject(&child))) {
        IDirectXFileData *cd = ChildData(child);
        // The child can go at once, because ChildData returned a reference of its own.
        child->Release();
        // A child that is not a data object, or a reference that leads nowhere, is passed over
        // without failing the load.
        if (!cd) continue;
        const HRESULT hr = read(cd, TypeOf(cd));
        cd->Release();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// One Material object as read. The value-initialised mat matters: ReadMaterial does not set the
// ambient colour, which therefore stays zero.
struct LoadedMaterial {
    D3DMATERIAL8 mat{};
    std::string texture;
    // True only for a name that is not empty. It decides whether the material buffer gets text or
    // a null pointer for this entry.
    bool hasTexture = false;
};

// One skin weights object. vertices and weights run in parallel, entry i of one belonging to entry
// i of the other, and both are extended together when vertices are duplicated.
struct LoadedBone {
    std::string name;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
    D3DXMATRIX offset;
};

// Everything taken from the file before any mesh exists. ReadMesh fills and checks it, so the
// building code can index these arrays without testing again.
struct Loaded {
    DWORD numVertices = 0;
    std::vector<float> positions;               // 3 per file vertex
    std::vector<std::vector<DWORD>> faces;      // file polygons
    std::vector<float> normals;                 // 3 per normal
    // Has the same shape as faces when normals are present: entry [f][k] is the normal number of
    // corner k of face f.
    std::vector<std::vector<DWORD>> faceNormals;
    std::vector<float> texcoords;               // 2 per file vertex
    std::vector<DWORD> faceMaterials;           // as given; may be shorter than faces
    std::vector<LoadedMaterial> materials;
    bool hasMaterialList = false;
    std::vector<LoadedBone> bones;
};

// Reads a count of faces, then for each face a corner count followed by that many indices. The
// indices are not checked here, as the same layout serves vertex and normal numbers; ReadMesh
// checks each against its own range.
bool ReadFaces(Cursor &c, std::vector<std::vector<DWORD>> &faces) {
    DWORD n = 0;
    // Each face takes at least the 4 bytes of its corner count. Testing that before the resize
    // keeps a huge count in a short block from turning into a huge allocation.
    if (!c.Dword(n) || !c.Has(n, 4)) return false;
    faces.resize(n);
    for (auto &f : faces) {
        DWORD k = 0;
        if (!c.Dword(k) || !c.Has(k, 4)) return false;
        f.resize(k);
        if (k && !c.Take(f.data(), size_t(4) * k)) return false;
    }
    return true;
}

HRESULT ReadMaterial(IDirectXFileData *d, LoadedMaterial &m) {
    Cursor c;
    // The order is four floats of diffuse colour, one of power, three of specular and three of
    // emissive, 11 in all. The last two colours have no alpha in the file and get 1.
    float v[11];
    if (!DataOf(d, c) || !c.Floats(v, 11)) return D3DXERR_INVALIDDATA;
    m.mat.Diffuse = {v[0], v[1], v[2], v[3]};
    m.mat.Power = v[4];
    m.mat.Specular = {v[5], v[6], v[7], 1.0f};
    m.mat.Emissive = {v[8], v[9], v[10], 1.0f};
    IDirectXFileObject *child = nullptr;
    while (SUCCEEDED(d->GetNextObject(&child))) {
        IDirectXFileData *cd = ChildData(child);
        child->Release();
        if (!cd) continue;
        const GUID *t = TypeOf(cd);
        Cursor tc;
        const char *name = nullptr;
        if (t && IsEqualGUID(*t, TID_D3DRMTextureFilename) && DataOf(cd, tc) && tc.Pointer(name) && name) {
            // The name is copied into a string before cd is released, since the pointer leads into
            // data that this function does not own. If there are several filename children, the
            // last one read wins.
            m.texture = name;
            m.hasTexture = !m.texture.empty();
        }
        cd->Release();
    }
    return S_OK;
}

HRESULT ReadMaterialList(IDirectXFileData *d, Loaded &l) {
    Cursor c;
    DWORD nMaterials = 0, nIndexes = 0;
    // nMaterials is read to move past it. The number of materials used later is the number of
    // Material children found, and face ids are checked against that.
    if (!DataOf(d, c) || !c.Dword(nMaterials) || !c.Dword(nIndexes) || !c.Has(nIndexes, 4)) return D3DXERR_INVALIDDATA;
    l.faceMaterials.resize(nIndexes);
    if (nIndexes) c.Take(l.faceMaterials.data(), size_t(4) * nIndexes);
    l.hasMaterialList = true;
    return ForEachChild(d, [&l](IDirectXFileData *cd, const GUID *t) -> HRESULT {
        if (!t || !IsEqualGUID(*t, TID_D3DRMMaterial)) return S_OK;
        // Materials are appended in child order, because the face ids are positions in this list.
        // A material referenced twice gives two entries.
        l.materials.emplace_back();
        return ReadMaterial(cd, l.materials.back());
    });
}

HRESULT ReadSkinWeights(IDirectXFileData *d, Loaded &l) {
    Cursor c;
    const char *name = nullptr;
    DWORD n = 0;
    // Each influence takes 8 bytes, a 4-byte vertex number and a 4-byte weight, but the two are
    // stored as separate arrays: all numbers first, then all weights. For n = 3 that is 12 bytes,
    // 12 bytes, then the 64 of the matrix.
    if (!DataOf(d, c) || !c.Pointer(name) || !c.Dword(n) || !c.Has(n, 8)) return D3DXERR_INVALIDDATA;
    LoadedBone b;
    b.name = name ? name : "";
    b.vertices.resize(n);
    b.weights.resize(n);
    if (n && (!c.Take(b.vertices.data(), size_t(4) * n) || !c.Take(b.weights.data(), size_t(4) * n)))
        return D3DXERR_INVALIDDATA;
    if (!c.Floats(&b.offset._11, 16)) return D3DXERR_INVALIDDATA;
    // Relies on numVertices having been read already, which ReadMesh does before it visits
    // children. The isfinite test is needed as well as the sign test, because a NaN compares false
    // with 0 and would pass the latter.
    for (DWORD i = 0; i < n; ++i)
        if (b.vertices[i] >= l.numVertices || !std::isfinite(b.weights[i]) || b.weights[i] < 0) return D3DXERR_INVALIDDATA;
    l.bones.push_back(std::move(b));
    return S_OK;
}

// Reads the mesh's own members first, since the children are checked against its vertex count.
// Rules that tie one child to another wait until all children are read, so their order in the file
// does not matter.
HRESULT ReadMesh(IDirectXFileData *mesh, Loaded &l) {
    const GUID *t = TypeOf(mesh);
    if (!t || !IsEqualGUID(*t, TID_D3DRMMesh)) return D3DXERR_INVALIDDATA;
    Cursor c;
    if (!DataOf(mesh, c) || !c.Dword(l.numVertices) || !c.Has(l.numVertices, 12)) return D3DXERR_INVALIDDATA;
    l.positions.resize(size_t(l.numVertices) * 3);
    if (l.numVertices && !c.Floats(l.positions.data(), int(l.positions.size()))) return D3DXERR_INVALIDDATA;
    if (!ReadFaces(c, l.faces)) return D3DXERR_INVALIDDATA;
    // The loader uses these numbers directly as indices into its per-vertex arrays, so one out of
    // range must stop the load here.
    for (const auto &f : l.faces)
        for (DWORD v : f)
            if (v >= l.numVertices) return D3DXERR_INVALIDDATA;

    const HRESULT read = ForEachChild(mesh, [&l](IDirectXFileData *cd, const GUID *ct) -> HRESULT {
        // Stays S_OK for a child without a type or of a type not handled below, so unknown
        // extensions in a mesh are ignored.
        HRESULT hr = S_OK;
        Cursor cc;
        if (!ct) {
        } else if (IsEqualGUID(*ct, TID_D3DRMMeshNormals)) {
            DWORD n = 0;
            if (!DataOf(cd, cc) || !cc.Dword(n) || !cc.Has(n, 12)) hr = D3DXERR_INVALIDDATA;
            else {
                l.normals.resize(size_t(n) * 3);
                if ((n && !cc.Floats(l.normals.data(), int(l.normals.size()))) || !ReadFaces(cc, l.faceNormals))
                    hr = D3DXERR_INVALIDDATA;
            }
        } else if (IsEqualGUID(*ct, TID_D3DRMMeshTextureCoords)) {
            DWORD n = 0;
            // The count must equal the number of vertices, because the loader finds a vertex's
            // coordinates with the vertex's own number.
            if (!DataOf(cd, cc) || !cc.Dword(n) || n != l.numVertices || !cc.Has(n, 8)) hr = D3DXERR_INVALIDDATA;
            else {
                l.texcoords.resize(size_t(n) * 2);
                if (n && !cc.Floats(l.texcoords.data(), int(l.texcoords.size()))) hr = D3DXERR_INVALIDDATA;
            }
        } else if (IsEqualGUID(*ct, TID_D3DRMMeshMaterialList)) {
            hr = ReadMaterialList(cd, l);
        } else if (IsEqualGUID(*ct, DXFILEOBJ_SkinWeights)) {
            hr = ReadSkinWeights(cd, l);
        }
        return hr;
    });
    if (FAILED(read)) return read;
    // Normals per face corner must line up with the faces; material ids must name a material.
    if (!l.normals.empty() || !l.faceNormals.empty()) {
        // Either list being present requires a full match, so normals without face entries are
        // rejected unless the mesh has no faces either.
        if (l.faceNormals.size() != l.faces.size()) return D3DXERR_INVALIDDATA;
        for (size_t f = 0; f < l.faces.size(); ++f) {
            if (l.faceNormals[f].size() != l.faces[f].size()) return D3DXERR_INVALIDDATA;
            for (DWORD n : l.faceNormals[f])
                if (n >= l.normals.size() / 3) return D3DXERR_INVALIDDATA;
        }
    }
    // With no materials read, the first id given fails here, because even 0 is not below 0.
    for (DWORD m : l.faceMaterials)
        if (m >= l.materials.size()) return D3DXERR_INVALIDDATA;
    return S_OK;
}

// Builds one buffer holding an array of pointers followed by the texts they point to. With 8-byte
// pointers, "a" and "hip" take 16 + 2 + 4 = 22 bytes. The pointers lead into the buffer itself, so
// they die with it.
HRESULT MakeStringTable(const std::vector<std::string> &names, ID3DXBuffer **pp) {
    size_t bytes = names.size() * sizeof(char *);
    for (const auto &n : names) bytes += n.size() + 1;
    if (FAILED(D3DXCreateBuffer(DWORD(bytes), pp))) return E_OUTOFMEMORY;
    BYTE *base = static_cast<BYTE *>((*pp)->GetBufferPointer());
    char *text = reinterpret_cast<char *>(base + names.size() * sizeof(char *));
    for (size_t i = 0; i < names.size(); ++i) {
        std::memcpy(text, names[i].c_str(), names[i].size() + 1);
        std::memcpy(base + i * sizeof(char *), &text, sizeof text);
        text += names[i].size() + 1;
    }
    return S_OK;
}

// Takes the caller's optional outputs, so a null argument is allowed. Each released pointer is
// cleared, leaving the caller nothing stale to release again.
void ReleaseAll(ID3DXBuffer **a, ID3DXBuffer **b, ID3DXBuffer **c, ID3DXBuffer **d) {
    for (ID3DXBuffer **p : {a, b, c, d})
        if (p && *p) {
            (*p)->Release();
            *p = nullptr;
        }
}

}  // namespace

HRESULT D3DXLoadSkinMeshFromXof(IDirectXFileData *pXofObjMesh, DWORD options, IDirect3DDevice8 *pDevice,
                                ID3DXBuffer **ppAdjacency, ID3DXBuffer **ppMaterials, DWORD *pNumMaterials,
                                ID3DXBuffer **ppBoneNames, ID3DXBuffer **ppBoneTransforms, ID3DXSkinMesh **ppMesh) {
    if (!pXofObjMesh || !ppMesh) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    // Outputs are cleared before any work, so an early return leaves no old values behind and
    // ReleaseAll can tell what this call has created.
    for (ID3DXBuffer **p : {ppAdjacency, ppMaterials, ppBoneNames, ppBoneTransforms})
        if (p) *p = nullptr;
    if (pNumMaterials) *pNumMaterials = 0;
    try {
        Loaded l;
        HRESULT hr = ReadMesh(pXofObjMesh, l);
        if (FAILED(hr)) return hr;
        if (l.numVertices == 0) return D3DXERR_INVALIDMESH;

        // Vertices: the file's, then one copy per further (vertex, normal) pair.
        const bool hasNormals = !l.faceNormals.empty();
        // Both lists grow together: duplicate d has vertex number numVertices + d, its source in
        // origin[d] and its normal in normalOf[numVertices + d]. UINT_MAX marks a vertex that has
        // no normal yet; ReadMesh has made sure that no real normal number is that large.
        std::vector<DWORD> normalOf(l.numVertices, UINT_MAX), origin;
        std::unordered_map<uint64_t, DWORD> duplicates;
        std::vector<std::vector<DWORD>> corners(l.faces.size());
        for (size_t f = 0; f < l.faces.size(); ++f) {
            corners[f] = l.faces[f];
            if (!hasNormals) continue;
            for (size_t k = 0; k < l.faces[f].size(); ++k) {
                const DWORD v = l.faces[f][k], n = l.faceNormals[f][k];
                // The first normal met stays with the original vertex; only different ones need a
                // copy. With 4 vertices, if vertex 2 is met with normal 0 and later with normal 5,
                // the second corner becomes vertex 4, with origin {2}.
                if (normalOf[v] == UINT_MAX) normalOf[v] = n;
                if (normalOf[v] == n) continue;
                // Vertex in the high half and normal in the low half make the pair a unique key,
                // so later corners with the same pair share one copy.
                const uint64_t key = (uint64_t(v) << 32) | n;
                // The number offered is the next free vertex. It stays right only because origin
                // gains an entry exactly when the key is new.
                auto [it, fresh] = duplicates.try_emplace(key, DWORD(l.numVertices + origin.size()));
                if (fresh) {
                    origin.push_back(v);
                    normalOf.push_back(n);
                }
                corners[f][k] = it->second;
            }
        }
        const DWORD numVertices = l.numVertices + DWORD(origin.size());
        DWORD numFaces = 0;
        // A polygon of n corners gives n - 2 triangles, so a quad gives 2. Fewer than 3 corners
        // give none, and the test also keeps the subtraction from wrapping.
        for (const auto &f : corners) numFaces += f.size() >= 3 ? DWORD(f.size() - 2) : 0;

        DWORD fvf = D3DFVF_XYZ;
        if (hasNormals) fvf |= D3DFVF_NORMAL;
        if (!l.texcoords.empty()) fvf |= D3DFVF_TEX1;
        DWORD meshOptions = options;
        // 16-bit indices reach 65535, so exactly 65536 vertices still fit and one more needs 32
        // bits.
        if (numVertices > 0x10000) meshOptions |= D3DXMESH_32BIT;
        CMemoryMesh *mesh = CMemoryMesh::Create(numFaces, numVertices, meshOptions, fvf, pDevice);
        if (!mesh) return numFaces == 0 ? D3DXERR_INVALIDMESH : E_OUTOFMEMORY;
        const FVFLayout layout = MakeFVFLayout(fvf);
        for (DWORD v = 0; v < numVertices; ++v) {
            // Position and texture coordinates come from the source vertex; only the normal is the
            // copy's own.
            const DWORD src = v < l.numVertices ? v : origin[v - l.numVertices];
            BYTE *out = mesh->Vertex(v);
            std::memcpy(out, &l.positions[size_t(src) * 3], 12);
            // A vertex that no face uses still has the UINT_MAX mark and must not be looked up in
            // normals.
            if (hasNormals && normalOf[v] != UINT_MAX) std::memcpy(out + layout.normal, &l.normals[size_t(normalOf[v]) * 3], 12);
            if (!l.texcoords.empty()) std::memcpy(out + layout.texOffset[0], &l.texcoords[size_t(src) * 2], 8);
        }
        // Polygons as fans; each triangle takes the material of its polygon (the last id given
        // holds for polygons past the end of the list).
        DWORD tri = 0;
        for (size_t f = 0; f < corners.size(); ++f) {
            DWORD material = 0;
            // With ids {0, 1} and three polygons, the third has f = 2, is held to position 1 and
            // gets material 1. Without ids, all get 0.
            if (!l.faceMaterials.empty()) material = l.faceMaterials[std::min(f, l.faceMaterials.size() - 1)];
            // Corners 7, 8, 9, 10 give the triangles 7 8 9 and 7 9 10. tri runs on across polygons
            // and must follow the same rule as the numFaces count above, which sized the mesh.
            for (size_t k = 2; k < corners[f].size(); ++k, ++tri) {
                mesh->SetIndex(size_t(tri) * 3 + 0, corners[f][0]);
                mesh->SetIndex(size_t(tri) * 3 + 1, corners[f][k - 1]);
                mesh->SetIndex(size_t(tri) * 3 + 2, corners[f][k]);
                mesh->Attributes()[tri] = material;
            }
        }

        // From here on the failure paths release skin and not mesh.
        CSkinMesh *skin = new CSkinMesh(mesh, DWORD(l.bones.size()));
        std::vector<std::vector<DWORD>> copiesOf;  // file vertex -> its duplicates
        if (!l.bones.empty() && !origin.empty()) {
            copiesOf.resize(l.numVertices);
            // Turns origin around, from copy to source into source to copies, so that each
            // influence finds its copies without a search.
            for (DWORD d = 0; d < origin.size(); ++d) copiesOf[origin[d]].push_back(l.numVertices + d);
        }
        for (size_t b = 0; b < l.bones.size(); ++b) {
            LoadedBone &bone = l.bones[b];
            // Duplicated vertices move with their originals.
            const size_t given = bone.vertices.size();
            // given is fixed before the loop because the loop appends to the same lists; the
            // copies must not be visited in turn. An empty copiesOf means nothing was duplicated.
            for (size_t i = 0; i < given && !copiesOf.empty(); ++i)
                for (DWORD copy : copiesOf[bone.vertices[i]]) {
                    bone.vertices.push_back(copy);
                    bone.weights.push_back(bone.weights[i]);
                }
            hr = skin->SetBoneInfluence(DWORD(b), DWORD(bone.vertices.size()), bone.vertices.data(), bone.weights.data());
            if (FAILED(hr)) {
                skin->Release();
                return hr;
            }
        }

        if (ppAdjacency) {
            // Three entries per triangle, one for each edge.
            hr = D3DXCreateBuffer(DWORD(size_t(numFaces) * 3 * sizeof(DWORD)), ppAdjacency);
            if (SUCCEEDED(hr) && numFaces) hr = mesh->GenerateAdjacency(0.0f, static_cast<DWORD *>((*ppAdjacency)->GetBufferPointer()));
        }
        if (SUCCEEDED(hr) && ppMaterials && !l.materials.empty()) {
            // One block again: the D3DXMATERIAL array, then the texture names with their
            // terminators. pTextureFilename points into the block, so the names live as long as
            // the buffer.
            size_t bytes = l.materials.size() * sizeof(D3DXMATERIAL);
            for (const auto &m : l.materials) bytes += m.hasTexture ? m.texture.size() + 1 : 0;
            hr = D3DXCreateBuffer(DWORD(bytes), ppMaterials);
            if (SUCCEEDED(hr)) {
                BYTE *base = static_cast<BYTE *>((*ppMaterials)->GetBufferPointer());
                D3DXMATERIAL *out = reinterpret_cast<D3DXMATERIAL *>(base);
                char *text = reinterpret_cast<char *>(base + l.materials.size() * sizeof(D3DXMATERIAL));
                for (size_t i = 0; i < l.materials.size(); ++i) {
                    out[i].MatD3D = l.materials[i].mat;
                    out[i].pTextureFilename = nullptr;
                    if (l.materials[i].hasTexture) {
                        std::memcpy(text, l.materials[i].texture.c_str(), l.materials[i].texture.size() + 1);
                        out[i].pTextureFilename = text;
                        text += l.materials[i].texture.size() + 1;
                    }
                }
                // Set only once the buffer exists, so the count never promises materials that were
                // not delivered.
                if (pNumMaterials) *pNumMaterials = DWORD(l.materials.size());
            }
        }
        // Names and matrices are written in the order of l.bones, which is also the bone number
        // passed to SetBoneInfluence, so one number serves all three.
        if (SUCCEEDED(hr) && !l.bones.empty()) {
            std::vector<std::string> names;
            for (const auto &b : l.bones) names.push_back(b.name);
            if (ppBoneNames) hr = MakeStringTable(names, ppBoneNames);
            if (SUCCEEDED(hr) && ppBoneTransforms) {
                hr = D3DXCreateBuffer(DWORD(l.bones.size() * sizeof(D3DXMATRIX)), ppBoneTransforms);
                if (SUCCEEDED(hr))
                    for (size_t b = 0; b < l.bones.size(); ++b)
                        std::memcpy(static_cast<D3DXMATRIX *>((*ppBoneTransforms)->GetBufferPointer()) + b, &l.bones[b].offset,
                                    sizeof(D3DXMATRIX));
            }
        }
        // The steps above are skipped once hr has failed, so this one exit undoes whatever was
        // made. *ppMesh is still null here.
        if (FAILED(hr)) {
            skin->Release();
            ReleaseAll(ppAdjacency, ppMaterials, ppBoneNames, ppBoneTransforms);
            if (pNumMaterials) *pNumMaterials = 0;
            return hr;
        }
        *ppMesh = skin;
        return S_OK;
    } catch (const std::bad_alloc &) {
        ReleaseAll(ppAdjacency, ppMaterials, ppBoneNames, ppBoneTransforms);
        if (pNumMaterials) *pNumMaterials = 0;
        return E_OUTOFMEMORY;
    }
}
