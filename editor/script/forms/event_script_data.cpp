/*
 * Shows and edits one script as a grid of numbered lines, each with a function box and four
 * argument boxes, plus a memo panel. The widgets mirror the model in ed_: a box signal changes the
 * model, a handler applies the consequences, and render() copies the model back into the widgets.
 * While that copying goes on, mirroring_ is raised so that the text and list handlers ignore
 * changes the code makes itself. Three drop-down lists are shared by the whole grid and laid over
 * the box in use, so gFocusText, nVarBox and nEventBox must name the target before a choice can
 * reach it. Texts are Shift-JIS bytes in the model and QString in the widgets, and offsets have to
 * be converted between the two.
 */
#include "editor/script/forms/event_script_data.h"

#include <QFont>
#include <QMouseEvent>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

#include "editor/kit/form_layout.h"
#include "editor/kit/window_registry.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/services.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/number_rules.h"
#include "editor/shell/preview_link.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"

namespace editor::script {
namespace {

using kit::FromSjis;
using kit::ToSjis;

// Integer division drops the remainder, and each position and size is converted by itself. Keep
// layout sums in twips and convert them last, or neighbouring boxes can drift by a pixel.
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

constexpr int kKeyUp = 0x26, kKeyDown = 0x28, kKeyF2 = 0x71, kKeyF4 = 0x73;
// Every candidate in the help texts is followed by this separator, the last one too, so a list
// with a single entry can still be split. DropFirstCandidate relies on its length of 3 bytes.
constexpr char kSep[] = " / ";
// Twips added below the designed height for the keys note's row.
constexpr int kKeysNoteRow = 225;

QColor ToQ(Rgb c) { return QColor(c.r, c.g, c.b); }

// Leaves early when both colour roles already match, because render() calls this for every box and
// label after each action.
void SetTextColor(QWidget* w, QColor c) {
  if (w->palette().color(QPalette::Text) == c && w->palette().color(QPalette::WindowText) == c) return;
  QPalette p = w->palette();
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

// Keeps the text of a box and its caret when nothing changed.
void ShowText(QLineEdit* box, const QString& t) {
  if (box->text() != t) box->setText(t);
}

// Gives the text before the first separator: "ab / abc / " yields "ab". A list without a separator
// yields an empty string.
std::string FirstCandidate(const std::string& list) {
  const size_t at = SjisFind(list, kSep);
  return at == std::string::npos ? std::string() : list.substr(0, at);
}

// Removes the first entry with its separator, so "ab / abc / " becomes "abc / ". A text without a
// separator is left as it is.
void DropFirstCandidate(std::string& list) {
  const size_t at = SjisFind(list, kSep);
  if (at != std::string::npos) list.erase(0, at + 3);
}

// The first `n` bytes of a name (the whole name when shorter).
std::string Head(const std::string& s, size_t n) { return s.substr(0, std::min(n, s.size())); }

// Commands whose real arguments step by whole units unless argument 1 names
// a real variable.
bool StepsByVariable(int16_t row) {
  // These are row numbers as LineFunctionRow returns them, so the list has to follow any
  // reordering of the function table.
  static constexpr int16_t kRows[] = {6,  14, 15, 18, 26, 32, 33, 39, 40,  41,
                                      42, 43, 44, 45, 47, 74, 98, 109, 114, 193};
  return std::find(std::begin(kRows), std::end(kRows), row) != std::end(kRows);
}

}  // namespace

// ------------------------------------------------------------ the boxes

void ScriptBox::keyPressEvent(QKeyEvent* e) {
  const int key = kit::VbKeyCode(*e);
  const int shift = kit::VbShiftMask(e->modifiers());
  // A slot connected to these signals may destroy this box, so the pointer is tested after each
  // emit before members or the base class are touched.
  QPointer<ScriptBox> self(this);
  if (key != 0) emit keyDown(key, shift);
  if (!self) return;
  const QString t = e->text();
  // Presses held with Ctrl or Alt are not reported as typed text, but they still reach the base
  // class below.
  if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    emit keyPress(t.at(0).unicode(), t);
    if (!self) return;
  }
  // The base class puts the character into the box only now, after keyPress has been emitted. That
  // is why the key press handlers append the typed text to the stored text themselves.
  kit::VbTextBox::keyPressEvent(e);
}

void ScriptBox::mousePressEvent(QMouseEvent* e) {
  const int b = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
  // The position is converted to twips because the drag thresholds and step sizes of the argument
  // boxes are in twips.
  emit mouseDown(b, e->position().x() * kTwipsPerPixel);
  kit::VbTextBox::mousePressEvent(e);
}

void ScriptBox::mouseMoveEvent(QMouseEvent* e) {
  // Here the value is a bit mask of the buttons held, so left and right together give 3; a press
  // reports a single button instead.
  int b = 0;
  if (e->buttons() & Qt::LeftButton) b |= 1;
  if (e->buttons() & Qt::RightButton) b |= 2;
  emit mouseMove(b, e->position().x() * kTwipsPerPixel);
  kit::VbTextBox::mouseMoveEvent(e);
}

void HelpBox::mouseReleaseEvent(QMouseEvent* e) {
  // The base class finishes the click first, so the caret position read next is the one the click
  // left behind.
  QPlainTextEdit::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) emit clicked(textCursor().position());
}

// ------------------------------------------------------------ the window

EventScriptData::EventScriptData(EditorState& state, QWidget* parent)
    : kit::VbForm("EventScriptData", parent), s_(state), ed_(state) {
  ed_.setHost(host_);
  build();
  setKeyPreview(true);
}

