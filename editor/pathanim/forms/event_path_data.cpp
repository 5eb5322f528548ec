/*
 * Shows and edits one path event, point by point, in a tool window that works together with the
 * placement view. Widget signals pass changes to the PathEditor, and render() writes its state
 * back into the widgets with rendering_ set. The placement view calls in to add, move or pick
 * points, while PathSelectionProtocol() reacts to event selections by deciding which path is
 * loaded, whether it may be edited and which assign buttons work. setEditEventID() clears the
 * view's base event, so a caller that wants one must set it afterwards.
 */
#include "editor/pathanim/forms/event_path_data.h"

#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

#include "editor/kit/window_registry.h"
#include "editor/kit/form_helpers.h"
#include "editor/kit/number_drag.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/services.h"
#include "editor/shell/editor_ui.h"
#include "formats/char_record.h"
#include "formats/event_record.h"
#include "host/core/msgbox.h"

namespace editor::pathanim {
namespace {

using kit::FromSjis;
using kit::ToSjis;
using formats::IsCharKind;
namespace CR = formats::CharRecord;
namespace PDB = formats::PathDataBlock;

// The current path window. QPointer turns null when the window is deleted, so no dangling pointer
// is left behind.
QPointer<EventPathData> gWindow;

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int w = 60) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 18);
  return l;
}

template <class T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Tells the placement view which event the path belongs to on the map; 0 is passed when no
// character is tied to it. Without an open view nothing happens.
void SetBaseEvent(int32_t id) {
  if (kit::PlacementViewForm* view = kit::PlacementView()) view->setPathDrawBaseEvent(id);
}

void RefreshPlacementView() {
  if (kit::PlacementViewForm* view = kit::PlacementView()) view->RefreshAllMap();
}

}  // namespace

EventPathData::EventPathData(EditorState& state, QWidget* parent)
    : kit::VbForm(QStringLiteral("EventPathData"), parent), s_(state), ed_(state) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setKeyPreview(true);
  build();
  gWindow = this;
}

// Clears the pointer before the base classes are torn down, so PathEditorWindow() cannot hand out
// a half-destroyed window. The comparison keeps a window created later registered.
EventPathData::~EventPathData() {
  if (gWindow.data() == this) gWindow = nullptr;
}

