// The in-memory .x model of the authoring program and its writer in the .x text format.
#include "media/XModel.h"

#include <cmath>
#include <cstdio>

// Holds the vector, matrix and quaternion maths for building models, the mesh builders, and the
// two consumers of a finished model: the text writer and the sphere measurement. Writing goes from
// WriteXText through WriteFrame, which calls itself for child frames, to WriteMesh, all adding to
// one string. Measuring walks the same frame tree twice, since the radius needs the centre first.
// Matrices act on row vectors throughout, so in a product the left factor is applied first.
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// The length test avoids dividing by zero, so a degenerate direction comes out as the zero vector
// and not as NaN.
Vec3 Unit(Vec3 a) {
    const float l = Length(a);
    return l > 0 ? a * (1.0f / l) : Vec3{};
}

Mat4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
Mat4 Translation(Vec3 t) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1}; }
// A positive angle turns x towards y: a quarter turn takes (1, 0, 0) to the first row, (0, 1, 0).
Mat4 RotationZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
Mat4 RotationX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}
// The sine signs are the reverse of the other two rotations because a positive turn about y takes
// z towards x: a quarter turn sends (0, 0, 1) to (1, 0, 0).
Mat4 RotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
// Order matters: a quarter turn by RotationZ multiplied by a translation of (5, 0, 0) takes (1, 0,
// 0) to (0, 1, 0) and then to (5, 1, 0). With the factors swapped the same point ends at (0, 6,
// 0).
Mat4 Multiply(const Mat4 &a, const Mat4 &b) {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[size_t(i * 4 + k)] * b[size_t(k * 4 + j)];
            r[size_t(i * 4 + j)] = s;
        }
    return r;
}
// Treats the point as having a fourth component of 1, which is what adds the translation row. The
// fourth column is ignored, so there is no perspective divide.
Vec3 TransformPoint(Vec3 p, const Mat4 &m) {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}
Mat4 Basis(Vec3 x, Vec3 y, Vec3 z, Vec3 o) { return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, o.x, o.y, o.z, 1}; }

