// The capture spiral: one straight segment per gap between neighbouring radii, each starting where
// the previous one ended, winding out from a sixth of the shortest radius in six turns.
#include <algorithm>
#include <cmath>

#include "web/Spider.h"

int CSpider::PlanSpiral()
{
    if (m_pCobweb == nullptr || !IsPlaced()) {
        return 2;
    }
    CCobweb &web = *m_pCobweb;
    const int n = static_cast<int>(web.m_Radii.size());
    if (n == 0) {
        return 2;  // no radius to wind around
    }
    float b = 100000.0f;
    for (WebThread &radius : web.m_Radii) {
        b = std::min(b, web.GetThreadLength(radius));
    }
    if (!(b > 0.0f) || !std::isfinite(b)) {
        return 2;  // a radius of no length leaves no room for a spiral
    }
    const int c = static_cast<int>(web.m_Spiral.size());
    const int i1 = c % n;
    const int i2 = (i1 + 1) % n;
    const float L1 = web.GetThreadLength(web.m_Radii[i1]);
    const float L2 = web.GetThreadLength(web.m_Radii[i2]);
    const float m = b / 6.0f;
    const float o = (b - m) / static_cast<float>(n) / 6.0f;
    const float s1 = static_cast<float>(c) * o + m;
    const float s2 = s1 + o;
    if (s2 > b) {
        PushWait(2.0f);
        WalkToThreadPoint(web.m_Radii[0], 0.0f);
        return 2;
    }
    if (c == 0) {
        BeginDragline(web.m_Radii[i1], s1 / L1, web.m_Radii[i2], s2 / L2, web.m_Spiral, c, 0.999f);
    } else {
        BeginDragline(web.m_Spiral[c - 1], 1.0f, web.m_Radii[i2], s2 / L2, web.m_Spiral, c, 0.999f);
    }
    return 1;
}
