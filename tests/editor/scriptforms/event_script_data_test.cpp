#include "editor/script/forms/event_script_data.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include "editor/kit/window_registry.h"
#include "formats/blocks.h"
#include "tests/editor/kit/quoted_texts.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using editor::script::EventScriptData;

// The window works on global editor state, so SetUp refills the tables it depends on before a
// window is created. Services is declared before w and therefore outlives it, even without
// TearDown.
class ScriptWindow : public ::testing::Test {
 protected:
  // Sets module globals and services first, then the tables, and creates and loads the window
  // last, so that loading finds complete data.
  void SetUp() override {
    editor::InitModuleGlobals(1024 * 15, 768 * 15);
    editor::kit::SetServices(&services);
    auto& s = editor::State();
    // Makes a table row whose four letters give the argument types. The tests below show s taking
    // a script line number, i an integer, f a real, e an event ID and v a variable name.
    auto fn = [](const char* name, const char* a, const char* b, const char* c, const char* d) {
      editor::ScriptFunctionDef f;
      f.name = name;
      f.title = std::string("t_") + name;
      f.argType = {a, b, c, d};
      return f;
    };
    // Row 0 is an empty entry, so a function's table row equals its place in Combo1 and the
    // command number stored on commit: calc is 2 in all three.
    s.gFuncTable = {editor::ScriptFunctionDef{}, fn("jump", "s", "n", "n", "n"),
                    fn("calc", "i", "f", "e", "v"), fn("cabs", "v", "f", "n", "n")};
    auto var = [](const char* name, const char* type) {
      return editor::ScriptVariableDef{name, "", type, std::string("d_") + name};
    };
    // Row 0 is empty here too, which puts g1 at entry 3 of Combo2. Ix has a capital so that a
    // lower-case i can show whether the candidate search minds case.
    s.gValTable = {editor::ScriptVariableDef{}, var("i0", "i"), var("Ix", "i"), var("g1", "f")};
    s.ResizeEvents(20);
    s.gEventHeader.total = 20;
    // -1 leaves an event editable; the test for included events changes entry 5 to -2 and finds OK
    // disabled.
    s.gEventInclude.assign(20, -1);
    // The label text built here is what the event picker and the argument help show again, as in
    // "□4)ev4".
    for (int i = 0; i < 20; ++i) {
      s.gListLines[size_t(i)] = editor::Sjis("□") + std::to_string(i) + ")ev" + std::to_string(i);
      s.gEventKind[size_t(i)] = i == 0 ? 0 : 10;
    }
    editor::ResetKindCounters();
    s.gMemos.clear();
    s.gNowEventID = 5;
    w = std::make_unique<editor::script::EventScriptData>();
    w->show();
    w->load();
    // Qt delivers focus events only inside the active window, and many tests depend on the boxes'
    // focus handling. If activation fails, the ASSERT ends SetUp and the test body is not run.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void TearDown() override {
    // The window goes first, while the services pointer is still set for whatever its destruction
    // may call.
    w.reset();
    editor::kit::SetServices(nullptr);
  }

