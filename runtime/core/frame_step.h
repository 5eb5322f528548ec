#pragma once
// One running tick: the staged scene load and its post-load work, input
// decoding into key states and hold counters, the event pass, the frame's
// time slot and presentation, the load graph, the frame rate and restart
// requests.

#include <array>
#include <cstdint>

// ---- Timing ----
extern uint32_t FrameStartTime;     // stamp of the previous present; 0 after a skipped frame
extern int32_t FrameWaitStarted;    // a frame has reached the wait
extern int32_t FrameTimeCycle;      // 0..2, the 17/16/17 ms pattern at 60 fps
extern uint32_t DrawEndTime;
// Debug toggles of the window procedure.
extern int32_t Paused;
extern int32_t FastForward;
extern int32_t LoadGraphOn;
extern float LoadGraph[6][4];       // series A..F, newest first, in pixels
extern int32_t ModeTextFrames;
extern int32_t ModeLastShown;

// A preview scene jump that arrived during a load: load again once it is done.
extern int32_t LoadAgainAfterLoad;

// Presentation; returns the moment of presenting. A seam whose default is
// the display's present (kaDraw::Present): the frame tests count presents
// and the frame capture runner records each frame; both put it back.
extern uint32_t (*FramePresent)();

// The frame's time slot, advancing the 60-fps cycle.
int32_t NextFrameTime();
// Stick X and Y from a point-of-view hat reading; false for readings that
// leave them unchanged.
bool HatToStick(int32_t hundredths, int32_t* x, int32_t* y);
// The tick's input: the window procedure's mouse flags, then every record of
// the input layer's polled queue (kaSystem::InputQueue) decoded into
// kaSystem::CurrentInput and applied to the game keys and the joysticks'
// assignment records (kaSystem::InputAssign), then the hold counters.
void DecodeInput();
// The wait for the frame's slot by SleepMode; returns when it is over.
void WaitForFrameSlot();
// After presenting: frame-rate measurement and adaptive refresh.
void MeasureFrameRate();

void StepFrame();
// Main-loop work after every tick: per-tick mouse flags and the system cursor.
void EndOfTick();

namespace frame_test {
// Back to the start values of everything above.
void Reset();
}  // namespace frame_test
