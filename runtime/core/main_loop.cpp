/*
 * Drains the message queue, then runs one tick: frame timing, input polling, the engine's tick and
 * the end-of-tick work; an idle window blocks for messages instead.
 */
#include "runtime/core/main_loop.h"

#include "host/core/clock.h"
#include "host/window/window.h"
#include "runtime/core/engine_life.h"
#include "runtime/core/frame_step.h"
#include "runtime/platform/input.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/state/runtime_globals.h"

int RunMainLoop() {
  TickState = 1;
  FrameDelta = 0.0f;
  LastTickTime = host::timeGetTime();
  for (;;) {
    host::Msg msg;
    while (host::PeekMessage(&msg, true)) {
      // Quitting returns at once, without another tick.
      if (msg.message == host::WM_QUIT) return static_cast<int>(msg.wParam);
      host::DispatchMessage(msg);
    }
    // An idle window waits for messages and uses no processor time.
    if ((WindowActive == 0 && NoStop == 0) || WindowVisible == 0) {
      host::WaitMessage();
      continue;
    }
    // The unsigned cast keeps the difference right when the millisecond counter wraps; 16 ms gives
    // 0.016.
    FrameDelta = static_cast<float>(static_cast<uint32_t>(host::timeGetTime() - LastTickTime) / 1000.0);
    LastTickTime = host::timeGetTime();
    kaSystem::PollInput();
    TickTime = host::timeGetTime();
    EngineTick();
    EndOfTick();
  }
}
