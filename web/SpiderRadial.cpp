// The web's skeleton: the first diameter, its split at the hub into two radii, further radii in the
// widest gaps and bridging frame threads across gaps too wide for a radius, with a gap threshold
// that is lowered step by step to its floor.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/Geometry.h"
#include "core/Random.h"
#include "core/Vector.h"
#include "web/Spider.h"
#include "web/SpiderGeometry.h"

namespace {

constexpr float kPi = 3.14159265f;

// One end of a bridge: the thread it lands on and the fraction there.
struct BridgeEnd {
    WebThread *pThread;
    float fraction;
};

}  // namespace

// Splits the first thread (the diameter) at the hub into radius 0 and radius 1. Returns false when
// no inner node could be made, so that no consistent pair of radii exists.
static bool SplitDiameter(CCobweb &web, const D3DXVECTOR3 &hub)
{
    WebThread &diameter = web.m_Radii[0];
    if (diameter.m_Nodes.size() < 2) {
        return false;
    }
    const D3DXVECTOR3 F = web.m_Nodes[diameter.m_Nodes.front()].m_vPos;
    const D3DXVECTOR3 G = web.m_Nodes[diameter.m_Nodes.back()].m_vPos;
    const float length = PointDistance(F, G);
    float f = length > 0.0f ? ProjectedLength(hub - F, G - F) / length : 0.5f;
    if (!(f >= 0.1f && f <= 0.9f)) {
        f = 0.5f;  // the hub projects near an end (or off the diameter): split at the middle
    }
    auto splitAt = [&](float fraction) -> int {
        D3DXVECTOR3 point;
        const int h = web.SplitThread(diameter, fraction, point);
        if (h < 0) {
            return -1;
        }
        const auto it = std::find(diameter.m_Nodes.begin(), diameter.m_Nodes.end(), h);
        const int k = static_cast<int>(it - diameter.m_Nodes.begin());
        // The split must land strictly inside: an end node would leave one radius empty.
        return (k > 0 && k < static_cast<int>(diameter.m_Nodes.size()) - 1) ? k : -1;
    };
    int k = splitAt(f);
    if (k < 0 && f != 0.5f) {
        k = splitAt(0.5f);
    }
    if (k < 0) {
        return false;
    }
    web.m_GapFrame.push_back(-1);
    web.m_GapFrame.push_back(-1);
    web.m_GapBridged.push_back(0);
    web.m_GapBridged.push_back(0);

    WebThread second;
    second.m_bFixed = diameter.m_bFixed;
    second.m_Nodes.assign(diameter.m_Nodes.rend() - (k + 1), diameter.m_Nodes.rend());
    second.m_Links.assign(diameter.m_Links.rend() - k, diameter.m_Links.rend());
    diameter.m_Nodes.erase(diameter.m_Nodes.begin(), diameter.m_Nodes.begin() + k);
    diameter.m_Links.erase(diameter.m_Links.begin(), diameter.m_Links.begin() + k);
    web.m_RadiusAnchorA.push_back(second.m_Nodes.back());
    web.m_RadiusAnchorB.push_back(second.m_Nodes.back());
    web.m_Radii.push_back(second);
    return true;
}

