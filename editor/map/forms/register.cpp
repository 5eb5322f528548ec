/*
 * Adds to the shared opener table an entry that creates a Form4, which Qt deletes when it closes.
 */
#include "editor/map/forms/register.h"

#include "editor/kit/window_registry.h"
#include "editor/map/forms/map_window.h"

namespace editor::map {

void RegisterMapWindows() {
  editor::kit::WindowOpeners()["Form4"] = [](QWidget*) -> editor::kit::VbForm* {
    auto* f = new Form4();
    f->setAttribute(Qt::WA_DeleteOnClose);
    return f;
  };
}

}  // namespace editor::map
