/*
 * Runs the events of one frame. RunEventPass first walks the character area, where actions move
 * the events, then walks from ID 0 to the end of the draw area, where layers, maps and particles
 * draw, and last records how far each event moved. Events reach their routines through
 * EventKindFunc, CharActionFunc and the draw tables, which must be filled beforehand. Drawing
 * helpers put screen coordinates into dXdwpos and dYdwpos for the draw method and take the offsets
 * off again afterwards. A layer may narrow the clip area, but sets the viewport's clip again
 * before it returns.
 */
#include "runtime/core/event_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/core/clock.h"
#include "runtime/core/motion_ops.h"
#include "runtime/core/particles.h"
#include "runtime/core/path.h"
#include "runtime/core/routine_tables.h"
#include "runtime/core/warning_box.h"
#include "runtime/core/window_proc.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/system.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace {

// End mark of the Z and Y lists while they are built; 0 is a valid ID.
constexpr int32_t kListEnd = -1;

bool IsParticleKind(int32_t k) { return k == ev::kParticle || k == ev::kParticleNoEmit; }

// A clip edge plus offsets, from game data or a preview update: summed in 64
// bits and kept within +-2^30, far outside any screen, so later sums with the
// screen offset cannot overflow either.
int32_t ClipEdge(int64_t a, int64_t b, int64_t c = 0) {
  return static_cast<int32_t>(std::clamp<int64_t>(a + b + c, -(int64_t{1} << 30), int64_t{1} << 30));
}

// The kind comes from event data, so it is checked against the table before it is used as an
// index; an empty slot is skipped.
void CallKind(int32_t id) {
  const int32_t kind = ev::Kind(id);
  if (kind < 0 || kind >= kEventKindSlots) return;
  if (EventRoutine f = EventKindFunc[static_cast<size_t>(kind)]) f(id);
}

// Runs the area [first, end) the way the pass walks it: the ID read back
// from CurrentEventIndex decides where it goes on (never backwards).
template <class After>
void WalkArea(int32_t first, int32_t end, After after) {
  for (int32_t id = first; id < end;) {
    CurrentEventIndex = id;
    if (ev::Status(id) >= ev::kSleep) CallKind(id);
    // A called routine can move the walk forward by raising CurrentEventIndex. If event 10 leaves
    // 14 there, `after` gets 14 and the walk goes on at 15; if it leaves 3, the walk goes on at
    // 11. Without the lower limit the loop could repeat forever.
    int32_t back = CurrentEventIndex;
    if (back < id) back = id;
    after(back);
    id = back + 1;
  }
}

