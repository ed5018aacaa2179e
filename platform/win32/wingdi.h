// The GDI calls of the preview: one bitmap copied into a window.
// Offers: LoadBitmapA (BMP resources), BeginPaint/EndPaint, CreateCompatibleDC, SelectObject,
// BitBlt with SRCCOPY, GetObjectA for bitmaps, DeleteDC, DeleteObject, GetStockObject.
// Leaves out: pens, fonts, text, regions, stretching and every raster operation but SRCCOPY.
#pragma once
#include "platform/win32/wintypes.h"

#define SRCCOPY 0x00CC0020
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;   // pixels
    LONG bmHeight;  // pixels
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR name);
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT *paint);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
HGDIOBJ GetStockObject(int object);
