/*
 * Drives the script editor without a window: a test loads an event, sets the texts and flags a
 * user would change, calls the handlers and then reads the stored block, the memo and the recorded
 * message boxes. Load fills the fifty lines from the block of gNowEventID, and saveScriptData
 * turns the texts back into numbers and appends a new block to the shared editor state. The event
 * number must therefore be set before Load, and stored data be looked up again after a save. Line
 * operations, copying, pasting, aliases, notes and the host calls are tested on the same editor
 * object.
 */
#include "editor/script/script_editor.h"

#include "editor/script/sjis_text.h"
#include "formats/blocks.h"
#include "script_fixture.h"
#include "tests/editor/shell/recording_event_editor_host.h"

namespace edscript {
namespace {

using formats::ScriptLine;
namespace SDB = formats::ScriptDataBlock;

class ScriptEditorTest : public ScriptFixture {
 protected:
  // Event 5 holds a script block with the given lines.
  void GiveScript(const std::vector<std::pair<int, ScriptLine>>& lines, uint8_t tailByte = 0) {
    // The tail bytes lie behind the last line, so filling them after SetLine leaves all fifty
    // lines intact.
    formats::EventDataBlock b{};
    for (const auto& [n, l] : lines) SDB::SetLine(b, n, l);
    for (size_t i = 1000; i < 1024; ++i) b.bytes[i] = tailByte;
    St().CommitEvent(5, 10, 200, b);
    St().gNowEventID = 5;
  }
  const formats::EventDataBlock& Stored(int id = 5) {
    // The event's index picks the block. A save appends a block and moves the index, so call this
    // again after saving and do not keep the old reference.
    return St().gScriptBlocks[size_t(St().gEventIndex[size_t(id)])];
  }
  void Line(editor::script::ScriptEditor& ed, int n, const char* func, std::vector<const char*> args) {
    // The name goes in first, through the editor's own lookup. The argument texts are then put
    // straight into the boxes, so an odd one such as "CRETVAL" or "20000000" reaches the save as
    // typed. There are four boxes to a line, so args must not be longer than that.
    ed.SetFunctionText(n, func);
    for (size_t k = 0; k < args.size(); ++k) ed.lines[size_t(n)].args[k].text = args[k];
  }
};

TEST_F(ScriptEditorTest, NewEventCommitsEmptyScriptWithKindStatusAndMemo) {
  St().gNowEventID = 7;
  editor::script::ScriptEditor ed(St());
  ed.Load();
  for (const auto& l : ed.lines) {
    EXPECT_TRUE(l.func.empty());
    for (const auto& a : l.args) EXPECT_FALSE(a.shown);
  }
  ASSERT_TRUE(ed.saveScriptData());
  EXPECT_EQ(St().gEventKind[7], 10);
  EXPECT_EQ(St().gEventStatus[7], 200);
  EXPECT_EQ(St().gEventIndex[7], 0);
  // An event that had no block gets one with all fifty lines empty, and its index 0 is the first
  // place in gScriptBlocks.
  for (int n = 0; n < 50; ++n) EXPECT_EQ(SDB::GetLine(Stored(7), n), ScriptLine{});
  ASSERT_EQ(St().FindMemo(7), 0);
  EXPECT_EQ(St().gMemos[0].text, "-- system added --\r\n");
  // A second commit appends another block and reuses the memo entry.
  ASSERT_TRUE(ed.saveScriptData());
  EXPECT_EQ(St().gEventIndex[7], 1);
  EXPECT_EQ(St().gScriptBlocks.size(), 2u);
  EXPECT_EQ(St().gMemoLast, 0);
}

TEST_F(ScriptEditorTest, LoadShowsStoredValuesAndCommitRoundTrips) {
  GiveScript({{0, {2, {-3, 150, 99, 2}}},
              {1, {1, {5, 49, 0, 0}}},
              {2, {77, {1, 2, 3, 4}}},  // no such command
              {3, {3, {1, 2, 3, 4}}}},
             0xAB);
  editor::script::ScriptEditor ed(St());
  ed.Load();
  EXPECT_EQ(ed.lines[0].func, "calc");
  EXPECT_EQ(ed.lines[0].args[0].text, "-3");
  EXPECT_EQ(ed.lines[0].args[1].text, "1.5");
  EXPECT_EQ(ed.lines[0].args[2].text, "99");
  EXPECT_EQ(ed.lines[0].args[3].text, "cRetVal");
  EXPECT_FALSE(ed.lines[1].args[2].shown);
  EXPECT_TRUE(ed.lines[2].func.empty());
  EXPECT_EQ(ed.lines[3].func, "calc");  // a duplicate name shows; stores as the first row
  EXPECT_FALSE(ed.lines[0].labelBold);
  EXPECT_TRUE(ed.okEnabled);

  ASSERT_TRUE(ed.saveScriptData());
  const auto& b = Stored();
  EXPECT_EQ(SDB::GetLine(b, 0), (ScriptLine{2, {-3, 150, 99, 2}}));
  EXPECT_EQ(SDB::GetLine(b, 1), (ScriptLine{1, {5, 49, 0, 0}}));
  EXPECT_EQ(SDB::GetLine(b, 2), (ScriptLine{77, {1, 2, 3, 4}})) << "not shown, not edited: kept";
  // The line was shown by row 3, whose types are all "i", as "1", "2", "3", "4". The name "calc"
  // is found at row 2 first, so the save reads those texts as "i", "f", "e" and "v": 2 becomes
  // 200, and "4" names no variable and becomes 0.
  EXPECT_EQ(SDB::GetLine(b, 3), (ScriptLine{2, {1, 200, 3, 0}}));
  // The tail is not carried over from the loaded block: 0xAB went in and zeros come out.
  for (size_t i = 1000; i < 1024; ++i) EXPECT_EQ(b.bytes[i], 0) << i;
}

// Lines whose command is no row of the table (9999, -1) show empty; the
// author is told which on opening, and OK stores them as they were unless
// the line was edited. Line moves carry them along.
TEST_F(ScriptEditorTest, LinesWithUnknownCommandsAreNamedAndKeptUntilEdited) {
  const ScriptLine big{9999, {1, 2, 3, 4}}, negative{-1, {-5, 0, 7, 0}}, other{9999, {9, 9, 9, 9}};
  GiveScript({{1, big}, {2, negative}, {4, other}, {6, {4, {0, 7, 0, 0}}}, {49, big}});
  editor::script::ScriptEditor ed(St());
  ed.Load();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("1行目(9999), 2行目(-1), 4行目(9999), 49行目(9999)"), std::string::npos) << boxes[0];
  boxes.clear();
  for (int n : {1, 2, 4, 49}) EXPECT_TRUE(ed.lines[size_t(n)].func.empty()) << n;

