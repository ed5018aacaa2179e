// Parsing speed of the .x text reader on a generated 20 MB model (a 400 × 400 grid mesh with
// normals, texture coordinates and a material, under a few frames). The same file is written to
// the build folder as bench_xparse.x for bench/xparse_vs_assimp.sh to hand to `assimp info`.
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/dxfile/dxfile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Generates one large mesh text and times two consumers of it: the reader alone, and the reader
// followed by a walk down to the mesh and a skin-mesh load. Both benchmarks fetch the text from
// Model() before their timed loop, so neither its generation nor the disk write is measured. Each
// keeps one IDirectXFile for the whole run and releases the objects of an iteration inside that
// iteration. Throughput is counted over the same text size in both, so the two rates can be
// compared directly.
std::string MakeModel() {
    const int n = 400;
    std::string s;
    // Reserves 21 × 2^20 = 22,020,096 bytes at once, to spare the string repeated regrowth while
    // the lines are appended.
    s.reserve(21u << 20);
    char line[128];
    s += "xof 0303txt 0032\n\nFrame Scene {\n FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n";
    s += " Frame Ground {\n  Mesh ground {\n   " + std::to_string(n * n) + ";\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Heights run from -2.0 to 2.0 in steps of 0.25, so the grid is not flat: x = 1, y = 1
            // gives 20 % 17 = 3 and h = -1.25.
            const float h = 0.25f * float((x * 7 + y * 13) % 17) - 2.0f;
            // Array elements are separated by a comma, and the last one is closed by a second
            // semicolon instead; the loops below follow the same rule.
            std::snprintf(line, sizeof line, "   %.6f;%.6f;%.6f;%c\n", x * 0.5f, y * 0.5f, h, y == n - 1 && x == n - 1 ? ';' : ',');
            s += line;
        }
    const int quads = (n - 1) * (n - 1);
    // Kept apart from s because the text is needed twice, as the mesh's faces and as the faces of
    // MeshNormals. Normals are written one per vertex in vertex order, so the same indices fit
    // both.
    std::string faces = "   " + std::to_string(quads) + ";\n";
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            // The indices go around the quad: x = 2, y = 1 gives a = 402 and the face 402, 403,
            // 803, 802.
            const int a = y * n + x;
            std::snprintf(line, sizeof line, "   4;%d,%d,%d,%d;%c\n", a, a + 1, a + n + 1, a + n,
                          y == n - 2 && x == n - 2 ? ';' : ',');
            faces += line;
        }
    s += faces;
    s += "   MeshNormals {\n    " + std::to_string(n * n) + ";\n";
    for (int i = 0; i < n * n; ++i) {
        std::snprintf(line, sizeof line, "    %.6f;%.6f;%.6f;%c\n", 0.01f * float(i % 7), 0.02f * float(i % 5), 0.999f,
                      i == n * n - 1 ? ';' : ',');
        s += line;
    }
    s += faces;
    s += "   }\n   MeshTextureCoords {\n    " + std::to_string(n * n) + ";\n";
    for (int i = 0; i < n * n; ++i) {
        // i / n is an integer division that yields the row, and only then is it scaled: i = 401
        // gives 0.0025 for both coordinates.
        std::snprintf(line, sizeof line, "    %.6f;%.6f;%c\n", float(i % n) / n, float(i / n) / n, i == n * n - 1 ? ';' : ',');
        s += line;
    }
    s += "   }\n   MeshMaterialList { 1; 1; 0;;\n    Material { 0.6;0.5;0.3;1.0;; 10.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;;"
         " TextureFilename { \"bark.jpg\"; } }\n   }\n  }\n }\n}\n";
    return s;
}

const std::string &Model() {
    // The static local runs the lambda on the first call only. The temporary stream closes at the
    // end of its statement, so the file is complete before the text is returned.
    static const std::string model = [] {
        std::string m = MakeModel();
        std::ofstream(std::string(ORMINDALE_BINARY_DIR) + "/bench_xparse.x", std::ios::binary) << m;
        return m;
    }();
    return model;
}

// The reader alone: the whole text into data objects.
void BM_ParseXText(benchmark::State &state) {
    const std::string &text = Model();
    IDirectXFile *file = nullptr;
    DirectXFileCreate(&file);
    for (auto _ : state) {
        IDirectXFileEnumObject *en = nullptr;
        DXFILELOADMEMORY mem{const_cast<char *>(text.data()), DWORD(text.size())};
        // The enumerator is released only on success; after SkipWithError the loop runs no further
        // iterations.
        if (FAILED(file->CreateEnumObject(&mem, DXFILELOAD_FROMMEMORY, &en))) state.SkipWithError(file->GetLastErrorText());
        else en->Release();
    }
    file->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseXText)->Unit(benchmark::kMillisecond);

// Reader and mesh loader: what a model load does with the file.
void BM_ParseAndLoadMesh(benchmark::State &state) {
    const std::string &text = Model();
    IDirectXFile *file = nullptr;
    DirectXFileCreate(&file);
    for (auto _ : state) {
        IDirectXFileEnumObject *en = nullptr;
        DXFILELOADMEMORY mem{const_cast<char *>(text.data()), DWORD(text.size())};
        file->CreateEnumObject(&mem, DXFILELOAD_FROMMEMORY, &en);
        IDirectXFileData *scene = nullptr, *ground = nullptr, *mesh = nullptr;
        IDirectXFileObject *o = nullptr;
        en->GetNextDataObject(&scene);
        scene->GetNextObject(&o);  // the transform
        o->Release();
        // Children arrive in file order, so the second one is the Ground frame. QueryInterface
        // adds a reference of its own, which is why o can be released straight after it.
        scene->GetNextObject(&o);
        o->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&ground));
        o->Release();
        ground->GetNextObject(&o);
        o->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&mesh));
        o->Release();
        ID3DXSkinMesh *skin = nullptr;
        ID3DXBuffer *adj = nullptr, *mats = nullptr, *names = nullptr, *offs = nullptr;
        DWORD count = 0;
        if (FAILED(D3DXLoadSkinMeshFromXof(mesh, 0, nullptr, &adj, &mats, &count, &names, &offs, &skin)))
            state.SkipWithError("mesh did not load");
        // Any of the output buffers may be left null by the loader, hence the check on each.
        for (ID3DXBuffer *b : {adj, mats, names, offs})
            if (b) b->Release();
        if (skin) skin->Release();
        mesh->Release();
        ground->Release();
        scene->Release();
        en->Release();
    }
    file->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseAndLoadMesh)->Unit(benchmark::kMillisecond);

}  // namespace
