// The D3DX mesh held in memory: vertex, index and attribute arrays, attribute sort and compaction,
// adjacency from shared positions, format conversion, and drawing through the device.
#include "platform/d3dx8/d3dx8mesh_local.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <unordered_map>

// Turns a vertex format code into byte offsets, and builds on them a triangle mesh whose vertices,
// indices and per-face attributes sit in three plain arrays. Locks hand out pointers straight into
// those arrays, and unlocking indices or attributes drops the cached draw lists built from them.
// Optimize settles a face order and a vertex order, fills a second mesh from them and translates
// the adjacency; OptimizeInplace runs the same path and swaps the result in. DrawSubset draws from
// the attribute table when there is one, otherwise from index lists grouped by attribute.
FVFLayout MakeFVFLayout(DWORD fvf) {
    FVFLayout l;
    UINT off = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: l.positionFloats = 3; break;
    case D3DFVF_XYZRHW: l.positionFloats = 4; break;
    case D3DFVF_XYZB1: l.positionFloats = 3; l.weights = 1; break;
    case D3DFVF_XYZB2: l.positionFloats = 3; l.weights = 2; break;
    case D3DFVF_XYZB3: l.positionFloats = 3; l.weights = 3; break;
    case D3DFVF_XYZB4: l.positionFloats = 3; l.weights = 4; break;
    case D3DFVF_XYZB5: l.positionFloats = 3; l.weights = 5; break;
    default: return l;  // no position: stride 0 marks the format unusable
    }
    l.position = 0;
    // Weights sit between the position and the normal, so they shift everything after them. XYZB2
    // with a normal puts the normal at 4 * (3 + 2) = 20.
    off = 4 * (l.positionFloats + l.weights);
    if (fvf & D3DFVF_NORMAL) { l.normal = int(off); off += 12; }
    if (fvf & D3DFVF_PSIZE) { l.psize = int(off); off += 4; }
    if (fvf & D3DFVF_DIFFUSE) { l.diffuse = int(off); off += 4; }
    if (fvf & D3DFVF_SPECULAR) { l.specular = int(off); off += 4; }
    l.texSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (l.texSets > 8) l.texSets = 8;
    for (UINT i = 0; i < l.texSets; ++i) {
        static const UINT kDims[4] = {2, 3, 4, 1};  // texture format codes 0..3 at bits 16 + 2i
        // Each set has a two-bit code, and code 0 means two floats, so a format that gives no
        // sizes gets ordinary u,v pairs. XYZ with a normal and one such set has a stride of 12 +
        // 12 + 8 = 32.
        l.texDims[i] = kDims[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = int(off);
        off += 4 * l.texDims[i];
    }
    l.stride = off;
    return l;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) { return MakeFVFLayout(fvf).stride; }

// Copies field by field through the two layouts, since the same field can lie at different offsets
// in each. Source and destination must not overlap, and dst needs count times the destination
// stride. An unusable format on either side leaves dst untouched.
void ConvertVertices(DWORD srcFVF, const BYTE *src, DWORD dstFVF, BYTE *dst, DWORD count) {
    const FVFLayout s = MakeFVFLayout(srcFVF), d = MakeFVFLayout(dstFVF);
    if (s.stride == 0 || d.stride == 0) return;
    const DWORD white = 0xffffffff;
    for (DWORD v = 0; v < count; ++v, src += s.stride, dst += d.stride) {
        // Fields the source lacks, and extra components of wider ones, keep this zero; diffuse is
        // the exception and becomes opaque white.
        std::memset(dst, 0, d.stride);
        std::memcpy(dst, src, 4 * std::min(s.positionFloats, d.positionFloats));
        std::memcpy(dst + 4 * d.positionFloats, src + 4 * s.positionFloats, 4 * std::min(s.weights, d.weights));
        if (d.normal >= 0 && s.normal >= 0) std::memcpy(dst + d.normal, src + s.normal, 12);
        if (d.psize >= 0 && s.psize >= 0) std::memcpy(dst + d.psize, src + s.psize, 4);
        if (d.diffuse >= 0) std::memcpy(dst + d.diffuse, s.diffuse >= 0 ? src + s.diffuse : reinterpret_cast<const BYTE *>(&white), 4);
        if (d.specular >= 0 && s.specular >= 0) std::memcpy(dst + d.specular, src + s.specular, 4);
        for (UINT t = 0; t < d.texSets && t < s.texSets; ++t)
            std::memcpy(dst + d.texOffset[t], src + s.texOffset[t], 4 * std::min(s.texDims[t], d.texDims[t]));
    }
}

