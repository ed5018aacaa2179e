// Getting about on the web: a greedy depth-first search over nodes and links toward a point of a
// link, and the walking state that moves the attachment along the found path at a swinging speed,
// rounds the corners, turns the body gradually and stops to turn when the path doubles back.
#include <cmath>

#include "core/Geometry.h"
#include "core/Vector.h"
#include "web/Spider.h"
#include "web/SpiderGeometry.h"

// Turns a wish to be at some spot into a list of nodes and links in m_Path, then a SPIDER_WALK
// state that moves along that list a little each frame. The attachment (link and fraction) is the
// real position: WalkPath reads it anew each frame to find its place in the path, then derives
// m_vPos, heading and up from it. SteerAlongPath may shift the drawn position off the link near a
// corner, but not the attachment. The target and start saved when the walk is pushed must stay
// unchanged until it ends, and UpdateSpeed has to run before WalkPath in the same frame.
int CSpider::WalkToThreadPoint(WebThread &thread, float fraction)
{
    D3DXVECTOR3 point(0, 0, 0);
    float t = 0.0f;
    const int link = m_pCobweb->LocateOnThread(thread, fraction, point, &t);
    if (link >= 0) {
        WalkToLinkPoint(link, t);
    }
    return 0;
}

// Returns 0 whether or not a walk begins; the only sign of success is the SPIDER_WALK state on the
// stack. FindPath leaves m_Path untouched when it fails.
int CSpider::WalkToLinkPoint(int link, float t)
{
    if (!IsPlaced() || link < 0 || link >= static_cast<int>(m_pCobweb->m_Links.size()) ||
        GetAttachment().m_iLink < 0) {
        return 0;
    }
    if (FindPath(link, t, m_Path) <= 0) {
        return 0;  // no way there: the spider stays where it is
    }
    m_iTargetLink = link;
    m_fTargetT = t;
    // The start is copied now because WalkPath overwrites the attachment as it goes, while
    // SteerAlongPath still needs the point where the walk began.
    m_iStartLink = GetAttachment().m_iLink;
    m_fStartT = GetAttachment().m_fT;
    PushState(SPIDER_WALK);
    return 0;
}

// Searches twice, leaving the current link through either end, because the greedy search returns
// the first route it meets and not the shortest. The shorter of the two results is kept. Only
// nodes and links are copied into path, and only on success.
int CSpider::FindPath(int link, float t, WebThread &path)
{
    WebThread throughA;
    WebThread throughB;
    const int resultA = SearchPath(link, t, throughA, true);
    const int resultB = SearchPath(link, t, throughB, false);
    if (resultA <= 0 && resultB <= 0) {
        return -1;
    }
    const bool keepA = resultA > 0 && (resultB <= 0 || m_pCobweb->GetThreadLength(throughA) <=
                                                           m_pCobweb->GetThreadLength(throughB));
    const WebThread &kept = keepA ? throughA : throughB;
    path.m_Nodes = kept.m_Nodes;
    path.m_Links = kept.m_Links;
    return keepA ? resultA : resultB;
}

