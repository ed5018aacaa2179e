// The ribbon meshes of the web's threads: one quad of two triangles per link (two per link for
// the dragline), lying in the web's plane, textured across the ribbon (u) and along the thread (v).
// Rebuilt every frame in place; drawn by the cobweb and the spider as user-pointer triangle lists.
#pragma once
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

#include <vector>

#define D3DFVF_THREADVERTEX 0x152  // position, normal, diffuse, one 2D texture set

struct ThreadVertex {
    D3DXVECTOR3 m_vPos;     // in the web's local space
    D3DXVECTOR3 m_vNormal;  // the web's plane normal
    DWORD m_dwDiffuse;      // not written: vertex colour is off while lighting is on
    float m_fU;             // across the ribbon: 1 on the + side, 0 on the - side
    float m_fV;             // along the thread: share of its current length up to this point
};
static_assert(sizeof(ThreadVertex) == 36, "ThreadVertex is the 36-byte vertex of format 0x152");

struct ThreadMesh {
    // Sized to the current links (4 or 8 vertices and 6 or 12 indices each); the storage is kept
    // when they shrink, so a frame allocates nothing once the web has reached its size.
    std::vector<ThreadVertex> m_Vertices;
    std::vector<WORD> m_Indices;  // 16-bit: the first 65536 vertices are drawn
};

// A thread material: the diffuse colour given, white specular of power 20, no ambient or emissive.
D3DMATERIAL8 MakeThreadMaterial(float r, float g, float b, float a);
