/*
 * Shows one line per event, keeps the lines in step with the event tables, and turns keys and
 * clicks on them into edits. The text lives in gListLines; a redraw rebuilds a line there and
 * copies it into the list box, and the redraws of several lines return at once while gbListRedraw
 * is false, so group edits draw when they are done. A new current line runs EventSelect, unless
 * gbLockListSelect is set, and that passes the row on to the event file window, the path editor
 * and the placement view. Pasting and placing move the event file window from event to event and
 * press its commands, while a group delete hands it the selected rows together. A timer keeps the
 * coloured bands level with the scrolled list.
 */
#include "editor/events/event_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <utility>

#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/services.h"
#include "editor/kit/window_registry.h"
#include "editor/events/list_lines.h"
#include "editor/pathanim/forms/event_path_data.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/msgbox.h"

namespace editor::events {

using editor::kit::FromSjis;
using editor::kit::Message;
using editor::kit::PlacementView;
using editor::kit::PlacementViewForm;
using editor::kit::ToSjis;

namespace {

// These are Windows virtual key codes, in which a letter has the code of its capital. They are
// compared with the result of VbKeyCode and do not match Qt::Key values such as those of the arrow
// keys.
constexpr int kKeyDelete = 0x2E, kKeyLeft = 0x25, kKeyRight = 0x27, kKeyB = 0x42, kKeyC = 0x43,
              kKeyN = 0x4E, kKeyO = 0x4F, kKeyP = 0x50, kKeyR = 0x52, kKeyV = 0x56, kKeyX = 0x58,
              kKeyF3 = 0x72, kKeyF4 = 0x73;

// Passes the key presses of one control to a handler before the control.
class KeyTap : public QObject {
 public:
  KeyTap(QObject* parent, std::function<bool(int, int)> f) : QObject(parent), f_(std::move(f)) {}
  // Returning true stops the key from reaching the control, so the handler's result decides
  // whether the control still acts on it.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    return f_(editor::kit::VbKeyCode(*k), editor::kit::VbShiftMask(k->modifiers()));
  }

 private:
  std::function<bool(int, int)> f_;
};

// The list of lines. A mouse press makes the pressed line current before Qt
// applies the press to the selection (Ctrl adds or removes the line, Shift
// extends from the anchor); the line's event follows only after that, as a
// list box's Click follows its selection, so the event file window's
// re-selection of the current line cannot undo a Ctrl or Shift click.
class LineList : public QListWidget {
 public:
  explicit LineList(QWidget* parent, std::function<void()> currentChanged)
      : QListWidget(parent), currentChanged_(std::move(currentChanged)) {
    connect(this, &QListWidget::currentRowChanged, this, [this] {
      if (pressing_) changedWhilePressing_ = true;
      else currentChanged_();
    });
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    pressing_ = true;
    changedWhilePressing_ = false;
    QListWidget::mousePressEvent(e);
    // Both flags are cleared before the callback runs, so a line change made from inside it is
    // reported at once and is not held back as part of this press.
    pressing_ = false;
    if (std::exchange(changedWhilePressing_, false)) currentChanged_();
  }

 private:
  std::function<void()> currentChanged_;
  bool pressing_ = false, changedWhilePressing_ = false;
};

QFrame* Band(QWidget* parent, const char* name, const QColor& c) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setAutoFillBackground(true);
  QPalette p = f->palette();
  p.setColor(QPalette::Window, c);
  f->setPalette(p);
  return f;
}

const QColor kDrawColor(192, 255, 192), kDataColor(192, 192, 255), kCharColor(255, 192, 255);

// Right presses on the list centre the placement view instead of selecting.
class RightPressTap : public QObject {
 public:
  RightPressTap(QObject* parent, std::function<void(const QPoint&)> f) : QObject(parent), f_(std::move(f)) {}
  // Qt reports the second press of a double click as its own event type. It is swallowed too, but
  // without the callback, since the first press has already run it.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) return false;
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::RightButton) return false;
    if (e->type() == QEvent::MouseButtonPress) f_(m->position().toPoint());
    return true;
  }

 private:
  std::function<void(const QPoint&)> f_;
};

// Compares bytes in the encoding of the stored lines. A line shorter than the mark, even an empty
// one, simply does not match.
bool StartsWithUsedMark(const std::string& line) {
  const std::string mark = Sjis("■");
  return line.compare(0, mark.size(), mark) == 0;
}

