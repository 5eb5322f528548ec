// Registers the script editor's windows with the tool bar's table of
// openers, so the event file window opens them by name.
#include <QWidget>

#include "editor/kit/form_helpers.h"
#include "editor/kit/window_registry.h"
#include "editor/script/forms/event_script_data.h"
#include "editor/script/forms/script_support.h"
#include "editor/script/forms/sound_music.h"
#include "editor/script/forms/text_viewer.h"

namespace editor::script {

void RegisterScriptWindows() {
  kit::WindowOpeners()["EventScriptData"] = [](QWidget* owner) -> kit::VbForm* {
    // Built afresh at every opening; modal over the editor.
    auto* w = new EventScriptData(State(), owner ? owner->window() : nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    // Below the event file window, left edges aligned, where that covers no
    // other window's controls, else nearby; where the author last moved it,
    // once moved.
    kit::OpenClearOfOthers(w, "EventScriptData", kit::FindForm("Form8"), kit::DockSide::kBelow);
    w->show();
    w->load();
    return w;
  };
  // The script window's dialogs: modal, centred on the script window.
  kit::WindowOpeners()["ScriptSupport"] = [](QWidget* owner) -> kit::VbForm* {
    auto* w = new ScriptSupport(qobject_cast<EventScriptData*>(owner), State(),
                                owner ? owner->window() : nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->load();
    if (owner) w->move(owner->window()->geometry().center() - w->rect().center());
    w->show();
    return w;
  };
  kit::WindowOpeners()["TextViewer"] = [](QWidget* owner) -> kit::VbForm* {
    auto* w = new TextViewer(State(), owner ? owner->window() : nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    if (!w->load()) return nullptr;  // closed by its load
    w->show();
    return w;
  };
  // The script window's check of the scene's sounds and music; callers that
  // pick a sound ID build the dialog themselves and read it on finished().
  kit::WindowOpeners()["SoundMusic"] = [](QWidget* owner) -> kit::VbForm* {
    auto* w = new SoundMusic(State(), owner ? owner->window() : nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->SelectOnlySound = false;
    w->load();
    if (owner) w->move(owner->window()->geometry().center() - w->rect().center());
    w->show();
    return w;
  };
}

namespace {
const bool kRegistered = (RegisterScriptWindows(), true);
}  // namespace

}  // namespace editor::script

// Named by the editor's link line so that this object, and the registration
// above with it, is taken from the library.
extern "C" void velk_register_script_windows() { editor::script::RegisterScriptWindows(); }