// The half angle is what a unit quaternion stores: a quarter turn about z gives roughly (0, 0,
// 0.707, 0.707). The axis may have any length except zero, as it is normalised here.
Quat AxisAngle(Vec3 axis, float angle) {
    const Vec3 u = Unit(axis);
    const float s = std::sin(angle / 2);
    return {u.x * s, u.y * s, u.z * s, std::cos(angle / 2)};
}
Quat QuatMultiply(Quat a, Quat b) {
    // Same convention as the maths library: the product applies a first, then b.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// Pushes to positions, normals and uv together, which keeps the three arrays in step. The returned
// index is the one to pass to AddFace and stays valid because vertices are only appended.
unsigned XMesh::AddVertex(Vec3 p, Vec3 n, float u, float v) {
    positions.push_back(p);
    normals.push_back(Unit(n));
    uv.push_back(u);
    uv.push_back(v);
    return unsigned(positions.size() - 1);
}
// The indices are not checked against the vertex or material counts. Both arrays grow together so
// that faceMaterial[i] belongs to faces[i].
void XMesh::AddFace(unsigned a, unsigned b, unsigned c, unsigned material) {
    faces.push_back({a, b, c});
    faceMaterial.push_back(material);
}
unsigned XMesh::AddMaterial(const XMaterial &m) {
    materials.push_back(m);
    return unsigned(materials.size() - 1);
}

namespace {

void F(std::string &s, float v) {
    char buf[32];
    // Negative zero compares equal to zero, so this assignment replaces it with the positive one
    // and drops the sign from the text.
    if (v == 0) v = 0;  // no negative zero
    std::snprintf(buf, sizeof buf, "%.5f", double(v));
    s += buf;
}
void U(std::string &s, unsigned v) { s += std::to_string(v); }

void WriteMatrix(std::string &s, const Mat4 &m) {
    for (int i = 0; i < 16; ++i) {
        F(s, m[size_t(i)]);
        // The last number takes two semicolons, one closing the array and one closing the matrix.
        s += i == 15 ? ";;" : ",";
    }
}

// A count and then the vectors, one a line: the layout of a mesh's positions and of its normals.
void WriteVectors(std::string &s, const std::vector<Vec3> &v, const std::string &pad) {
    s += pad;
    U(s, unsigned(v.size()));
    s += ";\n";
    for (size_t i = 0; i < v.size(); ++i) {
        s += pad;
        F(s, v[i].x), s += ';', F(s, v[i].y), s += ';', F(s, v[i].z);
        // Each vector closes with its own semicolon and is then followed by a comma, or by a
        // second semicolon after the last: 1.00000;2.00000;3.00000;, against
        // 1.00000;2.00000;3.00000;;
        s += i + 1 == v.size() ? ";;\n" : ";,\n";
    }
}

// Writes positions and faces first, then the optional blocks, each left out when its array is
// empty. The counts come from the arrays themselves, so the arrays must agree in size: one normal
// per position, two uv values per position and one material index per face.
void WriteMesh(std::string &s, const XMesh &m, const std::string &pad) {
    s += pad + "Mesh " + m.name + " {\n";
    WriteVectors(s, m.positions, pad + " ");
    s += pad + " ";
    U(s, unsigned(m.faces.size()));
    s += ";\n";
    // Kept as a lambda because the same list is needed twice, once for the corners and once for
    // the normals.
    auto faces = [&](void) {
        for (size_t i = 0; i < m.faces.size(); ++i) {
            s += pad + " 3;";
            U(s, m.faces[i][0]), s += ',', U(s, m.faces[i][1]), s += ',', U(s, m.faces[i][2]);
            s += i + 1 == m.faces.size() ? ";;\n" : ";,\n";
        }
    };
    faces();
    if (!m.normals.empty()) {
        s += pad + " MeshNormals {\n";
        WriteVectors(s, m.normals, pad + "  ");
        s += pad + "  ";
        U(s, unsigned(m.faces.size()));
        s += ";\n";
        // Normals match positions one to one, so the corner indices serve as normal indices too.
        faces();
        s += pad + " }\n";
    }
    if (!m.uv.empty()) {
        s += pad + " MeshTextureCoords {\n" + pad + "  ";
        U(s, unsigned(m.positions.size()));
        s += ";\n";
        for (size_t i = 0; i < m.positions.size(); ++i) {
            s += pad + "  ";
            F(s, m.uv[i * 2]), s += ';', F(s, m.uv[i * 2 + 1]);
            s += i + 1 == m.positions.size() ? ";;\n" : ";,\n";
        }
        s += pad + " }\n";
    }
    if (!m.materials.empty()) {
        s += pad + " MeshMaterialList {\n" + pad + "  ";
        U(s, unsigned(m.materials.size()));
        s += ";\n" + pad + "  ";
        U(s, unsigned(m.faces.size()));
        s += ";\n" + pad + "  ";
        for (size_t i = 0; i < m.faceMaterial.size(); ++i) {
            U(s, m.faceMaterial[i]);
            s += i + 1 == m.faceMaterial.size() ? ";;\n" : ",";
            // Breaks the line after every 32 indices, first after index 31, but not after the last
            // one, whose line has already ended.
            if (i % 32 == 31 && i + 1 != m.faceMaterial.size()) s += "\n" + pad + "  ";
        }
        for (const XMaterial &mt : m.materials) {
            s += pad + "  Material {\n" + pad + "   ";
            F(s, mt.r), s += ';', F(s, mt.g), s += ';', F(s, mt.b), s += ';', F(s, mt.a), s += ";;\n" + pad + "   ";
            F(s, mt.power), s += ";\n" + pad + "   ";
            F(s, mt.sr), s += ';', F(s, mt.sg), s += ';', F(s, mt.sb), s += ";;\n" + pad + "   ";
            F(s, mt.er), s += ';', F(s, mt.eg), s += ';', F(s, mt.eb), s += ";;\n";
            if (!mt.texture.empty()) s += pad + "   TextureFilename { \"" + mt.texture + "\"; }\n";
            s += pad + "  }\n";
        }
        s += pad + " }\n";
    }
    if (!m.bones.empty()) {
        s += pad + " XSkinMeshHeader {\n" + pad + "  1;\n" + pad + "  3;\n" + pad + "  ";
        U(s, unsigned(m.bones.size()));
        s += ";\n" + pad + " }\n";
        // Each bone lists its vertex indices and then its weights in the same order, so weights[i]
        // belongs to vertices[i]. Only the number of vertices is written, which makes equal
        // lengths a precondition.
        for (const XBone &b : m.bones) {
            s += pad + " SkinWeights {\n" + pad + "  \"" + b.frame + "\";\n" + pad + "  ";
            U(s, unsigned(b.vertices.size()));
            s += ";\n" + pad + "  ";
            for (size_t i = 0; i < b.vertices.size(); ++i) {
                U(s, b.vertices[i]);
                s += i + 1 == b.vertices.size() ? ";\n" : ",";
            }
            s += pad + "  ";
            for (size_t i = 0; i < b.weights.size(); ++i) {
                F(s, b.weights[i]);
                s += i + 1 == b.weights.size() ? ";\n" : ",";
            }
            s += pad + "  ";
            WriteMatrix(s, b.offset);
            s += "\n" + pad + " }\n";
        }
    }
    s += pad + "}\n";
}

// Recurses through the children inside the braces of their parent, so the nesting of the text
// mirrors the frame tree and each matrix stays relative to its parent. Every level indents by one
// more space.
void WriteFrame(std::string &s, const XFrame &f, const std::string &pad) {
    s += pad + "Frame " + f.name + " {\n" + pad + " FrameTransformMatrix {\n" + pad + "  ";
    WriteMatrix(s, f.matrix);
    s += "\n" + pad + " }\n";
    for (const XMesh &m : f.meshes) WriteMesh(s, m, pad + " ");
    for (const XFrame &c : f.children) WriteFrame(s, c, pad + " ");
    s += pad + "}\n";
}

// Visits a frame and its descendants, carrying the combined matrix down. Pass 0 adds to sum and
// count and ignores centre; pass 1 only raises best, using the centre worked out from pass 0.
void Measure(const XFrame &f, const Mat4 &parent, int pass, Vec3 centre, Vec3 &sum, double &count, float &best) {
    // The frame's own matrix comes first and then the parent's, as row vectors require.
    const Mat4 m = Multiply(f.matrix, parent);
    for (const XMesh &mesh : f.meshes)
        for (const Vec3 &p : mesh.positions) {
            // The test is on the position in mesh space, before any matrix, so a vertex moved away
            // from the origin by its frame is still skipped.
            if (p.x == 0 && p.y == 0 && p.z == 0) continue;
            const Vec3 w = TransformPoint(p, m);
            if (pass == 0) {
                sum = sum + w;
                count += 1;
            } else {
                best = std::fmax(best, Length(w - centre));
            }
        }
    for (const XFrame &c : f.children) Measure(c, m, pass, centre, sum, count, best);
}

}  // namespace

// Frames go out before the animation sets, so the frame names that the animations refer to are
// already declared. A track without rotation or position keys gets no block for that kind.
std::string WriteXText(const XModel &model) {
    std::string s = "xof 0303txt 0032\n";
    for (const XFrame &f : model.frames) WriteFrame(s, f, "");
    for (const XAnimationSet &set : model.sets) {
        s += "AnimationSet " + set.name + " {\n";
        for (const XAnimation &a : set.animations) {
            s += " Animation {\n  { " + a.frame + " }\n";
            if (!a.rotations.empty()) {
                s += "  AnimationKey {\n   0;\n   ";
                U(s, unsigned(a.rotations.size()));
                s += ";\n";
                for (size_t i = 0; i < a.rotations.size(); ++i) {
                    // The file keeps w first and the conjugate of the maths library's quaternion.
                    const Quat &q = a.rotations[i].q;
                    s += "   ";
                    U(s, a.rotations[i].time);
                    s += ";4;";
                    F(s, q.w), s += ',', F(s, -q.x), s += ',', F(s, -q.y), s += ',', F(s, -q.z);
                    // The semicolons close the value list, the key and its nesting; a comma
                    // replaces the last one while more keys follow.
                    s += i + 1 == a.rotations.size() ? ";;;\n" : ";;,\n";
                }
                s += "  }\n";
            }
            if (!a.positions.empty()) {
                s += "  AnimationKey {\n   2;\n   ";
                U(s, unsigned(a.positions.size()));
                s += ";\n";
                for (size_t i = 0; i < a.positions.size(); ++i) {
                    const Vec3 &p = a.positions[i].p;
                    s += "   ";
                    U(s, a.positions[i].time);
                    s += ";3;";
                    F(s, p.x), s += ',', F(s, p.y), s += ',', F(s, p.z);
                    s += i + 1 == a.positions.size() ? ";;;\n" : ";;,\n";
                }
                s += "  }\n";
            }
            s += " }\n";
        }
        s += "}\n";
    }
    return s;
}

// The centre is a mean, not the middle of the extent: vertices at x = 1, 1 and 4 give centre 2 and
// radius 2. A model with no counted vertices yields a zero centre and a zero radius.
void MeasureModel(const XModel &model, Vec3 &centre, float &radius) {
    Vec3 sum;
    double count = 0;
    float best = 0;
    for (const XFrame &f : model.frames) Measure(f, Identity(), 0, {}, sum, count, best);
    centre = count > 0 ? sum * float(1.0 / count) : Vec3{};
    for (const XFrame &f : model.frames) Measure(f, Identity(), 1, centre, sum, count, best);
    radius = best;
}