void EventPathData::build() {
  setFixedSize(210, 420);
  auto* frame1 = new QGroupBox(QStringLiteral("基本データ"), this);
  frame1->setGeometry(4, 2, 202, 104);
  auto box = [&](const char* name, const QString& label, const QString& tip, int y) {
    AddLabel(frame1, label, 6, y, 70);
    auto* b = Named(new kit::VbTextBox(frame1), name);
    b->setGeometry(80, y, 80, 20);
    b->setToolTip(tip);
    b->installEventFilter(this);
    return b;
  };
  inispeed = box("inispeed", QStringLiteral("初期速度："), QStringLiteral("初期速度"), 18);
  addspeed = box("addspeed", QStringLiteral("加速値："), QStringLiteral("ADD時にフレーム毎に加算する値"), 40);
  decspeed = box("decspeed", QStringLiteral("減速値："), QStringLiteral("DEC時にフレーム毎に減算する値"), 62);
  Check1 = Named(new QCheckBox(QStringLiteral("ループ"), frame1), "Check1");
  Check1->setGeometry(6, 84, 100, 18);

  auto* frame2 = new QGroupBox(QStringLiteral("ポイントデータ"), this);
  frame2->setGeometry(4, 108, 202, 250);
  AddLabel(frame2, QStringLiteral("ID："), 6, 18, 30);
  pathid = Named(new QLabel(QStringLiteral("-"), frame2), "pathid");
  pathid->setGeometry(36, 18, 160, 18);
  QFont bold = pathid->font();
  bold.setBold(true);
  pathid->setFont(bold);
  HScroll1 = Named(new QScrollBar(Qt::Horizontal, frame2), "HScroll1");
  HScroll1->setGeometry(6, 38, 190, 16);
  HScroll1->setRange(0, 0);
  AddLabel(frame2, QStringLiteral("X："), 6, 58, 24);
  xpos = Named(new QLabel(QStringLiteral("-"), frame2), "xpos");
  xpos->setGeometry(30, 58, 60, 18);
  AddLabel(frame2, QStringLiteral("Y："), 100, 58, 24);
  ypos = Named(new QLabel(QStringLiteral("-"), frame2), "ypos");
  ypos->setGeometry(124, 58, 60, 18);
  AddLabel(frame2, QStringLiteral("動作："), 6, 80, 40);
  pathaction = Named(new QComboBox(frame2), "pathaction");
  pathaction->setGeometry(50, 78, 146, 22);
  for (const auto& c : PathActionCaptions()) pathaction->addItem(FromSjis(c));
  pathactionval = Named(new kit::VbTextBox(frame2), "pathactionval");
  pathactionval->setGeometry(50, 104, 146, 20);
  pathactionval->installEventFilter(this);
  // The value box and the three combo boxes share one place in the frame. They start hidden, and
  // render() shows those the editor state asks for.
  pathactionval->hide();
  Combo3 = Named(new QComboBox(frame2), "Combo3");
  Combo2 = Named(new QComboBox(frame2), "Combo2");
  Combo4 = Named(new QComboBox(frame2), "Combo4");
  for (QComboBox* c : {Combo3, Combo2, Combo4}) {
    c->setGeometry(50, 104, 146, 22);
    c->hide();
  }
  lbldesc = Named(new QLabel(frame2), "lbldesc");
  lbldesc->setGeometry(6, 130, 190, 60);
  lbldesc->setFrameShape(QFrame::Box);
  lbldesc->setWordWrap(true);
  lbldesc->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  Command2 = Named(new QPushButton(QStringLiteral("削除"), frame2), "Command2");
  Command2->setGeometry(6, 196, 60, 24);
  Command2->setToolTip(QStringLiteral("ポイントの削除"));
  Command5 = Named(new QPushButton(QStringLiteral("⇔"), frame2), "Command5");
  Command5->setGeometry(72, 196, 36, 24);
  Command5->setToolTip(QStringLiteral("パスデータを左右反転"));
  // The same arrow stood upright.
  Command6 = Named(new QPushButton(QStringLiteral("⇕"), frame2), "Command6");
  Command6->setGeometry(112, 196, 36, 24);
  Command6->setToolTip(QStringLiteral("パスデータを上下反転"));
  Command7 = Named(new QPushButton(QStringLiteral("□"), frame2), "Command7");
  Command7->setGeometry(152, 196, 36, 24);
  Command7->setToolTip(QStringLiteral("パスデータを90度回転"));
  Label10 = Named(new QLabel(QStringLiteral("X: -   Y: -"), frame2), "Label10");
  Label10->setGeometry(6, 224, 190, 18);

  Command3 = Named(new QPushButton(QStringLiteral("パス割当"), this), "Command3");
  Command3->setGeometry(4, 362, 100, 24);
  Command4 = Named(new QPushButton(QStringLiteral("解除"), this), "Command4");
  Command4->setGeometry(106, 362, 100, 24);
  Command1 = Named(new QPushButton(QStringLiteral("Apply"), this), "Command1");
  Command1->setGeometry(4, 390, 60, 24);
  Command1->hide();
  Label9 = Named(new QLabel(QStringLiteral("更新不可"), this), "Label9");
  Label9->setGeometry(70, 392, 100, 20);
  Label9->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
  Label9->hide();

  // Connects one speed box to its value in the editor; the text is passed on as Shift-JIS at each
  // change, not just when the box is left.
  auto speed = [this](kit::VbTextBox* b, PathEditor::Speed which) {
    connect(b, &QLineEdit::textChanged, this,
            [this, which](const QString& t) { act([&] { ed_.SetSpeedText(which, ToSjis(t)); }); });
    connect(b, &kit::VbTextBox::gotFocus, this, [b] { kit::SelectAllText(b); });
  };
  speed(inispeed, PathEditor::kInitial);
  speed(addspeed, PathEditor::kAdd);
  speed(decspeed, PathEditor::kDec);
  // clicked and activated report user actions only, so render() can set the check box and combo
  // boxes without setting off these handlers. The textChanged and valueChanged signals do fire
  // from render() too.
  connect(Check1, &QCheckBox::clicked, this, [this](bool on) { act([&] { ed_.SetLoop(on); }); });
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) { act([&] { ed_.SelectPoint(v); }); });
  connect(pathaction, &QComboBox::activated, this, [this](int i) { act([&] { ed_.ChooseAction(i); }); });
  connect(pathactionval, &QLineEdit::textChanged, this,
          [this](const QString& t) { act([&] { ed_.SetValueText(ToSjis(t)); }); });
  // Entering the value box closes the pickers, which would otherwise cover the text being typed.
  connect(pathactionval, &kit::VbTextBox::gotFocus, this, [this] {
    kit::SelectAllText(pathactionval);
    act([&] { ed_.stateTargets.shown = ed_.particles.shown = ed_.scripts.shown = false; });
  });
  // Takes the picker as a pointer to member, so one handler serves three boxes. The pairs must
  // agree with the table in render(), or a choice would land in another picker than the one
  // displayed.
  auto picker = [this](QComboBox* c, PathPicker PathEditor::*p) {
    connect(c, &QComboBox::activated, this, [this, p](int i) { act([&] { ed_.ChoosePickerItem(ed_.*p, i); }); });
  };
  picker(Combo3, &PathEditor::stateTargets);
  picker(Combo2, &PathEditor::particles);
  picker(Combo4, &PathEditor::scripts);
  connect(Command1, &QPushButton::clicked, this, [this] { act([&] { ed_.Apply(); }); });
  connect(Command2, &QPushButton::clicked, this, [this] { act([&] { ed_.DeletePoint(); }); });
  connect(Command5, &QPushButton::clicked, this, [this] { act([&] { ed_.FlipHorizontal(); }); });
  connect(Command6, &QPushButton::clicked, this, [this] { act([&] { ed_.FlipVertical(); }); });
  connect(Command7, &QPushButton::clicked, this, [this] { act([&] { ed_.QuarterTurn(); }); });
  connect(Command3, &QPushButton::clicked, this, [this] { onAssign(); });
  connect(Command4, &QPushButton::clicked, this, [this] { onRelease(); });
}

