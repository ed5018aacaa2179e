// Threads of the web: making, splitting, locating, ray casts, and the frame from a mesh.
#include "web/Cobweb.h"

#include "platform/d3dx8/d3dx8mesh.h"
#include "scene/AnimatedModel.h"

#include <gtest/gtest.h>

#include "tests/common/ExpectVector.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Sums the rest lengths of the thread's links, so a test can compare the total before and after a
// split without caring how the two halves share it.
float TotalRest(const CCobweb &web, const WebThread &t) {
    float sum = 0;
    for (const int k : t.m_Links) sum += web.m_Links[k].m_fRest;
    return sum;
}

// Link i of the thread joins its nodes i and i + 1 (in either direction).
void ExpectChained(const CCobweb &web, const WebThread &t) {
    // This comes first because the loop reads node i + 1 for every link. A failed ASSERT leaves
    // only this helper, and the calling test runs on. An empty thread fails here too, since 0
    // nodes is not 0 links + 1.
    ASSERT_EQ(t.m_Nodes.size(), t.m_Links.size() + 1);
    for (size_t i = 0; i < t.m_Links.size(); ++i) {
        const WebLink &l = web.m_Links[t.m_Links[i]];
        const bool forward = l.m_iA == t.m_Nodes[i] && l.m_iB == t.m_Nodes[i + 1];
        const bool backward = l.m_iB == t.m_Nodes[i] && l.m_iA == t.m_Nodes[i + 1];
        EXPECT_TRUE(forward || backward) << "link " << i;
    }
}

TEST(Cobweb, MakeAndExtendThreads) {
    CCobweb web;
    WebThread t;
    // Two inner nodes cut the length of 3 into three links of 1 each. The last argument scales
    // rest against length, giving 1 * 0.5 = 0.5.
    web.MakeThread(t, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(3, 0, 0), 2, 0.4f, 80.0f, 2.1f, 1, 0.5f);
    ASSERT_EQ(t.m_Nodes.size(), 4u);
    ASSERT_EQ(t.m_Links.size(), 3u);
    EXPECT_EQ(t.m_bFixed, 1);
    ExpectChained(web, t);
    ExpectVecNear(web.m_Nodes[t.m_Nodes[3]].m_vPos, D3DXVECTOR3(3, 0, 0), 0);
    for (const int k : t.m_Links) {
        EXPECT_FLOAT_EQ(web.m_Links[k].m_fRest, 0.5f);
        EXPECT_EQ(web.m_Links[k].m_iType, LINK_SILK);
    }
    // Extending starts from the last node, (3,0,0), and reuses it: one inner node and the new end
    // make 4 + 2 = 6 nodes, and the added 4 units become two links of 2.
    web.ExtendThread(t, D3DXVECTOR3(3, 4, 0), 1, 0.4f, 80.0f, 2.1f, 1);
    ASSERT_EQ(t.m_Nodes.size(), 6u);
    ExpectChained(web, t);
    ExpectVecNear(web.m_Nodes[t.m_Nodes[5]].m_vPos, D3DXVECTOR3(3, 4, 0), 0);
    EXPECT_FLOAT_EQ(web.m_Links[t.m_Links[4]].m_fRest, 2.0f);  // no rest factor when extending
    EXPECT_FLOAT_EQ(web.GetThreadLength(t), 7.0f);
    // The thread now bends, and end to end it would point along (0.6, 0.8, 0). Expecting (1,0,0)
    // pins the direction to the start of the thread.
    ExpectVecNear(web.GetThreadDirection(t), D3DXVECTOR3(1, 0, 0));
    WebThread empty;
    // With no last node to start from, extending does nothing, and length and direction come back
    // as zeros instead of reading a missing node.
    web.ExtendThread(empty, D3DXVECTOR3(1, 1, 1), 0, 1, 1, 1, 0);
    EXPECT_TRUE(empty.m_Nodes.empty());
    EXPECT_EQ(web.GetThreadLength(empty), 0.0f);
    EXPECT_EQ(web.GetThreadDirection(empty), D3DXVECTOR3(0, 0, 0));
}

