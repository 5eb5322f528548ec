// The event list's lines and the event file window's derived views, as plain
// functions over the project state: marks, comments, searches, the related
// events of a script, the scene's event file name and the area bars.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor::events {

// The mark of an event's line (Shift-JIS); empty for a marker that has none.
std::string LineMark(int32_t includeMarker, int32_t kind);
// The comment: the text after the first ")", the whole line without one.
std::string_view LineComment(std::string_view line);
// mark + ID + ")" + comment of the line now held for the event; the line
// stays as it is when the marker has no mark.
void RebuildLine(int32_t eventId);
// A typed comment as stored: trimmed, each CR LF, CR and LF one space.
std::string CleanComment(std::string_view text);
// "□" + ID + ")".
std::string EmptyLine(int32_t eventId);

// The "#n1-n2" range in a line: after its last "#" and the first "-" after
// it. nullopt when the line has none.
struct IdRange {
  int32_t first = 0, last = 0;
};
std::optional<IdRange> PlacementRange(std::string_view line);

// Search from `from` (exclusive) downwards or upwards for a line containing
// `text` (byMemo: whose event's first memo contains it). -1 when none.
int32_t FindLine(std::string_view text, int32_t from, bool down, bool byMemo);

// Events that use `scriptId`: characters and drawing events naming it as
// script, particles whose move method names it (setting slot 91); from the
// last to the first.
std::vector<int32_t> RelatedEvents(int32_t scriptId);

// Area names of the event file window: "描画", "データ", "キャラクタ".
std::string AreaName(int32_t eventId);

// The scene's event file (first row 600 of the current scene, extension
// "evt", lower case); empty when the scene has none.
std::string SceneEventFilePath();
// That row's value as stored (trimmed); empty when the scene has none. A
// save of the file it names stays inside the work folder.
std::string SceneEventFileValue();

// Name after the last path separator ("\" or "/"); empty when none.
std::string FileNameOf(std::string_view path);

// Proportional bars of the three areas inside a frame of `width`: left edge
// and width of each.
struct AreaBars {
  double left[3] = {}, width[3] = {};
};
AreaBars LayOutAreaBars(double frameLeft, double frameWidth);

}  // namespace editor::events
