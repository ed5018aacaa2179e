// The animated model: frame tree and lookups, bounding sphere, animation keys and sets, and
// drawing plain and skinned meshes through the device (offscreen).
#include "scene/AnimatedModel.h"

#include "tests/d3d8/D3D8Fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const char kIdentity[] = "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1";

std::string Translation(float x, float y, float z) {
    return "1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + ",1";
}

// A triangle mesh; with corner at the origin the first vertex does not count for the sphere.
std::string Triangle(float s, bool originCorner = false) {
    const std::string a = originCorner ? "0;0;0;" : std::to_string(s) + ";" + std::to_string(s) + ";0;";
    return "Mesh { 3; " + a + ", " + std::to_string(s) + ";0;0;, 0;" + std::to_string(s) + ";0;; 1; 3;0,1,2;; }";
}

// Frames: root children A (then, newest first, C, B), with a second "dup" under A before the top one.
std::string TreeFile() {
    return std::string("xof 0303txt 0032\n") +
           "Frame A { Frame dup { Frame Inner { } } " + Triangle(2) + " }\n"
           "Frame B { Frame big_tree_trunk { " + Triangle(4, true) + " } Frame tree_empty { } }\n"
           "Frame C { Frame dup { } Frame Tree_upper { " + Triangle(1) + " } }\n";
}

struct Model {
    CAnimatedModel model{"test.x"};
    HRESULT Parse(const std::string &text) { return model.ParseXFile(text.data(), DWORD(text.size())); }
};

TEST(AnimatedModel, FrameOrderAndLookup) {
    Model m;
    ASSERT_EQ(m.Parse(TreeFile()), S_OK) << m.model.GetLastErrorText();
    ModelFrame *root = m.model.GetHierarchy()->m_pRoot.get();
    // Children run: the first attached, then the others newest first.
    ASSERT_NE(root->m_pChild, nullptr);
    EXPECT_STREQ(root->m_pChild->m_szName.get(), "A");
    EXPECT_STREQ(root->m_pChild->m_pSibling->m_szName.get(), "C");
    EXPECT_STREQ(root->m_pChild->m_pSibling->m_pSibling->m_szName.get(), "B");
    // First match depth-first with children before siblings: the "dup" under A.
    ModelFrame *dup = m.model.LookupFrame("dup");
    ASSERT_NE(dup, nullptr);
    EXPECT_NE(dup->m_pChild, nullptr);  // the one holding Inner
    EXPECT_EQ(m.model.LookupFrame("Dup"), nullptr);  // case-sensitive
    EXPECT_EQ(m.model.LookupFrame("nothing"), nullptr);
    EXPECT_NE(m.model.LookupFrameMesh("A"), nullptr);
    EXPECT_EQ(m.model.LookupFrameMesh("B"), nullptr);  // a frame without a mesh

    std::vector<ID3DXMesh *> meshes;
    std::vector<D3DXMATRIX *> matrices;
    // "tree" anywhere in the name, case-sensitive, frames with a mesh only.
    EXPECT_EQ(m.model.CollectFrameMeshes("tree", meshes, matrices), 1u);
    EXPECT_EQ(meshes[0], m.model.LookupFrameMesh("big_tree_trunk"));
    EXPECT_EQ(matrices[0], &m.model.LookupFrame("big_tree_trunk")->m_matCombined);
}

TEST(AnimatedModel, LoadingTwiceLeavesOneHierarchy) {
    Model m;
    ASSERT_EQ(m.Parse(TreeFile()), S_OK);
    ModelFrame *first = m.model.LookupFrame("A");
    ASSERT_EQ(m.Parse("xof 0303txt 0032\nFrame Other { " + Triangle(1) + " }\n"), S_OK);
    EXPECT_EQ(m.model.GetHierarchy()->m_pNext, nullptr);
    EXPECT_EQ(m.model.LookupFrame("A"), nullptr);
    EXPECT_NE(m.model.LookupFrame("Other"), nullptr);
    (void)first;
    // A file that does not parse keeps the tree in place and says where it broke.
    EXPECT_TRUE(FAILED(m.Parse("xof 0303txt 0032\nFrame Broken {\n Mesh { 3; 1;2;\n")));
    EXPECT_NE(m.model.LookupFrame("Other"), nullptr);
    EXPECT_NE(std::string(m.model.GetLastErrorText()).find("line 4"), std::string::npos) << m.model.GetLastErrorText();
    // So does a too-short file name.
    CAnimatedModel unnamed("x");
    const std::string text = TreeFile();
    EXPECT_EQ(unnamed.ParseXFile(text.data(), DWORD(text.size())), E_FAIL);
    EXPECT_EQ(unnamed.GetRadius(), 0.0f);
}