TEST(Cobweb, SplitThread) {
    // Thread (0,0,0) - (1,0,0) - (2,0,0); riders on link 0 at t = 0.25 and 0.75.
    struct Case { float fraction; int wantNode; bool grows; D3DXVECTOR3 point; };
    // Both links are 1 long, so fraction f lies at x = 2f: 0.505 gives 1.01, which is t = 0.01 on
    // link 1. A cut that close to a link's end returns the existing node and adds none. The -2 is
    // a filler that the growing case does not compare.
    const Case cases[] = {
        {0.25f, -2, true, {0.5f, 0, 0}},    // t = 0.5 on link 0: a new node
        {0.505f, 1, false, {1.01f, 0, 0}},  // t = 0.01 on link 1: its first node
        {0.495f, 1, false, {0.99f, 0, 0}},  // t = 0.99 on link 0: its second node
        {0.995f, 2, false, {1.99f, 0, 0}},  // t = 0.99 on link 1: the thread's end
        {1.5f, -1, false, {7, 7, 7}},       // past the end: nothing located, point untouched
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fraction);
        CCobweb web;
        WebThread t;
        web.MakeThread(t, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 0, 0), 1, 0.3f, 50.0f, 1.2f, 0, 0.9f);
        // Set after the thread was made with 0, so the later check of the new node's flag shows
        // that the split reads the thread's current value.
        t.m_bFixed = 1;
        // The thread owns nodes 0 to 2, so these become nodes 3 and 4, the ones the two
        // attachments below name as their riders.
        web.m_Nodes.emplace_back(D3DXVECTOR3(0, 0, 0), 1.0f, 0);
        web.m_Nodes.emplace_back(D3DXVECTOR3(0, 0, 0), 1.0f, 0);
        web.m_Attachments.emplace_back(t.m_Links[0], 0.25f, 3, 0.2f, 0);
        web.m_Attachments.emplace_back(t.m_Links[0], 0.75f, 4, 0.2f, 0);
        const float rest = TotalRest(web, t);
        const size_t nodes = web.m_Nodes.size(), links = web.m_Links.size();
        D3DXVECTOR3 point(7, 7, 7);
        const int got = web.SplitThread(t, c.fraction, point);
        // The point is the exact place asked for, even when an existing node is returned: fraction
        // 0.505 yields node 1 at x = 1 but the point x = 1.01.
        ExpectVecNear(point, c.point);
        if (!c.grows) {
            EXPECT_EQ(got, c.wantNode);
            EXPECT_EQ(web.m_Nodes.size(), nodes);
            EXPECT_EQ(web.m_Links.size(), links);
            EXPECT_EQ(web.m_Attachments[0].m_fT, 0.25f);
            continue;
        }
        // Fatal on a mismatch, because got is used below as an index into m_Nodes.
        ASSERT_EQ(got, static_cast<int>(nodes));
        EXPECT_EQ(web.m_Nodes.size(), nodes + 1);
        EXPECT_EQ(web.m_Links.size(), links + 1);
        // The old link keeps its index and covers the first half, while the second half is
        // appended as a new link and inserted right after it in the thread. Other indices stay
        // valid, but link order in the thread no longer follows index order.
        EXPECT_EQ(t.m_Nodes, (std::vector<int>{0, got, 1, 2}));
        EXPECT_EQ(t.m_Links, (std::vector<int>{0, static_cast<int>(links), 1}));
        ExpectChained(web, t);
        EXPECT_FLOAT_EQ(TotalRest(web, t), rest);
        EXPECT_EQ(web.m_Nodes[got].m_bFixed, 1);  // the thread's flag
        EXPECT_EQ(web.m_Nodes[got].m_fMass, 0.3f);
        EXPECT_EQ(web.m_Links.back().m_iType, LINK_SILK);
        // Riders are rescaled to the half they fall on. The one at 0.25 stays on link 0 at 0.25 /
        // 0.5 = 0.5; the one at 0.75 moves to the new link at (0.75 - 0.5) / 0.5 = 0.5.
        EXPECT_EQ(web.m_Attachments[0].m_iLink, 0);
        EXPECT_FLOAT_EQ(web.m_Attachments[0].m_fT, 0.5f);
        EXPECT_EQ(web.m_Attachments[1].m_iLink, static_cast<int>(links));
        EXPECT_FLOAT_EQ(web.m_Attachments[1].m_fT, 0.5f);
        EXPECT_EQ(web.m_Nodes[got].m_Links, (std::vector<int>{0, static_cast<int>(links)}));  // adjacency rebuilt
    }
    CCobweb web;
    WebThread empty;
    D3DXVECTOR3 p;
    EXPECT_EQ(web.SplitThread(empty, 0.5f, p), -1);
    EXPECT_EQ(web.LocateOnThread(empty, 0.0f, p), -1);
}

