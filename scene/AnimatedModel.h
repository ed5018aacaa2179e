// The animated model of the scene: a tree of named frames read from .x data in the media archive,
// with plain and skinned meshes, materials, textures and animation sets, drawn through the device.
// One class serves the forest, the spider and each creature group; creatures lend their own
// AnimState to a shared model while they are advanced and drawn.
#pragma once
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/dxfile/dxfile.h"

#include <memory>
#include <string>
#include <vector>

struct RotationKey {
    DWORD dwTime;             // ticks
    D3DXQUATERNION quatRotate;
};

struct VectorKey {
    DWORD dwTime;             // ticks
    D3DXVECTOR3 vVec;
};

struct MatrixKey {
    DWORD dwTime;             // ticks
    D3DXMATRIX mat;
};

// One mesh object of the file, with what drawing needs of it.
struct FrameMesh {
    FrameMesh() = default;
    FrameMesh(const FrameMesh &) = delete;
    FrameMesh &operator=(const FrameMesh &) = delete;
    ~FrameMesh();

    ID3DXMesh *m_pMesh = nullptr;           // owned: the file's mesh, or the blended mesh of a skin
    ID3DXMesh *m_pHardwareMesh = nullptr;   // owned: split parts of a blended mesh, else null
    ID3DXMesh *m_pSoftwareMesh = nullptr;
    std::vector<D3DMATERIAL8> m_Materials;
    std::vector<IDirect3DTexture8 *> m_Textures;  // owned references; null where there is none
    DWORD m_dwSubsetCount = 0;              // subsets drawing walks
    DWORD m_dwMaterialCount = 0;
    DWORD m_dwSplitSubset = 0;              // first subset of the software part
    std::unique_ptr<FrameMesh> m_pNext;
    ID3DXSkinMesh *m_pSkinMesh = nullptr;   // owned; skinned meshes only
    std::vector<D3DXMATRIX *> m_BoneMatrices;    // per bone: the combined matrix of its frame
    ID3DXBuffer *m_pBoneNames = nullptr;    // owned
    ID3DXBuffer *m_pBoneOffsets = nullptr;  // owned
    D3DXMATRIX *m_pBoneOffsetMatrices = nullptr;  // inside m_pBoneOffsets
    std::vector<DWORD> m_Adjacency;         // three per face
    DWORD m_dwBlendMatricesPerFace = 0;
    ID3DXBuffer *m_pBoneCombinations = nullptr;  // owned: D3DXBONECOMBINATION records
    int m_iGeneratedMethod = 3;             // skinning method of m_pMesh; 3 for none
};

// A node of the frame tree; animation sets and animation frames are frames too.
struct ModelFrame {
    explicit ModelFrame(const char *name = nullptr);
    ModelFrame(const ModelFrame &) = delete;
    ModelFrame &operator=(const ModelFrame &) = delete;
    ~ModelFrame();

    // The first frame of that name (case-sensitive) depth-first, children before siblings.
    ModelFrame *LookupFrame(const char *name);
    // Becomes the first child, or goes right after the first child.
    void AttachChild(std::unique_ptr<ModelFrame> child);
    void AttachMesh(std::unique_ptr<FrameMesh> mesh);  // at the head of the chain
    // Sets the target's local matrix from the keys at that time (ticks); period 0 holds the first keys.
    void ApplyKeys(float time, float period);

    std::unique_ptr<FrameMesh> m_pMeshes;
    D3DXMATRIX m_matLocal;
    D3DXMATRIX m_matInitialLocal;
    D3DXMATRIX m_matCombined;               // local × parent's combined; others keep pointers to it
    std::vector<VectorKey> m_PositionKeys;
    std::vector<RotationKey> m_RotationKeys;
    std::vector<VectorKey> m_ScaleKeys;
    std::vector<MatrixKey> m_MatrixKeys;
    ModelFrame *m_pNextAnimationFrame = nullptr;  // the hierarchy's animation list; not owned
    ModelFrame *m_pAnimatedFrame = nullptr;       // target of an animation frame; not owned
    std::unique_ptr<ModelFrame> m_pSibling;
    std::unique_ptr<ModelFrame> m_pChild;
    BYTE m_bEnabled = 0;
    std::unique_ptr<char[]> m_szName;       // null for an unnamed frame
};

// One loaded .x file.
struct ModelHierarchy {
    ModelHierarchy();
    ModelHierarchy(const ModelHierarchy &) = delete;
    ModelHierarchy &operator=(const ModelHierarchy &) = delete;
    ~ModelHierarchy();

    ModelFrame *LookupFrame(const char *name) { return m_pRoot ? m_pRoot->LookupFrame(name) : nullptr; }
    void AttachAnimationFrame(ModelFrame *frame);

    std::unique_ptr<ModelFrame> m_pRoot;
    D3DXVECTOR3 m_vCenter{0, 0, 0};          // bounding sphere, in the file's model space
    float m_fRadius = 1.0f;
    ModelFrame *m_pAnimationFrames = nullptr;  // newest first; not owned
    std::unique_ptr<ModelHierarchy> m_pNext;
    float m_fCurrentTime = 0;                // ticks
    D3DXMATRIX m_matIdentity;                // what bones without a frame point at
};