void RefreshPlacementView() {
  if (PlacementViewForm* view = PlacementView()) view->RefreshAllMap();
}

}  // namespace

// Gives the point the placement view should show for an event, or nothing for an ID outside the
// table, a kind without a position or a block that cannot be found. Callers must handle the empty
// result.
std::optional<std::pair<double, double>> ViewTargetOf(const EditorState& s, int32_t id) {
  if (id < 0 || id >= s.EventCount()) return std::nullopt;
  const int32_t kind = s.gEventKind[size_t(id)];
  const bool character = kind == 1 || (kind >= 11 && kind <= 14);
  if (!character && kind != 3 && kind != 15) return std::nullopt;
  formats::EventDataBlock b;
  try {
    b = s.FileBlockOf(id);
  } catch (const std::out_of_range&) {
    return std::nullopt;  // a block index outside its array: no position to go to
  }
  namespace CR = formats::CharRecord;
  namespace PD = formats::ParticleDataBlock;
  // The point is the start position plus the centre offset: a start X of 100 with a centre X of 16
  // gives 116. The first value is made a double, so the addition is not done in integers.
  if (character)
    return std::pair{double(b.Get(CR::cInitX)) + b.Get(CR::cCentX), double(b.Get(CR::cInitY)) + b.Get(CR::cCentY)};
  namespace PDB = formats::PathDataBlock;
  if (kind == 3) return std::pair{double(b.Get(PDB::BaseX)), double(b.Get(PDB::BaseY))};
  return std::pair{double(PD::Slot(b, PD::kEmitX)), double(PD::Slot(b, PD::kEmitY))};
}

EventList::EventList(QWidget* parent) : VbForm(QStringLiteral("EventList"), parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("イベントリスト"));
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  setKeyPreview(true);

  Text1 = new editor::kit::VbTextBox(this);
  Text1->setObjectName("Text1");
  Command1 = new QPushButton(QStringLiteral("▶"), this);
  Command1->setObjectName("Command1");
  Picture1 = Band(this, "Picture1", kCharColor);
  Shape5 = Band(Picture1, "Shape5", kDrawColor);
  Shape6 = Band(Picture1, "Shape6", kDataColor);
  Shape7 = Band(Picture1, "Shape7", kCharColor);
  // The lock lets code rebuild the selection without moving the other windows to each line on the
  // way.
  List1 = new LineList(this, [this] {
    if (!gbLockListSelect) EventSelect();
  });
  List1->setObjectName("List1");
  List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List1->setUniformItemSizes(true);
  Shape8 = new QFrame(this);
  Shape8->setObjectName("Shape8");
  Shape8->setFrameShape(QFrame::Box);
  Shape1 = Band(this, "Shape1", kDrawColor);
  Shape2 = Band(this, "Shape2", kDataColor);
  Shape3 = Band(this, "Shape3", kCharColor);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(10);

  connect(Text1, &QLineEdit::textChanged, this, [this](const QString& t) { Text1->setToolTip(t); });
  connect(Command1, &QPushButton::clicked, this, &EventList::Command1_Click);
  connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    EventFileForm* f = EventFileWindow();
    if (!f || !item) return;
    const int32_t id = List1->row(item);
    f->setCurrentEvent(id);
    // With no kind chosen, the area the ID falls in picks one before Edit is pressed. With a
    // drawAreaSize of 100 and a firstCharId of 300, event 50 gives 4, event 200 gives 3 and event
    // 300 gives 1.
    if (f->kindMenuIndex() == 0) {
      const auto& h = State().gEventHeader;
      f->setKindMenuIndex(id < h.drawAreaSize ? 4 : id < h.firstCharId ? 3 : 1);
    }
    f->press(EventFileForm::Command::Edit);
    if (State().gEventKind[size_t(State().gNowEventID)] == formats::kKindPathData)
      if (auto* path = editor::pathanim::PathEditorWindow()) path->EventPutCenter();
  });
  connect(Timer1, &QTimer::timeout, this, &EventList::Timer1_Timer);
  // Qt sends an item view's mouse events to its viewport and its keys to the view itself, which is
  // why the two filters sit on different objects.
  List1->viewport()->installEventFilter(new RightPressTap(this, [this](const QPoint& p) { listRightDown(p); }));
  List1->installEventFilter(new KeyTap(this, [this](int key, int shift) {
    const int row = List1->currentRow();
    listKeyDown(key, shift);
    // Keys the handler acted on do not move the list again.
    return row != List1->currentRow() || key == kKeyDelete || key == kKeyLeft || key == kKeyRight ||
           ((shift & editor::kit::kCtrlMask) && (key == kKeyC || key == kKeyX || key == kKeyV));
  }));
  // Return goes through click(), which does nothing while the button is disabled, so it cannot
  // store a comment in the middle of a group edit.
  Text1->installEventFilter(new KeyTap(this, [this](int key, int shift) {
    if (key == editor::kit::kKeyReturn) {
      Command1->click();
      return true;
    }
    textKeyDown(key, shift);
    return key == kKeyF3 || key == kKeyF4;
  }));

  // Form_Load
  gbSearching = gbLockListSelect = gbGroupProc = false;
  // Heights are kept at 15 units to the pixel, as resizeEvent stores them. Without a stored height
  // 7185 is used, which is 479 pixels.
  const int height = State().gEventListHeight > 0 ? State().gEventListHeight : 7185;
  resize(Px(3975), Px(height));
  RefreshEventList();
  // No row is -1, so the next timer tick sees a change and places the bands.
  nLastTopIndex = -1;
  Timer1->start();
}

