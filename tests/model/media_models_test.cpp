// The scene's generated models as the animated model reads them: each parses, the forest holds
// the web's outline frame, each creature has the animation sets the scene plays by name, and the
// spider loads from the scene archive, animates and draws.
#include "scene/AnimatedModel.h"

#include "tests/d3d8/D3D8Fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadMedia(const char *name) {
    std::ifstream in(std::string(ORMINDALE_BINARY_DIR) + "/media/scene/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MediaModels, LoadWithTheirFramesAndSets) {
    struct Case { const char *file; std::vector<const char *> frames, sets; };
    const Case cases[] = {
        {"forest.x", {"proto_frame", "path00", "leaf_path"}, {}},
        {"spider.x", {}, {"wait", "move", "on_thread"}},
        {"ant.x", {}, {"wait", "move"}},
        {"bug.x", {}, {"wait", "move"}},
        {"ladybird.x", {}, {"wait", "move", "to_fly", "fly"}},
    };
    for (const Case &c : cases) {
        const std::string text = ReadMedia(c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        CAnimatedModel model(c.file);
        ASSERT_EQ(model.ParseXFile(text.data(), DWORD(text.size())), S_OK) << c.file << ": " << model.GetLastErrorText();
        EXPECT_GT(model.GetRadius(), 0.0f) << c.file;
        for (const char *f : c.frames) EXPECT_NE(model.LookupFrame(f), nullptr) << c.file << " " << f;
        for (const char *s : c.sets) {
            const int i = model.FindAnimationSet(s);
            ASSERT_GE(i, 0) << c.file << " " << s;
            AnimState state;
            model.StartAnimation(s, state, 1);
            EXPECT_GT(state.m_fPeriod, 0.0f) << c.file << " " << s;
        }
    }
    CAnimatedModel forest("forest.x");
    const std::string text = ReadMedia("forest.x");
    ASSERT_EQ(forest.ParseXFile(text.data(), DWORD(text.size())), S_OK);
    ID3DXMesh *outline = forest.LookupFrameMesh("proto_frame");
    ASSERT_NE(outline, nullptr);
    EXPECT_GE(outline->GetNumVertices(), 4u);
}

}  // namespace

namespace {

class MediaModelDraw : public D3D8Test {};

// The spider from the scene archive: skinned, textured and animated, drawn lit in the middle of
// the picture; its legs move between two moments of "move".
TEST_F(MediaModelDraw, SpiderFromTheArchiveAnimatesAndDraws) {
    CAnimatedModel spider("spider.x");
    ASSERT_EQ(spider.Load(dev), S_OK) << spider.GetLastErrorText();
    const FrameMesh *skinned = nullptr;
    std::vector<ModelFrame *> stack{spider.GetHierarchy()->m_pRoot.get()};
    while (!stack.empty() && !skinned) {
        ModelFrame *f = stack.back();
        stack.pop_back();
        for (const FrameMesh *m = f->m_pMeshes.get(); m && !skinned; m = m->m_pNext.get())
            if (m->m_pSkinMesh) skinned = m;
        if (f->m_pChild) stack.push_back(f->m_pChild.get());
        if (f->m_pSibling) stack.push_back(f->m_pSibling.get());
    }
    ASSERT_NE(skinned, nullptr);
    EXPECT_NE(skinned->m_Textures[0], nullptr);  // its texture came from the archive too

    const float r = spider.GetRadius();
    D3DXMATRIX view, proj, world;
    const D3DXVECTOR3 eye(0, -2.5f * r, 1.5f * r), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, float(kW) / kH, 0.05f * r, 10 * r);
    D3DXMatrixIdentity(&world);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_WORLD, &world);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 1, -0.5f};
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xff606060);
    auto draw = [&] {
        ClearBlack();
        EXPECT_EQ(dev->BeginScene(), D3D_OK);
        EXPECT_EQ(spider.Render(), 0);
        dev->EndScene();
        return Pixels();
    };
    spider.PlayAnimation("move", 1, 1000000);
    spider.Advance(0.05f);
    const std::vector<DWORD> a = draw();
    EXPECT_NE(At(a, kW / 2, kH / 2), 0u);  // the body
    for (int i = 0; i < 5; ++i) spider.Advance(0.05f);
    const std::vector<DWORD> b = draw();
    size_t changed = 0;
    for (size_t i = 0; i < a.size(); ++i) changed += (a[i] & 0xffffff) != (b[i] & 0xffffff);
    EXPECT_GT(changed, 10u);  // the legs moved
}

}  // namespace
