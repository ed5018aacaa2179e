// The spider's body: construction, how it hangs in the spring-mass world as a driven load on a
// link, where it is put on the web, and the world matrix built from its position, heading and up.
#include <cmath>

#include "core/Random.h"
#include "core/Vector.h"
#include "scene/AnimatedModel.h"
#include "web/Spider.h"
#include "web/SpiderGeometry.h"

CSpider::CSpider(CCobweb *pCobweb, const char *szModelFile)
    : CModelObject(szModelFile),
      m_pCobweb(pCobweb),
      m_States{SPIDER_IDLE},
      m_iAttachment(-1),
      m_fCarrierMass(0.5f),
      m_vPos(0, 0, 0),
      m_vHeading(0, 1, 0),
      m_vUp(0, 0, 1),
      m_vModelForward(0, 1, 0),
      m_vModelUp(0, 0, 1),
      m_fMinGap(0.2617994f),
      m_fGapThreshold(0.5235988f),
      m_fTimer(0.0f),  // the first idle decision comes at once
      m_fDt(0.0f),
      m_fClock(0.0f),
      m_fSpeed(0.0f),
      m_fTurnRate(1.5707964f),
      m_fMaxSpeed(6.0f),
      m_fMinSpeed(4.5f),
      m_iTargetLink(-1),
      m_fTargetT(0.0f),
      m_iStartLink(-1),
      m_fStartT(0.0f),
      m_vTurnTarget(0, 1, 0),
      m_vTurnOffset(0, 0, 0),
      m_fTurnSpun(0.0f),
      m_pPlaying(nullptr)
{
    m_fSize = 0.2f;
    D3DXMatrixIdentity(&m_matWorld);
}

CSpider::~CSpider() = default;

bool CSpider::IsPlaced() const
{
    if (m_pCobweb == nullptr || m_iAttachment < 0 ||
        m_iAttachment >= static_cast<int>(m_pCobweb->m_Attachments.size())) {
        return false;
    }
    const int carrier = m_pCobweb->m_Attachments[m_iAttachment].m_iCarrier;
    return carrier >= 0 && carrier < static_cast<int>(m_pCobweb->m_Nodes.size());
}

WebAttachment &CSpider::GetAttachment() { return m_pCobweb->m_Attachments[m_iAttachment]; }

D3DXVECTOR3 &CSpider::GetCarrierPosition() { return m_pCobweb->m_Nodes[GetAttachment().m_iCarrier].m_vPos; }

void CSpider::PlaceRandomly()
{
    if (m_pCobweb == nullptr || m_pCobweb->m_Frame.empty()) {
        return;
    }
    const int r = RandomRange(0, 2);
    if (!m_pCobweb->m_Radii.empty() && r == 1) {
        const int i = RandomRange(0, static_cast<int>(m_pCobweb->m_Radii.size()) - 1);
        const float f = static_cast<float>(RandomRange(30, 70)) / 100.0f;
        PlaceOnThread(m_pCobweb->m_Radii[i], f);
        return;
    }
    const int i = RandomRange(0, static_cast<int>(m_pCobweb->m_Frame.size()) - 1);
    PlaceOnThread(m_pCobweb->m_Frame[i], i == 0 ? 0.0f : 0.5f);
}

int CSpider::PlaceOnThread(WebThread &thread, float fraction)
{
    D3DXVECTOR3 point(0, 0, 0);
    float t = 0.0f;
    const int link = m_pCobweb->LocateOnThread(thread, fraction, point, &t);
    if (link < 0) {
        return 0;  // an empty thread offers no place; the spider stays where it was
    }
    if (!IsPlaced()) {
        // First placement (or a web emptied since): a carrier node and its attachment, made once.
        if (m_iAttachment < 0 || m_iAttachment >= static_cast<int>(m_pCobweb->m_Attachments.size())) {
            m_pCobweb->m_Attachments.push_back(WebAttachment(-1, 0.0f, -1, 1.0f, 0));
            m_iAttachment = static_cast<int>(m_pCobweb->m_Attachments.size()) - 1;
        }
        m_pCobweb->m_Nodes.push_back(WebNode(point, m_fCarrierMass, 0));
        GetAttachment().m_iCarrier = static_cast<int>(m_pCobweb->m_Nodes.size()) - 1;
    }
    WebAttachment &att = GetAttachment();
    att.m_iLink = link;
    att.m_fT = t;
    att.m_fLoadFactor = 1.0f;
    att.m_bDriven = 1;
    m_vPos = point;
    m_vHeading = m_vModelForward;
    m_vUp = m_vModelUp;
    UpdateMatrix();
    return 1;
}

void CSpider::UpdateMatrix()
{
    const D3DXVECTOR3 &h = m_vHeading;
    m_vUp = PerpendicularUp(h, m_vUp, m_pCobweb != nullptr ? m_pCobweb->m_vNormal : m_vModelUp);

    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    if (m_pCobweb != nullptr && m_pCobweb->m_pWorld != nullptr) {
        world = *m_pCobweb->m_pWorld;
    }
    const D3DXMATRIX r = InverseRotation(world);
    const D3DXVECTOR3 a1 = TransformPoint(m_vModelForward, r);
    const D3DXVECTOR3 a2 = TransformPoint(m_vModelUp, r);

    // Forward onto the heading; opposite directions turn about the model's up so nothing mirrors.
    const D3DXMATRIX m1 = RotationBetween(a1, h, a2);
    const D3DXVECTOR3 a2r = TransformPoint(a2, m1);
    // Then the model's up onto the body's up, about the heading when the two are opposite.
    const D3DXMATRIX m2 = RotationBetween(a2r, m_vUp, h);

    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, m_vPos.x, m_vPos.y, m_vPos.z);
    m_matWorld = m_matScale * m1 * m2 * t * world;
}

void CSpider::Play(const char *szSet)
{
    m_pPlaying = szSet;
    if (m_pModel != nullptr) {
        m_pModel->PlayAnimation(szSet, 1, 1000000);
    }
}

D3DXVECTOR3 CSpider::LinkUp(int link)
{
    if (link >= 0 && link < static_cast<int>(m_pCobweb->m_Links.size()) &&
        m_pCobweb->m_Links[link].m_iType == LINK_FRAME) {
        return UnitVector(m_pCobweb->m_vCentre - GetCarrierPosition());
    }
    return m_pCobweb->m_vNormal;
}
