/*
 * Draws characters by method number and fills the table that maps each number to a routine.
 * InitCharDrawFunc32 or InitCharDrawFunc16 must run before CallCharDraw and again after Use3D,
 * Direct3DSetting or a registry entry changes, because the indirect call reads CharDrawFunc and
 * not the registry. The DirectDraw forms read an event block into a Cell, look up its picture
 * object and blit, sometimes by way of the shared work object. The Direct3D forms pass the same
 * event fields to FlatDraw. Blends and stretches overwrite the work object and redirect
 * kaDraw::Target for a moment, so its contents do not outlast a draw.
 */
#include "runtime/core/char_draw.h"

#include <array>
#include <cstdlib>

#include "runtime/core/char_draw_effects.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/soft_blit.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

FlatDrawOps FlatDraw;

namespace {

int32_t TruncI32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// Saturates instead of wrapping, so a corner computed past the int range stays on its own side of
// the screen.
int32_t ClampI32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// What every DirectDraw form reads of its event.
struct Cell {
  // Points into the event's own block. The blend lambdas read dBlend through it later, so a Cell
  // is used within the one draw that filled it.
  const uint8_t* block;
  float fx, fy;      // draw position
  int32_t x, y;      // truncated toward zero
  int32_t l, t, r, b;  // source rectangle
  int32_t w, h;      // cell size
};

// False means the ID has no event block, and then the cell is left unset.
bool ReadCell(int32_t id, Cell& c) {
  const uint8_t* b = ev::Block(id);
  if (!b) return false;
  c.block = b;
  c.fx = ev::LoadF32(b, CR::dXdwpos);
  c.fy = ev::LoadF32(b, CR::dYdwpos);
  // Truncation goes toward zero, so positions 0.7 and -0.7 both land on pixel 0.
  c.x = TruncI32(c.fx);
  c.y = TruncI32(c.fy);
  c.l = ev::LoadI32(b, CR::dDrawX1);
  c.t = ev::LoadI32(b, CR::dDrawY1);
  c.r = ev::LoadI32(b, CR::dDrawX2);
  c.b = ev::LoadI32(b, CR::dDrawY2);
  c.w = ev::LoadI32(b, CR::CellWidth);
  c.h = ev::LoadI32(b, CR::CellHeight);
  return true;
}

// The picture's blit object, or its system-memory copy; 0 when the ID names
// no picture of the scene or that form was not loaded.
int32_t PictureObject(const uint8_t* b, bool systemCopy) {
  // The table holds pictureCount blit objects followed by their system-memory copies. With 10
  // pictures, picture 3 has its blit object at index 3 and its copy at 13.
  const int32_t p = ev::LoadI32(b, CR::dBMPID);
  if (p < 0 || p >= pictureCount) return 0;
  const size_t i = static_cast<size_t>(systemCopy ? pictureCount + p : p);
  return i < PictureObjectTable.size() ? PictureObjectTable[i] : 0;
}

// The work object's slot and surface; the software blends of the platform
// layer read the same slot.
host::Surface* WorkSurface() {
  // Slot 0 counts as no work object. The slot is published before the surface is fetched, so
  // callers get both from one call and must still test the result for null.
  if (DrawWorkObject <= 0 || DrawWorkObject >= kaDraw::kObjectCount) return nullptr;
  kaDraw::DrawWorkObjectSlot = DrawWorkObject;
  return kaDraw::DrawObjectTable[static_cast<size_t>(DrawWorkObject)].surface.get();
}

// Turns a whole percentage into a factor, 50 into 0.5. The sign is kept, so a negative dBlend
// reaches the blitter as a negative factor.
float Percent(int32_t v) { return static_cast<float>(static_cast<double>(v) * 0.01); }

using PositionedBlitter = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using FactorBlitter = int32_t (*)(int32_t, int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t);

// The in-place blends: the cell's background goes into the work object, the
// picture is blended onto it there, and the result is put back through the
// caller's clip.
template <typename Blend>
void BlendInPlace(int32_t id, Blend blend) {
  Cell c;
  if (!ReadCell(id, c)) return;
  // Blends read the system-memory copy, so a picture loaded without that form draws nothing here
  // even if Layer can show it.
  const int32_t pic = PictureObject(c.block, true);
  host::Surface* work = WorkSurface();
  if (!pic || !work) return;
  // The background copy and the blend work at the origin of the work object, where the caller's
  // clip would cut the wrong pixels. The clip is therefore opened to the game size for both steps
  // and restored before the result is put on screen.
  int32_t saved[4];
  for (int i = 0; i < 4; ++i) saved[i] = kaDraw::State.clipRect[i];
  kaDraw::State.clipRect[0] = 0;
  kaDraw::State.clipRect[1] = 0;
  kaDraw::State.clipRect[2] = GameWidth;
  kaDraw::State.clipRect[3] = GameHeight;
  // The corners are added in 64 bits and clamped, since x may be INT32_MIN after TruncI32 and the
  // cell size comes from event data.
  kaDraw::CopyScreenToObject(c.x, c.y, ClampI32(int64_t(c.x) + c.w), ClampI32(int64_t(c.y) + c.h));
  host::Surface* target = kaDraw::Target;
  kaDraw::Target = work;
  blend(c, pic);
  // Target has to be restored before the last blit, or the work object would be copied onto itself
  // instead of the screen.
  kaDraw::Target = target;
  for (int i = 0; i < 4; ++i) kaDraw::State.clipRect[i] = saved[i];
  kaDraw::BltObject(c.x, c.y, DrawWorkObject, 0, 0, c.w, c.h);
}

// Wraps a blitter without a factor. The inner call picks the template, because a capturing lambda
// does not convert to a function pointer.
void BlendInPlace(int32_t id, PositionedBlitter blit) {
  BlendInPlace(id, [blit](const Cell& c, int32_t pic) { blit(0, 0, pic, c.l, c.t, c.r, c.b); });
}

// Does the same for blitters that take a strength, which is read from dBlend at the time of the
// draw.
void BlendInPlace(int32_t id, FactorBlitter blit) {
  BlendInPlace(id, [blit](const Cell& c, int32_t pic) {
    blit(0, 0, Percent(ev::LoadI32(c.block, CR::dBlend)), pic, c.l, c.t, c.r, c.b);
  });
}

// The stretches: the picture stretched to dSXsize x dSYsize at (0, 0) of the
// work object, then put from there keeping the cell's centre.
template <typename Put>
void StretchThen(int32_t id, Put put) {
  Cell c;
  if (!ReadCell(id, c)) return;
  const float sx = ev::LoadF32(c.block, CR::dSXsize), sy = ev::LoadF32(c.block, CR::dSYsize);
  // Wider than the game or taller draws nothing (so does a size that is no number).
  if (!(sx <= static_cast<float>(GameWidth) && sy <= static_cast<float>(GameHeight))) return;
  const int32_t w = TruncI32(sx), h = TruncI32(sy);
  const int32_t pic = PictureObject(c.block, true);
  host::Surface* work = WorkSurface();
  if (!pic || !work) return;
  // Target points at the work object for the stretch alone. The put that follows reads the work
  // object as its source and draws to the caller's target.
  host::Surface* target = kaDraw::Target;
  kaDraw::Target = work;
  kaDraw::DrawStretch(pic, c.l, c.t, c.r, c.b, w, h);
  kaDraw::Target = target;
  // Half the growth is taken off the position. A cell 100 wide stretched to 150 at x 40.6 gives hx
  // 25 and 15.6, drawn at 15. When it shrinks to 51, -49 >> 1 rounds down to -25 and the picture
  // moves right by 25.
  const int64_t hx = (int64_t(w) - c.w) >> 1, hy = (int64_t(h) - c.h) >> 1;
  const int32_t dx = TruncI32(c.fx - static_cast<float>(hx));
  const int32_t dy = TruncI32(c.fy - static_cast<float>(hy));
  put(c, dx, dy, w, h);
}

// ---- Direct3D forms ----

int32_t FlatOf(int32_t id) {
  // An ID outside the table gives 0, which FlatForm takes as no flat.
  if (id < 0 || static_cast<size_t>(id) >= EventFlatTable.size()) return 0;
  return EventFlatTable[static_cast<size_t>(id)];
}

void FlatForm(int32_t id, bool sized, int32_t mode, float alpha) {
  const uint8_t* b = ev::Block(id);
  const int32_t flat = FlatOf(id);
  if (!b || !flat) return;
  // The position is truncated and turned back into a float, so flats land on the same whole pixels
  // as the DirectDraw forms.
  const float x = static_cast<float>(TruncI32(ev::LoadF32(b, CR::dXdwpos)));
  const float y = static_cast<float>(TruncI32(ev::LoadF32(b, CR::dYdwpos)));
  const float l = static_cast<float>(ev::LoadI32(b, CR::dDrawX1));
  const float t = static_cast<float>(ev::LoadI32(b, CR::dDrawY1));
  const float r = static_cast<float>(ev::LoadI32(b, CR::dDrawX2));
  const float bt = static_cast<float>(ev::LoadI32(b, CR::dDrawY2));
  if (sized) {
    const float sx = ev::LoadF32(b, CR::dSXsize), sy = ev::LoadF32(b, CR::dSYsize);
    // Tested before the blend mode and opacity are set, so a refused size leaves the 3D state as
    // it was. A NaN fails the comparison too.
    if (!(sx <= static_cast<float>(GameWidth) && sy <= static_cast<float>(GameHeight))) return;
    FlatDraw.setBlendMode(mode);
    FlatDraw.setFlatAlpha(flat, alpha);
    FlatDraw.drawFlatSized(flat, x, y, l, t, r, bt, sx, sy);
    return;
  }
  FlatDraw.setBlendMode(mode);
  FlatDraw.setFlatAlpha(flat, alpha);
  FlatDraw.drawFlat(flat, x, y, l, t, r, bt);
}

// Blend mode and opacity from dBlend: the reverse mode below zero.
void FlatFormByBlend(int32_t id, bool sized, int32_t mode, int32_t reverseMode) {
  // The magnitude is taken in 64 bits because INT32_MIN has no positive int32 twin. With modes 1
  // and 6, a dBlend of 40 draws in mode 1 at 0.4 and -40 in mode 6 at 0.4.
  const int32_t blend = ev::I32(id, CR::dBlend);
  const int64_t magnitude = std::llabs(static_cast<int64_t>(blend));
  FlatForm(id, sized, blend >= 0 ? mode : reverseMode,
           static_cast<float>(static_cast<double>(magnitude) * 0.01));
}

// ---- The table ----

std::array<CharDrawRoutines, kCharDrawMethods>& Registry() {
  // Built on the first call and kept for the run. The family functions get the array by reference,
  // since calling SetCharDrawRoutines from inside this initialiser would enter Registry again
  // before reg exists.
  static std::array<CharDrawRoutines, kCharDrawMethods> reg = [] {
    using namespace chardraw;
    std::array<CharDrawRoutines, kCharDrawMethods> r{};
    r[0] = {&Layer, &Layer, &Layer3D};
    r[1] = {&Direct, &Direct, &Direct3D};
    r[2] = {&Stretch, &Stretch, &Stretch3D};
    r[3] = {&DrStretch, &DrStretch, &DrStretch3D};
    r[4] = {&SpBlend32, &SpBlend16, &SpBlend3D};
    r[5] = {&Blend50_32, &Blend50_16, &Blend50_3D};
    r[14] = {&HalfA, &HalfA, &HalfA3D};
    r[15] = {&HalfB, &HalfB, &HalfB3D};
    r[17] = {&BlendStretch50_32, &BlendStretch50_16, &BlendStretch50_3D};
    r[18] = {&StretchHalfA, &StretchHalfA, &StretchHalfA3D};
    r[19] = {&StretchHalfB, &StretchHalfB, &StretchHalfB3D};
    r[20] = {&SpAddBlend32, &SpAddBlend16, &SpAddBlend3D};
    r[21] = {&AddBlend32, &AddBlend16, &AddBlend3D};
    r[23] = {&AddBlendStretch32, &AddBlendStretch16, &AddBlendStretch3D};
    r[33] = {&SpBlendStretch32, &SpBlendStretch16, &SpBlendStretch3D};
    r[34] = {&SpAddBlendStretch32, &SpAddBlendStretch16, &SpAddBlendStretch3D};
    // Rotation, lines and tiles, numbers and text.
    AddRotateRoutines(r);
    AddEffectsRoutines(r);
    AddTextRoutines(r);
    return r;
  }();
  return reg;
}

void FillCharDrawFunc(bool color32) {
  const auto& reg = Registry();
  auto direct = [&](int32_t s) { return color32 ? reg[size_t(s)].direct32 : reg[size_t(s)].direct16; };
  auto d3d = [&](int32_t s) { return reg[size_t(s)].direct3D; };
  // Most methods need both settings for their 3D form. The 3D-only group further down asks for
  // Use3D alone.
  const bool drawIn3D = Use3D == 1 && Direct3DSetting == 1;
  for (int32_t s = 0; s < kCharDrawMethods; ++s) {
    EventRoutine f = nullptr;
    if (s == 25 || s == 26 || s == 37) {
      f = direct(s);  // the same form with or without 3D
    } else if (s == 40) {
      f = nullptr;  // draws nothing
    } else if (s == 35 || s == 36 || s >= 41) {
      f = Use3D == 1 ? d3d(s) : nullptr;
    } else {
      // Reserved slots 16 and 39 take the routines of 2 and 0; the blended
      // rotation and number methods use the 3D routines of their 3D twins.
      const int32_t src = s == 16 ? 2 : s == 39 ? 0 : s;
      if (!drawIn3D) {
        f = direct(src);
      } else {
        // Slots 29 to 32 borrow from 35, 36, 42 and 43, so their own direct3D entries are not read
        // here. Other slots keep src, which sends slot 16 to Stretch3D through slot 2.
        const int32_t twin = s == 29 ? 35 : s == 30 ? 36 : s == 31 ? 42 : s == 32 ? 43 : src;
        f = d3d(twin);
      }
    }
    // A missing routine becomes Empty, so the 49 slots hold no null once filled.
    CharDrawFunc[size_t(s)] = f ? f : &chardraw::Empty;
  }
}

}  // namespace