TEST(AnimatedModel, BoundingSphereIgnoresOriginVerticesAndCentresTheModel) {
    struct Case { std::string file; D3DXVECTOR3 centre; float radius; };
    const Case cases[] = {
        // Vertices (1,0,0), (0,1,0) and (1,1,0) moved by (10,0,0): centre (10.667, 0.667, 0).
        {"xof 0303txt 0032\nFrame F { FrameTransformMatrix { " + Translation(10, 0, 0) + ";; } " + Triangle(1) + " }\n",
         {32.0f / 3, 2.0f / 3, 0}, std::sqrt(5.0f) / 3},
        // Only (4,0,0) and (0,4,0) count: centre (2,2,0).
        {"xof 0303txt 0032\nFrame F { " + Triangle(4, true) + " }\n", {2, 2, 0}, std::sqrt(8.0f)},
        // Every vertex at the origin: centre 0, radius 0.
        {"xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;0;0;, 0;0;0;; 1; 3;0,1,2;; }\n", {0, 0, 0}, 0},
    };
    for (const Case &c : cases) {
        Model m;
        ASSERT_EQ(m.Parse(c.file), S_OK);
        const ModelHierarchy *h = m.model.GetHierarchy();
        EXPECT_NEAR(h->m_vCenter.x, c.centre.x, 1e-5f);
        EXPECT_NEAR(h->m_vCenter.y, c.centre.y, 1e-5f);
        EXPECT_NEAR(m.model.GetRadius(), c.radius, 1e-5f);
        EXPECT_EQ(h->m_pRoot->m_matLocal._41, -h->m_vCenter.x);
        EXPECT_EQ(h->m_pRoot->m_matInitialLocal._42, -h->m_vCenter.y);
    }
}

TEST(AnimatedModel, PlainMeshKeepsTheFileVertexOrder) {
    Model m;
    ASSERT_EQ(m.Parse("xof 0303txt 0032\nFrame proto_frame { Mesh { 5; 5;0;0;, 4;0;0;, 3;0;0;, 2;0;0;, 1;0;0;;"
                      " 2; 3;0,1,2;, 3;2,3,4;; MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 3;0,0,0;, 3;1,1,1;; } } }\n"),
              S_OK);
    ID3DXMesh *mesh = m.model.LookupFrameMesh("proto_frame");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetNumVertices(), 6u);  // vertex 2 once more, after the file's five
    BYTE *v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &v), S_OK);
    const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reinterpret_cast<const float *>(v + i * stride)[0], float(5 - i));
    EXPECT_EQ(reinterpret_cast<const float *>(v + 5 * stride)[0], 3.0f);
    mesh->UnlockVertexBuffer();
    // Without materials: the grey default, drawn as one subset.
    const FrameMesh *fm = m.model.LookupFrame("proto_frame")->m_pMeshes.get();
    ASSERT_EQ(fm->m_Materials.size(), 1u);
    EXPECT_EQ(fm->m_dwMaterialCount, 0u);
    EXPECT_EQ(fm->m_dwSubsetCount, 1u);
    EXPECT_EQ(fm->m_Materials[0].Diffuse.r, 0.5f);
    EXPECT_EQ(fm->m_Materials[0].Diffuse.a, 0.0f);
    EXPECT_EQ(fm->m_Materials[0].Specular.g, 0.5f);
    EXPECT_EQ(fm->m_Textures[0], nullptr);
}

