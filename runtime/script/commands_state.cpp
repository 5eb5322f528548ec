// Event state commands: status of ranges, finding and counting characters, pausing action
// methods, area tests and the animation pattern commands.
#include <algorithm>
#include <cstdint>

#include "runtime/platform/image_objects.h"
#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_state.h"
#include "runtime/script/engine_calls.h"
#include "runtime/state/scene_tables.h"

namespace script {
namespace {

using namespace ops;
using namespace evcmd;

// ---- Status of a range (9, 10, 11) ----

// Sets the status of events first..last (first alone when a4 is 0) and applies the extras of
// the new status to those that did not have it yet.
template <int32_t NewStatus>
void SetRangeStatus(uint8_t* base, VariableGetter* g, int32_t own, int32_t a1, int32_t reset, int32_t a3,
                    int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  int64_t first = a3 != 0 ? TruncToInt32(Get(g, o, a3)) : a1;
  if (first == 0) first = own;
  const int64_t last = a4 != 0 ? TruncToInt32(Get(g, o, a4)) : first;
  if (last < first || EventArray == nullptr) return;
  // Indices outside the scene are no events; the scratch record only when it runs the script.
  const int64_t from = std::max<int64_t>(first, 0);
  const int64_t to = std::min<int64_t>(last, own == EventCount ? EventCount : EventCount - 1);
  for (int64_t i = from; i <= to; ++i) {
    const auto e = static_cast<int32_t>(i);
    if (StatusOf(base, e) == NewStatus) continue;
    WrI32(RecordAt(base, e), 0, NewStatus);
    const int32_t kind = KindOf(base, e);
    uint8_t* b = BlockAt(base, e);
    if (IsCharacterKind(kind)) {
      if (NewStatus == kStatusDead) WrI32(b, CR::cNowFlg, 2);
      if (NewStatus == kStatusActive) {
        if (e != own) WrI32(b, CR::cActEvt, own);
        if (reset != 0) ResetEventMotion(base, nullptr, nullptr, e, 0, 0, 0, 0);
      } else if (reset != 0) {
        WrI32(b, CR::cScrCnt, 0);
      }
    } else if (IsParticleKind(kind) && reset != 0) {
      WrI32(b, kEmitterSetUp, 0);
    }
  }
}

void KillEvt(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t a4) {
  SetRangeStatus<kStatusDead>(base, g, own, a1, a2, a3, a4);
}
void SleepEvt(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  SetRangeStatus<kStatusSleep>(base, g, own, a1, a2, a3, a4);
}

// ---- Finding and counting (24, 25, 82, 89) ----

// Visits first, then first + 1 .. last when last is not 0 (first itself even when it lies past
// last), else the chain of source links while a link is above 0. A chain that comes back to an
// event it visited ends after as many visits as the array has records.
template <class F>
void ScanFound(uint8_t* base, int32_t first, int32_t last, F&& visit) {
  if (EventArray == nullptr) return;
  if (last != 0) {
    if (InScene(first) && !visit(first)) return;
    const int64_t from = std::max<int64_t>(static_cast<int64_t>(first) + 1, 0);
    const int64_t to = std::min<int64_t>(last, EventCount);
    for (int64_t i = from; i <= to; ++i)
      if (!visit(static_cast<int32_t>(i))) return;
    return;
  }
  int32_t e = first;
  for (int64_t n = 0; n <= EventCount; ++n) {
    if (!InScene(e) || !visit(e)) return;
    const int32_t link = RdI32(BlockAt(base, e), CR::CopyLink);
    if (link < 1) return;
    e = link;
  }
}

template <int32_t Status>
void FindCharacter(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
                   int32_t) {
  int32_t found = 0;
  ScanFound(base, a1, a2, [&](int32_t e) {
    if (KindOf(base, e) != kKindChar || StatusOf(base, e) != Status) return true;
    found = e;
    return false;
  });
  Answer(BlockAt(base, own), found);
}

void CountActive(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
                 int32_t a3, int32_t) {
  int32_t count = 0;
  ScanFound(base, a1, a2, [&](int32_t e) {
    if (KindOf(base, e) == kKindChar && StatusOf(base, e) == kStatusActive) ++count;
    return true;
  });
  uint8_t* o = BlockAt(base, own);
  if (a3 != 0) Set(s, o, a3, static_cast<float>(count));
  Answer(o, count);
}

void SleepCount(uint8_t* base, VariableGetter*, VariableSetter*, int32_t, int32_t a1, int32_t a2, int32_t limit,
                int32_t reset) {
  int32_t changed = 0;
  ScanFound(base, a1, a2, [&](int32_t e) {
    if (limit > 0 && changed >= limit) return false;
    if (KindOf(base, e) != kKindChar || StatusOf(base, e) != kStatusActive) return true;
    WrI32(RecordAt(base, e), 0, kStatusSleep);
    if (reset != 0) WrI32(BlockAt(base, e), CR::cScrCnt, 0);
    ++changed;
    return !(limit > 0 && changed >= limit);
  });
}

// ---- Pausing action methods (78, 79) ----

template <bool Pause>
void PauseEvt(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
              int32_t) {
  const int32_t e = IntOr(g, BlockAt(base, own), a2, a1);
  if (EventArray == nullptr) return;
  if (e != 0) {
    if (InScene(e)) SwitchIdle(base, e, Pause);
    return;
  }
  // Every event of the scene but the own one.
  for (int32_t i = 0; i < EventCount; ++i)
    if (i != own) SwitchIdle(base, i, Pause);
}

// ---- Areas (35, 177, 178, 267) ----

struct Area {
  float left, top, right, bottom;
};

// R's rectangle (its source rectangle when its draw type asks for it, else the scene's
// screen) with the margins, moved by R's position. False when R is no event of the scene.
bool AreaOf(uint8_t* base, int32_t r, int64_t marginX, int64_t marginY, Area& out) {
  if (!InScene(r)) return false;
  const uint8_t* rb = BlockAt(base, r);
  int64_t l = SceneViewport.left, t = SceneViewport.top, rr = SceneViewport.right, bb = SceneViewport.bottom;
  if (RdI32(rb, CR::dDwType) != 0) {
    l = RdI32(rb, CR::dDrawX1);
    t = RdI32(rb, CR::dDrawY1);
    rr = RdI32(rb, CR::dDrawX2);
    bb = RdI32(rb, CR::dDrawY2);
  }
  const float x = RdF32(rb, CR::cXnpos), y = RdF32(rb, CR::cYnpos);
  out.left = static_cast<float>(l - marginX) + x;
  out.top = static_cast<float>(t - marginY) + y;
  out.right = static_cast<float>(rr + marginX) + x;
  out.bottom = static_cast<float>(bb + marginY) + y;
  return true;
}

struct Cell {
  float x, y, w, h;
};
Cell CellOf(const uint8_t* o) {
  return Cell{RdF32(o, CR::cXnpos), RdF32(o, CR::cYnpos), static_cast<float>(RdI32(o, CR::CellWidth)),
              static_cast<float>(RdI32(o, CR::CellHeight))};
}

// Sides the own cell has left the area on: 1 above, 2 right, 4 below, 8 left (strict tests).
int32_t SideBits(const Area& a, const Cell& c, float m) {
  int32_t bits = 0;
  if (c.y < a.top - c.h - m) bits |= 1;
  if (c.x > a.right + m) bits |= 2;
  if (c.y > a.bottom + m) bits |= 4;
  if (c.x < a.left - c.w - m) bits |= 8;
  return bits;
}

void AreaKeep(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t) {
  // An area event that has not run yet has no position to keep to.
  if (a1 != 0 && InScene(a1) && RdI32(BlockAt(base, a1), CR::cScrCnt) == 0) return;
  Area a;
  if (!AreaOf(base, a1, a2, a3, a)) return;
  uint8_t* o = BlockAt(base, own);
  Cell c = CellOf(o);
  if (a.left > c.x) {
    c.x = a.left;
    WrF32(o, CR::cXadd, 0.0f);
  }
  if (a.top > c.y) {
    c.y = a.top;
    WrF32(o, CR::cYadd, 0.0f);
  }
  // Right and bottom win when the area is smaller than the cell.
  if (c.x + c.w > a.right) {
    c.x = a.right - c.w;
    WrF32(o, CR::cXadd, 0.0f);
  }
  if (c.y + c.h > a.bottom) {
    c.y = a.bottom - c.h;
    WrF32(o, CR::cYadd, 0.0f);
  }
  WrF32(o, CR::cXnpos, c.x);
  WrF32(o, CR::cYnpos, c.y);
}

void AreaActive(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Area a;
  if (!AreaOf(base, a1, 0, 0, a)) {
    Answer(o, 0);
    return;
  }
  const Cell c = CellOf(o);
  const auto m = static_cast<float>(a2);
  if (c.x > a.left - c.w - m && c.x < a.right + m && c.y > a.top - c.h - m && c.y < a.bottom + m) {
    WrI32(RecordAt(base, own), 0, kStatusActive);
    Answer(o, 1);
    return;
  }
  Answer(o, 0);
  if (StatusOf(base, own) != kStatusActive || a3 <= 0) return;
  const int32_t mask = a4 == 0 ? 15 : a4;
  if ((SideBits(a, c, m) & mask) == 0) return;
  switch (a3) {
    case 1:
      WrI32(RecordAt(base, own), 0, kStatusDead);
      break;
    case 2:
      WrI32(RecordAt(base, own), 0, kStatusSleep);
      break;
    case 3:
      WrI32(RecordAt(base, own), 0, kStatusSleep);
      ResetEventMotion(base, nullptr, nullptr, own, 0, 0, 0, 0);
      break;
    default:
      break;
  }
}

template <int32_t NewStatus>
void AreaLeave(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t reset, int32_t a3,
               int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  Area a;
  if (!AreaOf(base, a1, 0, 0, a)) return;
  const int32_t mask = a4 == 0 ? 15 : a4;
  if ((SideBits(a, CellOf(o), static_cast<float>(a3)) & mask) == 0) return;
  WrI32(RecordAt(base, own), 0, NewStatus);
  if (reset != 0) ResetEventMotion(base, nullptr, nullptr, own, 0, 0, 0, 0);
  Answer(o, 1);
}

// ---- Animation (54, 80, 81) ----

constexpr int kAnimPicture = 0, kAnimCellW = 1, kAnimCellH = 2;
constexpr int kAnimLastFrame = 4;  // entry 4 + p: last frame of pattern p
constexpr int32_t kMaxPattern = 249;
constexpr int32_t kKindAnim = formats::kKindAnimData;

// The animation block of the own event's animation event, or null when it names no event of
// the scene (the scratch record holds no animation).
const uint8_t* AnimBlock(uint8_t* base, const uint8_t* o) {
  const int32_t id = RdI32(o, CR::AnimEvent);
  if (id < 0 || EventArray == nullptr || id >= EventCount) return nullptr;
  return BlockAt(base, id);
}
int64_t AnimWord(const uint8_t* anim, int k) { return RdI32(anim, 4 * k); }
int64_t FirstFrame(const uint8_t* anim, int32_t p) { return p == 0 ? 0 : AnimWord(anim, 3 + p) + 1; }
int64_t LastFrame(const uint8_t* anim, int32_t p) { return AnimWord(anim, kAnimLastFrame + p); }

// Width of the image object showing picture `id`: its 2D object, else its texture, else its
// second copy; 0 when none was loaded.
int32_t PictureObjectWidth(int32_t id) {
  if (id < 0 || id >= pictureCount) return 0;
  auto width = [](int32_t slot) -> int32_t {
    if (slot <= 0 || slot >= kaDraw::kObjectCount) return 0;
    return kaDraw::DrawObjectTable[static_cast<size_t>(slot)].width;
  };
  auto at = [](const std::vector<int32_t>& t, int64_t k) { return k < static_cast<int64_t>(t.size()) ? t[k] : 0; };
  int32_t slot = at(PictureObjectTable, id);
  if (slot == 0 && id < static_cast<int64_t>(PictureTextureTable.size())) slot = PictureTextureTable[id].slot;
  if (slot == 0) slot = at(PictureObjectTable, static_cast<int64_t>(id) + pictureCount);
  return width(slot);
}

void ShowFrame(uint8_t* o, int64_t f, int32_t p) {
  const auto frame = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(f) & 0xFFFFu));
  WrI16(o, CR::cNowFrm, frame);
  EngineCalls.setAnimationCellRect(o, frame);
  WrI32(o, CR::ShownPattern, p);
  WrI32(o, CR::cAnmCnt, RdI32(o, CR::cAnimSp));
}

