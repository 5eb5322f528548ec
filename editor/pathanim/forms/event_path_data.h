// The movement path editor window: a modeless tool window beside the
// character placement view, thin over PathEditor. It follows the event the
// event list or the view selects and stores every change at once.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <array>
#include <string>
#include <vector>

#include "editor/kit/forms_kit.h"
#include "editor/pathanim/path_editor.h"
#include "editor/shell/number_rules.h"

namespace editor::pathanim {

class EventPathData : public kit::VbForm {
  Q_OBJECT
 public:
  explicit EventPathData(EditorState& state, QWidget* parent = nullptr);
  // The window is forgotten before its widgets go, so nothing reaches it half destroyed.
  ~EventPathData() override;

  // The load: placement view opened when needed, the window docked at its
  // right edge, lists filled, the event loaded.
  void load(int32_t eventId);

  // Public interface the event list and the placement view use.
  void setEditEventID(int32_t nEventID);
  void reDrawInfo();
  int16_t getPathActionRealVal() const { return ed_.getPathActionRealVal(); }
  void EditLock() { setLocked(true); }
  void EditUnLock() { setLocked(false); }
  void EventPutCenter();
  int32_t& sEditEvtID() { return ed_.sEditEvtID; }
  int32_t& sNowPathId() { return ed_.sNowPathId; }

  // The placement view's point entry: a left release adds after the
  // selected point, a right drag release moves it (map pixels, origin).
  void AddPointFromView(int32_t mapX, int32_t mapY, int32_t originX, int32_t originY);
  void MovePointFromView(int32_t mapX, int32_t mapY, int32_t originX, int32_t originY);
  // A point hit by the view's right click: editing unlocked, the point
  // selected and shown, assign and release off.
  void SelectPointFromView(int32_t point);
  // While the left button is held: the ID the new point will get.
  void ShowPendingPoint(int32_t dx, int32_t dy);
  // While the right button drags: the selected point and where it goes.
  void ShowMovingPoint(int32_t dx, int32_t dy);

  PathEditor& logic() { return ed_; }

  kit::VbTextBox *inispeed, *addspeed, *decspeed;
  QCheckBox* Check1;
  QLabel* pathid;
  QScrollBar* HScroll1;
  QLabel *xpos, *ypos;
  QComboBox* pathaction;
  kit::VbTextBox* pathactionval;
  QComboBox *Combo3, *Combo2, *Combo4;
  QLabel* lbldesc;
  QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7;
  QLabel *Label9, *Label10;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  void unloaded(bool byUser) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void render();
  // Runs an author's action on the logic, then shows the result.
  template <class F>
  void act(F&& f) {
    if (rendering_) return;
    f();
    render();
    refreshView();
  }
  void refreshView();
  void setLocked(bool on);
  void onAssign();
  void onRelease();
  void onManual();
  QComboBox* pickerBox(const PathPicker& p);

  EditorState& s_;
  PathEditor ed_;
  bool rendering_ = false;
  bool locked_ = false;
  DragAdjust drag_;
  std::array<std::vector<std::string>, 3> shownItems_;  // the pickers' lines
};

// The open path editor (nullptr: none).
EventPathData* PathEditorWindow();
// Opens the path editor on the event, or switches the open one to it.
EventPathData* OpenPathEditor(int32_t eventId);

// The path editor's part of a selection in the event list (fromList) or of
// a character picked on the placement view, after `eventId` became current:
// a character or drawing event shows its path (or its source's), locks or
// unlocks editing and sets the assign and release buttons. A pick on the
// view always locks editing and forgets the path's base character first; the
// list does so only for those kinds and handles path events itself.
void PathSelectionProtocol(int32_t eventId, bool fromList);

}  // namespace editor::pathanim
