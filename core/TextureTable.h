// CTextureTable: the one table of named textures, g_TextureTable, attached to the device once
// it exists. A load finds the entry of the same name and folder or appends one, retries a
// texture that cannot be made at its own size at a reduced size in a 16-bit format, and shows
// one warning box per run for textures that cannot be made at all (their users draw untextured).
#pragma once
#include "platform/d3d8/d3d8.h"

class CLog;

struct TextureHandle {
    int m_iIndex = -1;  // entry index; -1 for no texture
};

struct TextureEntry {
    IDirect3DTexture8 *m_pTexture;  // one reference; null when loading failed or after release
    char m_szName[128];
    char m_szFolder[128];
    BYTE m_bLoaded;
};

class CTextureTable {
public:
    static constexpr int kMaxEntries = 1000;
    static constexpr size_t kMaxText = 127;  // characters of a name or a folder

    CTextureTable();
    CTextureTable(const CTextureTable &) = delete;
    CTextureTable &operator=(const CTextureTable &) = delete;

    void Init(IDirect3D8 *d3d, IDirect3DDevice8 *device, D3DFORMAT backBufferFormat, HWND window);
    // Index -1 without a device, for a missing or too long name or folder, or with the table full.
    TextureHandle LoadFromMemory(const void *data, UINT size, const char *name, const char *folder);
    void Bind(DWORD stage, TextureHandle handle);
    void ReleaseAll();

    D3DFORMAT m_FallbackFormat;
    int m_iMaxWidth;
    int m_iCount;
    TextureEntry m_Entries[kMaxEntries];
    HWND m_hWnd;
    IDirect3DDevice8 *m_pDevice;  // not owned
    BYTE m_bWarned;
    CLog *m_pLog;  // not owned: the framework's log
};

extern CTextureTable g_TextureTable;