namespace {

// Opens the placement view when it is not open: the tool bar's "キャラ配置".
void OpenPlacementView() {
  if (kit::IsFormLoaded(QStringLiteral("EventPut"))) return;
  if (kit::ToolBarForm* tb = kit::ToolBar()) tb->openPlacementView();
}

// True when all 120 points are in use.
bool PathIsFull() { return PDB::GetPoint(PathWorkRecord(), kLastPathPoint).action != 0; }

}  // namespace

// Places the window beside the placement view, then loads the event. The view is opened first,
// since without it there is nothing to dock to.
void EventPathData::load(int32_t eventId) {
  OpenPlacementView();
  // At the view's right edge when that covers no other window's controls,
  // else nearby; where the author last moved it, once moved.
  if (auto* view = kit::FindForm(QStringLiteral("EventPut")))
    kit::OpenClearOfOthers(this, "EventPathData", view, kit::DockSide::kRight);
  setEditEventID(eventId);
}

// Switches the window to another path event, also while it is already open. It ends with the base
// event at 0 and one refresh of the view.
void EventPathData::setEditEventID(int32_t nEventID) {
  OpenPlacementView();
  rendering_ = true;  // the load's own filling stores nothing twice
  // While rendering_ is set, a reDrawInfo() call made during the load returns at once; the single
  // render() below then shows the finished state.
  ed_.setEditEventID(nEventID);
  rendering_ = false;
  SetBaseEvent(0);
  render();
  refreshView();
}

// Has the editor rebuild its display texts for the current point and then shows them.
void EventPathData::reDrawInfo() {
  if (rendering_) return;
  ed_.reDrawInfo();
  render();
}

