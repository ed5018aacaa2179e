// The texture table: find-or-create by name and folder, the reduced-size retry, the single
// warning box, binding by handle and the release at clean-up.
#include "core/TextureTable.h"
#include <algorithm>
#include <cstring>
#include <string>
#include "core/Log.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/win32/windows.h"

// Keeps textures under a name and folder and hands out indices into the table. Init has to attach
// the device first, since LoadFromMemory and Bind do nothing without one; m_pLog may stay null. An
// entry is taken before its texture is made, so a failed load leaves a null texture whose handle
// still binds, and a later load of the same pair returns it without another try. Entries are not
// removed, which keeps old indices meaningful.
CTextureTable g_TextureTable;

CTextureTable::CTextureTable()
    : m_FallbackFormat(D3DFMT_R5G6B5), m_iMaxWidth(0), m_iCount(0), m_Entries{}, m_hWnd(nullptr), m_pDevice(nullptr),
      m_bWarned(0), m_pLog(nullptr) {}

void CTextureTable::Init(IDirect3D8 *d3d, IDirect3DDevice8 *device, D3DFORMAT backBufferFormat, HWND window) {
    if (!device) return;
    m_hWnd = window;
    m_pDevice = device;
    D3DCAPS8 caps{};
    device->GetDeviceCaps(&caps);
    m_iMaxWidth = int(caps.MaxTextureWidth);
    const bool a1r5g5b5 = d3d && SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, backBufferFormat, 0,
                                                                  D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5));
    // A1R5G5B5 comes first because it keeps one bit of alpha; R5G6B5 has none.
    m_FallbackFormat = a1r5g5b5 ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
}

TextureHandle CTextureTable::LoadFromMemory(const void *data, UINT size, const char *name, const char *folder) {
    TextureHandle result;
    if (!m_pDevice || !name || !folder) return result;
    // Guards the strcpy calls below: 127 characters and the terminator fill the 128-byte arrays.
    if (std::strlen(name) > kMaxText || std::strlen(folder) > kMaxText) return result;
    for (int i = 0; i < m_iCount; ++i)
        if (!std::strcmp(m_Entries[i].m_szName, name) && !std::strcmp(m_Entries[i].m_szFolder, folder)) {
            result.m_iIndex = i;
            return result;
        }
    if (m_iCount >= kMaxEntries) return result;
    TextureEntry &e = m_Entries[m_iCount];
    result.m_iIndex = m_iCount++;
    e.m_pTexture = nullptr;
    std::strcpy(e.m_szName, name);
    std::strcpy(e.m_szFolder, folder);
    e.m_bLoaded = 0;

    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(m_pDevice, data, size, 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                     D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                     &e.m_pTexture);
    if (FAILED(hr)) {
        // Both sides become 256, or the device's largest width if that is less; at 16 bits a 256 x
        // 256 level takes 131072 bytes.
        const UINT side = UINT(std::min(256, m_iMaxWidth));
        hr = D3DXCreateTextureFromFileInMemoryEx(m_pDevice, data, size, side, side, 0, 0, m_FallbackFormat,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                 &e.m_pTexture);
    }
    if (SUCCEEDED(hr)) {
        e.m_bLoaded = 1;
        if (m_pLog) {
            m_pLog->Write(("Texture " + std::string(name) + " was Loaded.").c_str());
            m_pLog->Write("");
        }
        return result;
    }
    e.m_bLoaded = 0;
    e.m_pTexture = nullptr;
    if (!m_bWarned) {
        m_bWarned = 1;
        // hr now holds the retry's result, so the text tells why the reduced size failed.
        const char *text = hr == D3DERR_OUTOFVIDEOMEMORY
                               ? "Not enought video memory. There why some objects will be white color."
                               : "Some textures was not loaded. There why some objects will be white color.";
        MessageBoxA(m_hWnd, text, "Warning!", MB_ICONWARNING | MB_OK);
        SetCursor(nullptr);
    }
    return result;
}

void CTextureTable::Bind(DWORD stage, TextureHandle handle) {
    if (!m_pDevice) return;
    // Clearing the stage keeps an untextured object from showing the picture bound before it.
    // Other indices out of range leave the stage as it was.
    if (handle.m_iIndex == -1) {
        m_pDevice->SetTexture(stage, nullptr);
        return;
    }
    if (handle.m_iIndex < 0 || handle.m_iIndex >= m_iCount || stage > 7) return;
    m_pDevice->SetTexture(stage, m_Entries[handle.m_iIndex].m_pTexture);
}

void CTextureTable::ReleaseAll() {
    for (int i = 0; i < m_iCount; ++i) {
        if (m_Entries[i].m_pTexture) m_Entries[i].m_pTexture->Release();
        // A null pointer lets a second call pass without a double release, and handles still held
        // then bind no texture.
        m_Entries[i].m_pTexture = nullptr;
        m_Entries[i].m_bLoaded = 0;
    }
}