ULONG CMeshBuffer::Release() {
    const ULONG left = --m_uRefs;
    if (left == 0) delete this;
    // The count is returned from a local because the object, and its member, may be gone by now.
    return left;
}

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer **ppBuffer) {
    if (!ppBuffer) return D3DERR_INVALIDCALL;
    *ppBuffer = new (std::nothrow) CMeshBuffer(numBytes);
    return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}

CMemoryMesh *CMemoryMesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8 *pDevice) {
    const UINT stride = D3DXGetFVFVertexSize(fvf);
    if (stride == 0 || numVertices == 0) return nullptr;  // no faces: a point set, never drawn
    // A 16-bit index reaches 0 to 65535, so 0x10000 vertices is the most it can address.
    if (!(options & D3DXMESH_32BIT) && numVertices > 0x10000) return nullptr;
    // Keeps a corner number, face * 3 + corner, within a DWORD and clear of UINT_MAX, which
    // GenerateAdjacency relies on: 3 * 2^28 is about 805 million.
    if (numFaces > (1u << 28) || numVertices > (1u << 28)) return nullptr;
    CMemoryMesh *m = new (std::nothrow) CMemoryMesh();
    if (!m) return nullptr;
    try {
        // The sizes are computed in size_t so that large counts don't wrap in 32 bits. All three
        // arrays start zeroed, so every new face is attribute 0 and points at vertex 0 three
        // times.
        m->m_Vertices.assign(size_t(numVertices) * stride, 0);
        m->m_Indices.assign(size_t(numFaces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2), 0);
        m->m_Attributes.assign(numFaces, 0);
    } catch (const std::bad_alloc &) {
        delete m;
        return nullptr;
    }
    m->m_dwFaces = numFaces;
    m->m_dwVertices = numVertices;
    m->m_dwOptions = options;
    m->m_dwFVF = fvf;
    m->m_uStride = stride;
    m->m_pDevice = pDevice;
    return m;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8 *pDevice,
                          ID3DXMesh **ppMesh) {
    if (!ppMesh) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    // Create gives null for bad arguments and for lack of memory alike, so the arguments are
    // checked here first to return the right code. A mesh without faces is refused here although
    // Create accepts one.
    if (D3DXGetFVFVertexSize(fvf) == 0 || numFaces == 0 || numVertices == 0) return D3DERR_INVALIDCALL;
    if (!(options & D3DXMESH_32BIT) && numVertices > 0x10000) return D3DERR_INVALIDCALL;
    *ppMesh = CMemoryMesh::Create(numFaces, numVertices, options, fvf, pDevice);
    return *ppMesh ? S_OK : E_OUTOFMEMORY;
}

ULONG CMemoryMesh::Release() {
    const ULONG left = --m_uRefs;
    if (left == 0) delete this;
    return left;
}

// Reads index number i, not byte i, at the width the options select. The copy through memcpy
// avoids reading a byte array through a pointer of another type.
DWORD CMemoryMesh::Index(size_t i) const {
    if (m_dwOptions & D3DXMESH_32BIT) {
        DWORD v;
        std::memcpy(&v, m_Indices.data() + 4 * i, 4);
        return v;
    }
    WORD v;
    std::memcpy(&v, m_Indices.data() + 2 * i, 2);
    return v;
}

// Leaves the cached subsets alone; the callers here write only to a mesh they have just created. A
// 16-bit mesh keeps the low 16 bits, enough for any index below the vertex limit set in Create.
void CMemoryMesh::SetIndex(size_t i, DWORD value) {
    if (m_dwOptions & D3DXMESH_32BIT) {
        std::memcpy(m_Indices.data() + 4 * i, &value, 4);
    } else {
        const WORD w = WORD(value);
        std::memcpy(m_Indices.data() + 2 * i, &w, 2);
    }
}

