/*
 * Connects the scene's events and pictures to the flats and textures of the ka4D layer. After a
 * scene load, one routine fills EventFlatTable with a flat for each event that needs one, and
 * another keys the picture textures; both find textures through PictureTextureTable, where slot 0
 * means no texture. During a frame, the event pass runs between the clear and the screen fade. The
 * functions in flat_default forward to ka4D, adapting argument order and types where the two sides
 * differ.
 */
#include "runtime/core/flat_scene.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/core/map_draw.h"
#include "runtime/core/particles.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/flat.h"
#include "runtime/platform/geometry.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/texture.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace {

// Character draw methods that always draw through their flat, and those that never do.
bool AlwaysFlat(int32_t m) { return m == 27 || m == 28 || m == 35 || m == 36 || (m >= 41 && m <= 48); }
bool NeverFlat(int32_t m) { return m == 25 || m == 26 || m == 37 || m == 40; }

// Returns 0 for no flat. The index is tested against both pictureCount and the table's size, since
// either may be the smaller.
int32_t FlatForPicture(int32_t p) {
  if (p < 0 || p >= pictureCount || static_cast<size_t>(p) >= PictureTextureTable.size()) return 0;
  const int32_t slot = PictureTextureTable[static_cast<size_t>(p)].slot;
  if (slot == 0) return 0;
  return ka4D::Flat::Load(slot);
}

}  // namespace