// A file with an animated frame "Arm" and a set "swing" holding the given key blocks.
std::string AnimFile(const std::string &keys) {
    return std::string("xof 0303txt 0032\nFrame Arm { FrameTransformMatrix { ") + Translation(7, 8, 9) + ";; } " +
           Triangle(1) + " }\nAnimationSet swing { Animation { { Arm } " + keys + " } }\n";
}

TEST(AnimatedModel, BadKeyBlocksEndTheirAnimationButNotTheModel) {
    const char *blocks[] = {
        "AnimationKey { 3; 1; 0; 3; 1,2,3;;; }",                           // unknown key type
        "AnimationKey { 0; 0;; }",                                         // empty track
        "AnimationKey { 2; 2; 100; 3; 1,2,3;;, 50; 3; 1,2,3;;; }",         // unsorted times
        "AnimationKey { 2; 1; 0; 2; 1,2;;; }",                             // too few values for a position
        "AnimationKey { 2; 1; 0; 3; 1,2,3;;; } AnimationKey { 2; 1; 0; 3; 1,2,3;;; }",  // the same type twice
    };
    for (const char *b : blocks) {
        Model m;
        ASSERT_EQ(m.Parse(AnimFile(b)), S_OK) << b << ": " << m.model.GetLastErrorText();
        EXPECT_NE(m.model.LookupFrame("Arm"), nullptr);
        ASSERT_EQ(m.model.GetAnimationSetCount(), 1);
        const ModelFrame *anim = m.model.GetHierarchy()->m_pAnimationFrames;
        ASSERT_NE(anim, nullptr);
        EXPECT_TRUE(anim->m_RotationKeys.empty() && anim->m_MatrixKeys.empty()) << b;
        if (std::string(b).find("twice") == std::string::npos) {
            EXPECT_TRUE(anim->m_PositionKeys.size() <= 1) << b;
        }
    }
}

TEST(AnimatedModel, LoopsAreCountedAndTimeStaysInOnePeriod) {
    Model m;
    ASSERT_EQ(m.Parse(AnimFile("AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 4800; 4; 0,0,0,1;;; }")), S_OK);
    AnimState s;
    m.model.StartAnimation("swing", s, 3);
    EXPECT_EQ(s.m_iSet, 0);
    EXPECT_EQ(s.m_fPeriod, 4800.0f);
    int steps = 0;
    while (s.m_iSet >= 0 && steps < 100) {
        s.Advance(0.25f);
        ++steps;
        EXPECT_LT(s.m_fTime, s.m_fPeriod);
    }
    EXPECT_EQ(steps, 12);  // the step that crosses 3 × 4800 ticks: 3 seconds
    // Starting the set that already plays changes nothing.
    AnimState t;
    m.model.StartAnimation("swing", t, 5);
    t.Advance(0.1f);
    m.model.StartAnimation("swing", t, 9);
    EXPECT_EQ(t.m_iLoops, 5);
    EXPECT_NEAR(t.m_fTime, 480.0f, 1e-3f);
    // Hours of frames keep the time exact within the period.
    for (int i = 0; i < 60 * 60 * 60; ++i) t.Advance(1.0f / 60);
    EXPECT_GE(t.m_fTime, 0.0f);
    EXPECT_LT(t.m_fTime, 4800.0f);
    EXPECT_EQ(t.m_iSet, -1);  // its five loops are long over
}

TEST(AnimatedModel, KeySearchAndInterpolation) {
    Model m;
    ASSERT_EQ(m.Parse(AnimFile("AnimationKey { 2; 3; 1000; 3; 0,0,0;;, 2000; 3; 10,0,0;;, 3000; 3; 10,20,0;;; }"
                               "AnimationKey { 0; 1; 0; 4; 1,0,0,0;;; }")),
              S_OK);
    ModelFrame *arm = m.model.LookupFrame("Arm");
    ModelFrame *anim = m.model.GetHierarchy()->m_pAnimationFrames;
    struct Case { float t; float x, y; };
    const Case cases[] = {
        {0, 0, 0},        // before the first key: its value
        {1500, 5, 0},     // between
        {1999, 9.99f, 0}, // just below a key
        {2500, 10, 10},
        {3500, 10, 20},   // after the last key: held (the period is longer)
    };
    for (const Case &c : cases) {
        anim->ApplyKeys(c.t, 10000);
        EXPECT_NEAR(arm->m_matLocal._41, c.x, 1e-3f) << c.t;
        EXPECT_NEAR(arm->m_matLocal._42, c.y, 1e-3f) << c.t;
    }
}