TEST(Cobweb, LocateTurnsALinkThatRunsAgainstTheThread) {
    CCobweb web;
    WebThread t;
    web.MakeThread(t, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 0, 0), 1, 1.0f, 50.0f, 1.2f, 0, 1.0f);
    // The reference is read again after the call to LocateOnThread, so it relies on nothing being
    // appended to m_Links in between.
    WebLink &second = web.m_Links[t.m_Links[1]];
    std::swap(second.m_iA, second.m_iB);  // now runs from (4,0,0) back to (2,0,0)
    web.m_Nodes.emplace_back(D3DXVECTOR3(3.5f, 0, 0), 1.0f, 0);
    web.m_Attachments.emplace_back(t.m_Links[1], 0.25f, 3, 1.0f, 1);  // at (3.5, 0, 0)
    // Taken before the lookup, because LocateOnThread may swap the link's ends and with them the
    // meaning of every t on it.
    const D3DXVECTOR3 rider = web.GetPointOnLink(t.m_Links[1], 0.25f);

    D3DXVECTOR3 p;
    float tOnLink = -1;
    // The point at 0.625 * 4 = 2.5 lies 0.5 into the second link, which is 2 long, so t = 0.25 in
    // thread direction. The lookup also changes the web: it swaps the link's ends to follow the
    // thread and turns the rider's t into 1 - 0.25 = 0.75.
    EXPECT_EQ(web.LocateOnThread(t, 0.625f, p, &tOnLink), t.m_Links[1]);
    ExpectVecNear(p, D3DXVECTOR3(2.5f, 0, 0));
    EXPECT_FLOAT_EQ(tOnLink, 0.25f);
    EXPECT_EQ(second.m_iA, t.m_Nodes[1]);
    EXPECT_EQ(second.m_iB, t.m_Nodes[2]);
    // The rider keeps its place on the thread.
    EXPECT_FLOAT_EQ(web.m_Attachments[0].m_fT, 0.75f);
    ExpectVecNear(web.GetPointOnLink(t.m_Links[1], web.m_Attachments[0].m_fT), rider);
}

TEST(Cobweb, IntersectRay) {
    CCobweb web;
    WebThread above, aside, far, point;
    web.MakeThread(above, D3DXVECTOR3(-1, 0, 1), D3DXVECTOR3(1, 0, 1), 3, 1, 50, 1, 1, 1);
    web.MakeThread(aside, D3DXVECTOR3(3, 0, 1), D3DXVECTOR3(5, 0, 1), 3, 1, 50, 1, 1, 1);
    web.MakeThread(far, D3DXVECTOR3(-1, -2, 0), D3DXVECTOR3(-2, -1, 0), 0, 1, 50, 1, 1, 1);
    // A thread of zero length: every sample has the same angle, distance and height.
    web.MakeThread(point, D3DXVECTOR3(0, 0, 10000), D3DXVECTOR3(0, 0, 10000), 0, 1, 50, 1, 1, 1);
    // The two vectors after the ray direction bound a sector. Passing zero for both still finds
    // the hit, so callers without a sector can do so.
    const D3DXVECTOR3 o(0, 0, 0), up(0, 0, 1), none(0, 0, 0);

    D3DXVECTOR3 p;
    const float f = web.IntersectRay(o, up, none, none, above, p);
    EXPECT_NEAR(f, 0.5f, 1e-4f);
    ExpectVecNear(p, D3DXVECTOR3(0, 0, 1), 1e-3f);
    // Every sample lies outside the sector that holds the ray.
    EXPECT_EQ(web.IntersectRay(o, D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), far, p), -1.0f);
    // Flat score terms are not divided by zero: the first sample wins.
    p = D3DXVECTOR3(7, 7, 7);
    // Here 0 is a hit at the very start of the thread, while a miss is -1, so a result must be
    // tested against its sign and not as true or false.
    EXPECT_EQ(web.IntersectRay(o, up, none, none, point, p), 0.0f);
    ExpectVecNear(p, D3DXVECTOR3(0, 0, 10000));

    // The empty thread yields no hit but still counts in the numbering, so the thread overhead is
    // reported as index 2.
    const std::vector<WebThread> list = {WebThread(), aside, above, far};
    const D3DXVECTOR3 ray[3] = {up, none, none};
    int index = 99;
    EXPECT_NEAR(web.IntersectRayWithList(o, ray, list, p, index), 0.5f, 1e-4f);
    EXPECT_EQ(index, 2);
    ExpectVecNear(p, D3DXVECTOR3(0, 0, 1), 1e-3f);
    const std::vector<WebThread> nothing = {WebThread()};
    EXPECT_EQ(web.IntersectRayWithList(o, ray, nothing, p, index), -1.0f);
    // A miss overwrites the index as well, so no earlier hit is left in it.
    EXPECT_EQ(index, -1);
}

