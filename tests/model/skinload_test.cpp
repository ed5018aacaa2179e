// Loading meshes from .x data: vertex order kept, fans, duplicates after the originals, materials,
// skin weights, refusals of bad ids; and the blended mesh made from the skin.
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/dxfile/dxfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds what a load hands out and releases it at the end of the test, including when an ASSERT
// leaves the test early. The result starts as E_FAIL, so a load that stops before the D3DX call
// can't read as a success.
struct Loaded {
    HRESULT hr = E_FAIL;
    ID3DXSkinMesh *skin = nullptr;
    ID3DXBuffer *adjacency = nullptr, *materials = nullptr, *names = nullptr, *offsets = nullptr;
    DWORD numMaterials = 0;
    ~Loaded() {
        for (ID3DXBuffer *b : {adjacency, materials, names, offsets})
            if (b) b->Release();
        if (skin) skin->Release();
    }
};

// Loads the first top-level object of the text, which must be a Mesh.
void Load(const std::string &meshText, Loaded &out) {
    // The header declares the text form with 32-bit floats. The load structure below only points
    // into this string, so it has to live until the enumerator is released.
    const std::string text = "xof 0303txt 0032\n" + meshText;
    IDirectXFile *file = nullptr;
    // A failed ASSERT in this helper returns only from the helper, not from the test that called
    // it, which is why callers go on to check hr.
    ASSERT_EQ(DirectXFileCreate(&file), DXFILE_OK);
    IDirectXFileEnumObject *en = nullptr;
    DXFILELOADMEMORY mem{const_cast<char *>(text.data()), DWORD(text.size())};
    ASSERT_EQ(file->CreateEnumObject(&mem, DXFILELOAD_FROMMEMORY, &en), DXFILE_OK) << file->GetLastErrorText();
    IDirectXFileData *mesh = nullptr;
    ASSERT_EQ(en->GetNextDataObject(&mesh), DXFILE_OK);
    // The result is stored rather than asserted, so that the refusal cases can use the same
    // helper.
    out.hr = D3DXLoadSkinMeshFromXof(mesh, 0, nullptr, &out.adjacency, &out.materials, &out.numMaterials, &out.names,
                                     &out.offsets, &out.skin);
    // The tests read the buffers and the skin after these releases, so the results must stand on
    // their own without the parsed data.
    mesh->Release();
    en->Release();
    file->Release();
}

std::vector<float> Positions(ID3DXMesh *m) {
    BYTE *v = nullptr;
    EXPECT_EQ(m->LockVertexBuffer(D3DLOCK_READONLY, &v), S_OK);
    // The stride comes from the mesh's own format, because loaded meshes differ in whether they
    // have normals and texture coordinates. The position is at the start of the vertex in each of
    // them.
    const UINT stride = D3DXGetFVFVertexSize(m->GetFVF());
    std::vector<float> out;
    for (DWORD i = 0; i < m->GetNumVertices(); ++i) {
        const float *p = reinterpret_cast<const float *>(v + i * stride);
        out.insert(out.end(), p, p + 3);
    }
    m->UnlockVertexBuffer();
    return out;
}

// A square as one four-sided polygon plus a triangle, with a normal per face (so the shared
// vertices 0 and 2 need a second normal), texture coordinates and two materials.
const char kSquare[] = R"(Mesh {
 5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;2;2;;
 2; 4;0,1,2,3;, 3;2,4,0;;
 MeshNormals { 2; 0;0;1;, 1;0;0;; 2; 4;0,0,0,0;, 3;1,1,1;; }
 MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.5;; }
 MeshMaterialList { 2; 2; 1, 0;;
   Material { 1;0;0;1;; 8; 1;1;1;; 0;0;0;; TextureFilename { "bark.jpg"; } }
   Material { 0;1;0;1;; 2; 0;0;0;; 0;0;0;; }
 }
 SkinWeights { "boneA"; 3; 0, 1, 4; 1.0, 1.0, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 SkinWeights { "boneB"; 2; 4, 2; 0.5, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }
})";

