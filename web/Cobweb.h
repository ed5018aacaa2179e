// The spring-mass world seen as a web: threads (polylines of nodes and links) kept in lists by
// role, the frame laid from the anchor frame's mesh, and the thread operations the spider builds
// with: make, extend, spin and split threads, measure and locate points, and cast rays.
// Positions are in the local space of the anchor frame; m_pWorld places them in the scene.
#pragma once
#include "web/SpringSystem.h"
#include "web/ThreadMesh.h"

#include <vector>

struct ID3DXMesh;
struct ModelFrame;

struct WebThread {
    std::vector<int> m_Nodes;  // node indices from one end to the other
    std::vector<int> m_Links;  // link i joins nodes i and i + 1
    BYTE m_bFixed = 0;         // fixed flag of every node a split inserts into this thread

    void Clear() {
        m_Nodes.clear();
        m_Links.clear();
    }
};

class CCobweb : public CSpringSystem {
public:
    CCobweb();
    CCobweb(const CCobweb &) = delete;  // m_pWorld may point into the object itself
    CCobweb &operator=(const CCobweb &) = delete;

    // The physics step: dt above 0.06 s counts as 0.06, a negative or non-finite dt as 0.
    void Update(float dt) override;

    // Points the web at its anchor frame's combined matrix (every call) and, when no frame thread
    // exists yet, lays the frame from the frame's mesh and derives centre, normal and half-width.
    // Returns false when the web has no frame to build on (no anchor frame, no usable mesh).
    bool InitFromModel(const D3DXMATRIX *pWorld, ID3DXMesh *pMesh);
    // The same with the anchor frame of the scene model (null when the model has none): its
    // combined matrix and its first mesh.
    bool InitFromModel(ModelFrame *pFrame);
    // Replaces list by one open polyline of fixed nodes through the first half of the mesh's
    // vertices. Returns false (list left empty) without a mesh or with fewer than 4 vertices.
    bool BuildFrameFromMesh(ID3DXMesh *pMesh, std::vector<WebThread> &list);
    // The same from vertex data already at hand: count vertices of stride bytes, position first.
    bool BuildFrameFromVertices(const BYTE *pVertices, DWORD count, DWORD stride, std::vector<WebThread> &list);
    D3DXVECTOR3 ComputeCentre(const std::vector<WebThread> &list);  // also sets m_fHalfWidth
    D3DXVECTOR3 ComputeNormal(const std::vector<WebThread> &list, const D3DXVECTOR3 &centre) const;
    void OrientFrameNodes(const std::vector<WebThread> &list);

    // A new thread of n + 2 nodes and n + 1 silk links from from to to; rest = |step| * restFactor.
    void MakeThread(WebThread &thread, const D3DXVECTOR3 &from, const D3DXVECTOR3 &to, int n, float mass,
                    float stiffness, float damping, int fixed, float restFactor);
    // Lengthens a thread from its last node by n + 1 links ending exactly at to.
    void ExtendThread(WebThread &thread, const D3DXVECTOR3 &to, int n, float mass, float stiffness,
                      float damping, int fixed);
    // Splits source at fraction and starts out there, ending exactly at to; out stays untouched
    // when the split fails.
    void SpinThread(WebThread &out, WebThread &source, float fraction, const D3DXVECTOR3 &to, int n, float mass,
                    float stiffness, float damping, int fixed, float restFactor);
    // Node at fraction of the thread's length: an existing end node when the point lies within
    // 0.02 (link parameter) of it, else a new node splitting the link. -1 when it cannot be located.
    int SplitThread(WebThread &thread, float fraction, D3DXVECTOR3 &point);
    // Link under fraction of the thread's length, its point, and t along it (when pT is given);
    // -1 (nothing written) for an empty thread or a fraction above 1. A link that runs against
    // the thread is turned round in place (riders keep their place).
    int LocateOnThread(const WebThread &thread, float fraction, D3DXVECTOR3 &point, float *pT = nullptr);
    float GetThreadLength(const WebThread &thread) const;
    D3DXVECTOR3 GetThreadDirection(const WebThread &thread) const;  // zero with fewer than 2 nodes

