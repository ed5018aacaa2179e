// Spinning a thread: the plan a planner fills, the spin that anchors a one-link silk thread whose
// free end rides on the spider's back, its tension while it pays out, and the attachment that
// joins it to the end thread, files it and sends the spider on.
#include <algorithm>

#include "core/Random.h"
#include "core/Vector.h"
#include "web/Spider.h"

int CSpider::BeginDragline(WebThread &startThread, float startFraction, WebThread &endThread, float endFraction,
                           std::vector<WebThread> &list, int insertPos, float slack)
{
    m_Plan.m_pStartThread = &startThread;
    m_Plan.m_fStartFraction = startFraction;
    m_Plan.m_pEndThread = &endThread;
    m_Plan.m_fEndFraction = endFraction;
    m_Plan.m_pList = &list;
    m_Plan.m_iInsertPos = insertPos;
    m_Plan.m_fSlack = slack;
    PushState(SPIDER_SPIN);
    WalkToThreadPoint(startThread, startFraction);
    return 1;
}

int CSpider::Spin()
{
    m_Plan.m_Thread.Clear();
    if (m_Plan.m_pStartThread == nullptr || m_Plan.m_pEndThread == nullptr || m_Plan.m_pList == nullptr ||
        !IsPlaced()) {
        return 2;
    }
    const float mass = m_Plan.m_pList == &m_pCobweb->m_Spiral ? 0.05f : 0.2f;
    const D3DXVECTOR3 freeEnd = GetCarrierPosition() + m_vUp * (m_fSize / 3.0f);
    m_pCobweb->SpinThread(m_Plan.m_Thread, *m_Plan.m_pStartThread, m_Plan.m_fStartFraction, freeEnd, 0, mass, 80.0f,
                          2.1f, 0, m_Plan.m_fSlack);
    if (m_Plan.m_Thread.m_Links.empty() || m_Plan.m_Thread.m_Nodes.size() < 2) {
        m_Plan.m_Thread.Clear();
        return 2;  // the start point could not be found on its thread: nothing was spun
    }
    m_pCobweb->m_Nodes[m_Plan.m_Thread.m_Nodes.back()].m_bFixed = 1;
    UpdateDragline(true);
    PushState(SPIDER_ATTACH);
    WalkToThreadPoint(*m_Plan.m_pEndThread, m_Plan.m_fEndFraction);
    return 2;
}

void CSpider::UpdateDragline(bool moveFreeEnd)
{
    const WebThread &thread = m_Plan.m_Thread;
    const int n = static_cast<int>(thread.m_Links.size());
    if (n == 0 || thread.m_Nodes.size() < 2) {
        return;
    }
    const float size = m_fSize;
    WebNode &first = m_pCobweb->m_Nodes[thread.m_Nodes.front()];
    WebNode &last = m_pCobweb->m_Nodes[thread.m_Nodes.back()];
    if (moveFreeEnd) {
        last.m_vPos = m_vPos + m_vUp * (size / 5.0f);
    }
    const float d = std::max(PointDistance(first.m_vPos, last.m_vPos), size / 4.0f);
    float factor = m_Plan.m_fSlack;
    if (d < size) {
        factor = 1.0f;
    } else if (d < 2.0f * size) {
        factor = 1.0f - (1.0f - m_Plan.m_fSlack) * (d - size) / size;
    }
    for (const int l : thread.m_Links) {
        m_pCobweb->m_Links[l].m_fRest = d / static_cast<float>(n) * factor;
    }
}

