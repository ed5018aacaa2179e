// The cobweb world without a window or a device: the web laid on an outline mesh, the spider put
// on it with its two building plans, and the fixed-step frame, all in the scene's own order. The
// headless simulator, the tests and the benchmarks build webs with it.
#pragma once
#include "platform/d3dx8/d3dx8mesh.h"
#include "web/Cobweb.h"
#include "web/Spider.h"

// A fixed irregular outline in the vertical x-z plane of web space, sized like the scene's web:
// an open polyline (its first and last points meet) through the first half of the mesh's
// vertices, the second half a thin band behind it. The caller releases the mesh.
HRESULT CreateBuiltInOutline(ID3DXMesh **ppMesh);

class CSpiderWorld {
public:
    static constexpr float kSpiderSize = 8.0f;  // scene units: the forest's radius / 30

    CSpiderWorld();
    CSpiderWorld(const CSpiderWorld &) = delete;
    CSpiderWorld &operator=(const CSpiderWorld &) = delete;

    // Lays the frame from the outline mesh (identity world matrix), sizes the spider, places it
    // and pushes the spiral and radial plans. False when the outline gives no frame.
    bool Setup(ID3DXMesh *pOutline);
    // One frame: the time step clamped as the scene does, the physics step, then the spider.
    void Step(float dt);
    bool IsBuilt() const;   // neither planning state is left on the spider's stack
    bool IsFinite() const;  // every node position and velocity, and the spider's frame, finite

    D3DXMATRIX m_matWorld;  // the web's world matrix: identity
    CCobweb m_Cobweb;
    CSpider m_Spider;       // after the cobweb: it points to it
};