// Builds a path in which m_Links[i] joins m_Nodes[i] and m_Nodes[i + 1], so there is one more node
// than links. The first link is the one the spider stands on and the last is the target link,
// including its far node, so the walker has a node to head for beyond the target point. Returns
// the index of the last node, or -1 when there is no way.
int CSpider::SearchPath(int a, float t, WebThread &path, bool leaveThroughA)
{
    CCobweb &web = *m_pCobweb;
    path.Clear();
    const int linkCount = static_cast<int>(web.m_Links.size());
    if (!IsPlaced() || a < 0 || a >= linkCount || GetAttachment().m_iLink < 0 || GetAttachment().m_iLink >= linkCount) {
        return -1;
    }
    const D3DXVECTOR3 target = web.GetPointOnLink(a, t);
    const int s = GetAttachment().m_iLink;

    // Links are marked, not nodes, so a node may be passed again over another link. Marks survive
    // backing up, so no link is tried twice and the search must end.
    m_Visited.assign(web.m_Links.size(), 0);
    m_Visited[s] = 1;
    for (const int l : m_Plan.m_Thread.m_Links) {
        if (l >= 0 && l < static_cast<int>(m_Visited.size())) {
            m_Visited[l] = 1;  // never walk on the thread being spun
        }
    }
    const WebLink &start = web.m_Links[s];
    if (leaveThroughA) {
        path.m_Nodes = {start.m_iB, start.m_iA};
    } else {
        path.m_Nodes = {start.m_iA, start.m_iB};
    }
    path.m_Links = {s};
    if (s == a) {
        return 2;
    }
    path.m_Links.push_back(-1);
    int k = 1;
    while (k != -1) {
        const int cur = path.m_Nodes[k];
        const D3DXVECTOR3 &here = web.m_Nodes[cur].m_vPos;
        const D3DXVECTOR3 toTarget = target - here;
        // A full turn is larger than any angle between two directions, so the first unvisited link
        // is accepted and later ones must point closer to the target.
        float bestAngle = 6.2831855f;
        int bestLink = -1;
        int bestNode = -1;
        for (const int l : web.m_Nodes[cur].m_Links) {
            const WebLink &link = web.m_Links[l];
            const int other = link.m_iA == cur ? link.m_iB : link.m_iA;
            // This test comes before the visited check, so the target link is accepted even if it
            // was marked above.
            if (l == a) {
                bestLink = a;  // the target link is taken the moment it is met
                bestNode = other;
                break;
            }
            if (!m_Visited[l]) {
                const float angle = AngleBetween(web.m_Nodes[other].m_vPos - here, toTarget);
                if (bestAngle > angle) {
                    bestAngle = angle;
                    bestLink = l;
                    bestNode = other;
                }
            }
        }
        if (bestLink == -1) {
            // At k == 0 the search carries on from the other end of the start link and overwrites
            // m_Links[0]; at -1 both ends are exhausted.
            --k;  // dead end: back up one node
            continue;
        }
        path.m_Links[k] = bestLink;
        ++k;
        if (static_cast<int>(path.m_Nodes.size()) == k) {
            path.m_Nodes.push_back(-1);
        }
        path.m_Nodes[k] = bestNode;
        if (bestLink == a) {
            break;
        }
        if (static_cast<int>(path.m_Links.size()) == k) {
            path.m_Links.push_back(-1);
        }
        m_Visited[bestLink] = 1;
    }
    if (k > 0) {
        // Entries of abandoned deeper branches may still lie behind k. A search that got to k = 4,
        // backed up to 2 and then met the target ends with k = 3: four nodes and three links.
        path.m_Nodes.resize(k + 1);
        path.m_Links.resize(k);
        if (path.m_Links.front() != s) {
            // The search backed up onto the start link's far end and went on from there: the path
            // first crosses the start link.
            const int first = path.m_Nodes.front();
            path.m_Links.insert(path.m_Links.begin(), s);
            path.m_Nodes.insert(path.m_Nodes.begin(), first == start.m_iA ? start.m_iB : start.m_iA);
            ++k;
        }
    }
    return k;
}

// Acts only while walking is on top of the stack. The wanted speed swings between minimum and
// maximum about every 3.14 units of the clock; with limits 1 and 3 it is 2 when the sine is zero.
// Speed eases upward but drops at once, and since arrival sets it to zero, the next walk starts
// gently.
void CSpider::UpdateSpeed(float dt)
{
    if (GetState() != SPIDER_WALK) {
        return;
    }
    const float target = (std::sin(2.0f * m_fClock) + 1.0f) / 2.0f * (m_fMaxSpeed - m_fMinSpeed) + m_fMinSpeed;
    if (m_fSpeed < target) {
        m_fSpeed += (target - m_fSpeed) * dt;
    } else {
        m_fSpeed = target;
    }
}

