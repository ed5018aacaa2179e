// MakeMaterial and MakeLight: fill the Direct3D material and light records from a few numbers.
#pragma once
#include "platform/d3d8/d3d8.h"

// Clears the record; diffuse = ambient = (r, g, b, a).
void MakeMaterial(D3DMATERIAL8 &material, float r, float g, float b, float a);

// Clears the record; white diffuse (alpha 0), position (x, y, z), direction (x, y, z)
// normalised, range 1000. The program passes a non-zero vector.
void MakeLight(D3DLIGHT8 &light, D3DLIGHTTYPE type, float x, float y, float z);
