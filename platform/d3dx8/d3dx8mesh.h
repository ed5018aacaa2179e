// D3DX8 meshes: the buffer object, the triangle mesh held in memory and the skinned mesh.
// Offers: ID3DXBuffer, ID3DXMesh (counts, FVF, options, lock/unlock of vertices, indices and
// attributes, attribute table, adjacency, Optimize/OptimizeInplace, CloneMeshFVF, DrawSubset),
// ID3DXSkinMesh (bones, weights, ConvertToBlendedMesh), D3DXCreateBuffer, D3DXCreateMeshFVF,
// D3DXGetFVFVertexSize and D3DXLoadSkinMeshFromXof.
// Leaves out: declarations (vertex shader declarators), progressive and patch meshes, indexed
// blending, strip generation. Meshes live in plain memory; DrawSubset hands them to the device as
// user-pointer draws, so a mesh survives device loss.
#pragma once
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3d8/d3d8.h"

struct IDirectXFileData;

// Mesh creation and clone options.
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_VB_SHARE 0x1000
#define D3DXMESH_USEHWONLY 0x2000
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880

// Optimisation flags.
#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_STRIPREORDER 0x08000000
#define D3DXMESHOPT_IGNOREVERTS 0x10000000
#define D3DXMESHOPT_SHAREVB 0x00001000

#define D3DXERR_INVALIDMESH MAKE_HRESULT(1, 0x876, 2901)
#define D3DXERR_SKINNINGNOTSUPPORTED MAKE_HRESULT(1, 0x876, 2903)
#define D3DXERR_TOOMANYINFLUENCES MAKE_HRESULT(1, 0x876, 2904)
#define D3DXERR_INVALIDDATA MAKE_HRESULT(1, 0x876, 2905)

// One run of faces sharing an attribute (material) id, with the vertices they use.
struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};

// A subset of a blended mesh: its faces and vertices, the material it draws with and the bone
// of each blend matrix (UINT_MAX for none). BoneId points into the same buffer.
struct D3DXBONECOMBINATION {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
    DWORD *BoneId;
};

// A material of a loaded mesh; the texture name points into the same buffer (null for none).
struct D3DXMATERIAL {
    D3DMATERIAL8 MatD3D;
    LPSTR pTextureFilename;
};

// A block of bytes handed out by the mesh functions; reference-counted.
struct ID3DXBuffer {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

protected:
    virtual ~ID3DXBuffer() = default;
};
typedef ID3DXBuffer *LPD3DXBUFFER;

struct ID3DXMesh {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Draws the faces of one attribute id with the device it was made for.
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice8 **ppDevice) = 0;  // adds a reference when set
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8 *pDevice, ID3DXMesh **ppClone) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, BYTE **ppData) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, BYTE **ppData) = 0;  // 16- or 32-bit by D3DXMESH_32BIT
    virtual HRESULT UnlockIndexBuffer() = 0;
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD **ppData) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // With table null, *pSize gets the number of ranges; otherwise copies min(*pSize, count).
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE *pTable, DWORD *pSize) = 0;
    // Three neighbour faces per face (UINT_MAX for none), edges matched by positions within epsilon.
    virtual HRESULT GenerateAdjacency(float epsilon, DWORD *pAdjacency) = 0;
    // ATTRSORT sorts the faces by attribute (stable) and builds the attribute table; COMPACT drops
    // unused vertices; VERTEXCACHE does both and orders the vertices of each range by first use.
    virtual HRESULT Optimize(DWORD flags, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut, DWORD *pFaceRemap,
                             ID3DXBuffer **ppVertexRemap, ID3DXMesh **ppOptMesh) = 0;
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut, DWORD *pFaceRemap,
                                    ID3DXBuffer **ppVertexRemap) = 0;

protected:
    virtual ~ID3DXMesh() = default;
};
typedef ID3DXMesh *LPD3DXMESH;

// A mesh with bones: the original mesh and, per bone, a name, the vertices it moves and their weights.
struct ID3DXSkinMesh {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetOptions() = 0;
    virtual DWORD GetNumBones() = 0;
    virtual HRESULT GetOriginalMesh(ID3DXMesh **ppMesh) = 0;  // adds a reference
    virtual HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD *vertices, const float *weights) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD *vertices, float *weights) = 0;
    // Largest number of bones touching one vertex and one face.
    virtual HRESULT GetMaxVertexInfluences(DWORD *maxVertexInfluences) = 0;
    virtual HRESULT GetMaxFaceInfluences(DWORD *maxFaceInfluences) = 0;
    // Non-indexed blended mesh: position format XYZ..XYZB3 for 1..4 matrices per face, one subset
    // per bone combination (attribute id = combination index), disjoint vertex ranges.
    virtual HRESULT ConvertToBlendedMesh(DWORD options, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut,
                                         DWORD *pNumBoneCombinations, ID3DXBuffer **ppBoneCombinationTable,
                                         DWORD *pFaceRemap, ID3DXBuffer **ppVertexRemap, ID3DXMesh **ppMesh) = 0;

protected:
    virtual ~ID3DXSkinMesh() = default;
};
typedef ID3DXSkinMesh *LPD3DXSKINMESH;

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer **ppBuffer);
// pDevice may be null for a mesh that is only read and written, never drawn.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8 *pDevice,
                          ID3DXMesh **ppMesh);
// Bytes per vertex of a flexible vertex format; 0 for a format without a position.
UINT D3DXGetFVFVertexSize(DWORD fvf);
// Creates an empty skin mesh (no weights yet) over a new mesh of the given size.
HRESULT D3DXCreateSkinMeshFVF(DWORD numFaces, DWORD numVertices, DWORD numBones, DWORD options, DWORD fvf,
                              IDirect3DDevice8 *pDevice, ID3DXSkinMesh **ppSkinMesh);

// Reads a Mesh data object: positions in the file's order and count, polygons split into fans,
// normals and texture coordinates (vertices duplicated after the originals where a face asks for
// a different one), materials with their texture names, skin weights, and the adjacency.
HRESULT D3DXLoadSkinMeshFromXof(IDirectXFileData *pXofObjMesh, DWORD options, IDirect3DDevice8 *pDevice,
                                ID3DXBuffer **ppAdjacency, ID3DXBuffer **ppMaterials, DWORD *pNumMaterials,
                                ID3DXBuffer **ppBoneNames, ID3DXBuffer **ppBoneTransforms, ID3DXSkinMesh **ppMesh);
