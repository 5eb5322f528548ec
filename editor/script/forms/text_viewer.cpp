/*
 * Lays out the message text window and passes its input to the MessageTextEditor it owns, which
 * holds the messages; the widgets only mirror that state. A widget's handler calls ed_, and where
 * the shown message or the range may have changed, render() copies the state back. mirroring_ is
 * set while the code itself fills widgets, so that their change signals are not taken for input.
 * The box works in Unicode with plain line feeds and the editor in Shift-JIS bytes with CR LF, so
 * text and positions are converted between the two. load() has to succeed before the window is
 * used.
 */
#include "editor/script/forms/text_viewer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <algorithm>

#include "editor/kit/services.h"
#include "editor/script/sjis_text.h"
#include "host/core/msgbox.h"

namespace editor::script {
namespace {

// 15 twips make a pixel, as at 96 dpi; the division drops the remainder, so 8130 gives 542.
constexpr int Px(int twips) { return twips / 15; }
constexpr int kKeyLeft = 0x25, kKeyRight = 0x27, kKeyF4 = 0x73;

// Messages keep CR LF line breaks; the text box shows plain line feeds.
QString Shown(const std::string& sjis) { return kit::FromSjis(SjisReplaceAll(sjis, "\r\n", "\n")); }
// The counterpart of Shown. Each line feed takes two bytes here: in "あ", a line feed and "b",
// character position 2 lies at byte 4.
std::string Stored(const QString& text) { return SjisReplaceAll(kit::ToSjis(text), "\n", "\r\n"); }
// Byte offset in the stored form of a character position in the box.
size_t StoredOffset(const QString& text, int pos) { return Stored(text.left(pos)).size(); }

}  // namespace

TextViewer::TextViewer(EditorState& state, QWidget* parent)
    : kit::VbForm("TextViewer", parent), ed_(state) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(Px(8130), Px(8535));
  setKeyPreview(true);
  auto label = [this](const char* name, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(Px(x), Px(y), Px(w), Px(255));
    return l;
  };
  Label1 = label("Label1", QStringLiteral("ID:"), 120, 30, 375);
  Label2 = label("Label2", QStringLiteral("0"), 480, 30, 735);
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  // A QLabel has no click signal, so the press is caught in eventFilter.
  Label2->installEventFilter(this);
  Text1 = new ScriptBox(this);
  Text1->setObjectName("Text1");
  Text1->setGeometry(Px(480), 0, Px(495), Px(270));
  Text1->hide();
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName("HScroll1");
  HScroll1->setGeometry(Px(1080), 0, Px(975), Px(255));
  HScroll1->setRange(0, 1);
  HScroll1->setPageStep(10);
  Label3 = label("Label3", QStringLiteral("【㌻】改頁　【〓】停止"), 2100, 60, 1455);
  QFont small = Label3->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  Label3->setFont(small);
  Label3->setToolTip(QStringLiteral("㌻は「ぺーじ」を、〓は「げた」を変換すると入力できます。"));
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setGeometry(Px(3600), 0, Px(2175), Px(300));
  Command2 = new QPushButton(QStringLiteral("入力 (F4)"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(Px(5880), 0, Px(975), Px(300));
  Command2->setToolTip(QStringLiteral("選択した特殊文字を挿入します。"));
  Command1 = new QPushButton(QStringLiteral("上書き保存"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(Px(6960), 0, Px(1095), Px(300));
  Command1->setToolTip(QStringLiteral("変更を保存します。(Ctrl+S)"));
  RichTextBox1 = new QPlainTextEdit(this);
  RichTextBox1->setObjectName("RichTextBox1");
  RichTextBox1->setGeometry(Px(120), Px(360), Px(4455), Px(2775));

  // Reaching the last message makes the editor append a slot, so render() has to follow to widen
  // the bar.
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    if (mirroring_) return;
    ed_.Navigate(v);
    render();
  });
  // render() is left out here, since replacing the box's text could move the caret during typing.
  // Both calls act on the current message.
  connect(RichTextBox1, &QPlainTextEdit::textChanged, this, [this] {
    if (mirroring_) return;
    const QString typed = RichTextBox1->toPlainText();
    ed_.SetText(Stored(typed));
    ed_.NoteTyped(typed.toStdString());
  });
  connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int at) {
    if (mirroring_) return;
    ed_.selectedCode = at;
    Combo1->setToolTip(Combo1->currentText());
  });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  // Each keystroke navigates: typing 12 goes to message 1 and then to 12, if both exist.
  connect(Text1, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (mirroring_) return;
    ed_.IdBoxChanged(kit::ToSjis(t));
    render();
  });
  connect(Text1, &kit::VbTextBox::gotFocus, this, [this] { Text1->selectAll(); });
  connect(Text1, &kit::VbTextBox::lostFocus, this, [this] { Text1->hide(); });
  // The ID has already taken effect during typing, so both keys only hide the box; Escape does not
  // go back.
  connect(Text1, &ScriptBox::keyDown, this, [this](int key, int) {
    if (key == kit::kKeyReturn || key == kit::kKeyEscape) {
      Text1->hide();
      RichTextBox1->setFocus();
    }
  });
}