// A mesh whose first vertices are the given points (position then a normal, 24 bytes each).
ID3DXMesh *MakeOutline(const std::vector<D3DXVECTOR3> &points) {
    // Returns null when creation fails; otherwise the caller holds the reference and has to
    // release it or hand it on. The normals are filler 9s, which a reader using the wrong stride
    // would take for positions.
    ID3DXMesh *mesh = nullptr;
    if (FAILED(D3DXCreateMeshFVF(1, static_cast<DWORD>(points.size()), D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL,
                                 nullptr, &mesh)))
        return nullptr;
    BYTE *data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    for (size_t i = 0; i < points.size(); ++i) {
        const float v[6] = {points[i].x, points[i].y, points[i].z, 9, 9, 9};
        std::memcpy(data + 24 * i, v, sizeof v);
    }
    mesh->UnlockVertexBuffer();
    return mesh;
}

TEST(Cobweb, FrameFromASquareOutline) {
    // The first half of the vertices is the outline: three sides of a square in the xz plane.
    ID3DXMesh *mesh = MakeOutline({{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100},
                                   {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}});
    ASSERT_NE(mesh, nullptr);
    CCobweb web;
    // These entries shift the numbering, so the frame's nodes start at 2 and its links at 1, and
    // code that assumed they start at 0 would fail below.
    web.m_Nodes.emplace_back(D3DXVECTOR3(5, 5, 5), 1.0f, 0);  // a drop link made before the frame
    web.m_Nodes.emplace_back(D3DXVECTOR3(5, 5, 4), 1.0f, 0);
    web.m_Links.emplace_back(0, 1, 1.0f, 50.0f, 1.0f, LINK_DROP);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 2, 3);

    ASSERT_TRUE(web.InitFromModel(&world, mesh));
    EXPECT_EQ(web.m_pWorld, &world);
    ASSERT_EQ(web.m_Frame.size(), 1u);
    const WebThread &frame = web.m_Frame[0];
    ASSERT_EQ(frame.m_Nodes.size(), 4u);
    ExpectChained(web, frame);
    EXPECT_EQ(web.m_Links[0].m_iType, LINK_DROP);  // only the frame's own links are retyped
    for (const int k : frame.m_Links) EXPECT_EQ(web.m_Links[k].m_iType, LINK_FRAME);
    for (const int n : frame.m_Nodes) EXPECT_EQ(web.m_Nodes[n].m_bFixed, 1);
    // The translation does not show up here: nodes and centre stay in mesh space and the matrix is
    // only pointed to. The corners average z = 50, yet the centre is expected at 62.5, and the
    // 37.5 in the half width is what remains from there to z = 100.
    ExpectVecNear(web.m_vCentre, D3DXVECTOR3(50, 0, 62.5f));
    EXPECT_FLOAT_EQ(web.m_fHalfWidth, 37.5f / 160);
    // The outline runs along +x and then +z, and x cross z is -y. Listing the corners the other
    // way round would flip the sign.
    ExpectVecNear(web.m_vNormal, D3DXVECTOR3(0, -1, 0));
    // Node 0 sits at the origin, so the unit vector from it to the centre is simply the centre
    // normalised.
    ExpectVecNear(web.m_Nodes[frame.m_Nodes[0]].m_vOrient, UnitVector(D3DXVECTOR3(50, 0, 62.5f)));
    EXPECT_EQ(web.m_Nodes[frame.m_Nodes[1]].m_Links, (std::vector<int>{frame.m_Links[0], frame.m_Links[1]}));

    // A web that has its frame only follows the new matrix.
    D3DXMATRIX other;
    D3DXMatrixIdentity(&other);
    const size_t nodes = web.m_Nodes.size();
    EXPECT_TRUE(web.InitFromModel(&other, mesh));
    EXPECT_EQ(web.m_pWorld, &other);
    EXPECT_EQ(web.m_Nodes.size(), nodes);
    mesh->Release();
}

