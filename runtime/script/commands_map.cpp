// Map commands: waking, sleeping and killing the own event by a map layer's view rectangle,
// and reading and changing single cells of a map. Cells change in the scene's map record
// only; the map file is never written.
#include "runtime/script/commands_map.h"

#include <algorithm>
#include <cstdint>

#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_state.h"

namespace script {

namespace mapcmd {

MapRecord* MapOfEvent(uint8_t* base, int32_t own, int32_t event, const char* name, bool* refused) {
  *refused = false;
  // The order counts: the event array and the number's range are tested before KindOf is asked
  // about that event.
  if (EventArray == nullptr || event < 0 || event > EventCount || KindOf(base, event) != kMapLayerKind) {
    ReportScriptError(own, name, "マップ描画イベントを指定してください。");
    *refused = true;
    return nullptr;
  }
  MapRecord* m = MapAt(RdI32(BlockAt(base, event), CR::MapNumber));
  // The cell code divides by chipSize and width, so a zero in either must be stopped here.
  if (!m || m->chipSize <= 0 || m->width <= 0 || m->height <= 0) return nullptr;
  return m;
}

}  // namespace mapcmd

namespace {

using namespace ops;
using namespace mapcmd;

constexpr int32_t kStatusDead = formats::velkIS_DEAD, kStatusSleep = formats::velkIS_SLEEP, kStatusActive = formats::velkIS_ACTIVE;

// The view rectangle of map event `event` for an own event of size w x h and margin m.
struct View {
  // Limits for the own event's position, not for its edges: the event's size is already worked
  // into left and top, so callers compare cXnpos and cYnpos directly.
  float left, right, top, bottom;
};
// Left and top are moved out by the event's own size, right and bottom are not, because the
// position compared is the event's upper left. With the map event at x 0, no draw offset, 20 chips
// of 32 across, w 48 and m 0, x runs from -48 to 640.
View ViewOf(uint8_t* base, int32_t event, const MapRecord& map, int32_t w, int32_t h, int32_t m) {
  const uint8_t* e = BlockAt(base, event);
  int64_t ox = 0, oy = 0;
  if (RdI32(e, CR::dDwType) != 0) {
    ox = RdI32(e, CR::dDrawX1);
    oy = RdI32(e, CR::dDrawY1);
  }
  // Widened before multiplying, so that large display sizes cannot overflow 32 bits.
  const int64_t width = int64_t{map.displayAcross} * map.chipSize;
  const int64_t height = int64_t{map.displayDown} * map.chipSize;
  const float x = RdF32(e, CR::cXnpos), y = RdF32(e, CR::cYnpos);
  return {x + static_cast<float>(ox - w - m), x + static_cast<float>(ox + width + m),
          y + static_cast<float>(oy - h - m), y + static_cast<float>(oy + height + m)};
}

// Past a corner two bits are set: above and to the right gives 1 + 2 = 3. A position exactly on a
// limit sets no bit.
int32_t SideBits(const View& v, float x, float y) {
  return (y < v.top ? 1 : 0) | (x > v.right ? 2 : 0) | (y > v.bottom ? 4 : 0) | (x < v.left ? 8 : 0);
}

View OwnView(uint8_t* base, int32_t own, int32_t event, const MapRecord& map, int32_t margin) {
  const uint8_t* o = BlockAt(base, own);
  return ViewOf(base, event, map, RdI32(o, CR::CellWidth), RdI32(o, CR::CellHeight), margin);
}

void SetOwnStatus(uint8_t* base, int32_t own, int32_t status) { WrI32(RecordAt(base, own), 0, status); }

// ---- View rectangle (30, 31, 38) ----

void ActiveMap(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  // a1 is the map event, a2 the margin, a3 what happens to an event outside (1 dead, 2 sleep, 3
  // sleep with motion reset) and a4 the sides that count.
  bool refused;
  const MapRecord* map = MapOfEvent(base, own, a1, "active_map", &refused);
  if (refused) return;
  uint8_t* o = BlockAt(base, own);
  if (!map) {
    Answer(o, 0);
    return;
  }
  const View v = OwnView(base, own, a1, *map, a2);
  const float x = RdF32(o, CR::cXnpos), y = RdF32(o, CR::cYnpos);
  // Strict on all sides, so a position exactly on a limit is not inside, yet SideBits reports
  // nothing for it either: the status then stays as it is. Inside, the event becomes active
  // whatever its status was.
  if (v.left < x && x < v.right && v.top < y && y < v.bottom) {
    SetOwnStatus(base, own, kStatusActive);
    Answer(o, 1);
    return;
  }
  if (StatusOf(base, own) == kStatusActive && a3 > 0) {
    // Mask 0 stands for all four sides (1 + 2 + 4 + 8). With a4 = 4 only an event below the bottom
    // limit is affected.
    const int32_t mask = a4 == 0 ? 15 : a4;
    if ((SideBits(v, x, y) & mask) != 0) {
      switch (a3) {
        case 1:
          SetOwnStatus(base, own, kStatusDead);
          break;
        case 2:
          SetOwnStatus(base, own, kStatusSleep);
          break;
        case 3:
          SetOwnStatus(base, own, kStatusSleep);
          ResetEventMotion(base, nullptr, nullptr, own, 0, 0, 0, 0);
          break;
        default:
          break;
      }
    }
  }
  // Outside the answer is 0, whether or not the status was changed.
  Answer(o, 0);
}

// Shared body of sleep_map and kill_map. Unlike active_map it does not look at the current status,
// and it answers 1 when the event has left through a side in the mask.
template <int32_t NewStatus>
void LeaveMap(const char* name, uint8_t* base, int32_t own, int32_t a1, int32_t reset, int32_t margin,
              int32_t a4) {
  bool refused;
  const MapRecord* map = MapOfEvent(base, own, a1, name, &refused);
  if (refused) return;
  uint8_t* o = BlockAt(base, own);
  // Set before the remaining exits, so an unusable map and an event still in view both answer 0; a
  // refused command leaves the answer alone.
  Answer(o, 0);
  if (!map) return;
  const View v = OwnView(base, own, a1, *map, margin);
  const int32_t mask = a4 == 0 ? 15 : a4;
  if ((SideBits(v, RdF32(o, CR::cXnpos), RdF32(o, CR::cYnpos)) & mask) == 0) return;
  SetOwnStatus(base, own, NewStatus);
  if (reset != 0) ResetEventMotion(base, nullptr, nullptr, own, 0, 0, 0, 0);
  Answer(o, 1);
}

// Here a2 is the reset switch and a3 the margin, whereas active_map takes its margin in a2.
void SleepMap(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  LeaveMap<kStatusSleep>("sleep_map", base, own, a1, a2, a3, a4);
}

void KillMap(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t a4) {
  LeaveMap<kStatusDead>("kill_map", base, own, a1, a2, a3, a4);
}

// ---- Cells (52, 128, 129, 196, 216, 299) ----

uint8_t Low8(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu); }

// Variable a2 holds the cell number, counted row by row from 0: in a map 10 cells wide, 23 is
// column 3 of row 2. The chip is a3, or variable a4 when given.
void MapChange(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  bool refused;
  MapRecord* map = MapOfEvent(base, own, a1, "map_change", &refused);
  if (!map) return;
  uint8_t* o = BlockAt(base, own);
  const int32_t chip = IntOr(g, o, a4, a3);
  const int64_t index = TruncToInt32(Get(g, o, a2));
  // An index outside the map changes nothing.
  if (index < 0 || index >= int64_t{map->width} * map->height) return;
  // CellPtr is still null when the cell buffer is shorter than width times height. Only the chip's
  // low 8 bits are stored, so 300 becomes 44.
  if (uint8_t* cell = CellPtr(*map, index % map->width, index / map->width)) *cell = Low8(chip);
}

// The cell under pixel (x, y) of the map, in map coordinates; false outside the map.
bool CellUnder(const MapRecord& map, float x, float y, int32_t* column, int32_t* row) {
  // The divisor is above 0 because MapOfEvent hands out no other map. With chips of 32, pixel 70
  // falls in column 2.
  const int32_t c = TruncToInt32(x) / map.chipSize;
  if (c < 0) return false;
  const int32_t r = TruncToInt32(y) / map.chipSize;
  if (r < 0 || c >= map.width || r >= map.height) return false;
  *column = c;
  *row = r;
  return true;
}

// Variable a1 gets the cell number in the form map_change takes, and the answer gets the chip.
// When no cell is found, both keep their old values.
void GetMapCid(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  bool refused;
  const MapRecord* map = MapOfEvent(base, own, a2, "get_mapcid", &refused);
  if (!map) return;
  uint8_t* o = BlockAt(base, own);
  // Left unset on purpose: CellUnder fills them only when it returns true.
  int32_t c, r;
  if (!CellUnder(*map, Get(g, o, a3), Get(g, o, a4), &c, &r)) return;
  const int32_t chip = CellAt(*map, c, r);
  if (chip < 0) return;
  Set(s, o, a1, static_cast<float>(c + int64_t{r} * map->width));
  Answer(o, chip);
}

// The reverse of get_mapcid: variable a1 supplies the chip, a3 and a4 the point.
void LetMapCid(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  bool refused;
  MapRecord* map = MapOfEvent(base, own, a2, "let_mapcid", &refused);
  if (!map) return;
  uint8_t* o = BlockAt(base, own);
  const int32_t chip = TruncToInt32(Get(g, o, a1));
  int32_t c, r;
  if (!CellUnder(*map, Get(g, o, a3), Get(g, o, a4), &c, &r)) return;
  if (uint8_t* cell = CellPtr(*map, c, r)) *cell = Low8(chip);
}

void ChgMapCid(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t) {
  bool refused;
  // a1 = 0 means the own event, which must then be a map drawing event itself.
  MapRecord* map = MapOfEvent(base, own, a1 == 0 ? own : a1, "chg_mapcid", &refused);
  if (!map) return;
  uint8_t* o = BlockAt(base, own);
  // Not cut to 8 bits, unlike the new chip: a value outside 0 to 255 matches no cell, so nothing
  // is replaced.
  const int32_t from = TruncToInt32(Get(g, o, a2));
  const uint8_t to = Low8(TruncToInt32(Get(g, o, a3)));
  // The smaller of the two counts keeps the loop inside a short cell buffer.
  const int64_t cells = std::min<int64_t>(int64_t{map->width} * map->height, static_cast<int64_t>(map->cells.size()));
  for (int64_t i = 0; i < cells; ++i)
    if (map->cells[static_cast<size_t>(i)] == from) map->cells[static_cast<size_t>(i)] = to;
}

// Width and height are in cells, not pixels.
void GetMapInfo(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  bool refused;
  const MapRecord* map = MapOfEvent(base, own, a1, "get_mapinfo", &refused);
  if (!map) return;
  uint8_t* o = BlockAt(base, own);
  Set(s, o, a2, static_cast<float>(map->width));
  Set(s, o, a3, static_cast<float>(map->height));
  Set(s, o, a4, static_cast<float>(map->chipSize));
}

void MapXyChange(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                 int32_t a4) {
  bool refused;
  MapRecord* map = MapOfEvent(base, own, a1, "map_xychange", &refused);
  if (!map) return;
  uint8_t* o = BlockAt(base, own);
  const int32_t chip = IntOr(g, o, a4, a3);
  const int32_t column = TruncToInt32(Get(g, o, a2));
  // The row comes from the variable after a2; the last variable has none after it, so the row is
  // then 0.
  const int32_t row = a2 < kVariableCount - 1 ? TruncToInt32(Get(g, o, a2 + 1)) : 0;
  // A cell outside the map is neither read nor written.
  uint8_t* cell = CellPtr(*map, column, row);
  if (!cell) return;
  // Answered before the write, so the script gets the chip that was there. A negative chip makes
  // the command a pure read.
  Answer(o, *cell);
  if (chip >= 0) *cell = Low8(chip);
}

}  // namespace

void RegisterMapCommands(ScriptCommandHandler* t) {
  t[30] = ActiveMap;
  t[31] = SleepMap;
  t[38] = KillMap;
  t[52] = MapChange;
  t[128] = GetMapCid;
  t[129] = LetMapCid;
  t[196] = ChgMapCid;
  t[216] = GetMapInfo;
  t[299] = MapXyChange;
}

}  // namespace script
