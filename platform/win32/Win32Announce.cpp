// Cross-process notice of open windows, so FindWindowA sees the windows of other instances.
// Each process keeps one file "<pid>" in $ORMINDALE_WINDOW_NOTICES (tests), else in
// $XDG_RUNTIME_DIR/ormindale-windows, else /tmp/ormindale-windows-<uid> (a private 0700 folder): its start time, then one line per
// top-level window, "class<TAB>title". Files of processes that have ended are removed by
// whoever finds them; the start time tells a reused process id from the original.
#include "platform/win32/Win32Internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string NoticeFolder() {
    const char *own = getenv("ORMINDALE_WINDOW_NOTICES");
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    std::string dir = (own && *own) ? std::string(own) : (runtime && *runtime) ? std::string(runtime) + "/ormindale-windows"
                                            : "/tmp/ormindale-windows-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st{};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    return dir;
}

// Field 22 of /proc/<pid>/stat: the process's start time in clock ticks; empty when gone.
std::string StartTime(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && (rest >> field); ++i) {
    }
    return field;
}

bool SameText(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void RemoveOwnNotice() {
    const std::string dir = NoticeFolder();
    if (!dir.empty()) unlink((dir + "/" + std::to_string(getpid())).c_str());
}

}  // namespace

namespace win32 {

// The windows of this process are passed in by the window table; see Win32Window.cpp.
void WriteNotice(const std::vector<std::pair<std::string, std::string>> &windows) {
    static bool cleanupRegistered = false;
    const std::string dir = NoticeFolder();
    if (dir.empty()) return;
    const std::string path = dir + "/" + std::to_string(getpid());
    if (windows.empty()) {
        unlink(path.c_str());
        return;
    }
    if (!cleanupRegistered) {
        cleanupRegistered = true;
        std::atexit(RemoveOwnNotice);
    }
    std::string text = StartTime(getpid()) + "\n";
    for (const auto &[cls, title] : windows) {
        if (cls.find_first_of("\t\n") != std::string::npos || title.find('\n') != std::string::npos) continue;
        text += cls + "\t" + title + "\n";
    }
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

bool FindRemoteWindow(const char *className, const char *title) {
    const std::string dir = NoticeFolder();
    if (dir.empty()) return false;
    DIR *d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    const long self = long(getpid());
    while (dirent *e = readdir(d)) {
        char *end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end || pid == self) continue;
        const std::string path = dir + "/" + e->d_name;
        std::ifstream in(path);
        std::string started, line;
        std::getline(in, started);
        const bool alive = kill(pid_t(pid), 0) == 0 || errno == EPERM;
        if (!alive || StartTime(pid) != started) {
            unlink(path.c_str());  // that process has ended
            continue;
        }
        while (!found && std::getline(in, line)) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            const std::string cls = line.substr(0, tab), name = line.substr(tab + 1);
            found = (!className || SameText(cls, className)) && (!title || name == title);
        }
        if (found) break;
    }
    closedir(d);
    return found;
}

}  // namespace win32
