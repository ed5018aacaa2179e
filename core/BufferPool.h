// CBufferPool: the one pool of vertex buffers, g_BufferPool, addressed by integer handles, and
// the writer of screen rectangles (fractions of the viewport read at attach time) that the
// loading screen and the overlay draw with. Slots are never freed, so a handle stays valid.
#pragma once
#include "platform/d3d8/d3d8.h"

// The vertex of FVF 0x144: a transformed position in pixels, a colour, one texture pair.
struct ScreenVertex {
    float x, y, z, rhw;
    DWORD color;  // ARGB
    float u, v;
    ScreenVertex() = default;
    ScreenVertex(float px, float py, float pz, float prhw, DWORD c, float tu, float tv)
        : x(px), y(py), z(pz), rhw(prhw), color(c), u(tu), v(tv) {}
};
static_assert(sizeof(ScreenVertex) == 28, "ScreenVertex is the 28-byte vertex of FVF 0x144");

struct VertexBufferSlot {
    DWORD m_dwFVF;
    UINT m_uStride;                     // bytes per vertex
    IDirect3DVertexBuffer8 *m_pBuffer;  // one reference, held by the pool
    BYTE m_bCreated;
};

class CBufferPool {
public:
    static constexpr int kMaxSlots = 10000;

    CBufferPool();
    ~CBufferPool();
    CBufferPool(const CBufferPool &) = delete;
    CBufferPool &operator=(const CBufferPool &) = delete;

    void Attach(IDirect3DDevice8 *device, HWND window);
    // A slot in use is refilled under the same handle; any other handle takes a new slot.
    // Without a device, with the pool full or when the device refuses, the slot holds no buffer.
    HRESULT NewVertexBuffer(int &handle, DWORD fvf, UINT vertexCount);
    BYTE *LockVertices(int handle);  // null for a handle without a buffer
    void UnlockVertices(int handle);
    void UseVertices(UINT stream, int handle);
    // x, y, w, h are fractions of the viewport; the buffer must be FVF 0x144 with four vertices.
    void WriteScreenQuad(int handle, float x, float y, float w, float h, DWORD color, float tu0, float tv0,
                         float tu1, float tv1);

    static UINT StrideOf(DWORD fvf);

    int m_iCount;
    VertexBufferSlot m_Slots[kMaxSlots];
    HWND m_hWnd;
    IDirect3DDevice8 *m_pDevice;  // not owned
    D3DVIEWPORT8 m_Viewport;

private:
    VertexBufferSlot *SlotWithBuffer(int handle);
};

extern CBufferPool g_BufferPool;
