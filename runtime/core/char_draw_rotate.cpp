/*
 * Draws an event's picture turned, zoomed or blended, either with software blitters or as a
 * Direct3D flat. The settings come from the event's block, and the masked angle and clamped zoom
 * are written back there, so later reads in the same draw see the corrected values. The software
 * routines share SoftRotate and SoftZoomRot, which work out the box and leave the pixels to the
 * blitter passed in. The blended 3D methods go through PlainDraw, which reads its whole state from
 * the block; DrawAfterimages relies on that by rewriting the block for each copy and restoring it
 * at the end. AddRotateRoutines makes the routines reachable through the draw table.
 */
#include "runtime/core/char_draw_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/core/draw_lookups.h"
#include "runtime/platform/soft_blit.h"
#include "runtime/script/angles.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

// The function pointers start at the flat_default functions through the struct's member
// initialisers; FreeQuad calls through them.
QuadFlatOps QuadFlatDraw;

namespace {

using drawlookup::ClampI32;
using drawlookup::FlatOf;
using drawlookup::TruncI32;
using drawlookup::Source;
using drawlookup::ReadSource;
using drawlookup::PictureObjectOf;

// Character block fields these methods read or keep.
constexpr int64_t kMaxAfterimages = 4096;

// dAngle masked to one turn and written back.
int32_t MaskAngle(int32_t id) {
  // The mask also brings negative angles into range: -1 becomes AngleMask itself, the last step of
  // the turn.
  const int32_t a = ev::I32(id, CR::dAngle) & AngleMask;
  ev::SetI32(id, CR::dAngle, a);
  return a;
}

// The software rotations turn the other way, in whole degrees.
int32_t SoftwareDegrees(int32_t angle) {
  // Without a step count the division below has no meaning, so the picture stays upright.
  if (AngleSteps <= 0) return 0;
  // A quarter turn gives 270 and a sixteenth gives 337.5, which is cut to 337.
  double deg = 360.0 - static_cast<double>(angle) / AngleSteps * 360.0;
  // Angle 0 comes out as 360 and is folded to 0, so the blitters get the upright picture as 0
  // degrees.
  if (deg == 360.0) deg = 0.0;
  return TruncI32(deg);
}

// Angles outside one turn are accepted: the afterimage steps can hand over a negative angle, which
// simply gives negative radians.
float Radians(int32_t angle) {
  if (AngleSteps <= 0) return 0.0f;
  double r = static_cast<double>(angle) / AngleSteps * 2.0 * M_PI;
  if (r == 2.0 * M_PI) r = 0.0;
  return static_cast<float>(r);
}

// dZoom held to lo..100 and written back (a zoom that is no number takes lo).
float ClampZoom(int32_t id, float lo) {
  float z = ev::F32(id, CR::dZoom);
  if (!(z >= lo)) z = lo;
  if (z > 100.0f) z = 100.0f;
  ev::SetF32(id, CR::dZoom, z);
  return z;
}

// ---- DirectDraw forms ----

using RotateBlitter = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t);
using ZoomBlitter = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, float, int32_t, int32_t, int32_t,
                                int32_t, int32_t);
using ZoomBlendBlitter = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, float, float, int32_t,
                                     int32_t, int32_t, int32_t, int32_t);

// The masked angle is stored even when there is no picture to draw. The far edges are summed in 64
// bits and then clamped, so a position near the 32-bit limit cannot wrap.
void SoftRotate(int32_t id, RotateBlitter blit) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const int32_t degrees = SoftwareDegrees(MaskAngle(id));
  const Source s = ReadSource(b);
  const int32_t pic = PictureObjectOf(b, true);
  if (!pic) return;
  blit(s.x, s.y, ClampI32(int64_t(s.x) + s.w), ClampI32(int64_t(s.y) + s.h), degrees, pic, s.l, s.t, s.r, s.b);
}

