// The generated models and pictures against what the scene reads of them: every model loads with
// the program's own loader, the named frames are there, the web outline faces the camera, the
// paths are walkable over bark, the animation sets are there and loop, every texture exists.
#include "../d3d8/D3D8Fixture.h"

#include "MediaPasswords.h"
#include "archive/ArchiveReader.h"
#include "core/MemoryBlock.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "scene/AnimatedModel.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Ends with a slash, so file names are appended directly.
const std::string kScene = std::string(ORMINDALE_BINARY_DIR) + "/media/scene/";

// A file that cannot be opened gives an empty string rather than an error, so callers test for
// emptiness where it matters. Binary mode keeps the bytes unchanged.
std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Exists(const std::string &path) { return std::ifstream(path).good(); }

struct Points {
    std::vector<D3DXVECTOR3> pos, normal;
};

// The positions (and normals, when the format has them) of a frame's first mesh, in world space.
Points MeshPoints(ModelFrame *f) {
    // A missing frame, a frame without a mesh or a failed lock gives an empty result, so callers
    // have to check the number of points.
    Points p;
    if (!f || !f->m_pMeshes || !f->m_pMeshes->m_pMesh) return p;
    ID3DXMesh *m = f->m_pMeshes->m_pMesh;
    const UINT stride = D3DXGetFVFVertexSize(m->GetFVF());
    BYTE *data = nullptr;
    if (FAILED(m->LockVertexBuffer(D3DLOCK_READONLY, &data))) return p;
    for (DWORD i = 0; i < m->GetNumVertices(); ++i) {
        // The stride comes from the mesh's own vertex format, and the position is read from the
        // first three floats of each vertex.
        const float *v = reinterpret_cast<const float *>(data + size_t(i) * stride);
        D3DXVECTOR3 w, local(v[0], v[1], v[2]);
        // m_matCombined has to be computed already, which Load does through ComputeMatrices.
        D3DXVec3TransformCoord(&w, &local, &f->m_matCombined);
        p.pos.push_back(w);
        if (m->GetFVF() & D3DFVF_NORMAL) p.normal.push_back(D3DXVECTOR3(v[3], v[4], v[5]));
    }
    m->UnlockVertexBuffer();
    return p;
}

