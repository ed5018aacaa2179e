// Textures from image files in memory: every file kind the saver ships, the size, format and
// mip levels asked for, and bad data refused with a clear code (the process goes on).
#include <SDL2/SDL.h>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include "platform/d3dx8/d3dx8tex.h"
#include "tests/d3d8/D3D8Fixture.h"
#include "tests/d3d8/TestImages.h"

namespace {

// 2 x 2 Targa, stored bottom row first (the format's default origin).
std::vector<BYTE> Tga(bool rle, int bpp, const DWORD top[2], const DWORD bottom[2]) {
    // The 18-byte header: type 2 is plain true colour and 10 is run-length encoded, width and
    // height are two little-endian bytes each, and the last byte gives the number of alpha bits.
    // Its origin bits stay clear, which means bottom row first.
    std::vector<BYTE> t = {0, 0, BYTE(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, BYTE(bpp),
                           BYTE(bpp == 32 ? 8 : 0)};
    // Targa stores blue first: 0x8000FF00 becomes 00 FF 00 80, and the last byte is left out at 24
    // bits.
    auto px = [&](DWORD p) {
        t.push_back(BYTE(p)), t.push_back(BYTE(p >> 8)), t.push_back(BYTE(p >> 16));
        if (bpp == 32) t.push_back(BYTE(p >> 24));
    };
    for (const DWORD *row : {bottom, top}) {
        if (rle) {
            // The high bit is clear for a raw packet and the low bits hold the count less one.
            t.push_back(0x01);  // raw packet of two pixels
        }
        px(row[0]);
        px(row[1]);
    }
    return t;
}

// Returns the texel's raw bits in the texture's own format, without conversion. The 16-bit formats
// copy two bytes into a zeroed DWORD, so their value lies in the low half; other formats are read
// as four bytes. Rows are found through Pitch, which can exceed the width in bytes.
DWORD Texel(IDirect3DTexture8 *t, UINT level, UINT x, UINT y) {
    D3DSURFACE_DESC d;
    t->GetLevelDesc(level, &d);
    D3DLOCKED_RECT r;
    EXPECT_EQ(t->LockRect(level, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    const BYTE *p = static_cast<const BYTE *>(r.pBits) + y * r.Pitch;
    DWORD v = 0;
    std::memcpy(&v, p + x * (d.Format == D3DFMT_R5G6B5 || d.Format == D3DFMT_A1R5G5B5 ? 2 : 4),
                d.Format == D3DFMT_R5G6B5 || d.Format == D3DFMT_A1R5G5B5 ? 2 : 4);
    t->UnlockRect(level);
    return v;
}

}  // namespace

TEST_F(D3D8Test, EveryImageKindLoadsWithTheTopRowFirst) {
    // Four different colours make any swap of rows, columns or channels visible, and the alphas
    // 0x80 and 0x00 show whether alpha is carried over.
    const DWORD top[2] = {0xFFFF0000, 0x8000FF00}, bottom[2] = {0xFF0000FF, 0x00FFFFFF};
    const std::vector<DWORD> argb = {top[0], top[1], bottom[0], bottom[1]};
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_XRGB8888);
    // The rows are copied separately because the surface's pitch may be larger than the 8 bytes of
    // two pixels.
    std::memcpy(s->pixels, argb.data(), 8);
    std::memcpy(static_cast<BYTE *>(s->pixels) + s->pitch, argb.data() + 2, 8);
    std::vector<BYTE> bmp(4096);
    SDL_RWops *rw = SDL_RWFromMem(bmp.data(), int(bmp.size()));
    SDL_SaveBMP_RW(s, rw, 0);
    // The buffer was made larger than the file needs; the stream position after saving is the
    // file's true length, so it must be read before the stream is closed.
    bmp.resize(size_t(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    const struct {
        const char *name;
        std::vector<BYTE> file;
        D3DFORMAT format;
        bool alpha;
    } cases[] = {
        {"png", EncodePng(2, 2, argb), D3DFMT_A8R8G8B8, true},
        {"tga24", Tga(false, 24, top, bottom), D3DFMT_X8R8G8B8, false},
        {"tga32", Tga(false, 32, top, bottom), D3DFMT_A8R8G8B8, true},
        {"tga32rle", Tga(true, 32, top, bottom), D3DFMT_A8R8G8B8, true},
        {"bmp", bmp, D3DFMT_X8R8G8B8, false},
    };
    for (const auto &c : cases) {
        IDirect3DTexture8 *t = nullptr;
        D3DXIMAGE_INFO info{};
        // Zero sizes and D3DFMT_UNKNOWN leave the choice to the file, so the format found below
        // follows from whether the image has alpha. One mip level is asked for.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, c.file.data(), UINT(c.file.size()), 0, 0, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      &info, nullptr, &t),
                  D3D_OK)
            << c.name;
        D3DSURFACE_DESC d;
        t->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Format, c.format) << c.name;
        EXPECT_EQ(info.Width, 2u);
        // Without alpha the top byte is not part of the source colour, so it is masked out on both
        // sides of the comparison.
        const DWORD mask = c.alpha ? 0xFFFFFFFF : 0x00FFFFFF;
        EXPECT_EQ(Texel(t, 0, 0, 0) & mask, top[0] & mask) << c.name;
        EXPECT_EQ(Texel(t, 0, 1, 0) & mask, top[1] & mask) << c.name;
        EXPECT_EQ(Texel(t, 0, 0, 1) & mask, bottom[0] & mask) << c.name;
        if (!c.alpha) {
            // The colour given for this texel has alpha 0, so 0xFF shows that the unused byte is
            // filled as opaque.
            EXPECT_EQ(Texel(t, 0, 1, 1) >> 24, 0xFFu) << c.name;
        }
        EXPECT_EQ(t->Release(), 0u);
    }
}

TEST_F(D3D8Test, JpegAtTheAskedSizeFormatAndMipLevels) {
    const std::vector<BYTE> jpg = EncodeJpeg(32, 32, 0xFF0000, 0x0000FF);
    // A mip count of 0 asks for the full chain down to 1 x 1: 32, 16, 8, 4, 2, 1 is 6 levels and
    // 16 gives 5. The last row asks for 2 and gets just those.
    const struct {
        UINT size, mips;
        D3DFORMAT format;
        UINT wantSize, wantLevels;
        D3DFORMAT wantFormat;
    } cases[] = {
        {0, 0, D3DFMT_UNKNOWN, 32, 6, D3DFMT_X8R8G8B8},
        {16, 0, D3DFMT_R5G6B5, 16, 5, D3DFMT_R5G6B5},
        {8, 2, D3DFMT_A1R5G5B5, 8, 2, D3DFMT_A1R5G5B5},
    };
    for (const auto &c : cases) {
        IDirect3DTexture8 *t = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, jpg.data(), UINT(jpg.size()), c.size, c.size, c.mips, 0,
                                                      c.format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &t),
                  D3D_OK);
        D3DSURFACE_DESC d;
        t->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Width, c.wantSize);
        EXPECT_EQ(d.Format, c.wantFormat);
        EXPECT_EQ(t->GetLevelCount(), c.wantLevels);
        // The left corners lie as far as possible from the border between the two colours, where
        // scaling could mix them.
        const DWORD topLeft = Texel(t, 0, 0, 0), bottomLeft = Texel(t, 0, 0, c.wantSize - 1);
        if (c.wantFormat == D3DFMT_R5G6B5) {
            // Red fills the top five bits (0xF800) and blue the low five (0x001F). With one alpha
            // bit, opaque adds 0x8000: red is 0x7C00 + 0x8000 = 0xFC00 and blue is 0x801F.
            EXPECT_EQ(topLeft, 0xF800u);
            EXPECT_EQ(bottomLeft, 0x001Fu);
        } else if (c.wantFormat == D3DFMT_A1R5G5B5) {
            EXPECT_EQ(topLeft, 0xFC00u);
            EXPECT_EQ(bottomLeft, 0x801Fu);
        } else {
            // With eight bits per channel the small losses of JPEG coding stay visible, hence a
            // tolerance in place of an exact match.
            EXPECT_NEAR(int(topLeft >> 16 & 255), 255, 3);
            EXPECT_NEAR(int(bottomLeft & 255), 255, 3);
        }
        t->Release();
    }
    IDirect3DTexture8 *t = nullptr;  // the simple form: own size, full chain, managed
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(dev, jpg.data(), UINT(jpg.size()), &t), D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 6u);
    t->Release();
}