// The zoomed picture keeps the cell's centre.
template <typename Call>
void SoftZoomRot(int32_t id, float lowestZoom, Call call) {
  // Angle and zoom are both normalised in the block before the picture is looked up, so they are
  // written back even if nothing is drawn.
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const int32_t degrees = SoftwareDegrees(MaskAngle(id));
  const float t = static_cast<float>(static_cast<double>(ClampZoom(id, lowestZoom)) * 0.01);
  const Source s = ReadSource(b);
  const int32_t pic = PictureObjectOf(b, true);
  if (!pic) return;
  const int64_t zw = TruncI32(static_cast<double>(s.w) * t), zh = TruncI32(static_cast<double>(s.h) * t);
  // Half the zoomed size is taken off and half the cell size added. A cell 40 wide at x 100 with
  // zoom 200 has zw 80, so u is 100 - 40 + 20 = 80.
  const int32_t u = ClampI32(int64_t(s.x) - (zw >> 1) + (int64_t(s.w) >> 1));
  const int32_t v = ClampI32(int64_t(s.y) - (zh >> 1) + (int64_t(s.h) >> 1));
  // The right and bottom edges use the cell's own size, not zw and zh; the scale goes to the
  // blitter separately as t. In the example above the box runs from 80 to 120 with t = 2.
  call(u, v, ClampI32(int64_t(u) + s.w), ClampI32(int64_t(v) + s.h), degrees, t, pic, s);
}

// The plain form holds the zoom at 1 percent or more, while the blended form below lets it go down
// to 0.
void SoftZoomRot(int32_t id, ZoomBlitter blit) {
  SoftZoomRot(id, 1.0f, [&](int32_t L, int32_t T, int32_t R, int32_t B, int32_t deg, float t, int32_t pic,
                            const Source& s) { blit(L, T, R, B, deg, t, pic, s.l, s.t, s.r, s.b); });
}

void SoftZoomRotBlend(int32_t id, ZoomBlendBlitter blit) {
  // dBlend is a percentage, so 50 becomes 0.5. Its sign is kept and reaches the blitter.
  const float factor = static_cast<float>(static_cast<double>(ev::I32(id, CR::dBlend)) * 0.01);
  SoftZoomRot(id, 0.0f, [&](int32_t L, int32_t T, int32_t R, int32_t B, int32_t deg, float t, int32_t pic,
                            const Source& s) { blit(L, T, R, B, deg, t, factor, pic, s.l, s.t, s.r, s.b); });
}

// ---- Direct3D forms ----

void DrawRotated(int32_t flat, int32_t mirror, float x, float y, float radians, const Source& s, float w,
                 float h) {
  // The source rectangle keeps the cell's size; w and h alone carry the zoom.
  NumberFlatDraw.drawFlatRotated(flat, mirror, x, y, radians, float(s.l), float(s.t), float(s.r), float(s.b), w,
                                 h);
}

// 6 and 7: normal blend at full opacity, anchored at the truncated position.
void FlatRotate(int32_t id, bool zoom) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const float radians = Radians(MaskAngle(id));
  // Without zoom dZoom is neither read nor clamped, so method 6 leaves the stored value alone.
  const float z = zoom ? ClampZoom(id, 1.0f) : 100.0f;
  const int32_t flat = FlatOf(id);
  if (!flat) return;
  const Source s = ReadSource(b);
  float w = float(s.w), h = float(s.h);
  // Only the size is scaled; x and y are passed on unchanged, unlike in PlaceQuad, which centres
  // the quad on the cell.
  if (zoom) {
    const double t = static_cast<double>(z) * 0.01;
    w = static_cast<float>(t * s.w);
    h = static_cast<float>(t * s.h);
  }
  FlatDraw.setBlendMode(1);
  FlatDraw.setFlatAlpha(flat, 1.0f);
  DrawRotated(flat, 0, float(s.x), float(s.y), radians, s, w, h);
}

// Selects the pair of blend modes in ApplyBlend and whether the sign of dBlend goes into the mode
// or stays in the alpha.
enum class Blend3D { Normal, Add, Bright };

// For Normal and Add the sign picks the mode and the magnitude becomes the alpha: Add with -40
// gives mode 3 at 0.4. Bright uses mode 5 for either sign and passes the signed value on, so -40
// gives -0.4.
void ApplyBlend(Blend3D kind, int32_t flat, int32_t blend) {
  const double opacity = static_cast<double>(blend) * 0.01;
  int32_t mode = 1;
  double alpha = opacity;
  switch (kind) {
    case Blend3D::Normal:
      mode = blend < 0 ? 6 : 1;
      alpha = std::fabs(opacity);
      break;
    case Blend3D::Add:
      mode = blend < 0 ? 3 : 2;
      alpha = std::fabs(opacity);
      break;
    case Blend3D::Bright:
      mode = 5;
      break;
  }
  FlatDraw.setBlendMode(mode);
  FlatDraw.setFlatAlpha(flat, static_cast<float>(alpha));
}

// Where one plain draw puts its quad: the zoomed (or given) size centred on
// the cell, snapped to whole pixels under the point filter, and the angle.
struct Quad {
  float px, py, w, h, radians;
};

