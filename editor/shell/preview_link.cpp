/*
 * Builds messages for the preview and sends them as copy-data to a window found by its title. Each
 * sender passes its bytes to Send, which works out the title afresh from gGameTitle. The two scene
 * senders set gPreviewSceneText first, so it changes even when nothing is sent.
 */
#include "editor/shell/preview_link.h"

#include <stdexcept>

#include "editor/shell/editor_state.h"
#include "formats/preview_message.h"
#include "host/ipc/copydata.h"

namespace editor {

namespace {

void Send(uint32_t id, const std::vector<uint8_t>& data) {
  const std::string title = PreviewWindowTitle();
  // No window of that title: nothing is sent.
  if (!host::ipc::WindowExists(title)) return;
  host::ipc::SendCopyData(title, id, data.data(), uint32_t(data.size()));
}

}  // namespace

std::string PreviewWindowTitle() {
  std::string title = State().gGameTitle;
  const size_t end = title.find_last_not_of(' ');
  // A title of blanks alone is erased whole; otherwise the cut falls after the last non-blank, so
  // "AB  " has end 1 and keeps 2 bytes.
  title.erase(end == std::string::npos ? 0 : end + 1);
  return title + " - Preview";
}

void NotifyPreviewReload(int32_t scene) {
  State().gPreviewSceneText = std::to_string(scene);
  Send(formats::PreviewSceneJump, formats::EncodeSceneJump(scene));
}

std::vector<uint8_t> BuildPreviewEventRecord() {
  auto& s = State();
  formats::PreviewEventUpdatePayload p;
  p.scene = s.gNowScene;
  p.eventId = s.gNowEventID;
  // Must run before the id is used as an index below. SendEventToPreview takes std::out_of_range
  // from this function to mean that the event does not exist.
  s.CheckEvent(s.gNowEventID);
  p.status = s.gEventStatus[size_t(s.gNowEventID)];
  p.kind = s.gEventKind[size_t(s.gNowEventID)];
  // Includes and kinds without an editor send a zero block.
  if (KindSlotOf(p.kind) >= 0 && p.kind != formats::kKindInclude) p.block = s.FileBlockOf(s.gNowEventID);
  return p.Encode();
}

void SendEventToPreview(int32_t scene) {
  State().gPreviewSceneText = std::to_string(scene);
  std::vector<uint8_t> record;
  try {
    record = BuildPreviewEventRecord();
  } catch (const std::out_of_range&) {
    return;  // no such event: nothing to send
  }
  Send(formats::PreviewEventUpdate, record);
}

void ClosePreview() { Send(formats::PreviewClose, std::vector<uint8_t>(1, 0)); }

}  // namespace editor
