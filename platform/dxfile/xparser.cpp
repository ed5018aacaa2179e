// A one-pass parser of .x text: template declarations, data objects with nested objects and
// references, member values packed little-endian as the template lays them out.
// Separators (',' and ';') between values are not significant: the template says what comes next.
#include "platform/dxfile/xparser.h"

#include <charconv>
#include <cstring>
#include <new>

namespace {

// Turns .x text into a document of nodes whose values lie in one shared byte arena, and later
// finds single members in those bytes again. XRegistry::Parse and XDocument::Parse each run an
// XParser over the text; it moves one cursor forward and reports the first failure with its line.
// An object's values are written first and its children after them, so a node's bytes are
// contiguous. Nodes are linked by index and located by offset, because both vectors may move while
// they grow. Nothing records where members lie, so MemberRange walks the bytes by the same
// counting rules that Members used to write them.
constexpr int kMaxDepth = 64;  // nesting of data objects

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Signed and unsigned words share a kind, since only the width matters for packing. The table is
// searched before the registry, so a template that carries one of these names cannot be used as a
// member type.
struct Primitive { const char *word; XKind kind; };
const Primitive kPrimitives[] = {
    {"WORD", XKind::Word},     {"SWORD", XKind::Word},    {"DWORD", XKind::Dword},   {"SDWORD", XKind::Dword},
    {"FLOAT", XKind::Float},   {"DOUBLE", XKind::Double}, {"CHAR", XKind::Char},     {"UCHAR", XKind::Byte},
    {"BYTE", XKind::Byte},     {"STRING", XKind::String}, {"CSTRING", XKind::String}, {"ULONGLONG", XKind::Qword},
};

// STRING takes the size of a pointer, so packed layouts differ between 32-bit and 64-bit builds. A
// nested template has no size of its own here, because it can hold arrays whose length is in the
// data.
size_t KindSize(XKind k) {
    switch (k) {
    case XKind::Word: return 2;
    case XKind::Dword: case XKind::Float: return 4;
    case XKind::Double: case XKind::Qword: return 8;
    case XKind::Char: case XKind::Byte: return 1;
    case XKind::String: return sizeof(char *);
    case XKind::Template: return 0;
    }
    return 0;
}

// The kinds that may serve as the size of an array.
bool IsInteger(XKind k) {
    return k == XKind::Word || k == XKind::Dword || k == XKind::Char || k == XKind::Byte || k == XKind::Qword;
}

// True when a value of the template takes at least one token of text.
bool HasValues(const XTemplate &t) {
    for (const XMember &m : t.members)
        if (m.kind != XKind::Template || HasValues(*m.type)) return true;
    return false;
}

}  // namespace

// The tokenizer and the grammar; writes into a document or a registry.
class XParser {
public:
    // Keeps pointers into the caller's text and a reference to its error string, so both must
    // outlive the parser. Names and strings are copied out, so the text is not needed once parsing
    // is done.
    XParser(const char *data, size_t size, std::string &error) : m_p(data), m_end(data + size), m_Error(error) {}

    HRESULT Header();
    HRESULT Document(XDocument &doc);
    HRESULT Templates(XRegistry &reg);

private:
    // The line is the one where the cursor stands when the failure is noticed. Handing hr back
    // lets a caller report and return in one statement; the error string is not touched on
    // success.
    HRESULT Fail(HRESULT hr, const std::string &what) {
        m_Error = "line " + std::to_string(m_uLine) + ": " + what;
        return hr;
    }
    void SkipSpace();
    // Takes any run of separators mixed with space and comments, so "1;;,2" reads as two values.
    // Template declarations do not use it, as there the ';' after a member is required.
    void SkipSeparators() {
        for (;;) {
            SkipSpace();
            if (m_p < m_end && (*m_p == ',' || *m_p == ';')) ++m_p;
            else return;
        }
    }
    bool AtEnd() { return m_p >= m_end; }
    // Gives '\0' at the end of the text, which the grammar takes as end of file, so callers can
    // test a character without a bounds check.
    char Peek() const { return m_p < m_end ? *m_p : '\0'; }
    std::string Name();
    bool Guid(GUID &g);
    HRESULT Template(XRegistry &reg);
    HRESULT Object(XDocument &doc, int depth, uint32_t &index);
    HRESULT Members(XDocument &doc, const XTemplate &t, int depth);
    HRESULT Value(XDocument &doc, const XMember &m, int depth, uint64_t *intValue);
    HRESULT Reference(XChild &child);
    // Quotes at most 12 characters and stops at a line break, to keep the message on one line.
    std::string Near() const {
        if (m_p >= m_end) return "end of file";
        std::string s(m_p, m_p + std::min<size_t>(12, size_t(m_end - m_p)));
        for (char &c : s)
            if (c == '\n' || c == '\r') { s.resize(size_t(&c - s.data())); break; }
        return "'" + s + "'";
    }

