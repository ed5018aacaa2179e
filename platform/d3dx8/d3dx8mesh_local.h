// The D3DX mesh objects' own classes, shared by the mesh, skinning and .x loading sources.
// Not for use outside platform/d3dx8: other code sees only the interfaces of d3dx8mesh.h.
#pragma once
#include "platform/d3dx8/d3dx8mesh.h"

#include <string>
#include <vector>

// Where each part of a flexible vertex format sits inside a vertex, in bytes (-1 when absent).
struct FVFLayout {
    UINT stride = 0;
    int position = -1;   // 3 floats (4 for XYZRHW)
    UINT positionFloats = 0;
    UINT weights = 0;     // blend weights after the position (XYZB1..B5), floats
    int normal = -1;
    int psize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texSets = 0;
    int texOffset[8] = {};
    UINT texDims[8] = {};  // floats per coordinate set
};
FVFLayout MakeFVFLayout(DWORD fvf);
// Copies what both formats hold; parts only the target has are zero (diffuse white).
void ConvertVertices(DWORD srcFVF, const BYTE *src, DWORD dstFVF, BYTE *dst, DWORD count);

class CMeshBuffer final : public ID3DXBuffer {
public:
    explicit CMeshBuffer(DWORD size) : m_Bytes(size) {}
    ULONG AddRef() override { return ++m_uRefs; }
    ULONG Release() override;
    LPVOID GetBufferPointer() override { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_Bytes.size()); }

private:
    std::vector<BYTE> m_Bytes;  // owned contents
    ULONG m_uRefs = 1;
};

class CMemoryMesh final : public ID3DXMesh {
public:
    // Null on a bad format, a size that does not fit 16-bit indices, or no memory.
    static CMemoryMesh *Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8 *pDevice);

    ULONG AddRef() override { return ++m_uRefs; }
    ULONG Release() override;
    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return m_dwFaces; }
    DWORD GetNumVertices() override { return m_dwVertices; }
    DWORD GetFVF() override { return m_dwFVF; }
    DWORD GetOptions() override { return m_dwOptions; }
    HRESULT GetDevice(IDirect3DDevice8 **ppDevice) override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8 *pDevice, ID3DXMesh **ppClone) override;
    HRESULT LockVertexBuffer(DWORD flags, BYTE **ppData) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, BYTE **ppData) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT LockAttributeBuffer(DWORD flags, DWORD **ppData) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE *pTable, DWORD *pSize) override;
    HRESULT GenerateAdjacency(float epsilon, DWORD *pAdjacency) override;
    HRESULT Optimize(DWORD flags, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut, DWORD *pFaceRemap,
                     ID3DXBuffer **ppVertexRemap, ID3DXMesh **ppOptMesh) override;
    HRESULT OptimizeInplace(DWORD flags, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut, DWORD *pFaceRemap,
                            ID3DXBuffer **ppVertexRemap) override;

    // Direct access for the library's own loaders and converters.
    DWORD Index(size_t i) const;
    void SetIndex(size_t i, DWORD value);
    BYTE *Vertex(DWORD v) { return m_Vertices.data() + size_t(v) * m_uStride; }
    UINT Stride() const { return m_uStride; }
    std::vector<D3DXATTRIBUTERANGE> &AttributeTable() { return m_AttribTable; }
    std::vector<DWORD> &Attributes() { return m_Attributes; }

private:
    CMemoryMesh() = default;
    ~CMemoryMesh() override = default;
    // Reorders the faces of each attribute run so that neighbours follow each other.
    void CacheOrder(std::vector<DWORD> &faceOrder) const;
    // The new mesh of an optimisation, with the face and vertex orders it used.
    CMemoryMesh *Reordered(DWORD flags, std::vector<DWORD> &faceOrder, std::vector<DWORD> &vertexOrder);

    std::vector<BYTE> m_Vertices;             // numVertices × stride bytes
    std::vector<BYTE> m_Indices;              // 3 per face, 2 or 4 bytes each
    std::vector<DWORD> m_Attributes;          // one attribute id per face
    std::vector<D3DXATTRIBUTERANGE> m_AttribTable;  // empty until an attribute sort
    std::vector<std::vector<DWORD>> m_Subsets;  // per attribute id: its indices, for DrawSubset without a table
    bool m_bSubsetsValid = false;
    DWORD m_dwFaces = 0, m_dwVertices = 0, m_dwOptions = 0, m_dwFVF = 0;
    UINT m_uStride = 0;
    IDirect3DDevice8 *m_pDevice = nullptr;    // not owned: the device outlives its meshes
    int m_iVertexLocks = 0, m_iIndexLocks = 0, m_iAttributeLocks = 0;
    ULONG m_uRefs = 1;
};
