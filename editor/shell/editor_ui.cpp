/*
 * Forwards the logic layer's window requests to the installed EditorUi, or to a windowless
 * fallback while none is set. The free functions look the service up on each call, so a swap takes
 * effect at the next one.
 */
#include "editor/shell/editor_ui.h"

#include "host/core/msgbox.h"
#include "host/core/sjis.h"

namespace editor {

int EditorUi::messageBox(std::string_view textSjis, std::string_view captionSjis, uint32_t type) {
  return host::MessageBox(textSjis, captionSjis, type);
}

namespace {
EditorUi* gUi = nullptr;
}  // namespace

EditorUi& Ui() {
  static EditorUi fallback;
  return gUi ? *gUi : fallback;
}
// `ui` must stay alive until it is replaced or reset.
void SetUi(EditorUi* ui) { gUi = ui; }
void ResetUi() { gUi = nullptr; }

namespace {
uint64_t gShown = 0;
}  // namespace

uint64_t MessagesShown() { return gShown; }

// Counts before the box opens; calling Ui().messageBox directly leaves the count unchanged.
int ShowMessage(std::string_view textSjis, uint32_t type) {
  ++gShown;
  return Ui().messageBox(textSjis, kAppTitle, type);
}

void SetCaption(std::string_view captionSjis) { Ui().setCaption(captionSjis); }

void PumpMessages() { Ui().pumpMessages(); }

void RunAside(const std::function<void()>& work, const std::function<void()>& meanwhile) {
  Ui().runAside(work, meanwhile);
}

std::string Sjis(std::string_view utf8) { return host::Utf8ToSjis(utf8); }

// `hostPath` is converted as UTF-8 too; `whatUtf8` must not be null.
std::string FileFailureText(const char* whatUtf8, const std::string& reasonUtf8, const std::string& hostPath) {
  std::string text = Sjis(whatUtf8) + "\r\n" + Sjis("「") + host::Utf8ToSjis(hostPath) + Sjis("」");
  if (!reasonUtf8.empty()) text += "\r\n" + host::Utf8ToSjis(reasonUtf8);
  return text;
}

}  // namespace editor
