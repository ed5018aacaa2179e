// D3DX meshes in memory: vertex sizes, locking, attribute sort, adjacency and format conversion.
#include "platform/d3dx8/d3dx8mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Each size is the sum of the parts the flags name. XYZB1 with a normal and one 2D texture set is
// 12 + 4 + 12 + 8 = 36, and XYZB3 adds two more weights for 44. Bits 16 and 17 give the width of
// texture set 0, where the value 1 means three floats, so position plus set is 12 + 12 = 24.
TEST(D3DXMesh, VertexSizeOfFormats) {
    struct Case { DWORD fvf; UINT size; };
    const Case cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {0x152, 36},  // position, normal, diffuse, one 2D texture set
        {D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1, 36},
        {D3DFVF_XYZB3 | D3DFVF_NORMAL | D3DFVF_TEX1, 44},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZ | D3DFVF_TEX1 | (1u << 16), 24},  // one 3D texture set
        {D3DFVF_NORMAL, 0},                           // no position
    };
    // The hex form prints only when a case fails, so that the format can be matched against the
    // flag constants.
    for (const Case &c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

// Two triangles of a unit square, the second with attribute 0 and the first with attribute 1.
ID3DXMesh *MakeSquare(DWORD options) {
    // The caller owns the returned mesh and must release it. The checks are EXPECT rather than
    // ASSERT because ASSERT returns without a value, which a function with a result can't do.
    ID3DXMesh *mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(2, 4, options, D3DFVF_XYZ | D3DFVF_NORMAL, nullptr, &mesh), S_OK);
    BYTE *v = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(0, &v), S_OK);
    // One row is a position and a normal, six floats or 24 bytes, which is the stride of the
    // format above; the single copy relies on that match.
    const float data[4][6] = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}};
    std::memcpy(v, data, sizeof data);
    EXPECT_EQ(mesh->UnlockVertexBuffer(), S_OK);
    BYTE *ib = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(0, &ib), S_OK);
    const DWORD idx[6] = {0, 1, 2, 0, 2, 3};
    // The index width follows the creation options: 24 bytes of DWORDs with D3DXMESH_32BIT, 12
    // bytes of WORDs without it. Writing the wider type into a 16-bit buffer would run past its
    // end.
    for (int i = 0; i < 6; ++i) {
        if (options & D3DXMESH_32BIT) reinterpret_cast<DWORD *>(ib)[i] = idx[i];
        else reinterpret_cast<WORD *>(ib)[i] = WORD(idx[i]);
    }
    EXPECT_EQ(mesh->UnlockIndexBuffer(), S_OK);
    DWORD *attr = nullptr;
    EXPECT_EQ(mesh->LockAttributeBuffer(0, &attr), S_OK);
    // The attributes run against the face order, so a sort has to swap the two faces. With 0 and 1
    // in place a sort that did nothing would pass.
    attr[0] = 1;
    attr[1] = 0;
    EXPECT_EQ(mesh->UnlockAttributeBuffer(), S_OK);
    return mesh;
}

TEST(D3DXMesh, CreateLockAndCount) {
    ID3DXMesh *mesh = MakeSquare(D3DXMESH_SYSTEMMEM);
    EXPECT_EQ(mesh->GetNumFaces(), 2u);
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    EXPECT_EQ(mesh->GetOptions(), DWORD(D3DXMESH_SYSTEMMEM));
    BYTE *v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &v), S_OK);
    // The stride is 24 bytes, so vertex 1 begins at float 6.
    EXPECT_EQ(reinterpret_cast<const float *>(v)[6], 1.0f);  // x of vertex 1
    EXPECT_EQ(mesh->UnlockVertexBuffer(), S_OK);
    EXPECT_EQ(mesh->UnlockVertexBuffer(), D3DERR_INVALIDCALL);  // not locked
    DWORD n = 99;
    // A null table asks only for the number of ranges. Starting from 99 shows that the call writes
    // the count, which is 0 because nothing has sorted the mesh yet.
    EXPECT_EQ(mesh->GetAttributeTable(nullptr, &n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(mesh->Release(), 0u);

    // A non-null start value makes the later null check prove that a failed creation clears the
    // output pointer.
    ID3DXMesh *bad = reinterpret_cast<ID3DXMesh *>(1);
    // A 16-bit index reaches vertex 65535 at most, so 70000 vertices need D3DXMESH_32BIT.
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, 0, D3DFVF_XYZ, nullptr, &bad), D3DERR_INVALIDCALL);  // 16-bit indices
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_NORMAL, nullptr, &bad), D3DERR_INVALIDCALL);
}

