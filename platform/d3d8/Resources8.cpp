// Textures, vertex buffers and index buffers of the Direct3D 8 stand-in. Their contents live in
// plain memory whatever the pool, so a reset or a lost device never loses them; a texture is
// uploaded to OpenGL (as RGBA, every level) the first time it is drawn after a change.
#include <algorithm>
#include "platform/d3d8/d3d8_local.h"

namespace d3d8impl {

// ---- Textures ----

Texture8::Texture8(Device8 *device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : m_pDevice(device), m_Usage(usage), m_Format(format), m_Pool(pool) {
    const UINT bpp = BytesPerPixel(format);
    // Each side halves separately and stops at 1, so level 5 of a 64x16 texture is 2x1. The level
    // count is used as given; 0 would create no levels at all.
    for (UINT i = 0; i < levels; ++i) {
        Level l;
        l.width = std::max(1u, width >> i);
        l.height = std::max(1u, height >> i);
        l.pitch = l.width * bpp;
        l.bits.assign(size_t(l.pitch) * l.height, 0);
        m_Levels.push_back(std::move(l));
    }
    // Comes last so the device is told of a texture whose levels are complete. The destructor
    // makes the matching TextureDestroyed call.
    if (m_pDevice) m_pDevice->TextureCreated(this);
}

// A detached texture has no device and skips all of this. Otherwise the context must be made
// current first, because the OpenGL name means something only there.
Texture8::~Texture8() {
    if (m_pDevice) {
        if (m_GLName) {
            m_pDevice->MakeCurrent();
            glDeleteTextures(1, &m_GLName);
        }
        m_pDevice->TextureDestroyed(this);
    }
}

ULONG Texture8::AddRef() { return ++m_Refs; }
ULONG Texture8::Release() {
    const ULONG left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

// The caller gets a reference of its own to release. After DetachDevice it gets null and an error.
HRESULT Texture8::GetDevice(IDirect3DDevice8 **ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = m_pDevice;
    if (!m_pDevice) return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    return D3D_OK;
}

HRESULT Texture8::GetLevelDesc(UINT level, D3DSURFACE_DESC *pDesc) {
    if (level >= m_Levels.size() || !pDesc) return D3DERR_INVALIDCALL;
    const Level &l = m_Levels[level];
    *pDesc = {m_Format, D3DRTYPE_SURFACE, m_Usage, m_Pool, UINT(l.bits.size()), D3DMULTISAMPLE_NONE, l.width, l.height};
    return D3D_OK;
}

// Hands out a pointer straight into the level's memory, with no copy. Each level allows one lock
// at a time, and levels lock independently.
HRESULT Texture8::LockRect(UINT level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD flags) {
    if (level >= m_Levels.size() || !pLockedRect) return D3DERR_INVALIDCALL;
    Level &l = m_Levels[level];
    if (l.locked) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (pRect) {
        if (pRect->left < 0 || pRect->top < 0 || pRect->right > LONG(l.width) || pRect->bottom > LONG(l.height) ||
            pRect->left >= pRect->right || pRect->top >= pRect->bottom)
            return D3DERR_INVALIDCALL;
        // The pitch stays that of the whole level. In a 64-wide R5G6B5 level, left 3 and top 2
        // give 2 * 128 + 3 * 2 = 262.
        offset = size_t(pRect->top) * l.pitch + size_t(pRect->left) * BytesPerPixel(m_Format);
    }
    l.locked = true;
    // A lock without the read-only flag counts as a change even if nothing is written. One flag
    // covers all levels, so the next BindForDraw uploads the whole chain.
    if (!(flags & D3DLOCK_READONLY)) m_Dirty = true;
    pLockedRect->Pitch = INT(l.pitch);
    pLockedRect->pBits = l.bits.data() + offset;
    return D3D_OK;
}

HRESULT Texture8::UnlockRect(UINT level) {
    if (level >= m_Levels.size() || !m_Levels[level].locked) return D3DERR_INVALIDCALL;
    m_Levels[level].locked = false;
    return D3D_OK;
}

// Drops the name without deleting it in OpenGL, which suits a context that is already gone.
// Marking it dirty makes the next draw rebuild the texture from memory.
void Texture8::ForgetGL() {
    m_GLName = 0;
    m_Dirty = true;
}

void Texture8::DetachDevice() {
    m_pDevice = nullptr;
    ForgetGL();
}

// Needs a current context and leaves the texture bound on the active unit, even when nothing has
// to be uploaded.
void Texture8::BindForDraw() {
    if (!m_GLName) {
        glGenTextures(1, &m_GLName);
        m_Dirty = true;
    }
    glBindTexture(GL_TEXTURE_2D, m_GLName);
    if (!m_Dirty) return;
    std::vector<BYTE> rgba;
    const UINT bpp = BytesPerPixel(m_Format);
    // The converted rows are tightly packed. A larger alignment left by other code, such as 8,
    // would misread a level one texel wide, whose rows are 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < m_Levels.size(); ++i) {
        const Level &l = m_Levels[i];
        rgba.resize(size_t(l.width) * l.height * 4);
        for (UINT y = 0; y < l.height; ++y)
            for (UINT x = 0; x < l.width; ++x) {
                const DWORD argb = PixelToARGB(m_Format, &l.bits[size_t(y) * l.pitch + size_t(x) * bpp]);
                BYTE *o = &rgba[(size_t(y) * l.width + x) * 4];
                // OpenGL wants the bytes in the order R, G, B, A, so 0x80112233 is stored as 11 22
                // 33 80.
                o[0] = BYTE(argb >> 16);
                o[1] = BYTE(argb >> 8);
                o[2] = BYTE(argb);
                o[3] = BYTE(argb >> 24);
            }
        glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(l.width), GLsizei(l.height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Without this limit OpenGL expects levels down to 1x1 and treats a shorter chain as
    // incomplete when mipmapping. Four levels give a maximum of 3.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(m_Levels.size()) - 1);
    m_Dirty = false;
}

// ---- Vertex and index buffers ----

template <class Iface>
HRESULT Buffer8<Iface>::Lock(UINT offset, UINT size, BYTE **ppData, DWORD) {
    if (!ppData) return D3DERR_INVALIDCALL;
    *ppData = nullptr;
    // Subtracting avoids the wrap that offset + size could suffer. In a 100-byte buffer, offset 40
    // allows size 60 but not 61; size 0 skips the length test.
    if (offset > m_Bytes.size() || (size != 0 && size > m_Bytes.size() - offset)) return D3DERR_INVALIDCALL;
    // Locks are counted, so a buffer may be locked several times over, unlike a texture level, and
    // each needs its own Unlock.
    ++m_Locks;
    *ppData = m_Bytes.data() + offset;
    return D3D_OK;
}

template <class Iface>
HRESULT Buffer8<Iface>::Unlock() {
    if (m_Locks == 0) return D3DERR_INVALIDCALL;
    --m_Locks;
    return D3D_OK;
}

// The template bodies live in this file, so both versions must be instantiated here for other
// files to link against them.
template class Buffer8<IDirect3DVertexBuffer8>;
template class Buffer8<IDirect3DIndexBuffer8>;

VertexBuffer8::VertexBuffer8(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Buffer8(length, usage, pool), m_Fvf(fvf) {}
HRESULT VertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC *pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_Usage, m_Pool, UINT(m_Bytes.size()), m_Fvf};
    return D3D_OK;
}

// Lock works in plain bytes, so the index width implied by the format plays no part in its range
// check.
IndexBuffer8::IndexBuffer8(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Buffer8(length, usage, pool), m_Format(format) {}
HRESULT IndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC *pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = {m_Format, D3DRTYPE_INDEXBUFFER, m_Usage, m_Pool, UINT(m_Bytes.size())};
    return D3D_OK;
}

}  // namespace d3d8impl
