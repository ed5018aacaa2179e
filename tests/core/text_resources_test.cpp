// The label text and the default settings text: key matching, line handling, the typed values,
// the mapping into the default records, bounded tables, and the message boxes of bad input.
#include "core/TextResources.h"
#include "platform/win32/testing.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds small texts to the label and settings parsers and checks the global tables they fill.
// Labels and Settings load a text, the lookup functions read it back, and FillDefaultValues
// carries the settings into the two default records. Message boxes go to a hook that records them
// in g_boxes, so a test can check both that a box appeared and that none did. The tables outlive a
// test, so the fixture loads the built-in texts again afterwards.
struct Box {
    std::string text, caption;
};
std::vector<Box> g_boxes;

// Returning IDOK answers the box at once, so the calling code carries on without a user.
int RecordBox(HWND, const char *text, const char *caption, UINT) {
    g_boxes.push_back({text, caption});
    return IDOK;
}

// The length is passed along with the pointer, so the text needs no closing zero.
void Labels(const std::string &text) { LoadLabelsFrom(reinterpret_cast<const uint8_t *>(text.data()), uint32_t(text.size())); }
void Settings(const std::string &text) {
    ParseDefaultSettings(reinterpret_cast<const uint8_t *>(text.data()), uint32_t(text.size()));
}

class TextResources : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        previous = Win32SetMessageBoxHook(RecordBox);
    }
    // This reloads the label and settings tables but doesn't call FillDefaultValues. A test that
    // changes g_SaverDefaults or g_AppDefaults by hand has to put them back itself.
    void TearDown() override {
        Win32SetMessageBoxHook(previous);
        LoadLabels();
        LoadDefaultSettings();
    }
    Win32MessageBoxHook previous = nullptr;
};

}  // namespace

TEST_F(TextResources, BuiltInLabelsAnswerTheProgramsKeys) {
    LoadLabels();
    EXPECT_EQ(GetLabel("ok"), "OK");
    EXPECT_EQ(GetLabel("From_scratch"), "from scratch");
    EXPECT_EQ(GetLabel("Half-finished"), "half-finished");
    EXPECT_EQ(GetLabel("master_volume:"), "Volume");
    EXPECT_EQ(GetLabel("1/4_into_it"), "1/4 into it");
    EXPECT_EQ(GetLabel("visit_our_official_web-site_for_more_great_3D_screensavers"),
              "Visit our official web-site for more great 3D screensavers");
    EXPECT_EQ(g_DialogTitle, "Pelloran 3D Screensaver Configuration");
    ASSERT_EQ(g_AboutLines.size(), size_t(ABOUT_LINES));
    EXPECT_EQ(g_AboutLines[0], "Pelloran 3D Screensaver");
    for (const std::string &line : g_AboutLines) EXPECT_FALSE(line.empty());
    EXPECT_EQ(g_LabelLines[0].substr(0, 3), "\xEF\xBB\xBF") << "the byte-order mark stays in the first line";
}

TEST_F(TextResources, KeyLinesMatchWithAtMostOneCharacterAfterTheKey) {
    // The key line needs no closing #: "#key", "#key#" and "#key!" all match, while "#key x#" has
    // too much after the key. The value is the next line, whatever it looks like, so "#Text Line#"
    // is returned as a value, though in lower case. A key on the last line gives an empty label.
    struct Case {
        const char *text;
        const char *key;
        const char *expected;
    } cases[] = {
        {"#Key#\r\nvalue\r\n", "KEY", "value"},
        {"#key\r\nno closing\r\n", "key", "no closing"},
        {"#key!\r\nother closing\r\n", "key", "other closing"},
        {"#key x#\r\nextra\r\n", "key", ""},
        {"#ke#\r\nshort\r\n", "key", ""},
        {"#key#\r\nfirst\r\n#KEY#\r\nsecond\r\n", "key", "first"},
        {"text\r\n#key#", "key", ""},
        {"#key#\r\n#Text Line#\r\n", "key", "#text line#"},
        {"#a#\rb\n\0c\r\n", "a", ""},
        {"#a#\nb\nc", "a", "b"},
    };
    for (const Case &c : cases) {
        // Building the string from a char pointer stops at the first zero byte, so the case with
        // \0 in it loads only "#a#\rb\n", the same six bytes as the check after the loop.
        Labels(c.text);
        EXPECT_EQ(GetLabel(c.key), c.expected) << c.text;
    }
    Labels(std::string("#a#\rb\n", 6));
    EXPECT_EQ(g_nLabelLines, 1) << "a CR alone does not end a line";
}

