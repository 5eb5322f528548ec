// What the editor's windows know of each other without reaching up into the
// program: the table of window openers, the main tool bar and the character
// placement view as the other windows use them, and the windows whose files
// the shared save writes. Each
// window library registers its openers at start-up; the program (the tool
// bar) reads the table. Windows are found by their form names while loaded.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>

#include "editor/kit/forms_kit.h"

namespace editor::kit {

// Opens a window (or brings up the one already open) for `owner`.
using WindowOpener = std::function<VbForm*(QWidget* owner)>;
// Openers by form name ("Form8", "EventList", "EventPut", "Form4", "Form5",
// "EventPathData", "ReleaseFrm" …). A name without an opener is a window this
// build lacks; callers say so or do nothing.
std::map<QString, WindowOpener>& WindowOpeners();

// The test runs the tool bar starts: "実行", "D" and "P".
enum class TestRun { Release, Debug, Preview };

// The main tool bar (Form1) as the windows below the program use it.
class ToolBarForm : public VbForm {
 public:
  using VbForm::VbForm;

  // The work-folder box.
  virtual QString workFolderText() const = 0;
  // Disables "シーン選択" and "イベント編集" while an event file loads;
  // CommandBack enables them again.
  virtual void lockSceneCommands() = 0;
  virtual void CommandBack() = 0;
  // "イベント編集" takes the focus.
  virtual void focusEventEdit() = 0;
  // Enables or disables "キャラ配置".
  virtual void setPlacementEnabled(bool on) = 0;
  // Presses "実行", "D" or "P".
  virtual void runTest(TestRun run) = 0;
  // Presses "キャラ配置" (nothing while it is disabled).
  virtual void openPlacementView() = 0;
  // Writes the work-folder box (its change handler updates gWorkFolder).
  virtual void setWorkFolderText(const QString& folder) = 0;
  // Opens the scene chooser (not modal).
  virtual void showSceneChooser() = 0;
};

// The loaded tool bar, or nullptr when there is none.
ToolBarForm* ToolBar();

// The character placement view "キャラ配置" (EventPut) as the event list and
// the path editor use it.
class PlacementViewForm : public VbForm {
 public:
  using VbForm::VbForm;

  // Draws the view again.
  virtual void RefreshAllMap() = 0;
  // Takes the event as the copy source.
  virtual void SrcCharChange(int32_t eventId) = 0;
  // The drawing event the view marks (-1: none).
  virtual void setNowDrawEvent(int32_t eventId) = 0;
  // The character whose position is the base of the drawn path (0: the
  // path's own base point).
  virtual void setPathDrawBaseEvent(int32_t eventId) = 0;
  // Scrolls so that the game point (x, y) lies at the canvas middle. The
  // event list centres on events and the path editor on its base point
  // through it, so both follow the view's zoom, chip size and scroll range.
  virtual void CentreOn(double x, double y) = 0;
  // Sets the scroll bars (in chips).
  virtual void ScrollTo(int32_t h, int32_t v) = 0;
};

// The loaded placement view, or nullptr when there is none.
PlacementViewForm* PlacementView();

// A window whose file the shared save (Ctrl+S, F5, F10, F11) writes.
class SavingWindow {
 public:
  virtual ~SavingWindow() = default;
  // Writes the window's file and brings the window up to date; false when
  // the file was not written (the writer may already have said why).
  virtual bool saveFile() = 0;
};

// The files the shared save writes, in the order it writes them.
enum class SavedFile { kEventFile, kMapFile };

// A saving window puts itself here when it is made and takes itself out when
// it is destroyed, so the shared save knows what to write without knowing the
// windows; the event file window registers kEventFile, the map editor kMapFile.
void RegisterSavingWindow(SavedFile file, VbForm* form, SavingWindow* window);
void UnregisterSavingWindow(SavingWindow* window);
// The loaded window that writes `file`, or nullptr.
SavingWindow* LoadedSavingWindow(SavedFile file);

}  // namespace editor::kit
