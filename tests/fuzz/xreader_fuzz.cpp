// libFuzzer target for the .x reader: any bytes go through the parse, the walk of every object
// (names, data, references) and, for each mesh, the skin loader and the blended-mesh conversion.
// Bad input must come back as a failure code, never as a crash, a hang or a leak.
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/dxfile/dxfile.h"

#include <cstddef>
#include <initializer_list>
#include <cstdint>

namespace {

// Handles one data object and then recurses into its children depth first. The caller keeps its
// reference to d; Walk releases just the interfaces it obtained itself.
void Walk(IDirectXFileData *d, int depth) {
    DWORD size = 0, len = 0;
    void *data = nullptr;
    d->GetData(nullptr, &size, &data);
    d->GetName(nullptr, &len);
    const GUID *type = nullptr;
    if (SUCCEEDED(d->GetType(&type)) && type && IsEqualGUID(*type, TID_D3DRMMesh)) {
        ID3DXSkinMesh *skin = nullptr;
        ID3DXBuffer *adj = nullptr, *mats = nullptr, *names = nullptr, *offs = nullptr;
        DWORD count = 0;
        if (SUCCEEDED(D3DXLoadSkinMeshFromXof(d, 0, nullptr, &adj, &mats, &count, &names, &offs, &skin))) {
            // Conversion needs at least one bone and one face. It also reads adj, which is taken
            // from the successful load above.
            if (skin->GetNumBones() > 0 && skin->GetNumFaces() > 0) {
                DWORD combos = 0;
                ID3DXBuffer *table = nullptr;
                ID3DXMesh *blended = nullptr;
                if (SUCCEEDED(skin->ConvertToBlendedMesh(0, static_cast<DWORD *>(adj->GetBufferPointer()), nullptr, &combos,
                                                         &table, nullptr, nullptr, &blended))) {
                    ID3DXMesh *opt = nullptr;
                    if (SUCCEEDED(blended->Optimize(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, nullptr, &opt)))
                        opt->Release();
                    blended->Release();
                    table->Release();
                }
            }
            skin->Release();
        }
        // This runs whether or not the load succeeded. The pointers start as null, so a buffer
        // that was never filled in is skipped.
        for (ID3DXBuffer *b : {adj, mats, names, offs})
            if (b) b->Release();
    }
    // Bounds the recursion on deeply nested input. The root has depth 0, so an object at depth 81
    // still has its own data and mesh handled, but its children are not visited.
    if (depth > 80) return;
    IDirectXFileObject *child = nullptr;
    while (SUCCEEDED(d->GetNextObject(&child))) {
        IDirectXFileData *cd = nullptr;
        IDirectXFileDataReference *ref = nullptr;
        if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&cd)))) {
            Walk(cd, depth + 1);
            cd->Release();
        } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void **>(&ref)))) {
            // The target's data is read but the target is not walked, so references that form a
            // loop cannot cause endless recursion.
            IDirectXFileData *target = nullptr;
            if (SUCCEEDED(ref->Resolve(&target))) {
                target->GetData(nullptr, &size, &data);
                target->Release();
            }
            ref->Release();
        }
        child->Release();
    }
}

}  // namespace

// The result of RegisterTemplates is ignored, so enumeration is tried even when the bytes are no
// valid template block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    IDirectXFile *file = nullptr;
    if (FAILED(DirectXFileCreate(&file))) return 0;
    // The same bytes also as a template block.
    file->RegisterTemplates(const_cast<uint8_t *>(bytes), DWORD(size));
    IDirectXFileEnumObject *en = nullptr;
    DXFILELOADMEMORY mem{const_cast<uint8_t *>(bytes), DWORD(size)};
    if (SUCCEEDED(file->CreateEnumObject(&mem, DXFILELOAD_FROMMEMORY, &en))) {
        IDirectXFileData *d = nullptr;
        // A failure code ends the loop, be it the end of the objects or a parse error.
        while (SUCCEEDED(en->GetNextDataObject(&d))) {
            Walk(d, 0);
            d->Release();
        }
        en->Release();
    }
    file->Release();
    return 0;
}
