// The spider, the ant, the bug and the ladybird: rigidly skinned meshes (one bone per body part
// or leg segment) with their animation sets. The spider faces +y, the insects -x; +z is up.
#include "media/Image.h"
#include "media/Media.h"
#include "media/Shapes.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

// Builds four animated models in code and writes each to its own .x text file. Each model function
// fills one rig: bones first, then the mesh parts bound to them, then the animation sets, and last
// a build step that turns the collected data into the frame tree, skin weights and key tracks.
// Bone indices are the handles that tie it together: parts, legs and the pose functions all refer
// to bones by the number returned when they were added. All shapes and joints are given in one
// model space at rest, and parent-relative positions are derived only while building.
constexpr float kPi = 3.14159265f;
// At this rate the set lengths used below are whole numbers of ticks and so are their key
// intervals: 0.35 s is 1680 ticks, or 210 between keys when there are 8 intervals.
constexpr unsigned kTicks = 4800;  // per second

struct Bone {
    std::string name;
    // Index into the rig's bone list, or -1 for a root.
    int parent;
    Vec3 joint;  // model space at rest
};

// Gathers one mesh plus, for each bone, the list of vertices it carries. Nothing is converted
// until Build, which works on copies and leaves the rig unchanged.
class Rig {
public:
    explicit Rig(std::string prefix) : m_Prefix(std::move(prefix)) { m_Skin.name = m_Prefix + "_skin_mesh"; }

    // Returns the index to use for parts, children and poses. The parent is not checked: pass -1
    // or an index already returned, since frames are reached only by walking down from the roots.
    int AddBone(const std::string &name, int parent, Vec3 joint) {
        m_Bones.push_back({name, parent, joint});
        // Keeps the vertex lists parallel to the bones, so one index serves both, even for a bone
        // that never gets a part.
        m_Verts.emplace_back();
        return int(m_Bones.size() - 1);
    }
    unsigned Material(const XMaterial &m) { return m_Skin.AddMaterial(m); }
    XMesh &Mesh() { return m_Skin; }
    // Every vertex added inside `build` belongs to bone b.
    void Part(int b, const std::function<void(XMesh &)> &build) {
        // Ownership is found by comparing vertex counts before and after the call, so `build` must
        // only append vertices. Calling this twice for one bone simply extends its list.
        const size_t first = m_Skin.positions.size();
        build(m_Skin);
        for (size_t i = first; i < m_Skin.positions.size(); ++i) m_Verts[size_t(b)].push_back(unsigned(i));
    }
    const std::vector<Bone> &Bones() const { return m_Bones; }

    // One animation set: each bone's rotation as a function of the phase 0 … 1, sampled into
    // `keys` + 1 keys; the last key equals the first for a looping set.
    void AddSet(const std::string &name, float seconds, int keys, const std::function<Quat(int bone, float phase)> &pose) {
        // The bones present now are the ones that get a track, so add all bones before the first
        // set. `pose` is called at once and not kept, which is why callers may capture locals by
        // reference. `keys` must be at least 1, because the phase divides by it.
        XAnimationSet set;
        set.name = name;
        const unsigned period = unsigned(std::lround(seconds * float(kTicks)));
        for (size_t b = 0; b < m_Bones.size(); ++b) {
            XAnimation a;
            a.frame = m_Bones[b].name;
            for (int k = 0; k <= keys; ++k) {
                const float phase = float(k) / float(keys);
                // Each time is taken from the phase and not summed up step by step, so rounding
                // cannot accumulate and the last key falls exactly on the period.
                a.rotations.push_back({unsigned(std::lround(double(period) * phase)), pose(int(b), phase)});
            }
            set.animations.push_back(std::move(a));
        }
        m_Sets.push_back(std::move(set));
    }

