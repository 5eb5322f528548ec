// The event file information dialog's changes to the event table: checks of
// the new sizes and screen rectangle, the plain resize, the re-creation of a
// smaller table, and the area adjustment that moves data and character
// events to their grown areas with every event-ID reference renumbered.
#pragma once

#include <cstdint>

namespace editor::events {

struct AreaSizes {
  int32_t draw = 0, data = 0, chars = 0;
  int64_t Total() const { return int64_t(draw) + data + chars; }
};

enum class InfoCheck { Ok, TooMany, TooFew, BadRectangle };
InfoCheck CheckEventInfo(const AreaSizes& sizes, double left, double top, double right, double bottom);

// The new ID of event x when the areas grow from `from` to `to`.
int32_t MapAreaId(int32_t x, const AreaSizes& from, const AreaSizes& to);

// Header sizes set; the per-event tables lengthened (new rows own, empty).
void ResizeEventTable(const AreaSizes& to);
// Header sizes set; every event, block and memo dropped.
void ReinitEventTable(const AreaSizes& to);
// True when some row is an include or covered by one (no adjustment then).
bool HasIncludeRows();
// Resize, renumber every reference and memo, move the rows. The caller has
// checked that no area shrinks and that no include row exists.
void AdjustAreas(const AreaSizes& from, const AreaSizes& to);

}  // namespace editor::events
