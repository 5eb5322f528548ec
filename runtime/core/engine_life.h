#pragma once
// Engine life: the tick, first-tick initialisation, shut-down and relaunch.

#include <cstdint>
#include <string>
#include <vector>

// Runs InitEngine's work once (the first tick).
void InitEngine();
// Starts filling the angle tables (pure arithmetic) on a worker, so that the
// program's start-up runs meanwhile; InitEngine waits for it. The worker runs
// `before` first (on the caller when no worker can be made).
void StartAngleTables(void (*before)() = nullptr);
// Joins that worker and the font worker it starts (5 s at most in all): what
// they use is destroyed at the process's end, which an early quit reaches
// soon.
void FinishStartupWorkers();
// Releases the runtime's own resources; only the first call does the work.
void ShutdownEngine();
// Writes "velketemp.bin" once, unless loading or ending.
void WriteTempState();
// The arguments a relaunch starts the program with (program path excluded).
std::vector<std::string> BuildRelaunchArgs(int32_t mode, int32_t color);
// Restarts the program with the given (0 = current) window mode and colour.
void Relaunch(int32_t mode, int32_t color);
// The tick while TickState is 1: the first tick (Direct3D probe, InitEngine)
// or the second (the "-reload" scene), which moves TickState to 2.
void InitStep();
// kaDraw::SetRefreshMode unless "-novsync" is in force.
void SetRefreshModeChecked(int32_t mode);
// EngineEnding: ShutdownEngine has been called.
int32_t IsEngineEnding();
// One tick of the main loop after input polling: first tick, second tick or
// a running frame, by TickState.
void EngineTick();