// A zoom of 9999 or more is a marker, not a scale: the size then comes from dSXsize and dSYsize.
Quad PlaceQuad(const uint8_t* b) {
  const float zoom = ev::LoadF32(b, CR::dZoom);
  const int32_t W = ev::LoadI32(b, CR::CellWidth), H = ev::LoadI32(b, CR::CellHeight);
  float w = float(W), h = float(H);
  if (zoom < 9999.0f) {
    if (zoom != 100.0f) {
      const double t = static_cast<double>(zoom) * 0.01;
      w = static_cast<float>(W * t);
      h = static_cast<float>(H * t);
    }
  } else {
    w = ev::LoadF32(b, CR::dSXsize);
    h = ev::LoadF32(b, CR::dSYsize);
  }
  // A cell 40 wide at x 100 with zoom 50 gets w 20 and px 100 + 20 - 10 = 110, so its centre stays
  // at 120.
  float px = ev::LoadF32(b, CR::dXdwpos) + float(W) / 2.0f - w / 2.0f;
  float py = ev::LoadF32(b, CR::dYdwpos) + float(H) / 2.0f - h / 2.0f;
  // Enlarged and reduced pictures use different filters, so the zoom decides which state counts.
  // The 9999 marker falls on the enlarging side, whatever the given size is.
  if ((MagFilterState == 1 && zoom >= 100.0f) || (MinFilterState == 1 && zoom < 100.0f)) {
    px = std::trunc(px);
    py = std::trunc(py);
  }
  return Quad{px, py, w, h, Radians(ev::LoadI32(b, CR::dAngle))};
}

// Position, size, angle and blend are read from the block at the moment of the call, so a caller
// can move a copy by changing the block first.
void PlainDraw(int32_t id, int32_t flat, Blend3D kind) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const Quad q = PlaceQuad(b);
  ApplyBlend(kind, flat, ev::LoadI32(b, CR::dBlend));
  DrawRotated(flat, ev::LoadI32(b, CR::cTexRev), q.px, q.py, q.radians, ReadSource(b), q.w, q.h);
}