float Dist(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Vertices of every frame whose name holds the word, in world space.
void CollectWord(ModelFrame *f, const char *word, std::vector<D3DXVECTOR3> &out) {
    // Siblings are walked by the loop and children by recursion. The match is on any part of the
    // name, so "tree" also collects the frames named "tree_branch01". Results are appended to out.
    for (; f; f = f->m_pSibling.get()) {
        if (f->m_szName && std::strstr(f->m_szName.get(), word)) {
            const Points p = MeshPoints(f);
            out.insert(out.end(), p.pos.begin(), p.pos.end());
        }
        CollectWord(f->m_pChild.get(), word, out);
    }
}

// Is the world point inside the camera's view: eye (-10, -138.308, -14) looking along +y,
// 20 … 600 away, 45 degrees high, 4:3 wide, with a margin (fraction of the half extents).
bool InView(const D3DXVECTOR3 &p, float margin) {
    // Depth along the viewing direction, measured from the eye's y.
    const float d = p.y + 138.308f;
    if (d < 20 || d > 600) return false;
    // 0.3926991 is half of 45 degrees in radians. At depth 100 with margin 1 the half height is
    // about 41.4 and the half width, at 4:3, about 55.2.
    const float h = d * std::tan(0.3926991f) * margin;
    return std::fabs(p.z + 14) < h && std::fabs(p.x + 10) < h * 4 / 3;
}

// The fixture supplies the device dev, and Load brings a model to the state the tests read:
// parsed, with its combined matrices computed.
class MediaContract : public D3D8Test {
protected:
    // Parses a model of the scene folder with the program's loader.
    void Load(CAnimatedModel &model, const char *name) {
        model.SetFileName(name);
        const std::string text = ReadFile(kScene + name);
        // A fatal assertion leaves just this helper, not the calling test, so the tests wrap Load
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(text.empty()) << name;
        model.m_pDevice = dev;
        ASSERT_EQ(model.ParseXFile(text.data(), DWORD(text.size())), S_OK) << name << ": " << model.GetLastErrorText();
        // With an identity matrix at the root, world space is the model's own space, so
        // coordinates below can be compared with fixed numbers.
        D3DXMATRIX id;
        D3DXMatrixIdentity(&id);
        ASSERT_EQ(model.ComputeMatrices(&id), S_OK);
    }
};

TEST_F(MediaContract, WebOutlineIsAnOpenPolylineFacingTheCamera) {
    CAnimatedModel forest("forest.x");
    ASSERT_NO_FATAL_FAILURE(Load(forest, "forest.x"));
    ModelFrame *f = forest.LookupFrame("proto_frame");
    ASSERT_NE(f, nullptr);
    // Translation only.
    const D3DXMATRIX &m = f->m_matLocal;
    // The comparison is exact: a frame with even a slight rotation or scale fails.
    EXPECT_TRUE(m._11 == 1 && m._22 == 1 && m._33 == 1 && m._12 == 0 && m._13 == 0 && m._21 == 0 && m._23 == 0 && m._31 == 0 && m._32 == 0);
    Points p = MeshPoints(f);
    // The first half of the vertices is taken as the outline, so 40 to 150 points mean 80 to 301
    // vertices. The path test halves its vertex count in the same way.
    const size_t n = p.pos.size() / 2;
    ASSERT_GE(n, 40u);
    ASSERT_LE(n, 150u);
    // The web's normal as the cobweb computes it: the sum of consecutive cross products about the mean.
    D3DXVECTOR3 c(0, 0, 0), sum(0, 0, 0), q(0, 0, 0);
    for (size_t i = 0; i < n; ++i) c += p.pos[i] / float(n);
    // q starts as zero, so the first product adds nothing, and no product joins the last point to
    // the first. The sign of the sum follows the order of the points, so reversing the outline
    // would turn the normal away.
    for (size_t i = 0; i < n; ++i) {
        const D3DXVECTOR3 r = p.pos[i] - c;
        D3DXVECTOR3 x;
        D3DXVec3Cross(&x, &q, &r);
        sum += x;
        q = r;
    }
    D3DXVECTOR3 normal;
    ASSERT_GT(D3DXVec3Length(&sum), 1.0f);  // not collinear
    D3DXVec3Normalize(&normal, &sum);
    // The camera looks along +y, so a web facing it has a normal near (0, -1, 0). The limit allows
    // a tilt of about 8 degrees.
    EXPECT_LT(normal.y, -0.99f);  // toward the camera
    for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(p.pos[i].y, p.pos[0].y, 1e-3f) << "outline point " << i << " leaves the vertical plane";
        EXPECT_TRUE(InView(p.pos[i], 1.0f)) << "outline point " << i << " is off the screen";
        if (i) {
            EXPECT_GT(Dist(p.pos[i], p.pos[i - 1]), 0.5f);
        }
    }
    EXPECT_GT(Dist(p.pos[0], p.pos[n - 1]), 0.5f);  // open: the ends are two nodes
}