EventList::~EventList() = default;

EventFileForm* EventFileWindow() {
  return dynamic_cast<EventFileForm*>(editor::kit::FindForm(QStringLiteral("Form8")));
}

// Makes row numbers equal event IDs, which the rest of this code relies on. Rows are added and
// removed at the end so the others keep their selection. takeItem hands over ownership, hence the
// delete.
void EventList::syncCount() {
  const int n = State().EventCount();
  while (List1->count() > n) delete List1->takeItem(List1->count() - 1);
  while (List1->count() < n) List1->addItem(QString());
}

// Replaces the stored text of every line, comments included, so it suits a fresh table. To update
// lines without this reset call ReDrawEventList. If gbListRedraw is false, the new rows stay blank
// until a later redraw.
void EventList::RefreshEventList() {
  auto& s = State();
  List1->clear();
  List1->hide();
  for (int32_t i = 0; i < s.EventCount(); ++i) s.gListLines[size_t(i)] = EmptyLine(i);
  syncCount();
  List1->show();
  ReDrawEventList();
}

// The list is hidden during the loop so that it does not repaint for each line. The final show
// also ends a hide done earlier by the caller.
void EventList::ReDrawEventList() {
  if (!State().gbListRedraw) return;
  List1->hide();
  syncCount();
  for (int32_t i = 0; i < State().EventCount(); ++i) ReDrawEventListIndex(i);
  List1->show();
  nLastTopIndex = -1;
}

// IDs outside the table are skipped by ReDrawEventListIndex, and a repeated ID costs no more than
// a second rebuild, so callers may pass rough lists.
void EventList::ReDrawEventListFromList(const std::vector<int32_t>& ids) {
  if (!State().gbListRedraw) return;
  List1->hide();
  syncCount();
  for (int32_t id : ids) ReDrawEventListIndex(id);
  List1->show();
  nLastTopIndex = -1;
}

void EventList::ReDrawEventListEventID(int32_t id) { ReDrawEventListFromList({id}); }

// The order matters: RebuildLine brings the stored text up to date, syncCount makes sure the row
// exists, and then the text is copied. This one does not look at gbListRedraw; its callers do.
void EventList::ReDrawEventListIndex(int32_t index) {
  if (index < 0 || index >= State().EventCount()) return;
  RebuildLine(index);
  syncCount();
  List1->item(index)->setText(FromSjis(State().gListLines[size_t(index)]));
}