    const char *m_p, *m_end;
    std::string &m_Error;
    uint32_t m_uLine = 1;
};

void XParser::SkipSpace() {
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '\n') { ++m_uLine; ++m_p; }
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') ++m_p;
        else if (c == '#' || (c == '/' && m_p + 1 < m_end && m_p[1] == '/')) {
            while (m_p < m_end && *m_p != '\n') ++m_p;
        } else return;
    }
}

// Returns an empty string and leaves the cursor alone when no name character is there; callers use
// that as their error test. A digit may come first, so an object can be named 01_arm, although a
// type name that opens an object has to pass IsNameStart.
std::string XParser::Name() {
    const char *s = m_p;
    if (m_p < m_end && IsNameChar(*m_p)) ++m_p;
    while (m_p < m_end && IsNameChar(*m_p)) ++m_p;
    return std::string(s, m_p);
}

bool XParser::Guid(GUID &g) {
    // <XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX>
    if (m_end - m_p < 38 || *m_p != '<') return false;
    const char *s = m_p + 1;
    auto hex = [&](int digits, uint64_t &out) {
        out = 0;
        for (int i = 0; i < digits; ++i, ++s) {
            const char c = *s;
            int v;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            else return false;
            out = out * 16 + uint64_t(v);
        }
        return true;
    };
    uint64_t a, b, c, d, e;
    if (!hex(8, a) || *s++ != '-' || !hex(4, b) || *s++ != '-' || !hex(4, c) || *s++ != '-' || !hex(4, d) ||
        *s++ != '-' || !hex(12, e) || *s++ != '>')
        return false;
    g.Data1 = DWORD(a);
    g.Data2 = WORD(b);
    g.Data3 = WORD(c);
    g.Data4[0] = BYTE(d >> 8);
    g.Data4[1] = BYTE(d);
    // The last 12 digits are 48 bits, taken from the top byte down with shifts of 40, 32 and so on
    // to 0. The cursor moves only after the whole id has matched.
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = BYTE(e >> (40 - 8 * i));
    m_p = s;
    return true;
}

// The 16 bytes are four groups of four: in "xof 0302txt 0032" the format starts at byte 8 and the
// float size at byte 12. Both float sizes parse alike, because in text the width of a number comes
// from its member's FLOAT or DOUBLE type.
HRESULT XParser::Header() {
    if (m_end - m_p < 16 || std::memcmp(m_p, "xof ", 4) != 0) return Fail(DXFILEERR_BADFILETYPE, "not .x data (no \"xof \" header)");
    const char *fmt = m_p + 8;
    if (std::memcmp(fmt, "txt ", 4) != 0) {
        if (std::memcmp(fmt, "bin ", 4) == 0 || std::memcmp(fmt, "tzip", 4) == 0 || std::memcmp(fmt, "bzip", 4) == 0)
            return Fail(DXFILEERR_BADFILETYPE, "binary and compressed .x data are not read, only text");
        return Fail(DXFILEERR_BADFILETYPE, "unknown .x format '" + std::string(fmt, 4) + "'");
    }
    if (std::memcmp(m_p + 12, "0032", 4) != 0 && std::memcmp(m_p + 12, "0064", 4) != 0)
        return Fail(DXFILEERR_BADFILEFLOATSIZE, "float size must be 0032 or 0064");
    m_p += 16;
    return S_OK;
}

