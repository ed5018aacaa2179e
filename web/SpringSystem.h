// The spring-mass world of the web: nodes (point masses), links (springs of five kinds) and
// attachments (carrier nodes riding on links, driven by their owner or sliding under their
// forces and handed from link to link at the nodes). One step per frame: forces, wind, motion.
// Records refer to each other by index; the arrays only grow (or are emptied as a whole).
#pragma once
#include "core/Vector.h"

#include <vector>

enum LinkType {
    LINK_DROP = 0,       // spring and damping, plus the pull on both ends
    LINK_LEAF = 1,       // no force: the nets of the leaves
    LINK_DROP_PATH = 2,  // no force: the fixed chains along which drops run
    LINK_SILK = 3,       // spring and damping: the threads the spider spins
    LINK_FRAME = 4,      // no force: the fixed outline of the web
};

struct WebNode {
    // What the force pass reads and writes comes first, in one run of 44 bytes.
    D3DXVECTOR3 m_vPos;
    D3DXVECTOR3 m_vVel;
    D3DXVECTOR3 m_vForce;   // accumulated in the current step
    float m_fMass;          // multiplies the force in the integration (not a divisor)
    int m_bFixed;           // non-zero: the node never moves
    D3DXVECTOR3 m_vOrient;  // unit direction carried by the node (a normal for leaves and drops)
    std::vector<int> m_Links;  // incident links, rebuilt by CCobweb::RebuildAdjacency

    WebNode(const D3DXVECTOR3 &pos, float mass, int fixed)
        : m_vPos(pos), m_vVel(0, 0, 0), m_vForce(0, 0, 0), m_fMass(mass), m_bFixed(fixed), m_vOrient(0, 0, 0) {}
};

struct WebLink {
    int m_iA;            // first node; t = 0 here
    int m_iB;            // second node; t = 1 here
    float m_fRest;       // length at which the spring exerts no force
    float m_fStiffness;
    float m_fDamping;    // damping along the link
    int m_iType;         // a LinkType

    WebLink(int a, int b, float rest, float stiffness, float damping, int type)
        : m_iA(a), m_iB(b), m_fRest(rest), m_fStiffness(stiffness), m_fDamping(damping), m_iType(type) {}
};

struct WebAttachment {
    int m_iLink;          // link ridden on; -1: free, the carrier moves as an ordinary node
    float m_fT;           // parameter along the link, 0 at node A, 1 at node B
    int m_iCarrier;       // the carrier node
    BYTE m_bDriven;       // 1: the owner sets t; 0: the carrier slides under its forces
    float m_fLoadFactor;  // share of the carrier's force along the link that drives the sliding

    WebAttachment(int link, float t, int carrier, float loadFactor, BYTE driven)
        : m_iLink(link), m_fT(t), m_iCarrier(carrier), m_bDriven(driven), m_fLoadFactor(loadFactor) {}
};

class CSpringSystem {
public:
    CSpringSystem() = default;
    virtual ~CSpringSystem() = default;

    // Fills every node's force for this step from gravity, the wind of the previous step,
    // damping, the springs and the loads of the attachments (dt is not used).
    void ComputeForces(float dt);
    // Advances the wind, integrates the nodes and moves the attachments by dt seconds.
    virtual void Update(float dt);

    float GetLinkLength(const WebLink &link) const;
    D3DXVECTOR3 GetLinkDirection(const WebLink &link) const;  // unit, from node A to node B
    D3DXVECTOR3 GetPointOnLink(int link, float t) const;       // A + (B - A) t

    int m_bGravity = 1;
    int m_bDamping = 1;
    int m_bWind = 1;
    float m_fWindClock = 0.0f;                      // seconds; wraps to 0 after 3141.5928
    D3DXVECTOR3 m_vWind{0.0f, 0.0f, 0.0f};          // force, at most 0.2 long
    D3DXVECTOR3 m_vGravity{0.0f, 0.0f, -0.3f};      // force per unit of mass
    D3DXVECTOR3 m_vPull{0.0f, 0.0f, -25.0f};        // force per unit of mass on drop links' ends
    float m_fDamping = 0.5f;                        // velocity damping factor

    std::vector<WebLink> m_Links;
    std::vector<WebNode> m_Nodes;
    std::vector<WebAttachment> m_Attachments;

private:
    void UpdateWind(float dt);
    void IntegrateNodes(float dt);
    void MoveAttachments(float dt);
    void SlideCarrier(WebAttachment &att, float dt);
    void HandOver(WebAttachment &att, int endNode, const D3DXVECTOR3 &step, float over, float dist, float dt);
};
