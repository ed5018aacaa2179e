// The background picture's quad: an upright rectangle in the plane y = 100 behind the scene.
#pragma once
#include "platform/d3d8/d3d8.h"

struct BackgroundVertex {
    float x, y, z;
    float u, v;
};
constexpr DWORD BACKGROUNDVERTEX_FVF = D3DFVF_XYZ | D3DFVF_TEX1;

// The two triangles of the quad: a 255 x 212 rectangle moved by (-130, -110) in x and z.
void FillBackgroundQuad(BackgroundVertex (&quad)[6]);
