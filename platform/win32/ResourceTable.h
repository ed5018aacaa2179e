// The resources compiled into the program: one constant table of {type, id, bytes}, written by
// the resource compiler (tools/rc) from resources/manifest.txt. The resource calls of the
// Win32 stand-in read it in place; it is constant-initialised, so it serves static construction.
#pragma once
#include <cstdint>

struct Win32ResourceEntry {
    const char *type;           // "CustomData", "MediaData", "BITMAP", ...; compared without case
    uint16_t id;                // numeric resource id
    const unsigned char *data;  // the bytes, read-only, valid for the whole run
    uint32_t size;              // bytes
};

extern const Win32ResourceEntry g_Win32Resources[];
extern const uint32_t g_nWin32Resources;