TEST_F(D3D8Test, BadImageDataIsRefusedAndNothingIsMade) {
    const std::vector<BYTE> jpg = EncodeJpeg(16, 16, 0xFFFFFF, 0);
    const std::vector<BYTE> png = EncodePng(2, 2, {0, 0, 0, 0});
    // The temporary arrays live until the end of this statement, long enough for Tga to copy the
    // pixels.
    std::vector<BYTE> badTga = Tga(false, 32, std::array<DWORD, 2>{}.data(), std::array<DWORD, 2>{}.data());
    badTga[12] = 0xFF, badTga[13] = 0xFF;  // claims 65535 columns it does not have
    // The cuts fall inside the headers: a PNG's signature and first chunk take 8 + 25 = 33 bytes,
    // so 30 bytes end before that chunk is complete.
    const struct {
        const char *name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"garbage", std::vector<BYTE>(100, 0x5A)},
        {"truncated jpeg", std::vector<BYTE>(jpg.begin(), jpg.begin() + 40)},
        {"truncated png", std::vector<BYTE>(png.begin(), png.begin() + 30)},
        {"jpeg magic only", {0xFF, 0xD8, 0xFF}},
        {"tga past its end", badTga},
    };
    for (const auto &c : cases) {
        // Starts as a non-null pointer that is never followed, so the null check below passes only
        // if the loader itself cleared it on failure.
        IDirect3DTexture8 *t = reinterpret_cast<IDirect3DTexture8 *>(1);
        EXPECT_EQ(D3DXCreateTextureFromFileInMemory(dev, c.bytes.data(), UINT(c.bytes.size()), &t),
                  D3DXERR_INVALIDDATA)
            << c.name;
        EXPECT_EQ(t, nullptr) << c.name;
    }
}
