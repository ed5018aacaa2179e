// The multimedia millisecond clock: timeGetTime is declared with the process services.
#pragma once
#include "platform/win32/winbase.h"
