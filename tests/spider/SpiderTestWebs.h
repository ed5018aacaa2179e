// Small webs for the spider's tests: hand-placed nodes and links with the spider on one of them,
// and a helper that runs the spider's state machine (without physics) until a state leaves.
#pragma once
#include <cmath>
#include <vector>

#include "core/Vector.h"
#include "web/Cobweb.h"
#include "web/Spider.h"

// A web of fixed nodes joined by silk links, laid by hand in the x-z plane (normal -y).
struct HandWeb {
    CCobweb web;
    CSpider spider{&web, "spider.x"};

    HandWeb()
    {
        web.m_vNormal = D3DXVECTOR3(0, -1, 0);
        spider.m_fSize = 1.0f;
    }
    int Node(float x, float z)
    {
        web.m_Nodes.push_back(WebNode(D3DXVECTOR3(x, 0, z), 1.0f, 1));
        return static_cast<int>(web.m_Nodes.size()) - 1;
    }
    int Link(int a, int b, int type = LINK_SILK)
    {
        const float rest = PointDistance(web.m_Nodes[a].m_vPos, web.m_Nodes[b].m_vPos);
        web.m_Links.push_back(WebLink(a, b, rest, 80.0f, 2.1f, type));
        web.RebuildAdjacency();
        return static_cast<int>(web.m_Links.size()) - 1;
    }
    // A thread over links given in order (each joining the previous link's far end).
    WebThread Thread(const std::vector<int> &links)
    {
        WebThread t;
        for (const int l : links) {
            const WebLink &k = web.m_Links[l];
            if (t.m_Nodes.empty()) {
                t.m_Nodes.push_back(k.m_iA);
            }
            t.m_Nodes.push_back(t.m_Nodes.back() == k.m_iA ? k.m_iB : k.m_iA);
            t.m_Links.push_back(l);
        }
        return t;
    }
    // Puts the spider on link at parameter t (the link's own A to B direction).
    void PlaceOn(int link, float t)
    {
        WebThread one = Thread({link});
        spider.PlaceOnThread(one, t);
        web.RebuildAdjacency();
    }
};

// Runs the spider's frames at dt until the entry at depth (index into the stack) is gone or the
// frame limit is reached; returns the number of frames run.
inline int RunUntilGone(CSpider &spider, size_t depth, float dt, int limit)
{
    int frames = 0;
    while (spider.m_States.size() > depth && frames < limit) {
        spider.RunStates(dt);
        ++frames;
    }
    return frames;
}