  Line(ed, 4, "skip", {"0", "8"});  // line 4 typed over
  ed.gFocusText = 0;
  answer = host::IDNO;
  ed.InsertLine();  // line 49 holds a kept line: asked, and refused
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "49行目が削除されます。よろしいですか？");
  boxes.clear();
  ed.gFocusText = 5;
  ed.DeleteLine();  // line 6 moves up to 5, 49 to 48
  ASSERT_TRUE(ed.saveScriptData());
  const auto& b = Stored();
  EXPECT_EQ(SDB::GetLine(b, 1), big);
  EXPECT_EQ(SDB::GetLine(b, 2), negative);
  EXPECT_EQ(SDB::GetLine(b, 4), (ScriptLine{4, {0, 8, 0, 0}}));
  EXPECT_EQ(SDB::GetLine(b, 5), (ScriptLine{4, {0, 7, 0, 0}}));
  EXPECT_EQ(SDB::GetLine(b, 48), big);
  EXPECT_EQ(SDB::GetLine(b, 49), ScriptLine{});
  EXPECT_TRUE(boxes.empty());

  // Cleared on purpose: stored empty, and no longer named.
  ed.Load();
  boxes.clear();
  ed.gFocusText = 1;
  ed.ClearLine();
  ASSERT_TRUE(ed.saveScriptData());
  EXPECT_EQ(SDB::GetLine(Stored(), 1), ScriptLine{});
  EXPECT_EQ(SDB::GetLine(Stored(), 2), negative);
}

