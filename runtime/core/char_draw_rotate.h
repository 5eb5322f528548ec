#pragma once
// The character draw methods that turn and zoom the picture (6, 7, 29, 30 by
// software rotation; their Direct3D forms with the rotated flat), the blended
// 3D methods with afterimages (35, 36, 41), the flash (48) and the free quad
// (44, 45).

#include <array>
#include <cstdint>

#include "runtime/core/char_draw.h"

// The free-quad operations of the 3D layer that methods 44 and 45 use; a
// seam like FlatDrawOps (char_draw.h).
namespace flat_default {
void SetFlatSourceRect(int32_t flat, float left, float top, float right, float bottom);
void SetFlatCorners(int32_t flat, const float (&xy)[8]);
void QuadCornerRatios(const float (&offsets)[8], float (&weights)[4]);
void SetFlatRhw(int32_t flat, const float (&rhw)[4]);
void DrawPrimitive(int32_t flat);
}  // namespace flat_default

struct QuadFlatOps {
  void (*setFlatSourceRect)(int32_t flat, float left, float top, float right,
                            float bottom) = &flat_default::SetFlatSourceRect;
  // Corners in the order top-left, top-right, bottom-left, bottom-right.
  void (*setFlatCorners)(int32_t flat, const float (&xy)[8]) = &flat_default::SetFlatCorners;
  // One weight per corner (same order) from the eight corner offsets.
  void (*quadCornerRatios)(const float (&offsets)[8], float (&weights)[4]) = &flat_default::QuadCornerRatios;
  // Writes the reciprocal-w of the four vertices under the flat's lock.
  void (*setFlatRhw)(int32_t flat, const float (&rhw)[4]) = &flat_default::SetFlatRhw;
  void (*drawPrimitive)(int32_t flat) = &flat_default::DrawPrimitive;
};
extern QuadFlatOps QuadFlatDraw;

namespace chardraw {
void Rotate32(int32_t id);  // 6
void Rotate16(int32_t id);
void ZoomRot32(int32_t id);  // 7
void ZoomRot16(int32_t id);
void ZoomRotSpBlend32(int32_t id);  // 29
void ZoomRotSpBlend16(int32_t id);
void ZoomRotSpAddBlend32(int32_t id);  // 30
void ZoomRotSpAddBlend16(int32_t id);
void Rotate3D(int32_t id);   // 6 Direct3D
void ZoomRot3D(int32_t id);  // 7 Direct3D
void NormalBlend3D(int32_t id);  // 35, and 29 under Direct3D
void AddBlendRot3D(int32_t id);  // 36, and 30 under Direct3D
void BrightBlend3D(int32_t id);  // 41
void VertexNorBlend3D(int32_t id);  // 44
void VertexAddBlend3D(int32_t id);  // 45
void Flush3D(int32_t id);  // 48
}  // namespace chardraw

// Puts these methods' routines into the draw table's registry (char_draw.cpp
// calls it when it builds the registry).
void AddRotateRoutines(std::array<CharDrawRoutines, kCharDrawMethods>& table);