EventScriptData::~EventScriptData() {
  // The children outlive this part of the window: focus leaving a box while
  // they are torn down must reach no handler.
  for (QObject* c : findChildren<QObject*>()) QObject::disconnect(c, nullptr, this, nullptr);
}

void EventScriptData::build() {
  setWindowTitle(QStringLiteral("スクリプトデータ"));
  // One row below the help boxes holds the keys note: the grid and the help
  // boxes keep their places and sizes.
  setFixedSize(Px(11415), Px(10200 + kKeysNoteRow));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  QFont mono = kit::FormFont(QStringLiteral("ＭＳ ゴシック"), 9);
  mono.setStyleHint(QFont::Monospace);

  // Makes a button of the top row. x and w are in twips; the top edge and the height are the same
  // for all of them.
  auto button = [this](const char* name, const QString& caption, int x, int w) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(Px(x), 0, Px(w), Px(330));
    return b;
  };
  Command9 = button("Command9", QStringLiteral("入力支援 (F4)"), 120, 1215);
  Command7 = button("Command7", QStringLiteral("Memo (F2)"), 1380, 1095);
  Command3 = button("Command3", QStringLiteral("行挿入"), 2520, 735);
  Command6 = button("Command6", QStringLiteral("行削除"), 3300, 735);
  Command11 = button("Command11", QStringLiteral("削除"), 4080, 615);
  // A Wingdings glyph: the paste symbol it means.
  Command10 = button("Command10", kit::SymbolCaption(QStringLiteral("Wingdings"), QStringLiteral("4")), 4800, 375);
  Command10->setToolTip(QStringLiteral("クリップボードにコピーされたスクリプトデータを貼り付けます。"));
  Command8 = button("Command8", QStringLiteral("@"), 5220, 375);
  Command8->setToolTip(QStringLiteral("スクリプトデータをクリップボードへコピーします。"));
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(Px(5700), Px(60), Px(1455), Px(255));
  Command4 = button("Command4", QStringLiteral("Text"), 7200, 735);
  Command5 = button("Command5", QStringLiteral("Sound"), 7980, 735);
  Command2 = button("Command2", QStringLiteral("?"), 8760, 375);
  Command2->setToolTip(QStringLiteral("マニュアルを開きます。"));
  Command1 = button("Command1", QStringLiteral("OK"), 9840, 1455);

  for (int n = 0; n < kScriptLines; ++n) {
    const int y = Px(360 + 360 * (n % 25));
    const int left = n < 25 ? 0 : 5640;
    auto* l = new QLabel(QString::number(n), this);
    l->setObjectName(QStringLiteral("Label1_%1").arg(n));
    l->setGeometry(Px(120 + left), y, Px(255), Px(255));
    // Labels have no click signal; their presses are caught in eventFilter, which finds the line
    // number from the position in Label1.
    l->installEventFilter(this);
    Label1[size_t(n)] = l;
    auto* f = new ScriptBox(this);
    f->setObjectName(QStringLiteral("Text3_%1").arg(n));
    f->setGeometry(Px(360 + left), y, Px(2175), Px(270));
    Text3[size_t(n)] = f;
    connect(f, &QLineEdit::textChanged, this, [this, n](const QString& t) {
      // Text written by render() must not come back as an edit. For real typing the model takes
      // the text first, then the change rules run on it, then the result is drawn.
      if (mirroring_) return;
      ed_.lines[size_t(n)].func = ToSjis(t);
      Text3_Change(n);
      render();
    });
    connect(f, &kit::VbTextBox::gotFocus, this, [this, n] { runAction([=, this] { Text3_GotFocus(n); }); });
    connect(f, &ScriptBox::keyDown, this,
            [this, n](int k, int sh) { runAction([=, this] { Text3_KeyDown(n, k, sh); }); });
    connect(f, &ScriptBox::keyPress, this, [this, n](int c, const QString& t) {
      runAction([=, this] { Text3_KeyPress(n, c, ToSjis(t)); });
    });
    connect(f, &ScriptBox::mouseDown, this, [this, n](int b, double) {
      if (b == kLeft) runAction([=, this] { Text3_MouseDown(n); });
    });
    for (int k = 0; k < 4; ++k) {
      const int i = 4 * n + k;
      auto* a = new ScriptBox(this);
      a->setObjectName(QStringLiteral("Text1_%1").arg(i));
      a->setGeometry(Px(2640 + left + 720 * k), y, Px(735), Px(270));
      a->setFont(mono);
      Text1[size_t(i)] = a;
      connect(a, &QLineEdit::textChanged, this, [this, i](const QString& t) {
        if (mirroring_) return;
        arg(i).text = ToSjis(t);
        Text1_Change(i);
        render();
      });
      connect(a, &kit::VbTextBox::gotFocus, this, [this, i] { runAction([=, this] { Text1_GotFocus(i); }); });
      connect(a, &kit::VbTextBox::lostFocus, this, [this, i] { runAction([=, this] { Text1_LostFocus(i); }); });
      connect(a, &ScriptBox::keyDown, this,
              [this, i](int key, int sh) { runAction([=, this] { Text1_KeyDown(i, key, sh); }); });
      connect(a, &ScriptBox::keyPress, this, [this, i](int c, const QString& t) {
        runAction([=, this] { Text1_KeyPress(i, c, ToSjis(t)); });
      });
      connect(a, &ScriptBox::mouseDown, this, [this, i](int b, double x) {
        runAction([=, this] { Text1_MouseDown(i, b, x); });
      });
      connect(a, &ScriptBox::mouseMove, this, [this, i](int b, double x) {
        runAction([=, this] { Text1_MouseMove(i, b, x); });
      });
    }
  }

  auto help = [this](const char* name, int x, int y, int w, int h) {
    auto* t = new HelpBox(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(Px(x), Px(y), Px(w), Px(h));
    t->setReadOnly(true);
    return t;
  };
  Text2 = help("Text2", 120, 9360, 7935, 815);
  Text4 = help("Text4", 8160, 9360, 3135, 705);
  // The keys note stands under the help boxes and the memo hint that covers
  // them, flush right.
  Label3 = new QLabel(QStringLiteral("(CTRL+S) 上書き更新  (F9) プレビュー更新"), this);
  Label3->setObjectName("Label3");
  Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label3->setGeometry(Px(7200), Px(10200), Px(4095), Px(kKeysNoteRow - 15));
  kit::FitCaption(Label3);
  connect(Text2, &HelpBox::clicked, this, [this](int pos) {
    runAction([=, this] {
      // The model works in Shift-JIS bytes while the caret counts QString characters, so the text
      // left of the click is converted and measured. One kanji before the click counts as 2.
      ed_.ClickFunctionCandidates(ToSjis(Text2->toPlainText().left(pos)).size());
    });
  });
  connect(Text4, &HelpBox::clicked, this, [this](int pos) {
    runAction([=, this] {
      ed_.ClickVariableCandidates(ToSjis(Text4->toPlainText().left(pos)).size());
    });
  });

  Text5 = new QPlainTextEdit(this);
  Text5->setObjectName("Text5");
  Text5->setGeometry(Px(120), Px(360), Px(11175), Px(8925));
  Text5->setFont(kit::FormFont(QStringLiteral("ＭＳ 明朝"), 9));
  Text5->hide();
  connect(Text5, &QPlainTextEdit::textChanged, this, [this] {
    if (mirroring_) return;
    std::string t = ToSjis(Text5->toPlainText());
    // The memo is kept with CR LF line ends while the text box uses LF alone; render() makes the
    // opposite change before comparing and showing.
    ed_.memo = SjisReplaceAll(t, "\n", "\r\n");
  });
  Text6 = new QPlainTextEdit(this);
  Text6->setObjectName("Text6");
  Text6->setGeometry(Px(120), Px(9360), Px(11175), Px(825));
  Text6->setReadOnly(true);
  Text6->setPlainText(QStringLiteral(
      "メモで使用できる特殊文字について　　※メモには、タブ、「，」(半角カンマ)、「”」(半角ダブルクォーテーション)は使用できません。\n"
      "　　#【n(0-49)】:行の処理説明　　　　例)#0:0行目の処理説明など　　　※行挿入／行削除時には自動的に行番号が変更されます。\n"
      "　　【変数名】:変数の説明　　　　　　 例)i0:変数i0の説明など"));
  Text6->hide();

  // One set of lists serves all lines. They stay hidden until placeOver moves them onto a box, and
  // they keep the size given here.
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->resize(Px(2175), Combo1->sizeHint().height());
  Combo2 = new QComboBox(this);
  Combo2->setObjectName("Combo2");
  Combo2->setFont(mono);
  Combo2->resize(Px(975), Combo2->sizeHint().height());
  Combo3 = new QComboBox(this);
  Combo3->setObjectName("Combo3");
  Combo3->resize(Px(2895), Combo3->sizeHint().height());
  for (QComboBox* c : {Combo1, Combo2, Combo3}) c->hide();
  connect(Combo1, &QComboBox::currentIndexChanged, this, [this] {
    if (!mirroring_) runAction([this] { Combo1_Click(); });
  });
  connect(Combo2, &QComboBox::currentIndexChanged, this, [this] {
    if (!mirroring_) runAction([this] { Combo2_Click(); });
  });
  connect(Combo3, &QComboBox::currentIndexChanged, this, [this] {
    if (!mirroring_) runAction([this] { Combo3_Click(); });
  });

  connect(Command1, &QPushButton::clicked, this, [this] { onOk(); });
  connect(Command2, &QPushButton::clicked, this, [this] { onManual(); });
  connect(Command3, &QPushButton::clicked, this, [this] { lineAction([this] { ed_.InsertLine(); }); });
  connect(Command6, &QPushButton::clicked, this, [this] { lineAction([this] { ed_.DeleteLine(); }); });
  connect(Command11, &QPushButton::clicked, this, [this] { lineAction([this] { ed_.ClearLine(); }); });
  connect(Command8, &QPushButton::clicked, this, [this] {
    runAction([this] { ed_.CopyToClipboard(); });
  });
  connect(Command10, &QPushButton::clicked, this, [this] {
    runAction([this] { ed_.PasteFromClipboard(); });
  });
  connect(Command7, &QPushButton::clicked, this, [this] {
    runAction([this] { ed_.ToggleMemo(); });
    // runAction has already rendered, so the memo box is visible by the time it is given the
    // focus.
    if (ed_.memoShown) Text5->setFocus();
  });
  connect(Command9, &QPushButton::clicked, this, [this] { openNamed("ScriptSupport"); });
  connect(Command4, &QPushButton::clicked, this, [this] { openNamed("TextViewer"); });
  connect(Command5, &QPushButton::clicked, this, [this] { openNamed("SoundMusic"); });
}