TEST_F(TextResources, AboutTextIsCutAtPercentSignsIntoSevenLines) {
    // Three pieces still give seven lines; the missing ones are filled up with empty strings.
    Labels("#about_window_text#\r\none%two%three\r\n");
    EXPECT_EQ(g_AboutLines, (std::vector<std::string>{"one", "two", "three", "", "", "", ""}));
    Labels("#about_window_text#\r\n1%2%3%4%5%6%7%8%9\r\n");
    ASSERT_EQ(g_AboutLines.size(), size_t(ABOUT_LINES));
    EXPECT_EQ(g_AboutLines[6], "7") << "lines past the seventh are dropped";
}

TEST_F(TextResources, TablesAreBounded) {
    std::string text;
    for (int i = 0; i < 250; ++i) text += "#k" + std::to_string(i) + "#\r\n";
    Labels(text);
    EXPECT_EQ(g_nLabelLines, MAX_LABEL_LINES);
    EXPECT_EQ(g_LabelLines.size(), size_t(MAX_LABEL_LINES));
    std::string settings;
    // k0 to k99 fill the table, so k100 is the first pair left out.
    for (int i = 0; i < 130; ++i) settings += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    Settings(settings);
    EXPECT_EQ(g_nDefaultSettings, MAX_DEFAULT_SETTINGS);
    EXPECT_EQ(GetDefaultSettingValue("k99"), 99);
    // Neither dropping the surplus pairs nor finding k99 shows a box. Only the lookup of the
    // absent k100 does, with the key as its caption.
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(GetDefaultSettingValue("k100"), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "k100");
}

TEST_F(TextResources, SettingsLinesAreCleanedAndTyped) {
    // A semicolon ends the useful part of a line, and blanks go even from inside a value, so "7 0"
    // reads as 70. Only the first equals sign splits the pair, which leaves b=c in the Url value.
    // A number is read as far as it goes: -12abc gives -12.
    Settings("; only a comment\r\n   \t \r\n"
             "ShowFPS\t\t\t= false;\t; counter\r\n"
             "MusicVolume = 7 0 ;\r\n"
             "FSAA =\r\n"
             "Music = True\r\n"
             "Url = http://a/b=c;rest\r\n"
             "Neg = -12abc\r\n"
             "Dup = 1\r\nDUP = 2\r\n"
             "lf = 1\nnext = 2\r\n"
             "\xCF\xF0\xE8\xE2\xE5\xF2 = 5\r\n");
    EXPECT_TRUE(g_boxes.empty());
    // Index 0 shows that the comment line and the blank line before it took no place in the table.
    EXPECT_EQ(g_DefaultSettings[0].m_strKey, "ShowFPS");
    EXPECT_EQ(g_DefaultSettings[0].m_strValue, "false");
    EXPECT_EQ(GetDefaultSettingValue("showfps"), 0);
    EXPECT_EQ(GetDefaultSettingValue("MusicVolume"), 70);
    EXPECT_EQ(GetDefaultSetting("FSAA"), "");
    // A key with an empty value counts as found: it reads as 0 without the box a missing key would
    // show.
    EXPECT_EQ(GetDefaultSettingValue("FSAA"), 0);
    EXPECT_EQ(GetDefaultSettingValue("Music"), 0) << "booleans are case-sensitive";
    EXPECT_EQ(GetDefaultSetting("url"), "http://a/b=c");
    EXPECT_EQ(GetDefaultSettingValue("Neg"), -12);
    EXPECT_EQ(GetDefaultSettingValue("dup"), 1) << "the first pair counts";
    // The label text differs here: there an LF alone does end a line.
    EXPECT_EQ(GetDefaultSetting("lf"), "1next=2") << "an LF without CR stays inside the line";
    EXPECT_EQ(GetDefaultSettingValue(""), 5) << "bytes of 128 and above vanish";
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TextResources, LineWithoutEqualsShowsABoxAndGoesOn) {
    Settings("broken line\r\nGood = 3\r\n");
    ASSERT_EQ(g_boxes.size(), 1u);
    // The Russian text says that the format of def_settings.txt is wrong.
    EXPECT_EQ(g_boxes[0].text, "неправильный формат файла def_settings.txt");
    EXPECT_EQ(g_boxes[0].caption, "");
    // The cleaned line is kept as both key and value, so the bad line still takes an entry.
    EXPECT_EQ(GetDefaultSetting("brokenline"), "brokenline");
    EXPECT_EQ(GetDefaultSettingValue("good"), 3);
}