HRESULT CMemoryMesh::GetDevice(IDirect3DDevice8 **ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = m_pDevice;
    if (!m_pDevice) return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it. Without a device, the out
    // pointer is null and the call fails.
    m_pDevice->AddRef();
    return S_OK;
}

HRESULT CMemoryMesh::LockVertexBuffer(DWORD, BYTE **ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    *ppData = m_Vertices.data();
    // Locks are counted, so they may nest, and each needs its own unlock. The flags are ignored.
    // OptimizeInplace reads this count to know that a pointer into the array is still out.
    ++m_iVertexLocks;
    return S_OK;
}

// The cached subsets stay valid here, because they hold indices only and DrawSubset passes the
// current vertex array on each draw.
HRESULT CMemoryMesh::UnlockVertexBuffer() {
    if (m_iVertexLocks == 0) return D3DERR_INVALIDCALL;
    --m_iVertexLocks;
    return S_OK;
}

HRESULT CMemoryMesh::LockIndexBuffer(DWORD, BYTE **ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    *ppData = m_Indices.data();
    ++m_iIndexLocks;
    return S_OK;
}

HRESULT CMemoryMesh::UnlockIndexBuffer() {
    if (m_iIndexLocks == 0) return D3DERR_INVALIDCALL;
    --m_iIndexLocks;
    // DrawSubset's cached lists are copies of the indices, so they have to be gathered again after
    // a write.
    m_bSubsetsValid = false;
    return S_OK;
}

HRESULT CMemoryMesh::LockAttributeBuffer(DWORD, DWORD **ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    *ppData = m_Attributes.data();
    ++m_iAttributeLocks;
    return S_OK;
}

HRESULT CMemoryMesh::UnlockAttributeBuffer() {
    if (m_iAttributeLocks == 0) return D3DERR_INVALIDCALL;
    --m_iAttributeLocks;
    m_bSubsetsValid = false;
    // Written attributes may no longer match the sorted ranges.
    m_AttribTable.clear();
    return S_OK;
}

HRESULT CMemoryMesh::GetAttributeTable(D3DXATTRIBUTERANGE *pTable, DWORD *pSize) {
    if (!pSize) return D3DERR_INVALIDCALL;
    if (!pTable) {
        *pSize = DWORD(m_AttribTable.size());
        return S_OK;
    }
    // On entry *pSize is the room in pTable, on return the number copied: room for 8 with 3 ranges
    // gives 3. A table too small is filled as far as it goes and still returns S_OK.
    const DWORD n = std::min<DWORD>(*pSize, DWORD(m_AttribTable.size()));
    std::copy_n(m_AttribTable.begin(), n, pTable);
    *pSize = n;
    return S_OK;
}