// Takes over a freshly loaded script and drops what belonged to the previous one: the pending
// event box, the line mark and the remembered argument text. The lists must be filled before a row
// can be selected in them, hence the render in the middle.
void EventScriptData::load() {
  runAction([this] {
    ed_.Load();
    nEventBox = -1;
    nMarkedLine = 0;
    marked_.fill(false);
    vFocusArgText.clear();
    for (QComboBox* c : {Combo1, Combo2, Combo3}) c->hide();
    // The load's focus entry of function box 0.
    const int16_t row = ed_.LineFunctionRow(0);
    render();  // the lists first
    if (row >= 0) {
      mirroring_ = true;
      Combo1->setCurrentIndex(row);
      mirroring_ = false;
      placeOver(Combo1, Text3[0], Text3[0]->x());
    }
  });
  if (isVisible()) Text3[0]->setFocus();
}

// The path for user actions: change the model, then redraw everything from it. Calls may nest; the
// inner one simply renders earlier.
void EventScriptData::runAction(const std::function<void()>& f) {
  f();
  render();
}

void EventScriptData::lineAction(const std::function<void()>& f) {
  runAction(f);
  // The lines under the function list moved or changed: it shows the current
  // line's own function again, so choosing another entry reaches that line.
  const int16_t n = ed_.gFocusText;
  if (ed_.memoShown || n < 0 || n >= kScriptLines) return;
  mirroring_ = true;
  // A line without a known function has a negative row and shows entry 0 instead. The flag keeps
  // this from counting as a choice.
  Combo1->setCurrentIndex(std::max<int16_t>(0, ed_.LineFunctionRow(n)));
  mirroring_ = false;
}