HRESULT XParser::Template(XRegistry &reg) {
    // After the word "template".
    SkipSpace();
    auto t = std::make_shared<XTemplate>();
    t->name = Name();
    if (t->name.empty()) return Fail(DXFILEERR_PARSEERROR, "template without a name near " + Near());
    SkipSpace();
    if (Peek() != '{') return Fail(DXFILEERR_PARSEERROR, "expected '{' after template " + t->name);
    ++m_p;
    SkipSpace();
    if (!Guid(t->guid)) return Fail(DXFILEERR_PARSEERROR, "template " + t->name + " needs a <GUID>");
    for (;;) {
        SkipSpace();
        const char c = Peek();
        if (c == '}') { ++m_p; break; }
        if (c == '\0') return Fail(DXFILEERR_PARSEERROR, "end of file inside template " + t->name);
        if (c == '[') {  // open or restricted: children are not checked against the list
            // This loop passes over newlines without SkipSpace, so it has to count them itself or
            // later errors would name the wrong line.
            while (m_p < m_end && *m_p != ']') { if (*m_p == '\n') ++m_uLine; ++m_p; }
            if (m_p >= m_end) return Fail(DXFILEERR_PARSEERROR, "unclosed '[' in template " + t->name);
            ++m_p;
            continue;
        }
        std::string word = Name();
        if (word.empty()) return Fail(DXFILEERR_PARSEERROR, "unexpected " + Near() + " in template " + t->name);
        XMember m;
        const bool isArray = word == "array";
        if (isArray) {
            SkipSpace();
            word = Name();
        }
        bool found = false;
        for (const Primitive &p : kPrimitives)
            if (word == p.word) { m.kind = p.kind; found = true; break; }
        if (!found) {
            m.type = reg.Find(word);
            if (!m.type) return Fail(DXFILEERR_NOTEMPLATE, "unknown member type '" + word + "' in template " + t->name);
            m.kind = XKind::Template;
        }
        SkipSpace();
        m.name = Name();
        SkipSpace();
        // Several dimensions may follow one another, and they are accepted without the word
        // "array" too. A size is either a number or the name of a member already read in this same
        // template; that member must be a single integer, because its value has to be known before
        // the array is reached in the data.
        while (Peek() == '[') {
            ++m_p;
            SkipSpace();
            XDim d;
            if (Peek() >= '0' && Peek() <= '9') {
                const auto r = std::from_chars(m_p, m_end, d.fixed);
                if (r.ec != std::errc()) return Fail(DXFILEERR_BADARRAYSIZE, "bad array size in template " + t->name);
                m_p = r.ptr;
            } else {
                const std::string ref = Name();
                for (size_t i = 0; i < t->members.size(); ++i)
                    if (t->members[i].name == ref && t->members[i].dims.empty() && IsInteger(t->members[i].kind))
                        d.member = int(i);
                if (d.member < 0)
                    return Fail(DXFILEERR_BADARRAYSIZE, "array size '" + ref + "' is not an earlier integer member of " + t->name);
            }
            SkipSpace();
            if (Peek() != ']') return Fail(DXFILEERR_PARSEERROR, "expected ']' in template " + t->name);
            ++m_p;
            SkipSpace();
            m.dims.push_back(d);
        }
        if (isArray && m.dims.empty()) return Fail(DXFILEERR_BADARRAYSIZE, "array without a size in template " + t->name);
        if (Peek() != ';') return Fail(DXFILEERR_PARSEERROR, "expected ';' after member '" + m.name + "' of " + t->name);
        ++m_p;
        t->members.push_back(std::move(m));
    }
    // Added only when complete, so a failed declaration leaves no half-built template behind. A
    // member whose type is the template's own name finds an earlier template of that name or
    // fails.
    reg.Add(std::move(t));
    return S_OK;
}