// Each route is checked point by point: segments with length, gentle bends and, where a bark list
// is given, a bark vertex nearby.
TEST_F(MediaContract, PathsAreWalkableOverBarkAndTheirNamedFramesExist) {
    CAnimatedModel forest("forest.x");
    ASSERT_NO_FATAL_FAILURE(Load(forest, "forest.x"));
    std::vector<D3DXVECTOR3> tree, branch01;
    CollectWord(forest.GetHierarchy()->m_pRoot.get(), "tree", tree);
    CollectWord(forest.GetHierarchy()->m_pRoot.get(), "tree_branch01", branch01);
    ASSERT_FALSE(tree.empty());
    ASSERT_FALSE(branch01.empty());
    struct Kind {
        const char *format;
        int least;
        const std::vector<D3DXVECTOR3> *bark;  // null: flight routes need no bark
    } kinds[] = {{"path%02d", 4, &tree}, {"fly_path%02d", 1, nullptr}, {"drops_path%02d", 1, &branch01}};
    for (const Kind &k : kinds) {
        int count = 0;
        // Numbering starts at 00 and the first missing name ends the search. With path00, path01
        // and path03 present, count would be 2 and path03 would go unchecked.
        for (int i = 0; i < 100; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, k.format, i);
            ModelFrame *f = forest.LookupFrame(name);
            if (!f) break;
            ++count;
            const Points p = MeshPoints(f);
            const size_t n = p.pos.size() / 2;
            // Two points make the shortest possible route, a single segment.
            ASSERT_GE(n, 2u) << name;
            for (size_t j = 0; j < n; ++j) {
                if (j) {
                    EXPECT_GT(Dist(p.pos[j], p.pos[j - 1]), 0.01f) << name << " segment " << j << " has no length";
                }
                // Only inner points have a segment on both sides. The dot product of the two unit
                // directions is the cosine of the bend: 30 degrees gives 0.87 and passes, 60
                // degrees gives 0.5 and fails.
                if (j >= 1 && j + 1 < n) {
                    D3DXVECTOR3 a = p.pos[j] - p.pos[j - 1], b = p.pos[j + 1] - p.pos[j];
                    D3DXVec3Normalize(&a, &a), D3DXVec3Normalize(&b, &b);
                    EXPECT_GT(D3DXVec3Dot(&a, &b), std::cos(0.7853982f)) << name << " bends by 45 degrees or more at " << j;
                }
                if (k.bark) {
                    // The distance is to the nearest bark vertex, not to the surface, so a path
                    // over the middle of a large triangle can fail although it touches the bark.
                    // Coarser bark meshes therefore affect this check.
                    float best = 1e9f;
                    for (const D3DXVECTOR3 &v : *k.bark) best = std::fmin(best, Dist(v, p.pos[j]));
                    EXPECT_LT(best, 6.0f) << name << " point " << j << " is far from the bark";
                }
            }
        }
        EXPECT_GE(count, k.least) << k.format;
    }
    // These frames are looked up by exact name, and each must hold a mesh of its own, not just
    // exist as a parent.
    for (const char *name : {"leaf_path", "leaf_triangles", "Leaves00", "Branch00", "tree_branch01"}) {
        ModelFrame *f = forest.LookupFrame(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_NE(f->m_pMeshes, nullptr) << name;
    }
    // The leaf template reaches no farther than the drops look for a leaf (25 from its origin),
    // and its stem is the pendulum's pivot (0, -21, 0).
    const Points net = MeshPoints(forest.LookupFrame("leaf_triangles"));
    // stem starts very large, so a leaf mesh without vertices fails the last check, even though
    // its reach of 0 would pass.
    float reach = 0, stem = 1e9f;
    for (const D3DXVECTOR3 &v : net.pos) {
        reach = std::fmax(reach, D3DXVec3Length(&v));
        stem = std::fmin(stem, Dist(v, D3DXVECTOR3(0, -21, 0)));
    }
    EXPECT_LE(reach, 25.0f);
    EXPECT_LT(stem, 2.0f);
}

TEST_F(MediaContract, ModelSizesSuitTheSceneAndEveryTextureIsMade) {
    CAnimatedModel forest("forest.x");
    ASSERT_NO_FATAL_FAILURE(Load(forest, "forest.x"));
    // With those ratios, the limits of 150 and 400 keep ants between 3 and 8 and the spider
    // between 5 and about 13.3.
    const float R = forest.GetRadius();
    EXPECT_GT(R, 150.0f);  // the creatures are sized from it: ants R/50, spider R/30
    EXPECT_LT(R, 400.0f);
    // Centred on its vertices' mean, the model keeps the scene where the camera looks.
    const D3DXVECTOR3 c = forest.GetHierarchy()->m_vCenter;
    EXPECT_LT(D3DXVec3Length(&c), 0.5f);
    // Captures the quoted name that follows the opening brace, with any white space between. It
    // matches the text form of a model.
    std::regex texture("TextureFilename\\s*\\{\\s*\"([^\"]+)\"");
    for (const char *model : {"forest.x", "spider.x", "ant.x", "bug.x", "ladybird.x"}) {
        const std::string text = ReadFile(kScene + model);
        // Counting the matches keeps a model in which the pattern finds nothing from passing
        // unnoticed.
        int named = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), texture), end; it != end; ++it, ++named)
            EXPECT_TRUE(Exists(kScene + (*it)[1].str())) << model << " names " << (*it)[1].str();
        EXPECT_GT(named, 0) << model;
    }
    for (const char *picture : {"radii.jpg", "spirals.jpg", "env.jpg", "rays.jpg", "background_01.jpg", "background_02.jpg",
                                "background_03.jpg", "background_04.jpg", "background_05.jpg"})
        EXPECT_TRUE(Exists(kScene + picture)) << picture;
}