TEST(D3DXMesh, AdjacencyAndAttributeSortFollowTheFaces) {
    // The results must not depend on the index width, so the same numbers are expected for 16-bit
    // and 32-bit indices.
    for (DWORD options : {DWORD(0), DWORD(D3DXMESH_32BIT)}) {
        ID3DXMesh *mesh = MakeSquare(options);
        DWORD adj[6];
        // Slot 3 * face + edge holds the face across that edge, and edge e runs from corner e to
        // the next one. UINT_MAX marks an edge with no neighbour.
        ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adj), S_OK);
        // Face 0 (0,1,2) meets face 1 across its edge 2->0; face 1 (0,2,3) across its edge 0->2.
        const DWORD expect[6] = {UINT_MAX, UINT_MAX, 1, 0, UINT_MAX, UINT_MAX};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(adj[i], expect[i]) << i;

        DWORD adjOut[6], remap[2];
        ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adj, adjOut, remap, nullptr), S_OK);
        // The two faces trade places, so this remap reads the same from new to old as from old to
        // new.
        EXPECT_EQ(remap[0], 1u);
        EXPECT_EQ(remap[1], 0u);
        // New face 0 is the old face 1, whose edge 0 now meets face 1, so slot 0 is 1. New face 1
        // is the old face 0, whose edge 2 meets face 0, so slot 5 is 0.
        const DWORD expectOut[6] = {1, UINT_MAX, UINT_MAX, UINT_MAX, UINT_MAX, 0};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(adjOut[i], expectOut[i]) << i;
        D3DXATTRIBUTERANGE table[4];
        // On the way in this is the room in the table, on the way out the number of ranges.
        DWORD n = 4;
        ASSERT_EQ(mesh->GetAttributeTable(table, &n), S_OK);
        ASSERT_EQ(n, 2u);
        EXPECT_EQ(table[0].AttribId, 0u);
        EXPECT_EQ(table[0].FaceStart, 0u);
        EXPECT_EQ(table[0].FaceCount, 1u);
        EXPECT_EQ(table[1].AttribId, 1u);
        EXPECT_EQ(table[1].FaceStart, 1u);
        EXPECT_EQ(table[1].VertexStart, 0u);
        // The face with attribute 1 still uses vertices 0, 1 and 2, so the sort has left the
        // vertices in place. Renumbering by first use would make it (0,3,1), a span of four.
        EXPECT_EQ(table[1].VertexCount, 3u);
        mesh->Release();
    }
}

TEST(D3DXMesh, CompactingOrdersVerticesByFirstUse) {
    ID3DXMesh *mesh = MakeSquare(0);
    ID3DXMesh *opt = nullptr;
    ID3DXBuffer *vremap = nullptr;
    ASSERT_EQ(mesh->Optimize(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, &vremap, &opt), S_OK);
    // Sorted faces: (0,2,3) then (0,1,2): vertices by first use 0, 2, 3, 1.
    const DWORD *r = static_cast<const DWORD *>(vremap->GetBufferPointer());
    ASSERT_EQ(vremap->GetBufferSize(), 16u);
    // Entry i names the old vertex now at place i. The opposite direction would read 0, 3, 1, 2,
    // so the values also pin which way the table goes.
    const DWORD expect[4] = {0, 2, 3, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], expect[i]);
    BYTE *ib = nullptr;
    ASSERT_EQ(opt->LockIndexBuffer(D3DLOCK_READONLY, &ib), S_OK);
    const WORD *w = reinterpret_cast<const WORD *>(ib);
    // Old vertices 0, 2, 3, 1 become 0, 1, 2, 3, so face (0,2,3) turns into (0,1,2) and face
    // (0,1,2) into (0,3,1).
    const WORD expectIdx[6] = {0, 1, 2, 0, 3, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i], expectIdx[i]);
    opt->UnlockIndexBuffer();
    vremap->Release();
    opt->Release();
    mesh->Release();
}