// Returns 1 to go on, 2 on arrival and 0 when the walk can't continue; RunStates removes the state
// for anything but 1. The step length uses m_fDt, which RunStates stores before calling.
int CSpider::WalkPath(WebThread &path)
{
    if (!IsPlaced()) {
        return 0;
    }
    CCobweb &web = *m_pCobweb;
    WebAttachment &att = GetAttachment();
    int result = 1;
    const float t0 = att.m_fT;
    const int L = att.m_iLink;
    if (L < 0 || L >= static_cast<int>(web.m_Links.size())) {
        return 0;
    }

    int i = -1;
    for (int p = 0; p < static_cast<int>(path.m_Links.size()); ++p) {
        if (path.m_Links[p] == L) {
            i = p;
            break;
        }
    }
    // The node walked toward: the later of the first adjacent pair of L's two ends in the path.
    int k = -1;
    const int nodeCount = static_cast<int>(path.m_Nodes.size());
    for (int pa = 0; pa < nodeCount && k < 0; ++pa) {
        if (path.m_Nodes[pa] != web.m_Links[L].m_iA) {
            continue;
        }
        for (int pb = 0; pb < nodeCount; ++pb) {
            if (path.m_Nodes[pb] == web.m_Links[L].m_iB && std::abs(pa - pb) == 1) {
                k = std::max(pa, pb);
                break;
            }
        }
    }
    if (i < 0 || k < 0) {
        return 0;  // the spider is not on its path any more
    }

    D3DXVECTOR3 P = web.GetPointOnLink(L, t0);
    const D3DXVECTOR3 prev = P;
    const D3DXVECTOR3 target = web.GetPointOnLink(m_iTargetLink, m_fTargetT);
    float step = m_fSpeed * m_fDt;
    const float half = m_fSize / 2.0f;
    const float toTarget = PointDistance(P, target);
    if (toTarget < half) {
        step = step * (toTarget / half + 0.5f) / 1.5f;  // slows to a third at the target itself
    }
    const int linkCount = static_cast<int>(path.m_Links.size());
    // One frame may cross several nodes: with a step of 0.5 and 0.2 left to the node, 0.3 is spent
    // on the next link. Link i always leads to node k, so both advance together.
    while (k < nodeCount && i < linkCount) {
        const D3DXVECTOR3 v = web.m_Nodes[path.m_Nodes[k]].m_vPos - P;
        float len = VectorLength(v);
        const int walked = path.m_Links[i];
        if (walked == m_iTargetLink) {
            const float dT = PointDistance(target, P);
            if (dT - step <= 0.0f) {
                // Cutting both len and step to the remaining distance forces the branch below,
                // which places the spider and returns 2.
                len = dT;
                step = dT;
                result = 2;
                m_fSpeed = 0.0f;
            }
        }
        if (step <= len) {
            P += UnitVector(v) * step;
            const WebLink &link = web.m_Links[walked];
            const float linkLength = web.GetLinkLength(link);
            // The fraction counts from the link's A end whichever way the spider walks: 1 away
            // from A on a link of length 4 gives 0.25. It must be taken before SteerAlongPath
            // moves P off the link.
            att.m_fT = linkLength > 0.0f ? PointDistance(P, web.m_Nodes[link.m_iA].m_vPos) / linkLength : 0.0f;
            att.m_iLink = walked;

            D3DXVECTOR3 H;
            D3DXVECTOR3 U;
            SteerAlongPath(path, k, prev, P, H, U);
            m_vPos = P;
            const float m = m_fTurnRate * m_fDt;
            const float turn = AngleBetween(m_vHeading, H);
            // Beyond 120 degrees a turn state goes on top and the walk waits beneath it. The
            // offset passed on is the gap between the rounded position and the attachment, so Turn
            // can hold the body there on silk.
            if (turn > 2.0943952f) {
                PushTurn(H, m_vPos - GetCarrierPosition());
            } else if (turn > m) {
                RotateSafely(m_vHeading, m, CrossProduct(m_vHeading, H), m_vUp);
            } else {
                m_vHeading = H;
            }
            if (AngleBetween(m_vUp, U) > m) {
                RotateSafely(m_vUp, m, CrossProduct(m_vUp, U), m_vHeading);
            } else {
                m_vUp = U;
            }
            UpdateDragline(true);
            UpdateMatrix();
            Play(link.m_iType == LINK_FRAME ? "move" : "on_thread");
            return result;
        }
        step -= len;
        P = web.m_Nodes[path.m_Nodes[k]].m_vPos;
        ++i;
        ++k;
    }
    return 0;  // the path ran out
}