HRESULT CMemoryMesh::GenerateAdjacency(float epsilon, DWORD *pAdjacency) {
    if (!pAdjacency) return D3DERR_INVALIDCALL;
    const FVFLayout l = MakeFVFLayout(m_dwFVF);
    // Point representatives: the lowest-numbered vertex at the same position (within epsilon).
    std::vector<DWORD> rep(m_dwVertices), order(m_dwVertices);
    std::iota(order.begin(), order.end(), 0u);
    auto pos = [&](DWORD v) { const float *p = reinterpret_cast<const float *>(Vertex(v) + l.position); return p; };
    // Sorting by x lets the sweep below stop at the first vertex too far away in x instead of
    // comparing every pair. The vertex number breaks ties, so the result doesn't depend on how the
    // sort treats equal keys.
    std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) {
        const float *pa = pos(a), *pb = pos(b);
        return pa[0] != pb[0] ? pa[0] < pb[0] : a < b;
    });
    for (DWORD v = 0; v < m_dwVertices; ++v) rep[v] = v;
    for (size_t i = 0; i < order.size(); ++i) {
        const DWORD a = order[i];
        // A vertex already claimed never claims others, so rep leads straight to a representative
        // in one step. Closeness therefore doesn't chain: with epsilon 0.1 and x at 0, 0.08 and
        // 0.16, the first takes the second, and the third stands alone.
        if (rep[a] != a) continue;
        const float *pa = pos(a);
        for (size_t j = i + 1; j < order.size(); ++j) {
            const DWORD b = order[j];
            const float *pb = pos(b);
            if (pb[0] - pa[0] > epsilon) break;
            if (rep[b] == b && std::fabs(pb[1] - pa[1]) <= epsilon && std::fabs(pb[2] - pa[2]) <= epsilon)
                rep[b] = a;
        }
    }
    // Each undirected edge of representatives names the faces along it.
    std::unordered_map<uint64_t, DWORD> firstFace;
    firstFace.reserve(size_t(m_dwFaces) * 3);
    std::fill(pAdjacency, pAdjacency + size_t(m_dwFaces) * 3, UINT_MAX);
    for (DWORD f = 0; f < m_dwFaces; ++f) {
        for (int e = 0; e < 3; ++e) {
            DWORD a = rep[Index(size_t(f) * 3 + e)], b = rep[Index(size_t(f) * 3 + (e + 1) % 3)];
            // An edge whose ends share a position has no length and gets no neighbour.
            if (a == b) continue;
            // Neighbouring faces usually run along a shared edge in opposite directions; ordering
            // the ends gives both the same key.
            if (a > b) std::swap(a, b);
            const uint64_t key = (uint64_t(a) << 32) | b;
            // The value is the corner number of the first face on the edge, which gives back both
            // face and slot. Faces (0,1,2) and (2,1,3) share edge 1-2: face 0 stores 1, then face
            // 1 finds it at its own edge 0, so slot 3 gets face 0 and slot 1 gets face 1.
            auto [it, fresh] = firstFace.try_emplace(key, f * 3 + e);
            if (fresh) continue;
            const DWORD other = it->second;
            if (other == UINT_MAX || other / 3 == f) continue;  // edge already paired, or degenerate
            pAdjacency[size_t(f) * 3 + e] = other / 3;
            pAdjacency[other] = f;
            // Closes the edge after two faces, so a third face on it finds no partner and the
            // links stay mutual.
            it->second = UINT_MAX;
        }
    }
    return S_OK;
}

// Takes faceOrder already grouped by attribute and permutes it within each run, never across runs,
// so the ranges built later stay contiguous. Reordered sorts before calling it.
void CMemoryMesh::CacheOrder(std::vector<DWORD> &faceOrder) const {
    // Greedy, per run of one attribute: the next face is the one with the most corners among the
    // last kCache vertices used (ties: the earlier face), else the next face not yet placed.
    constexpr size_t kCache = 24;
    std::vector<std::vector<DWORD>> facesOf(m_dwVertices);
    for (DWORD f = 0; f < m_dwFaces; ++f)
        for (int k = 0; k < 3; ++k) {
            const DWORD v = Index(size_t(f) * 3 + k);
            if (v < m_dwVertices) facesOf[v].push_back(f);
        }
    std::vector<DWORD> stamp(m_dwVertices, 0), placedAt(m_dwFaces, UINT_MAX);  // stamp: last use + 1
    std::vector<DWORD> out;
    out.reserve(faceOrder.size());
    std::vector<DWORD> recent;  // most recent last
    DWORD clock = 0;
    // Marks the faces of the current run, because facesOf also lists neighbours that belong to
    // other attributes.
    std::vector<char> inRun(m_dwFaces, 0);
    size_t begin = 0;
    while (begin < faceOrder.size()) {
        size_t end = begin;
        while (end < faceOrder.size() && m_Attributes[faceOrder[end]] == m_Attributes[faceOrder[begin]]) ++end;
        for (size_t i = begin; i < end; ++i) inRun[faceOrder[i]] = 1;
        size_t next = begin;
        recent.clear();
        for (size_t placed = begin; placed < end; ++placed) {
            DWORD best = UINT_MAX;
            int bestScore = 0;
            for (DWORD v : recent)
                for (DWORD f : facesOf[v]) {
                    if (!inRun[f] || placedAt[f] != UINT_MAX) continue;
                    int score = 0;
                    for (int k = 0; k < 3; ++k) {
                        const DWORD u = Index(size_t(f) * 3 + k);
                        // The clock counts corner uses, not distinct vertices. At clock 30 a
                        // vertex stamped 7 still counts (23 < 24) and one stamped 6 doesn't. Stamp
                        // 0 means never used, which is why the clock is raised before it is
                        // stored.
                        score += u < m_dwVertices && stamp[u] && clock - stamp[u] < kCache;
                    }
                    if (score > bestScore || (score == bestScore && f < best)) { best = f; bestScore = score; }
                }
            // No recent vertex has an unplaced face left in this run, as at its start. The cursor
            // only moves forward, and it finds a face before the end of the run because fewer than
            // all are placed.
            if (best == UINT_MAX) {
                while (placedAt[faceOrder[next]] != UINT_MAX) ++next;
                best = faceOrder[next];
            }
            placedAt[best] = DWORD(out.size());
            out.push_back(best);
            for (int k = 0; k < 3; ++k) {
                const DWORD u = Index(size_t(best) * 3 + k);
                if (u >= m_dwVertices) continue;
                stamp[u] = ++clock;
                // Removing the vertex before adding it again keeps the list free of duplicates and
                // in order of last use, so the trim below drops the oldest.
                recent.erase(std::remove(recent.begin(), recent.end(), u), recent.end());
                recent.push_back(u);
            }
            if (recent.size() > kCache) recent.erase(recent.begin(), recent.begin() + (recent.size() - kCache));
        }
        for (size_t i = begin; i < end; ++i) inRun[faceOrder[i]] = 0;
        begin = end;
    }
    faceOrder.swap(out);
}