void AnimSet(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t id = IntOr(g, o, a4, a3);
  if (id > 0 && EventArray != nullptr && id < EventCount && KindOf(base, id) == kKindAnim) {
    const uint8_t* anim = BlockAt(base, id);
    WrI32(o, CR::AnimEvent, id);
    const int32_t cellW = RdI32(anim, 4 * kAnimCellW);
    WrI32(o, CR::CellWidth, cellW);
    WrI32(o, CR::CellHeight, RdI32(anim, 4 * kAnimCellH));
    const int32_t picture = RdI32(anim, 4 * kAnimPicture);
    WrI32(o, CR::dBMPID, picture);
    // A picture that was never loaded, or cells without width, keep the cells per row.
    const int32_t width = PictureObjectWidth(picture);
    if (width > 0 && cellW > 0) WrI32(o, CR::CellsPerRow, width / cellW);
  }
  if (RdI32(o, CR::AnimEvent) == 0) return;
  const uint8_t* anim = AnimBlock(base, o);
  const int32_t p = IntOr(g, o, a2, a1);
  // Patterns outside the table would read past the animation block.
  if (anim == nullptr || p < 0 || p > kMaxPattern) return;
  WrI16(o, CR::cNowAnm, static_cast<int16_t>(p));
  ShowFrame(o, FirstFrame(anim, p), p);
}