TEST(AnimatedModel, MatrixKeysSwitchAtHalfAndRotationsAreConjugated) {
    Model m;
    ASSERT_EQ(m.Parse(AnimFile("AnimationKey { 4; 2; 0; 16; " + Translation(1, 0, 0) + ";;, 100; 16; " +
                               Translation(2, 0, 0) + ";;; }")),
              S_OK);
    ModelFrame *arm = m.model.LookupFrame("Arm");
    ModelFrame *anim = m.model.GetHierarchy()->m_pAnimationFrames;
    anim->ApplyKeys(50, 1000);  // fraction exactly 0.5: the earlier key
    EXPECT_EQ(arm->m_matLocal._41, 1.0f);
    anim->ApplyKeys(51, 1000);
    EXPECT_EQ(arm->m_matLocal._41, 2.0f);

    // A quarter turn about z stored as (w, x, y, z) = (cos 45°, 0, 0, sin 45°) is applied conjugated:
    // the x axis goes to -y, and the translation comes from the initial matrix.
    Model r;
    const float h = std::sqrt(0.5f);
    ASSERT_EQ(r.Parse(AnimFile("AnimationKey { 0; 1; 0; 4; " + std::to_string(h) + ",0,0," + std::to_string(h) + ";;; }")),
              S_OK);
    ModelFrame *rarm = r.model.LookupFrame("Arm");
    r.model.GetHierarchy()->m_pAnimationFrames->ApplyKeys(0, 0);  // no length: the first keys hold
    D3DXVECTOR3 x(1, 0, 0), out;
    D3DXVec3TransformNormal(&out, &x, &rarm->m_matLocal);
    EXPECT_NEAR(out.x, 0, 1e-5f);
    EXPECT_NEAR(out.y, -1, 1e-5f);
    EXPECT_EQ(rarm->m_matLocal._41, 7.0f);
    EXPECT_EQ(rarm->m_matLocal._43, 9.0f);
    EXPECT_TRUE(std::isfinite(rarm->m_matLocal._11));
    // Its set has no length; advancing holds the first keys and never makes a NaN.
    AnimState s;
    r.model.StartAnimation("swing", s, 2);
    EXPECT_EQ(s.m_fPeriod, 0.0f);
    r.model.ApplyAnimState(s);
    for (int i = 0; i < 10; ++i) r.model.Advance(0.5f);
    EXPECT_TRUE(std::isfinite(rarm->m_matLocal._12));
    EXPECT_NEAR(rarm->m_matLocal._12, -1.0f, 1e-5f);
}

TEST(AnimatedModel, SetsByNameAndUnloadForgetsThem) {
    Model m;
    ASSERT_EQ(m.Parse(AnimFile("AnimationKey { 0; 1; 0; 4; 1,0,0,0;;; }") +
                      "AnimationSet other { Animation { { Arm } AnimationKey { 0; 1; 960; 4; 1,0,0,0;;; } } }\n"),
              S_OK);
    ASSERT_EQ(m.model.GetAnimationSetCount(), 2);
    // Sets run in child order: the first attached, then the newest.
    EXPECT_EQ(m.model.FindAnimationSet("other"), 0);
    EXPECT_EQ(m.model.FindAnimationSet("Other"), -1);
    EXPECT_STREQ(m.model.GetAnimationSetName(1), "swing");
    EXPECT_EQ(m.model.GetAnimationSetName(2), nullptr);
    m.model.PlayAnimation("other", 1, 1000000);
    EXPECT_EQ(m.model.GetAnimState().m_iSet, 0);
    EXPECT_EQ(m.model.GetAnimState().m_fPeriod, 960.0f);
    m.model.Unload();
    EXPECT_EQ(m.model.GetAnimationSetCount(), 0);
    EXPECT_EQ(m.model.FindAnimationSet("other"), -1);
    EXPECT_EQ(m.model.GetAnimState().m_iSet, -1);
    EXPECT_EQ(m.model.LookupFrame("Arm"), nullptr);
    EXPECT_EQ(m.model.Advance(0.1f), 0);
    m.model.PlayAnimation("other", 1, 3);  // nothing to play: no change
    EXPECT_EQ(m.model.GetAnimState().m_iSet, -1);
}