namespace flat_default {

void SetBlendMode(int32_t mode) { ka4D::SetBlendMode(mode); }
void SetFlatAlpha(int32_t flat, float alpha) { ka4D::SetFlatAlpha(flat, alpha); }
void DrawFlat(int32_t flat, float x, float y, float left, float top, float right, float bottom) {
  ka4D::DrawFlat(flat, x, y, left, top, right, bottom);
}
void DrawFlatSized(int32_t flat, float x, float y, float left, float top, float right, float bottom, float width,
                   float height) {
  ka4D::DrawFlatSized(flat, x, y, left, top, right, bottom, width, height);
}
void DrawFlatRotated(int32_t flat, int32_t mirror, float x, float y, float angle, float left, float top, float right,
                     float bottom, float width, float height) {
  ka4D::DrawFlatRotated(flat, mirror, x, y, angle, left, top, right, bottom, width, height);
}
void SetFlatSourceRect(int32_t flat, float left, float top, float right, float bottom) {
  ka4D::SetFlatSourceRect(flat, left, top, right, bottom);
}
// The eight floats are x, y pairs in the order top-left, top-right, bottom-left, bottom-right, as
// in DrawScreenFade.
void SetFlatCorners(int32_t flat, const float (&p)[8]) {
  ka4D::SetFlatCorners(flat, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}
void QuadCornerRatios(const float (&offsets)[8], float (&weights)[4]) { ka4D::QuadCornerRatios(weights, offsets); }
// The weights are given per corner (top-left, top-right, bottom-left,
// bottom-right); the vertices run bottom-left, top-left, bottom-right, top-right.
void SetFlatRhw(int32_t flat, const float (&rhw)[4]) { ka4D::SetFlatRhw(flat, rhw[2], rhw[0], rhw[3], rhw[1]); }
void DrawPrimitive(int32_t flat) { ka4D::DrawPrimitive(flat); }
bool FlatTextureSize(int32_t flat, float* width, float* height) { return ka4D::FlatTextureSize(flat, width, height); }
// Reads exactly four corners from c and keeps their order; a null pointer draws nothing.
void DrawQuad(int32_t flat, const MapQuadVertex* c) {
  if (!c) return;
  const ka4D::QuadCorner q[4] = {{c[0].x, c[0].y, c[0].u, c[0].v},
                                 {c[1].x, c[1].y, c[1].u, c[1].v},
                                 {c[2].x, c[2].y, c[2].u, c[2].v},
                                 {c[3].x, c[3].y, c[3].u, c[3].v}};
  ka4D::DrawFlatQuad(flat, q);
}

}  // namespace flat_default

void BuildSceneFlats() {
  if (Use3D != 1) return;
  // Sized without the scratch record at index EventCount. Every entry restarts at 0, so an event
  // skipped below has no flat from the previous scene.
  EventFlatTable.assign(static_cast<size_t>(std::max(EventCount, 0)), 0);
  for (int32_t id = 0; id < EventCount; ++id) {
    const int32_t kind = ev::Kind(id);
    int32_t picture = -1;
    if (kind == ev::kCharacter) {
      const int32_t m = ev::I32(id, CR::dDrawFn);
      // Methods in neither list get a flat only when Direct3DSetting is 1; 27 gets one at any
      // setting, 25 at none.
      if (AlwaysFlat(m) || (!NeverFlat(m) && Direct3DSetting == 1)) picture = ev::I32(id, CR::dBMPID);
    } else if (kind == ev::kMapLayer) {
      picture = MapLayerFlatPicture(id);
    }
    if (picture >= 0) EventFlatTable[static_cast<size_t>(id)] = FlatForPicture(picture);
  }
}

void ApplySceneTextureKeys(int32_t mode, uint8_t r, uint8_t g, uint8_t b) {
  if (mode < 0 || mode > 2) return;
  const size_t n = std::min(PictureTextureTable.size(), static_cast<size_t>(std::max(pictureCount, 0)));
  for (size_t i = 0; i < n; ++i) {
    const PictureTexture& t = PictureTextureTable[i];
    if (t.slot == 0 || (t.alpha != 0 && NoAlpha == 0)) continue;
    switch (mode) {
      case 0: ka4D::ColorKeyToPixel(0, 0, 0); break;
      // The texel's own colour bits, so the key matches it at any depth.
      case 1: ka4D::KeyFromTopLeftTexel(t.slot); break;
      default: ka4D::ColorKeyToPixel(r / 255.0f, g / 255.0f, b / 255.0f); break;
    }
    // The call takes only the slot, so the key must already be set by the switch above. Mode 1
    // reads it from each texture, hence the choice inside the loop.
    ka4D::ApplyColorKeyAlpha(t.slot);
  }
}

// The sign of the level picks the colour, white above 0 and black below, and its size the alpha:
// -40 gives black at 0.4, and -250 is clamped to -100, giving 1.0.
void DrawScreenFade() {
  const int32_t level = std::clamp(sScrOut, -100, 100);
  if (level == 0 || FullScreenFlat <= 0) return;
  const int32_t* clip = kaDraw::State.clipRect;
  // The scene rectangle moves with the screen offset and is then cut to the clip: edges 0 to 640
  // with offset 10 and a clip of 0 to 640 leave 10 to 640.
  const int32_t l = std::max(SceneViewport.left + ScreenOffsetX, clip[0]);
  const int32_t t = std::max(SceneViewport.top + ScreenOffsetY, clip[1]);
  const int32_t r = std::min(SceneViewport.right + ScreenOffsetX, clip[2]);
  const int32_t b = std::min(SceneViewport.bottom + ScreenOffsetY, clip[3]);
  if (l >= r || t >= b) return;
  const float fl = float(l), ft = float(t), fr = float(r), fb = float(b);
  ka4D::SetFlatCorners(FullScreenFlat, fl, ft, fr, ft, fl, fb, fr, fb);
  if (level > 0) {
    ka4D::SetFlatColor(FullScreenFlat, 1, 1, 1);
    ka4D::SetFlatAlpha(FullScreenFlat, float(level * 0.01));
    ka4D::DrawPrimitiveBlended(FullScreenFlat, 3);
  } else {
    ka4D::SetFlatColor(FullScreenFlat, 0, 0, 0);
    ka4D::SetFlatAlpha(FullScreenFlat, float(level * -0.01));
    ka4D::DrawPrimitiveBlended(FullScreenFlat, 4);
  }
}

void RunPassIn3DScene(void (*pass)()) {
  ka4D::Clear();
  const bool began = ka4D::BeginScene();
  // Runs even when the scene did not begin, because the event pass also updates the events and not
  // only draws them. The fade comes after it to cover what it drew, and must precede EndScene.
  if (pass) pass();
  if (!began) return;
  DrawScreenFade();
  ka4D::EndScene();
}