// Writes the editor state into the widgets. The old rendering_ value is put back at the end, so a
// call from inside another rendering does not end that one early.
void EventPathData::render() {
  const bool was = rendering_;
  rendering_ = true;
  setWindowTitle(FromSjis(ed_.caption.empty() ? Sjis("パスデータ") : ed_.caption));
  pathid->setText(FromSjis(ed_.pathidText));
  xpos->setText(FromSjis(ed_.xposText));
  ypos->setText(FromSjis(ed_.yposText));
  // setValue() cuts to the range, so the maximum is raised to the value when needed: scrollMax 4
  // with scrollValue 5 gives a maximum of 5.
  HScroll1->setMaximum(std::max(ed_.scrollMax, ed_.scrollValue));
  HScroll1->setValue(ed_.scrollValue);
  pathaction->setCurrentIndex(ed_.actionIndex);
  lbldesc->setText(FromSjis(ed_.description));
  const QString value = FromSjis(ed_.valueText);
  // Writing an equal text would still move the text cursor, so the box is touched only when the
  // text differs.
  if (pathactionval->text() != value) pathactionval->setText(value);
  pathactionval->setVisible(ed_.valueStyle != PathValueStyle::Hidden);
  pathactionval->setStyleSheet(ed_.valueStyle == PathValueStyle::Real ? QStringLiteral("color: rgb(0,160,160);")
                                                                      : QStringLiteral("color: rgb(0,0,208);"));
  kit::VbTextBox* speeds[3] = {inispeed, addspeed, decspeed};
  for (size_t i = 0; i < 3; ++i) {
    const QString t = FromSjis(ed_.speedText[i]);
    if (speeds[i]->text() != t) speeds[i]->setText(t);
  }
  Check1->setChecked(ed_.loop);
  Label10->setText(FromSjis(ed_.baseText));
  const std::pair<QComboBox*, PathPicker*> pickers[3] = {
      {Combo3, &ed_.stateTargets}, {Combo2, &ed_.particles}, {Combo4, &ed_.scripts}};
  for (size_t k = 0; k < 3; ++k) {
    auto [box, p] = pickers[k];
    // shownItems_ remembers what each box was last filled with, so the list is rebuilt only when
    // the picker's items change. The selection is set afterwards because clear() drops it.
    if (shownItems_[k] != p->items) {
      shownItems_[k] = p->items;
      box->clear();
      for (const auto& item : p->items) box->addItem(FromSjis(item));
    }
    box->setCurrentIndex(p->selected);
    box->setVisible(p->shown);
    // The boxes lie on the same spot, so the shown one has to be brought to the front.
    if (p->shown) box->raise();
  }
  Command1->setEnabled(!ed_.readOnly);
  Label9->setVisible(ed_.readOnly);
  rendering_ = was;
}

void EventPathData::refreshView() { RefreshPlacementView(); }

// Switches the editing widgets off or on together. HScroll1 is not among them, so the points of a
// locked path can still be browsed. Command3 and Command4 are, so a state given to them before
// this call is lost.
void EventPathData::setLocked(bool on) {
  locked_ = on;
  for (QWidget* w : std::initializer_list<QWidget*>{Combo3, Combo2, Combo4, Command2, Command3, Command4, inispeed,
                                                    addspeed, decspeed, pathaction, pathactionval})
    w->setEnabled(!on);
}

// Adds a point clicked in the placement view. The refusal writes only to the label; the path
// itself stays as it was.
void EventPathData::AddPointFromView(int32_t mapX, int32_t mapY, int32_t originX, int32_t originY) {
  // A full path has no room: inserting would push its last point out. With
  // the last point selected nothing is inserted (that point moves).
  if (ed_.sNowPathId < kLastPathPoint && PathIsFull()) {
    pathid->setText(QStringLiteral("これ以上追加できません。"));
    return;
  }
  act([&] { ed_.AddPointAt(mapX, mapY, originX, originY); });
}

void EventPathData::MovePointFromView(int32_t mapX, int32_t mapY, int32_t originX, int32_t originY) {
  act([&] { ed_.MovePointTo(mapX, mapY, originX, originY); });
}

// Selects a point clicked in the view and opens the path for editing. Action 0 marks an unused
// point, so such a slot or an index outside the path is ignored before anything changes.
void EventPathData::SelectPointFromView(int32_t point) {
  if (point < 0 || point > kLastPathPoint || PDB::GetPoint(PathWorkRecord(), point).action == 0) return;
  EditUnLock();
  ed_.sNowPathId = point;
  reDrawInfo();
  // Set after EditUnLock(), so that both buttons are off whatever the unlocking does to them.
  Command3->setEnabled(false);
  Command4->setEnabled(false);
}

