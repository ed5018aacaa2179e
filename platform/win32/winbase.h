// Process services: the command line, the system version, clocks, sleeping, modules, resources.
// Offers: GetCommandLineA (made from argv), GetVersionExA (always the NT platform),
// timeGetTime, QueryPerformanceCounter/Frequency, Sleep, GetModuleHandleA, LoadLibraryA,
// GetProcAddress, FreeLibrary (over dlopen), FindResourceA, LoadResource, LockResource,
// SizeofResource, LoadIconA (over the resource table compiled into the program).
// Leaves out: threads, heaps, files, environment strings, Unicode.
#pragma once
#include "platform/win32/wintypes.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, OSVERSIONINFO, *LPOSVERSIONINFOA;

// A function found by name; cast it to its real type (GCC accepts that cast from this type).
typedef void(WINAPI *FARPROC)(void);

// Predefined resource types (integer types); named types ("CustomData") are given as strings.
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

LPSTR GetCommandLineA(void);
BOOL GetVersionExA(LPOSVERSIONINFOA info);

DWORD timeGetTime(void);  // milliseconds since the process started, wrapping at 2^32
BOOL QueryPerformanceCounter(LARGE_INTEGER *count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency);  // counts per second
void Sleep(DWORD milliseconds);

HMODULE GetModuleHandleA(LPCSTR moduleName);  // null name: the program itself
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HICON LoadIconA(HINSTANCE hInstance, LPCSTR name);

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR cmdLine, int cmdShow);
