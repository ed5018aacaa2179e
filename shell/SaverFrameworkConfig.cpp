// Configure mode. The configuration dialog is not part of this build yet: the mode reads the
// settings it would show, says that the dialog is missing, and writes nothing.
#include "shell/SaverFramework.h"

#include "core/TextResources.h"

void CSaverFramework::DoConfigDialog() {
    ResetAppSettings();
    ReadAppSettings();
    ReadSettings(m_Settings);
    MessageBoxA(m_hParentWnd, "The configuration dialog is not available in this build.", g_DialogTitle.c_str(),
                MB_OK | MB_ICONINFORMATION);
    m_Log.Close();
}
