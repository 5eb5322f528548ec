/*
 * Edits the event file's area sizes, drawing rectangle and transparent colour in one window. The
 * constructor fills the boxes from the header and trailer and remembers the sizes in opened_; the
 * change handlers then keep the labels, the colour sample and the fit button in step with the
 * text. The event table and trailer stay as they are until Command1_Click, which checks the input,
 * then resizes, adjusts or re-creates the table, and last stores the trailer. Text is read through
 * Num, so a box without a number counts as 0.
 */
#include "editor/events/event_file_info_dialog.h"

#include <QGroupBox>
#include <algorithm>

#include "editor/kit/form_helpers.h"
#include "editor/kit/services.h"
#include "editor/events/event_list.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/number_rules.h"
#include "host/core/msgbox.h"

namespace editor::events {

using editor::kit::Message;
using editor::kit::VbTextBox;

namespace {

double Num(const QLineEdit* box) { return Val(box->text().toStdString()); }

QString NumText(double v) { return QString::fromStdString(FormatNumber(v)); }

// Rounds first and clamps after, so 300 gives 255, -5 gives 0 and the result fits a uint8_t.
int32_t Clamp255(double v) { return std::clamp(RoundHalfEven32(v), 0, 255); }

// Can be null, so the caller must test it before redrawing.
EventList* List() { return dynamic_cast<EventList*>(editor::kit::FindForm(QStringLiteral("EventList"))); }

}  // namespace

Form7::Form7(QWidget* parent) : VbForm(QStringLiteral("Form7"), parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("イベント情報"));
  setKeyPreview(true);
  const auto box = [this](const char* name, int limit, int x, int y) {
    auto* t = new VbTextBox(this);
    t->setObjectName(name);
    t->setTypingLimit(limit);
    t->setGeometry(x, y, 70, 22);
    connect(t, &VbTextBox::gotFocus, this, [t] { editor::kit::FocusAndSelectAll(t); });
    return t;
  };
  const auto label = [this](const char* name, const QString& text, int x, int y, int w = 220) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setGeometry(x, y, w, 22);
    return l;
  };
  label("", QStringLiteral("描画イベント数："), 10, 10, 160);
  Text1 = box("Text1", 5, 170, 10);
  label("", QStringLiteral("データ数："), 10, 36, 160);
  Text2 = box("Text2", 5, 170, 36);
  label("", QStringLiteral("キャラクターイベント数："), 10, 62, 160);
  Text3 = box("Text3", 5, 170, 62);
  Label1 = label("Label1", QString(), 10, 90);
  label("", QStringLiteral("描画イベント領域："), 250, 10, 175);
  Label12 = label("Label12", QString(), 430, 10, 120);
  label("", QStringLiteral("データ領域："), 250, 36, 175);
  Label7 = label("Label7", QString(), 430, 36, 120);
  label("", QStringLiteral("キャラクターイベント領域："), 250, 62, 175);
  Label5 = label("Label5", QString(), 430, 62, 120);

  label("", QStringLiteral("描画面設定"), 10, 120, 160);
  label("", QStringLiteral("スクリーン左上（X）："), 10, 146, 160);
  Text5 = box("Text5", 4, 170, 146);
  label("", QStringLiteral("スクリーン左上（Y）："), 10, 172, 160);
  Text6 = box("Text6", 4, 170, 172);
  label("", QStringLiteral("スクリーン右下（X）："), 250, 146, 150);
  Text7 = box("Text7", 4, 400, 146);
  label("", QStringLiteral("スクリーン右下（Y）："), 250, 172, 150);
  Text8 = box("Text8", 4, 400, 172);
  Command2 = new QPushButton(QStringLiteral("実行画面サイズに合わせる"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(10, 200, 220, 26);

  label("", QStringLiteral("透過色設定"), 10, 236, 160);
  const char* options[] = {"黒", "ビットマップ左上1ドット", "RGBで指定"};
  for (int i = 0; i < 3; ++i) {
    Option2[size_t(i)] = new QRadioButton(QString::fromUtf8(options[i]), this);
    Option2[size_t(i)]->setObjectName(QStringLiteral("Option2_%1").arg(i));
    Option2[size_t(i)]->setGeometry(10 + i * 170, 260, 170, 22);
    // Qt sends clicked for the user's choice but not for setChecked, so the constructor must call
    // optionClicked itself after setting the first choice.
    connect(Option2[size_t(i)], &QRadioButton::clicked, this, &Form7::optionClicked);
    Text4[size_t(i)] = box("Text4", 3, 120 + i * 80, 290);
    // The helper named all three boxes Text4; the index makes the names distinct.
    Text4[size_t(i)]->setObjectName(QStringLiteral("Text4_%1").arg(i));
  }
  Label13 = label("Label13", QStringLiteral("R / G / B"), 10, 290, 100);
  Shape1 = new QFrame(this);
  Shape1->setObjectName("Shape1");
  Shape1->setAutoFillBackground(true);
  Shape1->setGeometry(370, 290, 40, 22);
  Label6 = label("Label6", QStringLiteral("RunEvent2Num:"), 10, 320);
  Label6->hide();
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName("Command1");
  Command1->setDefault(true);
  Command1->setGeometry(440, 320, 100, 28);
  setFixedSize(560, 360);

  // Form_Load
  const auto& s = State();
  const auto& h = s.gEventHeader;
  // The baseline for the growth test on OK and for AdjustAreas, which needs the sizes the rows are
  // laid out by now.
  opened_ = AreaSizes{h.drawAreaSize, h.dataAreaSize, h.charAreaSize};
  Text1->setText(QString::number(h.drawAreaSize));
  Text2->setText(QString::number(h.dataAreaSize));
  Text3->setText(QString::number(h.charAreaSize));
  const auto& t = s.gEventTrailer;
  Text5->setText(QString::number(t.left));
  Text6->setText(QString::number(t.top));
  Text7->setText(QString::number(t.right));
  Text8->setText(QString::number(t.bottom));
  // A stored mode above 2 selects the last button, which keeps the index inside the array.
  Option2[std::min<size_t>(t.colorKeyMode, 2)]->setChecked(true);
  Text4[0]->setText(QString::number(t.r));
  Text4[1]->setText(QString::number(t.g));
  Text4[2]->setText(QString::number(t.b));
  // The boxes were filled before their change signals are connected below, so these calls set the
  // first labels, button state and colour.
  UpdateAreaLabels();
  rectangleChanged();
  colourChanged();
  optionClicked();

  for (auto* t1 : {Text1, Text2, Text3}) {
    connect(t1, &QLineEdit::textChanged, this, &Form7::UpdateAreaLabels);
    connect(t1, &VbTextBox::lostFocus, this, [t1] { t1->setText(NumText(std::max(0.0, Num(t1)))); });
  }
  for (auto* t1 : {Text5, Text6, Text7, Text8}) connect(t1, &QLineEdit::textChanged, this, &Form7::rectangleChanged);
  for (auto* t1 : {Text5, Text6})
    connect(t1, &VbTextBox::lostFocus, this, [t1] { t1->setText(NumText(std::max(0.0, Num(t1)))); });
  // Right and bottom get no lower limit here; CheckEventInfo refuses them when they lie below left
  // or top, which are at least 0.
  for (auto* t1 : {Text7, Text8})
    connect(t1, &VbTextBox::lostFocus, this, [t1] { t1->setText(NumText(Num(t1))); });
  for (auto* t1 : Text4) {
    connect(t1, &QLineEdit::textChanged, this, &Form7::colourChanged);
    connect(t1, &VbTextBox::lostFocus, this,
            [t1] { t1->setText(NumText(std::clamp(Num(t1), 0.0, 255.0))); });
  }
  connect(Command1, &QPushButton::clicked, this, &Form7::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &Form7::Command2_Click);
  editor::kit::CentreForm(this, nullptr);  // a modal dialog in the middle of the screen
}

// Rounds the sizes as OK does and adds them in 64 bits. Sizes 10, 5 and 3 show a total of 18 and
// the ranges 0 to 9, 10 to 14 and 15 to 17; an area of 0 or less shows dashes.
void Form7::UpdateAreaLabels() {
  const int64_t d = RoundHalfEven32(Num(Text1)), a = RoundHalfEven32(Num(Text2)), c = RoundHalfEven32(Num(Text3));
  Label1->setText(QStringLiteral("イベントの総数： ") + QString::number(d + a + c));
  Label12->setText(d <= 0 ? QStringLiteral("---") : QStringLiteral("0 ～ ") + QString::number(d - 1));
  Label7->setText(a <= 0 ? QStringLiteral("---") : Text1->text() + QStringLiteral(" ～ ") + QString::number(d + a - 1));
  Label5->setText(c <= 0 ? QStringLiteral("---")
                         : QString::number(d + a) + QStringLiteral(" ～ ") + QString::number(d + a + c - 1));
}

void Form7::rectangleChanged() {
  const auto& s = State();
  // The fit button is greyed while the rectangle already equals the run screen, as it does after
  // Command2_Click.
  Command2->setEnabled(!(Num(Text5) == 0 && Num(Text6) == 0 && Num(Text7) == s.gScreenWidth &&
                         Num(Text8) == s.gScreenHeight));
}

void Form7::colourChanged() {
  QPalette p = Shape1->palette();
  p.setColor(QPalette::Window, QColor(Clamp255(Num(Text4[0])), Clamp255(Num(Text4[1])), Clamp255(Num(Text4[2]))));
  Shape1->setPalette(p);
}

void Form7::optionClicked() {
  const bool rgb = Option2[2]->isChecked();
  Label13->setVisible(rgb);
  for (auto* t : Text4) t->setVisible(rgb);
  Shape1->setVisible(rgb);
}

void Form7::Command2_Click() {
  Text5->setText(QStringLiteral("0"));
  Text6->setText(QStringLiteral("0"));
  Text7->setText(QString::number(State().gScreenWidth));
  Text8->setText(QString::number(State().gScreenHeight));
}

// Applies the lower limit of left and top and the 0 to 255 range of the colours again, so the
// stored values keep them even if a box has not yet lost the focus. The order of the corners isn't
// tested here, so CheckEventInfo must have passed first.
void Form7::storeTrailer() {
  auto& t = State().gEventTrailer;
  t.left = RoundHalfEven32(std::max(0.0, Num(Text5)));
  t.top = RoundHalfEven32(std::max(0.0, Num(Text6)));
  t.right = RoundHalfEven32(Num(Text7));
  t.bottom = RoundHalfEven32(Num(Text8));
  t.colorKeyMode = Option2[2]->isChecked() ? 2 : Option2[1]->isChecked() ? 1 : 0;
  t.r = uint8_t(Clamp255(Num(Text4[0])));
  t.g = uint8_t(Clamp255(Num(Text4[1])));
  t.b = uint8_t(Clamp255(Num(Text4[2])));
}

void Form7::Command1_Click() {
  auto& s = State();
  // Sizes as on leaving their boxes: a negative one counts as 0.
  const AreaSizes to{RoundHalfEven32(std::max(0.0, Num(Text1))), RoundHalfEven32(std::max(0.0, Num(Text2))),
                     RoundHalfEven32(std::max(0.0, Num(Text3)))};
  const double left = std::max(0.0, Num(Text5)), top = std::max(0.0, Num(Text6));
  // Each refusal returns with the window open and the table and trailer untouched, so the user can
  // correct the input.
  switch (CheckEventInfo(to, left, top, Num(Text7), Num(Text8))) {
    case InfoCheck::TooMany:
      Message(QStringLiteral("イベント総数が、32767を超える設定はできません。"), host::MB_ICONWARNING);
      return;
    case InfoCheck::TooFew:
      Message(QStringLiteral("イベント総数が、少なくとも一つ以上になるように設定してください。"), host::MB_ICONWARNING);
      return;
    case InfoCheck::BadRectangle:
      Message(QStringLiteral("描画面設定が正しくありません。"), host::MB_ICONWARNING);
      return;
    case InfoCheck::Ok:
      break;
  }
  EventList* list = List();
  // A total at least as large as the present one keeps the events; a smaller one re-creates the
  // table after a question.
  if (to.Total() >= s.gEventHeader.total) {
    // Adjustment is offered only when no area shrinks and at least one grows, as AdjustAreas
    // requires. Going from 10/5/5 to 5/10/5 keeps the total but isn't growth, so the rows stay in
    // place and only the area bounds change.
    const bool grows = to.draw >= opened_.draw && to.data >= opened_.data && to.chars >= opened_.chars &&
                       (to.draw != opened_.draw || to.data != opened_.data || to.chars != opened_.chars);
    bool adjusted = false;
    if (grows && Message(QStringLiteral("領域の拡張にあわせてイベント位置の調整を行いますか？"),
                         host::MB_YESNO | host::MB_ICONQUESTION) == host::IDYES) {
      // Tested before anything is changed, so the window stays open with the table as it was.
      if (HasIncludeRows()) {
        Message(QStringLiteral("インクルードイベントが存在するためイベント位置の調整はできません。"),
                host::MB_ICONINFORMATION);
        return;
      }
      AdjustAreas(opened_, to);
      adjusted = true;
    }
    // AdjustAreas has already resized the table itself. This is the path for a declined adjustment
    // or for sizes that gave no question, where the rows keep their IDs.
    if (!adjusted) ResizeEventTable(to);
    if (list) list->ReDrawEventList();
  } else if (Message(QStringLiteral("イベント情報が初期化されます。\rよろしいですか？"),
                     host::MB_YESNO | host::MB_ICONQUESTION) == host::IDYES) {
    ReinitEventTable(to);
    if (list) list->RefreshEventList();
  }
  // Also reached when the user declines the re-creation: the sizes then stay as they were, while
  // the rectangle and colour are still stored.
  storeTrailer();
  closeByCode();
}

bool Form7::formKeyDown(int keyCode, int) {
  if (keyCode != editor::kit::kKeyF1) return false;
  editor::kit::Services().openHelp(QString::fromStdString(State().gAppFolder) +
                                   QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_6.html#i4-6"));
  return true;
}

}  // namespace editor::events