TEST(D3DXMesh, CloneConvertsTheVertexFormat) {
    ID3DXMesh *mesh = MakeSquare(0);
    ID3DXMesh *clone = nullptr;
    // The fields lie in FVF order: position at byte 0, weight at 12, normal at 16, diffuse at 28
    // and texture coordinates at 32, for a stride of 40. The source has only position and normal,
    // so the others need default values.
    const DWORD fvf = D3DFVF_XYZB1 | D3DFVF_DIFFUSE | D3DFVF_NORMAL | D3DFVF_TEX1;
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_32BIT, fvf, nullptr, &clone), S_OK);
    EXPECT_EQ(clone->GetFVF(), fvf);
    BYTE *v = nullptr;
    ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, &v), S_OK);
    // Vertex 2 is at (1,1,0), which tells x and y apart from a zeroed field.
    const BYTE *v2 = v + 2 * D3DXGetFVFVertexSize(fvf);
    float f[9];
    std::memcpy(f, v2, sizeof f);
    EXPECT_EQ(f[0], 1.0f);  // x, y, z
    EXPECT_EQ(f[1], 1.0f);
    EXPECT_EQ(f[3], 0.0f);  // new blend weight
    EXPECT_EQ(f[6], 1.0f);  // normal z
    DWORD diffuse;
    std::memcpy(&diffuse, v2 + 28, 4);
    // A colour the source doesn't have comes out as opaque white.
    EXPECT_EQ(diffuse, 0xffffffffu);
    clone->UnlockVertexBuffer();
    BYTE *ib = nullptr;
    ASSERT_EQ(clone->LockIndexBuffer(D3DLOCK_READONLY, &ib), S_OK);
    // The source has 16-bit indices and the clone 32-bit ones, so they must be widened one by one.
    // The last corner of face (0,2,3) is 3.
    EXPECT_EQ(reinterpret_cast<const DWORD *>(ib)[5], 3u);
    clone->UnlockIndexBuffer();
    clone->Release();
    mesh->Release();
}

}  // namespace

namespace {

// Vertices fetched per triangle through a 16-entry first-in first-out cache.
float MissRatio(ID3DXMesh *mesh) {
    // The indices are read as WORDs, so the mesh must have been created without D3DXMESH_32BIT.
    // The result is 3 when no corner finds its vertex in the cache.
    BYTE *ib = nullptr;
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
    const WORD *idx = reinterpret_cast<const WORD *>(ib);
    std::vector<WORD> fifo;
    int misses = 0;
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i) {
        // A hit doesn't move the vertex to the back; that would make the cache least-recently-used
        // and change the ratio.
        if (std::find(fifo.begin(), fifo.end(), idx[i]) != fifo.end()) continue;
        ++misses;
        fifo.push_back(idx[i]);
        if (fifo.size() > 16) fifo.erase(fifo.begin());
    }
    mesh->UnlockIndexBuffer();
    return float(misses) / float(mesh->GetNumFaces());
}

TEST(D3DXMesh, VertexCacheOrderCutsCacheMissesOfAShuffledGrid) {
    const int n = 24;  // vertices per side
    // 24 vertices per side give 576 vertices and 2 * 23 * 23 = 1058 faces, far more than 16 cache
    // entries can hold.
    const DWORD faces = 2 * (n - 1) * (n - 1);
    ID3DXMesh *mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(faces, n * n, 0, D3DFVF_XYZ, nullptr, &mesh), S_OK);
    BYTE *v = nullptr, *ib = nullptr;
    mesh->LockVertexBuffer(0, &v);
    for (int i = 0; i < n * n; ++i) {
        const float p[3] = {float(i % n), float(i / n), 0};
        std::memcpy(v + 12 * i, p, 12);
    }
    mesh->UnlockVertexBuffer();
    std::vector<std::array<WORD, 3>> tris;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            // Each cell is split along one diagonal: cell 0 gives (0,1,24) and (1,25,24), which
            // share vertices 1 and 24.
            const WORD a = WORD(y * n + x);
            tris.push_back({a, WORD(a + 1), WORD(a + n)});
            tris.push_back({WORD(a + 1), WORD(a + n + 1), WORD(a + n)});
        }
    // A hand-written generator gives the same order with every standard library, so the thresholds
    // below meet the same input. The high bits are used because the low bits of such a generator
    // repeat quickly.
    uint32_t seed = 7;  // a fixed shuffle
    for (size_t i = tris.size() - 1; i > 0; --i) {
        seed = seed * 214013u + 2531011u;
        std::swap(tris[i], tris[(seed >> 16) % (i + 1)]);
    }
    mesh->LockIndexBuffer(0, &ib);
    // Three WORDs are 6 bytes, the size of one face in a 16-bit index buffer.
    std::memcpy(ib, tris.data(), tris.size() * 6);
    mesh->UnlockIndexBuffer();
    const float before = MissRatio(mesh);
    // The size repeats the face count for n = 24 and must change with n.
    DWORD remap[2 * 23 * 23];
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, remap, nullptr), S_OK);
    const float after = MissRatio(mesh);
    EXPECT_GT(before, 1.5f);
    EXPECT_LT(after, 0.9f);
    // Every face is still there once.
    std::vector<int> seen(faces, 0);
    // A lower ratio would mean nothing if faces were dropped or doubled, so the remap has to be a
    // permutation.
    for (DWORD f = 0; f < faces; ++f) ++seen[remap[f]];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), long(faces));
    mesh->Release();
}

}  // namespace
