// The spider's state stack: the per-frame dispatcher with its erase rule, the push helpers, and the
// small states (idle, go to the hub, tighten, turn, wait). Planners, spinning and walking push
// their steps onto the same stack.
#include <cmath>

#include "core/Random.h"
#include "core/Vector.h"
#include "scene/AnimatedModel.h"
#include "web/Spider.h"
#include "web/SpiderGeometry.h"

HRESULT CSpider::Update(float dt)
{
    RunStates(dt);
    BuildDraglineMesh();
    return 0;
}

void CSpider::PushState(int code) { m_States.push_back(code); }

int CSpider::GetState() const { return m_States.empty() ? SPIDER_IDLE : m_States.back(); }

bool CSpider::IsAttachPending() const
{
    for (const int code : m_States) {
        if (code == SPIDER_ATTACH) {
            return true;
        }
    }
    return false;
}

void CSpider::PushWait(float seconds)
{
    m_fTimer = seconds;
    PushState(SPIDER_WAIT);
}

void CSpider::PushTighten(float seconds)
{
    m_fTimer = seconds;
    PushState(SPIDER_TIGHTEN);
}

void CSpider::PushTurn(const D3DXVECTOR3 &target, const D3DXVECTOR3 &offset)
{
    m_vTurnOffset = offset;
    m_vTurnTarget = target;
    m_fTurnSpun = 0.0f;
    PushState(SPIDER_TURN);
}

void CSpider::PushGoToHub() { PushState(SPIDER_GO_TO_HUB); }

void CSpider::RunStates(float dt)
{
    m_fDt = dt;
    const int top = static_cast<int>(m_States.size()) - 1;
    m_fClock += dt;
    if (m_fClock > 10000.0f) {
        m_fClock = 0.0f;
    }
    UpdateSpeed(dt);
    if (top < 0) {
        return;
    }
    int result = 1;  // codes without a handler stay
    switch (m_States[top]) {
    case SPIDER_IDLE: result = Idle(dt); break;
    case SPIDER_GO_TO_HUB: result = GoToHub(dt); break;
    case SPIDER_TIGHTEN: result = Tighten(dt); break;
    case SPIDER_TURN: result = Turn(dt); break;
    case SPIDER_WALK: result = WalkPath(m_Path); break;
    case SPIDER_PLAN_RADIAL: result = PlanRadial(); break;
    case SPIDER_PLAN_SPIRAL: result = PlanSpiral(); break;
    case SPIDER_SPIN: result = Spin(); break;
    case SPIDER_ATTACH: result = Attach(); break;
    case SPIDER_WAIT: result = Wait(dt); break;
    default: break;
    }
    // A finished step leaves; whatever it pushed above itself stays, in push order.
    if (result != 1 && top < static_cast<int>(m_States.size())) {
        m_States.erase(m_States.begin() + top);
    }
    if (m_pModel != nullptr) {
        m_pModel->Advance(dt);
    }
}

int CSpider::Idle(float dt)
{
    m_fTimer -= dt;
    Play("wait");
    if (!IsPlaced()) {
        return 1;  // off the web: nothing to ride on, nowhere to go
    }
    m_vPos = GetCarrierPosition();
    UpdateMatrix();
    if (m_fTimer < 0.0f) {
        const bool stroll = RandomRange(0, 1) == 1 && !m_pCobweb->m_Spiral.empty();
        if (!stroll) {
            const float side = RandomRange(0, 1) == 0 ? -1.0f : 1.0f;
            const float angle = static_cast<float>(RandomRange(62, 157)) * side / 100.0f;
            D3DXVECTOR3 heading = m_vHeading;
            RotateSafely(heading, angle, m_vUp, m_pCobweb->m_vNormal);
            PushTurn(heading, D3DXVECTOR3(0, 0, 0));
            Play("move");
        } else {
            PushGoToHub();
            const int segment = RandomRange(0, static_cast<int>(m_pCobweb->m_Spiral.size()) - 1);
            WalkToThreadPoint(m_pCobweb->m_Spiral[segment], 0.5f);
        }
        m_fTimer = static_cast<float>(RandomRange(2, 15));
    }
    return 1;
}

int CSpider::GoToHub(float /*dt*/)
{
    if (!m_pCobweb->m_Radii.empty()) {
        WalkToThreadPoint(m_pCobweb->m_Radii[0], 0.0f);
    }
    return 2;
}

int CSpider::Tighten(float dt)
{
    m_fTimer -= dt;
    for (WebThread &radius : m_pCobweb->m_Radii) {
        if (radius.m_Links.empty()) {
            continue;
        }
        WebLink &link = m_pCobweb->m_Links[radius.m_Links[0]];
        const float length = m_pCobweb->GetLinkLength(link);
        link.m_fRest += (0.97f * length - link.m_fRest) * dt * 0.4f;
    }
    if (IsPlaced()) {
        m_vPos = GetCarrierPosition();
        UpdateMatrix();
    }
    return m_fTimer < 0.0f ? 2 : 1;
}

int CSpider::Turn(float dt)
{
    const float step = m_fTurnRate * dt;
    D3DXVECTOR3 target = m_vTurnTarget;
    const float length = VectorLength(target);
    if (std::fabs(length - 1.0f) > 1e-4f) {
        target = UnitVector(target);
    }
    const float a = AngleBetween(target, m_vHeading);
    int result = 2;
    if (length == 0.0f || !std::isfinite(length)) {
        // No direction to turn to: the turn ends where it stands.
    } else if (a < step || m_fTurnSpun >= 2.0f * D3DX_PI) {
        // Within one step, or a full revolution about the up axis never came within pi/3 (the
        // target lies far out of the turning plane): take the target as it is.
        m_vHeading = target;
    } else if (a > 1.0471976f) {
        RotateSafely(m_vHeading, step, m_vUp, m_pCobweb->m_vNormal);
        m_fTurnSpun += step;
        result = 1;
    } else {
        RotateSafely(m_vHeading, step, CrossProduct(m_vHeading, target), m_vUp);
    }
    if (IsPlaced()) {
        const int link = GetAttachment().m_iLink;
        if (link >= 0 && link < static_cast<int>(m_pCobweb->m_Links.size()) &&
            m_pCobweb->m_Links[link].m_iType == LINK_SILK) {
            m_vPos = GetCarrierPosition() + m_vTurnOffset;
        }
    }
    UpdateMatrix();
    return result;
}

int CSpider::Wait(float dt)
{
    Play("wait");
    m_fTimer -= dt;
    return m_fTimer <= 0.0f ? 2 : 1;
}