    XModel Build() const {
        XModel model;
        // The skin hangs in a root frame of its own, beside the skeleton and not inside it,
        // because its vertices are already in model space.
        XFrame skinFrame;
        skinFrame.name = m_Prefix + "_skin";
        XMesh mesh = m_Skin;
        for (size_t b = 0; b < m_Bones.size(); ++b) {
            XBone xb;
            xb.frame = m_Bones[b].name;
            xb.vertices = m_Verts[b];
            xb.weights.assign(xb.vertices.size(), 1.0f);
            // Moves vertices from model space to the bone's own space. Rest frames hold
            // translations only, so the inverse is just the negated joint. For the ant's head at x
            // = -1.7 under a thorax at -0.9, the frames add up to -0.9 - 0.8 = -1.7 and this
            // offset adds 1.7, leaving the rest mesh where it was modelled.
            xb.offset = Translation(m_Bones[b].joint * -1.0f);
            // A bone without vertices gets no weight entry, but it still gets a frame and tracks,
            // so it can carry children.
            if (!xb.vertices.empty()) mesh.bones.push_back(std::move(xb));
        }
        skinFrame.meshes.push_back(std::move(mesh));
        model.frames.push_back(std::move(skinFrame));
        // Only roots are started here; FrameOf brings in their descendants.
        for (size_t b = 0; b < m_Bones.size(); ++b)
            if (m_Bones[b].parent < 0) model.frames.push_back(FrameOf(int(b)));
        model.sets = m_Sets;
        return model;
    }

private:
    // Recurses through the children, found by scanning the whole list, so they come out in the
    // order they were added. A cycle of parents would never be reached from a root.
    XFrame FrameOf(int b) const {
        XFrame f;
        f.name = m_Bones[size_t(b)].name;
        const int p = m_Bones[size_t(b)].parent;
        // Joints are stored in model space while a frame is relative to its parent, hence the
        // subtraction; a root keeps its joint as it is.
        f.matrix = Translation(m_Bones[size_t(b)].joint - (p >= 0 ? m_Bones[size_t(p)].joint : Vec3{}));
        for (size_t c = 0; c < m_Bones.size(); ++c)
            if (m_Bones[c].parent == b) f.children.push_back(FrameOf(int(c)));
        return f;
    }

    std::string m_Prefix;
    XMesh m_Skin;
    std::vector<Bone> m_Bones;
    // Indexed like m_Bones. Each vertex added through Part is in exactly one list, which is why
    // Build can give it the full weight of 1.
    std::vector<std::vector<unsigned>> m_Verts;
    std::vector<XAnimationSet> m_Sets;
};

XMaterial Mat(float r, float g, float b, const std::string &texture = "", float spec = 0.35f, float power = 20) {
    XMaterial m;
    m.r = r, m.g = g, m.b = b, m.a = 1;
    m.sr = m.sg = m.sb = spec;
    m.power = power;
    // A fifth of the diffuse colour is given off as the surface's own light, so 0.9 becomes 0.18
    // and unlit sides keep a trace of their colour.
    m.er = r * 0.2f, m.eg = g * 0.2f, m.eb = b * 0.2f;
    m.texture = texture;
    return m;
}

// The three bone indices of one leg, with what the pose functions need to move it.
struct Leg {
    int femur, tibia, tarsus;
    Vec3 dir;   // horizontal direction the leg reaches
    int group;  // 0 or 1: legs of one group swing together
};

