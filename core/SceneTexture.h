// Textures made from pictures in the scene's media archive (resource 481), for the scene and the
// web alike.
#pragma once
#include "platform/d3d8/d3d8.h"

// A picture of the scene archive made into a texture. S_OK with no texture when the entry is not
// in the archive (the picture is then drawn untextured); the creation's failure when the data
// does not decode.
HRESULT LoadSceneTexture(IDirect3DDevice8 *device, const char *entry, IDirect3DTexture8 **ppTexture);
