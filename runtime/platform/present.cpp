/*
 * Copies the back buffer to the display at a moment chosen by VsyncMode and returns a millisecond
 * time for the frame. SetRefreshMode picks the mode and keeps the first one given as the fallback
 * for mode 3. Mode 2 measures its scan-line limit on first use and polls against it afterwards.
 */
#include "runtime/platform/present.h"

#include <algorithm>

#include "host/core/clock.h"
#include "host/video/display.h"
#include "runtime/platform/draw_log.h"
#include "runtime/platform/screen.h"
#include "runtime/state/runtime_globals.h"

namespace kaDraw {

int32_t VsyncMode = 1;
FrameRateMeter FrameRate;
int32_t FirstRefreshMode = -1;
int32_t LoggedRefreshMode = -1;
uint32_t ScanLineLimit = 0;
int32_t (*DwmFlushEntry)() = nullptr;

namespace {

// A display whose beam cannot be read never wraps nor reaches the limit;
// the scan-line loops give up after this many reads.
constexpr int kMaxScanReads = 200000;
constexpr int kCalibrationWraps = 10;

uint32_t ReadLine() {
  uint32_t line = 0;
  if (host::Display::Get().GetScanLine(&line) != host::DD_OK) return 0;
  return line;
}

void Copy() {
  host::Surface* back = BackBuffer();
  if (!back) return;
  const int32_t r = host::Display::Get().Present(*back, State.sourceRect, State.displayRect);
  // The frame is lost; the next one shows again.
  if (r == host::DDERR_SURFACELOST) RestoreSurfaces();
}

// Takes the line read just before the tenth wrap as the limit, capped at the desktop height: reads
// of 1078 then 3 on a 1080-line desktop give 1078. The floor of 1 matters because Present takes a
// limit of 0 as not yet measured.
void CalibrateScanLine() {
  ScanLineLimit = uint32_t(std::max(1, host::DesktopHeight()));
  uint32_t previous = ReadLine();
  Copy();
  int wraps = 0;
  for (int reads = 0; wraps < kCalibrationWraps && reads < kMaxScanReads; ++reads) {
    const uint32_t line = ReadLine();
    if (line < previous) {
      host::Sleep(100);
      ++wraps;
      // The read budget is per wrap, not for the whole calibration.
      reads = 0;
      if (wraps == kCalibrationWraps) ScanLineLimit = std::min(ScanLineLimit, previous);
    }
    previous = line;
  }
}

void WaitForScanLine() {
  const uint32_t s0 = ReadLine();
  for (int reads = 0; reads < kMaxScanReads; ++reads) {
    if (ReadLine() >= ScanLineLimit) return;
    if (ReadLine() < s0) return;
  }
}

}  // namespace

uint32_t Present() {
  switch (VsyncMode) {
    case 1: {
      if (host::Display::Get().WaitForVerticalBlank() != host::DD_OK) return 0;
      const uint32_t t = host::timeGetTime();
      Copy();
      return t;
    }
    case 2: {
      if (ScanLineLimit == 0) CalibrateScanLine();
      WaitForScanLine();
      const uint32_t t = host::timeGetTime();
      Copy();
      return t;
    }
    case 3: {
      Copy();
      const uint32_t t0 = host::timeGetTime();
      uint32_t t1 = 0;
      if (DwmFlushEntry && DwmFlushEntry() == 0) {
        t1 = host::timeGetTime();
      } else {
        SetRefreshMode(FirstRefreshMode);
      }
      // The unsigned difference stays right when the millisecond clock wraps between the two
      // readings.
      if (uint32_t(t1 - t0) > 20) SetRefreshMode(FirstRefreshMode);
      return t1;
    }
    default: {
      const uint32_t t = host::timeGetTime();
      Copy();
      return t;
    }
  }
}

void SetRefreshMode(int32_t mode) {
  VsyncMode = mode;
  if (FirstRefreshMode == -1) FirstRefreshMode = mode;
  // Repeated fallbacks to the same mode are logged once.
  if (mode != LoggedRefreshMode) {
    detail::Log("リフレッシュモード変更:%d\n", mode);
    LoggedRefreshMode = mode;
  }
}

namespace test {
void ResetPresent() {
  VsyncMode = 1;
  FirstRefreshMode = -1;
  LoggedRefreshMode = -1;
  ScanLineLimit = 0;
  DwmFlushEntry = nullptr;
}
}  // namespace test

}  // namespace kaDraw

float& MeasuredFps = kaDraw::FrameRate.rate;
int32_t& FrameCounter = kaDraw::FrameRate.frames;
uint32_t& FpsDeadline = kaDraw::FrameRate.deadline;
int32_t& FpsDeadlineSet = kaDraw::FrameRate.deadlineSet;

void SetRefreshModeSynced(int32_t mode) {
  kaDraw::SetRefreshMode(mode);
  ::VsyncMode = kaDraw::VsyncMode;
}