// Copies the whole model into the widgets. mirroring_ is lowered at the end whatever it was
// before, so code that raises the flag itself must not call render() while it still depends on it.
void EventScriptData::render() {
  mirroring_ = true;
  auto fillList = [](QComboBox* c, const std::vector<std::string>& items) {
    // The list is rebuilt only when its entries differ, since clearing it loses the selection. The
    // old index is put back if it still fits, including -1 for no selection.
    bool same = c->count() == int(items.size());
    for (int k = 0; same && k < c->count(); ++k) same = c->itemText(k) == FromSjis(items[size_t(k)]);
    if (same) return;
    const int at = c->currentIndex();
    c->clear();
    for (const auto& t : items) c->addItem(FromSjis(t));
    if (at < c->count()) c->setCurrentIndex(at);
  };
  fillList(Combo1, ed_.funcList);
  fillList(Combo2, ed_.varList);
  fillList(Combo3, ed_.eventPicker);
  // The model's index wins over the widget's, so code that selects a variable has to store
  // combo2Index as well, as selectCombo does.
  if (ed_.combo2Index >= 0 && ed_.combo2Index < Combo2->count()) Combo2->setCurrentIndex(ed_.combo2Index);
  for (int n = 0; n < kScriptLines; ++n) renderLine(n);
  // Setting the same text again would reset caret and scroll position, so the read-only helps and
  // the memo are compared first.
  if (Text2->toPlainText() != FromSjis(ed_.helpText)) Text2->setPlainText(FromSjis(ed_.helpText));
  if (Text4->toPlainText() != FromSjis(ed_.argInfoText)) Text4->setPlainText(FromSjis(ed_.argInfoText));
  const QString memo = FromSjis(SjisReplaceAll(ed_.memo, "\r\n", "\n"));
  if (Text5->toPlainText() != memo) Text5->setPlainText(memo);
  // A pending request to select something in the memo, served once. The byte offset is turned into
  // a caret position by converting the text before it: with "ab\r\ncd" and offset 4, the prefix
  // becomes "ab\n" and the position 3. One character is selected whatever the length says.
  if (ed_.memoShown && ed_.memoSelLength > 0) {
    const int start = int(
        FromSjis(SjisReplaceAll(ed_.memo.substr(0, std::min(ed_.memoSelStart, ed_.memo.size())), "\r\n", "\n"))
            .size());
    QTextCursor c = Text5->textCursor();
    c.setPosition(start);
    c.setPosition(start + 1, QTextCursor::KeepAnchor);
    Text5->setTextCursor(c);
    Text5->setFocus();
    // Clears the request; otherwise each later render would pull the caret and the focus back
    // here.
    ed_.memoSelLength = 0;
  }
  Text5->setVisible(ed_.memoShown);
  Text6->setVisible(ed_.memoShown);
  Command7->setText(ed_.memoShown ? QStringLiteral("戻る (F2)") : QStringLiteral("Memo (F2)"));
  for (QPushButton* b : {Command9, Command3, Command6, Command11}) b->setEnabled(!ed_.memoShown);
  Command1->setEnabled(ed_.okEnabled);
  Command4->setEnabled(ed_.textButtonEnabled);
  Label2->setText(FromSjis(ed_.copySourceLabel));
  // The memo panel locks the grid against typing.
  for (auto* b : Text3) b->setReadOnly(ed_.memoShown);
  for (auto* b : Text1) b->setReadOnly(ed_.memoShown);
  for (QComboBox* c : {Combo1, Combo2, Combo3}) c->setEnabled(!ed_.memoShown);
  if (ed_.memoShown)
    for (QComboBox* c : {Combo1, Combo2, Combo3}) c->hide();
  // argTips describes the arguments of the focused line, so the tips go to that line's four boxes
  // and those of other lines stay as they were.
  const int16_t f = ed_.gFocusText;
  for (int k = 0; k < 4; ++k) {
    if (f >= 0 && f < kScriptLines)
      Text1[size_t(4 * f + k)]->setToolTip(FromSjis(ed_.argTips[size_t(k)]));
  }
  mirroring_ = false;
}