int CSpider::PlanRadial()
{
    if (m_pCobweb == nullptr || m_pCobweb->m_Frame.empty() || !IsPlaced()) {
        return 2;
    }
    CCobweb &web = *m_pCobweb;
    const float ratio = m_fGapThreshold / m_fMinGap;
    D3DXVECTOR3 hub = web.m_vCentre;
    if (web.m_Radii.size() >= 2 && !web.m_Radii[0].m_Nodes.empty()) {
        hub = web.m_Nodes[web.m_Radii[0].m_Nodes[0]].m_vPos;
    }

    if (web.m_Radii.empty()) {
        // The diameter: straight up from the hub to the outline, then the opposite way.
        const D3DXVECTOR3 up[3] = {D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0)};
        D3DXVECTOR3 p1(0, 0, 0);
        int k1 = -1;
        float f1 = web.IntersectRayWithList(hub, up, web.m_Frame, p1, k1);
        if (f1 < 0.0f || k1 < 0 || k1 >= static_cast<int>(web.m_Frame.size())) {
            return 2;  // the outline lies nowhere above the hub: no web can be built on it
        }
        float j = static_cast<float>(RandomRange(0, 100) - 50) / 1000.0f;
        if (f1 + j < 0.0f || f1 + j > 1.0f) {
            j = -j;
            if (f1 + j < 0.0f || f1 + j > 1.0f) {
                j = 0.0f;
            }
        }
        f1 += j;
        const D3DXVECTOR3 down[3] = {hub - p1, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0)};
        D3DXVECTOR3 p2(0, 0, 0);
        int k2 = -1;
        const float f2 = web.IntersectRayWithList(hub, down, web.m_Frame, p2, k2);
        if (f2 < 0.0f || k2 < 0 || k2 >= static_cast<int>(web.m_Frame.size())) {
            return 2;
        }
        BeginDragline(web.m_Frame[k1], f1, web.m_Frame[k2], f2, web.m_Radii, 0, 0.98f);
        return 1;
    }

    if (web.m_Radii.size() == 1 && !SplitDiameter(web, hub)) {
        return 2;
    }

    const int n = static_cast<int>(web.m_Radii.size());
    if (static_cast<int>(web.m_GapFrame.size()) < n || static_cast<int>(web.m_GapBridged.size()) < n ||
        static_cast<int>(web.m_RadiusAnchorA.size()) < n || static_cast<int>(web.m_RadiusAnchorB.size()) < n) {
        return 2;  // the per-gap records do not match the radii (a damaged web): stop building radii
    }
    std::vector<D3DXVECTOR3> dirs(n);
    float shortest = 1000.0f;
    for (int i = 0; i < n; ++i) {
        dirs[i] = web.GetThreadDirection(web.m_Radii[i]);
        shortest = std::min(shortest, web.GetThreadLength(web.m_Radii[i]));
    }
    std::multimap<float, int> gaps;  // equal keys keep insertion order; walked backwards below
    for (int i = 0; i < n; ++i) {
        gaps.insert({AngleBetween(dirs[i], dirs[(i + 1) % n]), i});
    }

    // Pass 1: a new radius along the bisector of the widest gap that is wide enough.
    for (auto it = gaps.rbegin(); it != gaps.rend(); ++it) {
        const float key = it->first;
        const int i = it->second;
        if (key < m_fGapThreshold) {
            break;
        }
        const D3DXVECTOR3 &di = dirs[i];
        const D3DXVECTOR3 &dj = dirs[(i + 1) % n];
        D3DXVECTOR3 bis = di + dj;
        if (kPi - key < 0.01f) {
            bis = di;
            RotateSafely(bis, kPi / 2.0f, web.m_vNormal, web.m_vNormal);
        } else if (AngleBetween(UnitVector(CrossProduct(di, dj)), web.m_vNormal) > kPi / 2.0f) {
            bis = -bis;
        }
        D3DXVECTOR3 p(0, 0, 0);
        int k = -1;
        float f = -1.0f;
        if (web.m_GapFrame[i] == -1) {
            const D3DXVECTOR3 rays[3] = {bis, di, dj};
            f = web.IntersectRayWithList(hub, rays, web.m_Frame, p, k);
        } else {
            k = web.m_GapFrame[i];
            if (k >= 0 && k < static_cast<int>(web.m_Frame.size())) {
                f = web.IntersectRay(hub, bis, di, dj, web.m_Frame[k], p);
            }
        }
        if (f < 0.0f || k < 0 || k >= static_cast<int>(web.m_Frame.size())) {
            continue;  // the bisector meets no boundary: no radius in this gap
        }
        const float m = std::min(AngleBetween(p - hub, di), AngleBetween(p - hub, dj));
        if (m > m_fGapThreshold) {
            BeginDragline(web.m_Radii[0], 0.0f, web.m_Frame[k], f, web.m_Radii, i + 1, 0.98f);
            web.m_GapFrame.insert(web.m_GapFrame.begin() + i, web.m_GapFrame[i]);
            web.m_GapBridged.insert(web.m_GapBridged.begin() + i, 0);
            return 1;
        }
    }

    // Pass 2: a bridging frame thread across a gap too wide for the radii alone.
    for (auto it = gaps.rbegin(); it != gaps.rend(); ++it) {
        const float key = it->first;
        const int i = it->second;
        const float limit = m_fGapThreshold * (web.m_GapFrame[i] == -1 ? 1.6f : 1.9f);
        if (key < limit || web.m_GapBridged[i] != 0) {
            continue;
        }
        const int j = (i + 1) % n;
        const D3DXVECTOR3 &di = dirs[i];
        const D3DXVECTOR3 &dj = dirs[j];
        const D3DXVECTOR3 bis = UnitVector(di + dj);
        const D3DXVECTOR3 nrm = UnitVector(CrossProduct(di, dj));
        const float lavg = (web.GetThreadLength(web.m_Radii[i]) + web.GetThreadLength(web.m_Radii[j])) / 2.0f;
        const float lb = lavg > shortest ? lavg - (lavg - shortest) / 1.9f : shortest;
        const D3DXVECTOR3 M = hub + bis * lb;
        D3DXVECTOR3 d = bis;
        RotateSafely(d, -kPi / 2.0f, nrm, web.m_vNormal);
        D3DXVECTOR3 d2 = d;
        RotateSafely(d2, kPi, web.m_vNormal, nrm);
        const int gapFrame = web.m_GapFrame[i];
        const bool gapFrameValid = gapFrame >= 0 && gapFrame < static_cast<int>(web.m_Frame.size());

        // One end: toward radius r along dir, with the anchor the radius is tied in at on this side.
        auto planEnd = [&](int r, const D3DXVECTOR3 &dir, int anchor, int &note) -> BridgeEnd {
            WebThread &radius = web.m_Radii[r];
            BridgeEnd end{&radius, 1.0f};
            if (anchor < 0 || anchor >= static_cast<int>(web.m_Nodes.size())) {
                anchor = radius.m_Nodes.back();  // no valid anchor noted: the radius's outer end
            }
            const D3DXVECTOR3 a = web.m_Nodes[anchor].m_vPos - M;
            D3DXVECTOR3 T(0, 0, 0);
            bool haveT = false;
            if (IsDirectionBetween(dir, a, -bis)) {
                end.fraction = web.IntersectRay(M, dir, a, -bis, radius, T);
                haveT = end.fraction >= 0.0f;
            }
            if (!haveT && end.fraction >= 0.0f) {
                // The end stays at the radius's outer end: that is where its crossing point lies.
                haveT = web.LocateOnThread(radius, end.fraction, T) >= 0;
            }
            if (IsDirectionBetween(dir, a, bis)) {
                D3DXVECTOR3 p2(0, 0, 0);
                int k = -1;
                float f = -1.0f;
                if (gapFrame == -1) {
                    const D3DXVECTOR3 rays[3] = {dir, a, bis};
                    f = web.IntersectRayWithList(M, rays, web.m_Frame, p2, k);
                } else if (gapFrameValid) {
                    k = gapFrame;
                    f = web.IntersectRay(M, dir, a, bis, web.m_Frame[k], p2);
                }
                const bool crossed = f >= 0.0f && k >= 0 && k < static_cast<int>(web.m_Frame.size());
                // Without a boundary crossing there is no point to test: the end keeps to the radius.
                if (!crossed || IsDirectionBetween(p2 - hub, dj, di)) {
                    if (crossed && (end.fraction < 0.0f || !haveT ||
                                    AngleBetween(T - M, dir) > AngleBetween(p2 - M, dir))) {
                        end = BridgeEnd{&web.m_Frame[k], f};
                    } else if (end.fraction >= 0.0f) {
                        note = r;
                    }
                }
            }
            if (end.fraction < 0.0f) {
                end.fraction = 1.0f;
            }
            return end;
        };
        m_Plan.m_iRadiusA = -1;
        m_Plan.m_iRadiusB = -1;
        const BridgeEnd endA = planEnd(i, d, web.m_RadiusAnchorA[i], m_Plan.m_iRadiusA);
        const BridgeEnd endB = planEnd(j, d2, web.m_RadiusAnchorB[j], m_Plan.m_iRadiusB);
        const bool bothOuter = endA.fraction == 1.0f && endB.fraction == 1.0f;
        if ((bothOuter && gapFrame != -1) ||
            IsThreadBlocked(*endA.pThread, endA.fraction, *endB.pThread, endB.fraction, web.m_Frame) == 1) {
            m_Plan.m_iRadiusA = -1;
            m_Plan.m_iRadiusB = -1;
            continue;
        }
        web.m_GapFrame[i] = static_cast<int>(web.m_Frame.size());
        BeginDragline(*endA.pThread, endA.fraction, *endB.pThread, endB.fraction, web.m_Frame,
                      static_cast<int>(web.m_Frame.size()), 0.97f);
        web.m_GapBridged[i] = 1;
        return 1;
    }

    // Nothing to start: lower the threshold, and stop once a pass at the floor found nothing.
    m_fGapThreshold /= 1.3f;
    if (m_fGapThreshold < m_fMinGap) {
        m_fGapThreshold = m_fMinGap;
    }
    return ratio > 1.1f ? 1 : 2;
}

