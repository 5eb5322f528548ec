/*
 * Shows the map's size, chip and display settings in text boxes and applies them to the editor
 * state on OK. The boxes hold plain text, and the arithmetic and checks belong to the rules
 * object: an event copies all boxes into it, runs one rule and writes the results back. A flag
 * marks the write-back, so the text changes it causes do not start further rules. OK goes through
 * check, question and apply, and a refusal at any of these leaves the dialog open.
 */
#include "editor/map/forms/map_info_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "editor/kit/form_helpers.h"
#include "editor/kit/services.h"
#include "host/core/msgbox.h"

namespace editor::map {

using editor::kit::VbTextBox;

namespace {
VbTextBox* Box(QWidget* parent, const char* name, int limit) {
  auto* b = new VbTextBox(parent);
  b->setObjectName(name);
  b->setTypingLimit(limit);
  // Selecting the whole text on focus lets typing replace the old value.
  QObject::connect(b, &VbTextBox::gotFocus, b, [b] { editor::kit::FocusAndSelectAll(b); });
  return b;
}
}  // namespace

Form6::Form6(int32_t mapSheetWidth, int32_t paletteSheetWidth, QWidget* owner)
    : VbForm("Form6", owner), mapSheetWidth_(mapSheetWidth) {
  setWindowTitle(QStringLiteral("マップ情報"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  setWindowModality(Qt::ApplicationModal);
  setKeyPreview(true);

  // Qt's default tab order follows creation order, so the fields are created in the order the Tab
  // key should visit them, not grouped by array.
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Text2 = Box(this, "Text2", 5);
  Text1[0] = Box(this, "Text1_0", 4);
  Text3 = Box(this, "Text3", 5);
  Text1[1] = Box(this, "Text1_1", 4);
  Text4 = Box(this, "Text4", 5);
  const char* sizes[3] = {"16", "32", "64"};
  for (int i = 0; i < 3; ++i) {
    Option1[i] = new QRadioButton(QString::fromLatin1(sizes[i]), this);
    Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
  }
  Text7 = Box(this, "Text7", 3);
  Text5 = Box(this, "Text5", 5);
  Text6 = Box(this, "Text6", 5);
  Text8 = Box(this, "Text8", 5);
  Command1 = new QPushButton("OK", this);
  Command1->setObjectName("Command1");
  Command1->setDefault(true);
  QFont f = Command1->font();
  f.setPointSizeF(11.25);
  Command1->setFont(f);

  // A label of six full-width spaces, which puts the count in screens under the total in chips it
  // belongs to.
  const QString gap = QString(6, QChar(0x3000));
  auto* form = new QFormLayout;
  form->addRow(Label1);
  form->addRow(QStringLiteral("マップ横チップ総数："), Text2);
  auto* across = new QHBoxLayout;
  across->addWidget(new QLabel(QStringLiteral("横"), this));
  across->addWidget(Text1[0]);
  across->addWidget(new QLabel(QStringLiteral("画面"), this));
  form->addRow(gap, across);
  form->addRow(QStringLiteral("マップ縦チップ総数："), Text3);
  auto* down = new QHBoxLayout;
  down->addWidget(new QLabel(QStringLiteral("縦"), this));
  down->addWidget(Text1[1]);
  down->addWidget(new QLabel(QStringLiteral("画面"), this));
  form->addRow(gap, down);
  auto* chip = new QHBoxLayout;
  chip->addWidget(Text4);
  for (auto* o : Option1) chip->addWidget(o);
  form->addRow(QStringLiteral("チップサイズ："), chip);
  form->addRow(QStringLiteral("範囲外に描画するチップ："), Text7);
  auto* frame = new QGroupBox(QStringLiteral("通常は変更の必要なし"), this);
  auto* inner = new QFormLayout(frame);
  inner->addRow(QStringLiteral("表示チップ横の数："), Text5);
  inner->addRow(QStringLiteral("表示チップ縦の数："), Text6);
  inner->addRow(QStringLiteral("BMP内のチップ横総数："), Text8);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(frame);
  top->addWidget(Command1);

  const auto& s = State();
  // The screen and sheet sizes go in before Open, so the rules have them from the first
  // calculation on.
  rules_.screenWidth = s.gScreenWidth;
  rules_.screenHeight = s.gScreenHeight;
  rules_.paletteSheetWidth = paletteSheetWidth;
  Label1->setText(QStringLiteral("マップチップ用ビットマップID：%1").arg(s.gMapHeader.pictureId));
  rules_.Open(s.gMapHeader);
  showRules(rules_);
  // A chip size other than 16, 32 or 64 gives -1 and leaves all three options unticked; the number
  // in Text4 is what counts.
  const int opt = rules_.chipSize == "16" ? 0 : rules_.chipSize == "32" ? 1 : rules_.chipSize == "64" ? 2 : -1;
  if (opt >= 0) Option1[opt]->setChecked(true);

  // textChanged covers typing as well as the setText from an option button, so both ways of
  // choosing a size run the same rule. It does not use run(), because the rule's result is needed
  // to tick the matching option; a negative result ticks nothing.
  connect(Text4, &QLineEdit::textChanged, this, [this] {
    if (writing_) return;
    read();
    const int o = rules_.ChipSizeChanged();
    showRules(rules_);
    if (o >= 0 && !Option1[o]->isChecked()) {
      writing_ = true;
      Option1[o]->setChecked(true);
      writing_ = false;
    }
  });
  for (int i = 0; i < 3; ++i)
    connect(Option1[i], &QRadioButton::clicked, this, [this, i] {
      Text4->setText(Option1[i]->text());
    });
  for (auto* b : Text1)
    connect(b, &QLineEdit::textEdited, this, [this] { run([this] { rules_.ScreensChanged(); }); });
  // The totals are worked out when the box loses focus, so a half-typed number such as the 1 of
  // 100 is not treated as the final value.
  connect(Text2, &VbTextBox::lostFocus, this, [this] { run([this] { rules_.WidthLeft(); }); });
  connect(Text3, &VbTextBox::lostFocus, this, [this] { run([this] { rules_.HeightLeft(); }); });
  // These follow each change of the text, including changes made by code, and rely on the check in
  // run() to ignore a write-back.
  connect(Text5, &QLineEdit::textChanged, this, [this] { run([this] { rules_.DispXChanged(); }); });
  connect(Text6, &QLineEdit::textChanged, this, [this] { run([this] { rules_.DispYChanged(); }); });
  connect(Text7, &VbTextBox::lostFocus, this, [this] { run([this] { rules_.OutsideLeft(); }); });
  connect(Text8, &VbTextBox::lostFocus, this, [this] { run([this] { rules_.PerRowLeft(); }); });
  connect(Command1, &QPushButton::clicked, this, [this] { ok(); });
  editor::kit::CentreForm(this, owner);
}

// The common path of the field events. All boxes are read, not just the one that changed, because
// a rule works on the rules object as a whole and showRules then overwrites every box from it.
void Form6::run(const std::function<void()>& rule) {
  if (writing_) return;
  read();
  rule();
  showRules(rules_);
}

void Form6::read() {
  rules_.width = Text2->text().toStdString();
  rules_.screensX = Text1[0]->text().toStdString();
  rules_.height = Text3->text().toStdString();
  rules_.screensY = Text1[1]->text().toStdString();
  rules_.chipSize = Text4->text().toStdString();
  rules_.outside = Text7->text().toStdString();
  rules_.dispX = Text5->text().toStdString();
  rules_.dispY = Text6->text().toStdString();
  rules_.perRow = Text8->text().toStdString();
}

void Form6::showRules(const MapInfoRules& r) {
  writing_ = true;
  auto put = [](QLineEdit* b, const std::string& t) {
    const QString q = QString::fromStdString(t);
    // setText moves the cursor to the end, so a box whose text is already right is left alone and
    // typing in it goes on undisturbed.
    if (b->text() != q) b->setText(q);
  };
  put(Text2, r.width);
  put(Text1[0], r.screensX);
  put(Text3, r.height);
  put(Text1[1], r.screensY);
  put(Text4, r.chipSize);
  put(Text7, r.outside);
  put(Text5, r.dispX);
  put(Text6, r.dispY);
  put(Text8, r.perRow);
  // Cleared unconditionally, so showRules must not be called from a section that still needs the
  // flag set.
  writing_ = false;
}

void Form6::unloaded(bool) {
  // Emptying the callback before running it makes it run at most once. The local copy also keeps
  // the function alive if the callback changes or destroys the form's own.
  if (auto f = std::exchange(closed, nullptr)) f();
}

bool Form6::ok() {
  // Reads the boxes again, since OK can be triggered while a field still has the focus and its
  // lostFocus rule has not run.
  read();
  auto& s = State();
  const auto result = rules_.Check(mapSheetWidth_, s.gMapHeader);
  // Shows whatever Check put into the fields before a message refers to them.
  showRules(rules_);
  if (result == MapInfoRules::OkResult::kNeedsSmallerChip) {
    editor::kit::Message(QStringLiteral("BMPチップサイズは、BMP画像のサイズ以下で指定してください。"),
                         host::MB_ICONEXCLAMATION);
    return false;
  }
  if (result == MapInfoRules::OkResult::kAskShrink) {
    const int a = editor::kit::Message(
        QStringLiteral("新しいマップのサイズが現在のマップサイズより小さいため、\r"
                       "領域外のマップは削除されます。続行しますか？"),
        host::MB_YESNO | host::MB_ICONQUESTION);
    // An answer other than Yes returns before Apply, so the map keeps its size and the typed
    // values stay on screen.
    if (a != host::IDYES) return false;
  }
  if (!rules_.Apply(s)) {
    // Width x height past the largest map the files may hold.
    editor::kit::Message(QStringLiteral("マップが大きすぎます。横チップ総数か縦チップ総数を減らしてください。"),
                         host::MB_ICONEXCLAMATION);
    return false;
  }
  // Runs after the state has changed and before the dialog closes, so the receiver sees the new
  // map while the dialog still exists.
  if (applied) applied();
  // Set ahead of closeByCode, so that code running during the close can already tell acceptance
  // from cancelling.
  accepted_ = true;
  closeByCode();
  return true;
}

}  // namespace editor::map
