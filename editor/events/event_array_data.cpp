/*
 * Edits the 256 values of one array event through ten text boxes that look onto a working copy,
 * values_. Box i shows value topRow_ + i; typing stores into the copy, and the scroll bar shifts
 * topRow_. RefreshArrayRows redraws the boxes after a scroll, a clear, a paste or a lost focus.
 * The event itself changes only when OK commits the copy, so closing the window in another way
 * drops the edits.
 */
#include "editor/events/event_array_data.h"

#include <QMouseEvent>

#include "editor/kit/form_helpers.h"
#include "editor/kit/number_drag.h"
#include "editor/kit/services.h"
#include "editor/shell/editor_state.h"
#include "formats/event_record.h"

namespace editor::events {

using editor::kit::VbTextBox;

namespace {
constexpr int kKeyUp = 0x26, kKeyDown = 0x28;
// 256 values less the ten rows on view: at top row 246 the last box shows value 255.
constexpr int kLastTop = 246;
}  // namespace

EventArrayData::EventArrayData(QWidget* parent) : VbForm(QStringLiteral("EventArrayData"), parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("配列データ"));
  setKeyPreview(true);
  for (int i = 0; i < 10; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("Label1_%1").arg(i));
    l->setFrameShape(QFrame::Box);
    l->setGeometry(10, 10 + i * 26, 50, 22);
    Label1[size_t(i)] = l;
    auto* t = new VbTextBox(this);
    t->setObjectName(QStringLiteral("Text1_%1").arg(i));
    t->setTypingLimit(9);
    t->setGeometry(66, 10 + i * 26, 120, 22);
    QPalette p = t->palette();
    p.setColor(QPalette::Text, QColor(0x00, 0xA0, 0xA0));
    t->setPalette(p);
    t->installEventFilter(this);
    Text1[size_t(i)] = t;
    connect(t, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      const std::string s = text.toStdString();
      // Text that is no number, or a number beyond the single range, leaves
      // the value as it was; the box shows it again when it loses the focus.
      if (!IsNumericText(s)) return;
      if (const auto v = CSng(Val(s))) values_[size_t(topRow_ + i)] = *v;
    });
    connect(t, &VbTextBox::gotFocus, this, [this, i, t] {
      focusedRow_ = i;
      editor::kit::FocusAndSelectAll(t);
    });
    // Brings back the text of the stored value when the box is left holding text that gave no
    // number.
    connect(t, &VbTextBox::lostFocus, this, &EventArrayData::RefreshArrayRows);
  }
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName("VScroll1");
  VScroll1->setRange(0, kLastTop);
  VScroll1->setGeometry(190, 10, 18, 256);
  Check1 = new QCheckBox(QStringLiteral("次シーンへデータを引き継ぐ"), this);
  Check1->setObjectName("Check1");
  Check1->setToolTip(QStringLiteral("シーン変更時にデータをコピーする"));
  Check1->setGeometry(10, 276, 220, 22);
  Command1 = new QPushButton(QStringLiteral("全設定クリア"), this);
  Command1->setObjectName("Command1");
  Command1->setToolTip(QStringLiteral("データを消去します。"));
  Command1->setGeometry(220, 10, 110, 26);
  Command8 = new QPushButton(QStringLiteral("C"), this);
  Command8->setObjectName("Command8");
  Command8->setToolTip(QStringLiteral("データをクリップボードへコピーします。"));
  Command8->setGeometry(220, 42, 50, 26);
  Command10 = new QPushButton(QStringLiteral("P"), this);
  Command10->setObjectName("Command10");
  Command10->setToolTip(QStringLiteral("クリップボードからデータを貼り付けます。"));
  Command10->setGeometry(280, 42, 50, 26);
  Command3 = new QPushButton(QStringLiteral("OK"), this);
  Command3->setObjectName("Command3");
  Command3->setDefault(true);
  Command3->setGeometry(230, 272, 100, 28);
  setFixedSize(340, 308);

  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    // Set before the refresh, because RefreshArrayRows and the textChanged handlers that its
    // setText calls set off both find their value through topRow_.
    topRow_ = v;
    RefreshArrayRows();
  });
  connect(Command1, &QPushButton::clicked, this, &EventArrayData::Command1_Click);
  connect(Command8, &QPushButton::clicked, this, &EventArrayData::Command8_Click);
  connect(Command10, &QPushButton::clicked, this, &EventArrayData::Command10_Click);
  connect(Command3, &QPushButton::clicked, this, &EventArrayData::Command3_Click);

  // Form_Load
  auto& s = State();
  // The ID is taken once here, so OK writes to the event the window opened on even if the current
  // event changes meanwhile.
  eventId_ = s.gNowEventID;
  const bool valid = eventId_ >= 0 && eventId_ < s.EventCount();
  // OK needs an event inside the table whose include entry is -1. The range test comes first
  // because it guards the lookup.
  Command3->setEnabled(valid && s.gEventInclude[size_t(eventId_)] == -1);
  // An event of another kind, or one whose block index is out of range, starts with 256 zeros; OK
  // then writes it as an array event.
  if (valid && s.gEventKind[size_t(eventId_)] == formats::kKindArrayData) {
    Check1->setChecked(s.gEventStatus[size_t(eventId_)] == 201);
    const int32_t index = s.gEventIndex[size_t(eventId_)];
    if (index >= 0 && index < int32_t(s.gArrayBlocks.size())) values_ = ArrayFromBlock(s.gArrayBlocks[size_t(index)]);
  }
  RefreshArrayRows();
  editor::kit::CentreForm(this, nullptr);  // a modal dialog in the middle of the screen
}

