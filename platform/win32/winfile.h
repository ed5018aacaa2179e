// File services: the temporary folder and temporary file names, creating and writing a file,
// closing its handle and deleting it.
// Offers: GetTempPathA, GetTempFileNameA, CreateFileA (GENERIC_WRITE with CREATE_ALWAYS),
// WriteFile, CloseHandle, DeleteFileA.
// Every temporary name is made inside a private folder (mode 0700) of its own, created by
// GetTempFileNameA and removed by DeleteFileA together with the file.
#pragma once
#include "platform/win32/wintypes.h"

typedef void *HANDLE;
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_TEMPORARY 0x100

// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'; the length written, or the size
// needed when the buffer is too small, or 0.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
// Creates an empty file <pathName><prefix>XXXXXX.tmp inside a new private folder under pathName
// and writes its full path (at most MAX_PATH characters with the terminator) into tempFileName.
// unique must be 0. Nonzero on success; 0 leaves nothing behind.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName);
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, void *security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, void *overlapped);
BOOL CloseHandle(HANDLE handle);
// Deletes the file; the private folder that GetTempFileNameA made for it goes with it.
BOOL DeleteFileA(LPCSTR fileName);
