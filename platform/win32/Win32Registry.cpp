// The registry of the Win32 stand-in: HKEY_CURRENT_USER (and any other hive the file names)
// in one text file in the registry export format. The file is read when a key is opened with
// nothing pending, and written atomically (temporary file, fsync, rename) when a key with
// changes is flushed or closed. A file that does not parse is renamed aside (".broken-<time>")
// before the first write replaces it, so it is never lost.
#include "platform/win32/Win32Internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Keeps a registry in memory and in a text file, behind the Reg* functions at the end. Opening or
// creating a key turns a handle and sub-key into a path, refreshes the key table from the file
// through Load() and hands out a handle that stands for path and access rights. Queries and sets
// then work on the table in memory; a change marks the whole registry dirty, which keeps Load()
// from rereading until Save() has written it. FormatFile() and ParseFile() mirror each other, so a
// change to one format rule needs the same change in the other.
struct Value {
    std::string name;  // empty: the key's default value
    DWORD type = REG_NONE;
    // Raw bytes: a string parsed from quotes carries its terminating zero, and a parsed DWORD is
    // four bytes, lowest first.
    std::vector<BYTE> data;
};

struct Key {
    std::string path;  // "HKEY_CURRENT_USER\Software\..." as first written
    std::vector<Value> values;
};

struct OpenKey {
    // A path and not a pointer to the Key: Load() clears and refills the key table while handles
    // are open, and a pointer into it would dangle.
    std::string path;
    // Rights asked for at opening. They are stored unchecked and tested later: KEY_QUERY_VALUE by
    // queries, KEY_SET_VALUE by sets.
    REGSAM access;
};

std::string Lower(const std::string &s) {
    std::string out = s;
    // tolower() needs a value in the unsigned char range; a plain char above 127 may be negative.
    for (char &c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Registry {
    std::map<std::string, Key> keys;  // by lower-cased path, so names compare without case
    std::map<uintptr_t, OpenKey> open;
    // Counts up without reuse, so a closed handle stays unknown instead of reaching a key opened
    // later.
    uintptr_t nextHandle = 0x1000;
    // One flag for all keys: set by creating a key or setting a value, cleared when Save() has put
    // the file in place.
    bool dirty = false;
    bool loaded = false;
    bool broken = false;  // the file on disk did not parse; keep it aside before writing
};

Registry &R() {
    static Registry registry;
    return registry;
}

std::string FilePath() {
    // Taken as the full file path, with nothing appended. An empty variable counts as unset, here
    // and for the two below.
    if (const char *own = getenv("ORMINDALE_REGISTRY"); own && *own) return own;
    std::string base;
    if (const char *xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
    else if (const char *home = getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else base = "/tmp";
    return base + "/ormindale/registry.reg";
}

bool MakeFolders(const std::string &file) {
    // Starts at 1 to skip a leading '/'. "/a/b/c.reg" makes "/a", then "/a/b"; the last part is
    // the file itself and is left alone.
    for (size_t i = 1; i < file.size(); ++i) {
        if (file[i] != '/') continue;
        const std::string dir = file.substr(0, i);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// ---- reading the export format ----

bool ParseQuoted(const std::string &line, size_t &pos, std::string &out) {
    // Expects pos on the opening quote and leaves it just past the closing one, so the caller can
    // check what follows. A backslash may stand only before a backslash or a quote; before another
    // character, or at the end of the line, it fails the parse.
    if (pos >= line.size() || line[pos] != '"') return false;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= line.size()) return false;
            c = line[pos];
            if (c != '\\' && c != '"') return false;
        }
        out += c;
    }
    return false;
}

bool ParseHexBytes(const std::string &text, std::vector<BYTE> &out) {
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        if (pos >= text.size()) break;
        // Each byte is exactly two hex digits: "0a,1" fails at the lone 1.
        if (pos + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos])) ||
            !std::isxdigit(static_cast<unsigned char>(text[pos + 1])))
            return false;
        out.push_back(BYTE(std::strtoul(text.substr(pos, 2).c_str(), nullptr, 16)));
        pos += 2;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        // A comma is required between bytes but may also end the list, so "01,02," gives two
        // bytes. An empty list gives a value without data.
        if (pos < text.size() && text[pos++] != ',') return false;
    }
    return true;
}

