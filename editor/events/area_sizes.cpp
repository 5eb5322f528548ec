/*
 * Applies new area sizes to the event table, whose rows lie in the order draw, data, characters.
 * CheckEventInfo judges the input without touching the table. The functions that change it write
 * the header first and size the tables from the same sizes, so the two agree. AdjustAreas also
 * uses MapAreaId to renumber the references before it moves the rows.
 */
#include "editor/events/area_sizes.h"

#include <limits>
#include <optional>

#include "editor/shell/editor_state.h"
#include "editor/shell/event_table_ops.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "formats/event_record.h"

namespace editor::events {

namespace {

void SetHeader(const AreaSizes& to) {
  auto& h = State().gEventHeader;
  h.drawAreaSize = to.draw;
  h.dataAreaSize = to.data;
  h.charAreaSize = to.chars;
  h.firstCharId = to.draw + to.data;
  h.charCount = to.chars;
  h.total = int32_t(to.Total());
}

}  // namespace

InfoCheck CheckEventInfo(const AreaSizes& sizes, double left, double top, double right, double bottom) {
  if (sizes.Total() > formats::kMaxEvents) return InfoCheck::TooMany;
  if (sizes.Total() < 1) return InfoCheck::TooFew;
  if (right < left || bottom < top) return InfoCheck::BadRectangle;
  return InfoCheck::Ok;
}

// IDs below the end of the old draw area keep their number, data IDs move by the growth of draw,
// later ones by the growth of draw plus data. From 10/5/5 to 20/8/5, 12 becomes 22 and 16 becomes
// 29. The sum is 64-bit and stops at the int32 maximum.
int32_t MapAreaId(int32_t x, const AreaSizes& from, const AreaSizes& to) {
  if (x < from.draw) return x;
  int64_t v;
  if (x < int64_t(from.draw) + from.data)
    v = int64_t(x) + to.draw - from.draw;
  else
    v = int64_t(x) + (int64_t(to.draw) + to.data) - (int64_t(from.draw) + from.data);
  return v > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(v);
}

void ResizeEventTable(const AreaSizes& to) {
  SetHeader(to);
  State().ResizeEvents(int32_t(to.Total()));
}

void ReinitEventTable(const AreaSizes& to) {
  SetHeader(to);
  ResetEventTables(int32_t(to.Total()), true);
}

bool HasIncludeRows() {
  for (int32_t m : State().gEventInclude)
    if (m != -1) return true;
  return false;
}

void AdjustAreas(const AreaSizes& from, const AreaSizes& to) {
  auto& s = State();
  ResizeEventTable(to);
  const int32_t n = s.EventCount();
  const auto map = [&](int64_t v) -> std::optional<int64_t> { return MapAreaId(int32_t(v), from, to); };
  for (int32_t i = 0; i < n; ++i) RewriteEventReferences(i, ReferenceZeros::MapAll, map);
  for (auto& memo : s.gMemos)
    if (memo.eventId != -1) memo.eventId = MapAreaId(memo.eventId, from, to);
  const int64_t shiftChars = (int64_t(to.draw) + to.data) - (int64_t(from.draw) + from.data);
  const int64_t shiftData = int64_t(to.draw) - from.draw;
  // Runs from the top down because old and new ranges can overlap: with a shift of 2, row 12 must
  // reach 14 before row 10 is written over it.
  for (int64_t x = from.Total() - 1; x >= 0; --x) {
    int64_t target = x;
    if (x >= int64_t(from.draw) + from.data && shiftChars >= 1)
      target = x + shiftChars;
    else if (x >= from.draw && x < int64_t(from.draw) + from.data && shiftData >= 1)
      target = x + shiftData;
    if (target == x || target >= n) continue;
    const auto t = size_t(target), f = size_t(x);
    s.gEventKind[t] = s.gEventKind[f];
    s.gEventIndex[t] = s.gEventIndex[f];
    s.gEventStatus[t] = s.gEventStatus[f];
    s.gListLines[t] = std::move(s.gListLines[f]);
    // The source is emptied so that the block index has one owner; a lower row may fill it again
    // later.
    s.gEventKind[f] = s.gEventIndex[f] = s.gEventStatus[f] = 0;
    s.gListLines[f].clear();
  }
}

}  // namespace editor::events
