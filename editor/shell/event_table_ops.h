// Row operations on the open event table: insertion and deletion with the
// renumbering of every event-ID reference, and the copies used by paste.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace editor {

// The new value of an event-ID reference, or nothing to leave it as it is.
using ReferenceMap = std::function<std::optional<int64_t>(int64_t id)>;

// Which stored IDs are no reference at all. Row insertion and deletion pass
// over 0 and below in character, script and particle fields; the area
// adjustment maps every value there. Both pass over the 0 of a path's kill
// actions.
enum class ReferenceZeros { SkipNonPositive, MapAll };

// Rewrites every event-ID reference held in event `id`'s block (character
// links, path actions, script arguments of type "e", particle slots) through
// `map`; results are held at the edges of their fields.
void RewriteEventReferences(int32_t id, ReferenceZeros zeros, const ReferenceMap& map);

void ShiftEventReferences(int32_t startId, int32_t count);
void DeleteEventRows(int32_t startId, int32_t count);
void CopyEvent(int32_t fromId, int32_t toId);
void CopyEventMemo(int32_t fromId, int32_t toId);
void DeleteEventMemo(int32_t eventId);
// The event list's paste of one event: empties a used target, copies the
// list line, the event and its memo.
void PasteEvent(int32_t sourceId, int32_t targetId);

}  // namespace editor
