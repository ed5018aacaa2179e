// One step of the spring-mass world: forces (gravity, wind, damping, springs, attachment loads),
// then the turning wind, the integration of the nodes and the motion of the attachments.
// A link of zero length gives no spring, damping or sliding step (its direction is undefined).
#include "web/SpringSystem.h"

namespace {

constexpr float kHalfPi = 1.5707964f;          // hand-over: only links strictly closer qualify
constexpr float kWindWrap = 3141.5928f;        // seconds after which the wind clock restarts
constexpr float kReleaseSlowdown = 1.8f;       // a carrier leaving the web loses this factor of speed
constexpr float kStopShort = 0.95f;            // share of the next link a fast carrier may cover

}  // namespace

void CSpringSystem::ComputeForces(float /*dt*/) {
    // Locals: the node stores would otherwise force the members to be read again for every node.
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 wind = m_vWind, gravity = m_vGravity;
    const float damping = -m_fDamping;
    const bool bWind = m_bWind != 0, bGravity = m_bGravity != 0, bDamping = m_bDamping != 0;
    for (WebNode &n : m_Nodes) {
        n.m_vForce = zero;
        if (n.m_bFixed) continue;
        if (bWind) n.m_vForce += wind;
        if (bGravity) n.m_vForce += gravity * n.m_fMass;
        if (bDamping) n.m_vForce += n.m_vVel * damping;
    }

    // The link pass is the hot loop of the frame: locals instead of members (node stores could
    // alias them), and no branch on what varies from link to link in a web (stretched or not).
    WebNode *const nodes = m_Nodes.data();
    const D3DXVECTOR3 pullForce = m_vPull;
    constexpr unsigned kSpringTypes = (1u << LINK_DROP) | (1u << LINK_SILK);
    for (const WebLink &link : m_Links) {
        const unsigned type = static_cast<unsigned>(link.m_iType);
        if (type >= 32u || !((kSpringTypes >> type) & 1u)) continue;
        WebNode &a = nodes[link.m_iA];
        WebNode &b = nodes[link.m_iB];
        if (type == LINK_DROP) {  // drop links also pull both ends down
            a.m_vForce += pullForce * a.m_fMass;
            b.m_vForce += pullForce * b.m_fMass;
        }
        const D3DXVECTOR3 d = b.m_vPos - a.m_vPos;
        const float len = VectorLength(d);
        if (!(len > 0.0f)) continue;
        const float stretch = (len - link.m_fRest) * link.m_fStiffness / 2.0f;
        // A compressed link pushes with a quarter of the pull; x 0.25 is exactly / 4, and the
        // factor is chosen without a branch (a sagging web mixes both kinds).
        const float s = stretch * (0.625f + std::copysign(0.375f, stretch));
        const float inv = 1.0f / len;
        const float g = link.m_fDamping * DotProduct(b.m_vVel - a.m_vVel, d) * inv;
        const D3DXVECTOR3 f = (d * inv) * (s + g);
        a.m_vForce += f;
        b.m_vForce -= f;
    }

    for (const WebAttachment &att : m_Attachments) {
        if (att.m_iLink == -1) continue;
        const WebLink &link = m_Links[att.m_iLink];
        WebNode &a = nodes[link.m_iA];
        WebNode &b = nodes[link.m_iB];
        WebNode &c = nodes[att.m_iCarrier];
        D3DXVECTOR3 load = c.m_vForce;
        if (!att.m_bDriven) {
            const D3DXVECTOR3 u = UnitVector(b.m_vPos - a.m_vPos);
            const float h = DotProduct(c.m_vForce, u) * att.m_fLoadFactor;
            load = c.m_vForce - UnitVector(c.m_vForce) * h;
            c.m_vForce = u * h;  // the carrier keeps only the share that drives the sliding
        }
        if (!a.m_bFixed) a.m_vForce += load * (1.0f - att.m_fT) / 3.0f;
        if (!b.m_bFixed) b.m_vForce += load * att.m_fT / 3.0f;
    }
}

void CSpringSystem::Update(float dt) {
    UpdateWind(dt);
    IntegrateNodes(dt);
    MoveAttachments(dt);
}

float CSpringSystem::GetLinkLength(const WebLink &link) const {
    return PointDistance(m_Nodes[link.m_iA].m_vPos, m_Nodes[link.m_iB].m_vPos);
}

D3DXVECTOR3 CSpringSystem::GetLinkDirection(const WebLink &link) const {
    return UnitVector(m_Nodes[link.m_iB].m_vPos - m_Nodes[link.m_iA].m_vPos);
}

D3DXVECTOR3 CSpringSystem::GetPointOnLink(int link, float t) const {
    const D3DXVECTOR3 &a = m_Nodes[m_Links[link].m_iA].m_vPos;
    const D3DXVECTOR3 &b = m_Nodes[m_Links[link].m_iB].m_vPos;
    return a + (b - a) * t;
}

