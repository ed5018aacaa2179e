// D3DX8 texture creation from an image file held in memory: JPEG (libjpeg), PNG (libpng),
// Targa and BMP (SDL2_image), scaled to the size asked for, converted to the format asked for
// (or the closest one the device takes) and given a box-filtered mip chain.
// Leaves out: files on disk, resources, cube and volume textures, DDS, palettes (always null).
#pragma once
#include "platform/d3d8/d3d8.h"

#define D3DX_DEFAULT ((UINT)-1)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_DITHER (1 << 16)

#define D3DXERR_INVALIDDATA MAKE_HRESULT(1, 0x876, 2905)

typedef enum _D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

typedef struct _D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;  // of the file: R8G8B8 for colour without alpha, A8R8G8B8 with alpha
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

struct tagPALETTEENTRY;
typedef struct tagPALETTEENTRY PALETTEENTRY;

// The image's own size and format, a full mip chain, the managed pool, default filters.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8 *pDevice, LPCVOID pSrcData, UINT srcDataSize,
                                          IDirect3DTexture8 **ppTexture);

// width/height 0 or D3DX_DEFAULT: the image's size (failing beyond the device's largest texture);
// mipLevels 0 or D3DX_DEFAULT: a full chain; format D3DFMT_UNKNOWN: the image's format;
// colorKey 0: none, else texels of exactly that ARGB become transparent black.
// Bad or unknown image data gives D3DXERR_INVALIDDATA and no texture.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8 *pDevice, LPCVOID pSrcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO *pSrcInfo, PALETTEENTRY *pPalette,
                                            IDirect3DTexture8 **ppTexture);