// A leg from the hip: up and out to the knee, down and out to the ankle, on to the tip.
Leg AddLeg(Rig &rig, const std::string &name, int parent, Vec3 hip, Vec3 dir, float scale, Vec3 lengths, Vec3 heights,
           float thickness, unsigned mat, int group) {
    // `lengths` are horizontal reaches and `heights` are changes in z, so neither is a segment's
    // true length. For the spider's hind leg, at scale 1, z runs 0.8, 2.3, 0.4, -0.15 and the
    // total reach is 1.8 + 1.7 + 0.9 = 4.4.
    const Vec3 knee = hip + dir * (lengths.x * scale) + Vec3{0, 0, heights.x * scale};
    const Vec3 ankle = knee + dir * (lengths.y * scale) + Vec3{0, 0, heights.y * scale};
    const Vec3 tip = ankle + dir * (lengths.z * scale) + Vec3{0, 0, heights.z * scale};
    Leg leg;
    leg.dir = dir;
    leg.group = group;
    // Each joint sits at the upper end of its segment and each bone is the parent of the next, so
    // turning one carries along everything below it.
    leg.femur = rig.AddBone(name + "_femur", parent, hip);
    leg.tibia = rig.AddBone(name + "_tibia", leg.femur, knee);
    leg.tarsus = rig.AddBone(name + "_tarsus", leg.tibia, ankle);
    // Each segment starts with the radius at which the one above ends, so the rest pose shows no
    // step at the knee or ankle. Change these factors in pairs.
    rig.Part(leg.femur, [&](XMesh &m) { AddLimb(m, hip, knee, thickness, thickness * 0.85f, 6, mat); });
    rig.Part(leg.tibia, [&](XMesh &m) { AddLimb(m, knee, ankle, thickness * 0.85f, thickness * 0.6f, 6, mat); });
    rig.Part(leg.tarsus, [&](XMesh &m) { AddLimb(m, ankle, tip, thickness * 0.6f, thickness * 0.35f, 5, mat); });
    return leg;
}

// Walking: legs of one group swing forward lifted while the others push back on the ground.
Quat Gait(const Leg &leg, int bone, float phase, Vec3 forward, float swing, float lift) {
    // Group 1 runs half a cycle behind group 0, so one group is lifted while the other is on the
    // ground.
    const float p = phase + (leg.group ? 0.5f : 0.0f);
    const float a = 2 * kPi * p;
    // Horizontal and at right angles to the leg, so a turn about it keeps the leg in its own
    // vertical plane. The sign chosen next differs between left and right legs; without it, one
    // turn about the vertical would send the two sides in opposite directions along the body.
    const Vec3 liftAxis = Cross(leg.dir, {0, 0, 1});
    // Swing about the vertical: forward legs and hind legs move along the body's axis.
    const float side = Dot(Cross(leg.dir, forward), {0, 0, 1}) > 0 ? 1.0f : -1.0f;
    // Clipping the sine lifts the leg only in the first half of its cycle, while the cosine swings
    // it from one extreme to the other. At a quarter cycle the leg is at full lift and mid-swing;
    // at three quarters it passes the middle again with no lift.
    const float up = std::fmax(0.0f, std::sin(a));
    if (bone == leg.femur) return QuatMultiply(AxisAngle(liftAxis, lift * up), AxisAngle({0, 0, 1}, side * swing * std::cos(a)));
    // Bends the lower leg back by 60% of the femur's lift, so with a lift of 0.35 the knee turns
    // by at most 0.21. The tarsus has no motion of its own and follows.
    if (bone == leg.tibia) return AxisAngle(liftAxis, -lift * 0.6f * up);
    return {};
}

// The name is appended directly, so `out.scene` must already end with a separator.
bool Save(const MediaOutput &out, const std::string &name, const XModel &m) { return WriteFile(out.scene + name, WriteXText(m)); }

