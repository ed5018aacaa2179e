// FrameTimer: the seconds between frames, from the performance counter (or the millisecond
// clock where there is none). Process-wide state, chosen on the first call.
#pragma once

enum FrameTimerCommand {
    FRAMETIMER_RESET = 0,
    FRAMETIMER_START = 1,
    FRAMETIMER_ELAPSED = 6,
};

// RESET and START set the mark and return 0; ELAPSED returns the seconds since the mark and
// moves the mark; any other command returns -1 and changes nothing.
double FrameTimer(int command);

// Picks the clock again on the next call; with forceMillisecondClock the performance counter is
// not used (the fall-back path). For tests.
void FrameTimerRechoose(bool forceMillisecondClock);