void EventScriptData::renderLine(int n) {
  const ScriptGridLine& l = ed_.lines[size_t(n)];
  ShowText(Text3[size_t(n)], FromSjis(l.func));
  SetTextColor(Text3[size_t(n)], ToQ(l.funcColor));
  Text3[size_t(n)]->setToolTip(FromSjis(l.tip));
  QLabel* label = Label1[size_t(n)];
  label->setToolTip(FromSjis(l.tip));
  QFont lf = label->font();
  if (lf.bold() != l.labelBold) {
    lf.setBold(l.labelBold);
    label->setFont(lf);
  }
  // The mark shows which line a line-number argument points to; markLine keeps the flags and this
  // turns them into colour.
  SetTextColor(label, marked_[size_t(n)] ? ToQ(kArgColorLine) : palette().color(QPalette::ButtonText));
  for (int k = 0; k < 4; ++k) {
    ScriptBox* b = Text1[size_t(4 * n + k)];
    const ArgBox& a = l.args[size_t(k)];
    ShowText(b, FromSjis(a.text));
    SetTextColor(b, ToQ(a.color));
    b->setVisible(a.shown);
  }
}

// Selects an entry as if the user had picked it. An index outside the list is ignored, and Qt
// sends no signal when the entry is already current, so the click handler does not run then.
void EventScriptData::selectCombo(QComboBox* combo, int index) {
  if (index < 0 || index >= combo->count()) return;
  // Stored before the signal goes out, because the handler may render, and render() would set the
  // list back to the old index.
  if (combo == Combo2) ed_.combo2Index = int16_t(index);
  combo->setCurrentIndex(index);  // the click rule runs when it changes
}

// The list is a sibling of the boxes, so it has to be raised to cover the one it stands in for.
// leftPx is separate because the event list does not line up with its own box.
void EventScriptData::placeOver(QWidget* w, QWidget* box, int leftPx) {
  w->move(leftPx, box->y());
  w->show();
  w->raise();
}

// Sets a function by code with the same steps as typing. The box itself is written by render()
// under mirroring_, so the change rules run once and not twice.
void EventScriptData::setFunctionText(int n, const std::string& sjis) {
  if (n < 0 || n >= kScriptLines || ed_.lines[size_t(n)].func == sjis) return;
  ed_.lines[size_t(n)].func = sjis;
  Text3_Change(n);
  render();
}

// Like setFunctionText, for an argument. Equal text stops here, so a handler that writes back an
// already normalised value causes no further change.
void EventScriptData::setArgText(int i, const std::string& sjis) {
  if (i < 0 || i >= kScriptLines * 4 || arg(i).text == sjis) return;
  arg(i).text = sjis;
  Text1_Change(i);
  render();
}

// ------------------------------------------------------------ function boxes

void EventScriptData::Text3_Change(int n) {
  ed_.FunctionBoxChanged(n);
  const int16_t row = ed_.LineFunctionRow(n);
  // When typing completes a known function on the focused line, the list is laid over the box
  // showing that row. It is set quietly because the name is already in the model and
  // ChooseFunction must not run.
  if (n == ed_.gFocusText && row >= 0 && !ed_.memoShown) {
    mirroring_ = true;
    Combo1->setCurrentIndex(row);
    mirroring_ = false;
    placeOver(Combo1, Text3[size_t(n)], Text3[size_t(n)]->x());
  }
}

void EventScriptData::Text3_GotFocus(int n) {
  if (ed_.memoShown) return;
  placeOver(Combo1, Text3[size_t(n)], Text3[size_t(n)]->x());
  // Combo1_Click passes on just a row, so the line has to be recorded before selectCombo can
  // trigger it.
  ed_.gFocusText = int16_t(n);
  Combo2->hide();
  Combo3->hide();
  ed_.argInfoText.clear();
  const int16_t row = ed_.LineFunctionRow(n);
  if (row >= 0) {
    selectCombo(Combo1, row);
  } else {
    Combo1->hide();
    // Code 0 with no text adds nothing, so this lists the candidates for what the box already
    // holds. An empty box gives an empty list.
    Text3_KeyPress(n, 0, std::string());
  }
}

void EventScriptData::Text3_MouseDown(int n) {
  // Opens the list on an empty box, even one that already has the focus and so gets no focus
  // event. A box with text keeps its caret for editing.
  if (ed_.memoShown || !ed_.lines[size_t(n)].func.empty()) return;
  placeOver(Combo1, Text3[size_t(n)], Text3[size_t(n)]->x());
  ed_.gFocusText = int16_t(n);
  Combo2->hide();
  Combo3->hide();
  ed_.argInfoText.clear();
  selectCombo(Combo1, 0);
}

// Appends to the help text, so callers clear it first. The prefix is compared by bytes and with
// case; an empty prefix lists nothing rather than the whole table.
void EventScriptData::listFunctionCandidates(const std::string& prefix) {
  if (prefix.empty()) return;
  for (const auto& row : s_.gFuncTable)
    if (Head(row.name, prefix.size()) == prefix) ed_.helpText += row.name + kSep;
}

