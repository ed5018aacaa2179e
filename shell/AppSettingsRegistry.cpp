// The application's own options in the registry, under the same product key as the common
// settings: REG_DWORD values, booleans stored as 2 (on) and 1 (off); "Background" and
// "Netting" are taken as stored whenever present.
#include "shell/SaverApp.h"

namespace {

bool Query(HKEY key, const char *name, DWORD &value) {
    // Loads and saves the application's options as DWORD values under one registry key. Reading
    // starts from the defaults and replaces only what the key supplies, while writing stores every
    // option the reader knows.
    value = 0;
    DWORD size = sizeof value;
    return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size) == ERROR_SUCCESS;
}

void ReadFlag(HKEY key, const char *name, int32_t &field) {
    // A missing value arrives as 0, which is neither 2 nor 1, so the field keeps what it held
    // before.
    DWORD v = 0;
    Query(key, name, v);
    if (v == 2) field = 1;
    else if (v == 1) field = 0;
}

void Write(HKEY key, const char *name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

}  // namespace

void CSaverApp::ReadAppSettings() {
    // Comes before the key is opened, so that a failed open still leaves a complete set of
    // defaults.
    ResetAppSettings();
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SAVER_REGISTRY_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    DWORD v = 0;
    ReadFlag(key, "RockingCamera", m_AppSettings.m_bRockingCamera);
    if (Query(key, "Background", v)) m_AppSettings.m_iBackground = int32_t(v);
    // The name must stay spelled exactly as in WriteAppSettings, or saved choices would no longer
    // be found.
    ReadFlag(key, "RondomBackground", m_AppSettings.m_bRondomBackground);
    ReadFlag(key, "EnableRays", m_AppSettings.m_bEnableRays);
    if (Query(key, "Netting", v)) m_AppSettings.m_iNetting = int32_t(v);
    RegCloseKey(key);
}

void CSaverApp::WriteAppSettings() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SAVER_REGISTRY_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    Write(key, "RockingCamera", m_AppSettings.m_bRockingCamera ? 2 : 1);
    Write(key, "Background", DWORD(m_AppSettings.m_iBackground));
    Write(key, "RondomBackground", m_AppSettings.m_bRondomBackground ? 2 : 1);
    Write(key, "EnableRays", m_AppSettings.m_bEnableRays ? 2 : 1);
    Write(key, "Netting", DWORD(m_AppSettings.m_iNetting));
    // Forces the values to disk before returning instead of leaving them to the registry's delayed
    // write.
    RegFlushKey(key);
    RegCloseKey(key);
}
