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

namespace test {
void ResetPresent();
}  // namespace test

}  // namespace kaDraw
