#include "editor/events/event_windows.h"

#include "editor/kit/window_registry.h"
#include "editor/events/event_array_data.h"
#include "editor/events/event_include.h"
#include "editor/events/event_file_window.h"
#include "editor/shell/editor_state.h"

namespace editor::events {

namespace {

// Modal editors of the event file window's own kinds; the event's line is
// refreshed again once the dialog has gone.
void ShowModal(editor::kit::VbForm* f, int32_t id) {
  f->setWindowModality(Qt::ApplicationModal);
  QObject::connect(f, &QObject::destroyed, [id] {
    if (id >= 0 && id < State().EventCount()) UpdateEventListLine(id);
  });
  f->show();
}

}  // namespace

void RegisterEventWindows() {
  auto& openers = editor::kit::WindowOpeners();
  openers["Form8"] = [](QWidget* toolBar) -> editor::kit::VbForm* { return new Form8(toolBar); };
  // The list loads with the event file window; opening it alone shows that one.
  openers["EventList"] = [](QWidget*) -> editor::kit::VbForm* {
    return editor::kit::FindForm(QStringLiteral("EventList"));
  };
  EditorWindows()["EventInclude"] = [](int32_t, int32_t id) { ShowModal(new EventInclude(), id); };
  EditorWindows()["EventArrayData"] = [](int32_t, int32_t id) { ShowModal(new EventArrayData(), id); };
}

}  // namespace editor::events

namespace {
// The editor links this library whole, so the openers are in place before
// the tool bar loads.
const bool kRegistered = (editor::events::RegisterEventWindows(), true);
}  // namespace
