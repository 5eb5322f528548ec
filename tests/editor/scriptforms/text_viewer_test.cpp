/*
 * Drives the message window by key presses, clicks and widget calls, then judges it by its
 * widgets, the message boxes it raised and the bytes it saved. The fixture points the current
 * scene's row at msg.txt in a temporary work folder. A test writes that file before opening the
 * window, because the messages are read as the window opens. In the file a message ends at "%%";
 * in the window it is one slot, with an empty slot behind the last.
 */
#include "editor/script/forms/text_viewer.h"

#include <cerrno>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "editor/kit/window_registry.h"
#include "host/core/error_text.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using editor::script::TextViewer;

class MessageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals(1024 * 15, 768 * 15);
    editor::kit::SetServices(&services);
    auto& s = editor::State();
    s.gWorkFolder = work.path().toStdString();
    s.gNowScene = 2;
    s.gSceneRows = {editor::SceneRow{}, editor::SceneRow{1, 700, ".\\other.txt"},
                    editor::SceneRow{2, 700, ".\\msg.txt"}};
    path = work.filePath("msg.txt");
  }
  void TearDown() override {
    // The window is destroyed while the services it was opened with are still set.
    w.reset();
    editor::kit::SetServices(nullptr);
  }
  void Write(const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray Read() {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  void Open() {
    w = std::make_unique<editor::script::TextViewer>();
    ASSERT_TRUE(w->load());
    w->show();
    // Key sends to the focus widget, and there may be none until the window is active, so Open
    // waits for that.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void Key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), k, m);
  }

  apptest::FakeServices services;
  QTemporaryDir work;
  QString path;
  std::unique_ptr<editor::script::TextViewer> w;
};

TEST_F(MessageWindow, OpensStepsAndSaves) {
  // No separator follows "tail", so it is no message: slots 0 and 1 are filled, slot 2 is the
  // empty one, and the maximum is 2. The save below drops the tail.
  Write("A%%B%pC%%tail");
  Open();
  EXPECT_EQ(w->windowTitle(), ".\\msg.txt - TextViewer");
  EXPECT_EQ(w->RichTextBox1->toPlainText(), "A");
  EXPECT_EQ(w->HScroll1->maximum(), 2);
  EXPECT_EQ(w->Combo1->currentIndex(), 1);
  EXPECT_EQ(w->Combo1->toolTip(), QStringLiteral("入力待ち停止 〓"));
  w->RichTextBox1->setFocus();
  Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(w->Label2->text(), "1");
  EXPECT_EQ(w->RichTextBox1->toPlainText(), QStringLiteral("B㌻C"));
  // Onto the empty last slot: a further slot opens behind it.
  Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(w->HScroll1->maximum(), 3);
  w->RichTextBox1->setPlainText("x\ny");
  // F4 inserts the chosen code at the caret.
  QTextCursor c = w->RichTextBox1->textCursor();
  c.setPosition(1);
  w->RichTextBox1->setTextCursor(c);
  Key(Qt::Key_F4);
  EXPECT_EQ(w->RichTextBox1->toPlainText(), QStringLiteral("x〓\ny"));
  Key(Qt::Key_S, Qt::ControlModifier);
  // On the way out 〓 becomes %s and the line break \r\n, each message gets its %% and the file a
  // final \r\n. The empty slot 3 is not written.
  EXPECT_EQ(Read(), "A%%B%pC%%x%s\r\ny%%\r\n");
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(MessageWindow, BadBytesAreNamedKeptAndNeverMergeMessages) {
  // Message 1 ends in a stray lead byte before its separator; message 3
  // holds a byte no character starts with; message 2 is plain.
  const QByteArray file("A%%B\x81%%C%%D\xFF" "E%%F%%\r\n", 20);
  Write(file);
  Open();
  EXPECT_EQ(w->HScroll1->maximum(), 5) << "five messages, then the empty slot";
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_TRUE(services.boxes[0].text.contains(QStringLiteral(": 1, 3\r\n"))) << services.boxes[0].text.toStdString();
  w->RichTextBox1->setFocus();
  for (int k = 0; k < 4; ++k) Key(Qt::Key_Right, Qt::AltModifier);  // shown, not edited
  EXPECT_EQ(w->Label2->text(), "4");
  EXPECT_EQ(w->RichTextBox1->toPlainText(), "F");
  w->RichTextBox1->setPlainText("G");  // one message edited
  Key(Qt::Key_S, Qt::ControlModifier);
  QByteArray want = file;
  want.replace("F%%", "G%%");
  EXPECT_EQ(Read(), want);
}

// Typed characters the file cannot hold are named before the save, which
// can then be cancelled; OK saves them as "?" and asks no more.
TEST_F(MessageWindow, CharactersWithoutAShiftJisFormAreNamedBeforeTheSave) {
  Write("A%%B%%\r\n");
  Open();
  w->RichTextBox1->setFocus();
  w->RichTextBox1->insertPlainText(QStringLiteral("x😀ä"));  // typed before the "A"
  Key(Qt::Key_Right, Qt::AltModifier);
  w->RichTextBox1->setPlainText(QStringLiteral("€と😀"));
  Key(Qt::Key_Right, Qt::AltModifier);
  w->RichTextBox1->setPlainText(QStringLiteral("全角だけ？"));  // converts whole: named nowhere

  services.answers = {host::IDCANCEL};
  Key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(services.boxes.size(), 1u);
  const QString box = services.takeBoxes()[0];
  // Characters come in order of first appearance and once each: 😀 stands in messages 0 and 1 but
  // is listed once. Message 2 is not named because its full-width ？ is a real character, not a
  // substitute.
  EXPECT_TRUE(box.contains(QStringLiteral(": 😀 ä €（メッセージ 0, 1）"))) << box.toStdString();
  EXPECT_EQ(Read(), "A%%B%%\r\n") << "cancelled: nothing written";

  services.answers = {host::IDOK};
  w->Command1->click();
  EXPECT_EQ(services.takeBoxes().size(), 1u);
  EXPECT_EQ(Read(), QByteArray("x??A%%?\x82\xc6?%%") + QByteArray("\x91\x53\x8a\x70\x82\xbe\x82\xaf\x81\x48%%\r\n"));
  w->Command1->click();
  EXPECT_TRUE(services.boxes.empty()) << "what was saved is not asked about again";

  // A message edited back to text the file can hold is not named.
  w->RichTextBox1->setPlainText(QStringLiteral("ä"));
  w->RichTextBox1->setPlainText(QStringLiteral("a"));
  w->Command1->click();
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(MessageWindow, IdBoxMovesOnlyWithinRange) {
  Write("a%%b%%c%%d%%e%%");
  Open();
  ASSERT_EQ(w->HScroll1->maximum(), 5);
  Key(Qt::Key_Escape);
  ASSERT_FALSE(w->Text1->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), w->Text1);
  // Five messages and the empty slot make 0 to 5 the range, so 7 moves nothing.
  QTest::keyClicks(w->Text1, "7");
  EXPECT_EQ(w->Label2->text(), "0");
  // A number in range moves at once; Return is not needed for that and just hides the box.
  w->Text1->setText("3");
  EXPECT_EQ(w->Label2->text(), "3");
  EXPECT_EQ(w->RichTextBox1->toPlainText(), "d");
  QTest::keyClick(w->Text1, Qt::Key_Return);
  EXPECT_TRUE(w->Text1->isHidden());
  // A click on the ID label opens the box too.
  QTest::mouseClick(w->Label2, Qt::LeftButton);
  EXPECT_FALSE(w->Text1->isHidden());
  EXPECT_EQ(w->Text1->text(), "3");
}

TEST_F(MessageWindow, NewFileAndFailures) {
  Open();
  // takeBoxes also empties the record, so a later check sees only newer boxes.
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("テキストファイルを新規に作成します。")});
  EXPECT_EQ(w->HScroll1->maximum(), 1);
  w->Command1->click();
  EXPECT_EQ(Read(), "%%\r\n");

  // A file that cannot be written keeps the window and the messages.
  w.reset();
  QFile::remove(path);
  // A folder under the file's name makes the write fail with EISDIR whatever the user's rights
  // are.
  ASSERT_TRUE(QDir(work.path()).mkdir("msg.txt"));
  Open();
  services.takeBoxes();
  w->RichTextBox1->setPlainText("keep");
  w->Command1->click();
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("ファイルの保存に失敗しました。\r\n「") + path +
                                              QStringLiteral("」\r\n") + QString::fromStdString(host::ErrorText(EISDIR))});
  EXPECT_EQ(editor::State().gMessageTexts[0], "keep");
  EXPECT_TRUE(w->isLoaded());
}

TEST_F(MessageWindow, ScriptWindowOpensItOnlyWithAMessageRow) {
  auto& s = editor::State();
  s.ResizeEvents(2);
  s.gEventHeader.total = 2;
  s.gEventInclude.assign(2, -1);
  editor::script::EventScriptData script;
  script.load();
  EXPECT_TRUE(script.Command4->isEnabled());
  // Command4 was enabled before msg.txt existed: the scene row decides that, and the file is read
  // at the click.
  Write("hello%%");
  script.Command4->click();
  auto* viewer = qobject_cast<editor::script::TextViewer*>(editor::kit::FindForm("TextViewer"));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->RichTextBox1->toPlainText(), "hello");
  EXPECT_TRUE(viewer->isModal());
  viewer->discard();

  s.gNowScene = 3;
  editor::script::EventScriptData other;
  other.load();
  EXPECT_FALSE(other.Command4->isEnabled());
}

}  // namespace
