// Presentation of the back buffer and the refresh modes.
#pragma once

#include <cstdint>

namespace kaDraw {

// 0 copy at once, 1 wait for the vertical blank, 2 poll the scan line,
// 3 copy then DwmFlush, 4 adaptive (presents like 0).
extern int32_t VsyncMode;
extern int32_t FirstRefreshMode;
extern int32_t LoggedRefreshMode;
extern uint32_t ScanLineLimit;
// "DwmFlush" of the optional compositor library: an optional seam, bound by
// start-up only when that library is found at run time (null otherwise, and
// refresh mode 3 then falls back to the first refresh mode); 0 = success.
// Tests bind a recorder.
extern int32_t (*DwmFlushEntry)();

uint32_t Present();
void SetRefreshMode(int32_t mode);

// The frame-rate measurement, shared by the frame step and ShowFps: the rate
// of the last two-second window, frames counted in the current one and when
// it closes (`deadlineSet` 0: at the next count), and the highest and lowest
// rates ShowFps has seen.
struct FrameRateMeter {
  float rate = 0.0f;
  int32_t frames = 0;
  uint32_t deadline = 0;
  int32_t deadlineSet = 0;
  float highest = 0.0f;
  float lowest = 999.9f;
};
extern FrameRateMeter FrameRate;

// Counts a frame like the frame step and draws "%3.1f fps ( max %3.1f / min
// %3.1f )" at (0, 0) of the back buffer, white on dark blue.
void ShowFps();

namespace test {
void ResetPresent();
}  // namespace test

}  // namespace kaDraw

// The frame step's and the script variables' names for the same measurement
// (the rate is sFpsDat).
extern float& MeasuredFps;
extern int32_t& FrameCounter;
extern uint32_t& FpsDeadline;
extern int32_t& FpsDeadlineSet;

// kaDraw::SetRefreshMode, and the runtime's VsyncMode follows it.
void SetRefreshModeSynced(int32_t mode);