XModel Spider() {
    Rig rig("spider");
    const unsigned body = rig.Material(Mat(0.9f, 0.85f, 0.8f, "spider.jpg", 0.5f, 30));
    const unsigned leg = rig.Material(Mat(0.35f, 0.25f, 0.15f, "", 0.4f, 25));
    const unsigned eye = rig.Material(Mat(0.05f, 0.05f, 0.05f, "", 1.0f, 60));
    const int root = rig.AddBone("spider_body", -1, {0, 0.4f, 0.9f});
    // The joint is at the waist, inside both the body and the abdomen ellipsoids, so the small
    // turns in the sets swing the abdomen from there and not about its centre.
    const int abdomen = rig.AddBone("spider_abdomen", root, {0, -0.3f, 1.0f});
    const int palps = rig.AddBone("spider_palps", root, {0, 2.1f, 0.8f});
    rig.Part(root, [&](XMesh &m) {
        AddEllipsoid(m, {0, 1.0f, 0.9f}, {1.0f, 1.25f, 0.7f}, 8, 12, body);
        for (int s = -1; s <= 1; s += 2) {
            AddEllipsoid(m, {0.25f * float(s), 2.05f, 1.35f}, {0.16f, 0.16f, 0.16f}, 4, 6, eye);
            AddEllipsoid(m, {0.5f * float(s), 1.9f, 1.25f}, {0.11f, 0.11f, 0.11f}, 4, 6, eye);
        }
    });
    rig.Part(abdomen, [&](XMesh &m) { AddEllipsoid(m, {0, -1.9f, 1.35f}, {1.45f, 1.95f, 1.25f}, 10, 14, body); });
    rig.Part(palps, [&](XMesh &m) {
        for (int s = -1; s <= 1; s += 2) AddLimb(m, {0.3f * float(s), 2.1f, 0.8f}, {0.45f * float(s), 2.8f, 0.4f}, 0.14f, 0.08f, 5, leg);
    });
    std::vector<Leg> legs;
    // Angles are measured from straight sideways toward the front: 1.05 points well forward, -0.85
    // backward. The three arrays share the index, front leg first.
    const float angles[4] = {1.05f, 0.45f, -0.25f, -0.85f}, scales[4] = {1.25f, 1.05f, 0.85f, 1.0f};
    const float hipY[4] = {1.7f, 1.25f, 0.8f, 0.35f};
    for (int s = -1; s <= 1; s += 2)
        for (int i = 0; i < 4; ++i) {
            const float a = angles[i];
            const Vec3 dir{std::cos(a) * float(s), std::sin(a), 0};
            const std::string name = std::string("spider_leg_") + (s < 0 ? "L" : "R") + char('1' + i);
            // Left legs come first, so legs[0] is the left front leg and legs[4] the right front
            // one; the "wait" set relies on this. The group alternates along each side and starts
            // opposite on the other, so neighbours and facing legs never step together.
            legs.push_back(AddLeg(rig, name, root, {0.8f * float(s), hipY[i], 0.8f}, dir, scales[i], {1.8f, 1.7f, 0.9f},
                                  {1.5f, -1.9f, -0.55f}, 0.16f, leg, (i + (s < 0 ? 0 : 1)) % 2));
        }
    // Gives null for body, abdomen and palps. The pointers stay valid because `legs` is complete
    // before any set samples a pose.
    auto legOf = [&](int bone) -> const Leg * {
        for (const Leg &l : legs)
            if (bone == l.femur || bone == l.tibia || bone == l.tarsus) return &l;
        return nullptr;
    };
    const Vec3 fwd{0, 1, 0};
    rig.AddSet("wait", 2.4f, 8, [&](int b, float p) -> Quat {
        if (b == abdomen) return AxisAngle({1, 0, 0}, 0.04f * std::sin(2 * kPi * p));
        const Leg *l = legOf(b);
        // One minus the cosine starts and ends at zero and peaks halfway, so the front leg makes a
        // single turn of up to 0.24 and returns to rest for the loop.
        if (l && l == &legs[0] && b == l->femur) return AxisAngle(Cross(l->dir, {0, 0, 1}), 0.12f * (1 - std::cos(2 * kPi * p)));
        if (l && l == &legs[4] && b == l->femur) return AxisAngle(Cross(l->dir, {0, 0, 1}), 0.08f * (1 - std::cos(2 * kPi * p)));
        return {};
    });
    rig.AddSet("move", 0.5f, 8, [&](int b, float p) -> Quat {
        // Two swings per cycle, one for each group's step.
        if (b == abdomen) return AxisAngle({1, 0, 0}, 0.03f * std::sin(4 * kPi * p));
        const Leg *l = legOf(b);
        return l ? Gait(*l, b, p, fwd, 0.28f, 0.35f) : Quat{};
    });
    rig.AddSet("on_thread", 0.8f, 8, [&](int b, float p) -> Quat {
        const Leg *l = legOf(b);
        if (!l) return {};
        const Vec3 axis = Cross(l->dir, {0, 0, 1});
        const float a = 2 * kPi * (p + (l->group ? 0.5f : 0.0f));
        // The femur stays turned, between 0.33 and 0.77, and never passes through its rest pose.
        // The tibia moves a quarter cycle apart from it, so the leg paddles instead of merely
        // flapping.
        if (b == l->femur) return AxisAngle(axis, 0.55f + 0.22f * std::sin(a));
        if (b == l->tibia) return AxisAngle(axis, 0.35f + 0.15f * std::cos(a));
        return {};
    });
    return rig.Build();
}

