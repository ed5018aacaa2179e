// Process services of the Win32 stand-in: command line, version, clocks, sleep, modules over
// dlopen, and message boxes (SDL when there is a display, else a line on stderr).
#include "platform/win32/Win32Internal.h"
#include "platform/win32/testing.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

std::string g_commandLine;
DWORD g_platformId = VER_PLATFORM_WIN32_NT;
Win32MessageBoxHook g_messageBoxHook = nullptr;

// Monotonic nanoseconds; the first call fixes the zero of timeGetTime.
int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
const int64_t g_startNs = MonotonicNs();

// An argument as the Windows command line writes it: quoted when it holds a blank or is empty.
std::string QuoteArgument(const char *arg) {
    const std::string s = arg ? arg : "";
    if (!s.empty() && s.find_first_of(" \t\"") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The executable's own folder, searched first by LoadLibraryA as Windows searches the
// application's folder first.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    std::string s(path);
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

bool HasDisplay() {
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))) return false;
    const char *display = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

}  // namespace

void Win32SetCommandLine(int argc, const char *const *argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += QuoteArgument(argv[i]);
    }
    g_commandLine = line;
}

void Win32SetCommandLineText(const char *text) { g_commandLine = text ? text : ""; }
void Win32SetPlatformId(DWORD platformId) { g_platformId = platformId; }

Win32MessageBoxHook Win32SetMessageBoxHook(Win32MessageBoxHook hook) {
    const Win32MessageBoxHook previous = g_messageBoxHook;
    g_messageBoxHook = hook;
    return previous;
}

LPSTR GetCommandLineA(void) { return g_commandLine.data(); }

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info) return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = g_platformId;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

DWORD timeGetTime(void) { return DWORD((MonotonicNs() - g_startNs) / 1000000); }

BOOL QueryPerformanceCounter(LARGE_INTEGER *count) {
    if (!count) return FALSE;
    count->QuadPart = MonotonicNs();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    static int self;  // the program's own module handle is the address of this marker
    return moduleName ? nullptr : reinterpret_cast<HMODULE>(&self);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) return nullptr;
    void *lib = nullptr;
    if (!strchr(fileName, '/')) {
        const std::string folder = ProgramFolder();
        if (!folder.empty()) lib = dlopen((folder + "/" + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!lib) lib = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    return reinterpret_cast<HMODULE>(lib);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!module || !procName || IS_INTRESOURCE(procName)) return nullptr;
    if (module == GetModuleHandleA(nullptr)) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(reinterpret_cast<void *>(module), procName));
}

BOOL FreeLibrary(HMODULE module) {
    if (!module || module == GetModuleHandleA(nullptr)) return FALSE;
    return dlclose(reinterpret_cast<void *>(module)) == 0;
}

int MessageBoxA(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type) {
    if (g_messageBoxHook) return g_messageBoxHook(hWnd, text, caption, type);
    const char *t = text ? text : "";
    const char *c = caption ? caption : "";
    if (HasDisplay()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
        else if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
        // The box shows without an owner: SDL's owner must be an SDL window of this thread.
        if (SDL_ShowSimpleMessageBox(flags, c, t, nullptr) == 0) return IDOK;
    }
    std::fprintf(stderr, "[%s] %s\n", c, t);
    return IDOK;
}

void InitCommonControls(void) {}