// Playback state of one animation, copied by value.
struct AnimState {
    AnimState() { Reset(); }
    void Reset() { m_iSet = -1; m_iLoops = 100000; m_fTime = 0; m_fPeriod = 0; }
    // Advances by dt seconds; counts a loop each time the set's length is crossed and stops
    // when none are left. The time is kept within one period, so it stays exact over hours.
    void Advance(float dt);

    int m_iSet;        // index into the model's animation sets, -1 for none
    int m_iLoops;      // loops left
    float m_fTime;     // ticks
    float m_fPeriod;   // length of the set, ticks
};

struct AnimSet {
    ModelFrame *m_pFrame;  // the set's frame; its children are the animation frames; not owned
    float m_fLength;       // ticks
};

constexpr float kTicksPerSecond = 4800.0f;

class CAnimatedModel {
public:
    explicit CAnimatedModel(const char *fileName = nullptr);
    CAnimatedModel(const CAnimatedModel &) = delete;
    CAnimatedModel &operator=(const CAnimatedModel &) = delete;
    ~CAnimatedModel();

    void SetFileName(const char *fileName);
    const char *GetFileName() const { return m_szFileName; }

    // Extracts the file from media archive 481 and parses it; negative on failure.
    HRESULT Load(IDirect3DDevice8 *pDevice);
    HRESULT Unload();
    // Reads .x text (the file name must already be set); a failure keeps the previous tree.
    HRESULT ParseXFile(const void *data, DWORD size);
    // The reader's message for the last parse that failed in the reader ("" when none).
    const char *GetLastErrorText() const { return m_LastError.c_str(); }

    ModelFrame *LookupFrame(const char *name);
    ID3DXMesh *LookupFrameMesh(const char *name);
    // Meshes of the frames whose name contains the word, with their combined matrices; returns the list's size.
    size_t CollectFrameMeshes(const char *word, std::vector<ID3DXMesh *> &meshes, std::vector<D3DXMATRIX *> &matrices,
                              ModelFrame *start = nullptr);
    HRESULT ComputeMatrices(const D3DXMATRIX *parent);
    float GetRadius() const { return m_pSelected ? m_pSelected->m_fRadius : 0.0f; }
    ModelHierarchy *GetHierarchy() { return m_pHierarchies.get(); }
    IDirect3DDevice8 *GetDevice() const { return m_pDevice; }

    // Animation sets.
    void BuildAnimationSetList();
    int FindAnimationSet(const char *name) const;
    const char *GetAnimationSetName(int index) const;
    int GetAnimationSetCount() const { return int(m_AnimSets.size()); }
    void EnableAnimationSet(int index, BYTE flag);
    void ApplyAnimState(const AnimState &state);
    const AnimState &GetAnimState() const { return m_AnimState; }
    void StartAnimation(const char *name, AnimState &state, int loops) const;
    void PlayAnimation(const char *name, BYTE flag, int loops);
    HRESULT Advance(float dt);

    // Drawing.
    HRESULT Render();
    HRESULT ReleaseDeviceMeshes();
    void ComputeFrameMatrices(ModelFrame *frame, const D3DXMATRIX *parent);

    int m_iSkinningMethod = 0;                // always non-indexed vertex blending
    IDirect3DDevice8 *m_pDevice = nullptr;    // not owned: kept by Load, cleared by Unload

private:
    HRESULT ReadFrameObject(IDirectXFileData *data, ModelHierarchy *h, ModelFrame *frame);
    HRESULT ReadMeshObject(IDirectXFileData *data, ModelHierarchy *h, ModelFrame *frame);
    HRESULT ReadAnimationSetObject(IDirectXFileData *data, ModelHierarchy *h, ModelFrame *parent);
    HRESULT ReadAnimationObject(IDirectXFileData *data, ModelHierarchy *h, ModelFrame *parent);
    HRESULT ReadAnimationKeys(IDirectXFileData *data, ModelFrame *frame);
    void LoadTextures(FrameMesh &mesh, const D3DXMATERIAL *materials);
    void LinkBoneFrames(ModelFrame *frame, ModelHierarchy *h);
    void DeleteSelectedHierarchy();
    HRESULT ComputeBoundingSphere(ModelHierarchy *h);
    HRESULT DrawFrameTree(ModelFrame *frame);
    HRESULT DrawFrameMesh(FrameMesh *mesh);
    HRESULT DrawSkinnedMesh(FrameMesh *mesh);
    void ReleaseFrameMeshes(ModelFrame *frame);
    HRESULT BuildSkinnedMesh(FrameMesh *mesh);
    HRESULT SplitSkinMesh(ID3DXMesh *mesh, DWORD split, const DWORD *adjacency, DWORD hardwareOptions,
                          DWORD softwareOptions, ID3DXMesh **ppHardware, ID3DXMesh **ppSoftware);

    char m_szFileName[MAX_PATH] = {};
    ModelHierarchy *m_pSelected = nullptr;    // the newest successful load, or null; not owned
    std::unique_ptr<ModelHierarchy> m_pHierarchies;  // newest first
    std::vector<AnimSet> m_AnimSets;
    AnimState m_AnimState;
    std::string m_LastError;
};
