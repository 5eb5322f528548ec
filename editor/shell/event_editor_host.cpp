/*
 * Passes the default host's preview requests to the preview link; one shared default host is built
 * on first use.
 */
#include "editor/shell/event_editor_host.h"

#include "editor/shell/preview_link.h"

namespace editor {

void EventEditorHost::notifyPreviewReload(int32_t scene) { NotifyPreviewReload(scene); }
void EventEditorHost::sendEventToPreview(int32_t scene) { SendEventToPreview(scene); }

EventEditorHost& DefaultEventEditorHost() {
  static EventEditorHost host;
  return host;
}

}  // namespace editor
