// The framework's start-up, command line, monitors, windows, run loop, window procedure, stop
// rules and shutdown.
#include "shell/SaverFramework.h"

#include "core/TextResources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Takes one saver process from start to exit. Create parses the command line, lists the devices
// and opens the windows; Dispatch then runs the dialog, the password change or the drawing loop,
// and does nothing unless Create left m_bCreated set. Window messages reach the object through
// g_pFramework, which the constructor sets, so the object must exist before its windows. Input
// ends the loop through RequestStop and Shutdown, while closing a window just sets m_bQuit and
// leaves the restoring to Dispatch.
const char *const SAVER_WINDOW_CLASS = "VK D3D ORMIND3D";
const char *const SAVER_WINDOW_TITLE = "D3D ORMIND3D";
const char *const SAVER_REGISTRY_KEY = "Software\\VELMORAK Studio\\Ormindale 3D Screensaver";

CSaverFramework *g_pFramework = nullptr;

namespace {
constexpr WORD ICON_ID = 224;
constexpr WORD PREVIEW_BITMAP_ID = 432;
}  // namespace

CSaverFramework::CSaverFramework() {
    LoadDefaultSettings();
    FillDefaultValues();
    // While this constructor runs the object is still a plain CSaverFramework, so an override in a
    // derived class can't be reached from here. The qualified name makes that visible.
    CSaverFramework::ResetAppSettings();
    // ReadSettings changes a field only when the registry holds a usable value, so whatever is
    // copied here is what an unset field keeps.
    m_Settings = g_SaverDefaults;
    g_pFramework = this;
    m_hPreviewBitmap = nullptr;
    // Each counted mouse move takes one off and the stop is requested below zero, so 30 moves pass
    // and the 31st ends the saver.
    m_iMouseMoveCountdown = 30;
    m_pDevice = nullptr;
    m_bPresentParity = 1;
    m_bLogEnabled = 0;
    m_bSfxAvailable = 1;
}

LRESULT CALLBACK SaverWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return g_pFramework ? g_pFramework->WindowProc(hWnd, msg, wParam, lParam) : DefWindowProcA(hWnd, msg, wParam, lParam);
}

// Expects the whole command line, program name included, since everything before the first blank
// or closing quote is skipped. For example, "C:\a b\s.scr" /p 1234 gives MODE_PREVIEW with parent
// handle 1234. No switch at all means MODE_CONFIG, but an unknown letter means MODE_FULL.
SaverMode CSaverFramework::ParseCommandLine(const char *commandLine) {
    m_hParentWnd = nullptr;
    const char *p = commandLine ? commandLine : "";
    // The program name: up to its closing quote, or up to the first blank. A quote that never
    // closes, or a name with nothing after it, leaves nothing to scan.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != ' ') ++p;
        if (*p) ++p;
    }
    while (*p && *p != '/' && *p != '-') ++p;
    if (!*p) return MODE_CONFIG;
    ++p;
    SaverMode mode = MODE_FULL;
    switch (*p) {
    case 'a': case 'A': mode = MODE_PASSWORD_CHANGE; break;
    case 'c': case 'C': mode = MODE_CONFIG; break;
    case 'p': case 'P': mode = MODE_PREVIEW; break;
    case 't': case 'T': mode = MODE_TEST; break;
    default: return MODE_FULL;
    }
    ++p;
    // Skipping to the first digit lets "/p 1234", "/p:1234" and "/p1234" all give 1234. Without
    // digits the parent stays null.
    if (mode != MODE_TEST) {
        while (*p && (*p < '0' || *p > '9')) ++p;
        if (*p) m_hParentWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(p, nullptr, 10)));
    }
    return mode;
}

