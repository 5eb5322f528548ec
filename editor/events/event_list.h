// The event list: one line per event (mark, ID, ")", comment), the comment
// store, the second way to choose the current event, and the group
// operations (copy, cut, paste, delete, placement of copies of a source
// character, related events, searches) run through the event file window's
// buttons one event at a time.
//
// The event file window owns the list and includes it; the list reaches the
// window only through EventFileForm below, which the window implements, so
// includes among the event windows run one way.
#pragma once

#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "editor/kit/forms_kit.h"

namespace editor {
struct EditorState;
}

namespace editor::events {

// Twips to pixels (15 per pixel, cut toward zero), as the event windows lay
// out their controls.
inline int Px(double twips) { return int(twips / 15.0); }

// The event file window as its list drives it. The list's double-click,
// copy, paste, delete and placement run through the window's own commands,
// one event at a time, exactly as a person would press them.
class EventFileForm : public editor::kit::VbForm {
 public:
  using VbForm::VbForm;

  // The window's buttons the list presses.
  enum class Command { Open, Edit, Copy, Paste, Delete };
  virtual void press(Command command) = 0;
  // Moves the window's event bar to `id`; the window shows that event when
  // the bar's value changes.
  virtual void setCurrentEvent(int32_t id) = 0;
  // Shows the current event again, whether or not the bar moved.
  virtual void RefreshObjects() = 0;
  // The kind menu's index, and choosing one as a person would.
  virtual int32_t kindMenuIndex() const = 0;
  virtual void setKindMenuIndex(int32_t index) = 0;
  // The event the next paste copies from.
  virtual void setCopySource(int32_t id) = 0;
  // While on, deleting an event keeps its list line (comment included).
  virtual void setKeepListLines(bool on) = 0;
  // "削除" on each of `rows` in turn (top first), done on the tables in one
  // pass: the event bar ends on the last row and the window is redrawn once.
  // Returns the rows whose list lines changed; the caller redraws them.
  virtual std::vector<int32_t> deleteEvents(const std::vector<int32_t>& rows) = 0;
};

// The loaded event file window, or nullptr when there is none.
EventFileForm* EventFileWindow();

// The game point the placement view centres on for an event: a character's
// position plus its centre offset, a path's base point, a particle
// emitter's position; none for other kinds (the view then scrolls to 0, 0).
std::optional<std::pair<double, double>> ViewTargetOf(const EditorState& s, int32_t id);

class EventList : public editor::kit::VbForm {
  Q_OBJECT
 public:
  explicit EventList(QWidget* parent = nullptr);
  ~EventList() override;

  void RefreshEventList();
  void ReDrawEventList();
  void ReDrawEventListFromList(const std::vector<int32_t>& ids);
  void ReDrawEventListEventID(int32_t id);
  void ReDrawEventListIndex(int32_t index);
  void EventSelect();

  // Selected lines, top to bottom.
  std::vector<int32_t> selectedRows() const;
  // The current line: deselects the old one, selects the new one.
  void setCurrentLine(int32_t row, bool select = true);
  // Makes `row` the top line.
  void setTopIndex(int32_t row);

  // Key handlers of the list and of the text box (as the controls see them).
  void listKeyDown(int keyCode, int shift);
  void textKeyDown(int keyCode, int shift);
  void Command1_Click();
  // A press at (x, y) twips on the form (the area column).
  void formMouseDown(int xTwips, int yTwips);
  // The colour strip's alignment (Timer1).
  void Timer1_Timer();
  // A right press on the list at `pos` (viewport pixels): centres the
  // placement view on that line's event; selection and current event stay.
  void listRightDown(const QPoint& pos);

  bool gbSearching = false;
  bool gbLockListSelect = false;
  bool gbGroupProc = false;
  bool gbForceCopy = false;
  bool gbCopyIsMove = false;
  // Events picked by Ctrl+C / Ctrl+X, in list order.
  std::vector<int32_t> gPickedEventIDs;

  editor::kit::VbTextBox* Text1;
  QPushButton* Command1;
  QListWidget* List1;
  QFrame* Picture1;
  QFrame *Shape1, *Shape2, *Shape3, *Shape5, *Shape6, *Shape7, *Shape8;
  QTimer* Timer1;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool queryUnload(bool byUser) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void groupDelete(bool keepComments);
  void paste();
  void placeCopies();
  void selectRelated();
  void search(bool byMemo, bool down);
  void stepToUsed(bool down);
  void stepToSelected(bool down);
  void beginGroup();
  void endGroup(const std::vector<int32_t>& touched);
  void layOut();
  void syncCount();

  int32_t nLastTopIndex = -1;
};

}  // namespace editor::events
