// The device list over the Direct3D stand-in with chosen adapter modes: which modes are kept and
// in what order, their combo lines, the mode and multisample choice, the depth preference, the
// limits, and the error box when nothing is usable.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/TextResources.h"
#include "platform/d3d8/d3d8hooks.h"
#include "platform/win32/testing.h"
#include "shell/DeviceList.h"

namespace {

// Feeds chosen display modes to the device list through the Direct3D hooks and checks what it
// keeps, how it sorts and what it selects. Create does the enumeration and picks a first mode;
// SelectMode then moves the choice, and the item functions turn the state into lines of text.
// Message boxes go to RecordBox, which stores caption and text in g_Boxes, so a test can check
// both that a box came up and that none did. SetUp and TearDown reset the hooks, which are shared
// by all the tests.
std::vector<std::string> g_Boxes;
// Returns at once, so no test waits for a click.
int RecordBox(HWND, const char *text, const char *caption, UINT) {
    g_Boxes.push_back(std::string(caption) + "|" + text);
    return 1;
}

class DeviceListTest : public ::testing::Test {
protected:
    CDeviceList *list = new CDeviceList;
    Win32MessageBoxHook previous = nullptr;
    void SetUp() override {
        D3D8ResetHooks();
        g_Boxes.clear();
        previous = Win32SetMessageBoxHook(RecordBox);
        // The antialias lines are built from labels, so these must be loaded before the items are
        // compared.
        LoadLabels();
    }
    void TearDown() override {
        // The list is deleted without its Direct3D object, so that is released here. A test that
        // releases it early must also set the pointer to null.
        if (list->m_pD3D) list->m_pD3D->Release();
        delete list;
        Win32SetMessageBoxHook(previous);
        D3D8ResetHooks();
    }
    // Takes the refresh rate last so that it can default to 60; the structure itself stores it
    // before the format.
    static D3DDISPLAYMODE M(UINT w, UINT h, D3DFORMAT f, UINT hz = 60) { return {w, h, hz, f}; }
    std::vector<std::string> ModeTexts() {
        std::vector<std::string> t;
        for (const auto &i : list->VideoModeItems()) t.push_back(i.text);
        return t;
    }
};

}  // namespace