// Copies along the way from the previous frame's state to this one, the
// current state drawn last, on top.
void DrawAfterimages(int32_t id, int32_t flat, Blend3D kind, int32_t n) {
  // These locals are the true current state. Each copy is computed from them and they are put back
  // at the end, so no rounding builds up from copy to copy.
  const int32_t a = ev::I32(id, CR::dAngle);
  const float zoom = ev::F32(id, CR::dZoom);
  const float sx = ev::F32(id, CR::dSXsize), sy = ev::F32(id, CR::dSYsize);
  const int32_t blend = ev::I32(id, CR::dBlend);
  const float xd = ev::F32(id, CR::dXdwpos), yd = ev::F32(id, CR::dYdwpos);
  const int32_t prevAngle = ev::I32(id, CR::PrevAngle) & AngleMask;
  ev::SetI32(id, CR::PrevAngle, prevAngle);

  const double dn = n;
  // The step is the frame's movement divided by the count. With n = 4 and a move of 40 the step is
  // 10, and the copies lie 30, 20, 10 and 0 behind the current position.
  const double stepX = (static_cast<double>(ev::F32(id, CR::cXnpos)) - ev::F32(id, CR::cXpos)) / dn;
  const double stepY = (static_cast<double>(ev::F32(id, CR::cYnpos)) - ev::F32(id, CR::cYpos)) / dn;
  const double stepZoom = (static_cast<double>(zoom) - ev::F32(id, CR::PrevZoom)) / dn;
  const double stepSX = (static_cast<double>(sx) - ev::F32(id, CR::PrevWidth)) / dn;
  const double stepSY = (static_cast<double>(sy) - ev::F32(id, CR::PrevHeight)) / dn;
  // The shorter way about the circle.
  int64_t turn = int64_t(a) - prevAngle;
  // Adding half a turn to both angles moves the wrap point out of the way. Were a turn 1024 steps,
  // going from 1000 to 10 would give -990; shifted by 512 the angles are 488 and 522, and the turn
  // is 34.
  if (std::llabs(turn) >= AngleHalfTurn)
    turn = int64_t((a + AngleHalfTurn) & AngleMask) - ((prevAngle + AngleHalfTurn) & AngleMask);
  const double stepAngle = static_cast<double>(turn) / dn;

  // Puts the block k steps behind the current state; k may be fractional, and 0 gives the current
  // state. The angle is not masked here, since Radians copes with values outside the turn.
  auto stepBack = [&](double k) {
    ev::SetF32(id, CR::dXdwpos, static_cast<float>(xd - k * stepX));
    ev::SetF32(id, CR::dYdwpos, static_cast<float>(yd - k * stepY));
    ev::SetI32(id, CR::dAngle, TruncI32(a - k * stepAngle));
    ev::SetF32(id, CR::dZoom, static_cast<float>(zoom - k * stepZoom));
    ev::SetF32(id, CR::dSXsize, static_cast<float>(sx - k * stepSX));
    ev::SetF32(id, CR::dSYsize, static_cast<float>(sy - k * stepSY));
  };

  ev::SetI32(id, CR::dLineIv, 0);
  // Normal blending first lays one extra copy at the middle of the trail, step 1.5 for n = 4. It
  // must come before dBlend is divided, as it is drawn at the full blend value.
  if (kind == Blend3D::Normal) {
    stepBack((dn - 1.0) / 2.0);
    PlainDraw(id, flat, kind);
  }
  // The copies share the blend value. For positive values the 0.999 rounds the share up: 100 over
  // 3 copies gives 34, and 1 over 8 still gives 1 rather than 0.
  ev::SetI32(id, CR::dBlend, TruncI32(static_cast<double>(blend) / dn + 0.999));
  // A count from data is held to a number of copies that can be drawn.
  for (int64_t k = std::min<int64_t>(int64_t(n) - 1, kMaxAfterimages - 1); k >= 0; --k) {
    stepBack(k);
    PlainDraw(id, flat, kind);
  }
  ev::SetI32(id, CR::dLineIv, n);
  ev::SetI32(id, CR::dBlend, blend);
  ev::SetI32(id, CR::dAngle, a);
  ev::SetF32(id, CR::dZoom, zoom);
  ev::SetF32(id, CR::dSXsize, sx);
  ev::SetF32(id, CR::dSYsize, sy);
  // A negative count leaves only the extra copy drawn; the caller still
  // finds the position it set.
  ev::SetF32(id, CR::dXdwpos, xd);
  ev::SetF32(id, CR::dYdwpos, yd);
  // The next trail starts from these values. BlendedRotation does not come here when dLineIv is 0,
  // so frames without afterimages leave them as they were.
  ev::SetI32(id, CR::PrevAngle, a);
  ev::SetF32(id, CR::PrevZoom, zoom);
  ev::SetF32(id, CR::PrevWidth, sx);
  ev::SetF32(id, CR::PrevHeight, sy);
}

// The angle is masked before either path reads it. DrawAfterimages divides by the count, so 0 has
// to take the plain path; a negative count does go to DrawAfterimages.
void BlendedRotation(int32_t id, Blend3D kind) {
  if (!ev::Block(id)) return;
  MaskAngle(id);
  const int32_t flat = FlatOf(id);
  if (!flat) return;
  const int32_t n = ev::I32(id, CR::dLineIv);
  if (n != 0) {
    DrawAfterimages(id, flat, kind, n);
    return;
  }
  PlainDraw(id, flat, kind);
}

void FreeQuad(int32_t id, bool add) {
  const uint8_t* b = ev::Block(id);
  const int32_t flat = FlatOf(id);
  if (!b || !flat)
    return;
  const int32_t blend = ev::LoadI32(b, CR::dBlend);
  FlatDraw.setBlendMode(add ? (blend < 0 ? 3 : 2) : (blend < 0 ? 6 : 1));
  FlatDraw.setFlatAlpha(flat, static_cast<float>(std::fabs(static_cast<double>(blend) * 0.01)));
  const Source s = ReadSource(b);
  QuadFlatDraw.setFlatSourceRect(flat, float(s.l), float(s.t), float(s.r), float(s.b));
  float f[8];
  for (int i = 0; i < 8; ++i) f[i] = ev::LoadF32(b, CR::f(i));
  const float x = ev::LoadF32(b, CR::dXdwpos), y = ev::LoadF32(b, CR::dYdwpos);
  // The f fields are x and y offsets in pairs, added to the draw position in the corner order
  // setFlatCorners expects.
  const float corners[8] = {x + f[0], y + f[1], x + f[2], y + f[3], x + f[4], y + f[5], x + f[6], y + f[7]};
  QuadFlatDraw.setFlatCorners(flat, corners);
  float weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The weights are worked out from the offsets alone, without the position. They have to be
  // written to the flat before it is drawn.
  QuadFlatDraw.quadCornerRatios(f, weights);
  QuadFlatDraw.setFlatRhw(flat, weights);
  QuadFlatDraw.drawPrimitive(flat);
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Puts the four vertices back to equal weights, so this quad's values do not stay on the flat
  // for later draws.
  QuadFlatDraw.setFlatRhw(flat, one);
}

}  // namespace