// A skinned strip of four quads along x, bones b0..b3 at x = 0..3, each vertex weighted over
// up to four bones so that the middle faces need four matrices.
std::string SkinFile(bool missingBone = false) {
    std::string verts, faces;
    for (int i = 0; i <= 4; ++i) verts += std::to_string(i) + ";0;0;, " + std::to_string(i) + ";1;0;" + (i < 4 ? ", " : ";");
    for (int i = 0; i < 4; ++i) {
        const int a = 2 * i;
        faces += "4;" + std::to_string(a) + "," + std::to_string(a + 2) + "," + std::to_string(a + 3) + "," +
                 std::to_string(a + 1) + ";" + (i < 3 ? ", " : ";");
    }
    std::string text = "xof 0303txt 0032\nFrame b0 { Frame b1 { Frame b2 { Frame b3 { } } } }\nFrame Body { Mesh { 10; " +
                       verts + " 4; " + faces + " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { \"missing.jpg\"; } } }\n";
    // Bone k moves vertices of columns k-1..k+1 (quads in the middle see four bones).
    for (int k = 0; k < 4; ++k) {
        std::string idx, w;
        int n = 0;
        for (int col = 0; col <= 4; ++col) {
            if (col != k && col != k + 1) continue;
            for (int r = 0; r < 2; ++r) {
                idx += (n ? ", " : "") + std::to_string(2 * col + r);
                w += (n ? ", " : "") + std::string("0.5");
                ++n;
            }
        }
        const std::string name = missingBone && k == 3 ? "nowhere" : "b" + std::to_string(k);
        text += "SkinWeights { \"" + name + "\"; " + std::to_string(n) + "; " + idx + "; " + w + "; " + kIdentity + ";; }\n";
    }
    return text + "} }\n";
}

class AnimatedModelDraw : public D3D8Test {};

TEST_F(AnimatedModelDraw, SkinnedMeshDrawsAndTheWorldTransformIsRestored) {
    CAnimatedModel model("skin.x");
    model.m_pDevice = dev;
    const std::string text = SkinFile();
    ASSERT_EQ(model.ParseXFile(text.data(), DWORD(text.size())), S_OK) << model.GetLastErrorText();
    const FrameMesh *fm = model.LookupFrame("Body")->m_pMeshes.get();
    ASSERT_NE(fm->m_pSkinMesh, nullptr);
    EXPECT_EQ(fm->m_iGeneratedMethod, 0);
    EXPECT_EQ(fm->m_dwBlendMatricesPerFace, 3u);  // a quad between two columns sees three bones
    EXPECT_EQ(fm->m_BoneMatrices[2], &model.LookupFrame("b2")->m_matCombined);
    EXPECT_EQ(fm->m_pHardwareMesh, nullptr);
    ASSERT_EQ(fm->m_dwMaterialCount, 1u);
    EXPECT_EQ(fm->m_Textures[0], nullptr);  // an entry the archive does not hold: drawn untextured

    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 4, 5);
    dev->SetTransform(D3DTS_WORLD, &world);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(model.Render(), 0);
    dev->EndScene();
    D3DXMATRIX after;
    dev->GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(D3DXMATRIX(after), world);
    DWORD blend = 99;
    dev->GetRenderState(D3DRS_VERTEXBLEND, &blend);
    EXPECT_EQ(blend, 0u);

    // Releasing the device meshes drops the blended mesh; the next draw makes it again.
    model.ReleaseDeviceMeshes();
    EXPECT_EQ(fm->m_pMesh, nullptr);
    EXPECT_EQ(fm->m_iGeneratedMethod, 3);
    EXPECT_EQ(model.Render(), 0);
    EXPECT_NE(fm->m_pMesh, nullptr);
}

