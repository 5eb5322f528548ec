// Registers the script editor's windows with the tool bar's table of
// openers, so the event file window opens them by name.
#include <QWidget>

#include "editor/app/form1.h"
#include "editor/script/forms/event_script_data.h"

namespace editor::scriptforms {

void RegisterScriptWindows() {
  app::WindowOpeners()["EventScriptData"] = [](QWidget* owner) -> app::VbForm* {
    // Built afresh at every opening; modal over the editor.
    auto* w = new EventScriptData(State(), owner ? owner->window() : nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->load();
    return w;
  };
}

namespace {
const bool kRegistered = (RegisterScriptWindows(), true);
}  // namespace

}  // namespace editor::scriptforms