namespace chardraw {

void Rotate32(int32_t id) { SoftRotate(id, &kaDraw::DrawRotate32); }
void Rotate16(int32_t id) { SoftRotate(id, &kaDraw::DrawRotate16); }
void ZoomRot32(int32_t id) { SoftZoomRot(id, &kaDraw::DrawZoomRot32); }
void ZoomRot16(int32_t id) { SoftZoomRot(id, &kaDraw::DrawZoomRot16); }
void ZoomRotSpBlend32(int32_t id) { SoftZoomRotBlend(id, &kaDraw::DrawZoomRotSpBlend32); }
void ZoomRotSpBlend16(int32_t id) { SoftZoomRotBlend(id, &kaDraw::DrawZoomRotSpBlend16); }
void ZoomRotSpAddBlend32(int32_t id) { SoftZoomRotBlend(id, &kaDraw::DrawZoomRotSpAddBlend32); }
void ZoomRotSpAddBlend16(int32_t id) { SoftZoomRotBlend(id, &kaDraw::DrawZoomRotSpAddBlend16); }

void Rotate3D(int32_t id) { FlatRotate(id, false); }
void ZoomRot3D(int32_t id) { FlatRotate(id, true); }
void NormalBlend3D(int32_t id) { BlendedRotation(id, Blend3D::Normal); }
void AddBlendRot3D(int32_t id) { BlendedRotation(id, Blend3D::Add); }
void BrightBlend3D(int32_t id) { BlendedRotation(id, Blend3D::Bright); }
void VertexNorBlend3D(int32_t id) { FreeQuad(id, false); }
void VertexAddBlend3D(int32_t id) { FreeQuad(id, true); }

// Draws the picture at full opacity, then lays the same quad over it in mode 2 for a positive
// dBlend or mode 4 for a negative one, with the magnitude as alpha. Zero stops after the first
// pass. Position and size are computed once so that both passes cover the same pixels.
void Flush3D(int32_t id) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  MaskAngle(id);
  const int32_t flat = FlatOf(id);
  if (!flat) return;
  const Quad q = PlaceQuad(b);
  const Source s = ReadSource(b);
  const int32_t mirror = ev::LoadI32(b, CR::cTexRev);
  FlatDraw.setBlendMode(1);
  FlatDraw.setFlatAlpha(flat, 1.0f);
  DrawRotated(flat, mirror, q.px, q.py, q.radians, s, q.w, q.h);
  const int32_t blend = ev::LoadI32(b, CR::dBlend);
  if (blend == 0) return;
  FlatDraw.setBlendMode(blend > 0 ? 2 : 4);
  FlatDraw.setFlatAlpha(flat, static_cast<float>(std::fabs(static_cast<double>(blend) * 0.01)));
  DrawRotated(flat, mirror, q.px, q.py, q.radians, s, q.w, q.h);
}

}  // namespace chardraw

// Each entry lists the two DirectDraw routines, then the Direct3D one; nullptr means this function
// supplies none for that place. Entries are assigned whole, replacing whatever the slot held.
void AddRotateRoutines(std::array<CharDrawRoutines, kCharDrawMethods>& table) {
  using namespace chardraw;
  table[6] = {&Rotate32, &Rotate16, &Rotate3D};
  table[7] = {&ZoomRot32, &ZoomRot16, &ZoomRot3D};
  // Under Direct3D the table gives 29 and 30 the routines of 35 and 36.
  table[29] = {&ZoomRotSpBlend32, &ZoomRotSpBlend16, nullptr};
  table[30] = {&ZoomRotSpAddBlend32, &ZoomRotSpAddBlend16, nullptr};
  table[35] = {nullptr, nullptr, &NormalBlend3D};
  table[36] = {nullptr, nullptr, &AddBlendRot3D};
  table[41] = {nullptr, nullptr, &BrightBlend3D};
  table[44] = {nullptr, nullptr, &VertexNorBlend3D};
  table[45] = {nullptr, nullptr, &VertexAddBlend3D};
  table[48] = {nullptr, nullptr, &Flush3D};
}