TEST_F(MediaContract, CreaturesCarryTheirSetsLegsAndAxes) {
    // forward is the direction of the head in the model's own axes: +y for the spider, -x for the
    // other three.
    struct Creature {
        const char *file;
        std::vector<const char *> loops;  // looping sets
        std::vector<const char *> once;   // played once
        int legs;
        D3DXVECTOR3 forward;
    } creatures[] = {{"spider.x", {"wait", "move", "on_thread"}, {}, 8, {0, 1, 0}},
                     {"ant.x", {"wait", "move"}, {}, 6, {-1, 0, 0}},
                     {"bug.x", {"wait", "move"}, {}, 6, {-1, 0, 0}},
                     {"ladybird.x", {"wait", "move", "fly"}, {"to_fly"}, 6, {-1, 0, 0}}};
    for (const Creature &c : creatures) {
        CAnimatedModel model(c.file);
        ASSERT_NO_FATAL_FAILURE(Load(model, c.file));
        EXPECT_GT(model.GetRadius(), 0.0f) << c.file;
        std::vector<const char *> all = c.loops;
        all.insert(all.end(), c.once.begin(), c.once.end());
        for (const char *set : all) {
            // A negative index means the set is absent. The assertion stops the test before
            // StartAnimation is given a name the model lacks.
            const int index = model.FindAnimationSet(set);
            ASSERT_GE(index, 0) << c.file << " has no set " << set;
            AnimState s;
            model.StartAnimation(set, s, 1);
            EXPECT_GT(s.m_fPeriod, 0.0f) << c.file << " " << set;
        }
        // A looping set ends every track where it began, so the loop closes without a jump.
        for (const char *set : c.loops) {
            // An animation set is itself a frame in the hierarchy. Its children are the tracks,
            // and each track points to the frame it moves.
            ModelFrame *setFrame = model.GetHierarchy()->m_pRoot->LookupFrame(set);
            ASSERT_NE(setFrame, nullptr);
            int tracks = 0;
            for (ModelFrame *a = setFrame->m_pChild.get(); a; a = a->m_pSibling.get()) {
                ASSERT_NE(a->m_pAnimatedFrame, nullptr) << c.file << " " << set;
                // With a single key, first and last would be the same key and the comparison below
                // would prove nothing.
                ASSERT_GE(a->m_RotationKeys.size(), 2u);
                const D3DXQUATERNION &q0 = a->m_RotationKeys.front().quatRotate, &q1 = a->m_RotationKeys.back().quatRotate;
                // q and -q describe the same rotation, so the absolute value of the dot product is
                // used: 1 means the track ends in the orientation it started with.
                EXPECT_NEAR(std::fabs(q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w), 1.0f, 1e-4f) << c.file << " " << set;
                ++tracks;
            }
            EXPECT_GT(tracks, 0);
        }
        // Legs: one femur bone per leg; the skin is one mesh with a bone per part.
        int femurs = 0;
        // A std::function is used because the lambda has to call itself. Only frames with
        // m_bEnabled false are counted, so an enabled frame with "_femur" in its name does not add
        // a leg.
        std::function<void(ModelFrame *)> walk = [&](ModelFrame *f) {
            for (; f; f = f->m_pSibling.get()) {
                if (f->m_szName && std::strstr(f->m_szName.get(), "_femur") && !f->m_bEnabled) ++femurs;
                walk(f->m_pChild.get());
            }
        };
        walk(model.GetHierarchy()->m_pRoot.get());
        EXPECT_EQ(femurs, c.legs) << c.file;
        // The front legs sit toward the forward axis: their hips against the mean of all hips.
        D3DXVECTOR3 front(0, 0, 0), hipSum(0, 0, 0);
        int fronts = 0, hips = 0;
        std::function<void(ModelFrame *)> bones = [&](ModelFrame *f) {
            for (; f; f = f->m_pSibling.get()) {
                if (f->m_szName && !f->m_bEnabled && std::strstr(f->m_szName.get(), "_femur")) {
                    // The translation row of the combined matrix is the position of the hip.
                    const D3DXVECTOR3 t(f->m_matCombined._41, f->m_matCombined._42, f->m_matCombined._43);
                    hipSum += t, ++hips;
                    // The front pair is recognised by the digit 1 right before "_femur". The
                    // assertion after the walk demands exactly two such bones, so renaming or
                    // renumbering legs breaks this test.
                    if (std::strstr(f->m_szName.get(), "1_femur")) front += t, ++fronts;
                }
                bones(f->m_pChild.get());
            }
        };
        bones(model.GetHierarchy()->m_pRoot.get());
        ASSERT_EQ(fronts, 2) << c.file;
        // Mean of the front hips minus the mean of all hips. It is not normalised, so 0.3 is a
        // distance in model units along forward, not a cosine.
        const D3DXVECTOR3 head = front / 2.0f - hipSum / float(hips);
        EXPECT_GT(D3DXVec3Dot(&head, &c.forward), 0.3f) << c.file << ": the front legs are not at the front";
    }
}

}  // namespace

