// The skinned mesh: bone influences over an original mesh, and its conversion into a mesh for
// non-indexed vertex blending, split into bone combinations of at most four matrices each.
#include "platform/d3dx8/d3dx8skin.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Keeps a list of weighted vertices for each bone and turns it into a mesh that vertex blending
// can draw. SetBoneInfluence fills the lists; the queries and the conversion rebuild what they
// need on each call, first the bones of each vertex (VertexInfluences), then the bones of each
// face (FaceBones). ConvertToBlendedMesh groups faces by attribute and shared bones, copies
// vertices once per group, and writes their weights and a table of bone ids. Influences set after
// a conversion do not reach the mesh it returned.
constexpr DWORD kMaxBlendMatrices = 4;  // XYZB3: three stored weights and one implied

// One bone's pull on a vertex; FaceBones also uses it with the weight summed over a face's
// corners.
struct Influence {
    DWORD bone;
    float weight;
};

}  // namespace

CSkinMesh::CSkinMesh(CMemoryMesh *mesh, DWORD numBones) : m_pMesh(mesh), m_Bones(numBones) {}

// Gives back the reference taken over in the constructor. Callers of GetOriginalMesh hold their
// own, so the mesh can outlive the skin.
CSkinMesh::~CSkinMesh() {
    if (m_pMesh) m_pMesh->Release();
}

ULONG CSkinMesh::Release() {
    // Kept in a local because the members are gone once delete has run.
    const ULONG left = --m_uRefs;
    if (left == 0) delete this;
    return left;
}

HRESULT CSkinMesh::GetOriginalMesh(ID3DXMesh **ppMesh) {
    if (!ppMesh) return D3DERR_INVALIDCALL;
    // The caller gets its own reference and must release it. This is the live mesh, not a copy, so
    // edits to it show in later conversions.
    m_pMesh->AddRef();
    *ppMesh = m_pMesh;
    return S_OK;
}

// Replaces the bone's whole list. Zero influences clear it, and both arrays may then be null.
// Weights need not add up to 1, since the conversion normalises them.
HRESULT CSkinMesh::SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD *vertices, const float *weights) {
    if (bone >= m_Bones.size() || (numInfluences && (!vertices || !weights))) return D3DERR_INVALIDCALL;
    // All entries are checked before one is stored, so a failed call leaves the old list intact.
    // VertexInfluences relies on this check when it uses the vertex numbers as subscripts.
    for (DWORD i = 0; i < numInfluences; ++i)
        if (vertices[i] >= m_pMesh->GetNumVertices() || !std::isfinite(weights[i]) || weights[i] < 0)
            return D3DXERR_INVALIDDATA;
    Bone &b = m_Bones[bone];
    b.vertices.assign(vertices, vertices + numInfluences);
    b.weights.assign(weights, weights + numInfluences);
    return S_OK;
}

DWORD CSkinMesh::GetNumBoneInfluences(DWORD bone) {
    return bone < m_Bones.size() ? DWORD(m_Bones[bone].vertices.size()) : 0;
}

