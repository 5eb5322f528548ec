// Row operations on the open event table: insertion and deletion with the
// renumbering of every event-ID reference, and the copies used by paste.
#pragma once

#include <cstdint>

namespace editor {

void ShiftEventReferences(int32_t startId, int32_t count);
void DeleteEventRows(int32_t startId, int32_t count);
void CopyEvent(int32_t fromId, int32_t toId);
void CopyEventMemo(int32_t fromId, int32_t toId);
void DeleteEventMemo(int32_t eventId);
// The event list's paste of one event: empties a used target, copies the
// list line, the event and its memo.
void PasteEvent(int32_t sourceId, int32_t targetId);

}  // namespace editor
