// Time for the game: the frame delta, the ten wait slots, busy waits, and the
// local time and date.
#include <ctime>
#include <string>

#include "host/core/clock.h"
#include "host/core/sjis.h"
#include "runtime/platform/report.h"
#include "runtime/platform/system.h"

namespace kaSystem {

float frameDelta = 0.0f;
uint32_t frameDeltaLast = 0;
// Every slot has to be listed: one left out would start as 0, which IsWaitOver takes for an armed
// deadline.
uint32_t waitSlots[kWaitSlots] = {kWaitNotArmed, kWaitNotArmed, kWaitNotArmed, kWaitNotArmed,
                                  kWaitNotArmed, kWaitNotArmed, kWaitNotArmed, kWaitNotArmed,
                                  kWaitNotArmed, kWaitNotArmed, kWaitNotArmed};

namespace {

// Guards InitWait and SetWait, which accept 1 to 10 and leave the slot untouched after an error.
// Index 0 exists in the array but cannot be set through them.
bool WaitSlotValid(int n, const char* func) {
  if (n >= 1 && n <= 10) return true;
  static const std::string message = host::Utf8ToSjis("ウェイトNoが範囲外です");
  kaDraw::Error(func, message.c_str(), 0);
  return false;
}

// Deadlines are uint32 milliseconds that wrap; compare by distance.
bool Reached(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }

}  // namespace

float FrameDelta() {
  uint32_t now = host::timeGetTime();
  // The unsigned difference survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms, so 0.032.
  frameDelta = static_cast<float>(now - frameDeltaLast) / 1000.0f;
  frameDeltaLast = now;
  return frameDelta;
}

void ResetFrameDelta() {
  frameDelta = 0.0f;
  frameDeltaLast = host::timeGetTime();
}

void InitWait(int n) {
  if (WaitSlotValid(n, "kaSystem::InitWait")) waitSlots[n] = kWaitNotArmed;
}

// The sum may wrap, which Reached allows for as long as `ms` stays below 2^31.
void SetWait(int n, uint32_t ms) {
  if (WaitSlotValid(n, "kaSystem::SetWait")) waitSlots[n] = host::timeGetTime() + ms;
}

int32_t IsWaitOver(int n) {
  if (n < 0 || n >= kWaitSlots) return 0;
  uint32_t now = host::timeGetTime();
  // An unarmed slot reads 0 until the clock itself has reached 999999999 ms, about 11.6 days.
  if (waitSlots[n] == kWaitNotArmed) return now >= kWaitNotArmed ? 1 : 0;
  return Reached(now, waitSlots[n]) ? 1 : 0;
}

// Borrows slot 10, so a wait armed there is replaced. The frame clock restarts at the end, which
// keeps the waited time out of the next delta.
void BusyWait(uint32_t ms) {
  waitSlots[10] = host::timeGetTime() + ms;
  // A virtual clock only moves when slept on.
  while (!Reached(host::timeGetTime(), waitSlots[10])) host::Sleep(host::test::VirtualClockActive() ? 1 : 0);
  ResetFrameDelta();
}

void GetTime(int32_t* hour, int32_t* minute, int32_t* second) {
  time_t t = std::time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  if (hour) *hour = local.tm_hour;
  if (minute) *minute = local.tm_min;
  if (second) *second = local.tm_sec;
}

void GetDate(int32_t* year, int32_t* month, int32_t* day, std::string* weekdaySjis) {
  static const char* const kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};
  time_t t = std::time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. Its
  // weekday 0 is Sunday, which fixes the order of kWeekdays.
  if (year) *year = local.tm_year + 1900;
  if (month) *month = local.tm_mon + 1;
  if (day) *day = local.tm_mday;
  if (weekdaySjis) *weekdaySjis = host::Utf8ToSjis(kWeekdays[local.tm_wday % 7]);
}

}  // namespace kaSystem