// Builds the optimised copy and leaves this mesh as it is. Both orders map new to old:
// faceOrder[new] is the old face, vertexOrder[new] the old vertex. newIndex is the inverse for
// vertices. Null comes back when allocation fails or when compaction leaves no vertex.
CMemoryMesh *CMemoryMesh::Reordered(DWORD flags, std::vector<DWORD> &faceOrder, std::vector<DWORD> &vertexOrder) {
    const bool sort = flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER);
    const bool compact = !(flags & D3DXMESHOPT_IGNOREVERTS) &&
                         (flags & (D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER));
    faceOrder.resize(m_dwFaces);
    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    if (sort)
        std::stable_sort(faceOrder.begin(), faceOrder.end(),
                         [&](DWORD a, DWORD b) { return m_Attributes[a] < m_Attributes[b]; });
    // Has to come after the sort and before the vertices are numbered, since numbering by first
    // use follows the final face order.
    if (flags & D3DXMESHOPT_VERTEXCACHE) CacheOrder(faceOrder);
    std::vector<DWORD> newIndex(m_dwVertices, UINT_MAX);
    vertexOrder.clear();
    if (compact) {
        for (DWORD f : faceOrder)
            for (int k = 0; k < 3; ++k) {
                const DWORD v = Index(size_t(f) * 3 + k);
                if (v < m_dwVertices && newIndex[v] == UINT_MAX) {
                    // Vertices are numbered as the faces first meet them. Faces (7,2,5) and
                    // (5,2,9) give vertexOrder 7,2,5,9 and become (0,1,2) and (2,1,3); a vertex no
                    // face uses is never numbered and so drops out.
                    newIndex[v] = DWORD(vertexOrder.size());
                    vertexOrder.push_back(v);
                }
            }
    } else {
        vertexOrder.resize(m_dwVertices);
        std::iota(vertexOrder.begin(), vertexOrder.end(), 0u);
        std::iota(newIndex.begin(), newIndex.end(), 0u);
    }
    if (vertexOrder.empty()) return nullptr;
    CMemoryMesh *out = Create(m_dwFaces, DWORD(vertexOrder.size()), m_dwOptions, m_dwFVF, m_pDevice);
    if (!out) return nullptr;
    for (DWORD v = 0; v < out->m_dwVertices; ++v) std::memcpy(out->Vertex(v), Vertex(vertexOrder[v]), m_uStride);
    for (DWORD nf = 0; nf < m_dwFaces; ++nf) {
        const DWORD f = faceOrder[nf];
        out->m_Attributes[nf] = m_Attributes[f];
        for (int k = 0; k < 3; ++k) {
            const DWORD v = Index(size_t(f) * 3 + k);
            // An index past the vertex array becomes 0, so the new mesh holds only valid indices.
            out->SetIndex(size_t(nf) * 3 + k, v < m_dwVertices ? newIndex[v] : 0);
        }
    }
    if (sort) {
        for (DWORD nf = 0; nf < m_dwFaces; ++nf) {
            if (out->m_AttribTable.empty() || out->m_AttribTable.back().AttribId != out->m_Attributes[nf])
                out->m_AttribTable.push_back({out->m_Attributes[nf], nf, 0, UINT_MAX, 0});
            D3DXATTRIBUTERANGE &r = out->m_AttribTable.back();
            ++r.FaceCount;
            for (int k = 0; k < 3; ++k) {
                const DWORD v = out->Index(size_t(nf) * 3 + k);
                // The end is taken before VertexStart moves, because it depends on the old start.
                // Corners 5, 3, 9 give start 5 count 1, then start 3 count 3, then start 3 count
                // 7. The range is a span and may include vertices its faces don't use.
                const DWORD end = r.VertexStart == UINT_MAX ? v + 1 : std::max(r.VertexStart + r.VertexCount, v + 1);
                r.VertexStart = std::min(r.VertexStart, v);
                r.VertexCount = end - r.VertexStart;
            }
        }
    } else {
        out->m_AttribTable = m_AttribTable;
    }
    return out;
}

