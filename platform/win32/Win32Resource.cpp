// Resources of the Win32 stand-in over the compiled resource table: find, load, lock, size,
// and icons. Predefined integer types map to their names (RT_BITMAP is "BITMAP"); a name or
// type given as a string "#123" means the number 123. Only the program's own module has any.
#include "platform/win32/ResourceTable.h"
#include "platform/win32/Win32Internal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string TypeName(LPCSTR type) {
    if (!IS_INTRESOURCE(type)) return type;
    switch (reinterpret_cast<uintptr_t>(type)) {
    case 1: return "CURSOR";
    case 2: return "BITMAP";
    case 3: return "ICON";
    case 5: return "DIALOG";
    case 10: return "RCDATA";
    case 14: return "GROUP_ICON";
    default: return "#" + std::to_string(reinterpret_cast<uintptr_t>(type));
    }
}

bool SameText(const char *a, const std::string &b) {
    if (std::strlen(a) != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The numeric id a name stands for, or -1 (names other than numbers are not used).
long NumericId(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return long(reinterpret_cast<uintptr_t>(name));
    if (name[0] != '#') return -1;
    char *end = nullptr;
    const long id = std::strtol(name + 1, &end, 10);
    return (*end || id < 0 || id > 0xFFFF) ? -1 : id;
}

bool OwnModule(HMODULE module) { return !module || module == GetModuleHandleA(nullptr); }

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!OwnModule(module) || !name || !type) return nullptr;
    const long id = NumericId(name);
    if (id < 0) return nullptr;
    const std::string wanted = TypeName(type);
    for (uint32_t i = 0; i < g_nWin32Resources; ++i) {
        const Win32ResourceEntry &e = g_Win32Resources[i];
        if (e.type && e.id == id && SameText(e.type, wanted)) return reinterpret_cast<HRSRC>(uintptr_t(i + 1));
    }
    return nullptr;
}

namespace {
const Win32ResourceEntry *Entry(uintptr_t handle) {
    return (handle >= 1 && handle <= g_nWin32Resources) ? &g_Win32Resources[handle - 1] : nullptr;
}
}  // namespace

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (!OwnModule(module) || !Entry(reinterpret_cast<uintptr_t>(resource))) return nullptr;
    return reinterpret_cast<HGLOBAL>(resource);
}

LPVOID LockResource(HGLOBAL resourceData) {
    const Win32ResourceEntry *e = Entry(reinterpret_cast<uintptr_t>(resourceData));
    return e ? const_cast<unsigned char *>(e->data) : nullptr;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const Win32ResourceEntry *e = OwnModule(module) ? Entry(reinterpret_cast<uintptr_t>(resource)) : nullptr;
    return e ? e->size : 0;
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR name) {
    // An icon is its resource: the handle is the table entry of the "ICON" resource.
    return reinterpret_cast<HICON>(FindResourceA(hInstance, name, RT_ICON));
}