TEST_F(ScriptEditorTest, CommitClampsAndLooksUpNames) {
  St().gNowEventID = 5;
  editor::script::ScriptEditor ed(St());
  ed.Load();
  Line(ed, 0, "CALC", {"20000000", "0.125", "100", "CRETVAL"});
  Line(ed, 1, "jump", {"60", "-3"});
  Line(ed, 2, "nosuch", {"1", "2", "3", "4"});
  EXPECT_EQ(ed.lines[2].funcColor, editor::script::kFuncColorUnknown);
  EXPECT_EQ(ed.lines[2].args[0].color, editor::script::kArgColorGrey);
  ASSERT_TRUE(ed.saveScriptData());
  const auto& b = Stored();
  // Names match in any ASCII case, so "CALC" is row 2 and "CRETVAL" is variable 2. The event
  // number 100 is one past the last event and becomes 0, whereas the jump target 60 on the next
  // line is pulled back to 49.
  EXPECT_EQ(SDB::GetLine(b, 0), (ScriptLine{2, {16777216, 12, 0, 2}}));
  EXPECT_EQ(SDB::GetLine(b, 1), (ScriptLine{1, {49, 0, 0, 0}}));
  EXPECT_EQ(SDB::GetLine(b, 2), ScriptLine{});
  EXPECT_TRUE(ed.lines[2].func.empty());  // shown empty after the commit
}

TEST_F(ScriptEditorTest, IncludedEventOpensWithoutOk) {
  // The fixture gives the events -1 here; with -2 the script can be looked at but OK stays off.
  St().gEventInclude[5] = -2;
  St().gNowEventID = 5;
  editor::script::ScriptEditor ed(St());
  ed.Load();
  EXPECT_FALSE(ed.okEnabled);
  // The row's first number equals gNowScene below, so this is the row whose file name turns the
  // text button on.
  St().gSceneRows = {editor::SceneRow{0, 0, "", 0}, editor::SceneRow{3, 700, ".\\m.txt", 0}};
  St().gNowScene = 3;
  ed.Load();
  EXPECT_TRUE(ed.textButtonEnabled);
}

TEST_F(ScriptEditorTest, EventPickerListsEventsInUse) {
  St().gEventKind[3] = 1;
  St().gEventKind[9] = 10;
  St().gNowEventID = 5;
  editor::script::ScriptEditor ed(St());
  ed.Load();
  // The three entries are the fixed "none" line, event 3 and event 9. Event 5 is open but its kind
  // is still 0, so it is not listed.
  ASSERT_EQ(ed.eventPicker.size(), 3u);
  EXPECT_EQ(U(ed.eventPicker[0]), "□0)指定無し");
  EXPECT_EQ(ed.eventPicker[2], St().gListLines[9]);
  EXPECT_EQ(ed.nEventPickerIndex[9], 2);
  // An event that is not in the picker maps to entry 0, the "none" line.
  EXPECT_EQ(ed.nEventPickerIndex[4], 0);
}

// ---- line operations

class ScriptLineOps : public ScriptEditorTest {
 protected:
  void SetUp() override {
    ScriptEditorTest::SetUp();
    St().gNowEventID = 5;
    // The editor member is built before SetUp runs, so loading has to wait until the base class
    // has filled the tables and the event number is set.
    ed.Load();
  }
  editor::script::ScriptEditor ed{editor::State()};
};

TEST_F(ScriptLineOps, InsertRenumbersJumpsPastTheLine) {
  Line(ed, 0, "jump", {"5", "6"});
  Line(ed, 5, "jump", {"49", "4"});
  Line(ed, 6, "calc", {"7", "0", "0", ""});
  ed.gFocusText = 5;
  ed.InsertLine();
  EXPECT_EQ(ed.lines[0].args[0].text, "5");
  EXPECT_EQ(ed.lines[0].args[1].text, "7");
  EXPECT_TRUE(ed.lines[5].func.empty());
  EXPECT_EQ(ed.lines[5].args[0].text, "0");
  EXPECT_EQ(ed.lines[6].func, "jump");
  EXPECT_EQ(ed.lines[6].args[0].text, "49");
  EXPECT_EQ(ed.lines[6].args[1].text, "4");
  EXPECT_EQ(ed.lines[7].args[0].text, "7");  // an integer argument is no jump
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ScriptLineOps, InsertAskedAboutLine49) {
  Line(ed, 48, "calc", {"1", "0", "0", ""});
  Line(ed, 49, "jump", {"3", "3"});
  ed.gFocusText = 48;
  answer = host::IDNO;
  ed.InsertLine();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "49行目が削除されます。よろしいですか？");
  EXPECT_EQ(ed.lines[49].func, "jump");
  answer = host::IDYES;
  ed.InsertLine();
  EXPECT_EQ(ed.lines[49].func, "calc");
  EXPECT_TRUE(ed.lines[48].func.empty());
}

