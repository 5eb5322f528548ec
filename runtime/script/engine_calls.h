#pragma once
// What the script commands need from the engine above them: paths, animation,
// particle emission, the scene's clip and save-slot names. The script machine
// is its own library and cannot link to the engine's routines, so the engine
// hands them down: it fills EngineCalls before main runs
// (runtime/core/hand_down.cpp, linked into every program that links the
// engine). An entry used while nothing was handed down (a program of the
// script machine alone) stops the program with a message naming the entry;
// such a program hands down its own entries first.

#include <cstdint>
#include <string>

#include "runtime/platform/engine_hooks.h"

struct ScriptEngineCalls {
  // ---- Paths and animation ----
  // Moves event `id` one frame along its path, rotated by `angle` (radians)
  // and scaled by (scaleX, scaleY) about the path's origin; at most ten point
  // arrivals per call. Events without a path, or whose path has ended, stay
  // put.
  void (*movePath)(int32_t id, double angle, double scaleX, double scaleY) = [](int32_t, double, double, double) {
    MissingEngineEntry("script", "movePath");
  };
  // One step forward on the 1024-byte block of a character. Returns 1 while
  // the pattern goes on and 0 in the step in which it wrapped back to its
  // first frame. A step whose animation event, pattern or cell grid is
  // unusable leaves frame and rectangle as they are and returns 1.
  int32_t (*stepAnimation)(uint8_t* block) = [](uint8_t*) -> int32_t {
    MissingEngineEntry("script", "stepAnimation");
  };
  // The source rectangle (992..1004) of frame `frame` from the cell grid:
  // cells per row (196), cell size (200, 204) and the grid's Y origin (104).
  // Does nothing when cells per row is below 1.
  void (*setAnimationCellRect)(uint8_t* block, int32_t frame) = [](uint8_t*, int32_t) {
    MissingEngineEntry("script", "setAnimationCellRect");
  };

  // ---- Particles ----
  // One emission step of a particle event.
  void (*stepParticleEmitter)(int32_t id) = [](int32_t) { MissingEngineEntry("script", "stepParticleEmitter"); };

  // ---- Drawing clip ----
  // The clip of the scene's screen rectangle, and a rectangle within it.
  void (*setViewportClip)() = [] { MissingEngineEntry("script", "setViewportClip"); };
  void (*setClipRect)(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = [](int32_t, int32_t, int32_t, int32_t) {
    MissingEngineEntry("script", "setClipRect");
  };

  // ---- Save files ----
  // The stored name of save slot n: the n-th save-name row of the scene,
  // else "save<n>.dat".
  std::string (*saveSlotName)(int32_t slot) = [](int32_t) -> std::string {
    MissingEngineEntry("script", "saveSlotName");
  };
};

extern ScriptEngineCalls EngineCalls;