namespace {

// The bytes of an entry of one of the built media archives, through the program's own reader.
int ExtractArchiveFileFor(const std::string &archive, const char *entry, const char *password, std::string &out) {
    // block merely points into this string, so the string has to live until the extraction is
    // done.
    const std::string bytes = ReadFile(archive);
    MemoryBlock block;
    block.m_pData = reinterpret_cast<const uint8_t *>(bytes.data());
    block.m_uSize = uint32_t(bytes.size());
    uint8_t *data = nullptr;
    uint32_t size = 0;
    // On failure out is left untouched and there is no buffer to free.
    if (!ExtractArchiveFile(&data, &size, entry, &block, password)) return 0;
    out.assign(reinterpret_cast<const char *>(data), size);
    // The extracted buffer belongs to the caller and is released with free once its bytes are
    // copied.
    std::free(data);
    return 1;
}

// Goes through the archives with the program's own reader: first the models and the textures they
// name, then each listed picture, which is also decoded.
TEST_F(MediaContract, ArchivesHoldEveryNamedEntryAndThePicturesDecodeAtTheirSizes) {
    const std::string media = std::string(ORMINDALE_BINARY_DIR) + "/media/";
    struct Picture {
        std::string archive;  // empty: a plain resource file
        std::string entry;
        UINT w, h;
    };
    // Expected width and height in pixels. With the loops below the list grows to 38 pictures: 8
    // here, 5 backgrounds, 10 thumbnails and 15 glyphs.
    std::vector<Picture> pictures = {{"scene.rar", "radii.jpg", 64, 16},         {"scene.rar", "spirals.jpg", 64, 16},
                                     {"scene.rar", "env.jpg", 256, 256},         {"scene.rar", "rays.jpg", 256, 256},
                                     {"scene.rar", "leaf.tga", 256, 256},        {"", "resources/loading_487.jpg", 512, 512},
                                     {"", "resources/caption_490.tga", 256, 128}, {"", "resources/corner_491.tga", 1, 1}};
    for (int k = 1; k <= 5; ++k) pictures.push_back({"scene.rar", "background_0" + std::to_string(k) + ".jpg", 512, 512});
    for (int id = 469; id <= 478; ++id) pictures.push_back({"", "resources/thumb_" + std::to_string(id) + ".jpg", 84, 84});
    // The doubled backslash is a single one in the entry name, which also keeps its upper-case
    // extension.
    for (const char *g : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ddot", "dot", "A", "M", "P"})
        pictures.push_back({"digits.rar", std::string("Digits\\digit_") + g + ".JPG", 64, 64});
    // Every texture a model names is an entry of the scene archive.
    std::regex texture("TextureFilename\\s*\\{\\s*\"([^\"]+)\"");
    for (const char *model : {"forest.x", "spider.x", "ant.x", "bug.x", "ladybird.x"}) {
        std::string text;
        ASSERT_TRUE(ExtractArchiveFileFor(media + "scene.rar", model, ORMINDALE_SCENE_PASSWORD, text)) << model;
        // The archived model must match the loose file in the scene folder byte for byte, so the
        // tests that load the loose files also hold for the archived ones.
        EXPECT_EQ(text, ReadFile(kScene + model)) << model;
        for (std::sregex_iterator it(text.begin(), text.end(), texture), end; it != end; ++it) {
            std::string bytes;
            EXPECT_TRUE(ExtractArchiveFileFor(media + "scene.rar", (*it)[1].str().c_str(), ORMINDALE_SCENE_PASSWORD, bytes))
                << model << " names " << (*it)[1].str() << ", which the archive lacks";
        }
    }
    for (const Picture &p : pictures) {
        std::string bytes;
        if (p.archive.empty()) {
            bytes = ReadFile(media + p.entry);
        } else {
            // The two archives have different passwords, so a picture from any further archive
            // would need its own case here.
            const char *password = p.archive == "digits.rar" ? ORMINDALE_GLYPH_PASSWORD : ORMINDALE_SCENE_PASSWORD;
            ASSERT_TRUE(ExtractArchiveFileFor(media + p.archive, p.entry.c_str(), password, bytes)) << p.entry;
        }
        // ReadFile reports a missing resource as an empty string, which is caught here before
        // decoding.
        ASSERT_FALSE(bytes.empty()) << p.entry;
        IDirect3DTexture8 *t = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemory(dev, bytes.data(), UINT(bytes.size()), &t), D3D_OK) << p.entry;
        D3DSURFACE_DESC d{};
        // Level 0 is the full-size image. The sizes must match exactly, so an 84 by 84 thumbnail
        // may not be rounded up to 128 by 128.
        t->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Width, p.w) << p.entry;
        EXPECT_EQ(d.Height, p.h) << p.entry;
        t->Release();
    }
}

}  // namespace