TEST_F(ScriptLineOps, DeleteRenumbersWithoutLowerLimit) {
  Line(ed, 0, "jump", {"6", "5"});
  Line(ed, 1, "jump", {"1", "0"});
  Line(ed, 6, "calc", {"1", "0", "0", ""});
  ed.gFocusText = 5;
  ed.DeleteLine();
  // Target 6 follows its line up to 5. Target 5 keeps its number and now means the line that took
  // the deleted one's place.
  EXPECT_EQ(ed.lines[0].args[0].text, "5");
  EXPECT_EQ(ed.lines[0].args[1].text, "5");
  EXPECT_EQ(ed.lines[5].func, "calc");
  ed.gFocusText = 0;
  ed.DeleteLine();
  EXPECT_EQ(ed.lines[0].func, "jump");
  EXPECT_EQ(ed.lines[0].args[0].text, "0");  // 1 at a delete of line 0
  ed.gFocusText = 49;
  Line(ed, 49, "jump", {"49", "49"});
  ed.DeleteLine();
  EXPECT_TRUE(ed.lines[49].func.empty());
}

TEST_F(ScriptLineOps, NotesFollowInsertAndDelete) {
  struct Case {
    bool insert;
    int line;
    const char* before;
    const char* after;
  } cases[] = {
      {true, 3, "#3:a\r\n#13:b", "#4:a\r\n#14:b"},
      {true, 49, "#49:x", "#50:x"},
      {true, 5, "#4:a", "#4:a"},
      {false, 5, "#6:a\r\n#5:b", "#5:a\r\n#5:b"},
      {false, 49, "#50:x", "#49:x"},
      {false, 1, "#11:a", "#10:a"},
  };
  for (const auto& c : cases) {
    const std::string got = c.insert ? editor::script::RenumberNotesForInsert(c.before, c.line)
                                     : editor::script::RenumberNotesForDelete(c.before, c.line);
    EXPECT_EQ(got, c.after) << c.before;
  }
  // Two notes have the same key; the first one supplies the tip.
  ed.memo = "#3:note three\r\n#3:second";
  ed.applyLineNoteTips();
  EXPECT_EQ(ed.lines[3].tip, "note three");
  ed.gFocusText = 3;
  ed.InsertLine();
  EXPECT_EQ(ed.lines[4].tip, "note three");
  EXPECT_EQ(ed.lines[3].tip, "");
}

TEST_F(ScriptLineOps, ClearOnlyFromFunctionBox) {
  Line(ed, 4, "calc", {"1", "2", "3", ""});
  ed.gFocusText = 4;
  ed.ChooseFunction(2);
  // While an argument box has the focus, Delete is meant for its text, so the line must survive.
  // Key code 46 is the Delete key.
  ed.bArgFocus = true;
  ed.ClearLine();
  EXPECT_EQ(ed.lines[4].func, "calc");
  ed.bArgFocus = false;
  ed.KeyDown(46, 0);
  EXPECT_TRUE(ed.lines[4].func.empty());
  EXPECT_EQ(ed.lines[4].args[0].text, "0");
  EXPECT_FALSE(ed.lines[4].args[0].shown);
}

TEST_F(ScriptLineOps, LineNumberClicksCopyLines) {
  Line(ed, 10, "jump", {"15", "3"});
  Line(ed, 11, "calc", {"1", "2", "3", ""});
  ed.LabelMouseDown(10, 2, 0);
  EXPECT_EQ(U(ed.copySourceLabel), "コピー元：10");
  // Button 4 copies the whole line and shifts its jump targets by the distance moved: from 10 to
  // 12 turns 15 and 3 into 17 and 5.
  ed.LabelMouseDown(12, 4, 0);
  EXPECT_EQ(ed.lines[12].func, "jump");
  EXPECT_EQ(ed.lines[12].args[0].text, "17");
  EXPECT_EQ(ed.lines[12].args[1].text, "5");
  ed.LabelMouseDown(12, 2, 0);
  ed.LabelMouseDown(10, 4, 0);
  EXPECT_EQ(ed.lines[10].args[0].text, "15");  // 17 - 2
  ed.LabelMouseDown(11, 1, 1);  // shift + left: arguments only
  EXPECT_EQ(ed.lines[11].func, "calc");
  EXPECT_EQ(ed.lines[11].args[0].text, "17");
  ed.LabelMouseDown(13, 1, 0);
  EXPECT_EQ(ed.lines[13].args[0].text, "17");
  ed.LabelMouseDown(20, 2, 1);  // shift + right does nothing
  EXPECT_EQ(ed.nCopySrcLine, 12);
}

