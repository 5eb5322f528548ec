#include "editor/map/forms/register.h"

#include "editor/kit/window_registry.h"
#include "editor/map/forms/map_window.h"

namespace editor::map {

void RegisterMapWindows() {
  editor::app::WindowOpeners()["Form4"] = [](QWidget*) -> editor::app::VbForm* {
    auto* f = new Form4();
    f->setAttribute(Qt::WA_DeleteOnClose);
    return f;
  };
}

}  // namespace editor::map