TEST_F(DeviceListTest, KeepsDistinctModesOfAtLeast640x400SortedBySize) {
    // Nine modes go in and six stay: the 75 Hz entry repeats a size and format already listed, and
    // 640 x 350 and 320 x 240 are too small. X8R8G8B8 and A8R8G8B8 both read as 32 bits but count
    // as different modes.
    D3D8Hooks().modes = {M(800, 600, D3DFMT_X8R8G8B8),   M(640, 480, D3DFMT_X8R8G8B8),
                         M(640, 480, D3DFMT_X8R8G8B8, 75), M(640, 480, D3DFMT_R5G6B5),
                         M(800, 600, D3DFMT_R5G6B5),     M(640, 350, D3DFMT_X8R8G8B8),
                         M(320, 240, D3DFMT_X8R8G8B8),   M(640, 480, D3DFMT_A8R8G8B8),
                         M(1024, 768, D3DFMT_X8R8G8B8)};
    ASSERT_EQ(list->Create(), 0);
    EXPECT_TRUE(g_Boxes.empty());
    EXPECT_EQ(ModeTexts(), (std::vector<std::string>{"640 x 480 32 bits", "640 x 480 16 bits", "640 x 480 32 bits",
                                                     "800 x 600 32 bits", "800 x 600 16 bits", "1024 x 768 32 bits"}));
    const DeviceRecord &dev = list->CurrentDevice();
    EXPECT_EQ(dev.m_Modes[2].m_Format, D3DFMT_A8R8G8B8);  // equal sizes keep their listed order
    EXPECT_STREQ(dev.m_szDeviceName, "HAL");
    EXPECT_EQ(list->m_Chosen.m_dwWidth, 640u);  // the smallest mode to start with
    EXPECT_EQ(list->m_Chosen.m_BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(list->m_Chosen.m_DepthFormat, D3DFMT_D32);
    EXPECT_TRUE(list->VideoModeItems()[0].selected);
}

TEST_F(DeviceListTest, SelectModeTakesTheFirstMatchOrKeepsTheCurrentOne) {
    // The modes are already in sorted order, so the mode column in the steps below is simply an
    // index into this list.
    D3D8Hooks().modes = {M(640, 480, D3DFMT_R5G6B5), M(640, 480, D3DFMT_A8R8G8B8), M(640, 480, D3DFMT_X8R8G8B8),
                         M(800, 600, D3DFMT_R5G6B5), M(800, 600, D3DFMT_X8R8G8B8)};
    D3D8Hooks().multiSampleTypes = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
    ASSERT_EQ(list->Create(), 0);
    // The steps share one list and each starts from the result of the one before. 1280 x 1024
    // matches nothing, so mode 3 stays, and an unavailable sample count such as 17 or 3 leaves 4
    // samples in force. Zero does switch multisampling off.
    const struct {
        int w, h, bits, ms;
        DWORD mode;
        D3DMULTISAMPLE_TYPE type;
    } steps[] = {
        {640, 480, 32, 0, 1, D3DMULTISAMPLE_NONE},     // A8R8G8B8 comes first of the 32-bit ones
        {800, 600, 16, 4, 3, D3DMULTISAMPLE_4_SAMPLES},
        {1280, 1024, 32, 1, 3, D3DMULTISAMPLE_4_SAMPLES},  // no such mode, type 1 never matches
        {800, 600, 32, 17, 4, D3DMULTISAMPLE_4_SAMPLES},
        {800, 600, 32, 3, 4, D3DMULTISAMPLE_4_SAMPLES},   // 3 is not available
        {640, 480, 16, 0, 0, D3DMULTISAMPLE_NONE},
    };
    for (const auto &s : steps) {
        list->SelectMode(s.w, s.h, s.bits, s.ms);
        EXPECT_EQ(list->CurrentDevice().m_dwCurrentMode, s.mode) << s.w << "x" << s.h << " " << s.bits;
        EXPECT_EQ(list->m_Chosen.m_MultiSampleType, s.type);
    }
    list->UpdateChosenMode();
    EXPECT_EQ(list->m_Chosen.m_bChanged, 0u);
    const auto aa = list->AntialiasItems();
    ASSERT_EQ(aa.size(), 3u);
    EXPECT_EQ(aa[0].text, GetLabel("none"));
    EXPECT_EQ(aa[1].text, "2 " + GetLabel("samples"));
    EXPECT_EQ(aa[2].text, "4 " + GetLabel("samples"));
    // The data value is 2, the line's position in the list, not its sample count of 4.
    EXPECT_EQ(aa[2].data, 2);
    EXPECT_TRUE(aa[0].selected);
}

TEST_F(DeviceListTest, DepthFormatPrefersD32ThenD24X8ThenD16) {
    // An empty list means the hook restricts nothing. In the last case the one format allowed is
    // not among the three preferred, and the choice ends at D16 all the same.
    const struct {
        std::vector<D3DFORMAT> allowed;
        D3DFORMAT chosen;
    } cases[] = {{{}, D3DFMT_D32},
                 {{D3DFMT_D16, D3DFMT_D24X8}, D3DFMT_D24X8},
                 {{D3DFMT_D16}, D3DFMT_D16},
                 {{D3DFMT_D24S8}, D3DFMT_D16}};
    for (const auto &c : cases) {
        D3D8Hooks().modes = {M(640, 480, D3DFMT_X8R8G8B8)};
        D3D8Hooks().depthFormats = c.allowed;
        CDeviceList l;
        ASSERT_EQ(l.Create(), 0);
        EXPECT_EQ(l.CurrentDevice().m_DepthFormat, c.chosen);
        l.m_pD3D->Release();
    }
}

TEST_F(DeviceListTest, ListsStopAtTheirLimits) {
    // Widths fall from 2000 in steps of 8, so the hundredth mode is 2000 - 99 * 8 = 1208 wide.
    // Sorting turns the order round, which puts that one first.
    for (UINT i = 0; i < 130; ++i) D3D8Hooks().modes.push_back(M(2000 - i * 8, 600, D3DFMT_X8R8G8B8));
    ASSERT_EQ(list->Create(), 0);
    const DeviceRecord &dev = list->CurrentDevice();
    ASSERT_EQ(dev.m_dwModeCount, 100u);  // the first hundred listed, sorted
    EXPECT_EQ(dev.m_Modes[0].m_dwWidth, 2000u - 99 * 8);
    EXPECT_EQ(dev.m_Modes[99].m_dwWidth, 2000u);
    list->m_pD3D->Release();
    // Null keeps TearDown from releasing the object a second time.
    list->m_pD3D = nullptr;

    D3D8Hooks().modes.clear();  // 25 formats nobody takes fill the format list; X8 has no room
    for (int f = 0; f < 25; ++f) D3D8Hooks().modes.push_back(M(640, 480, D3DFORMAT(200 + f)));
    // This mode would be usable by itself, but its format is the twenty-sixth and is never
    // considered.
    D3D8Hooks().modes.push_back(M(800, 600, D3DFMT_X8R8G8B8));
    CDeviceList l;
    EXPECT_EQ(l.Create(), ERR_NO_DEVICES);
}

TEST_F(DeviceListTest, NoUsableModeShowsTheErrorBoxAndDropsDirect3D) {
    // The first is too low with 350 lines, the second too small both ways.
    D3D8Hooks().modes = {M(640, 350, D3DFMT_X8R8G8B8), M(320, 240, D3DFMT_R5G6B5)};
    EXPECT_EQ(list->Create(), ERR_NO_DEVICES);
    EXPECT_EQ(list->m_pD3D, nullptr);
    ASSERT_EQ(g_Boxes.size(), 1u);
    EXPECT_EQ(g_Boxes[0], "Error!|Could not find any compatible Direct3D\ndevices.");
    // A code without a text of its own gets the generic message.
    EXPECT_EQ(CDeviceList::ErrorText(HRESULT(0x82000002)), "Generic application error.");
    EXPECT_EQ(CDeviceList::ErrorText(D3DERR_OUTOFVIDEOMEMORY), "Not enough video memory.");
}
