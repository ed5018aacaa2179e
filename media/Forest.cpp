// The forest model: a close-up corner of a forest floor with a mossy trunk, two branches and a
// twig that hold the web, swaying leafy twigs, ferns and grass, and the named frames the scene
// reads (web outline, walk, fly and drop paths, the leaf-net templates, leaves and branches).
// Coordinates are the scene's: x right, z up, the camera looking along +y from (-10, -138, -14).
#include "media/Image.h"
#include "media/Media.h"
#include "media/Noise.h"
#include "media/Shapes.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265f;

XMaterial Textured(const std::string &texture, float shade = 1.0f, float emissive = 0.12f) {
    XMaterial m;
    m.r = m.g = m.b = shade;
    m.power = 8;
    m.sr = m.sg = m.sb = 0.05f;
    m.er = m.eg = m.eb = emissive;
    m.texture = texture;
    return m;
}

XMaterial Hidden() {
    XMaterial m = Textured("nothing.tga", 1, 0);
    return m;
}

XFrame Frame(const std::string &name, const Mat4 &m = Identity()) {
    XFrame f;
    f.name = name;
    f.matrix = m;
    return f;
}

struct Branch {
    std::vector<Vec3> centre;
    std::function<float(float)> radius;
};

Branch MakeBranch(const std::vector<Vec3> &controls, float r0, float r1, float step) {
    Branch b;
    b.centre = SampleCurve(controls, step);
    b.radius = [r0, r1](float s) { return r0 + (r1 - r0) * s; };
    return b;
}

XFrame TreeFrame(const std::string &name, const Branch &b, int sides, const std::string &texture, float vRepeat, unsigned seed,
                 float uRepeat = 1) {
    XFrame f = Frame(name);
    XMesh m;
    m.name = name + "_mesh";
    const unsigned mat = m.AddMaterial(Textured(texture));
    AddTube(m, b.centre, b.radius, sides, vRepeat, mat, seed, uRepeat);
    f.meshes.push_back(std::move(m));
    return f;
}

XFrame PathFrame(const std::string &name, const std::vector<Vec3> &points, Vec3 offset) {
    XFrame f = Frame(name);
    XMesh m = PolylineMesh(name + "_line", points, offset, 0);
    m.AddMaterial(Hidden());
    f.meshes.push_back(std::move(m));
    return f;
}

// Points on the bark facing `side`, from s0 to s1 along a branch, lifted by `lift` above it.
std::vector<Vec3> BarkPath(const Branch &b, float s0, float s1, Vec3 side, float lift, float step) {
    std::vector<Vec3> controls;
    const int n = 24;
    for (int i = 0; i <= n; ++i) controls.push_back(TubeSurface(b.centre, b.radius, s0 + (s1 - s0) * float(i) / n, side, lift));
    return SampleCurve(controls, step);
}

// The leaf in leaf space: stem at (0, -21, 0), tip toward +y, face normal +z, gently cupped.
void AddLeafSurface(XMesh &m, unsigned mat, int nx, int ny) {
    const unsigned base = unsigned(m.positions.size());
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float u = float(i) / float(nx), v = float(j) / float(ny);
            const float x = (u - 0.5f) * 30, y = -21 + v * 43;
            const float z = -0.012f * x * x + 1.5f * std::sin(v * kPi);
            m.AddVertex({x, y, z}, Unit({0.024f * x, -0.1f * std::cos(v * kPi), 1}), u, 1 - v);
        }
    AddGridFaces(m, base, nx, ny, mat);
}

float LeafHalfWidth(float y) {
    const float along = (y + 21) / 43;  // 0 stem … 1 tip
    if (along <= 0.04f || along >= 0.98f) return 0;
    return std::pow(std::sin(kPi * std::pow((along - 0.04f) / 0.94f, 0.8f)), 0.9f) * 0.78f * 15 * 0.92f;
}

float LeafZ(float x, float y) { return -0.012f * x * x + 1.5f * std::sin((y + 21) / 43 * kPi); }