  // Focus on a box as the author's click or Tab gives it.
  void Focus(QWidget* box) {
    // Setting focus on a box that already has it sends no focus event, so tests that need a fresh
    // entry focus another box in between.
    box->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
  std::string Arg(int i) { return w->editor().lines[size_t(i / 4)].args[size_t(i % 4)].text; }
  QString Info() { return w->Text4->toPlainText(); }

  apptest::FakeServices services;
  std::unique_ptr<editor::script::EventScriptData> w;
};

TEST_F(ScriptWindow, TypingAFunctionNameSetsUpTheLine) {
  Focus(w->Text3[3]);
  // "cal" begins a known name but is not one, so the line stays unknown with grey arguments and
  // the list hidden, while the help box already offers calc.
  QTest::keyClicks(w->Text3[3], "cal");
  auto& line = w->editor().lines[3];
  EXPECT_EQ(line.funcColor, editor::script::kFuncColorUnknown);
  EXPECT_EQ(line.args[0].color, editor::script::kArgColorGrey);
  EXPECT_TRUE(w->Text2->toPlainText().contains("calc / "));
  EXPECT_TRUE(w->Combo1->isHidden());

  QTest::keyClicks(w->Text3[3], "C");  // capitals become the table's form
  // The box held "calC"; the match ignores case and the text is replaced by the table's spelling.
  EXPECT_EQ(w->Text3[3]->text(), "calc");
  EXPECT_EQ(line.funcColor, editor::script::kFuncColorKnown);
  EXPECT_FALSE(w->Combo1->isHidden());
  EXPECT_EQ(w->Combo1->currentIndex(), 2);
  // The list is laid over the function box of the line being edited, so its position tells which
  // line it serves.
  EXPECT_EQ(w->Combo1->pos(), w->Text3[3]->pos());
  // Colours by type; a real box holding 0 shows 0.0, a variable box empty.
  EXPECT_EQ(line.args[0].color, editor::script::kArgColorInt);
  EXPECT_EQ(line.args[1].color, editor::script::kArgColorReal);
  EXPECT_EQ(line.args[2].color, editor::script::kArgColorEvent);
  EXPECT_EQ(w->Text1[13]->text(), "0.0");
  EXPECT_EQ(w->Text1[15]->text(), "");
  EXPECT_TRUE(w->Label1[3]->font().bold());

  // Entering the real box and leaving it again turns the displayed 0.0 into a plain 0.
  Focus(w->Text1[13]);
  Focus(w->Text1[12]);
  EXPECT_EQ(w->Text1[13]->text(), "0");

  // Emptying the function hides the arguments and resets them to 0.
  w->Text3[3]->clear();
  for (int k = 12; k < 16; ++k) {
    EXPECT_TRUE(w->Text1[size_t(k)]->isHidden());
    EXPECT_EQ(Arg(k), "0");
  }
}

// Down drops the front candidate and Return takes the one now in front: from "calc / cabs / " one
// Down leaves cabs, which Return writes into the box.
TEST_F(ScriptWindow, FunctionCandidatesByKeys) {
  Focus(w->Text3[0]);
  QTest::keyClicks(w->Text3[0], "ca");
  EXPECT_EQ(w->Text2->toPlainText(), "calc / cabs / ");
  QTest::keyClick(w->Text3[0], Qt::Key_Down);
  EXPECT_EQ(w->Text2->toPlainText(), "cabs / ");
  QTest::keyClick(w->Text3[0], Qt::Key_Return);
  EXPECT_EQ(w->Text3[0]->text(), "cabs");
  // Up lists case-sensitively from the box text.
  w->Text3[0]->setText("CA");
  QTest::keyClick(w->Text3[0], Qt::Key_Up);
  // No table name begins with capital CA, so the list is empty, although typing capitals does find
  // a function.
  EXPECT_EQ(w->Text2->toPlainText(), "");
  w->Text3[0]->setText("c");
  QTest::keyClick(w->Text3[0], Qt::Key_Up);
  EXPECT_EQ(w->Text2->toPlainText(), "calc / cabs / ");
}

TEST_F(ScriptWindow, ClickOnEmptyFunctionBoxOffersTheList) {
  w->Text3[30]->setFocus();
  QTest::mouseClick(w->Text3[30], Qt::LeftButton);
  EXPECT_EQ(w->editor().gFocusText, 30);
  EXPECT_FALSE(w->Combo1->isHidden());
  EXPECT_EQ(w->Combo1->currentIndex(), 0);
  EXPECT_EQ(w->Text3[30]->text(), "");
  w->Combo1->setCurrentIndex(1);
  EXPECT_EQ(w->Text3[30]->text(), "jump");
  EXPECT_TRUE(w->Text2->toPlainText().startsWith(QStringLiteral("【t_jump】")));
}

// Inserting, deleting and clearing change the current line's function without any typing. The list
// has to follow, or it would show the function of a line that has moved away.
TEST_F(ScriptWindow, TheFunctionListFollowsTheCurrentLineAfterLineOperations) {
  w->Text3[2]->setText("calc");
  w->Text3[3]->setText("cabs");
  Focus(w->Text3[2]);
  ASSERT_EQ(w->Combo1->currentIndex(), 2);
  struct Step {
    QPushButton* button;
    const char* lineAfter;  // line 2's function after the operation
    int listAfter;
    int chosen;  // then chosen from the list
  };
  const Step steps[] = {
      {w->Command3, "", 0, 3},        // insert: line 2 empty, calc moves down
      {w->Command6, "calc", 2, 1},    // delete: calc moves back up
      {w->Command11, "", 0, 2},       // clear
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.button->objectName().toStdString());
    st.button->click();
    EXPECT_EQ(w->Text3[2]->text(), st.lineAfter);
    EXPECT_EQ(w->Combo1->currentIndex(), st.listAfter);
    w->Combo1->setCurrentIndex(st.chosen);
    EXPECT_EQ(w->Text3[2]->text(), w->Combo1->itemText(st.chosen));
  }
}

