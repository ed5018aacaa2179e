// The in-memory form of a .x model as the authoring program builds it (frames, meshes with
// normals, texture coordinates, materials and skin weights, animation sets), and its text writer.
#pragma once
#include <array>
#include <string>
#include <vector>

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
float Length(Vec3 a);
Vec3 Unit(Vec3 a);  // zero stays zero

using Mat4 = std::array<float, 16>;  // row-vector convention, rows of four
Mat4 Identity();
Mat4 Translation(Vec3 t);
Mat4 RotationZ(float a);
Mat4 RotationX(float a);
Mat4 RotationY(float a);
Mat4 Multiply(const Mat4 &a, const Mat4 &b);  // a first, then b
Vec3 TransformPoint(Vec3 p, const Mat4 &m);
// Basis matrix whose rows are the images of x, y and z, then the translation.
Mat4 Basis(Vec3 xAxis, Vec3 yAxis, Vec3 zAxis, Vec3 origin);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;  // the maths library's layout
};
Quat AxisAngle(Vec3 axis, float angle);
Quat QuatMultiply(Quat a, Quat b);  // rotation a first, then b

struct XMaterial {
    float r = 1, g = 1, b = 1, a = 1;
    float power = 10;
    float sr = 0.1f, sg = 0.1f, sb = 0.1f;
    float er = 0, eg = 0, eb = 0;
    std::string texture;  // archive entry name, empty for none
};

struct XBone {
    std::string frame;
    std::vector<unsigned> vertices;
    std::vector<float> weights;
    Mat4 offset = Identity();  // mesh space into the bone frame's space
};

struct XMesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;    // one per position (kept 1:1 so the vertex order stays)
    std::vector<float> uv;        // two per position, or empty
    std::vector<std::array<unsigned, 3>> faces;
    std::vector<unsigned> faceMaterial;  // one per face
    std::vector<XMaterial> materials;
    std::vector<XBone> bones;

    unsigned AddVertex(Vec3 p, Vec3 n, float u, float v);
    void AddFace(unsigned a, unsigned b, unsigned c, unsigned material);
    unsigned AddMaterial(const XMaterial &m);
};

struct XFrame {
    std::string name;
    Mat4 matrix = Identity();
    std::vector<XMesh> meshes;
    std::vector<XFrame> children;
};

struct XRotKey {
    unsigned time = 0;  // ticks, 4800 a second
    Quat q;
};
struct XPosKey {
    unsigned time = 0;
    Vec3 p;
};
struct XAnimation {
    std::string frame;
    std::vector<XRotKey> rotations;
    std::vector<XPosKey> positions;
};
struct XAnimationSet {
    std::string name;
    std::vector<XAnimation> animations;
};

struct XModel {
    std::vector<XFrame> frames;
    std::vector<XAnimationSet> sets;
};

std::string WriteXText(const XModel &model);
// The mean of the vertices that are not exactly at the origin, each taken through its frames'
// matrices, and the largest distance from it: the sphere the loader centres the model on.
void MeasureModel(const XModel &model, Vec3 &centre, float &radius);