// Gives heading H and up U for this frame and may move P onto a rounded corner. H and U are first
// set for straight walking, so each early return leaves usable values.
void CSpider::SteerAlongPath(WebThread &path, int k, const D3DXVECTOR3 &prev, D3DXVECTOR3 &P, D3DXVECTOR3 &H,
                             D3DXVECTOR3 &U)
{
    CCobweb &web = *m_pCobweb;
    H = P - prev;
    if (VectorLength(H) > 0.0001f) {
        H = UnitVector(H);
    } else {
        H = m_vHeading;
    }
    const int nodeCount = static_cast<int>(path.m_Nodes.size());
    if (k < 1 || k >= nodeCount) {
        U = PerpendicularUp(H, web.m_vNormal, m_vUp);
        return;
    }
    U = LinkUp(path.m_Links[k - 1]);
    U = PerpendicularUp(H, U, m_vUp);

    auto pos = [&](int position) { return web.m_Nodes[path.m_Nodes[position]].m_vPos; };
    D3DXVECTOR3 a = pos(k - 1);
    D3DXVECTOR3 b = pos(k);
    D3DXVECTOR3 c;
    const float ab = PointDistance(a, b);
    const float f = ab > 0.0f ? PointDistance(P, a) / ab : 0.0f;
    float sign = 1.0f;
    int second;
    // In the second half of the link the corner is node k ahead, otherwise node k - 1 behind. At 3
    // along a link of 10, f is 0.3 and the corner behind is used.
    if (f > 0.5f) {
        if (k > nodeCount - 2) {
            return;  // walking toward the last node: no corner ahead
        }
        c = pos(k + 1);
        second = k;
    } else {
        if (k < 2) {
            return;  // just past the first node: no corner behind
        }
        // The corner behind is described backwards, from the current link toward the one already
        // left, so the same formulas serve both cases; sign turns the heading forward again.
        a = pos(k);
        b = pos(k - 1);
        c = pos(k - 2);
        sign = -1.0f;
        second = k - 2;
    }
    const int first = k - 1;
    // The path really begins and ends at the walk's start and target points, not at link ends.
    const int secondLink = path.m_Links[second];
    const int firstLink = path.m_Links[first];
    if (secondLink == m_iTargetLink) {
        c = web.GetPointOnLink(m_iTargetLink, m_fTargetT);
    } else if (secondLink == m_iStartLink) {
        c = web.GetPointOnLink(m_iStartLink, m_fStartT);
    }
    if (firstLink == m_iTargetLink) {
        a = web.GetPointOnLink(m_iTargetLink, m_fTargetT);
    } else if (firstLink == m_iStartLink) {
        a = web.GetPointOnLink(m_iStartLink, m_fStartT);
    }
    const D3DXVECTOR3 upA = LinkUp(firstLink);
    const D3DXVECTOR3 upB = LinkUp(secondLink);
    const float s = m_fSize;
    const D3DXVECTOR3 u = a - b;
    const D3DXVECTOR3 w = c - b;
    const float lu = VectorLength(u);
    const float lw = VectorLength(w);
    if (lu < s / 10.0f || lw < s / 10.0f) {
        return;
    }
    // The curve begins one body size from the corner but at most halfway along the arm, so curves
    // at both ends of a link can't overlap. With size 2, an arm of 10 gives 0.2 and an arm of 3 is
    // capped at 0.5.
    const float ra = std::min(lu > 0.0f ? s / lu : 0.0f, 0.5f);
    const float rb = std::min(lw > 0.0f ? s / lw : 0.0f, 0.5f);
    const D3DXVECTOR3 p0 = b + u * ra;
    const D3DXVECTOR3 p1 = b;
    const D3DXVECTOR3 p2 = b + w * rb;
    const float reach = PointDistance(p0, b);
    if (!(reach > 0.0f)) {
        return;
    }
    // g rises from 0 where the curve begins to 1 at the corner: with a reach of 2 and P 0.5 away
    // it is 0.75. A negative value means P is still on the straight part.
    const float g = 1.0f - PointDistance(P, b) / reach;
    if (g < 0.0f || g > 1.0f) {
        return;
    }
    // At the corner both links' ups count equally, so the value agrees whether the corner is seen
    // from before or after.
    U = PerpendicularUp(H, UnitVector(upA * (1.0f - g) + (upA + upB) * g), m_vUp);
    const D3DXVECTOR3 uh = UnitVector(b - a);
    const D3DXVECTOR3 wh = UnitVector(UnitVector(c - b) + uh);
    // The heading blends toward the direction midway between both links; at a right-angled corner
    // it has turned 45 degrees at the node, and the next link supplies the rest.
    H = UnitVector((uh * (1.0f - g) + wh * g) * sign);
    P = CurvePoint(p0, p1, p2, g);
}
