// The texture table on a real device: find-or-create by name and folder, the reduced-size
// retry, one warning box per run, binding by handle and release.
#include <string>
#include "core/TextureTable.h"
#include "platform/win32/testing.h"
#include "tests/d3d8/D3D8Fixture.h"
#include "tests/d3d8/TestImages.h"

namespace {

// Loads images from memory into the texture table and checks which entry each name gets, what the
// device ends up holding and what is bound. Load goes through LoadFromMemory, which needs Init to
// have been called first. A handle is an index into the entries, and Bound asks the device which
// texture a stage really holds. Warning boxes are caught by RecordBox, so the tests can count
// them.
std::vector<std::string> g_Boxes;
int RecordBox(HWND, const char *text, const char *caption, UINT) {
    g_Boxes.push_back(std::string(caption) + "|" + text);
    return 1;
}

class TextureTableTest : public D3D8Test {
protected:
    CTextureTable *table = new CTextureTable;
    Win32MessageBoxHook previous = nullptr;
    std::vector<BYTE> jpg = EncodeJpeg(64, 64, 0xFF0000, 0x00FF00);
    void SetUp() override {
        D3D8Test::SetUp();
        g_Boxes.clear();
        previous = Win32SetMessageBoxHook(RecordBox);
    }
    void TearDown() override {
        // The textures go while the device of the base fixture still exists.
        table->ReleaseAll();
        delete table;
        Win32SetMessageBoxHook(previous);
        D3D8Test::TearDown();
    }
    TextureHandle Load(const std::vector<BYTE> &bytes, const char *name, const char *folder = "Digits\\") {
        return table->LoadFromMemory(bytes.data(), UINT(bytes.size()), name, folder);
    }
    IDirect3DBaseTexture8 *Bound(DWORD stage) {
        IDirect3DBaseTexture8 *t = nullptr;
        dev->GetTexture(stage, &t);
        // GetTexture adds a reference, which is dropped at once. The pointer that is returned is
        // only good for comparing.
        if (t) t->Release();
        return t;
    }
};

}  // namespace

TEST_F(TextureTableTest, NamesAndFoldersPickEntries) {
    EXPECT_EQ(Load(jpg, "0.jpg").m_iIndex, -1);  // no device yet
    table->Init(d3d, dev, D3DFMT_X8R8G8B8, nullptr);
    EXPECT_EQ(table->m_FallbackFormat, D3DFMT_A1R5G5B5);
    // The name and folder together are the key, and case matters: 0.JPG gets an entry apart from
    // 0.jpg. The repeated first row finds entry 0 again.
    const struct {
        const char *name, *folder;
        int index;
    } cases[] = {{"0.jpg", "Digits\\", 0}, {"0.jpg", "Digits\\", 0}, {"0.jpg", "Other\\", 1}, {"0.JPG", "Digits\\", 2},
                 {"1.jpg", "Digits\\", 3}};
    for (const auto &c : cases) EXPECT_EQ(Load(jpg, c.name, c.folder).m_iIndex, c.index) << c.name << c.folder;
    EXPECT_EQ(table->m_iCount, 4);
    EXPECT_EQ(table->m_Entries[0].m_bLoaded, 1);
    const std::string longName(128, 'x');
    EXPECT_EQ(Load(jpg, longName.c_str()).m_iIndex, -1);  // longer than an entry holds
    EXPECT_EQ(Load(jpg, "2.jpg", longName.c_str()).m_iIndex, -1);
    EXPECT_EQ(table->m_iCount, 4);
    table->m_iCount = CTextureTable::kMaxEntries;  // full: refused, nothing written past the end
    EXPECT_EQ(Load(jpg, "new.jpg").m_iIndex, -1);
    // The true count is put back so that teardown sees only the entries in use.
    table->m_iCount = 4;
    EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(TextureTableTest, TooLargeTextureIsRetriedAtTheDevicesWidth) {
    // The limit has to be set before the device is made again, because Init takes its maximum
    // width from that device.
    D3D8Hooks().maxTextureWidth = 32;
    Recreate();
    table->Init(d3d, dev, D3DFMT_X8R8G8B8, nullptr);
    EXPECT_EQ(table->m_iMaxWidth, 32);
    const TextureHandle h = Load(jpg, "big.jpg");
    ASSERT_EQ(h.m_iIndex, 0);
    ASSERT_NE(table->m_Entries[0].m_pTexture, nullptr);
    D3DSURFACE_DESC d;
    table->m_Entries[0].m_pTexture->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, 32u);
    // The 64 x 64 image shrinks in height as well, although only the width is limited, and the
    // retry uses the fallback format.
    EXPECT_EQ(d.Height, 32u);
    EXPECT_EQ(d.Format, D3DFMT_A1R5G5B5);
    EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(TextureTableTest, FailedTexturesWarnOnceAndBindNothing) {
    table->Init(d3d, dev, D3DFMT_X8R8G8B8, nullptr);
    // These bytes are no image, so decoding fails whatever the size or format.
    const std::vector<BYTE> junk(64, 0x33);
    const TextureHandle good = Load(jpg, "good.jpg"), bad = Load(junk, "bad.jpg"), worse = Load(junk, "worse.jpg");
    // A failed load still takes an entry, so the same name is found later without another attempt.
    EXPECT_EQ(bad.m_iIndex, 1);
    EXPECT_EQ(worse.m_iIndex, 2);
    EXPECT_EQ(Load(junk, "bad.jpg").m_iIndex, 1);  // the empty entry, no new attempt
    ASSERT_EQ(g_Boxes.size(), 1u);
    EXPECT_EQ(g_Boxes[0], "Warning!|Some textures was not loaded. There why some objects will be white color.");

    table->Bind(0, good);
    EXPECT_EQ(Bound(0), table->m_Entries[0].m_pTexture);
    // The entry exists but has no texture, so binding it empties the stage.
    table->Bind(0, bad);
    EXPECT_EQ(Bound(0), nullptr);
    // Something is bound again first, so that the refused calls below would show if they changed
    // it.
    table->Bind(0, good);
    table->Bind(0, TextureHandle{3});  // index count: nothing changes
    table->Bind(8, good);              // stage 8: refused
    table->Bind(0, TextureHandle{-5});
    EXPECT_EQ(Bound(0), table->m_Entries[0].m_pTexture);
    table->Bind(0, TextureHandle{});   // -1 clears the stage
    EXPECT_EQ(Bound(0), nullptr);

    // Textures are released but names and count stay, so older handles keep their meaning.
    table->ReleaseAll();
    EXPECT_EQ(table->m_Entries[0].m_pTexture, nullptr);
    EXPECT_EQ(Load(jpg, "good.jpg").m_iIndex, 0);  // old index, still without a texture
    EXPECT_EQ(table->m_Entries[0].m_pTexture, nullptr);
}
