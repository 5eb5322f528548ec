// Registers the drawing-event editors where the other windows look for
// them: the tool bar's table of windows by name, and the event file window's
// table of kind editors, which opens them modally on the current event.
#include "editor/kit/window_registry.h"
#include "editor/drawevents/character_form.h"
#ifdef VELK_HAVE_EVENT_WINDOWS
#include "editor/events/event_file_window.h"
#endif

namespace editor::drawevents {

void RegisterDrawEventWindows() {
  auto& openers = kit::WindowOpeners();
  openers["Character"] = [](QWidget*) -> kit::VbForm* {
    auto* w = new Character();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->load();
    w->show();
    return w;
  };
  openers["CharPaint"] = [](QWidget*) -> kit::VbForm* {
    auto* w = new CharPaint();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->load();
    w->show();
    return w;
  };
  openers["MapChipPaint"] = [](QWidget*) -> kit::VbForm* {
    auto* w = new MapChipPaint();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->load();
    w->show();
    return w;
  };
#ifdef VELK_HAVE_EVENT_WINDOWS
  // The event file window waits for the editor, then refreshes the line.
  for (const char* name : {"Character", "CharPaint", "MapChipPaint"})
    events::EditorWindows()[QString::fromLatin1(name)] = [](int32_t kind, int32_t) { OpenDrawEventEditor(kind); };
#endif
}

namespace {
// The editor links this library whole, so the openers are in place before
// the tool bar loads.
const bool kRegistered = (RegisterDrawEventWindows(), true);
}  // namespace

}  // namespace editor::drawevents
