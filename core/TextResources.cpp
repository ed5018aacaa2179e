// The label text and the built-in default settings text: parsing into fixed tables and lookups.
// The tables are constant-initialised, so the framework's constructor may fill them during
// static construction, before anything else in the program runs.
#include "core/TextResources.h"

#include "core/Resource.h"
#include "platform/win32/windows.h"

#include <climits>
#include <cstdlib>

// Turns two embedded texts into tables and answers lookups by key. In the label text a '#' line is
// a key and the line after it is its text; the settings text holds key=value pairs, with blanks
// and ';' remarks stripped. LoadDefaultSettings has to run before FillDefaultValues, which copies
// the parsed pairs over the compiled-in values of the two records. Lookups scan from the start and
// return the first match, so the earlier of two equal keys wins.
constinit SaverSettings g_SaverDefaults = {0, 1, 1, 1, 1, 80, 800, 600, 32, 0, 1, 0, 100};
constinit AppSettings g_AppDefaults = {3, 1, 0, 1, 1};

constinit std::vector<std::string> g_LabelLines;
constinit int g_nLabelLines = 0;
constinit std::string g_DialogTitle;
constinit std::vector<std::string> g_AboutLines;

constinit std::vector<SettingPair> g_DefaultSettings;
constinit int g_nDefaultSettings = 0;
constinit std::string g_WebSiteUrl;

namespace {

constexpr uint16_t LABEL_TEXT_ID = 484;
constexpr uint16_t DEFAULT_SETTINGS_ID = 496;
const char *const BAD_FORMAT_TEXT = "неправильный формат файла def_settings.txt";
const char *const MISSING_KEY_TEXT = "Не найден параметр в файле def_settings.txt";

// The typed value of a setting's text: "true" 1, "false" 0, else the leading decimal number.
int32_t TypedValue(const std::string &value) {
    // The match is case-sensitive: "True" is neither word, has no leading digits and gives 0.
    if (value == "true") return 1;
    if (value == "false") return 0;
    const char *p = value.c_str();
    char *end = nullptr;
    const long n = std::strtol(p, &end, 10);  // sign and digits up to the first other byte
    if (end == p) return 0;
    // Where long has 64 bits, the clamp keeps the cast from wrapping; where it has 32, strtol has
    // already clamped.
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return int32_t(n);
}

// The value of a key that the text holds, or false after the missing-key box; the caller then
// keeps its compiled-in default.
bool LookUp(const char *key, int32_t &value) {
    // Testing first tells a missing key from one whose value is 0.
    if (!HasDefaultSetting(key)) {
        GetDefaultSetting(key);  // shows the box of a missing key
        return false;
    }
    value = GetDefaultSettingValue(key);
    return true;
}

}  // namespace

std::string LowerCaseAscii(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Reads a byte before it tests the end, so the caller must pass cursor < end. CR and zero bytes
// are dropped wherever they stand; only LF ends a line early.
std::string ReadLabelLine(const uint8_t *&cursor, const uint8_t *end) {
    std::string line;
    uint8_t byte = 0;
    do {
        byte = *cursor++;
        if (byte != '\r' && byte != '\n' && byte != 0) line += char(byte);
    } while (byte != '\n' && cursor < end);
    return line;
}

void LoadLabelsFrom(const uint8_t *data, uint32_t size) {
    g_nLabelLines = 0;
    g_LabelLines.clear();
    // Null data gives a null cursor and skips the loop, so a missing resource leaves an empty
    // table.
    const uint8_t *cursor = data, *end = data ? data + size : data;
    while (cursor && cursor < end) {
        std::string line = ReadLabelLine(cursor, end);
        // Letters between the '#' and the last character are lowered, so GetLabel can compare
        // directly: "#Key#" is stored as "#key#".
        if (!line.empty() && line[0] == '#' && line.size() > 2)
            line = line.substr(0, 1) + LowerCaseAscii(line.substr(1, line.size() - 2)) + line.back();
        if (g_nLabelLines < MAX_LABEL_LINES) {  // excess is dropped
            g_LabelLines.push_back(line);
            ++g_nLabelLines;
        }
    }
    g_DialogTitle = GetLabel("screensaver_configuration");
    // The lines exist before any text arrives, so "a%%b" gives "a", an empty line and "b", and the
    // rest stay empty.
    g_AboutLines.assign(ABOUT_LINES, std::string());
    int index = 0;
    for (char c : GetLabel("about_window_text")) {
        if (c == '%') ++index;
        else if (index < ABOUT_LINES) g_AboutLines[index] += c;  // lines past the seventh are dropped
    }
}

void LoadLabels() {
    MemoryBlock block;
    OpenResource(block, "CustomData", LABEL_TEXT_ID);
    LoadLabelsFrom(block.m_pData, block.m_uSize);
}

std::string GetLabel(const std::string &key) {
    const std::string k = LowerCaseAscii(key);
    // Stops one line early because a match returns the line after it.
    for (int i = 0; i + 1 < g_nLabelLines; ++i) {
        const std::string &line = g_LabelLines[i];
        if (line.empty() || line[0] != '#') continue;
        if (line.compare(1, k.size(), k) != 0) continue;
        // Once the prefix matches, the '#' alone makes the difference 1, so at most one more
        // character may follow: for "key", "#key#" passes with 2 and "#key_2" fails with 3.
        const long diff = long(line.size()) - long(k.size());
        if (diff < -2 || diff > 2) continue;
        return g_LabelLines[i + 1];
    }
    return {};
}

// Only CR ends a line. An LF right after it is consumed with it; an LF elsewhere stays in the line
// until StripSettingsLine removes it.
std::string ReadSettingsLine(const uint8_t *&cursor, const uint8_t *end) {
    std::string line;
    while (cursor < end && *cursor != '\r') line += char(*cursor++);
    if (cursor < end && *cursor == '\r') {
        ++cursor;
        if (cursor < end && *cursor == '\n') ++cursor;
    }
    return line;
}

// As signed char, bytes 128..255 are negative, so they are dropped along with blanks and control
// characters, inside values too. " MW = 800 ; width" becomes "MW=800".
std::string StripSettingsLine(const std::string &line) {
    std::string out;
    for (char c : line)
        if (static_cast<signed char>(c) > 32) out += c;
    const size_t semicolon = out.find(';');
    if (semicolon != std::string::npos) out.erase(semicolon);
    return out;
}

void ParseDefaultSettings(const uint8_t *data, uint32_t size) {
    g_nDefaultSettings = 0;
    g_DefaultSettings.clear();
    const uint8_t *cursor = data, *end = data ? data + size : data;
    while (cursor && cursor < end) {
        const std::string line = StripSettingsLine(ReadSettingsLine(cursor, end));
        if (line.empty()) continue;
        SettingPair pair;
        // The first '=' splits, so later ones stay in the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            MessageBoxA(nullptr, BAD_FORMAT_TEXT, "", MB_OK);
            // After the box the line is still stored, and takes one of the table's places.
            pair.m_strKey = pair.m_strValue = line;
        } else {
            pair.m_strKey = line.substr(0, eq);
            pair.m_strValue = line.substr(eq + 1);
        }
        if (g_nDefaultSettings < MAX_DEFAULT_SETTINGS) {  // excess is dropped
            g_DefaultSettings.push_back(pair);
            ++g_nDefaultSettings;
        }
    }
}