void EventArrayData::RefreshArrayRows() {
  for (int i = 0; i < 10; ++i) {
    Label1[size_t(i)]->setText(QString::number(topRow_ + i));
    Text1[size_t(i)]->setText(QString::fromStdString(SingleText(values_[size_t(topRow_ + i)])));
  }
}

void EventArrayData::Command1_Click() {
  values_.fill(0.0f);
  RefreshArrayRows();
}

void EventArrayData::Command8_Click() {
  editor::kit::Services().setClipboardText(QString::fromStdString(ArrayClipboardText(values_)));
}

void EventArrayData::Command10_Click() {
  const QString text = editor::kit::Services().clipboardText();
  if (text.isEmpty()) return;  // an empty clipboard changes nothing
  PasteArrayText(text.toStdString(), values_);
  RefreshArrayRows();
}

void EventArrayData::Command3_Click() {
  auto& s = State();
  if (eventId_ < 0 || eventId_ >= s.EventCount()) return;
  // Status 201 stands for a ticked Check1 and 200 for a clear one; the constructor tests for the
  // same 201.
  s.CommitEvent(eventId_, formats::kKindArrayData, Check1->isChecked() ? 201 : 200, ArrayToBlock(values_));
  closeByCode();
}

bool EventArrayData::eventFilter(QObject* watched, QEvent* e) {
  // The ten boxes share one drag state. Whatever the drag does with the event, it still goes on to
  // the base filter.
  for (kit::VbTextBox* box : Text1) {
    if (watched == box) kit::DragNumberInBox(box, e, drag_);
  }
  return VbForm::eventFilter(watched, e);
}

// Up and Down move the focus between the boxes and, at the first or last box, scroll by one row
// instead. With box 9 focused and top row 0, Down sets the top row to 1 and the box then shows
// value 10. The keys count as handled even at the ends of the list. focusedRow_ isn't set here: it
// follows through gotFocus.
bool EventArrayData::formKeyDown(int keyCode, int) {
  if (keyCode == kKeyUp) {
    if (focusedRow_ >= 1)
      Text1[size_t(focusedRow_ - 1)]->setFocus();
    else if (VScroll1->value() > 0)
      VScroll1->setValue(VScroll1->value() - 1);
    return true;
  }
  if (keyCode == kKeyDown) {
    if (focusedRow_ <= 8)
      Text1[size_t(focusedRow_ + 1)]->setFocus();
    else if (VScroll1->value() < kLastTop)
      VScroll1->setValue(VScroll1->value() + 1);
    return true;
  }
  if (keyCode == editor::kit::kKeyF1) {
    editor::kit::Services().openHelp(QString::fromStdString(State().gAppFolder) +
                                     QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_20.html#i4-20"));
    return true;
  }
  return false;
}

}  // namespace editor::events