// Previews in the labels the point a click would add, without storing anything. The new point
// follows the selected one: with point 4 selected the label reads 5. With no point selected it
// reads 0 and the coordinates stay untouched.
void EventPathData::ShowPendingPoint(int32_t dx, int32_t dy) {
  pathid->setText(ed_.sNowPathId >= kLastPathPoint || PathIsFull() ? QStringLiteral("これ以上追加できません。")
                                                    : QString::number(ed_.sNowPathId + 1));
  if (ed_.sNowPathId >= 0) {
    xpos->setText(QString::number(dx));
    ypos->setText(QString::number(dy));
  }
}

// Shows the position of the selected point while it is being moved. Only labels change, and the
// next render() replaces them with the editor's values.
void EventPathData::ShowMovingPoint(int32_t dx, int32_t dy) {
  if (ed_.sNowPathId < 0) return;
  pathid->setText(QString::number(ed_.sNowPathId));
  xpos->setText(QString::number(dx));
  ypos->setText(QString::number(dy));
}

// Centres the view on the base position stored in the path's working record.
void EventPathData::EventPutCenter() {
  const auto& w = PathWorkRecord();
  if (kit::PlacementViewForm* view = kit::PlacementView()) view->CentreOn(w.Get(PDB::BaseX), w.Get(PDB::BaseY));
}

// Ties the edited path to the current event by writing the path's event id into its character
// record.
void EventPathData::onAssign() {
  const int32_t id = s_.gNowEventID;
  CharMemRecord* r = CharOf(s_, id, true);
  // gEventInclude is read only once CharOf() has returned a record. An event whose entry is not -1
  // is left unchanged.
  if (!r || s_.gEventInclude[size_t(id)] != -1) return;
  r->SetField(CR::cPthEvt, ed_.sEditEvtID);
  SetBaseEvent(id);
  refreshView();
  if (s_.gEventKind[size_t(id)] == 1) EditUnLock();
  Command3->setEnabled(false);
  Command4->setEnabled(true);
}

// Removes the path from the current event. The stored 0 is what PathSelectionProtocol() reads as
// having no path, since it tests for values below 1.
void EventPathData::onRelease() {
  const int32_t id = s_.gNowEventID;
  CharMemRecord* r = CharOf(s_, id, true);
  if (!r || s_.gEventInclude[size_t(id)] != -1) return;
  r->SetField(CR::cPthEvt, 0);
  SetBaseEvent(0);
  refreshView();
  EditLock();
  // Comes after EditLock(), so that a new path can be assigned even though the editing widgets are
  // locked.
  Command3->setEnabled(true);
}

bool EventPathData::formKeyDown(int keyCode, int shift) {
  if (shift & kit::kCtrlMask) {
    // Takes the keyboard focus from the list so a Ctrl letter picks no action.
    pathaction->hide();
    pathaction->show();
  }
  // A key taken as an editor hot key is reported as handled and goes no further; F1 opens the
  // manual but still returns false.
  if (kit::HandleEditorHotKey(keyCode, shift)) return true;
  if (keyCode == kit::kKeyF1) onManual();
  return false;
}

void EventPathData::onManual() {
  const QString page = FromSjis(s_.gAppFolder) +
                       QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_18.html#i4-18-a");
  if (!kit::Services().openHelp(page))
    kit::Message(QStringLiteral("ヘルプファイルが開けませんでした｡ "), host::MB_OK | host::MB_ICONEXCLAMATION);
}

// Resets the path data when the window goes away. The view is refreshed after that, so that it
// repaints from the reset state.
void EventPathData::unloaded(bool) {
  ed_.initPathData();
  refreshView();
}