// Walking the rows gives ascending IDs, whatever order they were selected in. stepToSelected needs
// that order to find the nearest row.
std::vector<int32_t> EventList::selectedRows() const {
  std::vector<int32_t> rows;
  for (int i = 0; i < List1->count(); ++i)
    if (List1->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

// Takes the selection off the old current line and leaves other selected lines alone. The change
// runs EventSelect, and the event file window may then ask for the same line again; the early
// return ends that circle.
void EventList::setCurrentLine(int32_t row, bool select) {
  syncCount();
  if (row < 0 || row >= List1->count()) return;
  // Already the current line as asked: nothing to change (and the anchor of
  // a Shift+click range stays where the click put it).
  if (List1->currentRow() == row && List1->item(row)->isSelected() == select) return;
  if (auto* old = List1->currentItem()) old->setSelected(false);
  List1->setCurrentRow(row, select ? QItemSelectionModel::Select : QItemSelectionModel::NoUpdate);
  List1->item(row)->setSelected(select);
}

void EventList::setTopIndex(int32_t row) {
  if (row < 0 || row >= List1->count()) return;
  List1->scrollToItem(List1->item(row), QAbstractItemView::PositionAtTop);
}

// Spreads a new current line to the other windows. The event file window goes first because
// gNowEventID, read further down for the placement view, is the event that window is on.
void EventList::EventSelect() {
  auto& s = State();
  const int32_t row = List1->currentRow();
  if (row < 0 || row >= s.EventCount()) return;
  // During a search the box holds the search text, which must survive the jump so that the next
  // key press can look for it again.
  if (!gbSearching) Text1->setText(FromSjis(std::string(LineComment(s.gListLines[size_t(row)]))));
  // A line with an include mark cannot be given a comment; Command1_Click skips such rows by the
  // same test.
  Text1->setEnabled(s.gEventInclude[size_t(row)] == -1);
  if (EventFileForm* f = EventFileWindow()) f->setCurrentEvent(row);
  // The path editor follows the line's event when it is open.
  editor::pathanim::PathSelectionProtocol(row, true);
  // The placement view takes the current event as its copy source and, for
  // drawing events, as the event it marks.
  PlacementViewForm* view = PlacementView();
  if (!view) return;
  const int32_t cur = s.gNowEventID;
  const int32_t kind = cur >= 0 && cur < s.EventCount() ? s.gEventKind[size_t(cur)] : 0;
  // Kinds 11 to 15 are marked in the view and others clear the mark with -1. Kind 15 is marked
  // without moving the view, as the centring below stops at 14.
  view->setNowDrawEvent(kind >= 11 && kind <= 15 ? cur : -1);
  if (kind >= 11 && kind <= 14)
    if (const auto at = ViewTargetOf(s, cur)) view->CentreOn(at->first, at->second);
  view->SrcCharChange(cur);
  view->RefreshAllMap();
}

// Works on the line under the pointer, so the current line and the selection stay as they are. An
// event without a position sends the view to its origin, and a press on empty space does nothing.
void EventList::listRightDown(const QPoint& pos) {
  PlacementViewForm* view = PlacementView();
  QListWidgetItem* item = List1->itemAt(pos);
  if (!item || !view) return;
  const int32_t id = List1->row(item);
  if (id < 0 || id >= State().EventCount()) return;
  if (const auto at = ViewTargetOf(State(), id)) {
    view->CentreOn(at->first, at->second);
  } else {
    view->ScrollTo(0, 0);
  }
}

// Gives the same comment to the selected events that have no include mark. The bare text is put in
// place of the whole line, and the redraw then has RebuildLine make the full line again.
void EventList::Command1_Click() {
  auto& s = State();
  const std::string text = CleanComment(ToSjis(Text1->text()));
  std::vector<int32_t> stored;
  for (int32_t row : selectedRows()) {
    if (row >= s.EventCount() || s.gEventInclude[size_t(row)] != -1) continue;
    s.gListLines[size_t(row)] = text;
    stored.push_back(row);
  }
  ReDrawEventListFromList(stored);
}

// Whoever calls this must turn the controls back on: placeCopies does so through endGroup, while
// paste does it itself because it also has to rebuild the selection.
void EventList::beginGroup() {
  Command1->setEnabled(false);
  Text1->setEnabled(false);
  List1->hide();
}

// gbListRedraw must be true again before this is called, or the touched lines keep their old text.
void EventList::endGroup(const std::vector<int32_t>& touched) {
  Command1->setEnabled(true);
  Text1->setEnabled(true);
  List1->show();
  ReDrawEventListFromList(touched);
  RefreshPlacementView();
}

// The rows are read before the selection is cleared, since they could not be found afterwards.
void EventList::groupDelete(bool keepComments) {
  EventFileForm* f = EventFileWindow();
  if (!f) return;
  auto& s = State();
  const auto rows = selectedRows();
  List1->hide();
  s.gbListRedraw = false;
  // One pass over the tables; the selection is dropped in one step (the
  // current line then takes the last row) instead of row by row.
  {
    const QSignalBlocker quiet(List1->selectionModel());
    List1->clearSelection();
  }
  f->setKeepListLines(keepComments);
  std::vector<int32_t> touched = f->deleteEvents(rows);
  f->setKeepListLines(false);
  // The window may report further events changed by the delete. Rows 3 and 4 with a report of 4
  // and 9 become 3, 4 and 9, so that each line is redrawn once.
  touched.insert(touched.end(), rows.begin(), rows.end());
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  List1->show();
  s.gbListRedraw = true;
  ReDrawEventListFromList(touched);
  RefreshPlacementView();
}

// With at most one picked event, the window's copy source is pasted into each selected row. With
// several, they go one after another from the current event on: picks 10, 11 and 12 with event 50
// current fill 50 to 52, or stop at 51 if that is the last event.
void EventList::paste() {
  EventFileForm* f = EventFileWindow();
  if (!f) return;
  auto& s = State();
  std::vector<int32_t> touched;
  const auto rows = selectedRows();
  beginGroup();
  const auto goTo = [&](int32_t id) {
    f->setCurrentEvent(id);
    f->RefreshObjects();
  };
  if (gPickedEventIDs.size() <= 1) {
    s.gbListRedraw = false;
    if (rows.size() > 1) {
      gbGroupProc = true;
      gbForceCopy = false;
    }
    for (int32_t row : rows) {
      goTo(row);
      f->press(EventFileForm::Command::Paste);
      touched.push_back(row);
    }
  } else {
    const int32_t start = s.gNowEventID;
    s.gbListRedraw = false;
    gbGroupProc = true;
    gbForceCopy = false;
    for (int32_t picked : gPickedEventIDs) {
      // Each pick becomes the copy source in turn, since the paste command takes no ID.
      f->setCopySource(picked);
      f->press(EventFileForm::Command::Paste);
      touched.push_back(s.gNowEventID);
      if (s.gNowEventID >= s.EventCount() - 1) break;
      goTo(s.gNowEventID + 1);
    }
    goTo(start);
  }
  gbGroupProc = false;
  gbForceCopy = false;
  s.gbListRedraw = true;
  // A cut deletes its sources after the pasting is done, so that the pastes can still read them.
  if (gbCopyIsMove) {
    s.gbListRedraw = false;
    f->setKeepListLines(true);
    for (int32_t picked : gPickedEventIDs) {
      if (picked < 0 || picked >= s.EventCount()) continue;
      goTo(picked);
      f->press(EventFileForm::Command::Delete);
      // The window was told to keep the line texts, so the moved event's old comment is removed
      // here.
      s.gListLines[size_t(picked)].clear();
      touched.push_back(picked);
    }
    f->setKeepListLines(false);
    s.gbListRedraw = true;
  }
  Command1->setEnabled(true);
  Text1->setEnabled(true);
  List1->show();
  ReDrawEventListFromList(touched);
  gbLockListSelect = true;
  for (int32_t id : touched)
    if (id >= 0 && id < List1->count()) List1->item(id)->setSelected(true);
  if (gbCopyIsMove) {
    for (int32_t picked : gPickedEventIDs)
      if (picked >= 0 && picked < List1->count()) List1->item(picked)->setSelected(false);
    // Emptying the list and dropping the move flag keeps a second paste from deleting the same
    // sources again.
    gPickedEventIDs.clear();
    gbCopyIsMove = false;
  }
  gbLockListSelect = false;
  if (!touched.empty()) {
    // NoUpdate keeps the pasted rows selected. EventSelect is called directly because no change is
    // signalled when that row is already the current one.
    List1->setCurrentRow(touched.front(), QItemSelectionModel::NoUpdate);
    EventSelect();
  }
  RefreshPlacementView();
}

// Copies the selected character event into the ID range written in its comment and links each new
// copy to it. A comment with #120-200 asks for 81 copies.
void EventList::placeCopies() {
  EventFileForm* f = EventFileWindow();
  auto& s = State();
  const int32_t src = List1->currentRow();
  if (!f || src < 0 || src >= s.EventCount() || !List1->item(src)->isSelected()) return;
  if (s.gEventKind[size_t(src)] != formats::kKindCharacter) return;
  const int32_t srcIndex = s.gEventIndex[size_t(src)];
  // A CopyLink other than -1 means the record already points to another event. Refusing it here
  // keeps placed copies linked to a source and not to another copy.
  if (srcIndex < 0 || srcIndex >= int32_t(s.gCharRecords.size()) ||
      s.gCharRecords[size_t(srcIndex)].Field(formats::CharRecord::CopyLink) != -1) {
    Message(QStringLiteral("このイベントはソースイベントではないため配置できません。"), host::MB_ICONINFORMATION);
    return;
  }
  // This refers to the stored line itself, so it must not be used once pasting starts, as that may
  // rewrite the line.
  const std::string& line = s.gListLines[size_t(src)];
  const auto range = PlacementRange(line);
  if (!range) {
    Message(QStringLiteral("コメント内に「#n1-n2」(ex.「■30)敵キャラ1 #120-200」)の記載がないため配置できません。"),
            host::MB_ICONINFORMATION);
    return;
  }
  std::vector<int32_t> touched;
  const int answer = Message(QStringLiteral("ソースイベント「") + FromSjis(line) + QStringLiteral("」を\r\nイベントID: ") +
                                 QString::number(range->first) + QStringLiteral(" - ") +
                                 QString::number(range->last) +
                                 QStringLiteral(" の範囲に配置します。\r\n続ける場合はOKを押してください。"),
                             host::MB_OKCANCEL);
  if (answer == host::IDOK) {
    f->setCopySource(src);
    beginGroup();
    s.gbListRedraw = false;
    gbGroupProc = true;
    gbForceCopy = false;
    // IDs outside the table are skipped: the scroll bar cannot show them.
    const int32_t first = std::max(range->first, 0);
    // In a table of 150 events, #120-200 is cut to 120 to 149. A range whose first ID is past its
    // last runs no pass at all.
    const int32_t last = std::min(range->last, s.EventCount() - 1);
    for (int32_t i = first; i <= last; ++i) {
      f->setCurrentEvent(i);
      f->RefreshObjects();
      const int32_t before = s.KindLastIndex[kSlotChar];
      f->press(EventFileForm::Command::Paste);
      // A changed last index shows that the paste really added a character record. Without the
      // test, a paste that did nothing would link whatever record the event had before.
      if (s.KindLastIndex[kSlotChar] != before && s.gEventKind[size_t(i)] == formats::kKindCharacter) {
        const int32_t index = s.gEventIndex[size_t(i)];
        if (index >= 0 && index < int32_t(s.gCharRecords.size()))
          s.gCharRecords[size_t(index)].SetField(formats::CharRecord::CopyLink, src);
      }
      touched.push_back(i);
    }
    gbGroupProc = false;
    gbForceCopy = false;
    s.gbListRedraw = true;
  }
  // Also reached after Cancel, where touched is empty and no line is rebuilt.
  endGroup(touched);
}

// Adds the related events to whatever is already selected and keeps the current line. The lock
// holds back EventSelect until the selection is complete, and it then runs once by hand.
void EventList::selectRelated() {
  const int32_t row = List1->currentRow();
  if (row < 0) return;
  gbLockListSelect = true;
  for (int32_t id : RelatedEvents(row))
    if (id < List1->count()) List1->item(id)->setSelected(true);
  gbLockListSelect = false;
  List1->setCurrentRow(row, QItemSelectionModel::NoUpdate);
  EventSelect();
}

// Starts from the current line and moves to the hit, so pressing the key again carries on from
// there. gbSearching has to stay set through setCurrentLine, which runs EventSelect. Without a hit
// nothing moves.
void EventList::search(bool byMemo, bool down) {
  const std::string text = ToSjis(Text1->text().trimmed());
  gbSearching = true;
  const int32_t hit = FindLine(text, List1->currentRow(), down, byMemo);
  if (hit >= 0) setCurrentLine(hit);
  gbSearching = false;
}

// Jumps to the next line that starts with the used mark. If there is none that way, it moves one
// row and stops at the ends: from row 7 down it goes to 8, and from row 0 up it stays at 0.
void EventList::stepToUsed(bool down) {
  auto& s = State();
  const int32_t row = List1->currentRow();
  int32_t target = -1;
  if (down) {
    for (int32_t i = row + 1; i < s.EventCount(); ++i)
      if (StartsWithUsedMark(s.gListLines[size_t(i)])) {
        target = i;
        break;
      }
  } else {
    for (int32_t i = row - 1; i >= 0; --i)
      if (StartsWithUsedMark(s.gListLines[size_t(i)])) {
        target = i;
        break;
      }
  }
  if (target < 0) target = std::clamp(row + (down ? 1 : -1), 0, std::max(0, s.EventCount() - 1));
  // With the selection cleared first, setCurrentLine does not return early when the target is
  // already current, so the row ends up selected again.
  List1->clearSelection();
  setCurrentLine(target);
}

// Moves the current line among the selected rows without changing the selection and does not wrap
// round. With 3, 8 and 12 selected and 8 current, down goes to 12 and up to 3.
void EventList::stepToSelected(bool down) {
  const int32_t row = List1->currentRow();
  const auto rows = selectedRows();
  int32_t target = -1;
  if (down) {
    for (int32_t r : rows)
      if (r > row) {
        target = r;
        break;
      }
  } else {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      if (*it < row) {
        target = *it;
        break;
      }
  }
  if (target >= 0) List1->setCurrentRow(target, QItemSelectionModel::NoUpdate);
}

void EventList::listKeyDown(int key, int shift) {
  const bool shiftDown = shift & editor::kit::kShiftMask;
  const bool ctrl = shift & editor::kit::kCtrlMask;
  // Shift is tested first, so a key pressed with both Shift and Ctrl does not reach the copy and
  // paste commands. Shift+Delete removes the events but keeps their comments.
  if (shiftDown) {
    if (key == kKeyDelete) groupDelete(true);
    return;
  }
  if (ctrl) {
    EventFileForm* f = EventFileWindow();
    if (key == kKeyC || key == kKeyX) {
      // Set for a copy as well as a cut, so Ctrl+C after Ctrl+X cancels the pending move and the
      // next paste deletes nothing.
      gbCopyIsMove = key == kKeyX;
      gPickedEventIDs = selectedRows();
      if (f) f->press(EventFileForm::Command::Copy);
    } else if (key == kKeyV) {
      paste();
    } else if (key == kKeyP) {
      placeCopies();
    }
    return;
  }
  switch (key) {
    case kKeyDelete: groupDelete(false); break;
    case kKeyRight: stepToUsed(true); break;
    case kKeyLeft: stepToUsed(false); break;
    case kKeyN: stepToSelected(true); break;
    case kKeyB: stepToSelected(false); break;
    case kKeyR: selectRelated(); break;
    default: break;
  }
}

// Both keys search downwards, or upwards with Shift. They differ in the byMemo value given to
// FindLine.
void EventList::textKeyDown(int key, int shift) {
  const bool up = shift & editor::kit::kShiftMask;
  if (key == kKeyF3) search(false, !up);
  if (key == kKeyF4) search(true, !up);
}

bool EventList::formKeyDown(int keyCode, int shift) {
  // The shared editor keys come first, so a key taken there does not reach the tests below.
  if (editor::kit::HandleEditorHotKey(keyCode, shift)) return true;
  if (keyCode == kKeyO && (shift & editor::kit::kCtrlMask)) {
    if (EventFileForm* f = EventFileWindow()) f->press(EventFileForm::Command::Open);
    return true;
  }
  if (keyCode == editor::kit::kKeyF1) {
    if (!editor::kit::Services().openHelp(QString::fromStdString(State().gAppFolder) +
                                          QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_5.html#i4-5")))
      Message(QStringLiteral("ヘルプファイルが開けませんでした｡ "), host::MB_ICONWARNING);
    return true;
  }
  return false;
}

bool EventList::queryUnload(bool byUser) { return !byUser; }

// Places the controls and sizes three bars to show each area's share of the events. The lower
// limits keep widths and heights positive in a very small window.
void EventList::layOut() {
  const int w = width(), h = height();
  Text1->setGeometry(Px(60), Px(60), std::max(10, w - Px(840)), Px(330));
  Command1->setGeometry(w - Px(655), Px(60), Px(375), Px(330));
  const int listTop = Px(450);
  const int listLeft = Px(180);
  const int listW = std::max(10, w - Px(465));
  const int listH = std::max(10, h - Px(1020) + Px(450));
  List1->setGeometry(listLeft, listTop, listW, listH);
  Picture1->setGeometry(Px(60), listTop, Px(120), listH);
  const int colH = std::max(1, listH - Px(525));
  Shape8->setGeometry(listLeft + listW, listTop, Px(225), colH);
  const auto& hd = State().gEventHeader;
  // The 1 guards the division when the header has no events. With a total of 1000 and a column of
  // 300 pixels, an area of 200 events gets a bar of 60.
  const double n = hd.total > 0 ? hd.total : 1;
  double top = listTop;
  QFrame* bars[3] = {Shape1, Shape2, Shape3};
  const int sizes[3] = {hd.drawAreaSize, hd.dataAreaSize, hd.charAreaSize};
  for (int i = 0; i < 3; ++i) {
    // Area sizes come from the file as they stand and may exceed the total:
    // bars past the column are cut at its foot.
    const double bh = double(colH) * sizes[i] / n;
    const double foot = listTop + colH;
    const int y = int(std::clamp(top, double(listTop), foot));
    bars[i]->setGeometry(Shape8->x(), y, Shape8->width(), int(std::clamp(bh, 0.0, foot - y)));
    // The running top stays a double, so rounding one bar to whole pixels does not shift the next.
    top += bh;
  }
  nLastTopIndex = -1;
}

void EventList::resizeEvent(QResizeEvent* e) {
  VbForm::resizeEvent(e);
  // A minimised or very low window is neither laid out nor remembered: 133 pixels make 1995 and
  // are ignored, while 134 make 2010 and count.
  if (isMinimized() || height() * 15 <= 2000) return;
  layOut();
  // The height is stored in 16 bits, so the cap keeps a very tall window from wrapping to a
  // negative value.
  State().gEventListHeight = int16_t(std::min(height() * 15, 32767));
}

// Looks at the top visible row on each tick and returns at once if it has not changed, so the
// short interval costs little. Code that alters the layout or the lines sets nLastTopIndex to -1
// to force a new placing.
void EventList::Timer1_Timer() {
  const QModelIndex topIndex = List1->indexAt(QPoint(1, 1));
  const int32_t t = topIndex.isValid() ? topIndex.row() : 0;
  if (t == nLastTopIndex) return;
  nLastTopIndex = t;
  // The bands follow the list's own row height, whatever font it shows.
  const int a = std::max(1, List1->sizeHintForRow(0));
  const auto& h = State().gEventHeader;
  Picture1->hide();
  Picture1->resize(Picture1->width(), List1->height());
  const int w = Picture1->width();
  const int frame = List1->frameWidth();
  // Bands of rows, in 64 bits and cut to a little beyond the picture: area
  // sizes are taken from the file as they stand.
  const int64_t limit = int64_t(List1->height()) + 2 * a;
  // Positions are relative to the top row t. With rows 12 pixels high, a frame of 1 and row 10 on
  // top, a band of 5 rows from row 30 runs from 241 to 301. Rows scrolled off the top give
  // negative values, which the picture cuts off.
  const auto band = [&](QFrame* shape, int64_t firstRow, int64_t rows) {
    const int64_t y0 = std::clamp<int64_t>(frame + (firstRow - t) * a, -limit, limit);
    const int64_t y1 = std::clamp<int64_t>(frame + (firstRow + rows - t) * a, -limit, limit);
    shape->setGeometry(0, int(y0), w, int(std::max<int64_t>(0, y1 - y0)));
  };
  band(Shape5, 0, h.drawAreaSize);
  band(Shape6, h.drawAreaSize, h.dataAreaSize);
  // Widened before the addition, because two sizes from the file could together pass 32 bits.
  band(Shape7, int64_t(h.drawAreaSize) + h.dataAreaSize, h.charAreaSize);
  Picture1->show();
}

// The bars are tested from the lowest up because each test looks only at a bar's upper edge: a
// press in Shape3 also lies below the tops of Shape2 and Shape1. A press below the last bar is
// dropped first.
void EventList::formMouseDown(int x, int y) {
  const int px = Px(x), py = Px(y);
  const QRect s3 = Shape3->geometry(), s2 = Shape2->geometry(), s1 = Shape1->geometry();
  if (py > s3.top() + s3.height()) return;
  const auto between = [&](const QRect& r) { return px > r.left() && px < r.left() + r.width(); };
  const auto& h = State().gEventHeader;
  if (py > s3.top() && between(s3))
    setTopIndex(int32_t(std::min<int64_t>(int64_t(h.drawAreaSize) + h.dataAreaSize, INT32_MAX)));
  else if (py > s2.top() && between(s2))
    setTopIndex(h.drawAreaSize);
  else if (py > s1.top() && between(s1))
    setTopIndex(0);
}

// Turns pixels into the units of 15 to the pixel that formMouseDown expects and converts back with
// Px.
void EventList::mousePressEvent(QMouseEvent* e) {
  formMouseDown(int(e->position().x()) * 15, int(e->position().y()) * 15);
  VbForm::mousePressEvent(e);
}

}  // namespace editor::events