// Six legs on the thorax of an insect facing -x: front legs reach forward, hind legs back.
std::vector<Leg> SixLegs(Rig &rig, const std::string &prefix, int thorax, float hipZ, float spread, Vec3 lengths, Vec3 heights,
                         float thickness, unsigned mat) {
    std::vector<Leg> legs;
    const float angles[3] = {2.3f, 1.65f, 0.95f};  // from +x toward the side
    // `spread` widens the hip positions only; the leg's reach comes from `lengths` and `scales`.
    // These x values are in model space, not relative to the thorax joint.
    const float hipX[3] = {-0.45f * spread, 0.0f, 0.45f * spread};
    const float scales[3] = {0.9f, 1.0f, 1.15f};
    for (int s = -1; s <= 1; s += 2)
        for (int i = 0; i < 3; ++i) {
            const float a = angles[i];
            const Vec3 dir{std::cos(a), std::sin(a) * float(s), 0};
            const std::string name = prefix + "_leg_" + (s < 0 ? "L" : "R") + char('1' + i);
            // Gives the tripod walk of insects: left 1, left 3 and right 2 form group 0, the other
            // three group 1. The list holds the left legs first.
            legs.push_back(AddLeg(rig, name, thorax, {hipX[i], 0.3f * float(s) * spread, hipZ}, dir, scales[i], lengths, heights,
                                  thickness, mat, (i + (s < 0 ? 0 : 1)) % 2));
        }
    return legs;
}

// Null means the bone is not part of a leg, and callers must test for it before using the result.
const Leg *LegOf(const std::vector<Leg> &legs, int bone) {
    for (const Leg &l : legs)
        if (bone == l.femur || bone == l.tibia || bone == l.tarsus) return &l;
    return nullptr;
}

// Two jointed antennae on the head, left (-y) then right (+y), each a bone of its own; the
// points are given for the right one and mirrored for the left. Returns the two bones.
std::vector<int> Antennae(Rig &rig, const std::string &prefix, int head, Vec3 base, Vec3 elbow, Vec3 tip,
                          float tipRadius, unsigned material) {
    std::vector<int> bones;
    for (int s = -1; s <= 1; s += 2) {
        const Vec3 b{base.x, base.y * float(s), base.z}, e{elbow.x, elbow.y * float(s), elbow.z},
            t{tip.x, tip.y * float(s), tip.z};
        // Both limbs belong to this one bone, so the elbow keeps its angle and the antenna turns
        // stiffly about its base.
        const int a = rig.AddBone(prefix + "_antenna_" + (s < 0 ? "L" : "R"), head, b);
        rig.Part(a, [&](XMesh &m) {
            AddLimb(m, b, e, 0.07f, 0.06f, 4, material);
            AddLimb(m, e, t, 0.06f, tipRadius, 4, material);
        });
        bones.push_back(a);
    }
    return bones;
}

