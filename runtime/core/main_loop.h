#pragma once
// The runtime's main loop: pending window messages first, then one tick
// unless the window is inactive (without "-nostop") or minimised.

// Runs until WM_QUIT; returns its exit code.
int RunMainLoop();