// The net a drop can land on: the midrib and side veins of the leaf, each as a chain of faces
// (a, b, c), (c, d, e) … so that every face gives two of its edges.
XMesh LeafNet() {
    XMesh m;
    m.name = "leaf_path_net";
    m.AddMaterial(Hidden());
    auto chain = [&](const std::vector<Vec3> &pts) {
        std::vector<unsigned> idx;
        for (const Vec3 &p : pts) idx.push_back(m.AddVertex(p, {0, 0, 1}, 0, 0));
        for (size_t i = 0; i + 2 < idx.size(); i += 2) m.AddFace(idx[i], idx[i + 1], idx[i + 2], 0);
    };
    std::vector<Vec3> rib;
    for (int i = 0; i <= 10; ++i) {
        const float y = -19 + float(i) * 3.9f;
        rib.push_back({0, y, LeafZ(0, y)});
    }
    chain(rib);
    for (int k = 0; k < 5; ++k) {
        const float y0 = -14 + float(k) * 6.5f;
        for (int side = -1; side <= 1; side += 2) {
            std::vector<Vec3> vein;
            const float w = LeafHalfWidth(y0 + 5) * 0.85f;
            for (int i = 1; i <= 4; ++i) {
                const float f = float(i) / 4;
                const float x = float(side) * w * f, y = y0 + 5 * f;
                vein.push_back({x, y, LeafZ(x, y)});
            }
            vein.insert(vein.begin(), Vec3{float(side) * 0.8f, y0, LeafZ(0.8f, y0)});
            chain(vein);
        }
    }
    return m;
}

XMesh LeafTriangles() {
    XMesh m;
    m.name = "leaf_triangles_surface";
    m.AddMaterial(Hidden());
    const int ny = 8;
    for (int j = 0; j < ny; ++j) {
        const float y0 = -21 + 43 * float(j) / ny, y1 = -21 + 43 * float(j + 1) / ny;
        const float w0 = std::max(LeafHalfWidth(y0), 0.5f), w1 = std::max(LeafHalfWidth(y1), 0.5f);
        const unsigned a = m.AddVertex({-w0, y0, LeafZ(-w0, y0)}, {0, 0, 1}, 0, 0);
        const unsigned b = m.AddVertex({w0, y0, LeafZ(w0, y0)}, {0, 0, 1}, 1, 0);
        const unsigned c = m.AddVertex({-w1, y1, LeafZ(-w1, y1)}, {0, 0, 1}, 0, 1);
        const unsigned d = m.AddVertex({w1, y1, LeafZ(w1, y1)}, {0, 0, 1}, 1, 1);
        m.AddFace(a, b, c, 0);
        m.AddFace(b, d, c, 0);
    }
    return m;
}