void CSaverFramework::Create(HINSTANCE hInstance) {
    LoadLabels();
    InitApp();
    InitCommonControls();
    m_hInstance = hInstance;
    m_eMode = ParseCommandLine(GetCommandLineA());
    // Copied after InitApp, so an override of that hook can still switch the log on before it is
    // opened.
    m_Log.m_bEnabled = m_bLogEnabled;
    if (m_eMode == MODE_PREVIEW || m_eMode == MODE_FULL || m_eMode == MODE_TEST) m_Log.Open("Saver_Log.txt");
    else if (m_eMode == MODE_CONFIG) m_Log.Open("Config_Log.txt");
    m_bCreated = EnumerateDevices() == 0;
    // Both searches must come before CreateSaverWindows, or the process would find its own window
    // and refuse to start. FindWindowA sees top-level windows only, so a running preview, which is
    // a child window, doesn't block a full-screen start.
    if (FindWindowA(SAVER_WINDOW_CLASS, nullptr) || FindWindowA(nullptr, g_DialogTitle.c_str())) m_bCreated = 0;
    if (!m_bCreated) return;
    CheckDeviceCaps();
    EnumMonitors();
    if (m_eMode == MODE_PREVIEW || m_eMode == MODE_FULL || m_eMode == MODE_TEST) {
        if (FAILED(CreateSaverWindows())) m_Log.Write("Cannot create Saver Window!");
        m_Log.Write("Create Saver Window complete");
    }
    if (m_eMode == MODE_PREVIEW) WaitForPreviewStart();
}

// Waits for timer 1 of the preview window. Without a window, or when the queue fails, there is
// nothing to wait for.
void CSaverFramework::WaitForPreviewStart() {
    if (!m_hWnd || !IsWindow(m_hWnd)) return;
    m_bPreviewWait = 1;
    // WindowProc answers WM_USER by setting timer 1 for 500 ms, and that timer's message clears
    // m_bPreviewWait. The flag is therefore set before the message is posted.
    PostMessageA(m_hWnd, WM_USER, 0, 0);
    MSG msg{};
    while (m_bPreviewWait) {
        const BOOL got = GetMessageA(&msg, m_hWnd, 0, 0);
        // GetMessageA has taken WM_QUIT off the queue, so it is posted again for the loop in Run,
        // which would otherwise not learn of it.
        if (got == 0) {
            PostQuitMessage(0);
            break;
        }
        // A negative result comes, for instance, when the parent has destroyed the preview and the
        // handle is no longer valid. Going on would dispatch a stale message again and again.
        if (got < 0) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    m_bPreviewWait = 0;
}

// Mirroring drivers are left out, but adapters that are not on the desktop still get a record,
// with a null hMonitor. m_nMonitors therefore counts records, not screens to cover, and
// CreateSaverWindows has to skip the null ones.
void CSaverFramework::EnumMonitors() {
    m_nMonitors = 0;
    DISPLAY_DEVICEA device{};
    device.cb = sizeof device;
    for (DWORD i = 0; m_nMonitors < MAX_MONITORS && EnumDisplayDevicesA(nullptr, i, &device, 0); ++i) {
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
        MonitorRecord &rec = m_Monitors[m_nMonitors];
        rec = MonitorRecord{};
        std::snprintf(rec.szAdapterDescription, sizeof rec.szAdapterDescription, "%s", device.DeviceString);
        DISPLAY_DEVICEA monitor{};
        monitor.cb = sizeof monitor;
        if (EnumDisplayDevicesA(device.DeviceName, 0, &monitor, 0))
            std::snprintf(rec.szMonitorDescription, sizeof rec.szMonitorDescription, "%s", monitor.DeviceString);
        if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
            DEVMODEA mode{};
            mode.dmSize = sizeof mode;
            if (EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) {
                const bool primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
                // The primary monitor's corner is the origin of the virtual screen, and the others
                // are placed relative to it. A 1280 by 1024 screen to the right of a 1920 wide
                // primary gets 1920, 0, 3200, 1024.
                const LONG x = primary ? 0 : mode.dmPosition.x, y = primary ? 0 : mode.dmPosition.y;
                rec.rcScreen = RECT{x, y, x + LONG(mode.dmPelsWidth), y + LONG(mode.dmPelsHeight)};
                rec.hMonitor = MonitorFromRect(&rec.rcScreen, MONITOR_DEFAULTTONULL);
            }
        }
        ++m_nMonitors;
        device = DISPLAY_DEVICEA{};
        device.cb = sizeof device;
    }
}