// v truncated to int32 after subtracting 0.999 when negative.
int32_t FloorLike(float v) {
  // Gives -3 for -2.5 (-3.499 truncated) and 2 for 2.5. It is not an exact floor: -2.0005 becomes
  // -2.9995 and gives -2.
  double d = v < 0 ? double(v) - 0.999 : double(v);
  if (!(d > -2147483648.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

int32_t TruncI32(double d) {
  // Written as a negated test so that NaN also ends here; casting such values to int32 would be
  // undefined. The lower bound lets -2147483648.5 through, which truncates to INT32_MIN.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// Adds the cycles spent and one call to the method's statistics. Calls with a bad or empty method
// are not counted.
void DrawCharacterTimed(int32_t c, int32_t method) {
  if (method < 0 || method >= kCharDrawSlots) return;
  EventRoutine f = CharDrawFunc[static_cast<size_t>(method)];
  if (!f) return;
  const int64_t t0 = host::CycleCounter();
  f(c);
  const int64_t t1 = host::CycleCounter();
  auto& s = CharDrawStats[static_cast<size_t>(method)];
  s.ticks += static_cast<uint64_t>(t1 - t0);
  s.count += 1;
}

// Draws a character that belongs to no layer (dLayer -1), at its own position plus the screen
// offset and without any layer zoom.
void DirectDraw(int32_t id) {
  if (Use3D) {
    Platform.setTextureFilter(1, 1);
    MinFilterState = 1;
    MagFilterState = 1;
  }
  float x = ev::F32(id, CR::cXnpos) + static_cast<float>(ScreenOffsetX);
  float y = ev::F32(id, CR::cYnpos) + static_cast<float>(ScreenOffsetY);
  // ReadSource truncates toward zero, which would put both -0.5 and 0.5 on pixel 0. With the
  // subtraction -0.5 becomes -1.499 and lands on -1, so movement across the edge stays even.
  if (x < 0) x -= 0.999f;
  if (y < 0) y -= 0.999f;
  ev::SetF32(id, CR::dXdwpos, x);
  ev::SetF32(id, CR::dYdwpos, y);
  const int32_t m = ev::I32(id, CR::dDrawFn);
  if (m >= 0 && m < kCharDrawSlots && CharDrawFunc[static_cast<size_t>(m)]) CharDrawFunc[static_cast<size_t>(m)](id);
  // Subtracts from the stored value instead of writing the old one back, so a change made by the
  // draw method is kept.
  ev::SetF32(id, CR::dXdwpos, ev::F32(id, CR::dXdwpos) - static_cast<float>(ScreenOffsetX));
  ev::SetF32(id, CR::dYdwpos, ev::F32(id, CR::dYdwpos) - static_cast<float>(ScreenOffsetY));
}

// Common opening of the kind routines: the step count and the action method.
void RunAction(int32_t id) {
  // Reset before the range check, so the count starts at zero for the event even if it has no
  // action.
  ScriptStepCounter = 0;
  const int32_t a = ev::I32(id, CR::Action);
  if (a < 0 || a >= kCharActionSlots) return;
  if (EventRoutine f = CharActionFunc[static_cast<size_t>(a)]) f(id);
}

// On a skipped frame a layer's action has already run by this point; only the drawing is left out.
bool LayerShouldDraw(int32_t id) { return ev::Status(id) == ev::kActive && FrameSkipFlag == 0; }

void ResetMotion(int32_t id) {
  Motion.resetEventMotion(id);
}

bool IsBlend3DZoom(int32_t m) { return m == 35 || m == 36 || m == 41 || m == 42 || m == 43 || m == 48; }

// Places character c on layer L in one of three ways, by draw method: scaled with the layer's
// zoom, handed only the offsets (44 and 45), or moved by whole layer pixels without scaling.
void DrawOneOnLayer(int32_t L, int32_t c, float s, float cx, float cy) {
  const int32_t m = ev::I32(c, CR::dDrawFn);
  const float ox = static_cast<float>(ScreenOffsetX), oy = static_cast<float>(ScreenOffsetY);
  const float offX = static_cast<float>(ev::I32(L, CR::LayerOffsetX));
  const float offY = static_cast<float>(ev::I32(L, CR::LayerOffsetY));
  const float lx = ev::F32(L, CR::cXnpos), ly = ev::F32(L, CR::cYnpos);
  const float x = ev::F32(c, CR::cXnpos), y = ev::F32(c, CR::cYnpos);
  if (IsBlend3DZoom(m)) {
    const float oldZoom = ev::F32(c, CR::dZoom);
    const float zoom = oldZoom * s;
    // The combined zoom is stored only for the draw call; the character's own value goes back at
    // the end of this branch.
    ev::SetF32(c, CR::dZoom, zoom);
    // With dFallSp set, distances scale by the combined zoom, otherwise by the layer's alone. A
    // character at 50 on a layer with s = 2 has a combined zoom of 100, so f is 1 in the first
    // case and 2 in the second.
    const float f = ev::I32(L, CR::dFallSp) != 0 ? zoom * 0.01f : s;
    const float ccx = static_cast<float>(ev::I32(c, CR::cCentX));
    const float ccy = static_cast<float>(ev::I32(c, CR::cCentY));
    // Scales the distance between the character's centre and the layer's centre, then goes back to
    // the character's corner. With no offsets, f = 2, x = 100, ccx = 16, lx = 0 and cx = 50: 50 +
    // 2 * (116 - 50) - 16 = 166.
    float dx = cx + offX + ox + f * ((x + ccx) - (lx + cx)) - ccx;
    float dy = cy + offY + oy + f * ((y + ccy) - (ly + cy)) - ccy;
    // Only an unscaled, unfiltered draw is pushed down to whole pixels; otherwise the fraction is
    // kept.
    if (f == 1.0f && MagFilterState == 1) {
      if (dx < 0) dx -= 0.999f;
      if (dy < 0) dy -= 0.999f;
    }
    ev::SetF32(c, CR::dXdwpos, dx);
    ev::SetF32(c, CR::dYdwpos, dy);
    DrawCharacterTimed(c, m);
    ev::SetF32(c, CR::dXdwpos, ev::F32(c, CR::dXdwpos) - (offX + ox));
    ev::SetF32(c, CR::dYdwpos, ev::F32(c, CR::dYdwpos) - (offY + oy));
    ev::SetF32(c, CR::dZoom, oldZoom);
  } else if (m == 44 || m == 45) {
    // These methods get the layer's place on the screen, not the character's position. The
    // position relative to the layer is stored only after the draw, so that dXdwpos ends up with
    // the same meaning as in the other branches.
    ev::SetF32(c, CR::dXdwpos, offX + ox);
    ev::SetF32(c, CR::dYdwpos, offY + oy);
    DrawCharacterTimed(c, m);
    ev::SetF32(c, CR::dXdwpos, x - static_cast<float>(FloorLike(lx)));
    ev::SetF32(c, CR::dYdwpos, y - static_cast<float>(FloorLike(ly)));
  } else {
    // The layer's position is brought to a whole number first, so scrolling shifts all these
    // characters by the same amount: a layer at 10.7 counts as 10, and a character at 30.2 comes
    // to 20.2.
    float dx = offX + ox + x - static_cast<float>(FloorLike(lx));
    float dy = offY + oy + y - static_cast<float>(FloorLike(ly));
    if (dx < 0) dx -= 0.999f;
    if (dy < 0) dy -= 0.999f;
    ev::SetF32(c, CR::dXdwpos, dx);
    ev::SetF32(c, CR::dYdwpos, dy);
    DrawCharacterTimed(c, m);
    ev::SetF32(c, CR::dXdwpos, ev::F32(c, CR::dXdwpos) - (offX + ox));
    ev::SetF32(c, CR::dYdwpos, ev::F32(c, CR::dYdwpos) - (offY + oy));
  }
}

// 0 kind 11 (ID order), 1 kind 13 (by Z), 2 kind 14 (by Y).
void DrawLayer(int32_t L, int order) {
  // Runs first because the action can move the layer or change its status, which the next line
  // tests.
  RunAction(L);
  if (!LayerShouldDraw(L)) return;
  const int32_t offX = ev::I32(L, CR::LayerOffsetX), offY = ev::I32(L, CR::LayerOffsetY);
  if (ev::I32(L, CR::dDwType) != 0)
    SetClipRect(ClipEdge(ev::I32(L, CR::dDrawX1), offX), ClipEdge(ev::I32(L, CR::dDrawY1), offY),
                ClipEdge(ev::I32(L, CR::dDrawX2), offX), ClipEdge(ev::I32(L, CR::dDrawY2), offY));
  if (Use3D) {
    // For a layer, dWaveWt and dWaveSz choose the texture filters. MagFilterState is read again in
    // DrawOneOnLayer, so it has to be set before the characters are drawn.
    MinFilterState = ev::I32(L, CR::dWaveWt) != 0 ? 2 : 1;
    MagFilterState = ev::I32(L, CR::dWaveSz) != 0 ? 2 : 1;
    Platform.setTextureFilter(MinFilterState, MagFilterState);
  }
  // The zoom is a percentage: 150 gives a factor of 1.5.
  const float s = ev::F32(L, CR::dZoom) * 0.01f;
  const float cx = static_cast<float>(ev::I32(L, CR::cCentX));
  const float cy = static_cast<float>(ev::I32(L, CR::cCentY));
  const int32_t layer = ev::I32(L, CR::dLayer);
  const int32_t first = std::max(0, SceneEventHeader.firstChar);
  const int32_t end = std::min(EventCount, SceneEventHeader.firstChar + SceneEventHeader.charSize);
  auto selected = [&](int32_t c) {
    return ev::Kind(c) == ev::kCharacter && ev::Status(c) == ev::kActive && ev::I32(c, CR::dLayer) == layer;
  };
  if (order == 0) {
    for (int32_t c = first; c < end; ++c)
      if (selected(c)) DrawOneOnLayer(L, c, s, cx, cy);
  } else {
    auto keyLess = [&](int32_t a, int32_t b) {  // key(a) > key(b)?
      if (order == 1) return ev::F32(a, CR::cZnpos) > ev::F32(b, CR::cZnpos);
      // The Y order goes by position plus cHitY2, so a lower edge further down is drawn later. The
      // sum is made in 64 bits because TruncI32 can give INT32_MIN, to which a negative cHitY2
      // could not be added in 32.
      const int64_t ka = int64_t{TruncI32(ev::F32(a, CR::cYnpos))} + ev::I32(a, CR::cHitY2);
      const int64_t kb = int64_t{TruncI32(ev::F32(b, CR::cYnpos))} + ev::I32(b, CR::cHitY2);
      return ka > kb;
    };
    // An insertion sort that links the chosen events through their own OrderLink fields, so it
    // needs no extra memory. Smaller keys come first and equal keys keep their ID order: events 1,
    // 2 and 3 with keys 5, 3 and 5 are drawn as 2, 1, 3.
    int32_t head = kListEnd;
    for (int32_t c = first; c < end; ++c) {
      if (!selected(c)) continue;
      ev::SetI32(c, CR::OrderLink, kListEnd);
      if (head == kListEnd || keyLess(head, c)) {
        ev::SetI32(c, CR::OrderLink, head);
        head = c;
        continue;
      }
      int32_t prev = head;
      for (int32_t next = ev::I32(prev, CR::OrderLink); next != kListEnd && !keyLess(next, c);
           next = ev::I32(prev, CR::OrderLink))
        prev = next;
      ev::SetI32(c, CR::OrderLink, ev::I32(prev, CR::OrderLink));
      ev::SetI32(prev, CR::OrderLink, c);
    }
    for (int32_t c = head; c != kListEnd;) {
      DrawOneOnLayer(L, c, s, cx, cy);
      // Read only after the draw, so a draw method must leave OrderLink alone. The field is then
      // set to 0, and no link outlives the layer.
      const int32_t next = ev::I32(c, CR::OrderLink);
      ev::SetI32(c, CR::OrderLink, 0);
      c = next;
    }
  }
  SetViewportClip();
}

// Takes edges in game coordinates and adds the screen offset itself, so callers must not add it.
// The 3D viewport is limited to the game size, the platform's clip to the real screen as well.
void ApplyClip(int32_t l, int32_t t, int32_t r, int32_t b) {
  const int32_t left = std::max(0, ClipEdge(l, ScreenOffsetX));
  const int32_t top = std::max(0, ClipEdge(t, ScreenOffsetY));
  const int32_t right = std::min(GameWidth, ClipEdge(r, ScreenOffsetX));
  const int32_t bottom = std::min(GameHeight, ClipEdge(b, ScreenOffsetY));
  // Before a screen exists (tests of the event passes) the game size stands in.
  const int32_t sw = kaDraw::State.screenWidth > 0 ? kaDraw::State.screenWidth : GameWidth;
  const int32_t sh = kaDraw::State.screenHeight > 0 ? kaDraw::State.screenHeight : GameHeight;
  Platform.setClipRect(std::max(0, left), std::max(0, top), std::min(right, sw), std::min(bottom, sh));
  if (Use3D) ka4D::SetViewport(left, top, right, bottom);
}

void ActionAnimated(int32_t id, bool sleepAtWrap) {
  if (ev::I32(id, CR::AnimEvent) == 0) return;
  // A count of 0 marks the first run. The status is tested only afterwards, so an event that
  // sleeps with its count at 0 is reset on each pass until it becomes active.
  if (ev::I32(id, CR::cScrCnt) == 0) {
    ResetMotion(id);
    ev::SetI32(id, CR::cAnmCnt, ev::I32(id, CR::cAnimSp));
  }
  if (ev::Status(id) != ev::kActive) return;
  const int32_t path = ev::I32(id, CR::cPthEvt);
  if (path != 0) {
    if (ev::Kind(path) != ev::kPath || path < 0 || path >= EventCount) {
      EventDefinitionError(id, "パスデータ移動", "パスデータを指定してください。");
      return;
    }
    MovePath(id, 0.0, 1.0, 1.0);
  }
  // Only the new position changes here; cXpos keeps the previous one until the end of
  // RunEventPass, which needs both.
  ev::SetF32(id, CR::cXnpos, ev::F32(id, CR::cXnpos) + ev::F32(id, CR::cXadd));
  ev::SetF32(id, CR::cYnpos, ev::F32(id, CR::cYnpos) + ev::F32(id, CR::cYadd));
  ev::SetF32(id, CR::cZnpos, ev::F32(id, CR::cZnpos) + ev::F32(id, CR::cZadd));
  int32_t r = 1;
  r = Motion.stepAnimation(ev::Block(id));
  // When stepAnimation returns 0 the event goes to sleep, but this frame is still counted below.
  if (sleepAtWrap && r == 0) ev::SetStatus(id, ev::kSleep);
  ev::SetI32(id, CR::cScrCnt, ev::I32(id, CR::cScrCnt) + 1);
}

}  // namespace

// Tells the player which scene and event are at fault and asks the program to quit. It does
// return, so the caller has to leave its own work, as ActionAnimated does.
void EventDefinitionError(int32_t id, const char* whatUtf8, const char* messageUtf8) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "イベント定義エラー\r　シーン:#%d イベント:%d\r【%s】\r%s", CurrentScene, id, whatUtf8,
                messageUtf8);
  std::string text = Sjis(buf);
  if (text.size() > 511) text.resize(511);
  WarnBoxSjis(text);
  QuitFlag = 1;
}

bool FrameSkipTest() {
  if (sFrmSkp == 0) return false;
  const uint32_t now = host::timeGetTime();
  // Unsigned subtraction stays right when the millisecond clock wraps round to 0.
  const uint32_t elapsed = now - LastSkipTestTime;
  LastSkipTestTime = now;
  // The limits themselves do not skip: with vsync on, 18 ms still draws and 19 ms skips.
  return elapsed > (VsyncMode != 0 ? 18u : 32u);
}

void RunEventPass() {
  if (!EventArray) return;
  EventPassTimes[0] = host::timeGetTime();
  const int32_t F = std::max(0, SceneEventHeader.firstChar);
  const int32_t charEnd = std::min(EventCount, SceneEventHeader.firstChar + SceneEventHeader.charSize);
  // All characters act before anything is drawn, so the layers show this frame's positions.
  WalkArea(F, charEnd, [](int32_t) {});
  EventPassTimes[1] = host::timeGetTime();

  FrameSkipFlag = FrameSkipTest() ? 1 : 0;
  // Flips only on drawn frames, so skipped frames do not disturb the alternation.
  if (!FrameSkipFlag) HalfFrameFlag = HalfFrameFlag ? 0 : 1;

  const int32_t drawEnd = std::min(EventCount, SceneEventHeader.drawSize);
  WalkArea(0, drawEnd, [](int32_t id) {
    if (ev::Kind(id) == ev::kCharacter && ev::Status(id) == ev::kActive && ev::I32(id, CR::dLayer) == -1 &&
        id < EventCount)
      DirectDraw(id);
  });
  EventPassTimes[2] = host::timeGetTime();

  for (int32_t id = 0; id < EventCount; ++id) {
    if (ev::Status(id) < ev::kSleep || IsParticleKind(ev::Kind(id))) continue;
    // The difference must be taken before cXpos is overwritten: a move from 100 to 103.5 leaves
    // 3.5 in cXlsadd and 103.5 in cXpos.
    ev::SetF32(id, CR::cXlsadd, ev::F32(id, CR::cXnpos) - ev::F32(id, CR::cXpos));
    ev::SetF32(id, CR::cYlsadd, ev::F32(id, CR::cYnpos) - ev::F32(id, CR::cYpos));
    ev::SetF32(id, CR::cXpos, ev::F32(id, CR::cXnpos));
    ev::SetF32(id, CR::cYpos, ev::F32(id, CR::cYnpos));
    ev::SetF32(id, CR::cZpos, ev::F32(id, CR::cZnpos));
  }
}

void SetViewportClip() { ApplyClip(SceneViewport.left, SceneViewport.top, SceneViewport.right, SceneViewport.bottom); }

// Intersects the area with the viewport, so a layer can narrow the visible part but not widen it.
void SetClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  ApplyClip(std::max(x1, SceneViewport.left), std::max(y1, SceneViewport.top), std::min(x2, SceneViewport.right),
            std::min(y2, SceneViewport.bottom));
}