// A leafy twig that sways: its mesh runs along local +x from the base at the local origin, and
// its leaves hang from it on their stems.
XFrame LeafyTwig(int index, Vec3 base, float heading, float rise, float length, int leaves, int &leafNumber,
                 MediaRandom &rnd) {
    char name[32];
    std::snprintf(name, sizeof name, "Branch%02d", index);
    const Vec3 dx = Unit({std::cos(heading) * std::cos(rise), std::sin(heading) * std::cos(rise), std::sin(rise)});
    const Vec3 dz = Unit(Cross(dx, Unit(Cross({0, 0, 1}, dx))));
    const Vec3 dy = Cross(dz, dx);
    XFrame f = Frame(name, Basis(dx, dy, dz, base));
    XMesh twig;
    twig.name = std::string(name) + "_twig";
    const unsigned mat = twig.AddMaterial(Textured("twig.jpg"));
    std::vector<Vec3> controls;
    for (int i = 0; i <= 4; ++i) {
        const float s = float(i) / 4;
        controls.push_back({s * length, 0, -s * s * length * 0.12f});
    }
    const auto centre = SampleCurve(controls, 2.0f);
    AddTube(twig, centre, [](float s) { return 1.3f - 0.8f * s; }, 7, 12, mat, 90 + unsigned(index));
    f.meshes.push_back(std::move(twig));
    for (int k = 0; k < leaves; ++k) {
        const float s = 0.3f + 0.7f * float(k) / float(std::max(1, leaves - 1));
        const Vec3 at = CurveAt(centre, s);
        // The leaf's y axis points away from the twig, drooping; its face turns toward the camera.
        const float side = (k % 2) ? 1.0f : -1.0f;
        const float droop = rnd.Range(0.5f, 1.1f);
        const Vec3 ly = Unit(Vec3{0.5f, side * 0.3f, 0} + Vec3{0, 0, -droop} + Vec3{0, side, 0} * 0.2f);
        // Local twig space: y is sideways, z up; the camera is roughly along -y of the scene.
        Vec3 lz = Unit(Vec3{0, -1, 0.35f} - ly * Dot(Vec3{0, -1, 0.35f}, ly));
        const Vec3 lx = Cross(ly, lz);
        const Vec3 origin = at + ly * 21.0f;
        char leafName[32];
        std::snprintf(leafName, sizeof leafName, "Leaves%02d", leafNumber++);
        XFrame lf = Frame(leafName, Basis(lx, ly, lz, origin));
        XMesh lm;
        lm.name = std::string(leafName) + "_blade";
        const unsigned lmat = lm.AddMaterial(Textured(rnd.Uniform() < 0.2f ? "leaf_old.tga" : "leaf.tga", 1.0f, 0.15f));
        AddLeafSurface(lm, lmat, 6, 8);
        lf.meshes.push_back(std::move(lm));
        f.children.push_back(std::move(lf));
    }
    return f;
}

}  // namespace