TEST_F(ScriptWindow, VariableBoxKeysAndCandidates) {
  w->setFunctionText(1, "calc");
  Focus(w->Text1[7]);
  EXPECT_FALSE(w->Combo2->isHidden());
  // Shift held keeps the text; a plain letter empties the box first.
  w->setArgText(7, "g1");
  QTest::keyClick(w->Text1[7], Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(Arg(7), "g1");
  // Going out and back in starts a new entry with g1 still in the box. Typing i then gives "i" and
  // not "g1i".
  Focus(w->Text1[4]);
  Focus(w->Text1[7]);
  QTest::keyClicks(w->Text1[7], "i");
  EXPECT_EQ(Arg(7), "i");
  EXPECT_EQ(Info(), "i0 / Ix / ");
  QTest::keyClick(w->Text1[7], Qt::Key_Up);
  // Up ignores case here and finds Ix from "i", unlike Up in a function box.
  EXPECT_EQ(Info(), "i0 / Ix / ");
  QTest::keyClick(w->Text1[7], Qt::Key_Down);
  EXPECT_EQ(Info(), "Ix / ");
  QTest::keyClick(w->Text1[7], Qt::Key_Return);
  EXPECT_EQ(Arg(7), "Ix");
  // Leaving keeps a known variable and empties an unknown one.
  Focus(w->Text1[4]);
  EXPECT_EQ(Arg(7), "Ix");
  // The unknown name is written while the focus is elsewhere and stays until the box is entered
  // and left; the check is made on leaving.
  w->setArgText(7, "nope");
  Focus(w->Text1[7]);
  Focus(w->Text1[4]);
  EXPECT_EQ(Arg(7), "");
}

TEST_F(ScriptWindow, PickingAVariableShowsItsHelp) {
  w->setFunctionText(1, "calc");
  Focus(w->Text1[7]);
  w->Combo2->setCurrentIndex(3);
  EXPECT_EQ(Arg(7), "g1");
  // The help is put together from the variable's name, its type letter and its description.
  EXPECT_TRUE(Info().startsWith(QStringLiteral("【g1】(f)d_g1")));
}

TEST_F(ScriptWindow, LineArgumentMarksItsTarget) {
  w->setFunctionText(2, "jump");
  Focus(w->Text1[8]);
  w->Text1[8]->setText("12");
  EXPECT_TRUE(w->labelMarked(12));
  EXPECT_EQ(w->nMarkedLine, 12);
  w->Text1[8]->setText("60");
  EXPECT_FALSE(w->labelMarked(12));
  // 60 lies beyond the fifty lines, so the old mark is taken away and nMarkedLine falls back to 0.
  EXPECT_EQ(w->nMarkedLine, 0);
  w->Text1[8]->setText("7");
  Focus(w->Text3[0]);  // the mark stays after leaving
  EXPECT_TRUE(w->labelMarked(7));
}

TEST_F(ScriptWindow, EventArgumentLineAndPicker) {
  w->setFunctionText(0, "calc");
  Focus(w->Text1[2]);
  // With twenty events, 19 is the last valid ID and 20 the first one outside. ID 0 is inside but
  // gets the text for no event given instead of the event's own name.
  const struct {
    const char* text;
    QString info;
  } cases[] = {
      {"0", QStringLiteral("□0) (イベント未指定)")},
      {"4", QStringLiteral("□4)ev4")},
      {"20", QStringLiteral("範囲外のイベントを参照しています！")},
      {"-1", QStringLiteral("範囲外のイベントを参照しています！")},
  };
  for (const auto& c : cases) {
    w->Text1[2]->setText(c.text);
    EXPECT_EQ(Info(), c.info) << c.text;
  }
  // A left press in the focused event box opens the picker at the line's
  // first argument column; a choice writes the ID.
  w->Text1[2]->setText("4");
  QTest::mouseClick(w->Text1[2], Qt::LeftButton);
  ASSERT_FALSE(w->Combo3->isHidden());
  // 2640 twips are 176 pixels, the left edge of the first argument box, although the clicked box
  // is the third.
  EXPECT_EQ(w->Combo3->x(), 2640 / 15);
  EXPECT_EQ(w->Combo3->currentText(), QStringLiteral("□4)ev4"));
  // Entries stand in event order, so entry 9 writes ID 9. Choosing also closes the picker.
  w->Combo3->setCurrentIndex(9);
  EXPECT_EQ(Arg(2), "9");
  EXPECT_TRUE(w->Combo3->isHidden());
}

// Calls the mouse handlers directly with positions in twips, which gives exact distances without
// depending on pixels.
TEST_F(ScriptWindow, DragAdjustsNumbers) {
  w->setFunctionText(0, "calc");
  w->setFunctionText(1, "jump");
  w->setArgText(0, "10");
  w->setArgText(1, "1.5");
  w->setArgText(4, "3");
  // Inside the dead zone nothing changes; the count starts where it was left.
  w->Text1_MouseDown(0, EventScriptData::kLeft, 0);
  w->Text1_MouseMove(0, EventScriptData::kLeft, 600);
  EXPECT_EQ(Arg(0), "10");
  // 601 is the first position past the dead zone of 600. It becomes the point from which steps are
  // counted, so the value is still 10.
  w->Text1_MouseMove(0, EventScriptData::kLeft, 601);
  EXPECT_EQ(Arg(0), "10");
  // 90 twips at 45 a step are two steps, 10 + 2 = 12. The next move is counted from the same point
  // and the starting 10, not from 12: five steps left give 5.
  w->Text1_MouseMove(0, EventScriptData::kLeft, 601 + 90);
  EXPECT_EQ(Arg(0), "12");
  w->Text1_MouseMove(0, EventScriptData::kLeft, 601 - 45 * 5);
  EXPECT_EQ(Arg(0), "5");
  // Reals step by 0.1 per 45 twips; line numbers stay within 0..49.
  w->Text1_MouseDown(1, EventScriptData::kLeft, 0);
  w->Text1_MouseMove(1, EventScriptData::kLeft, -700);
  // The drag leaves the dead zone at -700 and goes 450 twips further: ten steps of 0.1 down from
  // 1.5 give 0.5.
  w->Text1_MouseMove(1, EventScriptData::kLeft, -700 - 450);
  EXPECT_EQ(Arg(1), "0.5");
  w->Text1_MouseDown(4, EventScriptData::kLeft, 0);
  w->Text1_MouseMove(4, EventScriptData::kLeft, 700);
  // 3 + 100 would be 103 and is held at 49; the opposite move would give -97 and is held at 0.
  w->Text1_MouseMove(4, EventScriptData::kLeft, 700 + 45 * 100);
  EXPECT_EQ(Arg(4), "49");
  w->Text1_MouseMove(4, EventScriptData::kLeft, 700 - 45 * 100);
  EXPECT_EQ(Arg(4), "0");
  // Without the left button nothing moves.
  w->Text1_MouseMove(4, 0, 5000);
  EXPECT_EQ(Arg(4), "0");
}

TEST_F(ScriptWindow, OkCommitsAndCloses) {
  w->setFunctionText(0, "calc");
  w->setArgText(0, "7");
  w->setArgText(2, "3");
  QTest::mouseClick(w->Command1, Qt::LeftButton);
  auto& s = editor::State();
  EXPECT_EQ(s.gEventKind[5], 10);
  ASSERT_FALSE(s.gScriptBlocks.empty());
  // gEventIndex leads from the event ID to its block in gScriptBlocks. The line read back holds
  // numbers: calc as table row 2 and the arguments as 7 and 3.
  const auto line = formats::ScriptDataBlock::GetLine(s.gScriptBlocks[size_t(s.gEventIndex[5])], 0);
  EXPECT_EQ(line.command, 2);
  EXPECT_EQ(line.arg[0], 7);
  EXPECT_EQ(line.arg[2], 3);
  EXPECT_FALSE(w->isLoaded());
}

// An event marked as included can be looked at but not committed. The script is committed first
// while the event is still editable, so that the second window has something to show.
TEST_F(ScriptWindow, IncludedEventIsReadOnlyAndReloads) {
  auto& s = editor::State();
  w->setFunctionText(4, "jump");
  w->setArgText(16, "9");
  QTest::mouseClick(w->Command1, Qt::LeftButton);
  s.gEventInclude[5] = -2;
  w = std::make_unique<editor::script::EventScriptData>();
  w->load();
  EXPECT_FALSE(w->Command1->isEnabled());
  EXPECT_EQ(w->Text3[4]->text(), "jump");
  EXPECT_EQ(w->Text1[16]->text(), "9");
  EXPECT_FALSE(w->Label1[4]->font().bold());
  // An empty line 0 offers the list at its empty entry.
  EXPECT_FALSE(w->Combo1->isHidden());
  EXPECT_EQ(w->Combo1->currentIndex(), 0);

  s.gEventInclude[5] = -1;
  w->load();
  w->setFunctionText(0, "calc");
  QTest::mouseClick(w->Command1, Qt::LeftButton);
  w = std::make_unique<editor::script::EventScriptData>();
  w->load();
  EXPECT_FALSE(w->Combo1->isHidden());
  EXPECT_EQ(w->Combo1->currentText(), "calc");
}

TEST_F(ScriptWindow, ManualGoesThroughTheHelpService) {
  QTest::mouseClick(w->Command2, Qt::LeftButton);
  // The page is requested once through the service, and the message that the help file could not
  // be opened follows.
  ASSERT_EQ(services.helpPages.size(), 1);
  EXPECT_TRUE(services.helpPages[0].endsWith("velkeman.chm::/_RESOURCE/manual_4_10.html#i4-10"));
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("ヘルプファイルが開けませんでした｡ ")});
}

