// The event file window: owns the current event (its scroll bar), opens,
// saves and backs up the scene's event file, sets kinds and opens the kind
// editors, copies, pastes and deletes events, inserts and deletes rows, and
// exports and imports single events. It owns the event list (made with the
// window, closed with it) and installs the view that shows event line
// changes in both windows; the list drives it through EventFileForm.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "editor/events/event_list.h"
#include "editor/kit/forms_kit.h"
#include "editor/kit/window_registry.h"

namespace editor::events {

// The kind editors by form name (Character, EventScriptData, ...): each
// opens its window on the event. A kind without one gets a message.
using KindEditorOpener = std::function<void(int32_t kind, int32_t eventId)>;
std::map<QString, KindEditorOpener>& EditorWindows();

class Form8 : public EventFileForm, public editor::kit::SavingWindow {
  Q_OBJECT
 public:
  // The load: a fresh table, the event list (loaded hidden), the scene's
  // event file.
  explicit Form8(QWidget* toolBar = nullptr);
  ~Form8() override;

  // Saves the open file (asking for a name when it has none); true when the
  // writing steps ran.
  bool EventSave();
  void FormRedraw();
  // The shared save: EventSave, then FormRedraw when it succeeded.
  bool saveFile() override;
  void RefreshObjects() override;
  static int32_t getRealEventFuncID(int32_t menuIndex);
  static int32_t getMenuEventFuncID(int32_t kind);

  const std::string& eventFilePath() const { return sEventFilePath; }
  EventList* eventList() const;

  int32_t gCopyID = 0;
  bool bIsUpdate = false;
  bool gbNoEventMemoDelete = false;

  QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7,
      *Command8, *Command9, *Command10, *Command11, *Command12, *Command14, *Command15;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label81, *lblEventID;
  QScrollBar* HScroll1;
  QFrame *Shape5, *Shape6, *Shape7, *Shape8;
  editor::kit::VbComboBox* Combo1;

  // Clicks of the buttons, as code presses them.
  void Command1_Click();   // open
  void Command11_Click();  // open backup
  void Command2_Click();   // save as
  void Command3_Click();   // event file information
  void Command4_Click();   // edit
  void Command5_Click();   // export script
  void Command12_Click();  // export path
  void Command14_Click();  // export particle
  void Command6_Click();   // import
  void Command7_Click();   // copy
  void Command8_Click();   // paste
  void Command9_Click();   // delete
  void Command15_Click();  // insert rows
  void Command10_Click();  // delete rows
  std::vector<int32_t> deleteEvents(const std::vector<int32_t>& rows) override;

  // The list's hold on the window (EventFileForm).
  void press(Command command) override;
  void setCurrentEvent(int32_t id) override { HScroll1->setValue(id); }
  int32_t kindMenuIndex() const override { return Combo1->currentIndex(); }
  void setKindMenuIndex(int32_t index) override { Combo1->setCurrentIndex(index); }
  void setCopySource(int32_t id) override { gCopyID = id; }
  void setKeepListLines(bool on) override { gbNoEventMemoDelete = on; }
  // A press on the form at (x, y) twips (the area bars).
  void formMouseDown(int xTwips, int yTwips);

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool queryUnload(bool byUser) override;
  void unloaded(bool byUser) override;
  void discarded() override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void showCurrentEvent();
  // The controls that show event `id`: its ID, area, kind and the export and
  // import buttons (the list's selection is left as it is).
  void showEventControls(int32_t id);
  void openSceneEventFile();
  void commonLoad(const std::string& path, bool backup, bool templateFile);
  QString defaultSaveName() const;
  // `suffix` is added to a name typed without one, so the packed file and
  // its list file stay in the folder chosen.
  std::optional<QString> saveDialog(const QString& fileName, const QString& filter, const QString& suffix);
  bool writeSteps(const std::string& target);
  void exportEvent(const QString& pattern, const QString& filter, int32_t kind);
  void rowOperation(bool insert);
  // The table side of "削除" on one row; `memos` finds the row's memo
  // (the last one naming it) and `touched` collects rows whose lines changed.
  class MemoIndex;
  void deleteEventRow(int32_t id, MemoIndex& memos, std::vector<int32_t>& touched);
  QString workFolderText() const;

  std::string sEventFilePath;
  // The scene row's value when it named sEventFilePath (empty when the
  // author chose the file): a save then stays inside the work folder.
  std::string sceneRowValue_;
  // The last save wrote the event file itself.
  bool eventFileSaved_ = false;
  QWidget* toolBar_ = nullptr;
};

}  // namespace editor::events