// ---- clipboard

TEST_F(ScriptLineOps, ClipboardTextAndPasteBack) {
  Line(ed, 0, "jump", {"1", "2"});
  Line(ed, 3, "calc", {"4", "0.5", "7", "i0"});
  Line(ed, 7, "skip", {"", "9"});
  ed.memo = "hello\r\n";
  const std::string text = ed.ClipboardText();
  const std::string w = editor::script::kWideSpace;
  // A line reads number, name and four arguments, each after a wide space. An argument without a
  // box is written as one more wide space, which is why "2" is followed by four of them. Empty
  // lines are left out, and the memo stands between quotes at the end.
  EXPECT_EQ(text, St().gListLines[5] + "\r\n" + "0" + w + "jump" + w + "1" + w + "2" + w + w + w + w +
                      "\r\n" + "3" + w + "calc" + w + "4" + w + "0.5" + w + "7" + w + "i0\r\n" + "7" +
                      w + "skip" + w + w + w + "9" + w + w + w + w + "\r\n" + "' hello\r\n' \r\n");

  // Paste into another script: only lines 0, 3 and 7 are rewritten.
  editor::script::ScriptEditor other(St());
  // Load reads the event number, so it can still be changed after the editor object is built.
  St().gNowEventID = 6;
  other.Load();
  Line(other, 1, "calc", {"8", "0", "0", ""});
  other.PasteText(text);
  EXPECT_EQ(other.lines[0].func, "jump");
  EXPECT_EQ(other.lines[0].args[1].text, "2");
  EXPECT_EQ(other.lines[1].args[0].text, "8");
  EXPECT_EQ(other.lines[3].args[3].text, "i0");
  EXPECT_EQ(other.lines[7].args[1].text, "9");
  EXPECT_EQ(other.memo, "\r\n----\r\nhello\r\n\r\n");
  ASSERT_TRUE(other.saveScriptData());
  EXPECT_EQ(SDB::GetLine(St().gScriptBlocks.back(), 3), (ScriptLine{2, {4, 50, 7, 1}}));
}

TEST_F(ScriptLineOps, PasteSkipsBadPieces) {
  const std::string w = editor::script::kWideSpace;
  // A name without arguments is enough, and the boxes get their defaults. Line numbers outside 0
  // to 49 are dropped, not pulled to the nearest line. 3.7 is cut to 3, the blanks around 9 stay,
  // and "4" with no name changes nothing.
  ed.PasteText("12" + w + "calc\r\n50" + w + "jump\r\n-1" + w + "jump\r\n3.7" + w + "jump" + w + " 9 \r\nx" +
               w + "jump\r\n4\r\n");
  EXPECT_EQ(ed.lines[12].func, "calc");
  EXPECT_EQ(ed.lines[12].args[0].text, "0");
  EXPECT_EQ(ed.lines[3].func, "jump");
  EXPECT_EQ(ed.lines[3].args[0].text, " 9 ");
  EXPECT_TRUE(ed.lines[49].func.empty());
  EXPECT_TRUE(ed.lines[4].func.empty());
  EXPECT_EQ(ed.memo, "");
}

// ---- memo, aliases, descriptions

TEST_F(ScriptLineOps, MemoStoredWithListingAndLoadedWithoutIt) {
  Line(ed, 2, "jump", {"1", "2"});
  ed.memo = "my memo";
  ASSERT_TRUE(ed.saveScriptData());
  const auto& m = St().gMemos[size_t(St().FindMemo(5))];
  const std::string w = editor::script::kWideSpace;
  // The marker separates the typed memo from the listing the save adds. Load cuts the text there;
  // otherwise the listing would pile up in the memo with every save.
  EXPECT_EQ(m.text, "my memo-- system added --\r\n2" + w + "jump" + w + "1" + w + "2" + w + w + w + w + "\r\n");
  editor::script::ScriptEditor again(St());
  again.Load();
  EXPECT_EQ(again.memo, "my memo");
}