XModel Ant() {
    Rig rig("ant");
    const unsigned body = rig.Material(Mat(0.8f, 0.75f, 0.7f, "ant.jpg", 0.6f, 40));
    const unsigned leg = rig.Material(Mat(0.22f, 0.1f, 0.06f, "", 0.5f, 30));
    const int thorax = rig.AddBone("ant_thorax", -1, {-0.9f, 0, 1.0f});
    const int head = rig.AddBone("ant_head", thorax, {-1.7f, 0, 1.05f});
    // The gaster turns about a point just in front of its ellipsoid, which starts at x = 0.35. The
    // small node near x = 0.2 belongs to the thorax and stays put.
    const int gaster = rig.AddBone("ant_gaster", thorax, {0.1f, 0, 1.05f});
    rig.Part(thorax, [&](XMesh &m) {
        AddEllipsoid(m, {-0.9f, 0, 1.05f}, {0.85f, 0.33f, 0.36f}, 6, 10, body);
        AddEllipsoid(m, {0.2f, 0, 1.15f}, {0.22f, 0.2f, 0.28f}, 5, 8, body);
    });
    rig.Part(head, [&](XMesh &m) {
        AddEllipsoid(m, {-2.25f, 0, 1.1f}, {0.62f, 0.55f, 0.5f}, 7, 10, body);
        for (int s = -1; s <= 1; s += 2) AddLimb(m, {-2.8f, 0.2f * float(s), 0.9f}, {-3.15f, 0.05f * float(s), 0.85f}, 0.1f, 0.05f, 4, leg);
    });
    rig.Part(gaster, [&](XMesh &m) { AddEllipsoid(m, {1.45f, 0, 1.25f}, {1.1f, 0.78f, 0.72f}, 8, 12, body); });
    const std::vector<int> antennae =
        Antennae(rig, "ant", head, {-2.6f, 0.25f, 1.45f}, {-2.9f, 0.55f, 2.3f}, {-3.9f, 0.8f, 2.1f}, 0.04f, leg);
    const std::vector<Leg> legs = SixLegs(rig, "ant", thorax, 0.85f, 1.3f, {1.3f, 1.4f, 0.8f}, {0.9f, -1.35f, -0.4f}, 0.09f, leg);
    // Must match the way the model faces: Gait takes each leg's swing sign from it, and the
    // opposite vector would reverse the walk.
    const Vec3 fwd{-1, 0, 0};
    rig.AddSet("wait", 2.0f, 8, [&](int b, float p) -> Quat {
        if (b == antennae[0]) return AxisAngle({0, 1, 0}, 0.25f * std::sin(2 * kPi * p));
        // The fixed shift keeps the antennae out of step, yet the motion still loops because the
        // phase covers a full turn.
        if (b == antennae[1]) return AxisAngle({0, 1, 0}, 0.25f * std::sin(2 * kPi * p + 1.5f));
        if (b == gaster) return AxisAngle({0, 1, 0}, 0.05f * std::sin(2 * kPi * p));
        return {};
    });
    rig.AddSet("move", 0.35f, 8, [&](int b, float p) -> Quat {
        // The bone index serves as a phase shift. The two antennae have consecutive indices, so
        // they run one radian apart.
        if (b == antennae[0] || b == antennae[1]) return AxisAngle({0, 1, 0}, 0.15f * std::sin(2 * kPi * p + float(b)));
        const Leg *l = LegOf(legs, b);
        return l ? Gait(*l, b, p, fwd, 0.3f, 0.3f) : Quat{};
    });
    return rig.Build();
}

