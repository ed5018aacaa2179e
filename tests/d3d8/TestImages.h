// Small PNG and JPEG files made in memory for the texture tests.
#pragma once
#include <cstdlib>
#include <vector>
#include <jpeglib.h>
#include <png.h>
#include "platform/d3d8/d3d8.h"

// Two encoders drive libpng and libjpeg and return the finished file as a byte vector. Both take
// colours as 0xAARRGGBB words and unpack them into rows of single bytes; the PNG keeps alpha, the
// JPEG drops it. libpng hands its output to a callback that appends to the vector, while libjpeg
// fills a heap buffer that is copied out and freed. argb must hold at least w * h entries, top row
// first.
inline std::vector<BYTE> EncodePng(UINT w, UINT h, const std::vector<DWORD> &argb) {
    std::vector<BYTE> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
        auto *v = static_cast<std::vector<BYTE> *>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
    }, nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<BYTE> row(w * 4);
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            const DWORD p = argb[y * w + x];
            row[x * 4] = BYTE(p >> 16), row[x * 4 + 1] = BYTE(p >> 8), row[x * 4 + 2] = BYTE(p), row[x * 4 + 3] = BYTE(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG whose top half is one colour and bottom half another (blocks of 8 rows keep it exact).
inline std::vector<BYTE> EncodeJpeg(UINT w, UINT h, DWORD top, DWORD bottom) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *mem = nullptr;
    unsigned long size = 0;
    // With mem null, libjpeg allocates the buffer itself and may replace it as the data grows, so
    // mem and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w, c.image_height = h, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<BYTE> row(w * 3);
    while (c.next_scanline < h) {
        const DWORD p = c.next_scanline < h / 2 ? top : bottom;
        for (UINT x = 0; x < w; ++x) row[x * 3] = BYTE(p >> 16), row[x * 3 + 1] = BYTE(p >> 8), row[x * 3 + 2] = BYTE(p);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<BYTE> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    // jpeg_destroy_compress does not release the output buffer; it belongs to the caller.
    std::free(mem);
    return out;
}

