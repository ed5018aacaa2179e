// Enumeration of adapters, modes, depth formats and multisample types into the fixed records
// of CDeviceList; every list stops at its limit. The mode choice, the combo lines and the
// error texts of the shell.
#include "shell/DeviceList.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "core/Log.h"
#include "core/TextResources.h"
#include "platform/win32/windows.h"

// Lists the adapters with their usable full-screen modes, and keeps the current choice that the
// device is built from. Create makes the Direct3D object and runs Enumerate, which filters modes,
// tests formats and picks a first choice. SelectMode then changes the current device record, and
// UpdateChosenMode copies that record into m_Chosen for the framework. The item lists for the
// settings dialog read the same record. Failures pass through ReportError, which logs and shows
// them.
bool CompareModes(const D3DDISPLAYMODE &a, const D3DDISPLAYMODE &b) {
    if (a.Width != b.Width) return a.Width < b.Width;
    return a.Height < b.Height;
}

CDeviceList::CDeviceList() : m_Chosen{}, m_Adapters{}, m_dwAdapterCount(0), m_dwCurrentAdapter(0), m_pD3D(nullptr),
                             m_pLog(nullptr) {}

void CDeviceList::Log(const char *text) {
    if (m_pLog) m_pLog->Write(text);
}

// On any failure m_pD3D is left null and the user has already seen the message, so callers need
// only look at the result.
HRESULT CDeviceList::Create() {
    m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!m_pD3D) return ReportError(ERR_NO_DIRECT3D);
    Log("\xD0\xA1reate D3D complete");
    const HRESULT hr = Enumerate();
    if (hr == 0) {
        Log("Enumerate Device List complete");
        return 0;
    }
    Log("Cant Enumerate Device List");
    m_pD3D->Release();
    m_pD3D = nullptr;
    return ReportError(hr);
}

HRESULT CDeviceList::Enumerate() {
    m_dwAdapterCount = 0;
    m_dwCurrentAdapter = 0;
    if (!m_pD3D) return ERR_NO_DEVICES;
    const UINT adapters = m_pD3D->GetAdapterCount();
    for (UINT i = 0; i < adapters && m_dwAdapterCount < MAX_ADAPTERS; ++i) {
        // The record is filled in place but counted only at the end of the loop, once it has a
        // mode. An adapter without one leaves the count alone, and the next adapter reuses the
        // slot.
        AdapterRecord &rec = m_Adapters[m_dwAdapterCount];
        rec = AdapterRecord{};
        m_pD3D->GetAdapterIdentifier(i, 0, &rec.m_Identifier);

        // Distinct usable modes (refresh rate ignored) and the distinct formats among them.
        D3DDISPLAYMODE modes[MAX_DISTINCT_MODES];
        D3DFORMAT formats[MAX_DISTINCT_FORMATS];
        int modeCount = 0, formatCount = 0;
        const UINT listed = m_pD3D->GetAdapterModeCount(i);
        for (UINT j = 0; j < listed; ++j) {
            D3DDISPLAYMODE m;
            // Modes that can't be read, or are smaller than 640 x 400, are passed over.
            if (FAILED(m_pD3D->EnumAdapterModes(i, j, &m)) || m.Width < 640 || m.Height < 400) continue;
            bool seen = false;
            for (int k = 0; k < modeCount && !seen; ++k)
                seen = modes[k].Width == m.Width && modes[k].Height == m.Height && modes[k].Format == m.Format;
            if (seen) continue;
            if (modeCount == MAX_DISTINCT_MODES) continue;  // full: later modes are left out
            bool known = false;
            for (int k = 0; k < formatCount && !known; ++k) known = formats[k] == m.Format;
            if (!known) {
                // The whole mode is dropped, so every mode that is kept has its format in the
                // list.
                if (formatCount == MAX_DISTINCT_FORMATS) continue;  // no room for its format
                formats[formatCount++] = m.Format;
            }
            modes[modeCount++] = m;
        }
        // CompareModes looks only at width and height. The stable sort therefore keeps modes of
        // equal size but different format in the order the adapter listed them.
        std::stable_sort(modes, modes + modeCount, CompareModes);

        DeviceRecord &dev = rec.m_Device;
        m_pD3D->GetDeviceCaps(i, D3DDEVTYPE_HAL, &dev.m_Caps);
        dev.m_szDeviceName = "HAL";
        bool usable[MAX_DISTINCT_FORMATS] = {};
        for (int f = 0; f < formatCount; ++f) {
            const D3DFORMAT fmt = formats[f];
            // Display and back buffer use the same format, and FALSE asks about full-screen use.
            usable[f] = SUCCEEDED(m_pD3D->CheckDeviceType(i, D3DDEVTYPE_HAL, fmt, fmt, FALSE));
            if (!usable[f]) continue;
            const D3DFORMAT depths[3] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};
            // The flags are set but not cleared from one format to the next. TRUE means that at
            // least one usable format supports the depth format, not that all of them do; the
            // multisample flags below work the same way.
            BOOL *flags[3] = {&dev.m_bD16, &dev.m_bD24X8, &dev.m_bD32};
            for (int d = 0; d < 3; ++d)
                if (SUCCEEDED(m_pD3D->CheckDeviceFormat(i, D3DDEVTYPE_HAL, fmt, D3DUSAGE_DEPTHSTENCIL,
                                                        D3DRTYPE_SURFACE, depths[d])) &&
                    SUCCEEDED(m_pD3D->CheckDepthStencilMatch(i, D3DDEVTYPE_HAL, fmt, fmt, depths[d])))
                    *flags[d] = TRUE;
            for (int k = 0; k < MULTISAMPLE_FLAGS; ++k)
                if (SUCCEEDED(m_pD3D->CheckDeviceMultiSampleType(i, D3DDEVTYPE_HAL, fmt, FALSE,
                                                                 MultiSampleTypeOfFlag(k))))
                    dev.m_bMultiSample[k] = TRUE;
        }
        // Modes arrive smallest first, so if the limit is reached it is the widest ones that are
        // left out.
        for (int m = 0; m < modeCount && dev.m_dwModeCount < MAX_DEVICE_MODES; ++m) {
            const int f = int(std::find(formats, formats + formatCount, modes[m].Format) - formats);
            if (f < formatCount && usable[f])
                dev.m_Modes[dev.m_dwModeCount++] = {modes[m].Width, modes[m].Height, modes[m].Format};
        }
        if (dev.m_dwModeCount > 0) ++m_dwAdapterCount;
    }
    if (m_dwAdapterCount == 0) return ERR_NO_DEVICES;
    m_dwCurrentAdapter = 0;
    DeviceRecord &dev = CurrentDevice();
    // The first choice is the narrowest mode without antialiasing, at index 0 after the sort.
    dev.m_dwCurrentMode = 0;
    dev.m_MultiSampleType = D3DMULTISAMPLE_NONE;
    dev.m_bWindowed = FALSE;
    // The deepest supported buffer wins: D32, then D24X8, with D16 as the fallback even if its own
    // flag is not set.
    dev.m_DepthFormat = dev.m_bD32 ? D3DFMT_D32 : dev.m_bD24X8 ? D3DFMT_D24X8 : D3DFMT_D16;
    UpdateChosenMode();
    return 0;
}

