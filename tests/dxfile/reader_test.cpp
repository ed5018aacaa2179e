// The .x text reader: packed member layout, children and references, and clear errors on bad data.
#include "platform/dxfile/dxfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Parses .x text from memory and checks the objects, packed data and error messages that come out.
// Open hands the text to CreateEnumObject, which does all the parsing, so syntax errors show up
// there and not during the walk. Top-level objects then come from the enumerator and children from
// their parent, while references to other objects are looked up only on Resolve. Each interface
// obtained counts as a reference that the test must release; Reader takes care of the file and the
// enumerator.
struct Reader {
    IDirectXFile *file = nullptr;
    IDirectXFileEnumObject *en = nullptr;
    // EXPECT is used because a fatal assertion cannot stand in a constructor.
    Reader() { EXPECT_EQ(DirectXFileCreate(&file), DXFILE_OK); }
    ~Reader() {
        // The enumerator is null when Open failed or when a test has already released it.
        if (en) en->Release();
        if (file) file->Release();
    }
    HRESULT Open(const std::string &text) {
        // The text is often a temporary that ends with the call to Open, so whatever the tests
        // read afterwards cannot lie in this buffer.
        DXFILELOADMEMORY mem{const_cast<char *>(text.data()), DWORD(text.size())};
        return file->CreateEnumObject(&mem, DXFILELOAD_FROMMEMORY, &en);
    }
};

std::string NameOf(IDirectXFileObject *o) {
    // The first call only asks for the length, which includes the closing zero: 4 for Red, 0 for
    // an object without a name. The second call fills the string, and the zero is cut off at the
    // end.
    DWORD len = 0;
    EXPECT_EQ(o->GetName(nullptr, &len), DXFILE_OK);
    std::string s(len, '\0');
    if (len) {
        EXPECT_EQ(o->GetName(s.data(), &len), DXFILE_OK);
    }
    return len ? s.substr(0, len - 1) : std::string();
}

// The sample mixes what the reader must handle: a comment, a template of its own, commas and
// semicolons as separators, nested objects, a named reference and an empty frame.
const char kModel[] = R"(xof 0303txt 0032
// a comment
template Custom { <11111111-2222-3333-4444-555555555555> WORD w; array FLOAT f[2]; STRING s; }
Material Red { 1.0;0.0;0.0;1.0;; 5.0; 0;0;0;; 0;0;0;; TextureFilename { "bark.jpg"; } }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,3,4,1;; }
  Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; { Red } }
  }
  Frame Child { }
  Custom C { 7; -1.5, 2e2; "hi"; }
}
)";