HRESULT CMemoryMesh::Optimize(DWORD flags, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut, DWORD *pFaceRemap,
                              ID3DXBuffer **ppVertexRemap, ID3DXMesh **ppOptMesh) {
    if (!ppOptMesh) return D3DERR_INVALIDCALL;
    *ppOptMesh = nullptr;
    if (ppVertexRemap) *ppVertexRemap = nullptr;
    std::vector<DWORD> faceOrder, vertexOrder;
    CMemoryMesh *out = Reordered(flags, faceOrder, vertexOrder);
    if (!out) return E_OUTOFMEMORY;
    if (pAdjacencyOut) {
        if (!pAdjacencyIn) {
            out->GenerateAdjacency(0.0f, pAdjacencyOut);
        } else {
            // Adjacency needs renaming as well as moving, so the face order is inverted first.
            // With faceOrder 2,0,1, old face 2 becomes 0, and each neighbour entry of 2 turns into
            // 0. Corners keep their places within a face, so slot k still means the same edge.
            std::vector<DWORD> newFace(m_dwFaces);
            for (DWORD nf = 0; nf < m_dwFaces; ++nf) newFace[faceOrder[nf]] = nf;
            std::vector<DWORD> adj(size_t(m_dwFaces) * 3);
            for (DWORD nf = 0; nf < m_dwFaces; ++nf)
                for (int k = 0; k < 3; ++k) {
                    const DWORD a = pAdjacencyIn[size_t(faceOrder[nf]) * 3 + k];
                    adj[size_t(nf) * 3 + k] = a < m_dwFaces ? newFace[a] : UINT_MAX;
                }
            std::copy(adj.begin(), adj.end(), pAdjacencyOut);  // may alias the input
        }
    }
    if (pFaceRemap) std::copy(faceOrder.begin(), faceOrder.end(), pFaceRemap);
    if (ppVertexRemap) {
        // On failure the new mesh is released and *ppOptMesh stays null, though the adjacency and
        // face remap may already have been written.
        if (FAILED(D3DXCreateBuffer(DWORD(vertexOrder.size() * sizeof(DWORD)), ppVertexRemap))) {
            out->Release();
            return E_OUTOFMEMORY;
        }
        std::memcpy((*ppVertexRemap)->GetBufferPointer(), vertexOrder.data(), vertexOrder.size() * sizeof(DWORD));
    }
    *ppOptMesh = out;
    return S_OK;
}

HRESULT CMemoryMesh::OptimizeInplace(DWORD flags, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut, DWORD *pFaceRemap,
                                     ID3DXBuffer **ppVertexRemap) {
    // The swap below hands the old arrays to a mesh that is then released, so a pointer from an
    // open lock would be left dangling.
    if (m_iVertexLocks || m_iIndexLocks || m_iAttributeLocks) return D3DERR_INVALIDCALL;
    ID3DXMesh *opt = nullptr;
    const HRESULT hr = Optimize(flags, pAdjacencyIn, pAdjacencyOut, pFaceRemap, ppVertexRemap, &opt);
    if (FAILED(hr)) return hr;
    CMemoryMesh *o = static_cast<CMemoryMesh *>(opt);
    m_Vertices.swap(o->m_Vertices);
    m_Indices.swap(o->m_Indices);
    m_Attributes.swap(o->m_Attributes);
    m_AttribTable.swap(o->m_AttribTable);
    // Only the vertex count can differ; faces, options, format and stride were passed on unchanged
    // when the copy was made.
    m_dwVertices = o->m_dwVertices;
    m_bSubsetsValid = false;
    o->Release();
    return S_OK;
}