void KindNone(int32_t) {}
// Only acts; drawing is left to a layer or to DirectDraw.
void UpdateCharacter(int32_t id) { RunAction(id); }
void DrawCharacters(int32_t id) { DrawLayer(id, 0); }
void DrawCharactersByZ(int32_t id) { DrawLayer(id, 1); }
void DrawCharactersByY(int32_t id) { DrawLayer(id, 2); }

void DrawMapEvent(int32_t L) {
  RunAction(L);
  if (!LayerShouldDraw(L)) return;
  const int32_t ox = ScreenOffsetX, oy = ScreenOffsetY;
  const int32_t offX = ev::I32(L, CR::LayerOffsetX), offY = ev::I32(L, CR::LayerOffsetY);
  int32_t l, t, r, b;
  if (ev::I32(L, CR::dDwType) != 0) {
    const int32_t x1 = ev::I32(L, CR::dDrawX1), y1 = ev::I32(L, CR::dDrawY1);
    const int32_t x2 = ev::I32(L, CR::dDrawX2), y2 = ev::I32(L, CR::dDrawY2);
    SetClipRect(ClipEdge(x1, offX), ClipEdge(y1, offY), ClipEdge(x2, offX), ClipEdge(y2, offY));
    // These edges include the screen offset because the draw routine gets them directly;
    // SetClipRect above got them without it, since ApplyClip adds it.
    l = ClipEdge(x1, offX, ox);
    t = ClipEdge(y1, offY, oy);
    r = ClipEdge(x2, offX, ox);
    b = ClipEdge(y2, offY, oy);
  } else {
    l = ClipEdge(SceneViewport.left, ox);
    t = ClipEdge(SceneViewport.top, oy);
    r = ClipEdge(SceneViewport.right, ox);
    b = ClipEdge(SceneViewport.bottom, oy);
  }
  // Subtracts the same offsets that l and t contain, so they cancel out: l + sx is the map pixel
  // at the left edge of the area.
  float sx = ev::F32(L, CR::cXnpos) - static_cast<float>(int64_t{offX} + ox);
  float sy = ev::F32(L, CR::cYnpos) - static_cast<float>(int64_t{offY} + oy);
  // True when l + sx is negative; the subtraction makes the later truncation go down instead of
  // toward zero.
  if (sx < static_cast<float>(-l)) sx -= 0.999f;
  if (sy < static_cast<float>(-t)) sy -= 0.999f;
  const MapRecord* map = MapAt(ev::I32(L, CR::MapNumber));
  const int32_t m = ev::I32(L, CR::dDrawFn);
  if (map && map->chipSize > 0 && m >= 0 && m < kMapDrawSlots && MapDrawFunc[static_cast<size_t>(m)]) {
    const int32_t k = map->chipSize;
    // Finds the map pixel at the area's top left corner. With 32-pixel chips and px = 100, the
    // column is 3, less one is 2, and chipX is 4.
    const double px = double(l) + sx, py = double(t) + sy;
    // Far positions give INT32_MIN; one column less must not wrap.
    const int32_t firstCol = static_cast<int32_t>(std::max<int64_t>(int64_t{TruncI32(px / k)} - 1, INT32_MIN));
    const int32_t firstRow = static_cast<int32_t>(std::max<int64_t>(int64_t{TruncI32(py / k)} - 1, INT32_MIN));
    // The remainder keeps the sign of the position: left of the map, -40 with 32-pixel chips gives
    // -8.
    const int32_t chipX = TruncI32(px) % k;
    const int32_t chipY = TruncI32(py) % k;
    MapDrawFunc[static_cast<size_t>(m)](L, chipX, chipY, firstCol, firstRow, l, t, r, b);
  }
  SetViewportClip();
}

