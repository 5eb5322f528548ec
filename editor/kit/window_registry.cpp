/*
 * Keeps two process-wide tables, the window openers and the saving windows, and looks up two
 * loaded forms by name. Each table is built at its first use, so it can be filled during start-up
 * in whatever order static initialisers run.
 */
#include "editor/kit/window_registry.h"

#include <algorithm>
#include <vector>

namespace editor::kit {

std::map<QString, WindowOpener>& WindowOpeners() {
  static std::map<QString, WindowOpener> openers;
  return openers;
}

// The cast also yields nullptr for a form of another class.
ToolBarForm* ToolBar() { return dynamic_cast<ToolBarForm*>(FindForm(QStringLiteral("Form1"))); }

PlacementViewForm* PlacementView() { return dynamic_cast<PlacementViewForm*>(FindForm(QStringLiteral("EventPut"))); }

namespace {
struct SavingEntry {
  SavedFile file;
  VbForm* form;
  SavingWindow* window;
};
std::vector<SavingEntry>& SavingWindows() {
  static std::vector<SavingEntry> windows;
  return windows;
}
}  // namespace

void RegisterSavingWindow(SavedFile file, VbForm* form, SavingWindow* window) {
  SavingWindows().push_back({file, form, window});
}

// Entries hold plain pointers, so this must run before the form goes.
void UnregisterSavingWindow(SavingWindow* window) {
  auto& all = SavingWindows();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const SavingEntry& e) { return e.window == window; }),
            all.end());
}

// Among several loaded windows for one file, the first registered wins.
SavingWindow* LoadedSavingWindow(SavedFile file) {
  for (const SavingEntry& e : SavingWindows())
    if (e.file == file && e.form->isLoaded()) return e.window;
  return nullptr;
}

}  // namespace editor::kit
