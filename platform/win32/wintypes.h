// Win32 base types and result codes, as the saver's code spells them.
// Offers: the integer and handle typedefs, BOOL/TRUE/FALSE, HRESULT with SUCCEEDED/FAILED,
// MAKEINTRESOURCE, LOWORD/HIWORD and friends. Leaves out: everything Unicode (W calls, TCHAR).
#pragma once
#include <cstddef>
#include <cstdint>

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
// LONG stays 32 bits even where the compiler's own long has 64, so a RECT is 16 bytes on either
// kind of platform.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef float FLOAT;
typedef char CHAR;
typedef uint8_t UCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef LONG_PTR LRESULT;
// Pointer-wide, so a message can carry an address; a cast to DWORD on the way drops the upper half
// in a 64-bit build.
typedef LONG_PTR LPARAM;
typedef UINT_PTR WPARAM;
typedef LONG HRESULT;
typedef void VOID;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef DWORD *LPDWORD;
typedef BYTE *LPBYTE;
typedef BOOL *LPBOOL;
typedef LONG *PLONG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY

// Handles are opaque; the stand-ins hand out small table keys, never raw pointers.
#define ORMINDALE_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__ *name
// Each handle points to its own struct type, so passing an HDC where an HWND is due does not
// compile.
ORMINDALE_DECLARE_HANDLE(HWND);
ORMINDALE_DECLARE_HANDLE(HINSTANCE);
ORMINDALE_DECLARE_HANDLE(HMONITOR);
ORMINDALE_DECLARE_HANDLE(HDC);
ORMINDALE_DECLARE_HANDLE(HBITMAP);
ORMINDALE_DECLARE_HANDLE(HICON);
ORMINDALE_DECLARE_HANDLE(HCURSOR);
ORMINDALE_DECLARE_HANDLE(HBRUSH);
ORMINDALE_DECLARE_HANDLE(HMENU);
ORMINDALE_DECLARE_HANDLE(HRSRC);
ORMINDALE_DECLARE_HANDLE(HGLOBAL);
ORMINDALE_DECLARE_HANDLE(HKEY);
typedef HINSTANCE HMODULE;
typedef void *HGDIOBJ;  // any GDI object: bitmaps and brushes convert to it
typedef HKEY *PHKEY;

typedef struct tagRECT { LONG left, top, right, bottom; } RECT, *LPRECT;
typedef const RECT *LPCRECT;
typedef struct tagPOINT { LONG x, y; } POINT, *LPPOINT;
typedef struct tagSIZE { LONG cx, cy; } SIZE;

// The parts overlay QuadPart low half first, which relies on little-endian storage: HighPart 1
// with LowPart 0 reads as 4294967296.
typedef union _LARGE_INTEGER {
    struct { DWORD LowPart; LONG HighPart; } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;

#define S_OK ((HRESULT)0)
// Passes SUCCEEDED, being 1; compare with S_OK where the difference matters.
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// The severity lands in the sign bit, which FAILED tests: (1, 7, 0x57) gives 0x80070057, the value
// of E_INVALIDARG.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))

// The halves come out unsigned, so a packed coordinate of -5 reads as 65531 until it is cast to
// SHORT.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// The step through DWORD clears the upper half of a 64-bit LPARAM; without it a high word of
// 0x8000 or more would sign-extend.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// Yields a number below 65536 dressed as a pointer; test with IS_INTRESOURCE before reading it as
// a string.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

#ifndef ZeroMemory
#include <cstring>
#define ZeroMemory(p, n) std::memset((p), 0, (n))
#define CopyMemory(d, s, n) std::memcpy((d), (s), (n))
#endif
