#include "editor/kit/window_registry.h"

namespace editor::kit {

std::map<QString, WindowOpener>& WindowOpeners() {
  static std::map<QString, WindowOpener> openers;
  return openers;
}

ToolBarForm* ToolBar() { return dynamic_cast<ToolBarForm*>(FindForm(QStringLiteral("Form1"))); }

PlacementViewForm* PlacementView() { return dynamic_cast<PlacementViewForm*>(FindForm(QStringLiteral("EventPut"))); }

SavingWindow* FindSavingWindow(const QString& name) { return dynamic_cast<SavingWindow*>(FindForm(name)); }

}  // namespace editor::kit