// No array size is passed: both arrays need room for GetNumBoneInfluences(bone) entries.
HRESULT CSkinMesh::GetBoneInfluence(DWORD bone, DWORD *vertices, float *weights) {
    if (bone >= m_Bones.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
    std::copy(m_Bones[bone].vertices.begin(), m_Bones[bone].vertices.end(), vertices);
    std::copy(m_Bones[bone].weights.begin(), m_Bones[bone].weights.end(), weights);
    return S_OK;
}

// The bones acting on each vertex, strongest first.
static std::vector<std::vector<Influence>> VertexInfluences(const std::vector<CSkinMesh::Bone> &bones, DWORD numVertices) {
    std::vector<std::vector<Influence>> inf(numVertices);
    // Zero weights are dropped so that they take up no matrix slot. Bones come in rising order and
    // the sort is stable, so equal weights stay in bone order.
    for (DWORD b = 0; b < bones.size(); ++b)
        for (size_t i = 0; i < bones[b].vertices.size(); ++i)
            if (bones[b].weights[i] > 0) inf[bones[b].vertices[i]].push_back({b, bones[b].weights[i]});
    for (auto &v : inf)
        std::stable_sort(v.begin(), v.end(), [](const Influence &a, const Influence &c) { return a.weight > c.weight; });
    return inf;
}

// The bones of each face: the union over its corners, the strongest four when there are more.
static std::vector<std::vector<DWORD>> FaceBones(CMemoryMesh &mesh, const std::vector<std::vector<Influence>> &inf) {
    const DWORD faces = mesh.GetNumFaces();
    std::vector<std::vector<DWORD>> out(faces);
    std::vector<Influence> sum;
    for (DWORD f = 0; f < faces; ++f) {
        sum.clear();
        for (int k = 0; k < 3; ++k)
            for (const Influence &i : inf[mesh.Index(size_t(f) * 3 + k)]) {
                // A bone met at several corners is summed: weights 0.5 and 0.25 at two corners and
                // none at the third give 0.75.
                auto it = std::find_if(sum.begin(), sum.end(), [&](const Influence &s) { return s.bone == i.bone; });
                if (it == sum.end()) sum.push_back(i);
                else it->weight += i.weight;
            }
        // Only now is the face cut to what one vertex can blend. With sums 1.2, 0.9, 0.5, 0.3 and
        // 0.1 the fifth bone goes; the conversion scales up the weights that remain.
        if (sum.size() > kMaxBlendMatrices) {
            std::stable_sort(sum.begin(), sum.end(), [](const Influence &a, const Influence &c) { return a.weight > c.weight; });
            sum.resize(kMaxBlendMatrices);
        }
        for (const Influence &s : sum) out[f].push_back(s.bone);
        // Rising bone ids, no longer by strength: the set_union in ConvertToBlendedMesh needs
        // sorted input.
        std::sort(out[f].begin(), out[f].end());
    }
    return out;
}

HRESULT CSkinMesh::GetMaxVertexInfluences(DWORD *maxVertexInfluences) {
    if (!maxVertexInfluences) return D3DERR_INVALIDCALL;
    // Counted per vertex before any cut to four, so the result can exceed what a conversion keeps.
    DWORD m = 0;
    for (const auto &v : VertexInfluences(m_Bones, m_pMesh->GetNumVertices())) m = std::max(m, DWORD(v.size()));
    *maxVertexInfluences = m;
    return S_OK;
}

HRESULT CSkinMesh::GetMaxFaceInfluences(DWORD *maxFaceInfluences) {
    if (!maxFaceInfluences) return D3DERR_INVALIDCALL;
    // FaceBones has already cut each face, so this is at most kMaxBlendMatrices. It is 0 without
    // influences, while a conversion still uses one matrix.
    DWORD m = 0;
    for (const auto &f : FaceBones(*m_pMesh, VertexInfluences(m_Bones, m_pMesh->GetNumVertices())))
        m = std::max(m, DWORD(f.size()));
    *maxFaceInfluences = m;
    return S_OK;
}

HRESULT CSkinMesh::ConvertToBlendedMesh(DWORD options, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut,
                                        DWORD *pNumBoneCombinations, ID3DXBuffer **ppBoneCombinationTable,
                                        DWORD *pFaceRemap, ID3DXBuffer **ppVertexRemap, ID3DXMesh **ppMesh) {
    if (!ppMesh || !pNumBoneCombinations || !ppBoneCombinationTable) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    *ppBoneCombinationTable = nullptr;
    if (ppVertexRemap) *ppVertexRemap = nullptr;
    CMemoryMesh &src = *m_pMesh;
    const DWORD faces = src.GetNumFaces(), verts = src.GetNumVertices();
    const auto inf = VertexInfluences(m_Bones, verts);
    const auto faceBones = FaceBones(src, inf);
    // One figure for the whole mesh, as all its vertices share a format. It also picks the
    // position format: 2n + 2 gives 6 (XYZB1) for n = 2 and 10 (XYZB3) for n = 4. For n = 1 it
    // would give 4, which is XYZRHW, so plain XYZ is used instead.
    DWORD n = 1;  // blend matrices per face
    for (const auto &f : faceBones) n = std::max(n, DWORD(f.size()));
    const std::vector<DWORD> &attr = src.Attributes();

    // Faces into combinations: by attribute in order, each face into the first combination of its
    // attribute whose bones, with the face's, still number at most n.
    struct Combination {
        DWORD attrib;
        std::vector<DWORD> bones;  // sorted
        std::vector<DWORD> faces;
    };
    std::vector<Combination> combos;
    std::vector<DWORD> faceOrder(faces);
    for (DWORD f = 0; f < faces; ++f) faceOrder[f] = f;
    std::stable_sort(faceOrder.begin(), faceOrder.end(), [&](DWORD a, DWORD b) { return attr[a] < attr[b]; });
    size_t firstOfAttrib = 0;
    std::vector<DWORD> merged;
    for (DWORD f : faceOrder) {
        // Faces arrive sorted by attribute, so a new attribute cannot match an earlier
        // combination. Moving the start to the end makes the search below find nothing, and a new
        // combination opens.
        if (combos.empty() || combos.back().attrib != attr[f]) firstOfAttrib = combos.size();
        Combination *home = nullptr;
        for (size_t c = firstOfAttrib; c < combos.size() && !home; ++c) {
            merged.clear();
            // With n = 4, bones {0,1,2} and a face with {2,3} merge to four and fit; a face with
            // {4} would then make five and is passed on. The union goes to a separate vector
            // because set_union must not write over its inputs.
            std::set_union(combos[c].bones.begin(), combos[c].bones.end(), faceBones[f].begin(), faceBones[f].end(),
                           std::back_inserter(merged));
            if (merged.size() <= n) {
                combos[c].bones = merged;
                home = &combos[c];
            }
        }
        if (!home) {
            // This always fits, since n is at least the bone count of the largest face. The
            // pointer is taken after push_back, which may move the elements.
            combos.push_back({attr[f], faceBones[f], {}});
            home = &combos.back();
        }
        home->faces.push_back(f);
    }

    // Vertices per combination, in order of first use; each gets the weights of its slots.
    const DWORD fvf = (src.GetFVF() & ~DWORD(D3DFVF_POSITION_MASK)) | (n == 1 ? D3DFVF_XYZ : DWORD(2 * n + 2));
    std::vector<DWORD> vertexRemap, newFaceOrder;
    std::vector<DWORD> newIndices;
    // Original vertex to its latest copy in the new mesh. It is not reset between combinations;
    // the test against vertexStart does that job.
    std::vector<DWORD> local(verts, UINT_MAX);
    struct Range { DWORD faceStart, faceCount, vertexStart, vertexCount; };
    std::vector<Range> ranges;
    for (const Combination &c : combos) {
        Range r{DWORD(newFaceOrder.size()), DWORD(c.faces.size()), DWORD(vertexRemap.size()), 0};
        for (DWORD f : c.faces) {
            newFaceOrder.push_back(f);
            for (int k = 0; k < 3; ++k) {
                const DWORD v = src.Index(size_t(f) * 3 + k);
                // A number below vertexStart is a copy made for an earlier combination, whose
                // weight slots stand for other bones, so the vertex is copied again. If vertex 5
                // became 2 in a first combination of ten vertices, the second gives it a number
                // from 10 up.
                if (local[v] == UINT_MAX || local[v] < r.vertexStart) {
                    local[v] = DWORD(vertexRemap.size());
                    vertexRemap.push_back(v);
                }
                newIndices.push_back(local[v]);
            }
        }
        r.vertexCount = DWORD(vertexRemap.size()) - r.vertexStart;
        ranges.push_back(r);
    }
    const DWORD newVerts = DWORD(vertexRemap.size());
    DWORD meshOptions = options & ~DWORD(D3DXMESH_32BIT);
    // 65536 vertices still fit 16-bit indices, the last being 65535. The copies can push a 16-bit
    // source beyond that.
    if ((src.GetOptions() & D3DXMESH_32BIT) || (options & D3DXMESH_32BIT) || newVerts > 0x10000) meshOptions |= D3DXMESH_32BIT;
    IDirect3DDevice8 *device = nullptr;
    if (SUCCEEDED(src.GetDevice(&device))) {
        device->Release();  // the mesh keeps its own pointer
    }
    CMemoryMesh *out = CMemoryMesh::Create(faces, newVerts, meshOptions, fvf, device);
    if (!out) return E_OUTOFMEMORY;
    for (size_t c = 0; c < combos.size(); ++c) {
        const Range &r = ranges[c];
        for (DWORD nv = r.vertexStart; nv < r.vertexStart + r.vertexCount; ++nv) {
            const DWORD v = vertexRemap[nv];
            BYTE *dst = out->Vertex(nv);
            ConvertVertices(src.GetFVF(), src.Vertex(v), fvf, dst, 1);
            // Weights of the combination's bones on this vertex, normalised over those bones.
            float w[kMaxBlendMatrices] = {};
            float total = 0;
            // Bones cut from a face may still be in inf[v]; they are left out of the total.
            // Weights 0.6 and 0.2 on the combination's bones thus become 0.75 and 0.25, and unused
            // slots stay 0.
            for (size_t j = 0; j < combos[c].bones.size(); ++j)
                for (const Influence &i : inf[v])
                    if (i.bone == combos[c].bones[j]) { w[j] = i.weight; total += i.weight; }
            if (total > 0) {
                for (DWORD j = 0; j < n; ++j) w[j] /= total;
            } else if (!combos[c].bones.empty()) {
                w[0] = 1;  // a vertex no bone moves follows the combination's first bone
            }
            // The position takes 12 bytes and n - 1 weights follow. The last is taken as 1 minus
            // their sum, which is why they must be normalised; for n = 1 nothing is copied.
            std::memcpy(dst + 12, w, 4 * (n - 1));  // the last weight is implied
        }
    }
    for (size_t i = 0; i < newIndices.size(); ++i) out->SetIndex(i, newIndices[i]);
    for (size_t c = 0; c < combos.size(); ++c) {
        const Range &r = ranges[c];
        // The new attribute id is the combination's number, so DrawSubset(c) draws one
        // combination. The original attribute lives on only in the combination table.
        for (DWORD f = r.faceStart; f < r.faceStart + r.faceCount; ++f) out->Attributes()[f] = DWORD(c);
        out->AttributeTable().push_back({DWORD(c), r.faceStart, r.faceCount, r.vertexStart, r.vertexCount});
    }

    // The combination table: records, then n bone ids per record.
    const size_t recordBytes = combos.size() * sizeof(D3DXBONECOMBINATION);
    if (FAILED(D3DXCreateBuffer(DWORD(recordBytes + combos.size() * n * sizeof(DWORD)), ppBoneCombinationTable))) {
        out->Release();
        return E_OUTOFMEMORY;
    }
    BYTE *table = static_cast<BYTE *>((*ppBoneCombinationTable)->GetBufferPointer());
    D3DXBONECOMBINATION *rec = reinterpret_cast<D3DXBONECOMBINATION *>(table);
    // The ids share the buffer with the records, whose id pointers lead into it, so they are valid
    // only while the buffer lives.
    DWORD *ids = reinterpret_cast<DWORD *>(table + recordBytes);
    for (size_t c = 0; c < combos.size(); ++c) {
        const Range &r = ranges[c];
        rec[c] = {combos[c].attrib, r.faceStart, r.faceCount, r.vertexStart, r.vertexCount, ids + c * n};
        // Slots past the combination's own bones hold UINT_MAX, which callers must not take for a
        // bone.
        for (DWORD j = 0; j < n; ++j) ids[c * n + j] = j < combos[c].bones.size() ? combos[c].bones[j] : UINT_MAX;
    }
    *pNumBoneCombinations = DWORD(combos.size());

    if (pAdjacencyOut) {
        // newFaceOrder leads from new to old face, but adjacency entries name old faces, so the
        // inverse is needed. Results gather in adj first, so input and output may be the same
        // array.
        std::vector<DWORD> newFace(faces), adj(size_t(faces) * 3, UINT_MAX);
        for (DWORD nf = 0; nf < faces; ++nf) newFace[newFaceOrder[nf]] = nf;
        if (pAdjacencyIn) {
            for (DWORD nf = 0; nf < faces; ++nf)
                for (int k = 0; k < 3; ++k) {
                    const DWORD a = pAdjacencyIn[size_t(newFaceOrder[nf]) * 3 + k];
                    // Entries that name no face, such as UINT_MAX on an open edge, stay UINT_MAX.
                    adj[size_t(nf) * 3 + k] = a < faces ? newFace[a] : UINT_MAX;
                }
        } else {
            out->GenerateAdjacency(0.0f, adj.data());
        }
        std::copy(adj.begin(), adj.end(), pAdjacencyOut);
    }
    if (pFaceRemap) std::copy(newFaceOrder.begin(), newFaceOrder.end(), pFaceRemap);
    if (ppVertexRemap) {
        if (SUCCEEDED(D3DXCreateBuffer(DWORD(vertexRemap.size() * sizeof(DWORD)), ppVertexRemap)))
            std::memcpy((*ppVertexRemap)->GetBufferPointer(), vertexRemap.data(), vertexRemap.size() * sizeof(DWORD));
    }
    *ppMesh = out;
    return S_OK;
}

HRESULT D3DXCreateSkinMeshFVF(DWORD numFaces, DWORD numVertices, DWORD numBones, DWORD options, DWORD fvf,
                              IDirect3DDevice8 *pDevice, ID3DXSkinMesh **ppSkinMesh) {
    if (!ppSkinMesh) return D3DERR_INVALIDCALL;
    *ppSkinMesh = nullptr;
    if (D3DXGetFVFVertexSize(fvf) == 0 || numFaces == 0 || numVertices == 0) return D3DERR_INVALIDCALL;
    if (!(options & D3DXMESH_32BIT) && numVertices > 0x10000) return D3DERR_INVALIDCALL;
    CMemoryMesh *mesh = CMemoryMesh::Create(numFaces, numVertices, options, fvf, pDevice);
    if (!mesh) return E_OUTOFMEMORY;
    // On success the skin owns the mesh's reference; if this allocation fails, it must be released
    // here.
    CSkinMesh *skin = new (std::nothrow) CSkinMesh(mesh, numBones);
    if (!skin) {
        mesh->Release();
        return E_OUTOFMEMORY;
    }
    *ppSkinMesh = skin;
    return S_OK;
}