// Leaves the mode's main window in m_hWnd, which the timers, the Direct3D device and the message
// boxes use afterwards.
HRESULT CSaverFramework::CreateSaverWindows() {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SaverWndProc;
    wc.hInstance = m_hInstance;
    wc.hIcon = LoadIconA(m_hInstance, MAKEINTRESOURCEA(ICON_ID));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SAVER_WINDOW_CLASS;
    RegisterClassA(&wc);  // already registered by an earlier run of this process: fine

    if (m_eMode == MODE_PREVIEW) {
        RECT rc{};
        GetClientRect(m_hParentWnd, &rc);
        AdjustWindowRect(&rc, WS_CHILD | WS_VISIBLE, FALSE);
        // A child window needs a valid parent, so a null or dead handle makes this fail and leaves
        // m_hWnd null, a case that Run checks for.
        m_hWnd = CreateWindowExA(0, SAVER_WINDOW_CLASS, SAVER_WINDOW_TITLE, WS_CHILD | WS_VISIBLE, rc.left, rc.top,
                                 rc.right - rc.left, rc.bottom - rc.top, m_hParentWnd, nullptr, m_hInstance, nullptr);
    } else if (m_eMode == MODE_FULL) {
        m_hWnd = nullptr;
        for (int i = 0; i < m_nMonitors; ++i) {
            MonitorRecord &rec = m_Monitors[i];
            if (!rec.hMonitor) continue;
            const RECT &r = rec.rcScreen;
            // The owner argument is null for the first window and that first window for the later
            // ones. Windows destroys owned windows along with their owner, so Dispatch needs to
            // destroy only m_hWnd.
            rec.hWnd = CreateWindowExA(WS_EX_TOPMOST, SAVER_WINDOW_CLASS, SAVER_WINDOW_TITLE, WS_POPUP | WS_VISIBLE, r.left,
                                       r.top, r.right - r.left, r.bottom - r.top, m_hWnd, nullptr, m_hInstance, nullptr);
            if (!rec.hWnd) return E_FAIL;
            if (!m_hWnd) m_hWnd = rec.hWnd;
        }
    } else if (m_eMode == MODE_TEST) {
        const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT rc{50, 50, 650, 450};
        // Grows the rectangle outwards by the frame and caption, so that the client area stays 600
        // by 400.
        AdjustWindowRect(&rc, style, FALSE);
        m_hWnd = CreateWindowExA(0, SAVER_WINDOW_CLASS, SAVER_WINDOW_TITLE, style, rc.left, rc.top, rc.right - rc.left,
                                 rc.bottom - rc.top, nullptr, nullptr, m_hInstance, nullptr);
    }
    if (!m_hWnd) return E_FAIL;
    SetCursor(nullptr);
    return 0;
}

int CSaverFramework::Dispatch() {
    if (!m_bCreated) return 0;
    switch (m_eMode) {
    case MODE_CONFIG: DoConfigDialog(); break;
    case MODE_PASSWORD_CHANGE: ChangePassword(); break;
    default:
        // The settings must be read before SelectDisplayMode, which works from m_Settings and
        // writes its choice back there.
        ReadSettings(m_Settings);
        ReadAppSettings();
        SelectDisplayMode();
        Run();
        if (!m_bShutDown) RestoreSystemState();
        DestroyWindow(m_hWnd);
        break;
    }
    return 0;
}

// A loop ended by closing or destroying its window skips the shutdown sequence; what the run
// changed outside the process (music's temporary file, the gamma ramp) is put back here.
void CSaverFramework::RestoreSystemState() {
    StopMusic();
    if (m_pDevice) RestoreGammaRamp();
}

void CSaverFramework::ChangePassword() {
    // Found at run time because PwdChangePasswordA exists on Windows 9x only; a static import
    // would keep the program from loading on the NT family.
    HMODULE mpr = LoadLibraryA("MPR.DLL");
    if (!mpr) return;
    if (auto change = reinterpret_cast<PWDCHANGEPASSWORDPROC>(GetProcAddress(mpr, "PwdChangePasswordA")))
        change("SCRSAVE", m_hParentWnd, 0, nullptr);
    FreeLibrary(mpr);
}

