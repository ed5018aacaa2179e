// The .x text parser behind the file reader: template declarations and a parsed document of data
// objects with their packed member bytes. Local to platform/dxfile.
#pragma once
#include "platform/dxfile/dxfile.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct XTemplate;

enum class XKind : uint8_t { Word, Dword, Float, Double, Char, Byte, Qword, String, Template };

// One array dimension: a fixed count, or the value of an earlier member of the same template.
struct XDim {
    uint32_t fixed = 0;
    int member = -1;  // index of the earlier member holding the count, or -1
};

struct XMember {
    XKind kind = XKind::Dword;
    const XTemplate *type = nullptr;  // for XKind::Template; kept alive by the registry
    std::string name;
    std::vector<XDim> dims;           // empty for a single value
};

struct XTemplate {
    std::string name;
    GUID guid{};
    std::vector<XMember> members;
};

// Templates by name; entries are shared so a document keeps the ones it parsed with.
class XRegistry {
public:
    const XTemplate *Find(const std::string &name) const;
    void Add(std::shared_ptr<const XTemplate> t);
    // Parses a block of template declarations ("xof ...txt ..." header, then templates).
    HRESULT Parse(const char *data, size_t size, std::string &error);

private:
    std::vector<std::shared_ptr<const XTemplate>> m_Templates;  // owned, shared with documents
    std::vector<std::shared_ptr<const XTemplate>> m_Replaced;   // kept: parsed objects may use them
    std::unordered_map<std::string, size_t> m_ByName;
};

struct XChild {
    uint32_t node = 0;         // index of a data object, for data children and resolved references
    bool reference = false;
    std::string refName;       // reference by name (may be empty when only an id is given)
    GUID refId{};
    bool hasRefId = false;
};

struct XNode {
    const XTemplate *type = nullptr;
    std::string name;
    GUID id{};
    size_t dataOffset = 0;     // into the document's byte arena
    size_t dataSize = 0;
    std::vector<XChild> children;
};

// A whole parsed file; shared by the enumerator and every object handed out from it.
class XDocument {
public:
    HRESULT Parse(const char *data, size_t size, const XRegistry &base, std::string &error);
    const XNode &Node(uint32_t i) const { return m_Nodes[i]; }
    const BYTE *Data(const XNode &n) const { return m_Arena.data() + n.dataOffset; }
    const std::vector<uint32_t> &TopLevel() const { return m_TopLevel; }
    // The first data object (file order) of that name, else of that id; -1 when none.
    int FindByName(const std::string &name) const;
    int FindById(const GUID &id) const;
    // Offset and size of one top-level member inside the node's packed bytes; false when absent.
    bool MemberRange(const XNode &n, const char *member, size_t &offset, size_t &size) const;

    ULONG AddRef() { return ++m_uRefs; }
    ULONG Release();

private:
    friend class XParser;
    XRegistry m_Registry;                 // base templates plus those the file declares
    std::vector<XNode> m_Nodes;
    std::vector<uint32_t> m_TopLevel;
    std::vector<BYTE> m_Arena;            // packed member bytes of every node
    std::deque<std::string> m_Strings;    // owned texts of STRING members (stable addresses)
    std::unordered_map<std::string, uint32_t> m_ByName;  // first object of each name
    ULONG m_uRefs = 1;
};
