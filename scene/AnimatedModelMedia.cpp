// What an animated model reads from the scene's media archive: its .x file and the textures its
// materials name. A missing entry fails the load for the file and leaves a texture slot empty.
#include "scene/AnimatedModel.h"

#include "archive/ArchiveReader.h"
#include "core/MemoryBlock.h"
#include "core/Resource.h"
#include "platform/d3dx8/d3dx8tex.h"

#include "MediaPasswords.h"

#include <cstdint>
#include <cstdlib>


namespace {

constexpr uint16_t kSceneMedia = 481;

// A heap copy of the entry (freed with std::free), or null.
uint8_t *ExtractSceneEntry(const char *name, uint32_t &size) {
    size = 0;
    if (!name) return nullptr;
    MemoryBlock block;
    OpenMediaResource(block, kSceneMedia);
    uint8_t *data = nullptr;
    if (!ExtractArchiveFile(&data, &size, name, &block, ORMINDALE_SCENE_PASSWORD)) {
        size = 0;
        return nullptr;
    }
    return data;
}

}  // namespace

HRESULT CAnimatedModel::Load(IDirect3DDevice8 *pDevice) {
    m_pDevice = pDevice;
    uint32_t size = 0;
    uint8_t *data = ExtractSceneEntry(m_szFileName, size);
    if (!data) {
        m_LastError = std::string("\"") + m_szFileName + "\" is not in the media archive";
        return E_FAIL;
    }
    const HRESULT hr = ParseXFile(data, size);  // builds the set list on success
    std::free(data);
    return hr;
}

void CAnimatedModel::LoadTextures(FrameMesh &mesh, const D3DXMATERIAL *materials) {
    for (DWORD i = 0; i < mesh.m_dwMaterialCount; ++i) {
        if (!materials[i].pTextureFilename || !materials[i].pTextureFilename[0] || !m_pDevice) continue;
        uint32_t size = 0;
        uint8_t *data = ExtractSceneEntry(materials[i].pTextureFilename, size);
        if (!data) continue;  // drawn without this texture
        IDirect3DTexture8 *texture = nullptr;
        if (SUCCEEDED(D3DXCreateTextureFromFileInMemory(m_pDevice, data, size, &texture))) mesh.m_Textures[i] = texture;
        std::free(data);
    }
}