HRESULT XParser::Templates(XRegistry &reg) {
    HRESULT hr = Header();
    if (FAILED(hr)) return hr;
    for (;;) {
        SkipSeparators();
        if (AtEnd()) return S_OK;
        const std::string word = Name();
        if (word != "template") return Fail(DXFILEERR_PARSEERROR, "only templates may be registered, found " + (word.empty() ? Near() : word));
        hr = Template(reg);
        if (FAILED(hr)) return hr;
    }
}

// Templates and objects may alternate, but a template has to come before the first object that
// uses it. The Header block found in many files gets no special treatment: it becomes a top-level
// object like the others.
HRESULT XParser::Document(XDocument &doc) {
    HRESULT hr = Header();
    if (FAILED(hr)) return hr;
    // A guess at the packed size, to save reallocations; the arena still grows when the guess is
    // too low.
    doc.m_Arena.reserve(size_t(m_end - m_p) / 2);
    for (;;) {
        SkipSeparators();
        if (AtEnd()) return S_OK;
        if (!IsNameStart(Peek())) return Fail(DXFILEERR_PARSEERROR, "expected a template or a data object, found " + Near());
        const char *save = m_p;
        const std::string word = Name();
        if (word == "template") {
            hr = Template(doc.m_Registry);
            if (FAILED(hr)) return hr;
            continue;
        }
        // Object reads the type name itself, so the cursor goes back. A name cannot contain a
        // newline, so the line count needs no correction.
        m_p = save;
        uint32_t index = 0;
        hr = Object(doc, 0, index);
        if (FAILED(hr)) return hr;
        doc.m_TopLevel.push_back(index);
    }
}

// Only records the name or id. The target is not looked up here, so a reference may point to an
// object further down the text, and a missing target is not a parse error.
HRESULT XParser::Reference(XChild &child) {
    // After the '{' of a reference: { name }, { name <guid> } or { <guid> }.
    child.reference = true;
    SkipSpace();
    if (Peek() != '<') {
        child.refName = Name();
        if (child.refName.empty()) return Fail(DXFILEERR_PARSEERROR, "expected a name in a data reference, found " + Near());
        SkipSpace();
    }
    if (Peek() == '<') {
        if (!Guid(child.refId)) return Fail(DXFILEERR_PARSEERROR, "bad <GUID> in a data reference");
        child.hasRefId = true;
        SkipSpace();
    }
    if (Peek() != '}') return Fail(DXFILEERR_PARSEERROR, "expected '}' to close a data reference, found " + Near());
    ++m_p;
    return S_OK;
}

HRESULT XParser::Object(XDocument &doc, int depth, uint32_t &index) {
    // Limits the recursion, and so the stack, for deeply nested text. Top-level objects have depth
    // 0, so depth 64 is still read and 65 is refused.
    if (depth > kMaxDepth) return Fail(DXFILEERR_PARSEERROR, "data objects nested too deeply");
    // Kept for the messages below: with a missing '}' the end of the file says little, while the
    // line of the opening does.
    const uint32_t openLine = m_uLine;
    const std::string typeName = Name();
    const XTemplate *t = doc.m_Registry.Find(typeName);
    if (!t) return Fail(DXFILEERR_NOTEMPLATE, "unknown template '" + typeName + "'");
    XNode node;
    node.type = t;
    SkipSpace();
    // The name and the id are both optional but come in this order: Frame {, Frame Hip {, or Frame
    // Hip <id> {.
    if (Peek() != '{' && Peek() != '<') {
        node.name = Name();
        if (node.name.empty()) return Fail(DXFILEERR_PARSEERROR, "expected '{' after " + typeName + ", found " + Near());
        SkipSpace();
    }
    if (Peek() == '<') {
        if (!Guid(node.id)) return Fail(DXFILEERR_PARSEERROR, "bad <GUID> of a " + typeName + " object");
        SkipSpace();
    }
    if (Peek() != '{') return Fail(DXFILEERR_PARSEERROR, "expected '{' to open " + typeName + ", found " + Near());
    ++m_p;
    try {
        index = uint32_t(doc.m_Nodes.size());
        // try_emplace keeps an existing entry, so of several objects with one name the first in
        // the text is found. Nested objects are entered as well as top-level ones.
        if (!node.name.empty()) doc.m_ByName.try_emplace(node.name, index);
        // Rounds the start up to a multiple of 8: after a Material of 44 bytes the next object
        // starts at (44 + 7) & ~7 = 48. Inside an object the members are packed without padding.
        node.dataOffset = (doc.m_Arena.size() + 7) & ~size_t(7);
        doc.m_Arena.resize(node.dataOffset);
        // The node goes in before its children are read, so a parent's index is lower than theirs.
        // From here on it has to be reached through the index, since a nested object can make the
        // vector reallocate.
        doc.m_Nodes.push_back(std::move(node));
        HRESULT hr = Members(doc, *t, depth);
        if (FAILED(hr)) return hr;
        // Measured before the children are read, because they append their own values to the same
        // arena.
        doc.m_Nodes[index].dataSize = doc.m_Arena.size() - doc.m_Nodes[index].dataOffset;
        for (;;) {
            SkipSeparators();
            const char c = Peek();
            if (c == '}') { ++m_p; return S_OK; }
            XChild child;
            if (c == '{') {
                ++m_p;
                hr = Reference(child);
            } else if (IsNameStart(c)) {
                hr = Object(doc, depth + 1, child.node);
            } else if (c == '\0') {
                return Fail(DXFILEERR_PARSEERROR, "end of file inside " + typeName + " opened at line " + std::to_string(openLine));
            } else {
                return Fail(DXFILEERR_PARSEERROR, "unexpected " + Near() + " inside " + typeName + " opened at line " + std::to_string(openLine));
            }
            if (FAILED(hr)) return hr;
            doc.m_Nodes[index].children.push_back(std::move(child));
        }
    } catch (const std::bad_alloc &) {
        return Fail(DXFILEERR_BADALLOC, "out of memory");
    }
}