TEST_F(ScriptWindow, OpenerIsRegistered) {
  auto it = editor::kit::WindowOpeners().find("EventScriptData");
  ASSERT_NE(it, editor::kit::WindowOpeners().end());
  editor::kit::VbForm* f = it->second(nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->objectName(), "EventScriptData");
  EXPECT_TRUE(f->isModal());
  // The opener was given no parent and w does not own this form, so the test disposes of it
  // itself.
  f->discard();
}

}  // namespace

namespace {

TEST_F(ScriptWindow, CtrlSCommitsAndSavesWhileTheEventWindowIsOpen) {
  auto& s = editor::State();
  // Counted outside the inner block because form8, which keeps the number, is gone when it is
  // checked.
  int saves = 0;
  w->setFunctionText(0, "jump");
  // Without the event file window the key does nothing.
  QTest::keyClick(w->Text3[0], Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(s.gEventKind[5], 10);
  // The fixture already set kind 10, so the empty block list is what shows that nothing was
  // committed.
  EXPECT_TRUE(s.gScriptBlocks.empty());
  {
    // Stands in for the open event file window while it is in scope, which is the condition for
    // Ctrl+S to work.
    apptest::SavingForm form8(editor::kit::SavedFile::kEventFile, "Form8");
    QTest::keyClick(w->Text3[0], Qt::Key_S, Qt::ControlModifier);
    // A failed save still counts as an attempt and does not undo the commit: two key presses give
    // two saves and two blocks, but one message.
    form8.result = false;
    QTest::keyClick(w->Text3[0], Qt::Key_S, Qt::ControlModifier);
    saves = form8.saves;
  }
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(s.gScriptBlocks.size(), 2u);  // each commit appends a block
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("イベントファイルの上書き保存に失敗しました。")});
  EXPECT_TRUE(w->isLoaded());
}