TEST_F(TextResources, BuiltInDefaultsFillBothRecords) {
    LoadDefaultSettings();
    FillDefaultValues();
    // A missing key would show a box, so this proves that the built-in text has each key
    // FillDefaultValues asks for.
    EXPECT_TRUE(g_boxes.empty());
    const SaverSettings &s = g_SaverDefaults;
    EXPECT_EQ(s.m_bShowFPS, 0);
    EXPECT_EQ(s.m_bExitOnMouseMove, 0);
    EXPECT_EQ(s.m_bShowTime, 1);
    EXPECT_EQ(s.m_bMusic, 1);
    EXPECT_EQ(s.m_bSFX, 1);
    EXPECT_EQ(s.m_iMusicVolume, 70);
    EXPECT_EQ(s.m_iWidth, 800);
    EXPECT_EQ(s.m_iHeight, 600);
    EXPECT_EQ(s.m_iBitCount, 32);
    EXPECT_EQ(s.m_iFSAA, 0);
    EXPECT_EQ(s.m_bUseDesktopSettings, 1);
    EXPECT_EQ(s.m_bDigClock24H, 0);
    EXPECT_EQ(s.m_byGamma, 100);
    const AppSettings &a = g_AppDefaults;
    EXPECT_EQ(a.m_iBackground, 3);
    EXPECT_EQ(a.m_bRondomBackground, 1);
    EXPECT_EQ(a.m_bRockingCamera, 0);
    EXPECT_EQ(a.m_bEnableRays, 1);
    EXPECT_EQ(a.m_iNetting, 2);
    EXPECT_EQ(g_WebSiteUrl, "https://www.velmorak.example/");
}

TEST_F(TextResources, MappedFieldsAndMissingKeysKeepTheirDefaults) {
    const SaverSettings savedSaver = g_SaverDefaults;
    const AppSettings savedApp = g_AppDefaults;
    // These values differ from the built-in results 2 and 70, so a field that was left alone can
    // be told from one that was filled again.
    g_AppDefaults.m_iNetting = 1;
    g_SaverDefaults.m_iMusicVolume = 80;
    Settings("m_iNetting = 4\r\nGammControl = 300\r\nDigClock_24H = 5\r\n");
    FillDefaultValues();
    EXPECT_EQ(g_AppDefaults.m_iNetting, 1) << "4 leaves the web start state as it was";
    // The gamma field is one byte, so 300 wraps to 300 - 256 = 44.
    EXPECT_EQ(g_SaverDefaults.m_byGamma, 44);
    // Any non-zero number becomes 1 in this flag, here 5.
    EXPECT_EQ(g_SaverDefaults.m_bDigClock24H, 1);
    EXPECT_EQ(g_SaverDefaults.m_iMusicVolume, 80) << "a missing key keeps the compiled-in default";
    EXPECT_EQ(g_boxes.size(), 15u) << "one box per missing key";
    EXPECT_EQ(g_boxes[0].caption, "m_benablerays");
    // The Russian text says that a parameter was not found in def_settings.txt.
    EXPECT_EQ(g_boxes[0].text, "Не найден параметр в файле def_settings.txt");
    Settings("m_iNetting = 2\r\n");
    FillDefaultValues();
    // The value 2 leaves the field alone as well, so it still holds the 1 set above.
    EXPECT_EQ(g_AppDefaults.m_iNetting, 1);
    g_SaverDefaults = savedSaver;
    g_AppDefaults = savedApp;
}
