// The vertex-buffer pool and its screen-quad writer. Handles outside the slots in use, slots
// whose buffer could not be made, and a full pool are refused rather than dereferenced.
#include "core/BufferPool.h"
#include <cstring>

// Keeps managed vertex buffers in a fixed array and hands out the array indices as handles. Attach
// has to come first, because it supplies the device that creates and binds buffers and the
// viewport that scales the quads. NewVertexBuffer fills a slot, and the locking, binding and
// quad-writing methods find it again through SlotWithBuffer. The viewport is copied only in
// Attach, so a later change to it reaches the quads only after another Attach.
CBufferPool g_BufferPool;

CBufferPool::CBufferPool() : m_iCount(0), m_Slots{}, m_hWnd(nullptr), m_pDevice(nullptr), m_Viewport{} {}

CBufferPool::~CBufferPool() {
    for (int i = 0; i < m_iCount; ++i)
        if (m_Slots[i].m_pBuffer) m_Slots[i].m_pBuffer->Release();
}

void CBufferPool::Attach(IDirect3DDevice8 *device, HWND window) {
    // A null device leaves an earlier attachment as it was.
    if (!device) return;
    m_pDevice = device;
    m_hWnd = window;
    device->GetViewport(&m_Viewport);
}

UINT CBufferPool::StrideOf(DWORD fvf) {
    switch (fvf) {
    // These cases agree with the general sum below: 0x152 is position 12, normal 12, diffuse 4 and
    // one texture pair 8, together 36.
    case 0x144: return 28;
    case 0x152: return 36;
    case 0x252: return 44;
    default: break;
    }
    static const UINT kPosition[8] = {0, 12, 16, 16, 20, 24, 28, 32};  // by (fvf & 0xE) / 2
    UINT size = kPosition[(fvf & D3DFVF_POSITION_MASK) >> 1];
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    // Every texture coordinate set is counted as two floats, 8 bytes.
    return size + 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
}

HRESULT CBufferPool::NewVertexBuffer(int &handle, DWORD fvf, UINT vertexCount) {
    VertexBufferSlot *slot;
    if (handle >= 0 && handle < m_iCount) {
        slot = &m_Slots[handle];
        if (slot->m_pBuffer) slot->m_pBuffer->Release();
        // Cleared at once, so that a return without a device cannot leave the released pointer in
        // the slot.
        slot->m_pBuffer = nullptr;
        slot->m_bCreated = 0;
    } else {
        if (m_iCount >= kMaxSlots) {
            handle = -1;
            return E_OUTOFMEMORY;
        }
        // The slot is taken before the buffer exists. If creation fails, the caller still holds a
        // handle that can be passed in again to retry in the same slot.
        handle = m_iCount++;
        slot = &m_Slots[handle];
    }
    slot->m_dwFVF = fvf;
    slot->m_uStride = StrideOf(fvf);
    if (!m_pDevice) return E_FAIL;
    const HRESULT hr = m_pDevice->CreateVertexBuffer(vertexCount * slot->m_uStride, D3DUSAGE_WRITEONLY, fvf,
                                                     D3DPOOL_MANAGED, &slot->m_pBuffer);
    if (FAILED(hr)) {
        slot->m_pBuffer = nullptr;
        return hr;
    }
    slot->m_bCreated = 1;
    return hr;
}

VertexBufferSlot *CBufferPool::SlotWithBuffer(int handle) {
    if (handle < 0 || handle >= m_iCount || !m_Slots[handle].m_pBuffer) return nullptr;
    return &m_Slots[handle];
}

BYTE *CBufferPool::LockVertices(int handle) {
    VertexBufferSlot *slot = SlotWithBuffer(handle);
    BYTE *data = nullptr;
    // Offset and size 0 lock the entire buffer.
    if (!slot || FAILED(slot->m_pBuffer->Lock(0, 0, &data, 0))) return nullptr;
    return data;
}

void CBufferPool::UnlockVertices(int handle) {
    if (VertexBufferSlot *slot = SlotWithBuffer(handle)) slot->m_pBuffer->Unlock();
}

void CBufferPool::UseVertices(UINT stream, int handle) {
    VertexBufferSlot *slot = SlotWithBuffer(handle);
    if (!slot || !m_pDevice) return;
    // In Direct3D 8 an FVF code passed here selects the fixed-function vertex format.
    m_pDevice->SetVertexShader(slot->m_dwFVF);
    m_pDevice->SetStreamSource(stream, slot->m_pBuffer, slot->m_uStride);
}

void CBufferPool::WriteScreenQuad(int handle, float x, float y, float w, float h, DWORD color, float tu0, float tv0,
                                  float tu1, float tv1) {
    VertexBufferSlot *slot = SlotWithBuffer(handle);
    if (!slot || slot->m_dwFVF != 0x144) return;
    D3DVERTEXBUFFER_DESC desc;
    // Four vertices need 4 × 28 = 112 bytes; a smaller buffer is left untouched.
    if (FAILED(slot->m_pBuffer->GetDesc(&desc)) || desc.Size < 4 * sizeof(ScreenVertex)) return;
    const float X = float(m_Viewport.X), Y = float(m_Viewport.Y);
    const float W = float(m_Viewport.Width), H = float(m_Viewport.Height);
    // With a viewport 800 wide at X = 0, x = 0.25 and w = 0.5 give left = 200 and right = 600.
    const float left = X + W * x, right = X + W * (x + w), top = Y + H * y, bottom = Y + H * (y + h);
    BYTE *data = LockVertices(handle);
    if (!data) return;
    // Corners in strip order; z and rhw keep what the buffer holds.
    const struct {
        float x, y, u, v;
    } corners[4] = {{left, bottom, tu0, tv1}, {left, top, tu0, tv0}, {right, bottom, tu1, tv1}, {right, top, tu1, tv0}};
    for (int i = 0; i < 4; ++i) {
        ScreenVertex v;
        std::memcpy(&v, data + i * sizeof(ScreenVertex), sizeof v);
        v.x = corners[i].x, v.y = corners[i].y, v.u = corners[i].u, v.v = corners[i].v, v.color = color;
        std::memcpy(data + i * sizeof(ScreenVertex), &v, sizeof v);
    }
    UnlockVertices(handle);
}