TEST_F(AnimatedModelDraw, TwoBlendMatricesSplitTheSkin) {
    D3D8Hooks().maxVertexBlendMatrices = 2;
    IDirect3D8 *d3dTwo = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3dTwo, nullptr);
    IDirect3DDevice8 *two = nullptr;
    ASSERT_EQ(d3dTwo->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &two), D3D_OK);
    {
        CAnimatedModel model("skin.x");
        model.m_pDevice = two;
        const std::string text = SkinFile(true);  // also: a bone whose frame is missing
        ASSERT_EQ(model.ParseXFile(text.data(), DWORD(text.size())), S_OK) << model.GetLastErrorText();
        const FrameMesh *fm = model.LookupFrame("Body")->m_pMeshes.get();
        const ModelHierarchy *h = model.GetHierarchy();
        EXPECT_EQ(fm->m_BoneMatrices[3], &h->m_matIdentity);
        const D3DXBONECOMBINATION *c = static_cast<const D3DXBONECOMBINATION *>(fm->m_pBoneCombinations->GetBufferPointer());
        // Everything from the first combination using more than two bones goes to software.
        DWORD firstWide = fm->m_dwSubsetCount;
        for (DWORD i = 0; i < fm->m_dwSubsetCount && firstWide == fm->m_dwSubsetCount; ++i) {
            DWORD used = 0;
            for (DWORD j = 0; j < fm->m_dwBlendMatricesPerFace; ++j) used += c[i].BoneId[j] != UINT_MAX;
            if (used > 2) firstWide = i;
        }
        ASSERT_LT(firstWide, fm->m_dwSubsetCount);
        EXPECT_EQ(fm->m_dwSplitSubset, firstWide);
        ASSERT_NE(fm->m_pSoftwareMesh, nullptr);
        DWORD swFaces = 0;
        for (DWORD i = firstWide; i < fm->m_dwSubsetCount; ++i) swFaces += c[i].FaceCount;
        EXPECT_EQ(fm->m_pSoftwareMesh->GetNumFaces(), swFaces);
        if (firstWide > 0) {
            ASSERT_NE(fm->m_pHardwareMesh, nullptr);
            EXPECT_EQ(fm->m_pHardwareMesh->GetNumFaces() + swFaces, fm->m_pMesh->GetNumFaces());
        }
        ASSERT_EQ(two->BeginScene(), D3D_OK);
        EXPECT_EQ(model.Render(), 0);
        two->EndScene();
        DWORD sw = 99;
        two->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &sw);
        EXPECT_EQ(sw, DWORD(FALSE));
    }
    EXPECT_EQ(two->Release(), 0u);
    EXPECT_EQ(d3dTwo->Release(), 0u);
}

}  // namespace

namespace {

TEST_F(AnimatedModelDraw, BlendedVerticesFollowTheirBonesOnScreen) {
    CAnimatedModel model("skin.x");
    model.m_pDevice = dev;
    const std::string text = SkinFile();
    ASSERT_EQ(model.ParseXFile(text.data(), DWORD(text.size())), S_OK);
    // The strip (x 0..4, y 0..1 before centring) seen head-on, unlit, so it draws white on black.
    D3DXMATRIX view, proj, identity;
    const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, float(kW) / kH, 0.1f, 100.0f);
    D3DXMatrixIdentity(&identity);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    auto drawCentre = [&] {
        ClearBlack();
        EXPECT_EQ(dev->BeginScene(), D3D_OK);
        EXPECT_EQ(model.Render(), 0);
        dev->EndScene();
        return At(Pixels(), kW / 2, kH / 2);
    };
    EXPECT_EQ(drawCentre(), 0xFFFFFFu);
    // Lift the root bone (and so the whole chain) out of sight: every blended vertex goes with it.
    D3DXMatrixTranslation(&model.LookupFrame("b0")->m_matLocal, 0, 3, 0);
    EXPECT_EQ(drawCentre(), 0u);
}

}  // namespace