XModel Bug() {
    Rig rig("bug");
    const unsigned body = rig.Material(Mat(0.85f, 0.85f, 0.8f, "bug.jpg", 0.4f, 25));
    const unsigned leg = rig.Material(Mat(0.3f, 0.28f, 0.12f, "", 0.3f, 20));
    const unsigned dark = rig.Material(Mat(0.12f, 0.12f, 0.08f, "", 0.5f, 30));
    const int thorax = rig.AddBone("bug_body", -1, {0, 0, 0.9f});
    const int head = rig.AddBone("bug_head", thorax, {-1.9f, 0, 0.9f});
    rig.Part(thorax, [&](XMesh &m) {
        AddEllipsoid(m, {0.35f, 0, 0.95f}, {2.1f, 1.55f, 0.55f}, 8, 16, body);
        AddEllipsoid(m, {-1.2f, 0, 1.0f}, {0.7f, 1.25f, 0.45f}, 6, 12, body);
        AddEllipsoid(m, {0.6f, 0, 1.35f}, {1.1f, 0.7f, 0.2f}, 5, 10, body);
    });
    rig.Part(head, [&](XMesh &m) {
        AddEllipsoid(m, {-2.15f, 0, 0.9f}, {0.45f, 0.42f, 0.3f}, 6, 8, body);
        for (int s = -1; s <= 1; s += 2) AddEllipsoid(m, {-2.2f, 0.4f * float(s), 1.0f}, {0.12f, 0.12f, 0.12f}, 4, 6, dark);
    });
    const std::vector<int> antennae =
        Antennae(rig, "bug", head, {-2.5f, 0.25f, 1.0f}, {-3.1f, 0.7f, 1.4f}, {-3.6f, 1.2f, 1.3f}, 0.05f, leg);
    // The wide shell needs wide hips and enough reach: a middle leg starts at y = 0.48 and ends
    // near 2.87, well beyond the shell's half-width of 1.55.
    const std::vector<Leg> legs = SixLegs(rig, "bug", thorax, 0.6f, 1.6f, {0.9f, 1.0f, 0.5f}, {0.5f, -0.85f, -0.3f}, 0.1f, leg);
    const Vec3 fwd{-1, 0, 0};
    rig.AddSet("wait", 3.0f, 8, [&](int b, float p) -> Quat {
        if (b == antennae[0]) return AxisAngle({0, 0, 1}, 0.2f * std::sin(2 * kPi * p));
        // The opposite sign mirrors the left antenna's turn about the vertical, with a lag of 0.7
        // radians so that the two do not move in exact symmetry.
        if (b == antennae[1]) return AxisAngle({0, 0, 1}, -0.2f * std::sin(2 * kPi * p + 0.7f));
        return {};
    });
    rig.AddSet("move", 0.6f, 8, [&](int b, float p) -> Quat {
        if (b == antennae[0] || b == antennae[1]) return AxisAngle({0, 1, 0}, 0.12f * std::sin(2 * kPi * p));
        const Leg *l = LegOf(legs, b);
        return l ? Gait(*l, b, p, fwd, 0.3f, 0.3f) : Quat{};
    });
    return rig.Build();
}

