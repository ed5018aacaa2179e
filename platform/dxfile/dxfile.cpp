// The reader's objects: the file (template registry), the enumerator over a parsed document, and
// the data and reference objects handed out from it, each holding a reference on the document.
#include "platform/dxfile/dxfile.h"

#include "platform/dxfile/xparser.h"

#include <cstring>
#include <new>

// Template text, ended by a zero because its length is taken with strlen. It is parsed after the
// standard templates.
extern const char g_SkinTemplates[];

namespace {

// Works in two steps. With a null buf only the size needed is reported; with a buffer the name is
// copied and its size reported. The size includes the terminator, so "Root" needs 5, while an
// unnamed object needs 0.
HRESULT CopyName(const std::string &name, LPSTR buf, DWORD *pLen) {
    if (!pLen) return DXFILEERR_BADVALUE;
    const DWORD need = name.empty() ? 0 : DWORD(name.size() + 1);
    if (!buf) {
        *pLen = need;
        return DXFILE_OK;
    }
    // A buffer that is too small is refused whole: nothing is written and *pLen keeps the caller's
    // value.
    if (*pLen < need) return DXFILEERR_BADVALUE;
    if (need) std::memcpy(buf, name.c_str(), need);
    else if (*pLen > 0) buf[0] = '\0';
    *pLen = need;
    return DXFILE_OK;
}

// Reference counting and interface lookup shared by the reader's objects, each implementing Iface.
template <class Iface>
class CCounted : public Iface {
public:
    // An object starts with a count of 1, which belongs to whoever created it, so creation is not
    // followed by an AddRef.
    ULONG AddRef() override { return ++m_uRefs; }
    ULONG Release() override {
        const ULONG left = --m_uRefs;
        // The count is copied to left first because the member is gone after the delete.
        if (left == 0) delete this;
        return left;
    }

protected:
    // Protected, so outside code cannot delete an object directly and has to go through Release.
    ~CCounted() override = default;
    // This object in *ppv, with a reference added, when riid is id or (given) also.
    HRESULT HandOut(REFIID riid, void **ppv, const IID &id, const IID *also = nullptr) {
        // The second identifier lets data and reference objects answer to their common base
        // interface as well as their own. Any other request clears *ppv, so the caller never keeps
        // an old pointer.
        if (!ppv) return E_POINTER;
        if (IsEqualGUID(riid, id) || (also && IsEqualGUID(riid, *also))) {
            *ppv = static_cast<Iface *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

private:
    ULONG m_uRefs = 1;
};

class CFileData;

// An unresolved link to another object, holding a name, an id or both. The target is looked up
// only in Resolve, so a dangling link does no harm until it is followed.
class CFileDataReference final : public CCounted<IDirectXFileDataReference> {
public:
    // The child entry is copied, while the document is shared and kept alive by the added
    // reference.
    CFileDataReference(XDocument *doc, const XChild &child) : m_pDoc(doc), m_Child(child) { doc->AddRef(); }
    HRESULT QueryInterface(REFIID riid, void **ppv) override { return HandOut(riid, ppv, IID_IDirectXFileDataReference, &IID_IDirectXFileObject); }
    HRESULT GetName(LPSTR buf, DWORD *pLen) override { return CopyName(m_Child.refName, buf, pLen); }
    HRESULT GetId(GUID *pId) override {
        if (!pId) return DXFILEERR_BADVALUE;
        *pId = m_Child.refId;
        return DXFILE_OK;
    }
    HRESULT Resolve(IDirectXFileData **ppData) override;

private:
    ~CFileDataReference() override { m_pDoc->Release(); }
    XDocument *m_pDoc;  // holds a reference
    XChild m_Child;
};

// A view of one node, stored as an index into the document. Several objects may view the same
// node, and each has its own position among the children.
class CFileData final : public CCounted<IDirectXFileData> {
public:
    CFileData(XDocument *doc, uint32_t node) : m_pDoc(doc), m_uNode(node) { doc->AddRef(); }
    HRESULT QueryInterface(REFIID riid, void **ppv) override { return HandOut(riid, ppv, IID_IDirectXFileData, &IID_IDirectXFileObject); }
    HRESULT GetName(LPSTR buf, DWORD *pLen) override { return CopyName(Node().name, buf, pLen); }
    HRESULT GetId(GUID *pId) override {
        if (!pId) return DXFILEERR_BADVALUE;
        *pId = Node().id;
        return DXFILE_OK;
    }
    // A null member asks for the whole data block; a name narrows it to that member's range. The
    // pointer leads into the document's data and is not a copy, so the caller must keep an object
    // that holds the document and must not free the pointer.
    HRESULT GetData(LPCSTR member, DWORD *pSize, void **ppData) override {
        if (!pSize || !ppData) return DXFILEERR_BADVALUE;
        const XNode &n = Node();
        size_t offset = 0, size = n.dataSize;
        // offset and size already describe the whole block, so they are right as they stand when
        // no member is named.
        if (member && !m_pDoc->MemberRange(n, member, offset, size)) return DXFILEERR_NOTFOUND;
        *pSize = DWORD(size);
        *ppData = const_cast<BYTE *>(m_pDoc->Data(n) + offset);
        return DXFILE_OK;
    }
    // Gives the address of the template's own GUID, so there is nothing for the caller to free.
    HRESULT GetType(const GUID **ppGuid) override {
        if (!ppGuid) return DXFILEERR_BADVALUE;
        *ppGuid = &Node().type->guid;
        return DXFILE_OK;
    }
    // Hands out the children once, in file order, with no way back to the start. To walk them
    // again a caller needs a new object for the same node, which starts at the first child.
    HRESULT GetNextObject(IDirectXFileObject **ppChild) override {
        if (!ppChild) return DXFILEERR_BADVALUE;
        *ppChild = nullptr;
        const XNode &n = Node();
        if (m_uCursor >= n.children.size()) return DXFILEERR_NOMOREOBJECTS;
        const XChild &c = n.children[m_uCursor++];
        // A reference is passed on unresolved, so the caller has to query which of the two kinds
        // it was given.
        if (c.reference) *ppChild = new (std::nothrow) CFileDataReference(m_pDoc, c);
        else *ppChild = new (std::nothrow) CFileData(m_pDoc, c.node);
        return *ppChild ? DXFILE_OK : DXFILEERR_BADALLOC;
    }

private:
    ~CFileData() override { m_pDoc->Release(); }
    // Looked up on each call rather than kept as a pointer, since the index is all this object
    // stores.
    const XNode &Node() const { return m_pDoc->Node(m_uNode); }
    XDocument *m_pDoc;  // holds a reference
    uint32_t m_uNode;
    size_t m_uCursor = 0;  // next child for GetNextObject
};

// A new data object for node of doc in *ppData.
HRESULT NewData(XDocument *doc, uint32_t node, IDirectXFileData **ppData) {
    *ppData = new (std::nothrow) CFileData(doc, node);
    return *ppData ? DXFILE_OK : DXFILEERR_BADALLOC;
}

// The name is tried first, and the id only if there is no name or it is not found. With neither
// giving a node the result is a bad reference and *ppData stays null.
HRESULT CFileDataReference::Resolve(IDirectXFileData **ppData) {
    if (!ppData) return DXFILEERR_BADVALUE;
    *ppData = nullptr;
    int node = m_Child.refName.empty() ? -1 : m_pDoc->FindByName(m_Child.refName);
    if (node < 0 && m_Child.hasRefId) node = m_pDoc->FindById(m_Child.refId);
    if (node < 0) return DXFILEERR_BADDATAREFERENCE;
    // Each call makes a new data object, so its walk over the children starts from the first.
    return NewData(m_pDoc, uint32_t(node), ppData);
}

class CFileEnumObject final : public CCounted<IDirectXFileEnumObject> {
public:
    // Unlike the data and reference objects there is no AddRef here, so the creator must not
    // release doc once this object exists.
    explicit CFileEnumObject(XDocument *doc) : m_pDoc(doc) {}  // takes over the reference
    HRESULT QueryInterface(REFIID riid, void **ppv) override { return HandOut(riid, ppv, IID_IDirectXFileEnumObject); }
    // Steps through the top-level objects only; nested ones are reached through GetNextObject on
    // their parents.
    HRESULT GetNextDataObject(IDirectXFileData **ppData) override {
        if (!ppData) return DXFILEERR_BADVALUE;
        *ppData = nullptr;
        if (m_uCursor >= m_pDoc->TopLevel().size()) return DXFILEERR_NOMOREOBJECTS;
        return NewData(m_pDoc, m_pDoc->TopLevel()[m_uCursor++], ppData);
    }
    // The search leaves m_uCursor alone, so it can be mixed freely with GetNextDataObject.
    HRESULT GetDataObjectByName(LPCSTR name, IDirectXFileData **ppData) override {
        if (!ppData || !name) return DXFILEERR_BADVALUE;
        *ppData = nullptr;
        const int node = m_pDoc->FindByName(name);
        if (node < 0) return DXFILEERR_NOTFOUND;
        return NewData(m_pDoc, uint32_t(node), ppData);
    }

private:
    ~CFileEnumObject() override { m_pDoc->Release(); }
    XDocument *m_pDoc;  // holds a reference
    size_t m_uCursor = 0;
};

// The standard and skinning templates, parsed once; every reader starts from a copy.
const XRegistry &KnownTemplates(HRESULT &hr) {
    // Has to be a static declared before known, because the initialiser of known writes to it.
    // That initialiser runs once, and later calls report the stored result, a failure included.
    static HRESULT result = S_OK;
    static const XRegistry known = [] {
        XRegistry r;
        std::string error;
        result = r.Parse(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES, error);
        // The skinning templates are added only if the standard ones parsed, so result keeps the
        // first error.
        if (SUCCEEDED(result)) result = r.Parse(g_SkinTemplates, std::strlen(g_SkinTemplates), error);
        return r;
    }();
    hr = result;
    return known;
}

class CDirectXFile final : public CCounted<IDirectXFile> {
public:
    // Must succeed before the object is handed out. The registry is copied, so templates
    // registered with one reader do not show up in another.
    HRESULT Init() {
        HRESULT hr;
        m_Registry = KnownTemplates(hr);
        return hr;
    }
    HRESULT QueryInterface(REFIID riid, void **ppv) override { return HandOut(riid, ppv, IID_IDirectXFile); }
    HRESULT CreateEnumObject(LPVOID source, DXFILELOADOPTIONS options, IDirectXFileEnumObject **ppEnum) override {
        if (!ppEnum) return DXFILEERR_BADVALUE;
        *ppEnum = nullptr;
        // Cleared at the start so that the error text is about the latest call only.
        m_Error.clear();
        // The low four bits select where the data comes from; higher bits are not looked at.
        if ((options & 0xf) != DXFILELOAD_FROMMEMORY) {
            m_Error = "only data in memory is read";
            return DXFILEERR_BADVALUE;
        }
        const DXFILELOADMEMORY *mem = static_cast<const DXFILELOADMEMORY *>(source);
        // A null pointer is accepted only together with a size of zero, which leaves the parser to
        // judge the empty input.
        if (!mem || (!mem->lpMemory && mem->dSize)) {
            m_Error = "no memory to read";
            return DXFILEERR_BADVALUE;
        }
        XDocument *doc = new (std::nothrow) XDocument();
        if (!doc) return DXFILEERR_BADALLOC;
        HRESULT hr;
        try {
            // Parsing uses this reader's own registry, so templates a file relies on must be
            // registered before this call.
            hr = doc->Parse(static_cast<const char *>(mem->lpMemory), mem->dSize, m_Registry, m_Error);
        } catch (const std::bad_alloc &) {
            m_Error = "out of memory";
            // The exception is turned into a code here, so that it does not cross the interface
            // and the release of doc below still takes place.
            hr = DXFILEERR_BADALLOC;
        }
        if (FAILED(hr)) {
            doc->Release();
            return hr;
        }
        *ppEnum = new (std::nothrow) CFileEnumObject(doc);
        // The enumerator would have taken over the reference to doc; as there is none, it has to
        // be dropped here.
        if (!*ppEnum) {
            doc->Release();
            return DXFILEERR_BADALLOC;
        }
        return DXFILE_OK;
    }
    HRESULT RegisterTemplates(LPVOID data, DWORD size) override {
        m_Error.clear();
        if (!data) return DXFILEERR_BADVALUE;
        try {
            // Adds to the templates the reader already has, and affects files opened afterwards.
            return m_Registry.Parse(static_cast<const char *>(data), size, m_Error);
        } catch (const std::bad_alloc &) {
            m_Error = "out of memory";
            return DXFILEERR_BADALLOC;
        }
    }
    // The text is the reader's own storage. The pointer is good until the next CreateEnumObject or
    // RegisterTemplates, both of which change the string, or until the reader is released.
    const char *GetLastErrorText() override { return m_Error.c_str(); }

private:
    ~CDirectXFile() override = default;
    XRegistry m_Registry;
    std::string m_Error;
};

}  // namespace

HRESULT DirectXFileCreate(IDirectXFile **ppFile) {
    if (!ppFile) return DXFILEERR_BADVALUE;
    *ppFile = nullptr;
    CDirectXFile *f = new (std::nothrow) CDirectXFile();
    if (!f) return DXFILEERR_BADALLOC;
    const HRESULT hr = f->Init();
    if (FAILED(hr)) {
        // Release and not delete, as the destructor is private; the count is still 1, so this
        // destroys the object.
        f->Release();
        return hr;
    }
    *ppFile = f;
    return DXFILE_OK;
}