HRESULT CMemoryMesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8 *pDevice, ID3DXMesh **ppClone) {
    if (!ppClone) return D3DERR_INVALIDCALL;
    *ppClone = nullptr;
    if (D3DXGetFVFVertexSize(fvf) == 0) return D3DERR_INVALIDCALL;
    if (!(options & D3DXMESH_32BIT) && m_dwVertices > 0x10000) return D3DERR_INVALIDCALL;
    CMemoryMesh *c = Create(m_dwFaces, m_dwVertices, options, fvf, pDevice);
    if (!c) return E_OUTOFMEMORY;
    ConvertVertices(m_dwFVF, m_Vertices.data(), fvf, c->m_Vertices.data(), m_dwVertices);
    // Goes through Index and SetIndex because the clone may use another index width than this
    // mesh.
    for (size_t i = 0; i < size_t(m_dwFaces) * 3; ++i) c->SetIndex(i, Index(i));
    c->m_Attributes = m_Attributes;
    // The clone keeps the order of faces and vertices, so the ranges hold for it as they stand.
    c->m_AttribTable = m_AttribTable;
    *ppClone = c;
    return S_OK;
}

HRESULT CMemoryMesh::DrawSubset(DWORD attribId) {
    if (!m_pDevice) return D3DERR_INVALIDCALL;
    const D3DFORMAT format = (m_dwOptions & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    const UINT indexBytes = (m_dwOptions & D3DXMESH_32BIT) ? 4 : 2;
    // In Direct3D 8 a fixed-function vertex format is selected by passing its code in place of a
    // shader handle.
    HRESULT hr = m_pDevice->SetVertexShader(m_dwFVF);
    if (FAILED(hr)) return hr;
    if (!m_AttribTable.empty()) {
        for (const D3DXATTRIBUTERANGE &r : m_AttribTable) {
            if (r.AttribId != attribId || r.FaceCount == 0) continue;
            // The index pointer moves to the first face of the range (FaceStart 10 with 16-bit
            // indices is 60 bytes in), but the vertex pointer stays at the start, since the
            // indices count from vertex 0.
            hr = m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, r.VertexStart, r.VertexCount, r.FaceCount,
                                                   m_Indices.data() + size_t(r.FaceStart) * 3 * indexBytes, format,
                                                   m_Vertices.data(), m_uStride);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    // No table: the faces of each subset, gathered once and kept until indices or attributes
    // are written again.
    if (!m_bSubsetsValid) {
        m_Subsets.clear();
        for (DWORD f = 0; f < m_dwFaces; ++f) {
            const DWORD a = m_Attributes[f];
            if (a >= m_Subsets.size()) {
                // Keeps one stray large id from growing the list of subsets without bound: with
                // 100 faces, ids above 4196 are passed over and their faces aren't drawn.
                if (a > 4096 + m_dwFaces) continue;  // an id no subset count reaches
                m_Subsets.resize(size_t(a) + 1);
            }
            for (int k = 0; k < 3; ++k) m_Subsets[a].push_back(Index(size_t(f) * 3 + k));
        }
        m_bSubsetsValid = true;
    }
    // An id that no face carries draws nothing and counts as success, as it does with a table.
    if (attribId >= m_Subsets.size() || m_Subsets[attribId].empty()) return S_OK;
    const std::vector<DWORD> &indices = m_Subsets[attribId];
    // The gathered lists hold DWORDs whatever the mesh's own index width, hence the fixed 32-bit
    // format. No vertex span is kept per subset, so the whole vertex array is given as the range.
    return m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, m_dwVertices, UINT(indices.size() / 3),
                                             indices.data(), D3DFMT_INDEX32, m_Vertices.data(), m_uStride);
}