bool ParseValue(const std::string &line, Value &v) {
    size_t pos = 0;
    // ParseFile() skips empty lines, so line[0] exists. '@' leaves the name empty, which marks the
    // default value.
    if (line[0] == '@') {
        pos = 1;
    } else if (!ParseQuoted(line, pos, v.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos++] != '=') return false;
    const std::string rest = line.substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        std::string s;
        size_t p = 0;
        if (!ParseQuoted(rest, p, s) || p != rest.size()) return false;
        v.type = REG_SZ;
        v.data.assign(s.begin(), s.end());
        // The quoted form leaves the terminator out, and queries count it: "Hi" is stored as three
        // bytes.
        v.data.push_back(0);
        return true;
    }
    if (rest.rfind("dword:", 0) == 0) {
        const std::string digits = rest.substr(6);
        if (digits.size() != 8) return false;
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        const DWORD d = DWORD(std::strtoul(digits.c_str(), nullptr, 16));
        v.type = REG_DWORD;
        // Lowest byte first, the layout a caller reads back as a DWORD: "dword:0000010a" becomes
        // 0a 01 00 00.
        v.data = {BYTE(d), BYTE(d >> 8), BYTE(d >> 16), BYTE(d >> 24)};
        return true;
    }
    // Stays npos when no known prefix matches, which makes the last line reject the value.
    size_t hexAt = std::string::npos;
    if (rest.rfind("hex:", 0) == 0) {
        v.type = REG_BINARY;
        hexAt = 4;
    } else if (rest.rfind("hex(", 0) == 0) {
        const size_t close = rest.find("):");
        // Position 4 is where the type number begins, so a closing bracket there means an empty
        // "hex():".
        if (close == std::string::npos || close <= 4) return false;
        char *end = nullptr;
        // The type is itself written in hex: "hex(7):" gives type 7. Anything left over after the
        // number fails the parse.
        v.type = DWORD(std::strtoul(rest.substr(4, close - 4).c_str(), &end, 16));
        if (*end) return false;
        hexAt = close + 2;
    }
    return hexAt != std::string::npos && ParseHexBytes(rest.substr(hexAt), v.data);
}

bool ParseFile(const std::string &text, std::map<std::string, Key> &keys) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end of the text also ends a line, so a last line without a newline is not lost.
        if (i == text.size() || text[i] == '\n') {
            if (!current.empty() && current.back() == '\r') current.pop_back();
            // A hex list may go on over several lines, each but the last ending in '\'.
            if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\') {
                // Drops the '\' and the next line's indent: "hex:01,\" followed by "  02" becomes
                // "hex:01,02". A joined line that again ends in '\' takes the next one too.
                lines.back().pop_back();
                size_t s = current.find_first_not_of(" \t");
                lines.back() += s == std::string::npos ? std::string() : current.substr(s);
            } else {
                lines.push_back(current);
            }
            current.clear();
        } else {
            current += text[i];
        }
    }
    // Points into the map, whose elements stay in place while later sections are added.
    Key *key = nullptr;
    bool header = false;
    for (const std::string &line : lines) {
        if (line.empty() || line[0] == ';') continue;
        // The first line that is neither empty nor a comment must be a known header. A text
        // without such lines passes as a registry without keys.
        if (!header) {
            if (line != "Windows Registry Editor Version 5.00" && line != "REGEDIT4") return false;
            header = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 3) return false;
            const std::string path = line.substr(1, line.size() - 2);
            // Sections whose paths differ only in case merge into one key, which keeps the
            // spelling seen first.
            Key &k = keys[Lower(path)];
            if (k.path.empty()) k.path = path;
            key = &k;
            continue;
        }
        Value v;
        if (!key || !ParseValue(line, v)) return false;
        key->values.push_back(v);
    }
    return true;
}

// ---- writing ----