bool MakeForest(const MediaOutput &out) {
    XModel model;
    MediaRandom rnd(4101);

    // The trunk on the left, the branch across the top, the fallen branch below and the twig on
    // the right that joins them: the web hangs in the frame they make.
    Branch trunk = MakeBranch({{-104, 28, -150}, {-100, 26, -60}, {-96, 25, 20}, {-92, 28, 100}, {-90, 30, 170}}, 30, 20, 4.0f);
    Branch top = MakeBranch({{-84, 30, 36}, {-40, 34, 47}, {0, 36, 52}, {40, 38, 50}, {80, 40, 46}, {135, 44, 38}}, 7.0f, 3.0f, 3.0f);
    Branch low = MakeBranch({{160, 48, -88}, {100, 42, -72}, {50, 36, -64}, {0, 33, -60}, {-50, 31, -63}, {-88, 28, -70}}, 5.0f, 8.5f, 3.0f);
    Branch twig = MakeBranch({{62, 37, -62}, {66, 37, -30}, {70, 38, 0}, {74, 39, 25}, {77, 40, 48}}, 3.0f, 2.0f, 2.5f);
    model.frames.push_back(TreeFrame("tree_trunk", trunk, 32, "bark_moss.jpg", 80, 1, 4));
    model.frames.push_back(TreeFrame("tree_branch01", top, 16, "bark.jpg", 40, 2));
    model.frames.push_back(TreeFrame("tree_branch02", low, 18, "bark_moss.jpg", 40, 3, 2));
    model.frames.push_back(TreeFrame("tree_twig03", twig, 10, "twig.jpg", 14, 4));

    // The forest floor, rising a little toward the back, and the undergrowth on it.
    {
        XFrame g = Frame("ground");
        XMesh m;
        m.name = "ground_litter";
        const unsigned mat = m.AddMaterial(Textured("ground.jpg", 0.9f, 0.1f));
        const int nx = 36, ny = 20;
        const unsigned base = 0;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                const float x = -185 + 370 * float(i) / nx, y = -30 + 160 * float(j) / ny;
                const float z = -80 + (y + 20) * 0.08f + (Fbm(x * 0.02f, y * 0.02f, 3, 61) - 0.5f) * 10;
                m.AddVertex({x, y, z}, {0, -0.15f, 1}, x / 60, y / 60);
            }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const unsigned a = base + unsigned(j * (nx + 1) + i), b = a + 1, c = a + unsigned(nx + 1), d = c + 1;
                m.AddFace(a, b, c, mat);
                m.AddFace(b, d, c, mat);
            }
        g.meshes.push_back(std::move(m));
        XMesh plants;
        plants.name = "undergrowth_plants";
        const unsigned fern = plants.AddMaterial(Textured("fern.tga", 0.9f, 0.15f));
        const unsigned grass = plants.AddMaterial(Textured("grass.tga", 0.9f, 0.15f));
        for (int i = 0; i < 26; ++i) {
            const float x = rnd.Range(-170, 170), y = rnd.Range(-5, 110);
            const float z = -80 + (y + 20) * 0.08f - 2;
            const bool isFern = i % 3 == 0;
            const float w = isFern ? rnd.Range(35, 55) : rnd.Range(40, 70), h = isFern ? w : w * 0.45f;
            const float a = rnd.Range(-0.5f, 0.5f);
            const Vec3 u{std::cos(a) * w, std::sin(a) * w, 0};
            AddCard(plants, {x - u.x / 2, y - u.y / 2, z}, u, {0, -h * 0.15f, h}, {0, -1, 0.2f}, isFern ? fern : grass);
        }
        g.meshes.push_back(std::move(plants));
        model.frames.push_back(std::move(g));
    }

    // Leafy twigs that sway, with their leaves.
    int leafNumber = 0;
    model.frames.push_back(LeafyTwig(0, TubeSurface(top.centre, top.radius, 0.62f, {0, -1, -0.3f}, -1), -0.6f, -0.5f, 26, 3, leafNumber, rnd));
    model.frames.push_back(LeafyTwig(1, TubeSurface(trunk.centre, trunk.radius, 0.48f, {1, -0.6f, 0}, -2), -0.3f, -0.25f, 22, 3, leafNumber, rnd));
    model.frames.push_back(LeafyTwig(2, TubeSurface(low.centre, low.radius, 0.72f, {0, -1, 1}, -1), 2.6f, 0.5f, 24, 3, leafNumber, rnd));
    model.frames.push_back(LeafyTwig(3, TubeSurface(top.centre, top.radius, 0.93f, {0, -1, 0}, -1), -0.2f, -0.7f, 20, 3, leafNumber, rnd));

    // The leaf-net templates, in leaf space.
    {
        XFrame lp = Frame("leaf_path");
        lp.meshes.push_back(LeafNet());
        model.frames.push_back(std::move(lp));
        XFrame lt = Frame("leaf_triangles");
        lt.meshes.push_back(LeafTriangles());
        model.frames.push_back(std::move(lt));
    }

    // The web's outline: straight frame lines between anchors on the bark, in the plane y = 35,
    // counter-clockwise as the camera sees it, open at the lower left. In the web's own space the
    // plane is y = -20, amid the places (y -10 … -30) where the first drops start falling.
    {
        const Vec3 t{35, 55, -45};  // the web's space: the frame's translation
        const Vec3 corners[] = {{-66, 35, -53}, {10, 35, -53}, {60, 35, -56}, {67, 35, -5}, {74, 35, 44},
                                {20, 35, 47},   {-45, 35, 42}, {-72, 35, 15}, {-74, 35, -30}, {-68, 35, -50}};
        std::vector<Vec3> pts;
        const int count = int(sizeof corners / sizeof corners[0]);
        for (int i = 0; i + 1 < count; ++i) {
            const Vec3 a = corners[i] - t, b = corners[i + 1] - t;
            const int steps = std::max(1, int(Length(b - a) / 5.0f + 0.5f));
            for (int k = 0; k < steps; ++k) pts.push_back(a + (b - a) * (float(k) / float(steps)));
        }
        pts.push_back(corners[count - 1] - t);
        XFrame pf = Frame("proto_frame", Translation(t));
        XMesh m = PolylineMesh("proto_outline", pts, {0, 0.5f, 0}, 0);
        m.AddMaterial(Hidden());
        pf.meshes.push_back(std::move(m));
        model.frames.push_back(std::move(pf));
    }

    // Walk paths on the bark, a little above it; every end lies inside wood or off the screen.
    const Vec3 front{0, -1, 0.55f};
    model.frames.push_back(PathFrame("path00", BarkPath(top, 0.02f, 0.97f, {0, -1, 0.2f}, 1.6f, 3.0f), {0, 0, 0.3f}));
    {
        std::vector<Vec3> up;
        for (int i = 0; i <= 24; ++i) up.push_back(TubeSurface(trunk.centre, trunk.radius, 0.12f + 0.7f * float(i) / 24, {0.55f, -0.85f, 0}, 1.6f));
        model.frames.push_back(PathFrame("path01", SampleCurve(up, 3.0f), {0.3f, 0, 0}));
    }
    model.frames.push_back(PathFrame("path02", BarkPath(low, 0.02f, 0.97f, front, 1.6f, 3.0f), {0, 0, 0.3f}));
    model.frames.push_back(PathFrame("path03", BarkPath(twig, 0.03f, 0.97f, {-0.4f, -1, 0}, 1.6f, 2.5f), {0.3f, 0, 0}));
    model.frames.push_back(PathFrame("path04", BarkPath(low, 0.05f, 0.99f, {0, -0.3f, 1}, 1.6f, 3.0f), {0, 0, 0.3f}));

    // Flight routes across the open space in front of the web.
    model.frames.push_back(PathFrame("fly_path00", SampleCurve({{-60, -10, -40}, {-20, -40, -12}, {30, -30, 20}, {70, 0, 60}, {130, 30, 110}}, 8), {0, 0, 0.3f}));
    model.frames.push_back(PathFrame("fly_path01", SampleCurve({{80, -5, -35}, {40, -50, 0}, {-20, -30, 30}, {-80, 0, 70}, {-160, 20, 120}}, 8), {0, 0, 0.3f}));

    // Drop runs under the top branch, sloping down to where the drops fall off.
    model.frames.push_back(PathFrame("drops_path00", BarkPath(top, 0.48f, 0.2f, {0, -0.3f, -1}, 0.4f, 3.0f), {0, -0.3f, 0}));
    model.frames.push_back(PathFrame("drops_path01", BarkPath(top, 0.5f, 0.78f, {0, -0.3f, -1}, 0.4f, 3.0f), {0, -0.3f, 0}));

    // Balance the vertices so that their mean, where the model is centred on loading, is the origin
    // of the scene, without moving anything that is drawn.
    Vec3 centre;
    float radius = 0;
    MeasureModel(model, centre, radius);
    if (Length(centre) > 0.001f) {
        size_t n = 0;
        for (const XFrame &f : model.frames) {
            std::function<void(const XFrame &)> count = [&](const XFrame &fr) {
                for (const XMesh &m : fr.meshes) n += m.positions.size();
                for (const XFrame &c : fr.children) count(c);
            };
            count(f);
        }
        const size_t k = std::max<size_t>(3, size_t(std::ceil(double(n) * Length(centre) / 120.0)));
        const Vec3 b = centre * (-float(n) / float(k));
        XFrame bf = Frame("counterweight");
        XMesh m;
        m.name = "counterweight_points";
        m.AddMaterial(Hidden());
        for (size_t i = 0; i < k; ++i) m.AddVertex(b, {0, -1, 0}, 0, 0);
        for (size_t i = 0; i + 2 < k; i += 3) m.AddFace(unsigned(i), unsigned(i + 1), unsigned(i + 2), 0);
        bf.meshes.push_back(std::move(m));
        model.frames.push_back(std::move(bf));
        MeasureModel(model, centre, radius);
    }
    std::printf("ormindale-media: forest centre (%.3f, %.3f, %.3f), radius %.1f\n", double(centre.x), double(centre.y), double(centre.z), double(radius));
    return WriteFile(out.scene + "forest.x", WriteXText(model));
}
