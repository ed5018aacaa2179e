// The frame timer over QueryPerformanceCounter, or timeGetTime as the fall-back.
#include "core/FrameTimer.h"

#include "platform/win32/windows.h"

namespace {

// Measures seconds against a mark held in one process-wide state. The first FrameTimer call picks
// the clock, and FrameTimerRechoose clears that choice together with the mark. Every accepted
// command moves the mark to the present reading, so successive ELAPSED calls return adjoining
// intervals.
struct TimerState {
    bool initialised = false;
    bool highResolution = false;
    bool forceFallback = false;
    LONGLONG frequency = 0;  // counts per second
    LONGLONG markCount = 0;  // performance counter at the mark
    double markSeconds = 0;  // fall-back clock at the mark, seconds
};

constinit TimerState g_timer;

}  // namespace

void FrameTimerRechoose(bool forceMillisecondClock) {
    g_timer = TimerState{};
    g_timer.forceFallback = forceMillisecondClock;
}

double FrameTimer(int command) {
    TimerState &t = g_timer;
    if (!t.initialised) {
        LARGE_INTEGER f{};
        t.highResolution = !t.forceFallback && QueryPerformanceFrequency(&f) && f.QuadPart > 0;
        t.frequency = t.highResolution ? f.QuadPart : 0;
        t.initialised = true;
    }
    if (command != FRAMETIMER_RESET && command != FRAMETIMER_START && command != FRAMETIMER_ELAPSED) return -1;
    LONGLONG nowCount = 0;
    double nowSeconds = 0;
    if (t.highResolution) {
        LARGE_INTEGER c{};
        QueryPerformanceCounter(&c);
        nowCount = c.QuadPart;
    } else {
        nowSeconds = double(timeGetTime()) * 0.001;
    }
    double result = 0;
    // With no earlier RESET or START the mark is 0, and the result is the clock's whole reading in
    // seconds. At a frequency of 1000, counts 500 and 750 give 0.25.
    if (command == FRAMETIMER_ELAPSED)
        result = t.highResolution ? double(nowCount - t.markCount) / double(t.frequency) : nowSeconds - t.markSeconds;
    t.markCount = nowCount;
    t.markSeconds = nowSeconds;
    return result;
}