// Afterwards m_bChanged tells whether this call altered anything. Going from 640 x 480 to 800 x
// 600 sets it, and a second call with the same record clears it again.
void CDeviceList::UpdateChosenMode() {
    m_Chosen.m_bChanged = 0;
    if (m_dwAdapterCount == 0) return;
    const DeviceRecord &dev = CurrentDevice();
    // An index outside the list leaves the previous choice as it was.
    if (dev.m_dwCurrentMode >= dev.m_dwModeCount) return;
    const ModeEntry &mode = dev.m_Modes[dev.m_dwCurrentMode];
    auto copy = [this](auto &field, auto value) {
        if (field != value) {
            field = value;
            m_Chosen.m_bChanged = 1;
        }
    };
    copy(m_Chosen.m_DepthFormat, dev.m_DepthFormat);
    copy(m_Chosen.m_MultiSampleType, dev.m_MultiSampleType);
    copy(m_Chosen.m_BackBufferFormat, mode.m_Format);
    copy(m_Chosen.m_dwHeight, mode.m_dwHeight);
    copy(m_Chosen.m_dwWidth, mode.m_dwWidth);
    copy(m_Chosen.m_bWindowed, dev.m_bWindowed);
}

// Antialiasing and mode are matched separately, and whichever has no match keeps its current
// value. On a freshly enumerated list, an unknown size therefore ends up at mode 0 while a
// supported multisample type is still taken.
void CDeviceList::SelectMode(int width, int height, int bitCount, int multisampleType) {
    if (m_dwAdapterCount == 0) return;
    DeviceRecord &dev = CurrentDevice();
    for (int k = 0; k < MULTISAMPLE_FLAGS; ++k)
        if (MultiSampleTypeOfFlag(k) == multisampleType && dev.m_bMultiSample[k]) {
            dev.m_MultiSampleType = MultiSampleTypeOfFlag(k);
            break;
        }
    for (DWORD i = 0; i < dev.m_dwModeCount; ++i) {
        const ModeEntry &m = dev.m_Modes[i];
        // Size and colour depth must all agree; of several formats with the same bit count the
        // first listed is taken.
        if (int(m.m_dwWidth) == width && int(m.m_dwHeight) == height && BitCountOf(m.m_Format) == bitCount) {
            dev.m_dwCurrentMode = i;
            break;
        }
    }
    UpdateChosenMode();
}