// A file vertex keeps its number for the first normal it is used with, and another normal makes a
// copy at the end. The square takes vertices 0 to 3 with normal 0. The triangle (2,4,0) has normal
// 1: vertex 2 becomes 5, vertex 4 is still unused and stays, and vertex 0 becomes 6.
TEST(SkinLoad, KeepsTheFileVertexOrderAndAppendsDuplicates) {
    Loaded l;
    Load(kSquare, l);
    ASSERT_EQ(l.hr, S_OK);
    ID3DXMesh *mesh = nullptr;
    ASSERT_EQ(l.skin->GetOriginalMesh(&mesh), S_OK);
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    ASSERT_EQ(mesh->GetNumVertices(), 7u);  // 5 from the file, then vertex 2 and vertex 0 again
    ASSERT_EQ(mesh->GetNumFaces(), 3u);     // the square as a fan of two, and the triangle
    const std::vector<float> p = Positions(mesh);
    const float expect[7][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}, {1, 1, 0}, {0, 0, 0}};
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[i * 3 + k], expect[i][k]) << i;
    BYTE *ib = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib), S_OK);
    const WORD *idx = reinterpret_cast<const WORD *>(ib);
    // The square (0,1,2,3) fans out from its first corner into (0,1,2) and (0,2,3).
    const WORD expectIdx[9] = {0, 1, 2, 0, 2, 3, 5, 4, 6};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(idx[i], expectIdx[i]) << i;
    mesh->UnlockIndexBuffer();
    DWORD *attr = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr), S_OK);
    // Both halves of the square inherit its material id 1 from the list "1, 0", and the triangle
    // gets 0. Faces stay in file order here; they are not sorted by material.
    EXPECT_EQ(attr[0], 1u);
    EXPECT_EQ(attr[1], 1u);
    EXPECT_EQ(attr[2], 0u);
    mesh->UnlockAttributeBuffer();
    // The copy of vertex 2 carries the triangle's normal and vertex 2's texture coordinates.
    BYTE *v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &v), S_OK);
    // The stride is 12 + 12 + 8 = 32 bytes, so this is vertex 5, with its normal at float 3 and
    // its texture coordinates at float 6.
    const float *dup = reinterpret_cast<const float *>(v + 5 * 32);
    EXPECT_EQ(dup[3], 1.0f);
    EXPECT_EQ(dup[5], 0.0f);
    EXPECT_EQ(dup[6], 1.0f);
    EXPECT_EQ(dup[7], 1.0f);
    mesh->UnlockVertexBuffer();
    mesh->Release();

    // Adjacency: the two halves of the square meet, and the triangle meets the square's diagonal.
    ASSERT_NE(l.adjacency, nullptr);
    // Three faces with three edges of 4 bytes each.
    ASSERT_EQ(l.adjacency->GetBufferSize(), 36u);
    const DWORD *adj = static_cast<const DWORD *>(l.adjacency->GetBufferPointer());
    // Edge 2 of face 0 runs from 2 to 0 and edge 0 of face 1 from 0 to 2, so slots 2 and 3 name
    // each other's face.
    EXPECT_EQ(adj[2], 1u);
    EXPECT_EQ(adj[3], 0u);

    ASSERT_EQ(l.numMaterials, 2u);
    const D3DXMATERIAL *m = static_cast<const D3DXMATERIAL *>(l.materials->GetBufferPointer());
    EXPECT_EQ(m[0].MatD3D.Diffuse.r, 1.0f);
    EXPECT_EQ(m[0].MatD3D.Power, 8.0f);
    EXPECT_STREQ(m[0].pTextureFilename, "bark.jpg");
    // A material without a TextureFilename gets a null pointer, not an empty string.
    EXPECT_EQ(m[1].pTextureFilename, nullptr);

    ASSERT_EQ(l.skin->GetNumBones(), 2u);
    // The buffer begins with one string pointer per bone, in the order of the SkinWeights blocks;
    // the offset matrices follow the same order.
    const char *const *names = static_cast<const char *const *>(l.names->GetBufferPointer());
    EXPECT_STREQ(names[0], "boneA");
    EXPECT_STREQ(names[1], "boneB");
    // The 5 is the thirteenth number of boneB's matrix, the first of its fourth row, where a
    // row-vector matrix keeps the x translation.
    EXPECT_EQ(static_cast<const D3DXMATRIX *>(l.offsets->GetBufferPointer())[1]._41, 5.0f);
    // The duplicates of vertices 0 and 2 move with their originals.
    ASSERT_EQ(l.skin->GetNumBoneInfluences(0), 4u);
    ASSERT_EQ(l.skin->GetNumBoneInfluences(1), 3u);
    DWORD verts[4];
    float weights[4];
    ASSERT_EQ(l.skin->GetBoneInfluence(1, verts, weights), S_OK);
    // The listed vertices come first and the copy after them, with the weight of its original.
    EXPECT_EQ(verts[2], 5u);
    EXPECT_EQ(weights[2], 1.0f);
}