// Writes the values of one template in member order and remembers single integers as possible
// array sizes. A nested template gets its own set through the recursion, so the count in each
// MeshFace does not disturb nFaces of the Mesh around it.
HRESULT XParser::Members(XDocument &doc, const XTemplate &t, int depth) {
    uint64_t values[32];
    const size_t n = t.members.size();
    for (size_t i = 0; i < n; ++i) {
        const XMember &m = t.members[i];
        uint64_t *slot = i < 32 ? &values[i] : nullptr;
        if (m.dims.empty()) {
            const HRESULT hr = Value(doc, m, depth, slot);
            if (FAILED(hr)) return hr;
            continue;
        }
        uint64_t count = 1;
        // Dimensions multiply: [2][3] reads six values in the order of the text.
        for (const XDim &d : m.dims) {
            const uint64_t dim = d.member >= 0 ? (d.member < 32 ? values[d.member] : 0) : d.fixed;
            count *= dim;
            // A plain value needs at least one character, so a larger count cannot be met by the
            // remaining text. Refusing it here names the array at fault before the arena starts to
            // grow. A count written as -1 in a DWORD arrives as 4294967295 and is caught this way.
            if (count > uint64_t(m_end - m_p) + 1 && (m.kind != XKind::Template || HasValues(*m.type)))
                return Fail(DXFILEERR_BADARRAYSIZE, "array '" + m.name + "' of " + t.name + " claims " + std::to_string(dim) +
                                                        " values, more than the rest of the file holds");
        }
        // Elements without values add no bytes, and their count was exempt from the check above,
        // so looping over them could take billions of empty turns.
        if (m.kind == XKind::Template && !HasValues(*m.type)) continue;
        for (uint64_t k = 0; k < count; ++k) {
            const HRESULT hr = Value(doc, m, depth, nullptr);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

HRESULT XParser::Value(XDocument &doc, const XMember &m, int depth, uint64_t *intValue) {
    if (m.kind == XKind::Template) return Members(doc, *m.type, depth);
    SkipSeparators();
    std::vector<BYTE> &arena = doc.m_Arena;
    const size_t at = arena.size();
    arena.resize(at + KindSize(m.kind));
    // Taken after the resize, which may move the arena. It stays valid because nothing below grows
    // the arena again.
    BYTE *out = arena.data() + at;
    switch (m.kind) {
    case XKind::Float:
    case XKind::Double: {
        const char *s = m_p;
        // from_chars does not accept a leading '+'. It also fails on a number out of range for the
        // type, so 1e50 is refused for a FLOAT.
        if (s < m_end && *s == '+') ++s;
        double d = 0;
        float f = 0;
        const auto r = m.kind == XKind::Float ? std::from_chars(s, m_end, f) : std::from_chars(s, m_end, d);
        if (r.ec != std::errc() || r.ptr == s)
            return Fail(DXFILEERR_PARSEERROR, "expected a number for '" + m.name + "', found " + Near());
        m_p = r.ptr;
        if (m.kind == XKind::Float) std::memcpy(out, &f, 4);
        else std::memcpy(out, &d, 8);
        break;
    }
    case XKind::String: {
        if (Peek() != '"') return Fail(DXFILEERR_PARSEERROR, "expected a \"string\" for '" + m.name + "', found " + Near());
        const char *s = ++m_p;
        while (m_p < m_end && *m_p != '"') { if (*m_p == '\n') ++m_uLine; ++m_p; }
        if (m_p >= m_end) return Fail(DXFILEERR_PARSEERROR, "unclosed string");
        // The arena stores the address of this copy's characters, so the string must neither move
        // nor change while the document lives. A short string can keep its text inside the object
        // itself, so moving it would break the pointer.
        doc.m_Strings.emplace_back(s, m_p);
        ++m_p;
        const char *text = doc.m_Strings.back().c_str();
        std::memcpy(out, &text, sizeof text);
        break;
    }
    default: {
        const char *s = m_p;
        bool negative = false;
        // The sign is handled by hand because from_chars takes no '-' for an unsigned type.
        // Negation wraps: -1 for a WORD is stored as 0xFFFF and, used as a count, reads as 65535.
        if (s < m_end && (*s == '-' || *s == '+')) negative = *s++ == '-';
        uint64_t v = 0;
        const auto r = std::from_chars(s, m_end, v);
        if (r.ec != std::errc() || r.ptr == s)
            return Fail(DXFILEERR_PARSEERROR, "expected an integer for '" + m.name + "', found " + Near());
        // Without this test "1.5" would be read as 1 and the ".5" left to be taken for the next
        // value.
        if (r.ptr < m_end && (*r.ptr == '.' || *r.ptr == 'e' || *r.ptr == 'E'))
            return Fail(DXFILEERR_PARSEERROR, "expected an integer for '" + m.name + "', found " + Near());
        m_p = r.ptr;
        if (negative) v = uint64_t(0) - v;
        std::memcpy(out, &v, KindSize(m.kind));  // little-endian: the low bytes
        if (intValue) {
            *intValue = 0;
            // Copies only the member's own width into a cleared slot, so the count used now equals
            // the one SkipValue later reads back from the packed bytes.
            std::memcpy(intValue, &v, KindSize(m.kind));
        }
        break;
    }
    }
    return S_OK;
}

const XTemplate *XRegistry::Find(const std::string &name) const {
    const auto it = m_ByName.find(name);
    return it == m_ByName.end() ? nullptr : m_Templates[it->second].get();
}

// A replacement takes over the old slot, so the name index stays right. The old template is kept
// aside because Find hands out plain pointers, and members and nodes that hold one must not be
// left dangling.
void XRegistry::Add(std::shared_ptr<const XTemplate> t) {
    const auto it = m_ByName.find(t->name);
    if (it != m_ByName.end()) {
        m_Replaced.push_back(std::move(m_Templates[it->second]));
        m_Templates[it->second] = std::move(t);
        return;
    }
    m_ByName.emplace(t->name, m_Templates.size());
    m_Templates.push_back(std::move(t));
}

// The copy shares the template objects, so the pointers between them stay valid when it is moved
// back. After a failure the registry is as it was.
HRESULT XRegistry::Parse(const char *data, size_t size, std::string &error) {
    XRegistry scratch = *this;  // all or nothing
    XParser p(data, size, error);
    const HRESULT hr = p.Templates(scratch);
    if (SUCCEEDED(hr)) *this = std::move(scratch);
    return hr;
}

// Works on its own copy of the registry: templates declared in the text stay private to this
// document, and those it took from base live as long as it does. After a failure it holds only
// what was read up to the error.
HRESULT XDocument::Parse(const char *data, size_t size, const XRegistry &base, std::string &error) {
    m_Registry = base;
    XParser p(data, size, error);
    return p.Document(*this);
}

// The count is returned from a local because the object may be gone by then. The document has to
// be created with new.
ULONG XDocument::Release() {
    const ULONG left = --m_uRefs;
    if (left == 0) delete this;
    return left;
}

int XDocument::FindByName(const std::string &name) const {
    const auto it = m_ByName.find(name);
    return it == m_ByName.end() ? -1 : int(it->second);
}

// Scans the nodes in the order they were opened, parents before their children, and returns the
// first match or -1.
int XDocument::FindById(const GUID &id) const {
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (IsEqualGUID(m_Nodes[i].id, id)) return int(i);
    return -1;
}

namespace {

// Walks one value of a member in packed bytes; false when the bytes run out.
bool SkipMembers(const XTemplate &t, const BYTE *base, size_t end, size_t &pos);

// The bounds test comes before the copy, so no bytes beyond end are read. On failure pos stays at
// the value that did not fit.
bool SkipValue(const XMember &m, const BYTE *base, size_t end, size_t &pos, uint64_t *intValue) {
    if (m.kind == XKind::Template) return SkipMembers(*m.type, base, end, pos);
    const size_t n = KindSize(m.kind);
    if (pos + n > end) return false;
    if (intValue) {
        *intValue = 0;
        std::memcpy(intValue, base + pos, n);
    }
    pos += n;
    return true;
}

// Must count exactly as Members does, down to passing over arrays of templates without values; a
// difference would shift the members that follow.
bool SkipMembers(const XTemplate &t, const BYTE *base, size_t end, size_t &pos) {
    uint64_t values[32] = {};
    for (size_t i = 0; i < t.members.size(); ++i) {
        const XMember &m = t.members[i];
        if (m.dims.empty()) {
            if (!SkipValue(m, base, end, pos, i < 32 ? &values[i] : nullptr)) return false;
            continue;
        }
        uint64_t count = 1;
        for (const XDim &d : m.dims) count *= d.member >= 0 ? (d.member < 32 ? values[d.member] : 0) : d.fixed;
        if (m.kind == XKind::Template && !HasValues(*m.type)) continue;
        for (uint64_t k = 0; k < count; ++k)
            if (!SkipValue(m, base, end, pos, nullptr)) return false;
    }
    return true;
}

}  // namespace

// Offsets cannot be taken from the template alone, since arrays vary in length, so the walk starts
// at the first member each time. For a Mesh with 3 vertices, vertices is at offset 4 with 36 bytes
// and nFaces at 40. The offset counts from the start of the node's data, and only the object's own
// members are matched, not those of nested templates. An empty array is found with size 0; an
// unknown name gives false. The name must not be null.
bool XDocument::MemberRange(const XNode &n, const char *member, size_t &offset, size_t &size) const {
    const BYTE *base = Data(n);
    const size_t end = n.dataSize;
    size_t pos = 0;
    uint64_t values[32] = {};
    const XTemplate &t = *n.type;
    for (size_t i = 0; i < t.members.size(); ++i) {
        const XMember &m = t.members[i];
        const size_t start = pos;
        if (m.dims.empty()) {
            if (!SkipValue(m, base, end, pos, i < 32 ? &values[i] : nullptr)) return false;
        } else {
            uint64_t count = 1;
            for (const XDim &d : m.dims) count *= d.member >= 0 ? (d.member < 32 ? values[d.member] : 0) : d.fixed;
            if (!(m.kind == XKind::Template && !HasValues(*m.type)))
                for (uint64_t k = 0; k < count; ++k)
                    if (!SkipValue(m, base, end, pos, nullptr)) return false;
        }
        if (m.name == member) {
            offset = start;
            size = pos - start;
            return true;
        }
    }
    return false;
}