void CSpringSystem::UpdateWind(float dt) {
    m_fWindClock += dt;
    if (m_fWindClock > kWindWrap) m_fWindClock = 0.0f;
    D3DXVECTOR3 dir(-1.0f, 1.0f, 0.0f);
    RotateAboutAxis(dir, std::sin(m_fWindClock / 8.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    float strength = (0.3f * std::sin(m_fWindClock) + 0.7f * std::sin(m_fWindClock / 5.5f)) * 0.2f;
    if (strength < 0.0f) strength = 0.0f;
    m_vWind = UnitVector(dir) * strength;
}

void CSpringSystem::IntegrateNodes(float dt) {
    for (WebNode &n : m_Nodes) {
        if (n.m_bFixed) continue;
        n.m_vVel += n.m_vForce * dt * n.m_fMass;
        n.m_vPos += n.m_vVel * dt;
    }
}

void CSpringSystem::MoveAttachments(float dt) {
    for (WebAttachment &att : m_Attachments) {
        if (att.m_iLink == -1) continue;
        const WebLink &link = m_Links[att.m_iLink];
        const WebNode &a = m_Nodes[link.m_iA];
        const WebNode &b = m_Nodes[link.m_iB];
        WebNode &c = m_Nodes[att.m_iCarrier];
        c.m_vPos = a.m_vPos + (b.m_vPos - a.m_vPos) * att.m_fT;
        c.m_vOrient = UnitVector(a.m_vOrient * (1.0f - att.m_fT) + b.m_vOrient * att.m_fT);
        if (att.m_bDriven) {
            c.m_vVel = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            continue;
        }
        SlideCarrier(att, dt);
        c.m_vVel -= c.m_vVel * dt;
    }
}

// Moves a sliding carrier along its link by one step, handing it on when it passes an end.
void CSpringSystem::SlideCarrier(WebAttachment &att, float dt) {
    const WebLink &link = m_Links[att.m_iLink];
    const int iA = link.m_iA, iB = link.m_iB;
    WebNode &c = m_Nodes[att.m_iCarrier];
    const D3DXVECTOR3 d = m_Nodes[iB].m_vPos - m_Nodes[iA].m_vPos;
    const float len = VectorLength(d);
    c.m_vVel = ProjectOnto(c.m_vVel, d);
    if (!(len > 0.0f)) return;  // zero-length link: nothing to slide along, t is kept

    const D3DXVECTOR3 step = c.m_vVel * dt;
    const float p = ProjectedLength(step, d);
    const int end = p < 0.0f ? iA : iB;
    const float dist = PointDistance(c.m_vPos, m_Nodes[end].m_vPos);
    const float over = dist - std::fabs(p);
    if (over >= 0.0f) {
        c.m_vPos += step;
        att.m_fT = PointDistance(c.m_vPos, m_Nodes[iA].m_vPos) / len;
        return;
    }
    HandOver(att, end, step, over, dist, dt);
}

// The carrier has passed node end by |over|: put it on the incident link that best continues
// its motion (biased downward by its mass), or let it leave the web when none is under 90 deg.
void CSpringSystem::HandOver(WebAttachment &att, int end, const D3DXVECTOR3 &step, float over, float dist, float dt) {
    WebNode &c = m_Nodes[att.m_iCarrier];
    const D3DXVECTOR3 endPos = m_Nodes[end].m_vPos;
    const D3DXVECTOR3 q = c.m_vVel + m_vPull * c.m_fMass;
    c.m_vPos = endPos;

    int best = -1;
    float bestAngle = kHalfPi;
    D3DXVECTOR3 bestE(0.0f, 0.0f, 0.0f);
    for (const int l : m_Nodes[end].m_Links) {
        if (l == att.m_iLink) continue;
        const WebLink &cand = m_Links[l];
        const int other = cand.m_iA == end ? cand.m_iB : cand.m_iA;
        const D3DXVECTOR3 e = m_Nodes[other].m_vPos - endPos;
        if (!(VectorLength(e) > 0.0f)) continue;  // a zero-length link cannot carry on the motion
        const float angle = AngleBetween(q, e);
        if (angle < bestAngle) {
            bestAngle = angle;
            best = l;
            bestE = e;
        }
    }

    const D3DXVECTOR3 leftover = UnitVector(step) * std::fabs(over);
    if (best == -1) {
        att.m_iLink = -1;
        c.m_vPos += leftover;
        c.m_vVel = c.m_vVel / kReleaseSlowdown;
        return;
    }

    const float nextLen = VectorLength(bestE);
    const D3DXVECTOR3 r = ProjectOnto(leftover, bestE);
    if (VectorLength(r) < nextLen) {
        c.m_vPos += r;
    } else {
        c.m_vPos += bestE * kStopShort;
        const float speed = VectorLength(c.m_vVel);
        float newSpeed = (dist + kStopShort * nextLen) / dt;
        if (!(newSpeed >= 0.0f && newSpeed <= speed)) newSpeed = speed;  // never faster than it came
        c.m_vVel = UnitVector(c.m_vVel) * newSpeed;
    }
    att.m_iLink = best;
    att.m_fT = PointDistance(m_Nodes[m_Links[best].m_iA].m_vPos, c.m_vPos) / nextLen;
}
