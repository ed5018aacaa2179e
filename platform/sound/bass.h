// The sound library's calling interface as the saver binds it by name: the function types of
// BASS_Init, BASS_Start, BASS_GetVolume, BASS_SetVolume, BASS_Set3DFactors,
// BASS_StreamCreateFile, BASS_StreamPlay and BASS_StreamFree, and the flag values they take.
// The library itself (bass.cpp) is a shared object of its own, loaded from a file at run time.
#pragma once
#include "platform/win32/wintypes.h"

typedef DWORD HSTREAM;  // 0: no stream

#define BASS_SAMPLE_LOOP 4
#define BASS_DEVICE_3D 4

struct _GUID;

typedef BOOL (*BASS_INIT_PROC)(int device, DWORD frequency, DWORD flags, HWND window, struct _GUID *classId);
typedef BOOL (*BASS_START_PROC)(void);
typedef DWORD (*BASS_GETVOLUME_PROC)(void);              // 0..100
typedef BOOL (*BASS_SETVOLUME_PROC)(DWORD volume);       // 0..100
typedef BOOL (*BASS_SET3DFACTORS_PROC)(float distance, float rolloff, float doppler);
typedef HSTREAM (*BASS_STREAMCREATEFILE_PROC)(BOOL memory, const void *file, DWORD offset, DWORD length, DWORD flags);
typedef BOOL (*BASS_STREAMPLAY_PROC)(HSTREAM stream, BOOL flush, DWORD flags);
typedef BOOL (*BASS_STREAMFREE_PROC)(HSTREAM stream);
