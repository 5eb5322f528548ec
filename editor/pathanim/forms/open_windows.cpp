// Registers the path and animation windows with the tool bar's table of
// openers, so the event file window opens them by name.
#include <QWidget>

#include "editor/kit/window_registry.h"
#include "editor/pathanim/forms/event_anim_data.h"
#include "editor/pathanim/forms/event_path_data.h"

namespace editor::pathanim {

void RegisterPathAnimWindows() {
  // Modeless: opens on the current event, or switches the open window to it.
  kit::WindowOpeners()["EventPathData"] = [](QWidget*) -> kit::VbForm* {
    return OpenPathEditor(State().gNowEventID);
  };
  kit::WindowOpeners()["EventAnimData"] = [](QWidget* owner) -> kit::VbForm* { return OpenAnimEditor(owner); };
}

namespace {
const bool kRegistered = (RegisterPathAnimWindows(), true);
}  // namespace

}  // namespace editor::pathanim

// Named by the editor's link line so that this object, and the registration
// above with it, is taken from the library.
extern "C" void velk_register_pathanim_windows() { editor::pathanim::RegisterPathAnimWindows(); }