XModel Ladybird() {
    Rig rig("ladybird");
    const unsigned shell = rig.Material(Mat(1, 1, 1, "ladybird.jpg", 0.8f, 50));
    const unsigned black = rig.Material(Mat(0.06f, 0.06f, 0.06f, "", 0.6f, 40));
    const unsigned white = rig.Material(Mat(0.95f, 0.95f, 0.9f, "", 0.4f, 30));
    const unsigned wing = rig.Material(Mat(0.6f, 0.5f, 0.4f, "", 0.6f, 30));
    const int body = rig.AddBone("ladybird_body", -1, {0, 0, 0.7f});
    rig.Part(body, [&](XMesh &m) {
        AddEllipsoid(m, {0.3f, 0, 0.65f}, {1.45f, 1.15f, 0.42f}, 6, 12, black);
        AddEllipsoid(m, {-1.2f, 0, 0.95f}, {0.5f, 0.88f, 0.45f}, 6, 12, black);
        for (int s = -1; s <= 1; s += 2) AddEllipsoid(m, {-1.45f, 0.5f * float(s), 1.1f}, {0.2f, 0.22f, 0.18f}, 4, 6, white);
        AddEllipsoid(m, {-1.72f, 0, 0.75f}, {0.32f, 0.48f, 0.28f}, 5, 8, black);
    });
    // Index 0 is the left side and 1 the right in both lists; `open` and the "fly" set derive
    // their signs from that.
    std::vector<int> elytra, wings;
    for (int s = -1; s <= 1; s += 2) {
        // The hinge is near the front top edge, close to the midline, so the long rear part of the
        // shell makes the large movement.
        const int e = rig.AddBone(std::string("ladybird_elytron_") + (s < 0 ? "L" : "R"), body, {-0.8f, 0.05f * float(s), 1.45f});
        rig.Part(e, [&](XMesh &m) { AddEllipsoid(m, {0.35f, 0.6f * float(s), 0.95f}, {1.55f, 0.72f, 1.0f}, 9, 12, shell, 0.6f); });
        elytra.push_back(e);
        const int w = rig.AddBone(std::string("ladybird_wing_") + (s < 0 ? "L" : "R"), body, {-0.6f, 0.2f * float(s), 1.35f});
        // A flat blade 0.06 thick at z = 1.3, below the elytron's top at 1.95, so the closed shell
        // lies over it.
        rig.Part(w, [&](XMesh &m) { AddEllipsoid(m, {0.6f, 0.45f * float(s), 1.3f}, {1.3f, 0.45f, 0.03f}, 4, 10, wing); });
        wings.push_back(w);
    }
    const std::vector<Leg> legs = SixLegs(rig, "ladybird", body, 0.45f, 1.2f, {0.7f, 0.75f, 0.4f}, {0.3f, -0.62f, -0.2f}, 0.08f, black);
    const Vec3 fwd{-1, 0, 0};
    // Pose of the shell and wing bones for an opening `f` from 0, closed, to 1, fully open. `s`
    // mirrors the sideways turns between left and right; the elytron's turn about y has no `s`
    // because both sides tip the same way.
    auto open = [&](int b, float f) -> Quat {
        for (int i = 0; i < 2; ++i) {
            const float s = i == 0 ? -1.0f : 1.0f;
            if (b == elytra[size_t(i)]) return QuatMultiply(AxisAngle({1, 0, 0}, s * 1.0f * f), AxisAngle({0, 1, 0}, -0.35f * f));
            if (b == wings[size_t(i)]) return QuatMultiply(AxisAngle({0, 0, 1}, -s * 1.1f * f), AxisAngle({1, 0, 0}, s * 0.35f * f));
        }
        return {};
    };
    auto isShell = [&](int b) { return b == elytra[0] || b == elytra[1] || b == wings[0] || b == wings[1]; };
    // Every key is the same, so the beetle simply stands with its shell closed.
    rig.AddSet("wait", 2.0f, 4, [&](int b, float) -> Quat { return isShell(b) ? open(b, 0) : Quat{}; });
    rig.AddSet("move", 0.45f, 8, [&](int b, float p) -> Quat {
        if (isShell(b)) return open(b, 0);
        const Leg *l = LegOf(legs, b);
        return l ? Gait(*l, b, p, fwd, 0.3f, 0.3f) : Quat{};
    });
    // This set plays once and does not loop: the phase itself is the opening. It ends with the
    // shell fully open and the femurs at -0.5, exactly where "fly" begins, so the two join without
    // a jump.
    rig.AddSet("to_fly", 0.6f, 6, [&](int b, float p) -> Quat {
        if (isShell(b)) return open(b, p);
        const Leg *l = LegOf(legs, b);
        if (l && b == l->femur) return AxisAngle(Cross(l->dir, {0, 0, 1}), -0.5f * p);
        return {};
    });
    // One wing beat takes 576 ticks with a key every 96. The samples miss the sine's peak, so the
    // stored beat reaches about 0.52 and not the full 0.6.
    rig.AddSet("fly", 0.12f, 6, [&](int b, float p) -> Quat {
        for (int i = 0; i < 2; ++i) {
            const float s = i == 0 ? -1.0f : 1.0f;
            if (b == wings[size_t(i)])
                return QuatMultiply(open(b, 1), AxisAngle({1, 0, 0}, s * 0.6f * std::sin(2 * kPi * p)));
        }
        // The wings have already returned above, so only the elytra get here and are held open.
        if (isShell(b)) return open(b, 1);
        const Leg *l = LegOf(legs, b);
        if (l && b == l->femur) return AxisAngle(Cross(l->dir, {0, 0, 1}), -0.5f);
        return {};
    });
    return rig.Build();
}

}  // namespace

// Stops at the first failed write and returns false: later creatures are then not built, while
// files already written remain.
bool MakeCreatures(const MediaOutput &out) {
    return Save(out, "spider.x", Spider()) && Save(out, "ant.x", Ant()) && Save(out, "bug.x", Bug()) &&
           Save(out, "ladybird.x", Ladybird());
}
