// The DirectX file reader: templates, and the data objects of .x text held in memory.
// Offers: DirectXFileCreate, IDirectXFile (RegisterTemplates, CreateEnumObject from memory),
// IDirectXFileEnumObject, IDirectXFileData (GetName, GetId, GetType, GetData in the packed
// little-endian layout of the template's members, GetNextObject), IDirectXFileDataReference
// (Resolve), reference counts, the TID_ and IID_ names and the DXFILEERR_ codes.
// The whole buffer is parsed when the enumerator is made; a syntax error fails there and
// GetLastErrorText names the line. Leaves out: the binary and compressed formats, saving, files,
// resources and URLs as sources, binary objects.
#pragma once
#include "platform/win32/wintypes.h"

#ifndef GUID_DEFINED
#define GUID_DEFINED
typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
#endif
typedef GUID IID;
typedef const GUID &REFGUID;
typedef const IID &REFIID;
bool IsEqualGUID(REFGUID a, REFGUID b);

typedef DWORD DXFILELOADOPTIONS;
#define DXFILELOAD_FROMFILE 0x00L
#define DXFILELOAD_FROMRESOURCE 0x01L
#define DXFILELOAD_FROMMEMORY 0x02L
#define DXFILELOAD_FROMSTREAM 0x04L
#define DXFILELOAD_FROMURL 0x08L

struct DXFILELOADMEMORY {
    LPVOID lpMemory;
    DWORD dSize;
};

#define DXFILE_ERROR(code) MAKE_HRESULT(1, 0x876, code)
#define DXFILE_OK 0
#define DXFILEERR_BADOBJECT DXFILE_ERROR(850)
#define DXFILEERR_BADVALUE DXFILE_ERROR(851)
#define DXFILEERR_BADTYPE DXFILE_ERROR(852)
#define DXFILEERR_BADALLOC DXFILE_ERROR(854)
#define DXFILEERR_NOTFOUND DXFILE_ERROR(855)
#define DXFILEERR_FILENOTFOUND DXFILE_ERROR(857)
#define DXFILEERR_BADFILETYPE DXFILE_ERROR(861)
#define DXFILEERR_BADFILEVERSION DXFILE_ERROR(862)
#define DXFILEERR_BADFILEFLOATSIZE DXFILE_ERROR(863)
#define DXFILEERR_BADFILE DXFILE_ERROR(865)
#define DXFILEERR_PARSEERROR DXFILE_ERROR(866)
#define DXFILEERR_NOTEMPLATE DXFILE_ERROR(867)
#define DXFILEERR_BADARRAYSIZE DXFILE_ERROR(868)
#define DXFILEERR_BADDATAREFERENCE DXFILE_ERROR(869)
#define DXFILEERR_NOMOREOBJECTS DXFILE_ERROR(871)

extern const IID IID_IDirectXFile;
extern const IID IID_IDirectXFileEnumObject;
extern const IID IID_IDirectXFileObject;
extern const IID IID_IDirectXFileData;
extern const IID IID_IDirectXFileDataReference;

// Template ids of the standard set and of the skinning templates.
extern const GUID TID_DXFILEHeader;
extern const GUID TID_D3DRMVector;
extern const GUID TID_D3DRMCoords2d;
extern const GUID TID_D3DRMMatrix4x4;
extern const GUID TID_D3DRMColorRGBA;
extern const GUID TID_D3DRMColorRGB;
extern const GUID TID_D3DRMMaterial;
extern const GUID TID_D3DRMTextureFilename;
extern const GUID TID_D3DRMMeshFace;
extern const GUID TID_D3DRMMeshTextureCoords;
extern const GUID TID_D3DRMMeshMaterialList;
extern const GUID TID_D3DRMMeshNormals;
extern const GUID TID_D3DRMMeshVertexColors;
extern const GUID TID_D3DRMMesh;
extern const GUID TID_D3DRMFrameTransformMatrix;
extern const GUID TID_D3DRMFrame;
extern const GUID TID_D3DRMFloatKeys;
extern const GUID TID_D3DRMTimedFloatKeys;
extern const GUID TID_D3DRMAnimationKey;
extern const GUID TID_D3DRMAnimationOptions;
extern const GUID TID_D3DRMAnimation;
extern const GUID TID_D3DRMAnimationSet;
extern const GUID DXFILEOBJ_XSkinMeshHeader;
extern const GUID DXFILEOBJ_SkinWeights;
extern const GUID DXFILEOBJ_VertexDuplicationIndices;

// The standard retained-mode template set (35 templates) in the text format, for RegisterTemplates.
extern const char D3DRM_XTEMPLATES[];
extern const DWORD D3DRM_XTEMPLATE_BYTES;

struct IDirectXFileData;

struct IDirectXFileObject {
    virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;  // adds a reference on success
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // With buf null, *pLen gets the length with its terminator (0 for an unnamed object).
    virtual HRESULT GetName(LPSTR buf, DWORD *pLen) = 0;
    virtual HRESULT GetId(GUID *pId) = 0;

protected:
    virtual ~IDirectXFileObject() = default;
};

struct IDirectXFileData : IDirectXFileObject {
    // Member null: the whole packed data; otherwise one top-level member by name. Strings are
    // packed as char pointers; the bytes stay valid while the object's enumerator data lives.
    virtual HRESULT GetData(LPCSTR member, DWORD *pSize, void **ppData) = 0;
    virtual HRESULT GetType(const GUID **ppGuid) = 0;
    // Children in file order: data objects and references; DXFILEERR_NOMOREOBJECTS at the end.
    virtual HRESULT GetNextObject(IDirectXFileObject **ppChild) = 0;
};

struct IDirectXFileDataReference : IDirectXFileObject {
    // The named object the reference points at (matched by name, else by id).
    virtual HRESULT Resolve(IDirectXFileData **ppData) = 0;
};

struct IDirectXFileEnumObject {
    virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Top-level data objects in file order; DXFILEERR_NOMOREOBJECTS at the end.
    virtual HRESULT GetNextDataObject(IDirectXFileData **ppData) = 0;
    virtual HRESULT GetDataObjectByName(LPCSTR name, IDirectXFileData **ppData) = 0;

protected:
    virtual ~IDirectXFileEnumObject() = default;
};

struct IDirectXFile {
    virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Only DXFILELOAD_FROMMEMORY with a DXFILELOADMEMORY is read; the memory is parsed at once.
    virtual HRESULT CreateEnumObject(LPVOID source, DXFILELOADOPTIONS options, IDirectXFileEnumObject **ppEnum) = 0;
    // A .x text block of template declarations; a template of a known name is replaced.
    virtual HRESULT RegisterTemplates(LPVOID data, DWORD size) = 0;
    // The message of the last failed CreateEnumObject or RegisterTemplates ("" when none),
    // naming the line: "line 12: expected '}' ...".
    virtual const char *GetLastErrorText() = 0;

protected:
    virtual ~IDirectXFile() = default;
};

// A reader that already knows the standard set and the skinning templates (XSkinMeshHeader,
// SkinWeights, VertexDuplicationIndices, AnimTicksPerSecond); RegisterTemplates adds to them.
HRESULT DirectXFileCreate(IDirectXFile **ppFile);
