#include "editor/events/event_windows.h"

#include "editor/app/form1.h"
#include "editor/events/event_list.h"
#include "editor/events/form8.h"

namespace editor::events {

void RegisterEventWindows() {
  auto& openers = editor::app::WindowOpeners();
  openers["Form8"] = [](QWidget* toolBar) -> editor::app::VbForm* { return new Form8(toolBar); };
  // The list loads with the event file window; opening it alone shows that one.
  openers["EventList"] = [](QWidget*) -> editor::app::VbForm* {
    return editor::app::FindForm(QStringLiteral("EventList"));
  };
}

}  // namespace editor::events

namespace {
// The editor links this library whole, so the openers are in place before
// the tool bar loads.
const bool kRegistered = (editor::events::RegisterEventWindows(), true);
}  // namespace
