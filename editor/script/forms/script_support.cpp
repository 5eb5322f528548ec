/*
 * Runs the dialog that picks a function by category and writes its name into the script window.
 * load() fills the category list from the function table and builds hidden option buttons.
 * Selecting a category lays out its rows on a sheet that slides behind a viewport, reusing those
 * buttons. Choosing one cuts the name out of its caption into Label5, and OK sends that text to
 * the target's current function box. The caption format therefore links SupportEntryCaption to
 * Option1_Click and must change in both together.
 */
#include "editor/script/forms/script_support.h"

#include "editor/kit/form_layout.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

#include "editor/kit/form_layout.h"
#include "editor/kit/services.h"
#include "editor/script/forms/event_script_data.h"
#include "editor/shell/editor_ui.h"

namespace editor::script {
namespace {

// Layout is given in twips at 15 to the pixel, with any remainder dropped: 11310 becomes 754.
constexpr int Px(int twips) { return twips / 15; }

}  // namespace

std::vector<std::string> SupportCategories(const std::vector<ScriptFunctionDef>& table) {
  std::vector<std::string> out;
  auto add = [&](const std::string& c) {
    if (!c.empty() && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  // Two full passes, not one, keep category-1 names ahead: rows (A, B) and (C, A) give A, C, B.
  for (const auto& row : table) add(row.category1);
  for (const auto& row : table) add(row.category2);
  return out;
}

// The mark follows the argument's position, not a running count: with only the first and third
// described, the caption shows ① and ③. The plain blank before 【 is where Option1_Click ends the
// name.
std::string SupportEntryCaption(const ScriptFunctionDef& row) {
  static const char* const kMarks[4] = {"　①", "　②", "　③", "　④"};
  std::string out = row.name + Sjis(" 【") + row.title + Sjis("】");
  for (size_t j = 0; j < 4; ++j)
    if (!row.argText[j].empty()) out += Sjis(kMarks[j]) + row.argText[j];
  return out;
}

// Returns indexes into the table, so they hold only while its rows stay in place.
std::vector<size_t> SupportEntryRows(const std::vector<ScriptFunctionDef>& table,
                                     const std::string& category) {
  std::vector<size_t> rows;
  for (size_t r = 0; r < table.size(); ++r)
    if (table[r].category1 == category) rows.push_back(r);
  for (size_t r = 0; r < table.size(); ++r)
    if (table[r].category2 == category) rows.push_back(r);
  return rows;
}

ScriptSupport::ScriptSupport(EventScriptData* target, EditorState& state, QWidget* parent)
    : kit::VbForm("ScriptSupport", parent), s_(state), target_(target) {
  setWindowTitle(QStringLiteral("関数入力支援"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(Px(11310), Px(5970));
  auto label = [this](const char* name, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(Px(x), Px(y), Px(w), Px(255));
    return l;
  };
  Label1 = label("Label1", QStringLiteral("カテゴリ"), 120, 120, 855);
  Label2 = label("Label2", QStringLiteral("対象行："), 1320, 60, 735);
  Label4 = label("Label4", QString(), 2040, 60, 615);
  Label3 = label("Label3", QStringLiteral("選択中の関数："), 3000, 60, 1215);
  Label5 = label("Label5", QString(), 4200, 60, 1935);
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  List1->setGeometry(Px(120), Px(360), Px(1095), Px(5460));
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(Px(9600), 0, Px(1575), Px(360));
  Command1->setDefault(true);
  QFont big = Command1->font();
  big.setPointSize(big.pointSize() + 2);
  Command1->setFont(big);
  Picture2 = new QWidget(this);
  Picture2->setObjectName("Picture2");
  Picture2->setGeometry(Px(1320), Px(360), Px(9615), Px(5460));
  // The sheet is a child of the viewport, so Qt clips it there and scrolling only has to move it.
  Picture1 = new QWidget(Picture2);
  Picture1->setObjectName("Picture1");
  Picture1->setGeometry(0, 0, Picture2->width(), kEntryTop);
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName("VScroll1");
  VScroll1->setGeometry(Px(10920), Px(360), Px(255), Px(5460));
  VScroll1->setRange(0, 0);
  VScroll1->setSingleStep(8);
  // The scroll value counts pixels; a page is four entries of 65.
  VScroll1->setPageStep(260);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);

  // A choice, by mouse, keys or code, selects the row. The list's own focus
  // handling only makes the first row current without selecting it, so the
  // dialog still opens with no category chosen.
  connect(List1, &QListWidget::itemSelectionChanged, this, [this] { List1_Click(); });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void WrapOption::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // The caption is painted separately below, because a radio button's own drawing does not wrap
  // text.
  opt.text.clear();
  const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, this);
  opt.rect = QRect(indicator.left(), (height() - indicator.height()) / 2, indicator.width(),
                   indicator.height());
  style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &opt, &p, this);
  const QRect textRect = rect().adjusted(indicator.right() + 6, 0, 0, 0);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
}

// Returns button k, first creating every one up to it. A button's position in Option1, its group
// id and the index its click passes are the same number, so buttons must only be appended.
// Picture1 owns them.
WrapOption* ScriptSupport::entry(size_t k) {
  // A category may list more entries than the table has rows (rows named in
  // both columns): the list grows as needed.
  while (Option1.size() <= k) {
    const int index = int(Option1.size());
    auto* b = new WrapOption(Picture1);
    b->setObjectName(QStringLiteral("Option1_%1").arg(index));
    b->setProperty("wordWrap", true);  // its caption wraps onto a second line
    b->hide();
    b->installEventFilter(this);
    group_->addButton(b, index);
    connect(b, &QRadioButton::clicked, this, [this, index] { Option1_Click(index); });
    Option1.push_back(b);
  }
  return Option1[k];
}

void ScriptSupport::load() {
  List1->clear();
  for (const auto& c : SupportCategories(s_.gFuncTable)) List1->addItem(kit::FromSjis(c));
  kit::FitListItems(List1);
  // Leaves no category chosen; List1_Click ignores a row of -1.
  List1->setCurrentRow(-1);
  Label4->setText(target_ ? QString::number(target_->editor().gFocusText) : QString());
  for (size_t k = 0; k < s_.gFuncTable.size(); ++k) entry(k);
}

void ScriptSupport::List1_Click() {
  const int at = List1->currentRow();
  if (at < 0) return;
  // Goes back to the top before the new layout, which also moves the sheet back through
  // VScroll1_Change.
  VScroll1->setValue(0);
  Picture1->hide();
  for (auto* b : Option1) b->hide();
  // Rows are matched on Shift-JIS bytes, so the shown name is converted back first.
  const std::string category = kit::ToSjis(List1->item(at)->text());
  int y = kEntryTop;
  size_t k = 0;
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
  // reused buttons are cleared.
  group_->setExclusive(false);
  for (size_t row : SupportEntryRows(s_.gFuncTable, category)) {
    WrapOption* b = entry(k++);
    b->setGeometry(kEntryLeft, y, kEntryWidth, kEntryHeight);
    b->setChecked(false);
    b->setText(kit::FromSjis(SupportEntryCaption(s_.gFuncTable[row])));
    b->show();
    y += kEntryHeight;
  }
  group_->setExclusive(true);
  Picture1->resize(Picture1->width(), y);
  // Six entries end at 8 + 6 * 65 = 398, giving a maximum of 58; five end at 333, under
  // kViewHeight, so nothing scrolls.
  VScroll1->setMaximum(std::max(0, y - kViewHeight));
  Picture1->show();
}

void ScriptSupport::VScroll1_Change() { Picture1->move(0, -VScroll1->value()); }

// Label5 gets the caption up to its first plain blank. The full-width blanks before the argument
// marks do not count as one.
void ScriptSupport::Option1_Click(int index) {
  if (index < 0 || size_t(index) >= Option1.size()) return;
  Option1[size_t(index)]->setChecked(true);
  const QString caption = Option1[size_t(index)]->text();
  const int blank = caption.indexOf(QLatin1Char(' '));
  Label5->setText(blank < 0 ? caption : caption.left(blank));
}

void ScriptSupport::Option1_DblClick(int index) {
  Option1_Click(index);
  Command1_Click();
}

void ScriptSupport::Command1_Click() {
  // The line is read when OK is pressed, not at load. target_ becomes null if the script window is
  // destroyed, and then the dialog just closes.
  if (target_) target_->setFunctionText(target_->editor().gFocusText, kit::ToSjis(Label5->text()));
  closeByCode();
}

bool ScriptSupport::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    auto it = std::find(Option1.begin(), Option1.end(), watched);
    if (it != Option1.end()) {
      Option1_DblClick(int(it - Option1.begin()));
      // Consumes the event, as a button would otherwise treat the double click as another press.
      return true;
    }
  }
  return kit::VbForm::eventFilter(watched, e);
}

}  // namespace editor::script
