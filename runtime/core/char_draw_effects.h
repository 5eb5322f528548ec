#pragma once
// The character draw methods that cut the picture into lines or tiles and
// place each on its own: Wave (8), Tile (9), Mosaic (10), Line (11), Random
// (12), WaterFall (13), Wipe (24) and the tiled backgrounds combined with a
// wave, a jitter or a blend (25 to 28). The DirectDraw forms blit lines of
// the blit object; the Direct3D forms draw the same lines as quads of the
// event's flat. Phases advance by the frame's elapsed time.

#include <array>
#include <cstdint>

#include "runtime/core/char_draw.h"

namespace chardraw {
void Wave(int32_t id);  // 8
void Wave3D(int32_t id);
void Tile(int32_t id);  // 9
void Tile3D(int32_t id);
void Mosaic(int32_t id);  // 10
void Mosaic3D(int32_t id);
void Line(int32_t id);  // 11
void Line3D(int32_t id);
void Random(int32_t id);  // 12
void Random3D(int32_t id);
void WaterFall(int32_t id);  // 13
void WaterFall3D(int32_t id);
void Wipe(int32_t id);  // 24
void Wipe3D(int32_t id);
void TileWave(int32_t id);    // 25
void TileRandom(int32_t id);  // 26
void TileSpBlend32(int32_t id);  // 27
void TileSpBlend16(int32_t id);
void TileSpBlend3D(int32_t id);
void TileSpAddBlend32(int32_t id);  // 28
void TileSpAddBlend16(int32_t id);
void TileSpAddBlend3D(int32_t id);
}  // namespace chardraw

// Puts these methods' routines into the draw table's registry (char_draw.cpp
// calls it when it builds the registry).
void AddEffectsRoutines(std::array<CharDrawRoutines, kCharDrawMethods>& table);
