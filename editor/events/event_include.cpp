/*
 * Builds the form that makes the current event an include of an event range from another file, or
 * copies that range straight in. Two text boxes hold the first and last source ID, and a combo box
 * beside each lists the source's names with row number equal to source ID, so either control can
 * drive the other. Text changes run startChanged or endChanged, which clamp the box and then
 * refresh the count and last target ID. Apply reads its numbers back from those labels and boxes,
 * checks them against the event table, clears the target range through the event file window and
 * then writes the record or the copies.
 */
#include "editor/events/event_include.h"

#include <cmath>

#include "editor/kit/window_registry.h"
#include "editor/kit/form_helpers.h"
#include "editor/kit/services.h"
#include "editor/events/event_list.h"
#include "editor/events/event_file_window.h"
#include "editor/events/include_source.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/event_file_io.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/file_util.h"
#include "editor/shell/number_rules.h"
#include "host/core/msgbox.h"

namespace editor::events {

using editor::kit::FromSjis;
using editor::kit::Message;
using editor::kit::ToSjis;
using editor::kit::VbTextBox;

namespace {

double Num(const QString& t) { return Val(t.toStdString()); }
QString NumText(double v) { return QString::fromStdString(FormatNumber(v)); }

// The cast gives null both when no such form is found and when the form found has another type, so
// cmdApply_Click tests the result before using it.
Form8* EventWindow() { return dynamic_cast<Form8*>(editor::kit::FindForm(QStringLiteral("Form8"))); }

}  // namespace

EventInclude::EventInclude(QWidget* parent) : VbForm(QStringLiteral("EventInclude"), parent) {
  // Qt deletes the form once it closes, so a pointer to it must not be kept past that point.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("インクルードイベント"));
  setKeyPreview(true);
  const auto label = [this](const char* name, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setGeometry(x, y, w, 22);
    return l;
  };
  const auto note = [&](const QString& text, int x, int y, int w, int h) {
    auto* l = label("", text, x, y, w);
    l->setWordWrap(true);
    l->resize(w, h);
    return l;
  };
  note(QStringLiteral("インクルードイベントは、既存のイベント領域に別イベントファイルの指定範囲の内容を実行時に上書きするイベントです。"),
        10, 0, 580, 34);
  lblIncludeFilePath = label("lblIncludeFilePath", QString(), 10, 36, 520);
  lblIncludeFilePath->setFrameShape(QFrame::Box);
  cmdSelectEvd = new QPushButton(QStringLiteral("..."), this);
  cmdSelectEvd->setObjectName("cmdSelectEvd");
  cmdSelectEvd->setGeometry(540, 36, 40, 22);
  label("", QStringLiteral("開始イベントID："), 10, 64, 130);
  txtEventStart = new VbTextBox(this);
  txtEventStart->setObjectName("txtEventStart");
  txtEventStart->setTypingLimit(5);
  txtEventStart->setGeometry(140, 64, 60, 22);
  cmbStartEvent = new QComboBox(this);
  cmbStartEvent->setObjectName("cmbStartEvent");
  cmbStartEvent->setGeometry(210, 64, 370, 22);
  label("", QStringLiteral("終了イベントID："), 10, 92, 130);
  txtEventEnd = new VbTextBox(this);
  txtEventEnd->setObjectName("txtEventEnd");
  txtEventEnd->setTypingLimit(5);
  txtEventEnd->setGeometry(140, 92, 60, 22);
  cmbEndEvent = new QComboBox(this);
  cmbEndEvent->setObjectName("cmbEndEvent");
  cmbEndEvent->setGeometry(210, 92, 370, 22);
  label("", QStringLiteral("インクルードイベント総数："), 10, 120, 170);
  lblEventNum = label("lblEventNum", QStringLiteral("1"), 180, 120, 80);
  label("", QStringLiteral("上書き対象イベントID："), 10, 148, 170);
  Label6 = label("Label6", QString(), 180, 148, 60);
  label("", QStringLiteral("～"), 240, 148, 20);
  Label7 = label("Label7", QString(), 260, 148, 60);
  chkEventOverwrite = new QCheckBox(QStringLiteral("イベント置換え"), this);
  chkEventOverwrite->setObjectName("chkEventOverwrite");
  chkEventOverwrite->setGeometry(10, 180, 150, 22);
  note(QStringLiteral("指定範囲の内容を直接このイベントに上書きしたい場合は、左のイベント置換えにチェックを入れてApplyボタンを押してください。（この場合、このイベント自身も上書きされます。）"),
        170, 172, 410, 48);
  auto* red = label("", QStringLiteral("※イベントのインクルードを行うと、対象範囲内のイベントデータは削除されます。"), 10, 214, 570);
  red->setStyleSheet(QStringLiteral("color: red"));
  cmdApply = new QPushButton(QStringLiteral("OK"), this);
  cmdApply->setObjectName("cmdApply");
  cmdApply->setDefault(true);
  cmdApply->setGeometry(480, 244, 100, 28);
  setFixedSize(600, 282);

  connect(cmdSelectEvd, &QPushButton::clicked, this, &EventInclude::cmdSelectEvd_Click);
  connect(cmdApply, &QPushButton::clicked, this, &EventInclude::cmdApply_Click);
  connect(txtEventStart, &QLineEdit::textChanged, this, &EventInclude::startChanged);
  connect(txtEventEnd, &QLineEdit::textChanged, this, &EventInclude::endChanged);
  // Qt emits activated for a choice by the user and not for setCurrentIndex, so clampBox moving
  // the list does not come back here. Choosing row 8 while the end box holds 5 raises the end to
  // 8.
  connect(cmbStartEvent, &QComboBox::activated, this, [this](int i) {
    txtEventStart->setText(QString::number(i));
    if (Num(txtEventStart->text()) >= Num(txtEventEnd->text())) txtEventEnd->setText(txtEventStart->text());
  });
  connect(cmbEndEvent, &QComboBox::activated, this, [this](int i) { txtEventEnd->setText(QString::number(i)); });
  connect(txtEventStart, &VbTextBox::lostFocus, this, [this] {
    txtEventStart->setText(NumText(Num(txtEventStart->text())));
    UpdateIncludeCount();
  });
  // An end below the start is put right here and not while typing: with a start of 10, typing 12
  // passes through 1, which must be allowed to stand until the focus leaves.
  connect(txtEventEnd, &VbTextBox::lostFocus, this, [this] {
    if (Num(txtEventStart->text()) >= Num(txtEventEnd->text())) txtEventEnd->setText(txtEventStart->text());
    txtEventEnd->setText(NumText(Num(txtEventEnd->text())));
    UpdateIncludeCount();
  });
  for (auto* box : {txtEventStart, txtEventEnd})
    connect(box, &VbTextBox::gotFocus, this, [box] { editor::kit::FocusAndSelectAll(box); });

  // Form_Load: below the event file window.
  // Below the event file window, kept on the screen.
  editor::kit::DockFormOnScreen(this, EventWindow(), editor::kit::DockSide::kBelow);
  auto& s = State();
  const int32_t id = s.gNowEventID;
  Label6->setText(QString::number(id));
  // A mark of zero or more is a row of gIncludeRecords. A current ID outside the table is given -1
  // and so opens the form with an empty range.
  const int32_t marker = id >= 0 && id < s.EventCount() ? s.gEventInclude[size_t(id)] : -1;
  if (marker >= 0 && marker < int32_t(s.gIncludeRecords.size())) {
    const auto& rec = s.gIncludeRecords[size_t(marker)];
    // The lists must be filled before the boxes: with an empty list clampBox would turn the stored
    // IDs into 0. The start goes in before the end because startChanged can overwrite the end box.
    setIncludeFilePath(FromSjis(rec.Path()));
    txtEventStart->setText(QString::number(rec.FirstSourceId()));
    // The end is inclusive: a first ID of 10 with a count of 5 shows 14. The sum is made in 64
    // bits so that large stored values do not overflow.
    txtEventEnd->setText(QString::number(int64_t(rec.FirstSourceId()) + rec.Count() - 1));
  } else {
    // One blank row gives each list a count of 1, which makes 0 the one value clampBox accepts
    // until a file is chosen.
    cmbStartEvent->addItem(QString());
    cmbEndEvent->addItem(QString());
    txtEventStart->setText(QStringLiteral("0"));
    txtEventEnd->setText(QStringLiteral("0"));
  }
  UpdateIncludeCount();
}

// A path that resolves to nothing or a file that fails to load leaves both lists empty, and the
// boxes then fall to 0. Otherwise the IDs already entered stay where they fit: 20 is kept with 30
// names but becomes 9 with 10 names.
void EventInclude::setIncludeFilePath(const QString& path) {
  lblIncludeFilePath->setText(path);
  lblIncludeFilePath->setToolTip(path);
  cmbStartEvent->clear();
  cmbEndEvent->clear();
  const std::string source = IncludeSourcePath(ToSjis(path));
  if (!source.empty()) {
    std::vector<std::string> names;
    if (LoadIncludeSourceNames(source, names) >= 0) {
      for (const auto& n : names) {
        cmbStartEvent->addItem(FromSjis(n));
        cmbEndEvent->addItem(FromSjis(n));
      }
    }
  }
  // Called directly because a new source need not change the text of either box, and without a
  // text change no signal would clamp the old IDs to the new lists.
  startChanged();
  endChanged();
}

// Keeps a box within the rows of its list and moves the list to match. A corrected text fires
// textChanged, so this runs again inside setText, but the value then fits and the nesting ends
// there.
void EventInclude::clampBox(VbTextBox* box, QComboBox* list) {
  if (list->count() == 0) {
    if (box->text() != QStringLiteral("0")) box->setText(QStringLiteral("0"));
    return;
  }
  const double v = Num(box->text());
  if (v < 0)
    box->setText(QStringLiteral("0"));
  else if (v >= list->count())
    box->setText(QString::number(list->count() - 1));
  // The text is read again because the lines above may have replaced it.
  const int index = RoundHalfEven32(std::clamp(Num(box->text()), 0.0, double(list->count() - 1)));
  const QSignalBlocker block(list);
  list->setCurrentIndex(index);
}

// A start that reaches or passes the end pulls the end along: with the range 5 to 9, a start of 12
// makes it 12 to 12. Lowering the start leaves the end alone.
void EventInclude::startChanged() {
  clampBox(txtEventStart, cmbStartEvent);
  if (cmbStartEvent->count() == 0) return;
  if (Num(txtEventStart->text()) >= Num(txtEventEnd->text()) && txtEventEnd->text() != txtEventStart->text())
    txtEventEnd->setText(txtEventStart->text());
  UpdateIncludeCount();
}

// The end is not compared with the start, so the count can drop below 1 for a while: start 10 and
// end 1 show -8. The end box losing focus corrects this, and cmdApply_Click refuses such a count.
void EventInclude::endChanged() {
  clampBox(txtEventEnd, cmbEndEvent);
  if (cmbEndEvent->count() == 0) return;
  UpdateIncludeCount();
}

// Both ends count: source IDs 10 to 14 give 5 events, and with 200 as the current event the last
// one overwritten is 204.
void EventInclude::UpdateIncludeCount() {
  const double count = Num(txtEventEnd->text()) - Num(txtEventStart->text()) + 1;
  lblEventNum->setText(NumText(count));
  Label7->setText(NumText(Num(Label6->text()) + count - 1));
}

void EventInclude::cmdSelectEvd_Click() {
  editor::kit::FileDialogRequest r;
  const auto* tb = editor::kit::ToolBar();
  const QString work = tb ? tb->workFolderText() : QString::fromStdString(State().gWorkFolder);
  r.fileName = work + QStringLiteral("/*.evd");
  r.filter = QStringLiteral("すべてのファイル (*.*)|*.*|イベントデータファイル (*.evd)|*.evd|");
  r.filterIndex = 2;
  const auto name = editor::kit::Services().openFile(r, this);
  // A cancelled dialog gives no name and leaves the form as it was.
  if (!name) return;
  if (!IsRegularFile(name->toStdString())) {
    Message(QStringLiteral("指定したファイルは存在しません。"), host::MB_ICONWARNING);
    return;
  }
  const auto stored = IncludeStoredPath(name->toStdString(), State().gWorkFolder);
  if (!stored) {
    Message(QStringLiteral("作業フォルダ外のファイルは追加できません。"), host::MB_ICONINFORMATION);
    return;
  }
  setIncludeFilePath(FromSjis(*stored));
}

// The event tables stay untouched until the range has been checked and the user has agreed to lose
// what it holds.
void EventInclude::cmdApply_Click() {
  auto& s = State();
  const QString path = lblIncludeFilePath->text();
  if (path.isEmpty()) {
    Message(QStringLiteral("インクルードするイベントファイルを指定してください。"), host::MB_OK);
    return;
  }
  const int32_t first = Num(Label6->text()) < 0 ? 0 : RoundHalfEven32(Num(Label6->text()));
  const int32_t sourceFirst = RoundHalfEven32(Num(txtEventStart->text()));
  const int32_t count = RoundHalfEven32(Num(lblEventNum->text()));
  // With 100 events and a first ID of 98, a count of 2 ends at 99 and fits, while a count of 3
  // ends at 100 and is refused. 64 bits keep the sum from wrapping past the test.
  const int64_t last = int64_t(first) + count - 1;
  // A range that ends before it starts would store a record that covers
  // nothing: it is refused like a range past the end.
  if (last > s.EventCount() - 1 || count < 1) {
    Message(QStringLiteral("現在のイベント総数を超える設定はできません。"), host::MB_ICONINFORMATION);
    txtEventEnd->setText(txtEventStart->text());
    txtEventEnd->setFocus();
    return;
  }
  // The question is asked when some event in the range has a kind other than 0 and a mark other
  // than -2.
  bool used = false;
  for (int64_t j = first; j <= last; ++j)
    used |= s.gEventInclude[size_t(j)] != -2 && s.gEventKind[size_t(j)] != 0;
  if (used && Message(QStringLiteral("範囲内のイベントデータは削除されます。\rよろしいですか？"), host::MB_OKCANCEL) !=
                  host::IDOK)
    return;

  Form8* f = EventWindow();
  EventList* list = f ? f->eventList() : nullptr;
  if (list) list->List1->hide();
  // While this is false the event list's full redraws return at once, so clearing many events does
  // not rebuild the list each time. From here to the end there must be no early return, or the
  // flag, the hidden list and the tool bar caption would stay changed.
  s.gbListRedraw = false;
  if (f) {
    f->HScroll1->setValue(first);
    f->RefreshObjects();
    f->Command9_Click();
    // Command9_Click takes no ID, so the scroll bar has to be moved and the window refreshed
    // before each call.
    for (int64_t j = first; j <= last; ++j) {
      f->HScroll1->setValue(int32_t(j));
      f->RefreshObjects();
      f->Command9_Click();
    }
    f->HScroll1->setValue(first);
    f->RefreshObjects();
  }
  auto* tb = editor::kit::ToolBar();
  const QString caption = tb ? tb->windowTitle() : QString();
  if (tb) tb->setWindowTitle(QStringLiteral("インクルードファイルをロード中..."));
  const std::string stored = ToSjis(path);
  // Copying in adds no include record here: the source events land in the range itself, the
  // current event's slot included.
  if (chkEventOverwrite->isChecked()) {
    LoadIncludeFile(stored, first, sourceFirst, count, true);
  } else {
    const int32_t index = s.AppendBlock(formats::kKindInclude);
    s.gEventKind[size_t(first)] = formats::kKindInclude;
    s.gEventIndex[size_t(first)] = index;
    s.gEventInclude[size_t(first)] = index;
    s.gEventStatus[size_t(first)] = 200;
    // Taken after AppendBlock, since growing the array can move its records and leave an earlier
    // reference dangling.
    auto& rec = s.gIncludeRecords[size_t(index)];
    rec.SetPath(PaddedIncludePath(stored));
    rec.Set(formats::IncludeRecord::FirstSourceId, sourceFirst);
    rec.Set(formats::IncludeRecord::Count, count);
    // Loads with the path read back from the record, so the file opened is the one the record
    // names.
    LoadIncludeFile(rec.Path(), first, sourceFirst, count, false);
  }
  if (tb) tb->setWindowTitle(caption);
  // Must come before ReDrawEventList, which does nothing while the flag is false.
  s.gbListRedraw = true;
  if (list) {
    list->List1->show();
    list->ReDrawEventList();
  }
  if (f) f->FormRedraw();
  // Comes last because closing leads to the form's deletion.
  closeByCode();
}

bool EventInclude::formKeyDown(int keyCode, int) {
  if (keyCode != editor::kit::kKeyF1) return false;
  editor::kit::Services().openHelp(QString::fromStdString(State().gAppFolder) +
                                   QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_21.html#i4-21"));
  return true;
}

}  // namespace editor::events
