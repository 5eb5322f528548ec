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
// "DwmFlush", bound by the entry point when the service exists; 0 = success.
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
