// Temporary files and plain file writing over POSIX: private 0700 folders from mkdtemp, names
// from mkstemps, descriptors behind a table of handles so that no outside value is trusted.
#include "platform/win32/winfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two sets carry the state between calls, both guarded by one mutex. Opening a file enters its
// descriptor in the first, and writing or closing accepts a handle only while its descriptor is
// there. Making a temporary file enters its new folder in the second, so that deleting the file
// can remove that folder too.
std::mutex g_FileLock;
std::set<int> g_OpenFiles;               // descriptors handed out by CreateFileA
std::set<std::string> g_PrivateFolders;  // folders made by GetTempFileNameA, not yet removed

// The offset keeps descriptor 0 from becoming a null handle: descriptor 3 is handle 4.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(intptr_t(fd) + 1); }

// The caller must hold g_FileLock. The range is checked before narrowing to int, so a huge value
// cannot wrap onto an open descriptor.
int DescriptorOf(HANDLE handle) {
    const intptr_t value = reinterpret_cast<intptr_t>(handle) - 1;
    if (value < 0 || value > 1 << 30) return -1;
    return g_OpenFiles.count(int(value)) ? int(value) : -1;
}

}  // namespace

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
    const char *dir = std::getenv("TMPDIR");
    std::string path = dir && *dir == '/' ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    // Success returns the length without the terminator, failure the size needed with it: "/tmp/"
    // gives 5 with room for 6 bytes, otherwise 6 with the buffer untouched.
    if (path.size() + 1 > bufferLength || !buffer) return DWORD(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (!pathName || !*pathName || !tempFileName || unique != 0) return 0;
    std::string folder = pathName;
    if (folder.back() != '/') folder += '/';
    folder += "ormindale-XXXXXX";
    // Fills in the X's in place, so the file name can only be built after this.
    if (!mkdtemp(folder.data())) return 0;  // mode 0700
    std::string name = folder + "/" + (prefix ? std::string(prefix).substr(0, 16) : std::string()) + "XXXXXX.tmp";
    // The search starts just past the separator, so it finds only a slash brought in by the
    // prefix. The folder already exists here and must be removed on each failure.
    if (name.size() + 1 > MAX_PATH || name.find('/', folder.size() + 1) != std::string::npos) {
        rmdir(folder.c_str());
        return 0;
    }
    // The 4 is the length of ".tmp", which follows the X's. The empty file stays on disk, so
    // CREATE_NEW on this name fails while CREATE_ALWAYS works.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        rmdir(folder.c_str());
        return 0;
    }
    close(fd);
    {
        std::lock_guard<std::mutex> lock(g_FileLock);
        g_PrivateFolders.insert(folder);
    }
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return 1;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, void *, DWORD disposition, DWORD, HANDLE) {
    if (!fileName || !*fileName) return INVALID_HANDLE_VALUE;
    // The open fails if the last path component is a symbolic link, and the descriptor is not
    // inherited across exec.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    if ((access & GENERIC_WRITE) && (access & GENERIC_READ)) flags |= O_RDWR;
    else if (access & GENERIC_WRITE) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    switch (disposition) {
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case OPEN_EXISTING: break;
    default: return INVALID_HANDLE_VALUE;
    }
    const int fd = open(fileName, flags, 0600);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    std::lock_guard<std::mutex> lock(g_FileLock);
    g_OpenFiles.insert(fd);
    return HandleOf(fd);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, void *) {
    if (bytesWritten) *bytesWritten = 0;
    int fd;
    {
        std::lock_guard<std::mutex> lock(g_FileLock);
        fd = DescriptorOf(file);
    }
    if (fd < 0 || (!buffer && bytesToWrite)) return FALSE;
    const char *p = static_cast<const char *>(buffer);
    DWORD done = 0;
    // A write may take only part of the data: if 4096 of 10000 bytes go out, the next round starts
    // at p + 4096. An interrupted call is repeated; any other failure ends the loop, and the
    // partial count is still reported with FALSE.
    while (done < bytesToWrite) {
        const ssize_t n = write(fd, p + done, bytesToWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += DWORD(n);
    }
    if (bytesWritten) *bytesWritten = done;
    return done == bytesToWrite;
}

BOOL CloseHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_FileLock);
    const int fd = DescriptorOf(handle);
    if (fd < 0) return FALSE;
    // The entry goes even if close reports an error, so the handle cannot be used again.
    g_OpenFiles.erase(fd);
    return close(fd) == 0;
}

BOOL DeleteFileA(LPCSTR fileName) {
    if (!fileName || !*fileName) return FALSE;
    const bool removed = unlink(fileName) == 0;
    std::string folder = fileName;
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos) {
        folder.resize(slash);
        std::lock_guard<std::mutex> lock(g_FileLock);
        // Tried even when unlink failed, so a file already gone still frees its folder. The path
        // must be spelled as GetTempFileNameA returned it. A folder that is not empty stays
        // registered for a later attempt, and the result reflects the file alone.
        if (g_PrivateFolders.count(folder) && rmdir(folder.c_str()) == 0) g_PrivateFolders.erase(folder);
    }
    return removed;
}