std::string Quoted(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string FormatFile(const std::map<std::string, Key> &keys) {
    std::string out = "Windows Registry Editor Version 5.00\r\n";
    // Room for the longest pieces, "dword:ffffffff" and "hex(ffffffff):", of 14 characters and a
    // zero each.
    char buf[16];
    for (const auto &[lower, key] : keys) {
        out += "\r\n[" + key.path + "]\r\n";
        for (const Value &v : key.values) {
            out += v.name.empty() ? std::string("@") : Quoted(v.name);
            out += '=';
            // Reading a quoted string adds one zero at its end, so this form suits only data with
            // a single zero, in last place. A line break would split the line in the file. Strings
            // that fail the test go out as hex: the single byte 'A' without a terminator becomes
            // "hex(1):41".
            const bool plainString = v.type == REG_SZ && !v.data.empty() && v.data.back() == 0 &&
                                     std::memchr(v.data.data(), 0, v.data.size() - 1) == nullptr &&
                                     std::find_if(v.data.begin(), v.data.end() - 1, [](BYTE b) { return b == '\r' || b == '\n'; }) == v.data.end() - 1;
            // A DWORD value of another length, which a "hex(4):" line can bring in, falls through
            // to the hex form and keeps its bytes.
            if (v.type == REG_DWORD && v.data.size() == 4) {
                const DWORD d = DWORD(v.data[0]) | DWORD(v.data[1]) << 8 | DWORD(v.data[2]) << 16 | DWORD(v.data[3]) << 24;
                std::snprintf(buf, sizeof buf, "dword:%08x", d);
                out += buf;
            } else if (plainString) {
                out += Quoted(std::string(v.data.begin(), v.data.end() - 1));
            } else {
                if (v.type == REG_BINARY) {
                    out += "hex:";
                } else {
                    std::snprintf(buf, sizeof buf, "hex(%x):", unsigned(v.type));
                    out += buf;
                }
                for (size_t i = 0; i < v.data.size(); ++i) {
                    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
                    out += buf;
                }
            }
            out += "\r\n";
        }
    }
    return out;
}

void Load() {
    Registry &r = R();
    if (r.dirty) return;  // changes of this process come first until written
    // Cleared before the file is opened, so a missing file means an empty registry and not the
    // previous contents.
    r.keys.clear();
    r.broken = false;
    r.loaded = true;
    std::ifstream in(FilePath(), std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsed into a separate map, so the keys read before a syntax error are thrown away with it.
    std::map<std::string, Key> keys;
    if (!ParseFile(text, keys)) {
        r.broken = true;
        std::fprintf(stderr, "registry: %s does not parse; it is kept aside when settings are next written\n",
                     FilePath().c_str());
        return;
    }
    r.keys = std::move(keys);
}

LONG Save() {
    Registry &r = R();
    if (!r.dirty) return ERROR_SUCCESS;
    const std::string path = FilePath();
    if (!MakeFolders(path)) return ERROR_ACCESS_DENIED;
    // This must come before the final rename, which would overwrite the unparsed file. ENOENT is
    // accepted because a file that has gone needs no keeping.
    if (r.broken) {
        const std::string aside = path + ".broken-" + std::to_string(long(std::time(nullptr)));
        if (rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) return ERROR_ACCESS_DENIED;
        std::fprintf(stderr, "registry: the unreadable file was kept as %s\n", aside.c_str());
        r.broken = false;
    }
    const std::string text = FormatFile(r.keys);
    // The temporary file lies in the same folder as the target, since rename() cannot replace a
    // file across file systems.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return ERROR_ACCESS_DENIED;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    // The call stands before "&& ok" so that it runs even after an earlier failure. For close()
    // below, the other order would leak the descriptor.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return ERROR_ACCESS_DENIED;
    }
    const std::string dir = path.substr(0, path.rfind('/'));
    // Syncing the folder makes the rename itself last through a crash. Its result is ignored, as
    // the new file is already in place.
    if (const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    // The error returns above leave the flag set, so the next flush or close tries again.
    r.dirty = false;
    return ERROR_SUCCESS;
}

// The full path of a handle and a sub-key, or empty when the handle is unknown.
std::string PathOf(HKEY key, LPCSTR subKey) {
    std::string base;
    if (key == HKEY_CURRENT_USER) base = "HKEY_CURRENT_USER";
    else if (key == HKEY_LOCAL_MACHINE) base = "HKEY_LOCAL_MACHINE";
    else if (key == HKEY_CLASSES_ROOT) base = "HKEY_CLASSES_ROOT";
    else {
        auto it = R().open.find(reinterpret_cast<uintptr_t>(key));
        if (it == R().open.end()) return {};
        base = it->second.path;
    }
    // Trailing backslashes are cut so that "Software\X\" and "Software\X" reach the same entry. A
    // null or empty sub-key means the key itself.
    if (subKey && *subKey) {
        std::string sub = subKey;
        while (!sub.empty() && sub.back() == '\\') sub.pop_back();
        if (!sub.empty()) base += "\\" + sub;
    }
    return base;
}

bool KeyExists(const std::string &path) {
    const std::string lower = Lower(path);
    if (lower.find('\\') == std::string::npos) return true;  // a hive
    // A key also exists when just a deeper one is listed: "a\b\c" makes "a\b" exist. The added
    // backslash keeps "a\b" from matching "a\bc".
    for (const auto &[k, key] : R().keys)
        if (k == lower || k.rfind(lower + "\\", 0) == 0) return true;
    return false;
}

HKEY NewHandle(const std::string &path, REGSAM access) {
    Registry &r = R();
    const uintptr_t h = r.nextHandle++;
    r.open[h] = OpenKey{path, access};
    return reinterpret_cast<HKEY>(h);
}

// Finds handles made by NewHandle(). PathOf() handles the predefined hives itself, since they have
// no entry here.
OpenKey *Handle(HKEY key) {
    auto it = R().open.find(reinterpret_cast<uintptr_t>(key));
    return it == R().open.end() ? nullptr : &it->second;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const std::string path = PathOf(key, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    Load();
    if (!KeyExists(path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void *, PHKEY result,
                     LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const std::string path = PathOf(key, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    Load();
    const bool existed = KeyExists(path);
    if (!existed) {
        // Enters this key alone; its parents exist through the prefix test in KeyExists(). The
        // file is written at the next flush or close.
        R().keys[Lower(path)].path = path;
        R().dirty = true;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(path, access);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    const OpenKey *k = Handle(key);
    if (!k) return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    auto it = R().keys.find(Lower(k->path));
    if (it == R().keys.end()) return ERROR_FILE_NOT_FOUND;
    const std::string name = valueName ? Lower(valueName) : std::string();
    for (const Value &v : it->second.values) {
        if (Lower(v.name) != name) continue;
        if (type) *type = v.type;
        // Without a size pointer the call just reports that the value exists and, if asked, its
        // type.
        if (!dataSize) return ERROR_SUCCESS;
        const DWORD size = DWORD(v.data.size());
        // Nothing is copied in part: for a 3-byte value and a 2-byte buffer, the size becomes 3
        // and the data stays untouched. With null data the call falls through and returns the size
        // needed.
        if (data && *dataSize < size) {
            *dataSize = size;
            return ERROR_MORE_DATA;
        }
        if (data) std::memcpy(data, v.data.data(), size);
        *dataSize = size;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE *data, DWORD dataSize) {
    const OpenKey *k = Handle(key);
    if (!k) return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && dataSize != 4) return ERROR_INVALID_PARAMETER;
    // The entry may be missing though the handle is valid, as for a key that exists just through
    // its sub-keys. It is then made here and given its path, which FormatFile() writes.
    Key &target = R().keys[Lower(k->path)];
    if (target.path.empty()) target.path = k->path;
    Value v;
    v.name = valueName ? valueName : "";
    v.type = type;
    v.data.assign(data, data + dataSize);
    bool replaced = false;
    // Overwrites in place, so the value keeps its position in the file but takes the new spelling
    // of its name. The loop runs on, so duplicates read from the file are all replaced.
    for (Value &old : target.values)
        if (Lower(old.name) == Lower(v.name)) {
            old = v;
            replaced = true;
        }
    if (!replaced) target.values.push_back(v);
    R().dirty = true;
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    if (!Handle(key)) return ERROR_INVALID_HANDLE;
    return Save();
}

LONG RegCloseKey(HKEY key) {
    if (!Handle(key)) return ERROR_INVALID_HANDLE;
    // Saves pending changes of every key, not just this one. The handle is closed even when saving
    // fails; the result tells the caller, and the changes stay pending.
    const LONG result = Save();
    R().open.erase(reinterpret_cast<uintptr_t>(key));
    return result;
}
