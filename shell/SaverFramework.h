// CSaverFramework: the screensaver's spine. Turns the command line into one of five modes,
// refuses a second instance, opens the saver windows (one per monitor in full-screen mode),
// runs the message loop with one frame per idle pass, turns input into stop requests (with the
// Windows 9x password check) and shuts down in a fixed order. The application (CSaverApp)
// fills the virtual hooks. The device members and the device list sit beside the rest, and
// their operations live in DeviceCreate.cpp.
#pragma once
#include "core/Log.h"
#include "core/SettingsRecords.h"
#include "core/TextureTable.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/windows.h"
#include "shell/DeviceList.h"

#include <cstdint>

enum SaverMode : int32_t {
    MODE_CONFIG = 0,
    MODE_PREVIEW = 1,
    MODE_FULL = 2,
    MODE_TEST = 3,
    MODE_PASSWORD_CHANGE = 4,
};

struct MonitorRecord {
    char szAdapterDescription[128];
    char szMonitorDescription[128];
    HMONITOR hMonitor;  // null when the device is not attached to the desktop
    RECT rcScreen;      // virtual-screen pixels; all zero when not attached
    HWND hWnd;          // the saver window on this monitor (full-screen mode)
};

struct DigitColor {
    uint8_t r, g, b;
};

typedef BOOL(WINAPI *VERIFYPWDPROC)(HWND);
typedef DWORD(WINAPI *PWDCHANGEPASSWORDPROC)(LPCSTR, HWND, DWORD, LPVOID);

constexpr int MAX_MONITORS = 9;
constexpr UINT_PTR TIMER_PREVIEW_START = 1;  // 500 ms, ends the preview wait
constexpr UINT_PTR TIMER_FPS = 7;            // 1000 ms, frames-per-second count

class CSaverFramework {
public:
    CSaverFramework();

    void Create(HINSTANCE hInstance);
    int Dispatch();
    int Run();
    SaverMode ParseCommandLine(const char *commandLine);
    void EnumMonitors();
    HRESULT CreateSaverWindows();
    LRESULT WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    int RequestStop();  // 1 when the saver was shut down, 0 when it keeps running
    void Shutdown();
    HRESULT StepFrame();
    void ChangePassword();
    void ReadSettings(SaverSettings &record);
    void WriteSettings(const SaverSettings &record);
    void DoConfigDialog();

    // Device operations (DeviceCreate.cpp).
    HRESULT EnumerateDevices();   // the device list of every adapter; 0 when usable
    void SelectDisplayMode();     // chooses the mode for m_Settings and writes it back there
    int CreateDevice(HWND hWnd);  // 0 success, 1 no desktop mode, 2 no device at all
    HRESULT TestDevice();         // 0: draw this frame; else the frame is skipped with it
    void RestoreGammaRamp();      // the linear ramp
    HRESULT PresentFrame();       // presents the last frame once more
    HRESULT ReleaseTextures();
    HRESULT ReleaseDevice();

    // Clock and frames-per-second overlay (Overlay.cpp).
    HRESULT LoadDigitTextures(IDirect3DDevice8 *device);  // glyphs from the glyph archive; 0
    HRESULT DrawOverlay(IDirect3DDevice8 *device);        // inside the scene, at the local time; 0
    HRESULT DrawOverlayAt(IDirect3DDevice8 *device, const char *hhmmss);  // at the given time
    void DrawGlyph(IDirect3DDevice8 *device, int glyph, int slot, float x0, float y0);

    // Hooks, in slot order.
    virtual void InitApp() {}
    virtual void ReadAppSettings() {}
    virtual void WriteAppSettings() {}
    virtual void ResetAppSettings() {}
    virtual void InitOptionsPage(HWND) {}
    virtual INT_PTR OptionsPageProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
    virtual LRESULT DefaultWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(hWnd, msg, wParam, lParam);
    }
    virtual void StartMusic() {}
    virtual void StopMusic() {}
    virtual void CheckDeviceCaps() {}
    virtual HRESULT SetDeviceStates(IDirect3DDevice8 *device);
    virtual HRESULT DrawLoadingScreen(IDirect3DDevice8 *device);
    virtual HRESULT LoadScene(IDirect3DDevice8 *) { return 0; }
    virtual HRESULT AfterLoadScene(IDirect3DDevice8 *) { return 0; }
    virtual HRESULT UpdateFrame(IDirect3DDevice8 *device, float elapsedMs);
    virtual HRESULT DrawFrame(IDirect3DDevice8 *device);
    virtual HRESULT Cleanup() { return 0; }

    uint8_t m_bQuit = 0;
    uint8_t m_bCreated = 0;
    HWND m_hParentWnd = nullptr;
    SaverMode m_eMode = MODE_CONFIG;
    HINSTANCE m_hInstance = nullptr;
    HWND m_hWnd = nullptr;
    MonitorRecord m_Monitors[MAX_MONITORS] = {};
    int m_nMonitors = 0;
    HMODULE m_hPasswordDll = nullptr;
    int m_bPreviewWait = 0;
    int m_bWin9x = 0;
    VERIFYPWDPROC m_pfnVerifyPassword = nullptr;  // inside m_hPasswordDll; cleared with it
    SaverSettings m_Settings = {};
    int m_bSfxAvailable = 1;
    IDirect3DDevice8 *m_pDevice = nullptr;  // released by ReleaseDevice
    CDeviceList m_DeviceList;               // adapters, modes and the current choice
    D3DPRESENT_PARAMETERS m_PresentParams = {};  // of the device; every Reset uses them again
    DigitColor m_DigitColor = {255, 255, 255};
    TextureHandle m_DigitTextures[15] = {};  // glyphs 0-9, colon, dot, A, M, P
    int m_iQuadVB = -1;
    float m_fGlyphHeight = 0.048f;  // fractions of the viewport
    float m_fGlyphWidth = 0.037f;
    float m_fGlyphSpacing = 1.0f;
    float m_fClockX = 0.7f, m_fClockY = 0.92f;
    float m_fFpsX = 0.01f, m_fFpsY = 0.01f;
    int m_bPresentParity = 1;
    int m_iFps = 0;
    int m_iFrameCount = 0;
    float m_fLastFrameTime = 0;  // timeGetTime at the previous frame, milliseconds
    HBITMAP m_hPreviewBitmap = nullptr;
    int m_iMouseMoveCountdown = 30;
    uint8_t m_bLogEnabled = 0;
    CLog m_Log;
    uint8_t m_bShutDown = 0;  // Shutdown has run: later stop requests do nothing

private:
    void WaitForPreviewStart();
    void RestoreSystemState();
    LRESULT PaintPreview(HWND hWnd);
};

extern CSaverFramework *g_pFramework;

LRESULT CALLBACK SaverWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The saver's window class and title, and the product key of its settings.
extern const char *const SAVER_WINDOW_CLASS;
extern const char *const SAVER_WINDOW_TITLE;
extern const char *const SAVER_REGISTRY_KEY;
