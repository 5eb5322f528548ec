#include "editor/shell/editor_ui.h"

#include "host/core/msgbox.h"
#include "host/core/sjis.h"

namespace editor {

namespace {
EditorUi MakeDefault() {
  EditorUi ui;
  ui.messageBox = [](std::string_view text, std::string_view caption, uint32_t type) {
    return host::MessageBox(text, caption, type);
  };
  ui.setCaption = [](std::string_view) {};
  ui.pumpMessages = [] {};
  return ui;
}
EditorUi& Current() {
  static EditorUi ui = MakeDefault();
  return ui;
}
}  // namespace

EditorUi& Ui() { return Current(); }
void ResetUi() { Current() = MakeDefault(); }

namespace {
uint64_t gShown = 0;
}  // namespace

uint64_t MessagesShown() { return gShown; }

int ShowMessage(std::string_view textSjis, uint32_t type) {
  ++gShown;
  auto& ui = Current();
  if (!ui.messageBox) return 0;
  return ui.messageBox(textSjis, kAppTitle, type);
}

void SetCaption(std::string_view captionSjis) {
  if (Current().setCaption) Current().setCaption(captionSjis);
}

void PumpMessages() {
  if (Current().pumpMessages) Current().pumpMessages();
}

std::string Sjis(std::string_view utf8) { return host::Utf8ToSjis(utf8); }

}  // namespace editor