// Works on the candidate list in the help text: Enter takes the first name, Down drops it so the
// next moves up, and Up rebuilds the list. Arrow keys carry no text, so no key press follows to
// rebuild the list that Down has shortened.
void EventScriptData::Text3_KeyDown(int n, int keyCode, int) {
  Combo1->hide();
  std::string& list = ed_.helpText;
  if (keyCode == kit::kKeyReturn) {
    if (SjisContains(list, kSep)) setFunctionText(n, FirstCandidate(list));
  } else if (keyCode == kKeyDown) {
    DropFirstCandidate(list);
  } else if (keyCode == kKeyUp) {
    list.clear();
    listFunctionCandidates(TrimBlanks(ed_.lines[size_t(n)].func));
  }
}

void EventScriptData::Text3_KeyPress(int n, int code, const std::string& typedSjis) {
  ed_.helpText.clear();
  std::string t = ed_.lines[size_t(n)].func;
  // Enter (13) and Backspace (8) arrive with a text too, but add nothing to the prefix. The box
  // has not handled the key yet, so after Backspace the list still matches the text before the
  // deletion.
  if (code >= 32) t += typedSjis;
  // Typed text is lower-cased; the table's names are compared as stored.
  listFunctionCandidates(SjisLower(TrimBlanks(t)));
}

void EventScriptData::Combo1_Click() {
  const int row = Combo1->currentIndex();
  if (row < 0) return;
  ed_.ChooseFunction(int16_t(row));
  Combo2->hide();
  Combo3->hide();
}

// ------------------------------------------------------------ argument boxes

std::string EventScriptData::eventLine(int i) const {
  // arg() has no const form; the box is just read here.
  const double v = Val(const_cast<EventScriptData*>(this)->arg(i).text);
  const int64_t count = int64_t(s_.gListLines.size());
  const int64_t at = RoundHalfEven64(v);
  // Both the value and its rounded form are checked. With 10 events, 9.6 is below 10 but rounds to
  // 10 and falls through to the out-of-range text; 0 gives the "not specified" text.
  if (v > 0 && v < double(count) && at < count) return s_.gListLines[size_t(at)];
  if (v != 0) return Sjis("範囲外のイベントを参照しています！");
  return Sjis("□0) (イベント未指定)");
}

// The same slot indexes the variable list and the variable table, so it must lie within both. The
// result joins the table's type and description with the memo's own note on that variable.
std::string EventScriptData::variableHelp(int slot) const {
  if (slot < 0 || size_t(slot) >= ed_.varList.size() || size_t(slot) >= s_.gValTable.size())
    return std::string();
  const std::string& entry = ed_.varList[size_t(slot)];
  const ScriptVariableDef& row = s_.gValTable[size_t(slot)];
  return Sjis("【") + entry + Sjis("】") + "(" + row.type + ")" + row.description + "\r\n" +
         ed_.getMemoDescription(entry);
}

void EventScriptData::markLine(int i, bool zeroWhenOut) {
  if (!(arg(i).color == kArgColorLine)) return;
  if (nMarkedLine >= 0 && nMarkedLine < kScriptLines) marked_[size_t(nMarkedLine)] = false;
  const double v = Val(arg(i).text);
  if (v >= 0 && v <= kLastScriptLine) {
    const int m = int(std::clamp<int64_t>(RoundHalfEven64(v), 0, kLastScriptLine));
    marked_[size_t(m)] = true;
    nMarkedLine = int16_t(m);
  } else if (zeroWhenOut) {
    nMarkedLine = 0;
  }
}

void EventScriptData::Text1_GotFocus(int i) {
  if (ed_.bUpdating || ed_.memoShown) return;
  const int n = i / 4, k = i % 4;
  ed_.bArgFocus = true;
  ed_.nFocusArg = int16_t(i);
  // Remembered so that Text1_Change can tell a real edit from text that equals what was there when
  // the focus came.
  vFocusArgText = arg(i).text;
  Text1[size_t(i)]->selectAll();
  // Has to run before the rules below: it makes this line current, hides the other two lists and
  // clears the argument help, which would undo what they set up.
  Text3_GotFocus(n);
  const int16_t row = ed_.LineFunctionRow(n);
  if (row < 0) return;
  ed_.showFunctionHelp(row);
  // No box may receive a variable until the letter is known; a value left from the previous box
  // would let the list write there.
  ed_.nVarBox = -1;
  const std::string letter = ed_.ArgLetter(n, k);
  if (letter == "i" || letter == "f" || letter == "s") {
    Combo2->hide();
    Combo3->hide();
    ed_.argInfoText.clear();
  } else if (letter == "e") {
    Combo2->hide();
    Combo3->hide();
    ed_.argInfoText = eventLine(i);
  } else if (letter == "v") {
    placeOver(Combo2, Text1[size_t(i)], Text1[size_t(i)]->x());
    // Together with the list being visible, this lets Combo2_Click write to this box, so both come
    // before selectCombo.
    ed_.nVarBox = int16_t(i);
    Combo3->hide();
    const int16_t c = findListIndex(ed_.varList, arg(i).text, &s_.gValTable);
    if (c >= 0) {
      selectCombo(Combo2, c);
      ed_.argInfoText = variableHelp(c);
    } else {
      // An unknown name falls back to entry 0. If that changes the selection, Combo2_Click writes
      // the entry into the box and sets its help, which is why the help is cleared afterwards.
      selectCombo(Combo2, 0);
      ed_.argInfoText.clear();
    }
  }
  markLine(i, false);
}