int CSpider::IsThreadBlocked(WebThread &threadA, float fractionA, WebThread &threadB, float fractionB,
                             std::vector<WebThread> &list)
{
    D3DXVECTOR3 pA(0, 0, 0);
    D3DXVECTOR3 pB(0, 0, 0);
    if (m_pCobweb->LocateOnThread(threadA, fractionA, pA) < 0 ||
        m_pCobweb->LocateOnThread(threadB, fractionB, pB) < 0) {
        return 1;
    }
    const D3DXVECTOR3 O = m_pCobweb->m_vCentre;
    const D3DXVECTOR3 vA = pA - O;
    const D3DXVECTOR3 vB = pB - O;
    const float R = std::min(VectorLength(vA), VectorLength(vB));
    const float size = m_fSize;
    auto tooClose = [&](const D3DXVECTOR3 &q, const D3DXVECTOR3 &w) {
        return PointDistance(q, pA) > size && PointDistance(q, pB) > size && std::fabs(VectorLength(w) - R) < size;
    };
    for (const WebThread &thread : list) {
        for (const int l : thread.m_Links) {
            const WebLink &link = m_pCobweb->m_Links[l];
            const D3DXVECTOR3 &qa = m_pCobweb->m_Nodes[link.m_iA].m_vPos;
            const D3DXVECTOR3 &qb = m_pCobweb->m_Nodes[link.m_iB].m_vPos;
            const D3DXVECTOR3 wA = qa - O;
            const D3DXVECTOR3 wB = qb - O;
            const bool inSector = (IsDirectionBetween(wA, vA, vB) && IsDirectionBetween(wB, vA, vB)) ||
                                  (IsDirectionBetween(vA, wA, wB) && IsDirectionBetween(vB, wA, wB));
            if (inSector && (tooClose(qa, wA) || tooClose(qb, wB))) {
                return 1;
            }
        }
    }
    return 0;
}