TEST_F(ScriptLineOps, MemoWithCommaOrQuoteRefusesCommitWhileShown) {
  ed.memo = "a\"b,c";
  ed.ToggleMemo();
  ASSERT_TRUE(ed.memoShown);
  EXPECT_FALSE(ed.saveScriptData());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "「,」は使用できません。ほかの文字を使用してください。");
  // The comma is looked for before the quote, so it is reported although the quote stands earlier.
  // The selection starts at the comma, position 3 in the text.
  EXPECT_EQ(ed.memoSelStart, 3u);
  EXPECT_EQ(St().gEventKind[5], 0);
  ed.memo = "a\"b";
  // Closing the panel makes the same test, and a refusal leaves it open.
  ed.ToggleMemo();
  EXPECT_TRUE(ed.memoShown);
  EXPECT_EQ(boxes.back(), "「\"」は使用できません。ほかの文字を使用してください。");
  ed.memoShown = false;  // hidden: no test
  EXPECT_TRUE(ed.saveScriptData());
}

TEST_F(ScriptLineOps, AliasesShowInListAndStoreTheVariable) {
  Line(ed, 0, "calc", {"0", "0", "0", "cRetVal"});
  // An alias is found even behind other text on its line. "G1" is refused because it equals the
  // system name g1 when case is ignored, and the later CRETVAL line does not replace "Result".
  ed.memo = "#0:x cRetVal=Result\r\ni0=\r\ng1=G1\r\nCRETVAL=bad";
  ed.memoShown = true;
  ed.ToggleMemo();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "「G1(g1)」はシステムで定義されているため、別名として定義できません。");
  EXPECT_EQ(ed.varList[2], "Result");
  EXPECT_EQ(ed.varList[1], "");
  EXPECT_EQ(ed.varList[3], "g1");
  EXPECT_EQ(ed.lines[0].args[3].text, "Result");
  ed.lines[0].args[3].text = "result";
  // Only the variable's table row is stored, so the alias in any case and the real name all give
  // 2.
  ASSERT_TRUE(ed.saveScriptData());
  EXPECT_EQ(SDB::GetLine(Stored(), 0).arg[3], 2);
  ed.lines[0].args[3].text = "CRETVAL";
  ASSERT_TRUE(ed.saveScriptData());
  EXPECT_EQ(SDB::GetLine(Stored(), 0).arg[3], 2);
}

TEST_F(ScriptLineOps, DescriptionsFromOpenAndStoredMemos) {
  St().AppendMemo(9, "i0:from nine\r\n");
  St().AppendMemo(-1, "i0:dropped");
  ed.memo = "i0:open one";
  ASSERT_TRUE(ed.saveScriptData());
  ed.memo = "i0:typed";
  // The unsaved text of the open memo comes first, then the stored memos in list order, including
  // this event's older saved one. The entry of event -1 is left out. The saved memo had no line
  // break at its end, so the marker shows on the same line.
  EXPECT_EQ(U(ed.getMemoDescription("i0")), "typed\r\n" + std::string(28, '-') +
                                                "\r\n■9:from nine\r\n■5:open one-- system added --\r\n");
  EXPECT_EQ(ed.getMemoDescription(""), "");
}

TEST_F(ScriptLineOps, F2AddsNoteKeyOnce) {
  ed.gFocusText = 3;
  ed.KeyDown(113, 0);
  EXPECT_TRUE(ed.memoShown);
  EXPECT_EQ(ed.memo, "\r\n#3:");
  // The caret ends up behind the colon, at 2 for the line break plus 3 for "#3:", ready for typing
  // the note.
  EXPECT_EQ(ed.memoCaret, 5u);
  ed.KeyDown(113, 0);  // hides the panel
  EXPECT_FALSE(ed.memoShown);
  ed.KeyDown(113, 0);
  EXPECT_EQ(ed.memo, "\r\n#3:");
}