void EventScriptData::Text1_Change(int i) {
  if (ed_.bUpdating) return;
  const int n = i / 4;
  if (ed_.LineFunctionRow(n) < 0) return;
  if (ed_.ArgLetter(n, i % 4) == "e") ed_.argInfoText = eventLine(i);
  // The bold line number shows that an argument was changed since it got the focus; emptying the
  // box does not set it.
  if (!arg(i).text.empty() && arg(i).text != vFocusArgText) ed_.lines[size_t(n)].labelBold = true;
  markLine(i, true);
}

// Tidies the text on leaving: numeric and event arguments are rewritten as plain numbers, and
// variables must match a list entry.
void EventScriptData::Text1_LostFocus(int i) {
  if (ed_.bUpdating) return;
  ed_.bArgFocus = false;
  const int n = i / 4;
  if (ed_.LineFunctionRow(n) < 0) return;
  const std::string letter = ed_.ArgLetter(n, i % 4);
  if (letter == "i" || letter == "f" || letter == "s" || letter == "e") {
    setArgText(i, FormatNumber(Val(arg(i).text)));
  } else if (letter == "v") {
    const int16_t c = findListIndex(ed_.varList, arg(i).text, &s_.gValTable);
    // Entry 0 counts as no variable, the same as a name that is not found, and the box is emptied.
    if (c <= 0) {
      setArgText(i, std::string());
      selectCombo(Combo2, 0);
    } else {
      // Going through entry 0 forces a change of index, so Combo2_Click runs and writes the listed
      // spelling even when the list already stood at c.
      selectCombo(Combo2, 0);
      selectCombo(Combo2, c);
    }
  }
  markLine(i, false);
}

void EventScriptData::Combo2_Click() {
  const int c = Combo2->currentIndex();
  ed_.combo2Index = int16_t(std::max(c, 0));
  // The index is stored in any case, but a box is written only while the list is shown over a
  // variable argument.
  if (ed_.nVarBox < 0 || Combo2->isHidden() || c < 0 || size_t(c) >= ed_.varList.size()) return;
  setArgText(ed_.nVarBox, ed_.varList[size_t(c)]);
  ed_.argInfoText = variableHelp(c);
}

// Notes the start of a possible drag, then repeats the focus rules if this box is the current one.
// A left press on an event argument also opens the event list.
void EventScriptData::Text1_MouseDown(int i, int button, double xTwips) {
  if (button == kLeft) {
    nDragX = RoundHalfEven32(xTwips);
    bDragging = false;
    sDragText = arg(i).text;
  }
  if (ed_.bUpdating || i != ed_.nFocusArg) return;
  Text1_GotFocus(i);
  const int n = i / 4;
  if (ed_.LineFunctionRow(n) < 0 || button != kLeft) return;
  if (ed_.ArgLetter(n, i % 4) != "e") return;
  // The list is wider than an argument box, so it starts at the line's first argument column: 2640
  // twips, or 5640 + 2640 = 8280 in the right half.
  placeOver(Combo3, Text1[size_t(i)], Px(n < 25 ? 2640 : 8280));
  // Stays -1 while the current event is preselected, so that Combo3_Click does not take this for a
  // choice and close the list. The box is named at the end.
  nEventBox = -1;
  const double v = Val(arg(i).text);
  const int32_t count = int32_t(ed_.nEventPickerIndex.size());
  if (v >= 0 && v <= count - 1) {
    const int64_t e = std::clamp<int64_t>(RoundHalfEven64(v), 0, count - 1);
    // The picker has its own order of entries, so the event number is translated to its position
    // there.
    selectCombo(Combo3, ed_.nEventPickerIndex[size_t(e)]);
  }
  nEventBox = int16_t(i);
}

void EventScriptData::Combo3_Click() {
  const int c = Combo3->currentIndex();
  if (nEventBox < 0 || c < 0 || size_t(c) >= ed_.eventPicker.size()) return;
  // Cuts the event number out of the entry. In "□12) name" the mark takes two Shift-JIS bytes, the
  // bracket is at byte 4, and the number is "12".
  const std::string& entry = ed_.eventPicker[size_t(c)];
  // The entry begins with a one-character mark.
  size_t from = entry.empty() ? 0 : (host::IsDBCSLeadByte(uint8_t(entry[0])) ? 2 : 1);
  from = std::min(from, entry.size());
  const size_t close = entry.find(')', from);
  const std::string id = entry.substr(from, close == std::string::npos ? std::string::npos : close - from);
  // Kept in a local because nEventBox is reset before the text is written, which closes the choice
  // first.
  const int16_t box = nEventBox;
  Combo3->hide();
  nEventBox = -1;
  setArgText(box, id);
}

// Appends matching variable names to the argument help, which callers clear first. Names are
// lower-cased for the comparison, so the prefix must come in lower case.
void EventScriptData::listVariableCandidates(const std::string& prefix) {
  if (prefix.empty()) return;
  for (const auto& row : s_.gValTable)
    if (SjisLower(Head(row.name, prefix.size())) == prefix) ed_.argInfoText += row.name + kSep;
}

