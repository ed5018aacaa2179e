// Thread ribbons: vertices, widths and texture coordinates, the dragline's two quads per link,
// sizes that follow the current links, and drawing states.
#include "web/Cobweb.h"

#include "tests/d3d8/D3D8Fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A web in the x-z plane (normal -y) with threads made of straight links along x.
struct Web {
    CCobweb web;
    Web() {
        web.m_vNormal = D3DXVECTOR3(0, -1, 0);
        web.m_fHalfWidth = 0.5f;
    }
    WebThread Thread(std::initializer_list<float> xs, int type = LINK_SILK) {
        WebThread t;
        for (float x : xs) {
            t.m_Nodes.push_back(int(web.m_Nodes.size()));
            web.m_Nodes.emplace_back(D3DXVECTOR3(x, 0, 0), 1.0f, 1);
        }
        for (size_t i = 0; i + 1 < t.m_Nodes.size(); ++i) {
            t.m_Links.push_back(int(web.m_Links.size()));
            web.m_Links.emplace_back(t.m_Nodes[i], t.m_Nodes[i + 1], 1.0f, 1.0f, 0.0f, type);
        }
        return t;
    }
};

TEST(ThreadMesh, RibbonVerticesWidthsAndCoordinates) {
    Web w;
    w.web.m_Radii = {w.Thread({0, 2, 4})};     // two equal links: v = 0, 0.5, 1
    w.web.m_Spiral = {w.Thread({10, 11})};     // one link: v from 0 to 1, half again as wide
    w.web.m_Frame = {w.Thread({20, 25}, LINK_FRAME)};
    w.web.BuildMeshes();
    const auto &r = w.web.m_RadiiMesh;
    ASSERT_EQ(r.m_Vertices.size(), 8u);
    ASSERT_EQ(r.m_Indices.size(), 12u);
    // side = unit(normal × (1,0,0)) × 0.5 = (0, 0, 0.5).
    struct V { float x, z, u, v; };
    const V expect[8] = {{0, 0.5f, 1, 0}, {0, -0.5f, 0, 0}, {2, 0.5f, 1, 0.5f}, {2, -0.5f, 0, 0.5f},
                         {2, 0.5f, 1, 0.5f}, {2, -0.5f, 0, 0.5f}, {4, 0.5f, 1, 1}, {4, -0.5f, 0, 1}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(r.m_Vertices[i].m_vPos.x, expect[i].x) << i;
        EXPECT_FLOAT_EQ(r.m_Vertices[i].m_vPos.z, expect[i].z) << i;
        EXPECT_EQ(r.m_Vertices[i].m_fU, expect[i].u) << i;
        EXPECT_FLOAT_EQ(r.m_Vertices[i].m_fV, expect[i].v) << i;
        EXPECT_EQ(r.m_Vertices[i].m_vNormal, w.web.m_vNormal);
    }
    const WORD idx[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r.m_Indices[i], idx[i]);
    ASSERT_EQ(w.web.m_SpiralMesh.m_Vertices.size(), 4u);
    EXPECT_FLOAT_EQ(w.web.m_SpiralMesh.m_Vertices[0].m_vPos.z, 0.75f);
    EXPECT_EQ(w.web.m_SpiralMesh.m_Vertices[3].m_fV, 1.0f);
    // Frame links are ribbons of no width.
    for (const ThreadVertex &v : w.web.m_FrameMesh.m_Vertices) EXPECT_EQ(v.m_vPos.z, 0.0f);
}

TEST(ThreadMesh, SizesFollowTheCurrentLinksAndZeroLengthStaysFinite) {
    Web w;
    w.web.m_Radii = {w.Thread({0, 1, 2, 3}), w.Thread({5, 6})};
    w.web.BuildMeshes();
    EXPECT_EQ(w.web.m_RadiiMesh.m_Vertices.size(), 16u);
    const ThreadVertex *storage = w.web.m_RadiiMesh.m_Vertices.data();
    // The list shrinks (a load or a clear): no stale quads of the old threads are left to draw.
    w.web.m_Radii.pop_back();
    w.web.m_Radii[0] = w.Thread({7, 7});  // a thread of no length
    w.web.BuildMeshes();
    ASSERT_EQ(w.web.m_RadiiMesh.m_Vertices.size(), 4u);
    EXPECT_EQ(w.web.m_RadiiMesh.m_Indices.size(), 6u);
    EXPECT_EQ(w.web.m_RadiiMesh.m_Vertices.data(), storage);  // the storage is kept
    for (const ThreadVertex &v : w.web.m_RadiiMesh.m_Vertices) {
        EXPECT_TRUE(std::isfinite(v.m_fV));
        EXPECT_TRUE(std::isfinite(v.m_vPos.z));
    }
}

TEST(ThreadMesh, DraglineHasTwoQuadsPerLink) {
    Web w;
    const WebThread t = w.Thread({0, 4});
    std::vector<ThreadVertex> v;
    std::vector<WORD> idx;
    w.web.BuildDraglineMesh(t, v, idx, 1.0f);
    ASSERT_EQ(v.size(), 8u);
    ASSERT_EQ(idx.size(), 12u);
    for (int i = 2; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].m_fV, 0.5f);
        EXPECT_FLOAT_EQ(v[i].m_vPos.x, 2.0f);
    }
    EXPECT_FLOAT_EQ(v[7].m_fV, 1.0f);
    EXPECT_FLOAT_EQ(v[0].m_vPos.z, 1.0f);
    EXPECT_EQ(idx[6], 4);
    EXPECT_EQ(idx[11], 6);
}

class ThreadMeshDraw : public D3D8Test {};

TEST_F(ThreadMeshDraw, DrawingLeavesDepthWritesOnBlendingOffAndTheWorldAsItWas) {
    Web w;
    w.web.m_Radii = {w.Thread({-1, 1})};
    w.web.m_pDevice = dev;  // untextured: no archive needed to draw
    w.web.BuildMeshes();
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    dev->SetTransform(D3DTS_WORLD, &world);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(w.web.Render(), D3D_OK);
    dev->EndScene();
    DWORD z = 0, blend = 1, cull = 0;
    dev->GetRenderState(D3DRS_ZWRITEENABLE, &z);
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    dev->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(z, DWORD(TRUE));
    EXPECT_EQ(blend, DWORD(FALSE));
    EXPECT_EQ(cull, DWORD(D3DCULL_NONE));
    D3DXMATRIX after;
    dev->GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(after, world);
    w.web.m_pDevice = nullptr;
}

}  // namespace
