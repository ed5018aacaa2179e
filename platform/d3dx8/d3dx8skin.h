// The skinned mesh's own class: an original mesh and per bone the vertices it moves with weights.
// Local to platform/d3dx8; other code sees ID3DXSkinMesh.
#pragma once
#include "platform/d3dx8/d3dx8mesh_local.h"

class CSkinMesh final : public ID3DXSkinMesh {
public:
    struct Bone {
        std::vector<DWORD> vertices;  // indices into the original mesh
        std::vector<float> weights;   // one per vertex, not negative
    };

    CSkinMesh(CMemoryMesh *mesh, DWORD numBones);  // takes over the mesh's reference
    ULONG AddRef() override { return ++m_uRefs; }
    ULONG Release() override;
    DWORD GetNumFaces() override { return m_pMesh->GetNumFaces(); }
    DWORD GetNumVertices() override { return m_pMesh->GetNumVertices(); }
    DWORD GetFVF() override { return m_pMesh->GetFVF(); }
    DWORD GetOptions() override { return m_pMesh->GetOptions(); }
    DWORD GetNumBones() override { return DWORD(m_Bones.size()); }
    HRESULT GetOriginalMesh(ID3DXMesh **ppMesh) override;
    HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD *vertices, const float *weights) override;
    DWORD GetNumBoneInfluences(DWORD bone) override;
    HRESULT GetBoneInfluence(DWORD bone, DWORD *vertices, float *weights) override;
    HRESULT GetMaxVertexInfluences(DWORD *maxVertexInfluences) override;
    HRESULT GetMaxFaceInfluences(DWORD *maxFaceInfluences) override;
    HRESULT ConvertToBlendedMesh(DWORD options, const DWORD *pAdjacencyIn, DWORD *pAdjacencyOut,
                                 DWORD *pNumBoneCombinations, ID3DXBuffer **ppBoneCombinationTable,
                                 DWORD *pFaceRemap, ID3DXBuffer **ppVertexRemap, ID3DXMesh **ppMesh) override;

private:
    ~CSkinMesh() override;
    CMemoryMesh *m_pMesh;      // owns one reference
    std::vector<Bone> m_Bones;
    ULONG m_uRefs = 1;
};