TEST(XReader, PacksMembersAndWalksChildrenInOrder) {
    Reader r;
    ASSERT_EQ(r.Open(kModel), DXFILE_OK) << r.file->GetLastErrorText();
    IDirectXFileData *mat = nullptr, *root = nullptr, *none = nullptr;
    ASSERT_EQ(r.en->GetNextDataObject(&mat), DXFILE_OK);
    ASSERT_EQ(r.en->GetNextDataObject(&root), DXFILE_OK);
    // The template is a definition and not data, so only the material and the frame are
    // enumerated.
    EXPECT_EQ(r.en->GetNextDataObject(&none), DXFILEERR_NOMOREOBJECTS);
    const GUID *type = nullptr;
    ASSERT_EQ(mat->GetType(&type), DXFILE_OK);
    EXPECT_TRUE(IsEqualGUID(*type, TID_D3DRMMaterial));
    EXPECT_EQ(NameOf(mat), "Red");
    DWORD size = 0;
    void *data = nullptr;
    ASSERT_EQ(mat->GetData(nullptr, &size, &data), DXFILE_OK);
    EXPECT_EQ(size, 11u * 4);  // ColorRGBA, power, two ColorRGB
    EXPECT_EQ(static_cast<float *>(data)[0], 1.0f);
    // Power follows the four colour floats and so has index 4.
    EXPECT_EQ(static_cast<float *>(data)[4], 5.0f);
    // Asking by member name gives a pointer to that member and its size alone.
    ASSERT_EQ(mat->GetData("power", &size, &data), DXFILE_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(*static_cast<float *>(data), 5.0f);
    EXPECT_EQ(mat->GetData("nothing", &size, &data), DXFILEERR_NOTFOUND);

    const char *expectTypes[] = {"FrameTransformMatrix", "Mesh", "Frame", "Custom"};
    // Custom has no constant to compare with, since its GUID is defined only in the sample text.
    const GUID *expectGuids[] = {&TID_D3DRMFrameTransformMatrix, &TID_D3DRMMesh, &TID_D3DRMFrame, nullptr};
    IDirectXFileObject *child = nullptr;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(root->GetNextObject(&child), DXFILE_OK) << expectTypes[i];
        IDirectXFileData *d = nullptr;
        // Children arrive as general objects, and the query tells data from references. It adds a
        // reference of its own, which is why both d and child are released at the end of the loop.
        ASSERT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&d)), S_OK);
        ASSERT_EQ(d->GetType(&type), DXFILE_OK);
        if (expectGuids[i]) {
            EXPECT_TRUE(IsEqualGUID(*type, *expectGuids[i])) << expectTypes[i];
        }
        ASSERT_EQ(d->GetData(nullptr, &size, &data), DXFILE_OK);
        if (i == 0) {
            EXPECT_EQ(size, 64u);
            // The matrix is 16 floats in row order, so index 13 is the second value of the last
            // row, 2,3,4,1.
            EXPECT_EQ(static_cast<float *>(data)[13], 3.0f);
        }
        if (i == 1) {
            // nVertices, 3 vectors, nFaces, one face of 3 indices.
            EXPECT_EQ(size, 4u + 36 + 4 + 4 + 12);
            // Seen as 32-bit words, word 0 is the vertex count, 1 to 9 the coordinates, 10 the
            // face count, 11 the index count of the face and 12 to 14 its indices 0, 1 and 2.
            const DWORD *w = static_cast<DWORD *>(data);
            EXPECT_EQ(w[0], 3u);
            EXPECT_EQ(w[10], 1u);
            EXPECT_EQ(w[14], 2u);
            // Its material list refers to the top-level material by name.
            IDirectXFileObject *list = nullptr, *ref = nullptr;
            ASSERT_EQ(d->GetNextObject(&list), DXFILE_OK);
            IDirectXFileData *listData = nullptr;
            ASSERT_EQ(list->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&listData)), S_OK);
            ASSERT_EQ(listData->GetNextObject(&ref), DXFILE_OK);
            IDirectXFileDataReference *dr = nullptr;
            IDirectXFileData *asData = nullptr;
            // A reference is a kind of object of its own and does not pass for the data it names;
            // that has to come from Resolve.
            EXPECT_EQ(ref->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void **>(&asData)), E_NOINTERFACE);
            ASSERT_EQ(ref->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void **>(&dr)), S_OK);
            IDirectXFileData *target = nullptr;
            ASSERT_EQ(dr->Resolve(&target), DXFILE_OK);
            EXPECT_EQ(NameOf(target), "Red");
            // Resolve hands out a reference of its own, separate from the one held in mat.
            target->Release();
            dr->Release();
            ref->Release();
            listData->Release();
            list->Release();
        }
        if (i == 2) {
            EXPECT_EQ(NameOf(d), "Child");
        }
        if (i == 3) {
            // Members are packed without padding: the WORD at 0, the floats at 2 and 6, and the
            // string as a pointer at 10. With 8-byte pointers that makes 18 bytes.
            ASSERT_EQ(size, 2u + 8 + sizeof(char *));
            const BYTE *b = static_cast<BYTE *>(data);
            WORD w;
            float f;
            const char *s;
            // The members after the WORD are not aligned, so they are copied out and not read
            // through a cast pointer.
            std::memcpy(&w, b, 2);
            std::memcpy(&f, b + 2, 4);
            std::memcpy(&s, b + 10, sizeof s);
            EXPECT_EQ(w, 7);
            EXPECT_EQ(f, -1.5f);
            EXPECT_STREQ(s, "hi");
        }
        d->Release();
        child->Release();
    }
    EXPECT_EQ(root->GetNextObject(&child), DXFILEERR_NOMOREOBJECTS);
    // The data stays valid while any object of the file lives.
    r.en->Release();
    // Null stops the destructor from releasing the enumerator again.
    r.en = nullptr;
    ASSERT_EQ(mat->GetData("power", &size, &data), DXFILE_OK);
    EXPECT_EQ(*static_cast<float *>(data), 5.0f);
    mat->Release();
    root->Release();
}