void EventScriptData::Text1_KeyDown(int i, int keyCode, int shift) {
  if (!Combo2->isHidden()) {
    Combo2->hide();
    // The first key on a box covered by the variable list hides the list and empties the box, so
    // typing starts afresh. F2, which switches the memo, and keys pressed with Shift keep the
    // text.
    if (keyCode != kKeyF2 && !(shift & kit::kShiftMask)) setArgText(i, std::string());
  }
  if (!Combo3->isHidden()) Combo3->hide();
  // The candidate keys below apply to variable arguments; for others the help text holds no list
  // of names.
  if (ed_.nVarBox < 0) return;
  std::string& list = ed_.argInfoText;
  if (keyCode == kit::kKeyReturn) {
    if (SjisContains(list, kSep)) setArgText(i, FirstCandidate(list));
  } else if (keyCode == kKeyDown) {
    DropFirstCandidate(list);
  } else if (keyCode == kKeyUp) {
    list.clear();
    listVariableCandidates(SjisLower(TrimBlanks(arg(i).text)));
  }
}

void EventScriptData::Text1_KeyPress(int i, int, const std::string& typedSjis) {
  ed_.argInfoText.clear();
  // The typed text is added here because the box receives it after this handler.
  listVariableCandidates(SjisLower(TrimBlanks(arg(i).text + typedSjis)));
}

void EventScriptData::Text1_MouseMove(int i, int buttons, double xTwips) {
  if (!(buttons & kLeft)) return;
  // A drag starts after more than 600 twips, so a plain click does not alter the value. The origin
  // then moves to the current position, and the value starts to change from there without a jump.
  if (std::fabs(xTwips - nDragX) > 600) {
    if (!bDragging) {
      nDragX = RoundHalfEven32(xTwips);
      bDragging = true;
    }
  } else if (!bDragging) {
    return;
  }
  // The value is worked out from the text at the press and the whole distance, not from the last
  // step, so rounding does not add up. Starting at 10, 90 twips to the right give 10 + 90 / 45 =
  // 12.
  const double d = xTwips - nDragX;
  const double s = Val(sDragText);
  const Rgb color = arg(i).color;
  const int n = i / 4;
  auto whole = [&] { return FormatNumber(double(RoundHalfEven64(s + d / 45))); };
  if (color == kArgColorLine) {
    const int64_t v = std::clamp<int64_t>(RoundHalfEven64(s + d / 45), 0, kLastScriptLine);
    setArgText(i, std::to_string(v));
  } else if (color == kArgColorInt) {
    setArgText(i, whole());
  } else if (color == kArgColorReal) {
    const int16_t row = ed_.LineFunctionRow(n);
    // "f" means steps of a tenth, one for each 45 twips. For the listed functions the type of the
    // variable in the line's first argument decides, and an argument that names none gives whole
    // steps.
    std::string step = "f";
    if (StepsByVariable(row)) {
      step.clear();
      if (ed_.ArgLetter(n, 0) == "v") {
        const int32_t slot = scriptArgFromText(arg(4 * n).text, "v", ed_.ArgContext());
        if (slot >= 0 && size_t(slot) < s_.gValTable.size()) step = s_.gValTable[size_t(slot)].type;
      }
    }
    setArgText(i, step == "f" ? FormatOneDecimal(s + d / 450) : whole());
  }
}

// ------------------------------------------------------------ window keys

bool EventScriptData::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) {
    auto it = std::find(Label1.begin(), Label1.end(), watched);
    if (it != Label1.end()) {
      auto* m = static_cast<QMouseEvent*>(e);
      const int b = m->button() == Qt::LeftButton ? kLeft : m->button() == Qt::RightButton ? kRight : kMiddle;
      const int n = int(it - Label1.begin());
      runAction([&] { ed_.LabelMouseDown(n, b, kit::VbShiftMask(m->modifiers())); });
      // The press is used up here and goes no further to the label.
      return true;
    }
  }
  return kit::VbForm::eventFilter(watched, e);
}

bool EventScriptData::formKeyDown(int keyCode, int shift) {
  if (keyCode == kKeyF4) {
    // The button is disabled while the memo is shown, so the key has no effect then either.
    if (Command9->isEnabled()) Command9->click();
    return false;
  }
  const bool memoWasShown = ed_.memoShown;
  if (keyCode == kit::kKeyF1) {
    onManual();
    return false;
  }
  const auto keyAction = [&] {
    ed_.KeyDown(keyCode, shift);
  };
  constexpr int kKeyDelete = 46;  // clears the current line's function
  if (keyCode == kKeyDelete) lineAction(keyAction);
  else runAction(keyAction);
  // Applies only when this key has just opened the memo. The remembered caret is a byte offset in
  // the CR LF text and is converted as in render(); it is capped at the memo's length.
  if (ed_.memoShown && !memoWasShown) {
    Text5->setFocus();
    QTextCursor c = Text5->textCursor();
    c.setPosition(FromSjis(SjisReplaceAll(ed_.memo.substr(0, std::min(ed_.memoCaret, ed_.memo.size())),
                                          "\r\n", "\n"))
                      .size());
    Text5->setTextCursor(c);
  }
  return false;
}

void EventScriptData::onOk() {
  bool ok = false;
  runAction([&] { ok = ed_.saveScriptData(); });
  // If saving fails the window stays open, and the render above has already shown what the attempt
  // changed in the model.
  if (ok) closeByCode();
}

void EventScriptData::onManual() { ed_.PressManual(); }

void EventScriptData::openNamed(const QString& name) {
  auto it = kit::WindowOpeners().find(name);
  // A name that is not registered, or one with an empty opener, does nothing.
  if (it == kit::WindowOpeners().end() || !it->second) return;
  it->second(this);
  // Picks up what the opened window changed in the shared state before the opener returned.
  render();
}

}  // namespace editor::script
