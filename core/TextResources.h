// The two text resources: the user-interface label text (CustomData 484) and the built-in
// default settings text "def_settings.txt" (CustomData 496), parsed once at start-up into fixed
// tables, with lookups by key (A-Z compared without case). Excess lines or pairs beyond the
// tables are dropped. Also the cached dialog title, About lines and web-site address.
#pragma once
#include "core/SettingsRecords.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int MAX_LABEL_LINES = 200;
constexpr int MAX_DEFAULT_SETTINGS = 100;
constexpr int ABOUT_LINES = 7;

struct SettingPair {
    std::string m_strKey;
    std::string m_strValue;
};

// The tables are vectors held to their fixed sizes (200 lines, 7 About lines, 100 pairs): an
// empty vector is all zeros, so they are ready before any static constructor runs.
extern std::vector<std::string> g_LabelLines;
extern int g_nLabelLines;
extern std::string g_DialogTitle;
extern std::vector<std::string> g_AboutLines;  // ABOUT_LINES once the labels are loaded

extern std::vector<SettingPair> g_DefaultSettings;
extern int g_nDefaultSettings;
extern std::string g_WebSiteUrl;

void LoadLabels();
std::string GetLabel(const std::string &key);  // empty when no key line matches

void LoadDefaultSettings();
void FillDefaultValues();
std::string GetDefaultSetting(const std::string &key);  // empty (after a message box) when missing
int32_t GetDefaultSettingValue(const std::string &key);

// The steps above, open for tests: each works on the bytes it is given.
std::string LowerCaseAscii(const std::string &text);
std::string ReadLabelLine(const uint8_t *&cursor, const uint8_t *end);
void LoadLabelsFrom(const uint8_t *data, uint32_t size);
std::string ReadSettingsLine(const uint8_t *&cursor, const uint8_t *end);
std::string StripSettingsLine(const std::string &line);
void ParseDefaultSettings(const uint8_t *data, uint32_t size);
bool HasDefaultSetting(const std::string &key);  // a pair with this key was parsed