// The child widgets are destroyed by the base class, after ed_ and mirroring_ are gone. A late
// focus or change signal would otherwise run handlers that use them.
TextViewer::~TextViewer() {
  for (QObject* c : findChildren<QObject*>()) QObject::disconnect(c, nullptr, this, nullptr);
}

bool TextViewer::load() {
  // Clearing and filling the list changes its index, which would otherwise be written to
  // selectedCode.
  mirroring_ = true;
  Combo1->clear();
  for (const auto& c : MessageCodeList()) Combo1->addItem(kit::FromSjis(c.entry));
  mirroring_ = false;
  const auto result = ed_.Load();
  // NewFile goes on like Loaded, with two empty messages to edit.
  if (result == MessageTextEditor::LoadResult::Failed || result == MessageTextEditor::LoadResult::NoRow) {
    discard();
    return false;
  }
  setWindowTitle(kit::FromSjis(ed_.caption));
  render();
  // The list's own selection of entry 1 names it in the tool tip.
  Combo1->setToolTip(Combo1->currentText());
  return true;
}

void TextViewer::render() {
  mirroring_ = true;
  // setValue clamps to the bar's range, so the maximum has to be up to date first.
  HScroll1->setMaximum(ed_.maximum);
  HScroll1->setValue(ed_.current);
  Label2->setText(QString::number(ed_.current));
  const QString shown = Shown(ed_.text);
  // setPlainText resets the caret and the undo history, so an unchanged text is left alone.
  if (RichTextBox1->toPlainText() != shown) RichTextBox1->setPlainText(shown);
  if (ed_.selectedCode >= 0 && ed_.selectedCode < Combo1->count()) Combo1->setCurrentIndex(ed_.selectedCode);
  mirroring_ = false;
}

void TextViewer::Command1_Click() {
  // Typed characters the file cannot hold are named before they become "?".
  const std::string question = ed_.LostCharactersQuestion();
  // Any answer but OK leaves the file unwritten and the noted characters in place.
  if (!question.empty() &&
      kit::Message(QString::fromStdString(question), host::MB_OKCANCEL | host::MB_ICONEXCLAMATION) != host::IDOK)
    return;
  ed_.Save();
}

// The editor counts in stored bytes, so both ends of the selection are converted before
// subtracting. Without a selection the length is 0 and the code goes in at the caret.
void TextViewer::Command2_Click() {
  const QTextCursor c = RichTextBox1->textCursor();
  const QString text = RichTextBox1->toPlainText();
  const size_t start = StoredOffset(text, c.selectionStart());
  const size_t length = StoredOffset(text, c.selectionEnd()) - start;
  const size_t caret = ed_.InsertCode(start, length);
  render();
  QTextCursor at = RichTextBox1->textCursor();
  // render() may have reset the caret, so it is placed from the returned byte offset, turned back
  // into a character position. The clamp keeps substr within the text.
  at.setPosition(int(Shown(ed_.text.substr(0, std::min(caret, ed_.text.size()))).size()));
  RichTextBox1->setTextCursor(at);
  RichTextBox1->setFocus();
}

void TextViewer::openIdBox() {
  mirroring_ = true;
  Text1->setText(QString::number(ed_.current));
  mirroring_ = false;
  Text1->show();
  Text1->raise();
  Text1->setFocus();
  // With the old ID selected, the first digit typed replaces it.
  Text1->selectAll();
}

bool TextViewer::formKeyDown(int keyCode, int shift) {
  if (keyCode == kit::kKeyS && (shift & kit::kCtrlMask)) {
    Command1->click();
  } else if (shift & kit::kAltMask && (keyCode == kKeyLeft || keyCode == kKeyRight)) {
    ed_.Step(keyCode == kKeyLeft ? -1 : 1);
    render();
  } else if (keyCode == kit::kKeyF1) {
    // Opened through the desktop service: no command line is built.
    const QString page = kit::FromSjis(State().gAppFolder) +
                         QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_11.html#i4-11");
    if (!kit::Services().openHelp(page))
      kit::Message(QStringLiteral("ヘルプファイルが開けませんでした｡ "),
                   host::MB_OK | host::MB_ICONEXCLAMATION);
  } else if (keyCode == kKeyF4) {
    Command2->click();
  } else if (keyCode == kit::kKeyEscape) {
    openIdBox();
  }
  return false;
}

void TextViewer::resizeEvent(QResizeEvent* e) {
  kit::VbForm::resizeEvent(e);
  // At a height of 60 pixels or less the box keeps its last size.
  if (isMinimized() || height() * 15 <= 900) return;
  // The box starts at 8, 24, so taking off 24 and 57 pixels leaves 16 to its right and 33 below: a
  // window of 542 by 569 gives a box of 518 by 512.
  RichTextBox1->resize(std::max(0, width() - Px(360)), std::max(0, height() - Px(855)));
}

bool TextViewer::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Label2 && e->type() == QEvent::MouseButtonPress) {
    openIdBox();
    return true;
  }
  return kit::VbForm::eventFilter(watched, e);
}

}  // namespace editor::script