void AnimLoop(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  if (RdI32(o, CR::AnimEvent) == 0 || StatusOf(base, own) == kStatusSleep) return;
  EngineCalls.stepAnimation(o);
}

// One step that stops on the pattern's last frame and answers 0 from then on.
void AnimOnce(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  if (RdI32(o, CR::AnimEvent) == 0 || StatusOf(base, own) == kStatusSleep) return;
  Answer(o, 1);
  const int32_t count = RdI32(o, CR::cAnmCnt);
  const int32_t p = RdI16(o, CR::cNowAnm);
  if (count != 0 && RdI32(o, CR::ShownPattern) == p) {
    WrI32(o, CR::cAnmCnt, Wrap(static_cast<int64_t>(count) - 1));
    return;
  }
  const uint8_t* anim = AnimBlock(base, o);
  if (anim == nullptr || p < 0 || p > kMaxPattern) return;
  const int64_t first = FirstFrame(anim, p), last = LastFrame(anim, p);
  int64_t f = RdI16(o, CR::cNowFrm);
  f = f > first - 1 ? f + 1 : first;
  if (f > last + 1) f = first;
  if (f > last) {
    f = last;
    Answer(o, 0);
  }
  ShowFrame(o, f, p);
}

}  // namespace

void RegisterStateCommands(ScriptCommandHandler* t) {
  t[9] = KillEvt;
  t[10] = SleepEvt;
  t[11] = ActivateEventRange;
  t[24] = FindCharacter<kStatusDead>;
  t[25] = FindCharacter<kStatusSleep>;
  t[35] = AreaKeep;
  t[54] = AnimSet;
  t[78] = PauseEvt<true>;
  t[79] = PauseEvt<false>;
  t[80] = AnimLoop;
  t[81] = AnimOnce;
  t[82] = SleepCount;
  t[89] = CountActive;
  t[177] = AreaActive;
  t[178] = AreaLeave<kStatusSleep>;
  t[267] = AreaLeave<evcmd::kStatusDead>;
}

}  // namespace script

void ActivateEventRange(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1,
                        int32_t a2, int32_t a3, int32_t a4) {
  script::SetRangeStatus<script::kStatusActive>(base, getters, own, a1, a2, a3, a4);
}