// Moves the event along its path if it has one, but neither steps an animation nor adds cXadd
// itself.
void ActionInitOnly(int32_t id) {
  if (ev::I32(id, CR::cScrCnt) == 0) ResetMotion(id);
  if (ev::Status(id) != ev::kActive) return;
  if (ev::I32(id, CR::cPthEvt) != 0) MovePath(id, 0.0, 1.0, 1.0);
  ev::SetI32(id, CR::cScrCnt, ev::I32(id, CR::cScrCnt) + 1);
}

void ActionMouseCursor(int32_t id) {
  if (ev::I32(id, CR::cScrCnt) == 0) {
    ResetMotion(id);
    kaSystem::SetCursorToClient(ev::I32(id, CR::cInitX), ev::I32(id, CR::cInitY));
  }
  // Done whatever the status, so the event follows the mouse even while it sleeps.
  ev::SetF32(id, CR::cXnpos, static_cast<float>(GameMouseX));
  ev::SetF32(id, CR::cYnpos, static_cast<float>(GameMouseY));
  if (ev::I32(id, CR::AnimEvent) != 0 && ev::Status(id) == ev::kActive) {
    Motion.stepAnimation(ev::Block(id));
    ev::SetI32(id, CR::cScrCnt, ev::I32(id, CR::cScrCnt) + 1);
  }
}