TEST(XReader, MalformedDataFailsAtOnceNamingTheLine) {
    struct Case { const char *text; HRESULT hr; const char *message; };
    const Case cases[] = {
        {"xof 0303bin 0032", DXFILEERR_BADFILETYPE, "binary"},
        {"hello", DXFILEERR_BADFILETYPE, "xof"},
        {"xof 0303txt 0032\nFrame A {\n Mesh {\n 3; 0;0;0;, 1;0;0;", DXFILEERR_PARSEERROR, "line 4: expected a number"},
        {"xof 0303txt 0032\n\nFrame A {\n", DXFILEERR_PARSEERROR, "line 4: end of file inside Frame opened at line 3"},
        {"xof 0303txt 0032\nMesh { 3; 0;0;x;", DXFILEERR_PARSEERROR, "line 2: expected a number for 'z'"},
        {"xof 0303txt 0032\nMesh { 4000000000; 1;2;3;; }", DXFILEERR_BADARRAYSIZE, "line 2: array 'vertices'"},
        {"xof 0303txt 0032\n\n\nBogus { }", DXFILEERR_NOTEMPLATE, "line 4: unknown template 'Bogus'"},
        {"xof 0303txt 0032\nFrame A { { B }", DXFILEERR_PARSEERROR, "line 2: end of file inside Frame"},
        {"xof 0303txt 0032\nFrame A { ) }", DXFILEERR_PARSEERROR, "line 2: unexpected ')"},
        {"xof 0303txt 0032\ntemplate T { <1-2> }", DXFILEERR_PARSEERROR, "needs a <GUID>"},
        {"xof 0303txt 0032\nTextureFilename { \"abc", DXFILEERR_PARSEERROR, "unclosed string"},
        {"xof 0303txt 0032\nHeader { 1.5; 0; 0; }", DXFILEERR_PARSEERROR, "expected an integer for 'major'"},
    };
    for (const Case &c : cases) {
        // A new reader for each case keeps an earlier error text from matching by accident.
        Reader r;
        EXPECT_EQ(r.Open(c.text), c.hr) << c.text;
        EXPECT_EQ(r.en, nullptr);
        // Only part of the message is compared, so wording around it may change but the line
        // number and the name in it may not.
        EXPECT_NE(std::string(r.file->GetLastErrorText()).find(c.message), std::string::npos)
            << c.text << " -> " << r.file->GetLastErrorText();
    }
}

TEST(XReader, ReferencesToMissingObjectsFailOnResolve) {
    Reader r;
    // Opening succeeds although nothing is called Nowhere, because names are not looked up while
    // parsing.
    ASSERT_EQ(r.Open("xof 0303txt 0032\nFrame A { { Nowhere } }\n"), DXFILE_OK);
    IDirectXFileData *a = nullptr;
    ASSERT_EQ(r.en->GetNextDataObject(&a), DXFILE_OK);
    IDirectXFileObject *o = nullptr;
    ASSERT_EQ(a->GetNextObject(&o), DXFILE_OK);
    IDirectXFileDataReference *ref = nullptr;
    ASSERT_EQ(o->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void **>(&ref)), S_OK);
    // The pointer starts as a non-null dummy, never followed, so the null found below must have
    // been written by Resolve.
    IDirectXFileData *target = reinterpret_cast<IDirectXFileData *>(1);
    EXPECT_EQ(ref->Resolve(&target), DXFILEERR_BADDATAREFERENCE);
    EXPECT_EQ(target, nullptr);
    ref->Release();
    o->Release();
    a->Release();
}

TEST(XReader, RegisteredTemplatesAreAllOrNothing) {
    Reader r;
    const char good[] = "xof 0302txt 0032\ntemplate Pair { <00000000-0000-0000-0000-000000000001> DWORD a; DWORD b; }";
    const char bad[] = "xof 0302txt 0032\ntemplate Other { <00000000-0000-0000-0000-000000000002> DWORD a; }\n"
                       "template Broken { <00000000-0000-0000-0000-000000000003> Unknown u; }";
    // The size leaves out the closing zero of the array.
    EXPECT_EQ(r.file->RegisterTemplates(const_cast<char *>(good), sizeof good - 1), DXFILE_OK);
    EXPECT_EQ(r.file->RegisterTemplates(const_cast<char *>(bad), sizeof bad - 1), DXFILEERR_NOTEMPLATE);
    EXPECT_NE(std::string(r.file->GetLastErrorText()).find("line 3"), std::string::npos);
    // A failed registration does not spoil the file object: the standard templates still go in
    // afterwards.
    EXPECT_EQ(r.file->RegisterTemplates(const_cast<char *>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES), DXFILE_OK);
    // Pair was registered before the failure and remains known.
    ASSERT_EQ(r.Open("xof 0303txt 0032\nPair { 1; 2; }\n"), DXFILE_OK) << r.file->GetLastErrorText();
    // Open overwrites the pointer, so the first enumerator is released before the next call.
    r.en->Release();
    r.en = nullptr;
    // Other is unknown, so nothing of the rejected text was kept, not even its valid part.
    EXPECT_EQ(r.Open("xof 0303txt 0032\nOther { 1; }\n"), DXFILEERR_NOTEMPLATE);
}

}  // namespace
