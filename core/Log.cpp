// The diagnostic log. Lines end with CR LF, as the program's text files do.
#include "core/Log.h"

#include "platform/win32/windows.h"

// Appends text to one file that Open creates; Write and Close do nothing unless that Open
// succeeded, each line is flushed so it survives a crash, and the destructor closes what Close did
// not.
CLog::~CLog() {
    if (m_pFile) std::fclose(m_pFile);
}

void CLog::Open(const char *fileName) {
    if (!m_bEnabled) return;
    m_bOpen = 0;
    if (m_pFile) std::fclose(m_pFile);
    // Binary mode keeps CR LF as written; text mode would make it CR CR LF.
    m_pFile = std::fopen(fileName, "wb");
    if (!m_pFile) {
        MessageBoxA(nullptr, "Warning", "Cant create log  file", MB_OK);
        return;
    }
    std::fputs("Log started\r\n\r\n", m_pFile);
    std::fflush(m_pFile);
    m_bOpen = 1;
}

void CLog::Write(const char *message) {
    if (!m_bEnabled || !m_bOpen || !m_pFile) return;
    std::fputs(message ? message : "", m_pFile);
    std::fputs("\r\n", m_pFile);
    std::fflush(m_pFile);
}

void CLog::Close() {
    if (!m_bEnabled || !m_bOpen || !m_pFile) return;
    std::fputs("\r\nLog finished\r\n", m_pFile);
    std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bOpen = 0;
}
