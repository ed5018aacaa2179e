// Material and light records.
#include "core/Material.h"

#include "platform/d3dx8/d3dx8math.h"

#include <cstring>

// Clears each whole record before setting a few fields, so those not named stay zero.
void MakeMaterial(D3DMATERIAL8 &material, float r, float g, float b, float a) {
    std::memset(&material, 0, sizeof material);
    material.Diffuse = material.Ambient = D3DCOLORVALUE{r, g, b, a};
}

void MakeLight(D3DLIGHT8 &light, D3DLIGHTTYPE type, float x, float y, float z) {
    std::memset(&light, 0, sizeof light);
    light.Type = type;
    light.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    light.Position = D3DVECTOR{x, y, z};
    // One triple serves as position and, at unit length, direction: (0, 3, 4) gives (0, 0.6, 0.8).
    D3DXVECTOR3 direction(x, y, z);
    D3DXVec3Normalize(&direction, &direction);
    light.Direction = direction;
    light.Range = 1000;
}
