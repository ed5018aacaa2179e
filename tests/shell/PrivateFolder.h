// One private folder per test program for the window notices and the registry file, set up
// before the first test runs, so no test meets another program's windows or settings.
#pragma once
#include <cstdlib>
#include <string>

inline const std::string &PrivateFolder() {
    static const std::string folder = [] {
        char dir[] = "/tmp/ormindale-shell-XXXXXX";
        const std::string path = mkdtemp(dir) ? dir : "/tmp";
        setenv("ORMINDALE_WINDOW_NOTICES", path.c_str(), 1);
        setenv("ORMINDALE_REGISTRY", (path + "/registry.reg").c_str(), 1);
        return path;
    }();
    return folder;
}

inline const bool g_privateFolderReady = !PrivateFolder().empty();
