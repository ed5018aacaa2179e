// The Win32 stand-in as one include: base types, windows and messages, process services,
// the registry, the preview's GDI calls and files. Each header below lists what it offers.
#pragma once
#include "platform/win32/wintypes.h"
#include "platform/win32/winuser.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winreg.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winfile.h"
