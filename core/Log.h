// CLog: a plain-text trace of the program's progress in a file of the current folder. The
// framework's switch keeps it disabled, so it opens no file and every call does nothing.
#pragma once
#include <cstdio>

class CLog {
public:
    CLog() = default;
    ~CLog();
    CLog(const CLog &) = delete;
    CLog &operator=(const CLog &) = delete;

    void Open(const char *fileName);  // "Log started" and an empty line; a box when it cannot
    void Write(const char *message);  // the message and a line end, flushed at once
    void Close();                     // an empty line and "Log finished"

    unsigned char m_bOpen = 0;
    unsigned char m_bEnabled = 1;  // the framework's create step overwrites it with its switch

private:
    std::FILE *m_pFile = nullptr;  // owned while open
};
