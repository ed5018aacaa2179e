// Loading a scene archive picture: the entry is extracted with the scene password and decoded
// into a texture; the extracted bytes are freed either way.
#include "core/SceneTexture.h"

#include "archive/ArchiveReader.h"
#include "core/MemoryBlock.h"
#include "core/Resource.h"
#include "platform/d3dx8/d3dx8tex.h"

#include "MediaPasswords.h"

#include <cstdint>
#include <cstdlib>

HRESULT LoadSceneTexture(IDirect3DDevice8 *device, const char *entry, IDirect3DTexture8 **ppTexture) {
    *ppTexture = nullptr;
    if (!device || !entry) return S_OK;
    MemoryBlock block;
    OpenMediaResource(block, 481);
    uint8_t *data = nullptr;
    uint32_t size = 0;
    if (!ExtractArchiveFile(&data, &size, entry, &block, ORMINDALE_SCENE_PASSWORD) || !data) return S_OK;
    const HRESULT hr = D3DXCreateTextureFromFileInMemory(device, data, size, ppTexture);
    std::free(data);
    return hr;
}
