// The common settings in the registry: values under the product key of HKEY_CURRENT_USER, all
// REG_DWORD. Booleans are stored as 2 (on) and 1 (off); 0 or a missing value keeps the field.
#include "shell/SaverFramework.h"

namespace {

// Moves the common settings between a SaverSettings record and the registry. ReadDword starts from
// 0, so a missing value looks like a stored 0, and the readers then leave the field alone; callers
// must therefore fill the record with defaults first. Both public methods open the key with
// RegCreateKeyExA, which creates it when absent, and return silently if that fails.
DWORD ReadDword(HKEY key, const char *name) {
    DWORD value = 0, size = sizeof value;
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
    return value;
}

// A template, so that flag fields of different integer types can share it. A value other than 1 or
// 2, such as 3, changes nothing.
template <class Field>
void ReadBoolean(HKEY key, const char *name, Field &field) {
    const DWORD v = ReadDword(key, name);
    if (v == 2) field = 1;
    else if (v == 1) field = 0;
}

// Reverses the plain DWORD cast in WriteSettings, so -1 is stored as 0xFFFFFFFF and comes back as
// -1.
void ReadNumber(HKEY key, const char *name, int32_t &field) {
    const DWORD v = ReadDword(key, name);
    if (v != 0) field = int32_t(v);
}

void WriteDword(HKEY key, const char *name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

// Shifts the flag away from 0, so that a stored "off" can be told from a missing value.
DWORD Stored(int32_t flag) { return flag ? 2 : 1; }

}  // namespace

void CSaverFramework::ReadSettings(SaverSettings &record) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SAVER_REGISTRY_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    ReadBoolean(key, "ShowFPS", record.m_bShowFPS);
    ReadBoolean(key, "DigClock_24H", record.m_bDigClock24H);
    // The whole value is tested but only its low byte is kept, so a stored 300 gives 44.
    if (const DWORD gamma = ReadDword(key, "GmCntrl"); gamma != 0) record.m_byGamma = uint8_t(gamma & 0xFF);
    ReadBoolean(key, "ShowTime", record.m_bShowTime);
    ReadBoolean(key, "ExitOnMouseMove", record.m_bExitOnMouseMove);
    ReadBoolean(key, "SFX", record.m_bSFX);
    ReadBoolean(key, "Music", record.m_bMusic);
    ReadNumber(key, "MusicVolume", record.m_iMusicVolume);
    ReadBoolean(key, "UseDesktopSettings", record.m_bUseDesktopSettings);
    ReadNumber(key, "Height", record.m_iHeight);
    ReadNumber(key, "Width", record.m_iWidth);
    ReadNumber(key, "BitCount", record.m_iBitCount);
    ReadNumber(key, "FSAA", record.m_iFSAA);
    RegCloseKey(key);
}

void CSaverFramework::WriteSettings(const SaverSettings &record) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SAVER_REGISTRY_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    WriteDword(key, "ShowFPS", Stored(record.m_bShowFPS));
    WriteDword(key, "DigClock_24H", Stored(record.m_bDigClock24H));
    WriteDword(key, "ShowTime", Stored(record.m_bShowTime));
    WriteDword(key, "ExitOnMouseMove", Stored(record.m_bExitOnMouseMove));
    WriteDword(key, "SFX", Stored(record.m_bSFX));
    WriteDword(key, "Music", Stored(record.m_bMusic));
    WriteDword(key, "UseDesktopSettings", Stored(record.m_bUseDesktopSettings));
    WriteDword(key, "GmCntrl", record.m_byGamma);
    WriteDword(key, "Height", DWORD(record.m_iHeight));
    WriteDword(key, "Width", DWORD(record.m_iWidth));
    WriteDword(key, "BitCount", DWORD(record.m_iBitCount));
    WriteDword(key, "FSAA", DWORD(record.m_iFSAA));
    WriteDword(key, "MusicVolume", DWORD(record.m_iMusicVolume));
    // The registry normally writes to disk lazily; this forces the values out before the method
    // returns.
    RegFlushKey(key);
    RegCloseKey(key);
}