void LoadDefaultSettings() {
    MemoryBlock block;
    OpenResource(block, "CustomData", DEFAULT_SETTINGS_ID);
    ParseDefaultSettings(block.m_pData, block.m_uSize);
    // Must follow the parse, as it searches the new table.
    g_WebSiteUrl = GetDefaultSetting("main_web_site_url");
}

bool HasDefaultSetting(const std::string &key) {
    const std::string k = LowerCaseAscii(key);
    for (int i = 0; i < g_nDefaultSettings; ++i)
        if (LowerCaseAscii(g_DefaultSettings[i].m_strKey) == k) return true;
    return false;
}

std::string GetDefaultSetting(const std::string &key) {
    const std::string k = LowerCaseAscii(key);
    for (int i = 0; i < g_nDefaultSettings; ++i)
        if (LowerCaseAscii(g_DefaultSettings[i].m_strKey) == k) return g_DefaultSettings[i].m_strValue;
    MessageBoxA(nullptr, MISSING_KEY_TEXT, k.c_str(), MB_OK);
    return {};
}

int32_t GetDefaultSettingValue(const std::string &key) { return TypedValue(GetDefaultSetting(key)); }

void FillDefaultValues() {
    AppSettings &app = g_AppDefaults;
    SaverSettings &saver = g_SaverDefaults;
    int32_t v = 0;
    if (LookUp("m_bEnableRays", v)) app.m_bEnableRays = v;
    if (LookUp("m_bRockingCamera", v)) app.m_bRockingCamera = v;
    if (LookUp("m_bRondomBackground", v)) app.m_bRondomBackground = v;
    if (LookUp("m_iBackground", v)) app.m_iBackground = v;
    // Text 3 is stored as 2; a number outside 1..3 leaves the default.
    if (LookUp("m_iNetting", v) && v >= 1 && v <= 3) app.m_iNetting = v - 1;  // 1..3 in the text
    if (LookUp("DigClock_24H", v)) saver.m_bDigClock24H = v != 0 ? 1 : 0;
    if (LookUp("ExitOnMouseMove", v)) saver.m_bExitOnMouseMove = v;
    if (LookUp("FSAA", v)) saver.m_iFSAA = v;
    if (LookUp("GammControl", v)) saver.m_byGamma = uint8_t(v & 0xFF);
    if (LookUp("MBitCount", v)) saver.m_iBitCount = v;
    if (LookUp("MH", v)) saver.m_iHeight = v;
    if (LookUp("MW", v)) saver.m_iWidth = v;
    if (LookUp("Music", v)) saver.m_bMusic = v;
    if (LookUp("SFX", v)) saver.m_bSFX = v;
    if (LookUp("MusicVolume", v)) saver.m_iMusicVolume = v;
    if (LookUp("ShowFPS", v)) saver.m_bShowFPS = v;
    if (LookUp("ShowTime", v)) saver.m_bShowTime = v;
    if (LookUp("UseDktpSet", v)) saver.m_bUseDesktopSettings = v;
}
