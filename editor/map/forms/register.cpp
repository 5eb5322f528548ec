#include "editor/map/forms/register.h"

#include "editor/app/form1.h"
#include "editor/map/forms/form4.h"

namespace editor::map {

void RegisterMapWindows() {
  editor::app::WindowOpeners()["Form4"] = [](QWidget*) -> editor::app::VbForm* {
    auto* f = new Form4();
    f->setAttribute(Qt::WA_DeleteOnClose);
    return f;
  };
}

}  // namespace editor::map