TEST(Cobweb, FrameNeedsAnAnchorAndFourVertices) {
    struct Case { int vertices; bool anchored; bool built; size_t frameNodes; };
    // Half the vertices, rounded down, become nodes, and a frame needs at least two: 5 gives 2,
    // while 3 gives 1 and is refused. The last row has enough vertices but is passed neither
    // matrix nor mesh.
    const Case cases[] = {{4, true, true, 2}, {5, true, true, 2}, {6, true, true, 3},
                          {3, true, false, 0}, {1, true, false, 0}, {0, true, false, 0}, {8, false, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vertices);
        std::vector<D3DXVECTOR3> pts;
        for (int i = 0; i < c.vertices; ++i) pts.emplace_back(10.0f * i, 0.0f, 5.0f * (i % 2));
        ID3DXMesh *mesh = c.vertices ? MakeOutline(pts) : nullptr;
        CCobweb web;
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        EXPECT_EQ(web.InitFromModel(c.anchored ? &world : nullptr, c.anchored ? mesh : nullptr), c.built);
        ASSERT_NE(web.m_pWorld, nullptr);  // the spider may read it either way
        EXPECT_EQ(web.m_Frame.empty(), !c.built);
        if (c.built) {
            EXPECT_EQ(web.m_Frame[0].m_Nodes.size(), c.frameNodes);
        }
        // Without a frame there are no nodes to average, so a plain division by their count would
        // leave NaN here.
        EXPECT_TRUE(std::isfinite(web.m_vCentre.x) && std::isfinite(web.m_vCentre.z));
        EXPECT_TRUE(std::isfinite(web.m_fHalfWidth));
        web.Update(0.02f);  // a web without a frame still steps
        if (mesh) mesh->Release();
    }
}

TEST(Cobweb, FrameFromTheAnchorFrameOfAModel) {
    ModelFrame frame("proto_frame");
    // The web keeps a pointer to this matrix, not a copy, so the frame has to outlive the web's
    // use of it. The pointer is set even when the call returns false for lack of a mesh.
    D3DXMatrixTranslation(&frame.m_matCombined, 0, 5, 0);
    CCobweb bare;
    EXPECT_FALSE(bare.InitFromModel(&frame));  // a frame without a mesh
    EXPECT_EQ(bare.m_pWorld, &frame.m_matCombined);
    EXPECT_FALSE(bare.InitFromModel(static_cast<ModelFrame *>(nullptr)));

    auto mesh = std::make_unique<FrameMesh>();
    mesh->m_pMesh = MakeOutline({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}, {0, 0, 0}});
    ASSERT_NE(mesh->m_pMesh, nullptr);
    // The mesh moves into the frame along with its outline, which is why this test makes no
    // Release call of its own.
    frame.AttachMesh(std::move(mesh));
    CCobweb web;
    ASSERT_TRUE(web.InitFromModel(&frame));
    EXPECT_EQ(web.m_pWorld, &frame.m_matCombined);
    ASSERT_EQ(web.m_Frame.size(), 1u);
    EXPECT_EQ(web.m_Frame[0].m_Nodes.size(), 3u);
}

TEST(Cobweb, SpinThreadStartsOnASplit) {
    CCobweb web;
    WebThread source, spun;
    web.MakeThread(source, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 0, 0), 0, 1.0f, 50.0f, 1.2f, 1, 1.0f);
    // The source is split at its middle, (2,0,0), and the spun thread begins on that very node, so
    // the two threads are joined there. The new link is 3 long, with rest 3 * 0.98 = 2.94.
    web.SpinThread(spun, source, 0.5f, D3DXVECTOR3(2, 0, -3), 0, 0.2f, 80.0f, 2.1f, 0, 0.98f);
    ASSERT_EQ(spun.m_Nodes.size(), 2u);
    ASSERT_EQ(spun.m_Links.size(), 1u);
    EXPECT_EQ(source.m_Nodes.size(), 3u);
    EXPECT_EQ(spun.m_Nodes[0], source.m_Nodes[1]);
    ExpectVecNear(web.m_Nodes[spun.m_Nodes[1]].m_vPos, D3DXVECTOR3(2, 0, -3), 0);
    EXPECT_FLOAT_EQ(web.m_Links[spun.m_Links[0]].m_fRest, 3 * 0.98f);
    EXPECT_EQ(web.m_Links[spun.m_Links[0]].m_iType, LINK_SILK);
    WebThread untouched;
    // A marker that is no valid node of this web: with an empty source there is nothing to start
    // from, and the output thread must come back untouched.
    untouched.m_Nodes = {42};
    WebThread empty;
    web.SpinThread(untouched, empty, 0.5f, D3DXVECTOR3(1, 1, 1), 0, 1, 1, 1, 0, 1);
    EXPECT_EQ(untouched.m_Nodes, std::vector<int>{42});
}

}  // namespace