TEST_F(ScriptLineOps, CtrlSCommitsSavesAndNotifies) {
  edtest::RecordingEventEditorHost host;
  ed.setHost(host);
  St().gNowScene = 2;
  ed.KeyDown(83, 2);  // no event file window: nothing is committed
  EXPECT_TRUE(St().gScriptBlocks.empty());
  host.eventFile = true;
  host.saveResult = false;
  ed.KeyDown(83, 2);
  EXPECT_EQ(host.calls, std::vector<std::string>{"save"});
  EXPECT_EQ(boxes.back(), "イベントファイルの上書き保存に失敗しました。");
  // The script is committed to the editor state before the file is written, so a failed file save
  // does not lose it. The reload call is made only after a successful one.
  EXPECT_EQ(St().gEventKind[5], 10);
  host.saveResult = true;
  ed.KeyDown(83, 2);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"save", "save", "reload 2"}));
  ed.KeyDown(83, 0);  // plain S does nothing
  EXPECT_EQ(host.calls.size(), 3u);
  // F9 without the tool bar commits nothing; with it, commits and sends.
  const auto blocks = St().gScriptBlocks.size();
  ed.KeyDown(120, 0);
  EXPECT_EQ(St().gScriptBlocks.size(), blocks);
  host.toolBar = true;
  ed.KeyDown(120, 0);
  EXPECT_EQ(St().gScriptBlocks.size(), blocks + 1);
  EXPECT_EQ(host.calls.back(), "send 2");
}

TEST_F(ScriptLineOps, ManualAndClipboardGoThroughTheHost) {
  // The default host: no manual, an empty clipboard.
  ed.KeyDown(112, 0);
  EXPECT_EQ(boxes.back(), "ヘルプファイルが開けませんでした｡ ");
  edtest::RecordingEventEditorHost host;
  ed.setHost(host);
  boxes.clear();
  ed.KeyDown(112, 0);
  EXPECT_EQ(host.calls, std::vector<std::string>{"manual _RESOURCE/manual_4_10.html#i4-10"});
  // A host that opens the manual suppresses the error box that the default host led to.
  EXPECT_TRUE(boxes.empty());
  ed.CopyToClipboard();
  EXPECT_EQ(host.clipboard, ed.ClipboardText());
}

}  // namespace
}  // namespace edscript

namespace edscript {
namespace {

TEST(ScriptCandidates, ClickCutsListToClickedCandidate) {
  struct Case {
    const char* list;
    size_t caret;
    const char* after;
    const char* picked;  // nullptr: none
  } cases[] = {
      {"aa / bb / cc / ", 6, "bb / cc / ", "bb"},
      {"aa / bb / cc / ", 1, "aa / bb / cc / ", "aa"},
      {"aa / bb / cc / ", 0, "aa / bb / cc / ", nullptr},
      {"aa / bb / ", 10, "", nullptr},
      {"help text", 3, "help text", nullptr},
  };
  for (const auto& c : cases) {
    std::string list = c.list;
    const auto got = editor::script::PickCandidate(list, c.caret);
    EXPECT_EQ(list, c.after) << c.list << " @" << c.caret;
    if (c.picked) {
      ASSERT_TRUE(got) << c.list;
      EXPECT_EQ(*got, c.picked);
    } else {
      EXPECT_FALSE(got) << c.list;
    }
  }
}

TEST_F(ScriptLineOps, CandidateClicksFillBoxes) {
  ed.gFocusText = 2;
  ed.helpText = "jump / calc / ";
  ed.ClickFunctionCandidates(8);
  EXPECT_EQ(ed.lines[2].func, "calc");
  EXPECT_EQ(U(ed.helpText), "【t_calc】　①A1　③A3");  // the chosen function's help follows
  ed.nVarBox = 2 * 4 + 3;
  ed.argInfoText = "i0 / cretval / ";
  ed.ClickVariableCandidates(6);
  // The box gets the name as the variable list spells it, not as the candidate text did.
  EXPECT_EQ(ed.lines[2].args[3].text, "cRetVal");
  EXPECT_EQ(ed.combo2Index, 2);
}

TEST_F(ScriptLineOps, LineButtonsDoNothingWhileMemoShown) {
  Line(ed, 0, "jump", {"1", "2"});
  ed.memoShown = true;
  ed.InsertLine();
  ed.DeleteLine();
  ed.ClearLine();
  EXPECT_EQ(ed.lines[0].func, "jump");
}

}  // namespace
}  // namespace edscript
