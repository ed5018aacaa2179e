// Mesh shapes the models are made of.
#include "media/Shapes.h"
#include "media/Noise.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265f;

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only set the direction there.
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
}

// t must have unit length for the 0.9 test to work. It swaps the helper axis when t runs close to
// z, as the cross product would otherwise shrink toward zero.
Vec3 AnyPerpendicular(Vec3 t) {
    const Vec3 a = std::fabs(t.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    return Unit(Cross(a, t));
}
}  // namespace

// First draws the curve densely, then keeps points by distance travelled. c must not be empty.
std::vector<Vec3> SampleCurve(const std::vector<Vec3> &c, float step) {
    std::vector<Vec3> dense;
    const size_t n = c.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        // The ends have no outer neighbour, so one is mirrored: points at 0 and 10 give -10 before
        // the first.
        const Vec3 p0 = i ? c[i - 1] : c[i] * 2.0f - c[i + 1];
        const Vec3 p3 = i + 2 < n ? c[i + 2] : c[i + 1] * 2.0f - c[i];
        // Stops at 63/64 because the next segment begins with the shared point; the very last
        // point is added after the loop.
        for (int k = 0; k < 64; ++k) dense.push_back(CatmullRom(p0, c[i], c[i + 1], p3, float(k) / 64.0f));
    }
    dense.push_back(c.back());
    std::vector<Vec3> out{dense[0]};
    float acc = 0;
    for (size_t i = 1; i < dense.size(); ++i) {
        acc += Length(dense[i] - dense[i - 1]);
        if (acc >= step) {
            out.push_back(dense[i]);
            // The overshoot is dropped, not carried over, so gaps are step or slightly more.
            acc = 0;
        }
    }
    // The result must finish exactly on the curve's end. With step 10, a remaining gap of 5 adds a
    // point, while a gap of 2 moves the last point to the end instead of leaving a tiny segment.
    if (Length(out.back() - dense.back()) > step * 0.3f) out.push_back(dense.back());
    else out.back() = dense.back();
    return out;
}

// s runs over point indices, so it matches the share of length only for evenly spaced points, as
// from SampleCurve. At least two points are needed.
Vec3 CurveAt(const std::vector<Vec3> &c, float s) {
    const float f = std::fmin(std::fmax(s, 0.0f), 1.0f) * float(c.size() - 1);
    // At s = 1 the index is held at the last segment and the fraction becomes 1; with 5 points, f
    // = 4 gives i = 3.
    const size_t i = std::min(size_t(f), c.size() - 2);
    return c[i] + (c[i + 1] - c[i]) * (f - float(i));
}

// Appends one ring of vertices per centre point and then joins neighbouring rings. centre needs at
// least two distinct neighbouring points, both for the directions and for the division by n - 1.
void AddTube(XMesh &mesh, const std::vector<Vec3> &centre, const std::function<float(float)> &radius, int sides, float vRepeat,
             unsigned material, unsigned seed, float uRepeat) {
    const size_t n = centre.size();
    Vec3 normal;
    float along = 0;
    const unsigned base = unsigned(mesh.positions.size());
    for (size_t i = 0; i < n; ++i) {
        const Vec3 t = Unit(i + 1 < n ? centre[i + 1] - centre[i] : centre[i] - centre[i - 1]);
        if (i == 0) normal = AnyPerpendicular(t);
        // Carrying the previous normal on and removing its part along t keeps the rings from
        // twisting against each other; choosing a fresh perpendicular per ring could make it jump.
        normal = Unit(normal - t * Dot(normal, t));  // parallel transport
        const Vec3 binormal = Cross(t, normal);
        if (i) along += Length(centre[i] - centre[i - 1]);
        const float s = float(i) / float(n - 1);
        // The first vertex is repeated at k = sides, since the seam needs both u = 0 and u =
        // uRepeat.
        for (int k = 0; k <= sides; ++k) {
            const float a = float(k) / float(sides) * 2 * kPi;
            const Vec3 d = normal * std::cos(a) + binormal * std::sin(a);
            // k % sides gives both seam vertices the same bump, so the tube stays closed. The
            // radius varies by at most 4 percent.
            const float bump = 1 + 0.08f * (ValueNoise(float(k % sides) * 0.7f, along * 0.15f, seed, int(float(sides) * 0.7f) + 1) - 0.5f);
            mesh.AddVertex(centre[i] + d * (radius(s) * bump), d, float(k) / float(sides) * uRepeat, along / vRepeat);
        }
    }
    const unsigned ring = unsigned(sides + 1);
    for (size_t i = 0; i + 1 < n; ++i)
        for (int k = 0; k < sides; ++k) {
            // With 8 sides a ring has 9 vertices, so i = 2, k = 3 gives base + 21, 22, 30 and 31.
            const unsigned a = base + unsigned(i) * ring + unsigned(k), b = a + 1, c = a + ring, d = c + 1;
            mesh.AddFace(a, c, b, material);
            mesh.AddFace(b, c, d, material);
        }
}

// Finds the place on a tube's side that faces d, for setting things on it. It uses the radius
// without AddTube's bumps, and extra lifts the point off the surface.
Vec3 TubeSurface(const std::vector<Vec3> &centre, const std::function<float(float)> &radius, float s, Vec3 d, float extra) {
    const Vec3 p = CurveAt(centre, s);
    const float f = std::fmin(std::fmax(s, 0.0f), 1.0f) * float(centre.size() - 1);
    const size_t i = std::min(size_t(f), centre.size() - 2);
    const Vec3 t = Unit(centre[i + 1] - centre[i]);
    // Only the part of d across the axis counts, so d must not be parallel to the tube.
    const Vec3 dd = Unit(d - t * Dot(d, t));
    return p + dd * (radius(s) + extra);
}