int CSaverFramework::Run() {
    // A preview whose window could not be made (a bad parent handle) has nothing to show and
    // nothing that could ever end its loop.
    if (m_eMode == MODE_PREVIEW && !m_hWnd) return 0;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    m_bWin9x = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;

    if (m_eMode == MODE_FULL && m_bWin9x) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD value = 0, size = sizeof value;
            if (RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size) ==
                    ERROR_SUCCESS &&
                value != 0) {
                // The library has to stay loaded for as long as m_pfnVerifyPassword is in use, so
                // it is freed in Shutdown and not here.
                m_hPasswordDll = LoadLibraryA("PASSWORD.CPL");
                if (m_hPasswordDll)
                    m_pfnVerifyPassword = reinterpret_cast<VERIFYPWDPROC>(GetProcAddress(m_hPasswordDll, "VerifyScreenSavePwd"));
            }
            RegCloseKey(key);
        }
    }

    // A preview needs no device: it shows a bitmap from WM_PAINT and steps no frames.
    if (m_eMode != MODE_PREVIEW) {
        const int result = CreateDevice(m_hWnd);
        if (result == 1) {
            MessageBoxA(m_hWnd, "Cant get Desktop DisplayMode.", "Error!", MB_ICONERROR);
            return 0;
        }
        if (result == 2) {
            MessageBoxA(m_hWnd, "Could not find any compatible Direct3D\ndevices.", "Error!", MB_ICONERROR);
            return 0;
        }
        if (m_pDevice) {  // a device that does not exist is never handed to the loaders
            LoadDigitTextures(m_pDevice);
            LoadScene(m_pDevice);
            AfterLoadScene(m_pDevice);
            StartMusic();
            m_Log.Write("All Data Was Loaded.");
        }
    }

    SetTimer(m_hWnd, TIMER_FPS, 1000, nullptr);
    // m_bQuit stays as it is: a close that came during start-up (the preview wait) ends the
    // run at once instead of being forgotten.
    m_fLastFrameTime = float(timeGetTime());
    MSG msg{};
    while (msg.message != WM_QUIT && !m_bQuit) {
        // The null window handle takes messages for every window of this thread, so all monitors
        // are served, and WM_QUIT too. A frame is drawn only once the queue is empty.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (m_eMode != MODE_PREVIEW) {
            StepFrame();
        }
        // PeekMessageA doesn't wait, so without this pause an idle preview would keep a processor
        // busy.
        Sleep(2);
    }
    UpdateWindow(nullptr);
    return 0;
}

HRESULT CSaverFramework::StepFrame() {
    if (!m_pDevice) return E_FAIL;
    const DWORD now = timeGetTime();
    float elapsed = float(now) - m_fLastFrameTime;
    m_fLastFrameTime = float(timeGetTime());
    // timeGetTime wraps to 0 after about 49.7 days, which would make the step hugely negative;
    // that one frame gets 0 instead.
    if (elapsed < 0) elapsed = 0;
    // The clock has already moved on, so time spent with an unusable device is dropped instead of
    // reaching UpdateFrame as one long step.
    const HRESULT test = TestDevice();
    if (test != 0) return test;
    UpdateFrame(m_pDevice, elapsed);
    DrawFrame(m_pDevice);
    // Alternates 0 and 1 with each drawn frame; RequestStop reads it to decide whether one more
    // present is due before the password dialog.
    m_bPresentParity = 1 - m_bPresentParity;
    m_iFrameCount += 1;
    return 0;
}

// BeginPaint and EndPaint run even without a bitmap, because they validate the window; otherwise
// Windows would send WM_PAINT endlessly.
LRESULT CSaverFramework::PaintPreview(HWND hWnd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hWnd, &ps);
    if (dc && m_hPreviewBitmap) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, m_hPreviewBitmap);
        BITMAP bm{};
        GetObjectA(m_hPreviewBitmap, sizeof bm, &bm);
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
        // The bitmap must be out of the memory context before that is deleted, since it is kept
        // for the next paint.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(hWnd, &ps);
    return 0;
}