// Each item's value is its position among the supported types, not the type itself: if only flags
// 0 and 3 are set, the items carry 0 and 1. Code that reads the selection back has to count the
// set flags in the same way.
std::vector<ComboItem> CDeviceList::AntialiasItems() const {
    std::vector<ComboItem> items;
    if (m_dwAdapterCount == 0) return items;
    const DeviceRecord &dev = CurrentDevice();
    LPARAM running = -1;
    for (int k = 0; k < MULTISAMPLE_FLAGS; ++k) {
        if (!dev.m_bMultiSample[k]) continue;
        ++running;
        const D3DMULTISAMPLE_TYPE type = MultiSampleTypeOfFlag(k);
        std::string text;
        if (k == 0) {
            text = GetLabel("none");
        } else {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%i %s", int(type), GetLabel("samples").c_str());
            text = buf;
        }
        items.push_back({text, running, type == dev.m_MultiSampleType});
    }
    return items;
}

// Here the item's value is the index into m_Modes, so it can be compared with m_dwCurrentMode
// directly.
std::vector<ComboItem> CDeviceList::VideoModeItems() const {
    std::vector<ComboItem> items;
    if (m_dwAdapterCount == 0) return items;
    const DeviceRecord &dev = CurrentDevice();
    for (DWORD i = 0; i < dev.m_dwModeCount; ++i) {
        const ModeEntry &m = dev.m_Modes[i];
        char buf[64];
        std::snprintf(buf, sizeof buf, "%u x %u %s", unsigned(m.m_dwWidth), unsigned(m.m_dwHeight),
                      BitCountOf(m.m_Format) == 32 ? "32 bits" : "16 bits");
        items.push_back({buf, LPARAM(i), i == dev.m_dwCurrentMode});
    }
    return items;
}

std::string CDeviceList::ErrorText(HRESULT code) {
    // HRESULT is signed and these codes are negative in it, so the cast is what lets them match
    // the unsigned case labels.
    switch (uint32_t(code)) {
    case 0x82000001:
        return "Could not initialize Direct3D. You may\n"
               "want to check that the latest version of\n"
               "DirectX is correctly installed on your\n"
               "system.";
    case 0x82000003: return "Could not find any compatible Direct3D\ndevices.";
    case 0x82000004:
        return "This program cannot run in a desktop\n"
               "window with the current display settings.\n"
               "Please change your desktop settings to a\n"
               "16- or 32-bit display mode and re-run this\n"
               "program.";
    case 0x82000005: return "No hardware-accelerated Direct3D devices\nwere found.";
    case 0x82000006:
        return "This program requires functionality that is\n"
               "not available on your Direct3D hardware\n"
               "accelerator.";
    case 0x82000007: return "Your Direct3D hardware accelerator cannot\nrender into a window.";
    case 0x82000008:
        return "Your Direct3D hardware accelerator cannot\n"
               "render into a window with the current\n"
               "desktop display settings.";
    case 0x82000009:
        return "This program requires functionality that is\n"
               "not available on your Direct3D hardware\n"
               "accelerator with the current desktop display\n"
               "settings.";
    case 0x8200000A:
        return "A D3D object has a non-zero reference\n"
               "count (meaning things were not properly\n"
               "cleaned up.";
    case 0x8200000B: return "Could not load required media.";
    case 0x8200000C: return "Could not reset the Direct3D device.";
    default: break;
    }
    // Codes from the system and Direct3D are compared as plain HRESULTs, after the program's own
    // range; any other code gets the generic text.
    if (code == E_OUTOFMEMORY) return "Not enough memory.";
    if (code == D3DERR_OUTOFVIDEOMEMORY) return "Not enough video memory.";
    return "Generic application error.";
}

// Logs first, because the message box holds the program until it is closed. The code comes back
// unchanged, so a caller can report and return in one statement.
HRESULT CDeviceList::ReportError(HRESULT code) {
    const std::string text = ErrorText(code);
    Log(text.c_str());
    MessageBoxA(nullptr, text.c_str(), "Error!", MB_ICONERROR);
    return code;
}
