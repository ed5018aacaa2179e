// The two settings records: the common saver settings and the application's own options.
// Both are plain records; the built-in defaults text fills g_SaverDefaults and g_AppDefaults at
// start-up, the registry overlays a run's copy, the configuration dialog edits it.
#pragma once
#include <cstdint>

struct SaverSettings {
    int32_t m_bShowFPS;             // 0/1: draw the frames-per-second counter
    int32_t m_bExitOnMouseMove;     // 0/1: mouse movement stops the saver (after 30 messages)
    int32_t m_bShowTime;            // 0/1: draw the digital clock
    int32_t m_bMusic;               // 0/1
    int32_t m_bSFX;                 // 0/1; nothing plays sound effects
    int32_t m_iMusicVolume;         // 1..100
    int32_t m_iWidth;               // wanted display width, pixels
    int32_t m_iHeight;              // wanted display height, pixels
    int32_t m_iBitCount;            // 16 or 32
    int32_t m_iFSAA;                // multisample type: 0, or 2..16
    int32_t m_bUseDesktopSettings;  // 0/1: desktop format and window size instead of the mode
    uint8_t m_bDigClock24H;         // 0/1: 24-hour clock, else 12-hour with AM/PM
    uint8_t m_byGamma;              // percent, 100 = neutral
};

struct AppSettings {
    int32_t m_iBackground;        // 1..5: "background_01.jpg" ... "background_05.jpg"
    int32_t m_bRondomBackground;  // 0/1: pick the background at random each load
    int32_t m_bRockingCamera;     // 0/1
    int32_t m_bEnableRays;        // 0/1
    int32_t m_iNetting;           // 0 from scratch, 1 a quarter, 2 half built
};

// Built-in defaults; the compiled-in values stand until the defaults text overwrites them.
extern SaverSettings g_SaverDefaults;
extern AppSettings g_AppDefaults;