// A case that breaks goes on to DefaultWindowProc, while one that returns keeps the message from
// it.
LRESULT CSaverFramework::WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        if (m_eMode == MODE_PREVIEW) m_hPreviewBitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(PREVIEW_BITMAP_ID));
        break;
    case WM_DESTROY:
    case WM_CLOSE:
        // Returning here keeps the default handler from destroying the window on WM_CLOSE, so
        // m_hWnd stays valid until Dispatch destroys it.
        m_bQuit = 1;
        return 1;
    case WM_PAINT:
        if (m_eMode == MODE_PREVIEW) return PaintPreview(hWnd);
        break;
    case WM_ACTIVATEAPP:
        if (wParam == 0 && m_eMode != MODE_TEST) return RequestStop();
        break;
    case WM_SETCURSOR:
        // Claims the message as handled; the default handler would bring back the class's arrow
        // cursor, which CreateSaverWindows has hidden.
        if (m_eMode == MODE_FULL) return 1;
        break;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (m_eMode != MODE_TEST) return RequestStop();
        break;
    case WM_SYSCOMMAND:
        if (m_eMode == MODE_FULL &&
            (wParam == SC_SCREENSAVE || wParam == SC_CLOSE || wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW))
            return RequestStop();
        break;
    case WM_TIMER:
        if (LOWORD(wParam) == TIMER_PREVIEW_START) {
            m_bPreviewWait = 0;
            KillTimer(hWnd, TIMER_PREVIEW_START);
        } else if (LOWORD(wParam) == TIMER_FPS) {
            m_iFps = m_iFrameCount;
            m_iFrameCount = 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (m_eMode != MODE_PREVIEW && m_Settings.m_bExitOnMouseMove) {
            m_iMouseMoveCountdown -= 1;
            if (m_iMouseMoveCountdown < 0) return RequestStop();
        }
        break;
    case WM_POWERBROADCAST:
        // With a password function loaded a suspend is passed on, as stopping would first have to
        // ask the user.
        if (wParam == PBT_APMSUSPEND && !m_pfnVerifyPassword) return RequestStop();
        break;
    case WM_USER: SetTimer(hWnd, TIMER_PREVIEW_START, 500, nullptr); break;
    default: break;
    }
    return DefaultWindowProc(hWnd, msg, wParam, lParam);
}

int CSaverFramework::RequestStop() {
    if (m_bShutDown) return 1;  // already shut down: nothing left to stop or to ask
    if (m_eMode != MODE_FULL && m_eMode != MODE_TEST) return 0;
    if (m_eMode == MODE_FULL && m_bWin9x && m_pfnVerifyPassword) {
        if (m_bPresentParity == 0) PresentFrame();
        if (m_pfnVerifyPassword(m_hWnd) == 0) {
            // After a refusal the saver goes on: the cursor is hidden again, a countdown of 0
            // makes the very next mouse move ask again, and the clock restarts so that the time in
            // the dialog is not counted as a frame.
            SetCursor(nullptr);
            m_iMouseMoveCountdown = 0;
            m_bPresentParity = 1;
            m_fLastFrameTime = float(timeGetTime());
            return 0;
        }
    }
    Shutdown();
    return 1;
}

void CSaverFramework::Shutdown() {
    if (m_bShutDown) return;
    // Set before any teardown, so that a stop request arriving during the steps below returns at
    // once. The gamma ramp needs a live device and so comes before ReleaseDevice, and the log
    // closes last so that earlier steps can still write to it.
    m_bShutDown = 1;
    StopMusic();
    if (m_pDevice) RestoreGammaRamp();
    ReleaseTextures();
    Cleanup();
    ReleaseDevice();
    KillTimer(m_hWnd, TIMER_FPS);
    m_pfnVerifyPassword = nullptr;  // it lives inside the library freed here
    if (m_hPasswordDll) {
        FreeLibrary(m_hPasswordDll);
        m_hPasswordDll = nullptr;
    }
    m_bQuit = 1;
    m_Log.Close();
}