TEST_F(ScriptWindow, F4OpensTheAssistantForTheCurrentLine) {
  Focus(w->Text3[12]);
  QTest::keyClick(w->Text3[12], Qt::Key_F4);
  auto* dlg = editor::kit::FindForm("ScriptSupport");
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isModal());
  EXPECT_EQ(dlg->findChild<QLabel*>("Label4")->text(), "12");
  // The dialog has to be gone before the second F4, or the last check would find this one.
  dlg->discard();
  // The memo panel disables it.
  QTest::mouseClick(w->Command7, Qt::LeftButton);
  EXPECT_FALSE(w->Command9->isEnabled());
  EXPECT_FALSE(w->Text5->isHidden());
  QTest::keyClick(w->Text5, Qt::Key_F4);
  EXPECT_EQ(editor::kit::FindForm("ScriptSupport"), nullptr);
}

TEST_F(ScriptWindow, LineLabelsCopyLines) {
  w->setFunctionText(2, "jump");
  w->setArgText(8, "4");
  QTest::mouseClick(w->Label1[2], Qt::RightButton);
  EXPECT_EQ(w->Label2->text(), QStringLiteral("コピー元：2"));
  QTest::mouseClick(w->Label1[9], Qt::LeftButton);
  EXPECT_EQ(w->Text3[9]->text(), "jump");
  EXPECT_EQ(w->Text1[36]->text(), "4");
  // The middle button shifts line-number arguments by the distance.
  QTest::mouseClick(w->Label1[12], Qt::MiddleButton);
  EXPECT_EQ(w->Text1[48]->text(), "14");
}

}  // namespace