void ActionNone(int32_t) {}
void ActionSleepAfterAnimation(int32_t id) { ActionAnimated(id, true); }
void ActionAnimationLoop(int32_t id) { ActionAnimated(id, false); }

void ActionFollowParentFrame(int32_t id) {
  const int32_t off = ev::I32(id, CR::cParent);
  if (off == 0) return;
  if (ev::I32(id, CR::cScrCnt) == 0) ResetMotion(id);
  // The parent is given relative to the event's own ID: event 40 with -3 follows event 37. The
  // 64-bit sum keeps a wild offset from overflowing before the range check.
  const int64_t p64 = int64_t{id} + off;
  // A parent outside the scene's events leaves the event as it is.
  if (p64 < 0 || p64 >= EventCount) return;
  const int32_t P = static_cast<int32_t>(p64);
  // The walk goes up by ID, so a parent with a higher ID has not acted yet and is followed one
  // pass late.
  ev::SetF32(id, CR::cXnpos, ev::F32(P, CR::cXnpos) + static_cast<float>(ev::I32(id, CR::cInitX)));
  ev::SetF32(id, CR::cYnpos, ev::F32(P, CR::cYnpos) + static_cast<float>(ev::I32(id, CR::cInitY)));
  // The event is awake only while its parent is active and shows frame RefFrame. Sleeping events
  // are still called by the walk, so it can wake again by itself.
  if (ev::Status(P) == ev::kActive && ev::I16(P, CR::cNowFrm) == ev::I32(id, CR::RefFrame)) {
    ev::SetStatus(id, ev::kActive);
    ev::SetI32(id, CR::cScrCnt, ev::I32(id, CR::cScrCnt) + 1);
  } else {
    ev::SetStatus(id, ev::kSleep);
  }
}