// Changes the registry alone. CharDrawFunc keeps the old routine until one of the Init functions
// fills it again.
void SetCharDrawRoutines(int32_t slot, const CharDrawRoutines& routines) {
  if (slot < 0 || slot >= kCharDrawMethods) return;
  Registry()[size_t(slot)] = routines;
}

// Returns a copy that can be handed back to SetCharDrawRoutines later. An out-of-range slot gives
// three null entries.
CharDrawRoutines GetCharDrawRoutines(int32_t slot) {
  if (slot < 0 || slot >= kCharDrawMethods) return {};
  return Registry()[size_t(slot)];
}

// The depth chooses between direct32 and direct16 and has no effect on slots that take a 3D
// routine.
void InitCharDrawFunc32() { FillCharDrawFunc(true); }
void InitCharDrawFunc16() { FillCharDrawFunc(false); }

// The null test covers a slot that holds no routine, such as one that was not filled.
void CallCharDraw(int32_t method, int32_t id) {
  if (method < 0 || method >= kCharDrawSlots) return;
  if (EventRoutine f = CharDrawFunc[size_t(method)]) f(id);
}

namespace chardraw {

void Empty(int32_t) {}

// ---- Plain blits ----

void Layer(int32_t id) {
  // Uses the blit object, not the system copy, and leaves out pixels of the colour key. Direct
  // differs in copying those pixels too.
  Cell c;
  if (!ReadCell(id, c)) return;
  if (const int32_t pic = PictureObject(c.block, false)) kaDraw::BltObjectKeyed(c.x, c.y, pic, c.l, c.t, c.r, c.b);
}

void Direct(int32_t id) {
  Cell c;
  if (!ReadCell(id, c)) return;
  if (const int32_t pic = PictureObject(c.block, false)) kaDraw::BltObject(c.x, c.y, pic, c.l, c.t, c.r, c.b);
}

void HalfA(int32_t id) {
  // HalfA draws while the flag is 1 and HalfB while it is 0, so one flag value shows one of the
  // two. The flag is read here and not changed.
  if (HalfFrameFlag == 1) Layer(id);
}

void HalfB(int32_t id) {
  if (HalfFrameFlag == 0) Layer(id);
}

// ---- In-place blends ----

void SpBlend32(int32_t id) { BlendInPlace(id, &kaDraw::DrawSpBlend32); }
void SpBlend16(int32_t id) { BlendInPlace(id, &kaDraw::DrawSpBlend16); }
void Blend50_32(int32_t id) { BlendInPlace(id, &kaDraw::DrawHalf32); }
void Blend50_16(int32_t id) { BlendInPlace(id, &kaDraw::DrawHalf16); }
void SpAddBlend32(int32_t id) { BlendInPlace(id, &kaDraw::DrawSpAddBlend32); }
void SpAddBlend16(int32_t id) { BlendInPlace(id, &kaDraw::DrawSpAddBlend16); }
void AddBlend32(int32_t id) { BlendInPlace(id, &kaDraw::DrawAddBlend32); }
void AddBlend16(int32_t id) { BlendInPlace(id, &kaDraw::DrawAddBlend16); }

// ---- Stretches ----

namespace {
// The source rectangle starts at (0, 0) because StretchThen leaves the stretched picture in that
// corner of the work object.
auto PutWith(PositionedBlitter blit) {
  return [blit](const Cell&, int32_t dx, int32_t dy, int32_t w, int32_t h) {
    blit(dx, dy, DrawWorkObject, 0, 0, w, h);
  };
}
auto PutWith(FactorBlitter blit) {
  return [blit](const Cell& c, int32_t dx, int32_t dy, int32_t w, int32_t h) {
    blit(dx, dy, Percent(ev::LoadI32(c.block, CR::dBlend)), DrawWorkObject, 0, 0, w, h);
  };
}
// The plain blits in the blitters' form.
int32_t KeyedPut(int32_t x, int32_t y, int32_t obj, int32_t l, int32_t t, int32_t r, int32_t b) {
  kaDraw::BltObjectKeyed(x, y, obj, l, t, r, b);
  return 1;
}
// Returns a constant to match the PositionedBlitter type; StretchThen's put ignores the result.
int32_t PlainPut(int32_t x, int32_t y, int32_t obj, int32_t l, int32_t t, int32_t r, int32_t b) {
  kaDraw::BltObject(x, y, obj, l, t, r, b);
  return 1;
}
}  // namespace

void Stretch(int32_t id) { StretchThen(id, PutWith(&KeyedPut)); }
void DrStretch(int32_t id) { StretchThen(id, PutWith(&PlainPut)); }

void StretchHalfA(int32_t id) {
  if (HalfFrameFlag == 1) Stretch(id);
}

void StretchHalfB(int32_t id) {
  if (HalfFrameFlag == 0) Stretch(id);
}

// The blended stretches blend straight onto the caller's target. BlendInPlace is no help to them,
// as it fills the work object with background while here that object holds the stretched picture.
void BlendStretch50_32(int32_t id) { StretchThen(id, PutWith(&kaDraw::DrawHalf32)); }
void BlendStretch50_16(int32_t id) { StretchThen(id, PutWith(&kaDraw::DrawHalf16)); }
void AddBlendStretch32(int32_t id) { StretchThen(id, PutWith(&kaDraw::DrawAddBlend32)); }
void AddBlendStretch16(int32_t id) { StretchThen(id, PutWith(&kaDraw::DrawAddBlend16)); }
void SpBlendStretch32(int32_t id) { StretchThen(id, PutWith(&kaDraw::DrawSpBlend32)); }
void SpBlendStretch16(int32_t id) { StretchThen(id, PutWith(&kaDraw::DrawSpBlend16)); }
void SpAddBlendStretch32(int32_t id) { StretchThen(id, PutWith(&kaDraw::DrawSpAddBlend32)); }
void SpAddBlendStretch16(int32_t id) { StretchThen(id, PutWith(&kaDraw::DrawSpAddBlend16)); }

// ---- Direct3D forms ----

void Layer3D(int32_t id) { FlatForm(id, false, 1, 1.0f); }
// Mode 0 switches blending off, the counterpart of the unkeyed blit in Direct, where Layer3D uses
// mode 1.
void Direct3D(int32_t id) { FlatForm(id, false, 0, 1.0f); }
void Stretch3D(int32_t id) { FlatForm(id, true, 1, 1.0f); }
void DrStretch3D(int32_t id) { FlatForm(id, true, 0, 1.0f); }
void SpBlend3D(int32_t id) { FlatFormByBlend(id, false, 1, 6); }
void Blend50_3D(int32_t id) { FlatForm(id, false, 1, 0.5f); }

// Tests the same flag values as HalfA and HalfB, so switching to 3D does not change which half is
// shown.
void HalfA3D(int32_t id) {
  if (HalfFrameFlag == 1) Layer3D(id);
}

void HalfB3D(int32_t id) {
  if (HalfFrameFlag == 0) Layer3D(id);
}

void BlendStretch50_3D(int32_t id) { FlatForm(id, true, 1, 0.5f); }

void StretchHalfA3D(int32_t id) {
  if (HalfFrameFlag == 1) Stretch3D(id);
}

void StretchHalfB3D(int32_t id) {
  if (HalfFrameFlag == 0) Stretch3D(id);
}

// Below zero the mode turns from 2, add, to 3, subtract. AddBlend3D ignores dBlend and adds at a
// fixed half opacity.
void SpAddBlend3D(int32_t id) { FlatFormByBlend(id, false, 2, 3); }
void AddBlend3D(int32_t id) { FlatForm(id, false, 2, 0.5f); }
void AddBlendStretch3D(int32_t id) { FlatForm(id, true, 2, 0.5f); }
void SpBlendStretch3D(int32_t id) { FlatFormByBlend(id, true, 1, 6); }
void SpAddBlendStretch3D(int32_t id) { FlatFormByBlend(id, true, 2, 3); }

}  // namespace chardraw
