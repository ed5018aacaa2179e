// Display devices, their current settings and monitors of the Win32 stand-in, over SDL's
// displays (or over a layout a test sets). Display i is "\\.\DISPLAYi+1"; its monitor handle
// is i + 1; the first display is the primary one at (0, 0).
#include "platform/win32/Win32Internal.h"
#include "platform/win32/testing.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Answers display and monitor queries from a list built afresh on each call, so a changed layout
// or mode shows up at the next one. An entry's position in that list is its whole identity: device
// names and monitor handles are computed from it and turned back into it. The only state kept
// between calls is the test layout, which replaces SDL's displays while it is not empty.
struct Display {
    RECT bounds;
    int bitsPerPixel;
    int refresh;
    char name[64];
};

std::vector<RECT> g_layout;  // set by tests; empty: SDL's displays

// Comes back empty when video cannot start; the callers' range checks then turn that into FALSE or
// a null monitor.
std::vector<Display> Displays() {
    std::vector<Display> out;
    if (!g_layout.empty()) {
        for (size_t i = 0; i < g_layout.size(); ++i) {
            Display d{g_layout[i], 32, 60, {}};
            std::snprintf(d.name, sizeof d.name, "Display %zu", i + 1);
            out.push_back(d);
        }
        return out;
    }
    if (!win32::EnsureVideo()) return out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r{};
        SDL_DisplayMode mode{};
        // A display without readable bounds is left out and later ones move up, so indices count
        // entries of this list, not SDL's numbers.
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        // Right and bottom are exclusive: x 1920 and width 1280 give 1920 to 3200. Depth 32 and 60
        // Hz stand if the mode query fails.
        Display d{RECT{r.x, r.y, r.x + r.w, r.y + r.h}, 32, 60, {}};
        if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
            // A 24-bit format is reported as 32, while 16 bits and below pass unchanged.
            d.bitsPerPixel = SDL_BITSPERPIXEL(mode.format) > 16 ? 32 : int(SDL_BITSPERPIXEL(mode.format));
            d.refresh = mode.refresh_rate;
        }
        const char *name = SDL_GetDisplayName(i);
        std::snprintf(d.name, sizeof d.name, "%s", name ? name : "Display");
        out.push_back(d);
    }
    return out;
}

// "\\.\DISPLAYn" (n from 1) to a display index, or -1.
int DisplayIndex(const char *deviceName) {
    int n = 0;
    if (!deviceName || std::sscanf(deviceName, "\\\\.\\DISPLAY%d", &n) != 1 || n < 1) return -1;
    return n - 1;
}

}  // namespace

void Win32SetDisplayLayout(const RECT *rects, int count) {
    // A count of zero or less empties the layout and so returns to SDL's displays.
    g_layout.assign(rects, rects + (count > 0 ? count : 0));
}

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD devNum, PDISPLAY_DEVICEA dd, DWORD) {
    if (!dd) return FALSE;
    const std::vector<Display> displays = Displays();
    // Without a device name devNum walks the displays until FALSE; a value too large for int turns
    // negative and is refused below.
    int index = int(devNum);
    const bool monitor = device != nullptr;
    if (monitor) {
        index = DisplayIndex(device);
        if (index < 0 || devNum != 0) return FALSE;  // one monitor on every display
    }
    if (index < 0 || index >= int(displays.size())) return FALSE;
    // The caller's cb has to survive the clearing of the structure.
    const DWORD cb = dd->cb;
    std::memset(dd, 0, sizeof *dd);
    dd->cb = cb;
    if (monitor) {
        std::snprintf(dd->DeviceName, sizeof dd->DeviceName, "\\\\.\\DISPLAY%d\\Monitor0", index + 1);
        std::snprintf(dd->DeviceString, sizeof dd->DeviceString, "Monitor on %s", displays[index].name);
    } else {
        std::snprintf(dd->DeviceName, sizeof dd->DeviceName, "\\\\.\\DISPLAY%d", index + 1);
        std::snprintf(dd->DeviceString, sizeof dd->DeviceString, "%s", displays[index].name);
    }
    dd->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNum, LPDEVMODEA dm) {
    if (!dm || modeNum != ENUM_CURRENT_SETTINGS) return FALSE;
    const std::vector<Display> displays = Displays();
    // A null name means the first display.
    const int index = deviceName ? DisplayIndex(deviceName) : 0;
    if (index < 0 || index >= int(displays.size())) return FALSE;
    const Display &d = displays[index];
    const WORD size = dm->dmSize;
    std::memset(dm, 0, sizeof *dm);
    dm->dmSize = size;
    dm->dmPosition = POINT{d.bounds.left, d.bounds.top};
    dm->dmBitsPerPel = DWORD(d.bitsPerPixel);
    dm->dmPelsWidth = DWORD(d.bounds.right - d.bounds.left);
    dm->dmPelsHeight = DWORD(d.bounds.bottom - d.bounds.top);
    dm->dmDisplayFrequency = DWORD(d.refresh);
    return TRUE;
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    if (!rect) return nullptr;
    const std::vector<Display> displays = Displays();
    int best = -1;
    long bestArea = 0;
    for (size_t i = 0; i < displays.size(); ++i) {
        const RECT &b = displays[i].bounds;
        // Both extents must be positive, since two negative ones would multiply to a positive
        // area. A rectangle from x 1800 to 2200 overlaps displays 0..1920 and 1920..3840 by 120
        // and 280, so at equal heights the second wins; a tie keeps the earlier display.
        const long w = std::min(rect->right, b.right) - std::max(rect->left, b.left);
        const long h = std::min(rect->bottom, b.bottom) - std::max(rect->top, b.top);
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = int(i);
        }
    }
    if (best < 0 && flags != MONITOR_DEFAULTTONULL && !displays.empty()) best = 0;
    // Adding one keeps index 0 apart from the null handle.
    return best < 0 ? nullptr : reinterpret_cast<HMONITOR>(uintptr_t(best + 1));
}
