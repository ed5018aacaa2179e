// The GDI calls of the preview over SDL surfaces: a bitmap resource (a BMP file) becomes an SDL
// surface, a memory DC holds the selected bitmap, and BitBlt into a window's paint DC copies it
// onto the window's SDL surface. Device contexts and bitmaps are table entries.
#include "platform/win32/Win32Internal.h"
#include "platform/win32/sdl_bridge.h"

#include <SDL.h>

#include <cstring>
#include <map>

namespace {

struct DeviceContext {
    HWND window = nullptr;     // paint DC of this window, or null for a memory DC
    HGDIOBJ selected = nullptr;
};

struct Gdi {
    std::map<uintptr_t, SDL_Surface *> bitmaps;  // owned surfaces
    std::map<uintptr_t, DeviceContext> dcs;
    uintptr_t next = 0x2000;
};

Gdi &G() {
    static Gdi gdi;
    return gdi;
}

DeviceContext *Dc(HDC hdc) {
    auto it = G().dcs.find(reinterpret_cast<uintptr_t>(hdc));
    return it == G().dcs.end() ? nullptr : &it->second;
}

SDL_Surface *Bitmap(HGDIOBJ object) {
    auto it = G().bitmaps.find(reinterpret_cast<uintptr_t>(object));
    return it == G().bitmaps.end() ? nullptr : it->second;
}

HDC NewDc(HWND window) {
    const uintptr_t h = G().next++;
    G().dcs[h] = DeviceContext{window, nullptr};
    return reinterpret_cast<HDC>(h);
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR name) {
    HRSRC res = FindResourceA(hInstance, name, RT_BITMAP);
    const void *bytes = res ? LockResource(LoadResource(hInstance, res)) : nullptr;
    if (!bytes) return nullptr;
    SDL_Surface *surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes, int(SizeofResource(hInstance, res))), 1);
    if (!surface) return nullptr;
    const uintptr_t h = G().next++;
    G().bitmaps[h] = surface;
    return reinterpret_cast<HBITMAP>(h);
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) {
    win32::Window *w = win32::FindWindowRecord(hWnd);
    if (!w || w->remote || !paint) return nullptr;
    w->needsPaint = false;
    std::memset(paint, 0, sizeof *paint);
    paint->rcPaint = RECT{0, 0, w->width, w->height};
    paint->hdc = NewDc(hWnd);
    return paint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT *paint) {
    if (!paint) return FALSE;
    const DeviceContext *dc = Dc(paint->hdc);
    if (!dc || dc->window != hWnd) return FALSE;
    if (SDL_Window *sdl = Win32SdlWindow(hWnd)) SDL_UpdateWindowSurface(sdl);
    G().dcs.erase(reinterpret_cast<uintptr_t>(paint->hdc));
    return TRUE;
}

HDC CreateCompatibleDC(HDC) { return NewDc(nullptr); }

BOOL DeleteDC(HDC hdc) { return G().dcs.erase(reinterpret_cast<uintptr_t>(hdc)) ? TRUE : FALSE; }

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DeviceContext *dc = Dc(hdc);
    if (!dc) return nullptr;
    const HGDIOBJ previous = dc->selected;
    dc->selected = object;
    // A DC starts with a stock placeholder selected; hand back something non-null for it.
    return previous ? previous : GetStockObject(BLACK_BRUSH);
}

BOOL DeleteObject(HGDIOBJ object) {
    auto it = G().bitmaps.find(reinterpret_cast<uintptr_t>(object));
    if (it == G().bitmaps.end()) return FALSE;
    SDL_FreeSurface(it->second);
    G().bitmaps.erase(it);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    const DeviceContext *to = Dc(dest);
    const DeviceContext *from = Dc(src);
    if (!to || !from || rop != SRCCOPY || !to->window) return FALSE;
    SDL_Surface *bitmap = Bitmap(from->selected);
    SDL_Window *window = Win32SdlWindow(to->window);
    SDL_Surface *target = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!bitmap || !target) return FALSE;
    SDL_Rect s{srcX, srcY, width, height}, d{x, y, width, height};
    return SDL_BlitSurface(bitmap, &s, target, &d) == 0;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    SDL_Surface *bitmap = Bitmap(object);
    if (!bitmap) return 0;
    if (!buffer) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmWidth = bitmap->w;
    bm.bmHeight = bitmap->h;
    bm.bmWidthBytes = bitmap->pitch;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = WORD(bitmap->format->BitsPerPixel);
    std::memcpy(buffer, &bm, sizeof bm);
    return int(sizeof(BITMAP));
}

HGDIOBJ GetStockObject(int object) {
    static int stock[8];  // stock objects are markers: nothing draws with a brush here
    return (object >= 0 && object < 8) ? reinterpret_cast<HGDIOBJ>(&stock[object]) : nullptr;
}