    // Fraction of the thread best crossed by the ray within the sector of limit1 and limit2
    // (score of angle, distance and height), its point in point; -1 when no sample qualifies.
    float IntersectRay(const D3DXVECTOR3 &origin, const D3DXVECTOR3 &direction, const D3DXVECTOR3 &limit1,
                       const D3DXVECTOR3 &limit2, const WebThread &thread, D3DXVECTOR3 &point);
    // ray[0] direction, ray[1] and ray[2] the limits: the thread of list whose crossing lies
    // closest in angle to the ray; its fraction, point and index (-1 and -1 when none).
    float IntersectRayWithList(const D3DXVECTOR3 &origin, const D3DXVECTOR3 ray[3], const std::vector<WebThread> &list,
                               D3DXVECTOR3 &point, int &threadIndex);

    void RebuildAdjacency();  // refills every node's incident-link list in link order

    // Thread meshes and drawing (web/ThreadMesh.cpp).
    ~CCobweb() override;  // releases the thread textures that remain
    // Keeps the device and makes the radii and spiral textures; a texture missing from the
    // archive leaves the threads untextured.
    HRESULT CreateDeviceResources(IDirect3DDevice8 *pDevice);
    HRESULT ReleaseDeviceResources();
    void BuildMeshes();  // the three meshes from this frame's node positions
    void BuildListMesh(const std::vector<WebThread> &list, std::vector<ThreadVertex> &vertices,
                       std::vector<WORD> &indices, float halfWidth);
    void BuildDraglineMesh(const WebThread &thread, std::vector<ThreadVertex> &vertices, std::vector<WORD> &indices,
                           float halfWidth);
    HRESULT Render();  // radii, frame and spiral at the anchor frame, alpha-blended by colour

    ThreadMesh m_RadiiMesh, m_FrameMesh, m_SpiralMesh;
    D3DMATERIAL8 m_RadiiMaterial = MakeThreadMaterial(0.92f, 0.92f, 0.95f, 0.7f);
    D3DMATERIAL8 m_SpiralMaterial = MakeThreadMaterial(0.86f, 0.85f, 0.85f, 0.7f);
    D3DMATERIAL8 m_FrameMaterial = MakeThreadMaterial(0.95f, 0.95f, 0.98f, 0.7f);
    IDirect3DTexture8 *m_pRadiiTexture = nullptr;   // owned reference
    IDirect3DTexture8 *m_pSpiralTexture = nullptr;  // owned reference
    IDirect3DDevice8 *m_pDevice = nullptr;          // not owned: kept by CreateDeviceResources

    D3DXVECTOR3 m_vCentre{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vNormal{0.0f, 0.0f, 0.0f};  // unit normal of the web's plane
    float m_fHalfWidth = 50.1f;               // half the width of a thread ribbon
    const D3DXMATRIX *m_pWorld = &m_matIdentity;  // the anchor frame's combined matrix (not owned);
                                                  // identity while the web has no anchor frame

    std::vector<WebThread> m_Spare;   // carried by web state files only
    std::vector<WebThread> m_Frame;   // the outline, then the bridges
    std::vector<WebThread> m_Radii;
    std::vector<WebThread> m_Spiral;  // segments in spinning order
    std::vector<int> m_RadiusAnchorA;  // per radius: outermost anchor node, gap after it
    std::vector<int> m_RadiusAnchorB;  // per radius: outermost anchor node, gap before it
    std::vector<int> m_GapFrame;       // per gap: frame thread closing it, or -1
    std::vector<BYTE> m_GapBridged;    // per gap: 1 once a bridge was spun in it

private:
    int LocateLink(const WebThread &thread, float fraction, D3DXVECTOR3 &point, float *pT, int &position);
    int AddNode(const D3DXVECTOR3 &pos, float mass, int fixed);
    int AddLink(int a, int b, float rest, float stiffness, float damping, int type);

    D3DXMATRIX m_matIdentity;  // where m_pWorld points without an anchor frame
};
