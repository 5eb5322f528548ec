#pragma once
// The character draw table: one routine per CharDrawMethod (0..48), filled
// once at start-up for a 16-bit or a 32-bit screen and for Direct3D or not,
// so a draw is one indirect call with no mode test. The blit, stretch and
// blend methods live here; the other families (rotation, lines and tiles,
// numbers and text) add theirs when the registry is first built. A slot
// without a routine draws nothing.

#include <cstdint>

#include "runtime/core/routine_tables.h"

inline constexpr int32_t kCharDrawMethods = 49;

// The routines one method has: the DirectDraw form for each depth and the
// Direct3D form. Null entries draw nothing.
struct CharDrawRoutines {
  EventRoutine direct32 = nullptr;
  EventRoutine direct16 = nullptr;
  EventRoutine direct3D = nullptr;
};

// Replaces the routines of a method (out-of-range slots are ignored); tests
// put recorders here and the saved routines back.
void SetCharDrawRoutines(int32_t slot, const CharDrawRoutines& routines);
CharDrawRoutines GetCharDrawRoutines(int32_t slot);

// Fill all 49 slots of CharDrawFunc by Use3D and Direct3DSetting.
void InitCharDrawFunc32();
void InitCharDrawFunc16();

// Calls the routine of a method for an event; a method outside the table
// draws nothing.
void CallCharDraw(int32_t method, int32_t id);

// Seams of the 3D layer's flats for the draw method tests, which record the
// calls: FlatDrawOps (the Direct3D forms), QuadFlatOps (char_draw_rotate.h),
// NumberFlatOps (char_draw_text.h) and MapFlatOps (map_draw.h). Every entry
// starts as the 3D layer's own operation (the flat_default routines, in
// flat_scene.cpp); a test that swaps entries assigns `FlatDraw = FlatDrawOps{}`
// (and so on) when it is done.
namespace flat_default {
void SetBlendMode(int32_t mode);
void SetFlatAlpha(int32_t flat, float alpha);
void DrawFlat(int32_t flat, float x, float y, float left, float top, float right, float bottom);
void DrawFlatSized(int32_t flat, float x, float y, float left, float top, float right, float bottom, float width,
                   float height);
}  // namespace flat_default

struct FlatDrawOps {
  // 0 off, 1 normal, 2 add, 3 subtract, 4 invert, 5 brightness, 6 multiply.
  void (*setBlendMode)(int32_t mode) = &flat_default::SetBlendMode;
  void (*setFlatAlpha)(int32_t flat, float alpha) = &flat_default::SetFlatAlpha;
  void (*drawFlat)(int32_t flat, float x, float y, float left, float top, float right,
                   float bottom) = &flat_default::DrawFlat;
  void (*drawFlatSized)(int32_t flat, float x, float y, float left, float top, float right, float bottom,
                        float width, float height) = &flat_default::DrawFlatSized;
};
extern FlatDrawOps FlatDraw;

// The blit, stretch and blend methods (DirectDraw forms per depth, Direct3D
// forms), exposed for the table and for tests.
namespace chardraw {
void Empty(int32_t id);

void Layer(int32_t id);
void Direct(int32_t id);
void HalfA(int32_t id);
void HalfB(int32_t id);
void Stretch(int32_t id);
void DrStretch(int32_t id);
void StretchHalfA(int32_t id);
void StretchHalfB(int32_t id);

void SpBlend32(int32_t id);
void SpBlend16(int32_t id);
void Blend50_32(int32_t id);
void Blend50_16(int32_t id);
void SpAddBlend32(int32_t id);
void SpAddBlend16(int32_t id);
void AddBlend32(int32_t id);
void AddBlend16(int32_t id);
void BlendStretch50_32(int32_t id);
void BlendStretch50_16(int32_t id);
void AddBlendStretch32(int32_t id);
void AddBlendStretch16(int32_t id);
void SpBlendStretch32(int32_t id);
void SpBlendStretch16(int32_t id);
void SpAddBlendStretch32(int32_t id);
void SpAddBlendStretch16(int32_t id);

void Layer3D(int32_t id);
void Direct3D(int32_t id);
void Stretch3D(int32_t id);
void DrStretch3D(int32_t id);
void SpBlend3D(int32_t id);
void Blend50_3D(int32_t id);
void HalfA3D(int32_t id);
void HalfB3D(int32_t id);
void BlendStretch50_3D(int32_t id);
void StretchHalfA3D(int32_t id);
void StretchHalfB3D(int32_t id);
void SpAddBlend3D(int32_t id);
void AddBlend3D(int32_t id);
void AddBlendStretch3D(int32_t id);
void SpBlendStretch3D(int32_t id);
void SpAddBlendStretch3D(int32_t id);
}  // namespace chardraw
