// Mesh shapes the models are made of: tapered tubes along curves, ellipsoids, cards and ribbons.
#pragma once
#include "media/XModel.h"

#include <functional>
#include <vector>

// Smooth curve through control points (Catmull-Rom), sampled every `step` units.
std::vector<Vec3> SampleCurve(const std::vector<Vec3> &controls, float step);

// A tube along the sampled centre line: `sides` around, radius(s) for s = 0 … 1 along it; u runs
// around, v along (one texture height per `vRepeat` units). Appends to mesh with material m.
void AddTube(XMesh &mesh, const std::vector<Vec3> &centre, const std::function<float(float)> &radius, int sides,
             float vRepeat, unsigned material, unsigned seed, float uRepeat = 1);
// Outward surface point of a tube at parameter s and around-angle direction d (unit, roughly
// perpendicular to the centre line), with its radius: for placing paths and outlines on bark.
Vec3 TubeSurface(const std::vector<Vec3> &centre, const std::function<float(float)> &radius, float s, Vec3 d, float extra);
Vec3 CurveAt(const std::vector<Vec3> &centre, float s);

// Ellipsoid at c with radii r, `rings` from pole to pole and `segments` around.
void AddEllipsoid(XMesh &mesh, Vec3 c, Vec3 r, int rings, int segments, unsigned material, float squash = 0);
// Tapered cylinder between a and b with end radii ra and rb, closed at both ends.
void AddLimb(XMesh &mesh, Vec3 a, Vec3 b, float ra, float rb, int sides, unsigned material);
// A flat card (two-sided by having both windings) spanning origin + u*[0,1] + v*[0,1].
// Two triangles for every cell of a grid of (nu + 1) x (nv + 1) vertices laid row by row from base.
void AddGridFaces(XMesh &mesh, unsigned base, int nu, int nv, unsigned material);
void AddCard(XMesh &mesh, Vec3 origin, Vec3 u, Vec3 v, Vec3 normal, unsigned material, int nu = 1, int nv = 1);
// A polyline kept in vertex order: points first, then the same points moved by `offset`, joined
// into a thin ribbon. Its first half of vertices is the polyline itself.
XMesh PolylineMesh(const std::string &name, const std::vector<Vec3> &points, Vec3 offset, unsigned material);