void AddEllipsoid(XMesh &mesh, Vec3 c, Vec3 r, int rings, int segments, unsigned material, float squash) {
    const unsigned base = unsigned(mesh.positions.size());
    for (int i = 0; i <= rings; ++i) {
        const float th = float(i) / float(rings) * kPi;
        for (int k = 0; k <= segments; ++k) {
            const float ph = float(k) / float(segments) * 2 * kPi;
            Vec3 d{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
            // Flattens just the lower half: a squash of 0.4 leaves 60 percent of its depth.
            if (squash > 0 && d.z < 0) d.z *= (1 - squash);
            const Vec3 p{c.x + d.x * r.x, c.y + d.y * r.y, c.z + d.z * r.z};
            // Dividing by the radii gives the normal of a stretched sphere, where the plain
            // direction would tilt the shading. No radius may be 0.
            mesh.AddVertex(p, Unit({d.x / r.x, d.y / r.y, d.z / r.z}), float(k) / float(segments), float(i) / float(rings));
        }
    }
    const unsigned row = unsigned(segments + 1);
    for (int i = 0; i < rings; ++i)
        for (int k = 0; k < segments; ++k) {
            const unsigned a = base + unsigned(i) * row + unsigned(k), b = a + 1, cc = a + row, d = cc + 1;
            // All vertices of the first and last row meet at a pole, so the triangle that would
            // have no area is left out there.
            if (i > 0) mesh.AddFace(a, b, cc, material);
            if (i + 1 < rings) mesh.AddFace(b, d, cc, material);
        }
}

// a and b must differ, because the axis comes from b - a.
void AddLimb(XMesh &mesh, Vec3 a, Vec3 b, float ra, float rb, int sides, unsigned material) {
    const Vec3 t = Unit(b - a);
    const Vec3 n = AnyPerpendicular(t), bn = Cross(t, n);
    const unsigned base = unsigned(mesh.positions.size());
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k <= sides; ++k) {
            const float ang = float(k) / float(sides) * 2 * kPi;
            const Vec3 d = n * std::cos(ang) + bn * std::sin(ang);
            mesh.AddVertex((e ? b : a) + d * (e ? rb : ra), d, float(k) / float(sides), float(e));
        }
    const unsigned ring = unsigned(sides + 1);
    for (int k = 0; k < sides; ++k) {
        const unsigned p = base + unsigned(k), q = p + 1, r = p + ring, s = r + 1;
        mesh.AddFace(p, q, r, material);
        mesh.AddFace(q, s, r, material);
    }
    // The cap centres stand out by half the radius, so the ends are blunt cones. They share the
    // ring vertices and their sideways normals, which rounds the shading.
    const unsigned ca = mesh.AddVertex(a - t * (ra * 0.5f), t * -1.0f, 0.5f, 0), cb = mesh.AddVertex(b + t * (rb * 0.5f), t, 0.5f, 1);
    for (int k = 0; k < sides; ++k) {
        mesh.AddFace(ca, base + unsigned(k) + 1, base + unsigned(k), material);
        mesh.AddFace(cb, base + ring + unsigned(k), base + ring + unsigned(k) + 1, material);
    }
}

// Expects (nu + 1) * (nv + 1) vertices from base on, stored row by row with u running fastest.
void AddGridFaces(XMesh &mesh, unsigned base, int nu, int nv, unsigned material) {
    const unsigned row = unsigned(nu + 1);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const unsigned a = base + unsigned(j) * row + unsigned(i), b = a + 1, c = a + row, d = c + 1;
            mesh.AddFace(a, b, c, material);
            mesh.AddFace(b, d, c, material);
        }
}

void AddCard(XMesh &mesh, Vec3 o, Vec3 u, Vec3 v, Vec3 normal, unsigned material, int nu, int nv) {
    const unsigned base = unsigned(mesh.positions.size());
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            const float fu = float(i) / float(nu), fv = float(j) / float(nv);
            // v is flipped so that the edge at o shows the bottom of the picture, which is where
            // Leaf puts its stem.
            mesh.AddVertex(o + u * fu + v * fv, normal, fu, 1 - fv);
        }
    AddGridFaces(mesh, base, nu, nv, material);
}

// Builds a ribbon: vertices 0 … n-1 follow the points, n … 2n-1 are the same points moved by
// offset. offset also gives the normal, so it must not be zero.
XMesh PolylineMesh(const std::string &name, const std::vector<Vec3> &points, Vec3 offset, unsigned material) {
    XMesh m;
    m.name = name;
    const unsigned n = unsigned(points.size());
    const Vec3 nrm = Unit(offset);
    // u is i / n, so four points get 0, 0.25, 0.5 and 0.75.
    for (unsigned i = 0; i < n; ++i) m.AddVertex(points[i], nrm, float(i) / float(n), 0);
    for (unsigned i = 0; i < n; ++i) m.AddVertex(points[i] + offset, nrm, float(i) / float(n), 1);
    // Writing i + 1 < n instead of i < n - 1 keeps an empty list from wrapping around; fewer than
    // two points give no faces.
    for (unsigned i = 0; i + 1 < n; ++i) {
        m.AddFace(i, i + 1, n + i, material);
        m.AddFace(i + 1, n + i + 1, n + i, material);
    }
    return m;
}