namespace {

TEST_F(ScriptWindow, ClickOnACandidateTakesIt) {
  Focus(w->Text3[0]);
  QTest::keyClicks(w->Text3[0], "ca");
  ASSERT_EQ(w->Text2->toPlainText(), "calc / cabs / ");
  QTextCursor c = w->Text2->textCursor();
  // In "calc / cabs / " the word cabs begins at position 7. Cursor and signal are set by hand, so
  // no pixel position has to be worked out from the font.
  c.setPosition(9);  // inside "cabs"
  w->Text2->setTextCursor(c);
  emit w->Text2->clicked(9);
  EXPECT_EQ(w->Text3[0]->text(), "cabs");
}

TEST_F(ScriptWindow, MemoWithACommaStaysOpenWithTheCommaSelected) {
  QTest::mouseClick(w->Command7, Qt::LeftButton);
  ASSERT_FALSE(w->Text5->isHidden());
  EXPECT_EQ(w->Command7->text(), QStringLiteral("戻る (F2)"));
  EXPECT_TRUE(w->Text3[0]->isReadOnly());
  w->Text5->setPlainText(QStringLiteral("メモ\n#3:あ,い"));
  QTest::mouseClick(w->Command7, Qt::LeftButton);
  EXPECT_EQ(services.takeBoxes(),
            QStringList{QStringLiteral("「,」は使用できません。ほかの文字を使用してください。")});
  EXPECT_FALSE(w->Text5->isHidden());
  EXPECT_EQ(w->Text5->textCursor().selectedText(), ",");
  EXPECT_EQ(w->Text5->textCursor().selectionStart(), 7);
  // Without the comma the panel closes and the line note becomes a tip.
  w->Text5->setPlainText(QStringLiteral("メモ\n#3:あい"));
  QTest::mouseClick(w->Command7, Qt::LeftButton);
  EXPECT_TRUE(w->Text5->isHidden());
  EXPECT_EQ(w->Label1[3]->toolTip(), QStringLiteral("あい"));
  EXPECT_FALSE(w->Text3[0]->isReadOnly());
}

}  // namespace