// Adds number dragging to the four text boxes and ties the pickers to the value box: a mouse press
// opens the one for the current action, a key press closes them so that typing takes over. The
// events still go on to the base class.
bool EventPathData::eventFilter(QObject* watched, QEvent* e) {
  const bool box = watched == inispeed || watched == addspeed || watched == decspeed || watched == pathactionval;
  if (box) {
    if (e->type() == QEvent::MouseButtonPress && watched == pathactionval) act([&] { ed_.ShowPickerForAction(); });
    // The speed boxes and the real-style value box step by 0.1.
    const kit::NumberDragRules rules{.exactlyLeft = false, .real = [this](const QLineEdit* b) {
                                       return b != pathactionval || ed_.valueStyle == PathValueStyle::Real;
                                     }};
    kit::DragNumberInBox(static_cast<QLineEdit*>(watched), e, drag_, rules);
    if (e->type() == QEvent::KeyPress && watched == pathactionval) {
      act([&] { ed_.stateTargets.shown = ed_.particles.shown = ed_.scripts.shown = false; });
    }
  }
  return kit::VbForm::eventFilter(watched, e);
}

// Returns the window only while it exists and counts as loaded. Callers must expect null.
EventPathData* PathEditorWindow() {
  return gWindow && gWindow->isLoaded() ? gWindow.data() : nullptr;
}

// Keeps to one path window: an open one is switched to the new event and stays where it is. A new
// one deletes itself on closing, so callers should fetch it through PathEditorWindow() rather than
// keep the pointer.
EventPathData* OpenPathEditor(int32_t eventId) {
  if (auto* w = PathEditorWindow()) {
    w->setEditEventID(eventId);
    return w;
  }
  auto* w = new EventPathData(State());
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  w->load(eventId);
  return w;
}

// Brings the path window in line with a newly selected event; fromList tells a selection in the
// event list from one made elsewhere. Without an open window, or with an id outside the list,
// nothing happens.
void PathSelectionProtocol(int32_t id, bool fromList) {
  EventPathData* w = PathEditorWindow();
  auto& s = State();
  if (!w || id < 0 || id >= s.EventCount()) return;
  const int32_t kind = s.gEventKind[size_t(id)];
  // The selected event is itself a path: it is loaded for editing, and the assign buttons go off
  // because no character is selected to receive it.
  if (fromList && kind == 3) {
    w->EditUnLock();
    w->setEditEventID(id);
    w->Command3->setEnabled(false);
    w->Command4->setEnabled(false);
    return;
  }
  // Starts from a locked window with no base event; the character cases below then reopen what
  // applies.
  if (!fromList || IsCharKind(kind)) {
    w->EditLock();
    SetBaseEvent(0);
  }
  if (IsCharKind(kind)) {
    const CharMemRecord* r = CharOf(s, id, true);
    if (!r) return;
    const int32_t link = r->Field(CR::CopyLink);
    const int32_t path = r->Field(CR::cPthEvt);
    // A linked copy shows the path of its source. If the link is 7 and event 7 uses path 12, event
    // 12 is loaded but drawn from the copy's own id. Both buttons are off, so the path is not
    // changed through the copy.
    if (link >= 1) {
      const CharMemRecord* src = CharOf(s, link, true);
      if (src && src->Field(CR::cPthEvt) > 0) {
        w->setEditEventID(src->Field(CR::cPthEvt));
        SetBaseEvent(id);
      }
      w->Command3->setEnabled(false);
      w->Command4->setEnabled(false);
    } else if (path < 1) {
      w->Command3->setEnabled(true);
    } else {
      w->Command4->setEnabled(true);
      w->setEditEventID(path);
      // Has to follow setEditEventID(), which sets the base event back to 0.
      SetBaseEvent(id);
      // Of the character kinds only kind 1 may edit the path from here; the others see it locked
      // but can still release it.
      if (kind == 1) {
        w->EditUnLock();
        w->Command3->setEnabled(false);
      }
    }
    // setEditEventID() refreshed the view before the base event was set, so the view is drawn
    // again with the final one.
    RefreshPlacementView();
    return;
  }
  // Another kind of event picked in the list cannot take a path, so only the buttons go off; the
  // path shown before stays in the window.
  if (fromList) {
    w->Command3->setEnabled(false);
    w->Command4->setEnabled(false);
  }
}

}  // namespace editor::pathanim
