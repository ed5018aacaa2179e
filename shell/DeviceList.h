// CDeviceList: the Direct3D object and, per adapter, the display modes the saver may use (at
// least 640 x 400), the depth formats and multisample types that work with them and the HAL
// capabilities; the current choice and its mirror ChosenMode; the mode choice from the
// settings, the two combo boxes of the configuration dialog and the shell's error boxes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/d3d8/d3d8.h"

class CLog;

constexpr HRESULT ERR_NO_DIRECT3D = HRESULT(0x82000001);
constexpr HRESULT ERR_NO_DEVICES = HRESULT(0x82000003);

constexpr int MAX_ADAPTERS = 10;
constexpr int MAX_DEVICE_MODES = 150;   // ModeEntry per device
constexpr int MAX_DISTINCT_MODES = 100; // collected per adapter
constexpr int MAX_DISTINCT_FORMATS = 20;
constexpr int MULTISAMPLE_FLAGS = 16;   // types 0, 2, 3, ..., 16

constexpr int IDC_ANTIALIAS_COMBO = 1047;
constexpr int IDC_VIDEOMODE_COMBO = 1011;

struct ModeEntry {
    DWORD m_dwWidth;
    DWORD m_dwHeight;
    D3DFORMAT m_Format;
};

struct DeviceRecord {
    D3DCAPS8 m_Caps;
    const char *m_szDeviceName;  // "HAL"
    DWORD m_dwModeCount;
    ModeEntry m_Modes[MAX_DEVICE_MODES];
    DWORD m_dwCurrentMode;  // index into m_Modes
    BOOL m_bWindowed;       // always 0: full screen
    D3DMULTISAMPLE_TYPE m_MultiSampleType;
    BOOL m_bMultiSample[MULTISAMPLE_FLAGS];  // flag k: type 0 for k = 0, else k + 1
    D3DFORMAT m_DepthFormat;
    BOOL m_bD16, m_bD24X8, m_bD32;
};

struct AdapterRecord {
    D3DADAPTER_IDENTIFIER8 m_Identifier;
    DeviceRecord m_Device;
};

struct ChosenMode {
    DWORD m_bChanged;  // 1 when the last UpdateChosenMode changed any value
    DWORD m_dwWidth;
    DWORD m_dwHeight;
    D3DFORMAT m_BackBufferFormat;
    D3DFORMAT m_DepthFormat;
    D3DMULTISAMPLE_TYPE m_MultiSampleType;
    BOOL m_bWindowed;
};

// One line of a combo box: its text, its item data and whether it is the current choice.
struct ComboItem {
    std::string text;
    LPARAM data;
    bool selected;
};

// Sort order of the collected modes: width, then height (stable for equal sizes).
bool CompareModes(const D3DDISPLAYMODE &a, const D3DDISPLAYMODE &b);
// The multisample type of flag k.
inline D3DMULTISAMPLE_TYPE MultiSampleTypeOfFlag(int k) { return D3DMULTISAMPLE_TYPE(k == 0 ? 0 : k + 1); }
// 32 for A8R8G8B8 and X8R8G8B8, 16 for everything else.
inline int BitCountOf(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 ? 32 : 16; }

// The gamma ramp of a gamma setting (percent, 100 neutral), the same on all three channels.
void FillGammaRamp(D3DGAMMARAMP &ramp, uint8_t gamma);

class CDeviceList {
public:
    CDeviceList();

    HRESULT Create();     // Direct3D object and enumeration; the error box on failure
    HRESULT Enumerate();  // 0 or ERR_NO_DEVICES
    void SelectMode(int width, int height, int bitCount, int multisampleType);
    void UpdateChosenMode();
    HRESULT ReportError(HRESULT code);  // logs and shows the text of the code; returns the code

    // The lines of the antialiasing and video-mode combo boxes of the configuration dialog.
    std::vector<ComboItem> AntialiasItems() const;
    std::vector<ComboItem> VideoModeItems() const;
    static std::string ErrorText(HRESULT code);

    DeviceRecord &CurrentDevice() { return m_Adapters[m_dwCurrentAdapter].m_Device; }
    const DeviceRecord &CurrentDevice() const { return m_Adapters[m_dwCurrentAdapter].m_Device; }

    ChosenMode m_Chosen;
    AdapterRecord m_Adapters[MAX_ADAPTERS];
    DWORD m_dwAdapterCount;
    DWORD m_dwCurrentAdapter;
    IDirect3D8 *m_pD3D;  // one reference; released by the framework's ReleaseDevice
    CLog *m_pLog;        // not owned: the framework's log

private:
    void Log(const char *text);
};
