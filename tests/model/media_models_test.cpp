// The scene's generated models as the animated model reads them: each parses, the forest holds
// the web's outline frame, and each creature has the animation sets the scene plays by name.
#include "scene/AnimatedModel.h"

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
