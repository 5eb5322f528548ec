// Placement and activation commands: sleeping characters of a range brought into play at the
// own event, and action methods of a range switched to their idle codes and back.
#include <algorithm>
#include <cstdint>

#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_state.h"

namespace script {
namespace {

using namespace ops;
using namespace evcmd;

// A sleeping character, the only kind of event these commands place.
bool Placeable(uint8_t* base, int32_t e) { return StatusOf(base, e) == kStatusSleep && KindOf(base, e) == kKindChar; }

// Brings e into play for the own event: active, with the own event as its activator.
void Activate(uint8_t* base, int32_t own, int32_t e) {
  WrI32(RecordAt(base, e), 0, kStatusActive);
  WrI32(BlockAt(base, e), CR::cActEvt, own);
}

// Counts a placed event; true when `limit` (above 0) has been reached.
bool Reached(int32_t& count, int32_t limit) { return ++count == limit; }

// Visits last, last - 1, .. first; nothing when last < first. Indices outside the array are
// skipped.
template <class F>
void ScanDown(int32_t first, int32_t last, F&& visit) {
  if (EventArray == nullptr || last < first) return;
  const int64_t from = std::min<int64_t>(last, EventCount);
  const int64_t to = std::max<int64_t>(first, 0);
  for (int64_t i = from; i >= to; --i)
    if (!visit(static_cast<int32_t>(i))) return;
}

template <bool Down, class F>
void Scan(uint8_t* base, int32_t first, int32_t last, F&& visit) {
  if (Down) ScanDown(first, last, visit);
  else if (EventArray != nullptr) ScanRange(base, EventCount, first, last, visit);
}

void Reset(uint8_t* base, int32_t e) { ResetEventMotion(base, nullptr, nullptr, e, 0, 0, 0, 0); }

// Placement types 1 to 4 of 34, 87 and 144 (TwoD: x and y only). Other types place nothing.
template <bool TwoD>
void PlaceByType(uint8_t* base, int32_t own, int32_t e, int32_t type) {
  if (type < 1 || type > 4) return;
  const uint8_t* o = BlockAt(base, own);
  uint8_t* b = BlockAt(base, e);
  const float px = RdF32(o, CR::cXnpos), py = RdF32(o, CR::cYnpos), pz = RdF32(o, CR::cZnpos);
  // Types 3 and 4 align the centres.
  int64_t dx = 0, dy = 0;
  if (type >= 3) {
    dx = static_cast<int64_t>(RdI32(o, CR::cCentX)) - RdI32(b, CR::cCentX);
    dy = static_cast<int64_t>(RdI32(o, CR::cCentY)) - RdI32(b, CR::cCentY);
  }
  WrI32(b, CR::cInitX, Wrap(TruncToInt32(px) + dx));
  WrI32(b, CR::cInitY, Wrap(TruncToInt32(py) + dy));
  if (!TwoD) WrI32(b, CR::cInitZ, TruncToInt32(pz));
  Reset(base, e);
  const float x = type >= 3 ? static_cast<float>(Wrap(dx)) + px : px;
  const float y = type >= 3 ? static_cast<float>(Wrap(dy)) + py : py;
  WrF32(b, CR::cXnpos, x);
  WrF32(b, CR::cYnpos, y);
  WrF32(b, CR::cXpos, x);
  WrF32(b, CR::cYpos, y);
  if (!TwoD) {
    WrF32(b, CR::cZnpos, pz);
    WrF32(b, CR::cZpos, pz);
  }
  if (type == 2 || type == 4) {
    WrF32(b, CR::cXadd, RdF32(o, CR::cXadd));
    WrF32(b, CR::cYadd, RdF32(o, CR::cYadd));
    if (!TwoD) WrF32(b, CR::cZadd, RdF32(o, CR::cZadd));
  }
}

// 34 (ascending, links), 87 (descending) and 144 (ascending, characters without a parent, 2D).
template <bool Down, bool TwoD>
void PutActive(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  int32_t count = 0;
  Scan<Down>(base, a1, a2, [&](int32_t e) {
    if (!Placeable(base, e)) return true;
    if (TwoD && RdI32(BlockAt(base, e), CR::cParent) != 0) return true;
    PlaceByType<TwoD>(base, own, e, a4);
    Activate(base, own, e);
    return !Reached(count, a3);
  });
}

// The own position plus an offset: initial position, reset, then current and base position.
void PlaceWithOffset(uint8_t* base, int32_t own, int32_t e, float ox, float oy) {
  const uint8_t* o = BlockAt(base, own);
  uint8_t* b = BlockAt(base, e);
  const float x = RdF32(o, CR::cXnpos) + ox, y = RdF32(o, CR::cYnpos) + oy, z = RdF32(o, CR::cZnpos);
  WrI32(b, CR::cInitX, TruncToInt32(x));
  WrI32(b, CR::cInitY, TruncToInt32(y));
  WrI32(b, CR::cInitZ, TruncToInt32(z));
  Reset(base, e);
  WrF32(b, CR::cXnpos, x);
  WrF32(b, CR::cYnpos, y);
  WrF32(b, CR::cZnpos, z);
  WrF32(b, CR::cXpos, x);
  WrF32(b, CR::cYpos, y);
  WrF32(b, CR::cZpos, z);
}

// 77 and 88: the offset is read once from variables a4 and a4 + 1.
template <bool Down>
void PutActiveOfs(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                  int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const float ox = Get(g, o, a4), oy = Get(g, o, Wrap(static_cast<int64_t>(a4) + 1));
  int32_t count = 0;
  Scan<Down>(base, a1, a2, [&](int32_t e) {
    if (!Placeable(base, e)) return true;
    PlaceWithOffset(base, own, e, ox, oy);
    Activate(base, own, e);
    return !Reached(count, a3);
  });
}

// 123: a fan of characters, each with a speed along the next angle. Variables a3 .. a3 + 3
// hold count, start angle, speed and angle step; a4 and a4 + 1 the offset.
void PutActiveFan(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                  int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  auto var = [&](int32_t first, int k) { return Get(g, o, Wrap(static_cast<int64_t>(first) + k)); };
  const int32_t n = TruncToInt32(var(a3, 0));
  int32_t a = TruncToInt32(var(a3, 1));
  const float sp = var(a3, 2);
  const int32_t da = TruncToInt32(var(a3, 3));
  const float ox = var(a4, 0), oy = var(a4, 1);
  int32_t count = 0;
  ScanRange(base, EventArray != nullptr ? EventCount : -1, a1, a2, [&](int32_t e) {
    if (!Placeable(base, e)) return true;
    PlaceWithOffset(base, own, e, ox, oy);
    uint8_t* b = BlockAt(base, e);
    a &= AngleMask;
    WrI32(b, CR::cMAngle, a);
    WrF32(b, CR::cMSpeed, sp);
    WrF32(b, CR::cXadd, static_cast<float>(sp * AngleSin(a)));
    WrF32(b, CR::cYadd, static_cast<float>(sp * AngleNegCos(a)));
    Activate(base, own, e);
    if (++count >= n) return false;
    a = Wrap(static_cast<int64_t>(a) + da);
    return true;
  });
}

// 180 and 181: activated where their own initial position puts them, as children of the own event.
template <bool Down>
void PutChild(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t) {
  int32_t count = 0;
  Scan<Down>(base, a1, a2, [&](int32_t e) {
    if (!Placeable(base, e)) return true;
    Reset(base, e);
    WrI32(BlockAt(base, e), CR::cParent, Wrap(static_cast<int64_t>(own) - e));
    Activate(base, own, e);
    return !Reached(count, a3);
  });
}

// 264 and 265: idle action codes for the range (the own event excepted), kind 15 to 16 and back.
template <bool Pause>
void PauseRange(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int64_t first = IntOr(g, o, a3, a1);
  const int64_t last = IntOr(g, o, a4, a2);
  if (EventArray == nullptr || first > last) return;
  const int64_t to = std::min<int64_t>(last, EventCount);
  for (int64_t i = std::max<int64_t>(first, 0); i <= to; ++i) {
    const auto e = static_cast<int32_t>(i);
    if (e != own) SwitchIdle(base, e, Pause);
  }
}

}  // namespace

void RegisterPlaceCommands(ScriptCommandHandler* t) {
  t[34] = PutActive<false, false>;
  t[87] = PutActive<true, false>;
  t[144] = PutActive<false, true>;
  t[77] = PutActiveOfs<false>;
  t[88] = PutActiveOfs<true>;
  t[123] = PutActiveFan;
  t[180] = PutChild<false>;
  t[181] = PutChild<true>;
  t[264] = PauseRange<true>;
  t[265] = PauseRange<false>;
}

}  // namespace script