// Each mesh breaks one rule, for example index 3 with three vertices, or two texture coordinates
// for three vertices. A refusal must leave the outputs null, even where the positions and faces
// before the bad part were good.
TEST(SkinLoad, RefusesBadIdsAndCounts) {
    struct Case { const char *what; std::string mesh; };
    const Case cases[] = {
        {"material id out of range", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"face index past the vertices", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"},
        {"skin vertex past the vertices", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"b\"; 1; 7; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"},
        {"negative skin weight", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"b\"; 1; 0; -1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"},
        {"normal faces that do not match", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 2;0,0;; } }"},
        {"normal index out of range", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"},
        {"texture coordinates per other count", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
        {"no vertices", "Mesh { 0;; 0;; }"},
    };
    for (const Case &c : cases) {
        Loaded l;
        Load(c.mesh, l);
        EXPECT_TRUE(FAILED(l.hr)) << c.what;
        EXPECT_EQ(l.skin, nullptr) << c.what;
        EXPECT_EQ(l.materials, nullptr) << c.what;
        EXPECT_EQ(l.adjacency, nullptr) << c.what;
    }
}

TEST(SkinLoad, MeshWithoutMaterialsOrBones) {
    Loaded l;
    Load("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", l);
    ASSERT_EQ(l.hr, S_OK);
    EXPECT_EQ(l.numMaterials, 0u);
    // With nothing to hold, the buffer pointers stay null rather than pointing to empty buffers,
    // so a caller has to test them before use.
    EXPECT_EQ(l.materials, nullptr);
    EXPECT_EQ(l.names, nullptr);
    EXPECT_EQ(l.skin->GetNumBones(), 0u);
    // The format has only what the data supplies: no normals are made up for a mesh without them.
    EXPECT_EQ(l.skin->GetFVF(), DWORD(D3DFVF_XYZ));
}

TEST(SkinLoad, BlendedMeshHasDisjointCombinations) {
    Loaded l;
    Load(kSquare, l);
    ASSERT_EQ(l.hr, S_OK);
    const DWORD *adjIn = static_cast<const DWORD *>(l.adjacency->GetBufferPointer());
    // One slot per edge, three faces by three edges; the conversion adds no faces.
    DWORD adjOut[9], numCombos = 0;
    ID3DXBuffer *combos = nullptr;
    ID3DXMesh *blended = nullptr;
    ASSERT_EQ(l.skin->ConvertToBlendedMesh(0, adjIn, adjOut, &numCombos, &combos, nullptr, nullptr, &blended), S_OK);
    // Face 0 (0,1,2) uses both bones, so two matrices per face: XYZB1.
    EXPECT_EQ(blended->GetFVF() & D3DFVF_POSITION_MASK, DWORD(D3DFVF_XYZB1));
    // Only the position part of the format changes; the normal and the texture coordinates must
    // come through the conversion.
    EXPECT_EQ(blended->GetFVF() & ~DWORD(D3DFVF_POSITION_MASK), DWORD(D3DFVF_NORMAL | D3DFVF_TEX1));
    ASSERT_EQ(numCombos, 2u);  // one per material
    const D3DXBONECOMBINATION *c = static_cast<const D3DXBONECOMBINATION *>(combos->GetBufferPointer());
    // Combinations follow the material order, so the triangle, last in the file, comes first here
    // and the two halves of the square move to faces 1 and 2.
    EXPECT_EQ(c[0].AttribId, 0u);  // the triangle
    EXPECT_EQ(c[0].FaceCount, 1u);
    EXPECT_EQ(c[1].AttribId, 1u);
    EXPECT_EQ(c[1].FaceStart, 1u);
    EXPECT_EQ(c[1].FaceCount, 2u);
    // The vertex ranges meet without overlapping. A stored weight only makes sense with the bones
    // of its own combination, so two combinations can't share a vertex.
    EXPECT_EQ(c[0].VertexStart + c[0].VertexCount, c[1].VertexStart);
    EXPECT_EQ(c[1].VertexStart + c[1].VertexCount, blended->GetNumVertices());
    // Slot 0 is the bone whose weight is stored; the last bone gets what is left up to 1. Here
    // boneA's weight is stored and boneB has 1 minus it.
    EXPECT_EQ(c[1].BoneId[0], 0u);
    EXPECT_EQ(c[1].BoneId[1], 1u);
    D3DXATTRIBUTERANGE table[4];
    DWORD n = 4;
    ASSERT_EQ(blended->GetAttributeTable(table, &n), S_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].VertexStart, c[1].VertexStart);
    // Every vertex's stored weight is that of the combination's first bone; vertex 4 of the file
    // is shared half and half.
    BYTE *v = nullptr;
    ASSERT_EQ(blended->LockVertexBuffer(D3DLOCK_READONLY, &v), S_OK);
    const UINT stride = D3DXGetFVFVertexSize(blended->GetFVF());
    // The checks in the loop run only for matching positions, so this flag shows that the
    // half-weighted vertex was really met.
    bool sawHalf = false;
    for (DWORD i = 0; i < blended->GetNumVertices(); ++i) {
        const float *p = reinterpret_cast<const float *>(v + i * stride);
        // Only vertex 4 has x = 2, and its weight is 0.5 whichever bone comes first.
        if (p[0] == 2.0f) {
            EXPECT_FLOAT_EQ(p[3], 0.5f);
            sawHalf = true;
        }
        if (p[0] == 1.0f && p[1] == 0.0f) {
            EXPECT_EQ(p[3], 1.0f);  // vertex 1: boneA only
        }
        if (p[0] == 0.0f && p[1] == 1.0f) {
            EXPECT_EQ(p[3], 1.0f);  // vertex 3 has no weights: it follows the first bone alone
        }
        // The position (1,1,0) also belongs to the copy in the triangle, whose bone order isn't
        // checked here, so the test is limited to the square's range. A stored 0 leaves boneB with
        // the full weight.
        if (p[0] == 1.0f && p[1] == 1.0f && i >= c[1].VertexStart) {
            EXPECT_EQ(p[3], 0.0f);  // vertex 2: boneB only
        }
    }
    EXPECT_TRUE(sawHalf);
    blended->UnlockVertexBuffer();
    combos->Release();
    blended->Release();
}

}  // namespace