void InitEventKindFunc() {
  // Gives every slot a routine first, so kinds not named below do nothing.
  EventKindFunc.fill(&KindNone);
  EventKindFunc[ev::kCharacter] = &UpdateCharacter;
  EventKindFunc[ev::kLayer] = &DrawCharacters;
  EventKindFunc[ev::kMapLayer] = &DrawMapEvent;
  EventKindFunc[ev::kLayerByZ] = &DrawCharactersByZ;
  EventKindFunc[ev::kLayerByY] = &DrawCharactersByY;
  EventKindFunc[ev::kParticle] = &DrawParticleEvent;
  EventKindFunc[ev::kParticleNoEmit] = &DrawParticleEventNoEmit;
}

void InitCharActionFunc() {
  // Action numbers without a routine below, such as 4, 5, 7 and 9, do nothing.
  CharActionFunc.fill(&ActionNone);
  CharActionFunc[0] = &ActionInitOnly;
  CharActionFunc[1] = &RunScriptWithMotion;
  CharActionFunc[2] = &ActionMouseCursor;
  CharActionFunc[3] = &RunScript;
  CharActionFunc[6] = &ActionSleepAfterAnimation;
  CharActionFunc[8] = &ActionAnimationLoop;
  CharActionFunc[10] = &ActionFollowParentFrame;
}