namespace {

TEST_F(ScriptWindow, CopyAndPasteThroughTheClipboard) {
  w->setFunctionText(6, "calc");
  w->setArgText(24, "3");
  w->setArgText(25, "2.5");
  w->Text5->setPlainText(QStringLiteral("説明"));
  QTest::mouseClick(w->Command8, Qt::LeftButton);
  // The copied text has the event's label, then the line number, function and arguments parted by
  // wide spaces, and the memo after an apostrophe.
  EXPECT_TRUE(services.clipboard.startsWith(QStringLiteral("□5)ev5\r\n6　calc　3　2.5　0　")));
  EXPECT_TRUE(services.clipboard.endsWith(QStringLiteral("' 説明\r\n")));

  // Nothing was committed, so the new window starts without the script and everything found after
  // the paste came from the clipboard.
  w = std::make_unique<editor::script::EventScriptData>();
  w->load();
  QTest::mouseClick(w->Command10, Qt::LeftButton);
  EXPECT_EQ(w->Text3[6]->text(), "calc");
  EXPECT_EQ(w->Text1[25]->text(), "2.5");
  // A pasted memo is added behind a separator instead of replacing the present memo, which is
  // empty here.
  EXPECT_EQ(w->Text5->toPlainText(), QStringLiteral("\n----\n説明\n"));
}

// Fifty lines in two columns of 25, each line's label, function box and
// four argument boxes where the window was designed (twips / 15).
TEST_F(ScriptWindow, TheFiftyLinesStandInTheirTwoColumns) {
  // 11415 x 10200 twips, and one row under the help boxes for the keys note.
  EXPECT_EQ(w->size(), QSize(761, 695));
  // First and last line of both columns. Lines are 24 pixels apart, 24 + 24 * 24 = 600, and the
  // second column lies 376 to the right. Argument boxes are 49 wide but 48 apart, so neighbours
  // share one pixel column.
  const struct {
    int line;
    QRect label, function, firstArg, lastArg;
  } rows[] = {
      {0, {8, 24, 17, 17}, {24, 24, 145, 18}, {176, 24, 49, 18}, {320, 24, 49, 18}},
      {24, {8, 600, 17, 17}, {24, 600, 145, 18}, {176, 600, 49, 18}, {320, 600, 49, 18}},
      {25, {384, 24, 17, 17}, {400, 24, 145, 18}, {552, 24, 49, 18}, {696, 24, 49, 18}},
      {49, {384, 600, 17, 17}, {400, 600, 145, 18}, {552, 600, 49, 18}, {696, 600, 49, 18}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(w->Label1[size_t(r.line)]->geometry(), r.label);
    EXPECT_EQ(w->Text3[size_t(r.line)]->geometry(), r.function);
    EXPECT_EQ(w->Text1[size_t(4 * r.line)]->geometry(), r.firstArg);
    EXPECT_EQ(w->Text1[size_t(4 * r.line + 3)]->geometry(), r.lastArg);
  }
  EXPECT_EQ(w->Text2->geometry().topLeft(), QPoint(8, 624));
  EXPECT_EQ(w->Text4->geometry().topLeft(), QPoint(544, 624));
  // The paste button shows a symbol, not the letter of a symbol font.
  EXPECT_NE(w->Command10->text(), QStringLiteral("4"));
}

}  // namespace

namespace {

using apptest::Said;

TEST_F(ScriptWindow, TheTopBarAndTheKeysNoteShowTheirDesignedTexts) {
  apptest::ExpectQuotedTexts(w.get(), {
                                          {"Command9", Said::kCaption, "入力支援 (F4)"},
                                          {"Command7", Said::kCaption, "Memo (F2)"},
                                          {"Command3", Said::kCaption, "行挿入"},
                                          {"Command6", Said::kCaption, "行削除"},
                                          {"Command11", Said::kCaption, "削除"},
                                          {"Command10", Said::kTip, "クリップボードにコピーされたスクリプトデータを貼り付けます。"},
                                          {"Command8", Said::kCaption, "@"},
                                          {"Command8", Said::kTip, "スクリプトデータをクリップボードへコピーします。"},
                                          {"Label2", Said::kCaption, ""},
                                          {"Command4", Said::kCaption, "Text"},
                                          {"Command5", Said::kCaption, "Sound"},
                                          {"Command2", Said::kCaption, "?"},
                                          {"Command2", Said::kTip, "マニュアルを開きます。"},
                                          {"Command1", Said::kCaption, "OK"},
                                          {"Label3", Said::kCaption, "(CTRL+S) 上書き更新  (F9) プレビュー更新"},
                                      });
  // The note stands at the bottom right, under the help boxes and the memo
  // hint laid over them, whole and over nothing: the help boxes keep their
  // designed places and sizes.
  const auto* note = w->findChild<const QLabel*>(QStringLiteral("Label3"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisibleTo(w.get()));
  EXPECT_TRUE(w->rect().contains(note->geometry()));
  EXPECT_EQ(w->Text4->geometry(), QRect(544, 624, 209, 47));
  EXPECT_EQ(w->Text2->geometry(), QRect(8, 624, 529, 54));
  const int drawn = QFontMetrics(note->font()).horizontalAdvance(note->text());
  // The rectangle the words themselves take up, measured back from the right edge because the text
  // is set to the right; the label may be wider than its words.
  const QRect text(note->contentsRect().right() + note->x() - drawn, note->y(), drawn, note->height());
  for (const QWidget* help : {static_cast<QWidget*>(w->Text2), static_cast<QWidget*>(w->Text4),
                              static_cast<QWidget*>(w->Text6)})
    EXPECT_GT(note->y(), help->geometry().bottom()) << help->objectName().toStdString();
  EXPECT_GE(text.right(), w->Text4->geometry().right() - 2);
  EXPECT_GT(text.left(), w->width() / 2);
  // Limited to direct children, whose geometry is in the same coordinates as the note's. Hidden
  // ones do not count.
  for (const QWidget* c : w->findChildren<QWidget*>())
    if (c != note && c->parentWidget() == w.get() && c->isVisibleTo(w.get()) && c->geometry().intersects(note->geometry()))
      ADD_FAILURE() << "the note lies over " << c->objectName().toStdString();
}

}  // namespace
