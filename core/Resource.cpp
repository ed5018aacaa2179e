// Resource access as memory blocks over the resource calls.
#include "core/Resource.h"

#include "platform/win32/windows.h"

// Finds, loads and locks a resource of the running executable and passes on its address and size;
// the block is emptied first, so each early return leaves it null with size 0.
void OpenResource(MemoryBlock &block, const char *type, uint16_t id) {
    block = MemoryBlock{};
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!res) return;
    HGLOBAL loaded = LoadResource(module, res);
    const void *data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return;
    block.m_uSize = SizeofResource(module, res);
    block.m_pData = static_cast<const uint8_t *>(data);
}

void OpenMediaResource(MemoryBlock &block, uint16_t id) { OpenResource(block, "MediaData", id); }
