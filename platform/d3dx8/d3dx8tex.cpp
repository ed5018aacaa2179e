// Decodes an image held in memory into ARGB pixels (rows top first), then makes the texture:
// resampled by area averaging, converted per texel, each mip level a 2 x 2 box of the one above.
// libjpeg and libpng report errors through setjmp/longjmp here, so bad data never ends the process.
#include "platform/d3dx8/d3dx8tex.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
#include <jpeglib.h>
#include <png.h>

namespace {

// Turns the bytes of an image file into a filled texture. Decode picks a decoder by the leading
// bytes, and each decoder fills the same Image, so later steps need not know the file type.
// D3DXCreateTextureFromFileInMemoryEx then settles size and format, has the device create the
// texture, and fills its levels from one ARGB buffer that is resampled for each level and packed
// by StorePixel. StoredBytes and StorePixel must agree on the formats they handle.
constexpr UINT kMaxSide = 16384;                  // pixels: larger files are refused as bad data
// 67108864, as in 8192 x 8192. An image of 16384 x 16384 passes the side limit but not this one.
constexpr size_t kMaxPixels = size_t(64) << 20;  // pixels in one image

struct Image {
    UINT width = 0, height = 0;
    // Whether the file carried alpha; it decides the default texture format. The pixels have an
    // alpha byte either way, 255 when the file had none.
    bool alpha = false;
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    std::vector<DWORD> argb;  // rows top first
};

// The sides are tested before the product, which is then at most 2^28 and cannot overflow.
bool SizeOk(size_t w, size_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

// ---- JPEG ----

struct JpegError {
    // Must stay the first member: JpegErrorExit casts the manager's address back to JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this jumps back into DecodeJpeg.
void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1); }
// Drops warnings, so data that libjpeg can recover from still gives an image.
void JpegSilent(j_common_ptr, int) {}
void JpegNoOutput(j_common_ptr) {}

bool DecodeJpeg(const BYTE *data, size_t size, Image &img) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilent;
    err.mgr.output_message = JpegNoOutput;
    // Declared before setjmp so that a longjmp out of libjpeg skips no destructor.
    std::vector<BYTE> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<BYTE *>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !SizeOk(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Grey files come out as three bytes per pixel too, which the pixel loop below relies on.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    img.width = cinfo.output_width;
    img.height = cinfo.output_height;
    img.alpha = false;
    img.fileFormat = D3DXIFF_JPG;
    img.argb.assign(size_t(img.width) * img.height, 0);
    row.resize(size_t(img.width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // Read before the call, because jpeg_read_scanlines advances output_scanline.
        const UINT y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        DWORD *out = &img.argb[size_t(y) * img.width];
        for (UINT x = 0; x < img.width; ++x)
            out[x] = 0xFF000000u | DWORD(row[x * 3]) << 16 | DWORD(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// ---- PNG ----

struct PngReader {
    const BYTE *data;
    size_t size, pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto *r = static_cast<PngReader *>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap, whereas pos + n might. png_error
    // does not return, so the copy runs only when n bytes are left.
    if (n > r->size - r->pos) png_error(png, "truncated");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

bool DecodePng(const BYTE *data, size_t size, Image &img) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReader reader{data, size, 0};
    // Both vectors exist before setjmp, so a jump out of libpng leaves them to be destroyed
    // normally on return.
    std::vector<BYTE> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!SizeOk(w, h)) png_error(png, "size");
    const int colorType = png_get_color_type(png, info);
    // Transparency may also come from a tRNS chunk, on a palette or a single colour, without an
    // alpha channel in the colour type.
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // These transforms bring every colour type to 8-bit R, G, B, A: palettes and low depths are
    // expanded, tRNS becomes alpha, 16 bits are cut to 8 and grey is tripled. They must be set
    // before png_read_update_info, which works out the new row size.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // The filler applies only to pixels still without alpha after expansion, so alpha from tRNS is
    // kept.
    if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are spaced w * 4 bytes apart; a longer row would run into the next
    // one or past the buffer.
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "layout");
    pixels.resize(size_t(w) * h * 4);
    rows.resize(h);
    // The whole image is held at once because the passes of an interlaced file return to the same
    // rows.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = &pixels[size_t(y) * w * 4];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    img.width = w;
    img.height = h;
    img.alpha = alpha;
    img.fileFormat = D3DXIFF_PNG;
    img.argb.resize(size_t(w) * h);
    for (size_t i = 0; i < img.argb.size(); ++i) {
        const BYTE *p = &pixels[i * 4];
        img.argb[i] = DWORD(p[3]) << 24 | DWORD(p[0]) << 16 | DWORD(p[1]) << 8 | p[2];
    }
    return true;
}

// ---- Targa and BMP through SDL2_image ----

bool PlausibleTga(const BYTE *d, size_t size) {
    // Targa has no signature at its start, so the 18-byte header is judged by whether its fields
    // make sense.
    if (size < 18) return false;
    const BYTE type = d[2], bpp = d[16];
    // Low byte first: 0x00 then 0x02 gives 0 | 2 << 8 = 512.
    const UINT w = d[12] | d[13] << 8, h = d[14] | d[15] << 8;
    const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool bppOk = bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
    return typeOk && bppOk && d[1] <= 1 && SizeOk(w, h);
}

bool DecodeWithSdl(const BYTE *data, size_t size, bool tga, Image &img) {
    SDL_RWops *rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) return false;
    SDL_Surface *s = tga ? IMG_LoadTGA_RW(rw) : IMG_LoadBMP_RW(rw);
    // The loaders called here leave the stream open, so it is closed whether or not they
    // succeeded.
    SDL_RWclose(rw);
    if (!s) return false;
    // Taken from the loaded surface, since the converted one always has an alpha mask.
    const bool alpha = s->format->Amask != 0;
    SDL_Surface *c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    // For BMP this is the first size check, after SDL has decoded the file.
    bool ok = SizeOk(UINT(c->w), UINT(c->h));
    if (ok) {
        img.width = UINT(c->w);
        img.height = UINT(c->h);
        img.alpha = alpha;
        img.fileFormat = tga ? D3DXIFF_TGA : D3DXIFF_BMP;
        img.argb.resize(size_t(img.width) * img.height);
        SDL_LockSurface(c);
        // Copied by row because the surface's pitch may be wider than its pixels.
        for (UINT y = 0; y < img.height; ++y)
            std::memcpy(&img.argb[size_t(y) * img.width], static_cast<const BYTE *>(c->pixels) + size_t(y) * c->pitch,
                        size_t(img.width) * 4);
        SDL_UnlockSurface(c);
        if (!alpha)
            for (DWORD &p : img.argb) p |= 0xFF000000u;
    }
    SDL_FreeSurface(c);
    return ok;
}

// Signatures go first and the Targa guess last, as it could also match other data. Once a type is
// chosen its decoder's verdict is final; no other is tried.
bool Decode(const BYTE *d, size_t size, Image &img) {
    if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return DecodeJpeg(d, size, img);
    if (size >= 8 && !std::memcmp(d, "\x89PNG\r\n\x1a\n", 8)) return DecodePng(d, size, img);
    if (size >= 2 && d[0] == 'B' && d[1] == 'M') return DecodeWithSdl(d, size, false, img);
    if (PlausibleTga(d, size)) return DecodeWithSdl(d, size, true, img);
    return false;
}

// ---- Pixels ----

// Area-averaged resample (nearest when enlarging).
std::vector<DWORD> Resample(const std::vector<DWORD> &src, UINT sw, UINT sh, UINT dw, UINT dh) {
    if (sw == dw && sh == dh) return src;
    std::vector<DWORD> out(size_t(dw) * dh);
    for (UINT y = 0; y < dh; ++y) {
        // Source rows y0 up to but not including y1 feed this output row. From 5 to 2 rows the
        // spans are 0-1 and 2-4; from 2 to 4 they would be empty at times, so y1 is at least y0 +
        // 1 and single rows repeat: 0, 0, 1, 1. The 64-bit product keeps large sizes from
        // overflowing.
        const UINT y0 = UINT(uint64_t(y) * sh / dh), y1 = std::max(y0 + 1, UINT(uint64_t(y + 1) * sh / dh));
        for (UINT x = 0; x < dw; ++x) {
            const UINT x0 = UINT(uint64_t(x) * sw / dw), x1 = std::max(x0 + 1, UINT(uint64_t(x + 1) * sw / dw));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (UINT yy = y0; yy < y1; ++yy)
                for (UINT xx = x0; xx < x1; ++xx) {
                    const DWORD p = src[size_t(yy) * sw + xx];
                    for (int c = 0; c < 4; ++c) sum[c] += p >> (8 * c) & 255;
                }
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3. Each
            // channel is averaged on its own, alpha included.
            const uint64_t n = uint64_t(y1 - y0) * (x1 - x0);
            DWORD p = 0;
            for (int c = 0; c < 4; ++c) p |= DWORD((sum[c] + n / 2) / n) << (8 * c);
            out[size_t(y) * dw + x] = p;
        }
    }
    return out;
}

void StorePixel(D3DFORMAT f, DWORD argb, BYTE *o) {
    const DWORD a = argb >> 24, r = argb >> 16 & 255, g = argb >> 8 & 255, b = argb & 255;
    WORD w = 0;
    // Channels keep their top bits. 0xFFFF8000 in R5G6B5 is 31 << 11 | 32 << 5 | 0 = 0xFC00.
    // One-bit alpha is set from 128 up, and unused X bits are stored as ones.
    switch (f) {
    case D3DFMT_A8R8G8B8: std::memcpy(o, &argb, 4); return;
    case D3DFMT_X8R8G8B8: { const DWORD x = argb | 0xFF000000u; std::memcpy(o, &x, 4); return; }
    case D3DFMT_R5G6B5: w = WORD((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); break;
    case D3DFMT_A1R5G5B5: w = WORD((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3); break;
    case D3DFMT_X1R5G5B5: w = WORD(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3); break;
    case D3DFMT_A4R4G4B4: w = WORD((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
    case D3DFMT_X4R4G4B4: w = WORD(0xF000 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
    default: return;
    }
    std::memcpy(o, &w, 2);
}

// Bytes per texel, or 0 for a format StorePixel cannot write. A format added only here would leave
// its texels unwritten.
UINT StoredBytes(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 2;
    default: return 0;
    }
}

// Zero and D3DX_DEFAULT both mean the image's own size.
UINT Sized(UINT asked, UINT own) { return (asked == 0 || asked == D3DX_DEFAULT) ? own : asked; }

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8 *pDevice, LPCVOID pSrcData, UINT srcDataSize,
                                          IDirect3DTexture8 **ppTexture) {
    // Defaults: the image's size, a full mip chain, a format chosen by its alpha, the managed pool
    // and no colour key.
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8 *pDevice, LPCVOID pSrcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO *pSrcInfo,
                                            PALETTEENTRY *, IDirect3DTexture8 **ppTexture) {
    if (ppTexture) *ppTexture = nullptr;
    if (!pDevice || !pSrcData || srcDataSize == 0 || !ppTexture) return D3DERR_INVALIDCALL;
    Image img;
    if (!Decode(static_cast<const BYTE *>(pSrcData), srcDataSize, img)) return D3DXERR_INVALIDDATA;
    // Filled before the texture is created, so the caller has the image's size even if creation
    // fails.
    if (pSrcInfo)
        *pSrcInfo = {img.width, img.height, 1, 1, img.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8, D3DRTYPE_TEXTURE,
                     img.fileFormat};

    // A size beyond the device's largest texture is refused by the device, so the caller can retry.
    const UINT w = Sized(width, img.width), h = Sized(height, img.height);
    D3DFORMAT f = format == D3DFMT_UNKNOWN ? (img.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8) : format;
    // Formats that StorePixel cannot write fall back to 32 bits. A request for A8 keeps an alpha
    // channel even if the image is opaque.
    if (!StoredBytes(f)) f = img.alpha || format == D3DFMT_A8 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;

    IDirect3DTexture8 *tex = nullptr;
    // Zero levels asks Direct3D for the full chain, down to 1 x 1.
    const UINT levels = mipLevels == D3DX_DEFAULT ? 0 : mipLevels;
    HRESULT hr = pDevice->CreateTexture(w, h, levels, usage, f, pool, &tex);
    if (FAILED(hr)) return hr;

    std::vector<DWORD> level = Resample(img.argb, img.width, img.height, w, h);
    // Zero means no key. The whole ARGB value must match, so opaque black is 0xFF000000. This runs
    // after resizing and before the smaller levels, which average in the cleared texels.
    if (colorKey)
        for (DWORD &p : level)
            if (p == colorKey) p = 0;
    UINT lw = w, lh = h;
    const UINT bpp = StoredBytes(f);
    for (DWORD i = 0; i < tex->GetLevelCount(); ++i) {
        if (i > 0) {
            // Sides halve rounding down and stop at 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1. Each level is
            // made from the previous one, so level, lw and lh must change together.
            const UINT nw = std::max(1u, lw / 2), nh = std::max(1u, lh / 2);
            level = Resample(level, lw, lh, nw, nh);
            lw = nw, lh = nh;
        }
        D3DLOCKED_RECT r;
        hr = tex->LockRect(i, &r, nullptr, 0);
        // The half-filled texture is released, and *ppTexture stays null as set at the start.
        if (FAILED(hr)) {
            tex->Release();
            return hr;
        }
        for (UINT y = 0; y < lh; ++y) {
            // Rows are placed by the driver's pitch, which may exceed lw * bpp.
            BYTE *row = static_cast<BYTE *>(r.pBits) + size_t(y) * r.Pitch;
            for (UINT x = 0; x < lw; ++x) StorePixel(f, level[size_t(y) * lw + x], row + size_t(x) * bpp);
        }
        tex->UnlockRect(i);
    }
    *ppTexture = tex;
    return D3D_OK;
}