int CSpider::Attach()
{
    WebThread &thread = m_Plan.m_Thread;
    if (thread.m_Links.empty() || thread.m_Nodes.size() < 2 || m_Plan.m_pEndThread == nullptr ||
        m_Plan.m_pList == nullptr) {
        thread.Clear();
        return 2;  // no thread in progress
    }
    CCobweb &web = *m_pCobweb;
    const int freeEnd = thread.m_Nodes.back();
    const int silk = thread.m_Links.back();

    // Where the thread ends, before anything changes: an end point that cannot be found, or one
    // on the thread's own start node, would make a dangling or zero-length link. The split reuses
    // a link's end node within 2 % of it, so that node is the one to compare.
    D3DXVECTOR3 endPoint(0, 0, 0);
    float endT = 0.0f;
    const int endLink = web.LocateOnThread(*m_Plan.m_pEndThread, m_Plan.m_fEndFraction, endPoint, &endT);
    const int startNode = thread.m_Nodes.front();
    if (endLink >= 0) {
        if (endT < 0.02f) {
            endPoint = web.m_Nodes[web.m_Links[endLink].m_iA].m_vPos;
        } else if (1.0f - endT < 0.02f) {
            endPoint = web.m_Nodes[web.m_Links[endLink].m_iB].m_vPos;
        }
    }
    if (endLink < 0 || PointDistance(endPoint, web.m_Nodes[startNode].m_vPos) <= m_fSize * 1e-3f) {
        // Take the silk back: its link and free end are the newest records of the web. Should
        // anything have been added since, they stay as an unlisted, fixed stub.
        if (silk == static_cast<int>(web.m_Links.size()) - 1) {
            web.m_Links.pop_back();
            if (freeEnd == static_cast<int>(web.m_Nodes.size()) - 1) {
                web.m_Nodes.pop_back();
            }
        }
        thread.Clear();
        web.RebuildAdjacency();
        return 2;
    }

    // The free end is the newest node of the web; if something was added since, it stays as an
    // unused fixed node rather than shift the indices of everything after it.
    if (freeEnd == static_cast<int>(web.m_Nodes.size()) - 1) {
        web.m_Nodes.pop_back();
    }
    const int n = web.SplitThread(*m_Plan.m_pEndThread, m_Plan.m_fEndFraction, endPoint);
    web.m_Links[silk].m_iB = n;
    thread.m_Nodes.back() = n;
    UpdateDragline(false);

    std::vector<WebThread> &list = *m_Plan.m_pList;
    const int pos = std::clamp(m_Plan.m_iInsertPos, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + pos, thread);
    if (&list == &web.m_Radii) {
        const int a = std::clamp(pos, 0, static_cast<int>(web.m_RadiusAnchorA.size()));
        const int b = std::clamp(pos, 0, static_cast<int>(web.m_RadiusAnchorB.size()));
        web.m_RadiusAnchorA.insert(web.m_RadiusAnchorA.begin() + a, thread.m_Nodes.back());
        web.m_RadiusAnchorB.insert(web.m_RadiusAnchorB.begin() + b, thread.m_Nodes.back());
    }
    if (m_Plan.m_iRadiusA >= 0 && m_Plan.m_iRadiusA < static_cast<int>(web.m_RadiusAnchorA.size())) {
        web.m_RadiusAnchorA[m_Plan.m_iRadiusA] = thread.m_Nodes.front();
    }
    if (m_Plan.m_iRadiusB >= 0 && m_Plan.m_iRadiusB < static_cast<int>(web.m_RadiusAnchorB.size())) {
        web.m_RadiusAnchorB[m_Plan.m_iRadiusB] = thread.m_Nodes.back();
    }
    m_Plan.m_iRadiusA = -1;
    m_Plan.m_iRadiusB = -1;
    thread.Clear();
    web.RebuildAdjacency();

    if (&list == &web.m_Radii && list.size() > 1) {
        PushTighten(static_cast<float>(RandomRange(8, 20)) / 10.0f);
        WalkToThreadPoint(list[pos], 0.0f);
    } else if (&list == &web.m_Frame) {
        PushTighten(static_cast<float>(RandomRange(8, 20)) / 10.0f);
        PushGoToHub();
        WalkToThreadPoint(list[pos], 0.5f);
    }
    return 2;
}
