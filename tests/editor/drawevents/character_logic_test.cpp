/*
 * Checks the character editing model, the rules for its boxes and lists, and the magnifier
 * placement, all without opening a window. A typical test puts events into the shared editor
 * state, opens a model on the current event, changes it through the calls a form would make,
 * commits, and reads the stored block back. The state must be ready before the model opens,
 * because opening loads from it. Message boxes are recorded by the fixture, so a test can count
 * them, read them and choose the answer.
 */
#include "formats/blocks.h"
#include "editor/drawevents/character_logic.h"

#include <filesystem>
#include <fstream>

#include "drawevents_fixture.h"
#include "editor/drawevents/char_codes.h"
#include "host/core/gcc12_string_warning.h"

namespace {

using namespace drawtest;

// Adds a scene with three picture rows to the base fixture: a plain bitmap, a 3D texture and a row
// whose file does not exist. The position of a row here is the index that ChooseBitmap takes.
class CharacterTest : public DrawEventsTest {
 protected:
  void SetUp() override {
    DrawEventsTest::SetUp();
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() / ("velk-drawevents-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "pic");
    // gone.png is deliberately not created, for the missing-file test. One byte is enough for the
    // other two, since sizes come from the Pictures reader below and not from the files.
    for (const char* f : {"a.png", "t.png"}) std::ofstream(folder / "pic" / f) << "x";
    auto& s = editor::State();
    s.gWorkFolder = folder.string();
    s.gNowScene = 1;
    s.gSceneRows = {{1, 100, ".\\pic\\a.png", 0}, {1, 110, ".\\pic\\t.png", 0}, {1, 100, ".\\pic\\gone.png", 0}};
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DrawEventsTest::TearDown();
  }
  // Every bitmap reads as 240 x 160.
  struct Pictures : editor::PictureReader {
    std::optional<editor::PictureSize> read(const std::string&) override { return editor::PictureSize{240, 160}; }
  };
  // Opens a model on event gNowEventID of the current state, so a test that needs another event or
  // stored data sets that up first. Calling it again after a commit shows what was really stored.
  editor::drawevents::CharacterModel Open() {
    // Static so that the reader outlives this function: tests go on choosing bitmaps on the
    // returned model.
    static Pictures pictures;
    editor::drawevents::CharacterModel m(editor::State(), pictures);
    m.Open();
    return m;
  }
  std::filesystem::path folder;
};

TEST_F(CharacterTest, NewCharacterDefaultsAndStoredBlock) {
  auto m = Open();
  EXPECT_EQ(m.text1[0], "0");
  EXPECT_EQ(m.text1[2], "-");
  EXPECT_EQ(m.text1[4], "-");
  EXPECT_EQ(m.text4, "100");
  EXPECT_EQ(m.combo8, "8");
  EXPECT_EQ(m.option1, 3);
  EXPECT_EQ(m.combo6, 0);
  EXPECT_FALSE(m.check2);
  ASSERT_TRUE(m.Commit());
  auto& s = editor::State();
  EXPECT_EQ(s.gEventKind[25], 1);
  EXPECT_EQ(s.gEventStatus[25], 400);
  const auto b = Block(25);
  // The method list shows 0, yet the block stores 37: this character has no bitmap (dBMPID is -1),
  // and 37 is the method that a later test opens without a picture warning.
  EXPECT_EQ(b.Get(CR::dDrawFn), 37);
  EXPECT_EQ(b.Get(CR::dLayer), -1);
  EXPECT_EQ(b.Get(CR::dBMPID), -1);
  EXPECT_EQ(b.Get(CR::dBlend), 100);
  EXPECT_EQ(b.Get(CR::dZoom), 100.0f);
  EXPECT_EQ(b.Get(CR::CellWidth), 8);
  EXPECT_EQ(b.Get(CR::dSYsize), 8.0f);
  EXPECT_EQ(b.Get(CR::CopyLink), 0);
  // An empty text is stored as a terminator followed by spaces, not as a run of zeros.
  EXPECT_EQ(b.bytes[CR::kTextOffset], 0);
  for (uint32_t k = 1; k < CR::kTextSize; ++k) EXPECT_EQ(b.bytes[CR::kTextOffset + k], 0x20) << k;
  EXPECT_EQ(b.Get(CR::cNowFrm), 0);
  EXPECT_EQ(b.Get(CR::cMAngle), 0);
}

TEST_F(CharacterTest, DataAreaEventIsACopySource) {
  // Event 12 lies in the data area, 10 to 19. A new character there starts with check2 set and is
  // stored with CopyLink -1, while the ordinary event 25 gets 0.
  editor::State().gNowEventID = 12;
  auto m = Open();
  EXPECT_TRUE(m.check2);
  ASSERT_TRUE(m.Commit());
  EXPECT_EQ(Block(12).Get(CR::CopyLink), -1);
}

TEST_F(CharacterTest, StoredCharacterRoundTripsItsFields) {
  auto m = Open();
  // Choosing a bitmap fills in its list number and the whole picture width, 240, as the cell
  // width.
  m.ChooseBitmap(0);
  EXPECT_EQ(m.text1[4], "0");
  EXPECT_EQ(m.combo8, "240");
  m.SetText1(13, "16");
  m.SetText1(14, "8");
  m.SetSize(false, "32");
  m.SetSize(true, "48");
  // Setting the size recalculates the cells per row: 240 / 32 is 7.5, and only 7 whole cells fit.
  // A test that wants its own count must therefore set box 15 after the sizes.
  EXPECT_EQ(m.text1[15], "7");
  // The hit box becomes the whole cell with inclusive edges, so a 32 x 48 cell gives 31 and 47
  // below. The centre is half the size, 16 across.
  m.MaxHit();
  m.CentreCalc();
  m.SetText1(18, "5");
  m.SetText1(12, "1");
  EXPECT_EQ(U(m.label20), "= 秒間 30.00 フレーム");
  m.text4 = "50";
  m.text5 = "0.1";
  m.SetText7("HELLO WORLD");
  m.check1 = true;
  m.option1 = 2;
  m.combo2 = 6;
  // Position 2 is the second script event of the fixture, number 7. The block stores the event
  // number, not the position.
  m.ChooseScript(2);
  // Written straight into the working block, to show that a commit keeps values set there and does
  // not rebuild the block from the boxes alone.
  m.work().SetField(CR::i(5), 77);
  ASSERT_TRUE(m.Commit());
  const auto b = Block(25);
  EXPECT_EQ(b.Get(CR::PicLeft), 16);
  // The right and bottom edges are exclusive: 16 + 32 = 48 and 8 + 48 = 56.
  EXPECT_EQ(b.Get(CR::PicRight), 48);
  EXPECT_EQ(b.Get(CR::PicBottom), 56);
  EXPECT_EQ(b.Get(CR::cHitX2), 31);
  EXPECT_EQ(b.Get(CR::cHitY2), 47);
  EXPECT_EQ(b.Get(CR::cCentX), 16);
  EXPECT_EQ(b.Get(CR::CellsPerRow), 7);
  EXPECT_EQ(b.Get(CR::Action), 10);
  EXPECT_EQ(b.Get(CR::ScriptEvent), 7);
  EXPECT_EQ(b.Get(CR::i(5)), 77);
  EXPECT_EQ(b.Get(CR::dZoom), 0.1f);
  // Eleven characters and the terminator fill the twelve-byte text area exactly, so no padding is
  // left.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.bytes + CR::kTextOffset), CR::kTextSize),
            std::string("HELLO WORLD\0", 12));
  // option1 picks the stored status: 2 gives 300 here, and the default 3 gave 400 in the first
  // test.
  EXPECT_EQ(editor::State().gEventStatus[25], 300);

  auto again = Open();
  EXPECT_EQ(again.text1[13], "16");
  EXPECT_EQ(again.combo9, "48");
  EXPECT_EQ(again.combo2, 6);
  EXPECT_EQ(again.combo3, 2);
  EXPECT_EQ(again.text1[7], "7");
  EXPECT_EQ(again.text5, "0.1");
  EXPECT_EQ(again.text7, "HELLO WORLD");
  EXPECT_EQ(again.option1, 2);
  EXPECT_TRUE(again.check1);
  EXPECT_EQ(again.work().Field(CR::i(5)), 77);
  EXPECT_EQ(again.combo4, 0);
}

// A copy takes its shared settings from the source, here the hit value 9 and the status 300 shown
// as option 2, but keeps its own position and parent. Committing it makes it an independent event,
// so the user is asked first; No must leave the records untouched.
TEST_F(CharacterTest, CopyShowsSourceWithOwnPlacementAndAsksBeforeCommit) {
  auto& s = editor::State();
  formats::EventDataBlock src{};
  src.Set(CR::cInitX, 1), src.Set(CR::cHitRan, 9), src.Set(CR::CopyLink, -1), src.Set(CR::dBMPID, -1);
  Store(15, 1, 300, src);
  formats::EventDataBlock copy{};
  copy.Set(CR::cInitX, 100), copy.Set(CR::cInitY, 50), copy.Set(CR::cParent, -2), copy.Set(CR::CopyLink, 15);
  copy.Set(CR::dBMPID, -1);
  Store(25, 1, 400, copy);
  auto m = Open();
  EXPECT_EQ(U(m.caption), "キャラクターイベント(ソース:15)");
  EXPECT_EQ(m.text1[0], "100");
  EXPECT_EQ(m.text1[1], "50");
  EXPECT_EQ(m.text1[18], "9");
  EXPECT_EQ(m.text1[19], "-2");
  EXPECT_EQ(m.option1, 2);
  EXPECT_FALSE(m.check2);
  const size_t before = s.gCharRecords.size();
  answer = host::IDNO;
  EXPECT_FALSE(m.Commit());
  EXPECT_EQ(s.gCharRecords.size(), before);
  answer = host::IDYES;
  ASSERT_TRUE(m.Commit());
  // After Yes the link is gone, and the position is still the copy's own 100, not the source's 1.
  EXPECT_EQ(Block(25).Get(CR::CopyLink), 0);
  EXPECT_EQ(Block(25).Get(CR::cInitX), 100);
}

TEST_F(CharacterTest, CommitRefusalsAndCorrections) {
  // A 3D method without a texture is refused.
  auto m = Open();
  m.ChooseBitmap(0);
  // Method 35 needs a texture row, and bitmap 0 is a plain picture. The commit stops with one
  // message and stores nothing.
  m.ChooseDrawMethod(35);
  EXPECT_FALSE(m.Commit());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "3D描画を指定している時は、ビットマップにテクスチャー(3DT)を指定してください。");
  EXPECT_TRUE(editor::State().gCharRecords.empty());

  // Width beyond the picture is cut to what is left of it.
  boxes.clear();
  m.ChooseDrawMethod(0);
  m.SetText1(13, "200");
  m.SetSize(false, "64");
  m.SetSize(true, "16");
  // Must follow SetSize, which would otherwise overwrite the count.
  m.SetText1(15, "3");
  ASSERT_TRUE(m.Commit());
  const auto b = Block(25);
  // The picture is 240 wide and the cell starts at 200, so 240 - 200 = 40 remain of the 64 asked
  // for.
  EXPECT_EQ(b.Get(CR::CellWidth), 40);
  EXPECT_EQ(b.Get(CR::dSXsize), 40.0f);
  EXPECT_EQ(b.Get(CR::PicRight), 264);  // the rectangle keeps the boxes' values
  EXPECT_EQ(b.Get(CR::CellsPerRow), 3);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "サイズがビットマップファイルのサイズを超える指定は出来ません。\rビットマップのサイズの幅指定を修正します。");

  // Too many cells across are cut too.
  boxes.clear();
  // Three cells of 100 would need 300 pixels. Only two fit in 240, so the count is cut and the
  // width stays.
  m.SetText1(13, "0");
  m.SetSize(false, "100");
  m.SetText1(15, "3");
  ASSERT_TRUE(m.Commit());
  EXPECT_EQ(Block(25).Get(CR::CellsPerRow), 2);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(CharacterTest, LayerInDrawingAreaInformsButCommits) {
  // Event 3 is in the drawing area, 0 to 9. A layer there brings up an information box only, and
  // the value is stored as typed.
  editor::State().gNowEventID = 3;
  auto m = Open();
  m.SetText1(2, "4");
  ASSERT_TRUE(m.Commit());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(types[0] & host::MB_ICONMASK, host::MB_ICONINFORMATION);
  EXPECT_EQ(Block(3).Get(CR::dLayer), 4);
}

TEST_F(CharacterTest, BitmapListAndMissingFile) {
  auto m = Open();
  // Three scene rows plus the closing entry for no bitmap, which is therefore index 3.
  ASSERT_EQ(m.bitmapItems.size(), 4u);
  EXPECT_EQ(m.bitmapItems[1], "3DT( 1 ): .\\pic\\t.png");
  EXPECT_EQ(U(m.bitmapItems[3]), "指定無し");
  m.ChooseBitmap(1);  // a texture chosen while none was set selects the 3D method
  EXPECT_EQ(m.combo6, 35);
  // The switch to method 35 happens only on the step from no bitmap to a texture. Here a bitmap is
  // already set, so choosing the texture again leaves the author's method 0 alone.
  m.ChooseDrawMethod(0);
  m.ChooseBitmap(1);
  EXPECT_EQ(m.combo6, 0);
  m.ChooseBitmap(2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("ファイルが見つかりません。ビットマップファイルを開けませんでした。\r", 0), 0u);
  EXPECT_EQ(m.picture.width, editor::drawevents::kNoPictureSize);
  m.ChooseBitmap(3);
  EXPECT_EQ(m.text1[4], "-");
  EXPECT_EQ(m.combo8, "8");
}

TEST_F(CharacterTest, StoredPictureBeyondTheSceneWarnsUnlessNoPictureIsNeeded) {
  // Picture 5 is beyond the three scene rows. Method 0 draws a picture and warns once; 37 needs
  // none and stays silent. Either way the list falls back to its last entry, no bitmap.
  for (int method : {0, 37}) {
    formats::EventDataBlock b{};
    b.Set(CR::dBMPID, 5);
    b.Set(CR::dDrawFn, method);
    Store(25, 1, 400, b);
    boxes.clear();
    auto m = Open();
    EXPECT_EQ(boxes.size(), method == 0 ? 1u : 0u);
    EXPECT_EQ(m.combo4, 3);
  }
}

TEST_F(CharacterTest, Text1RulesAndSizeRule) {
  struct Case {
    int index;
    const char* in;
    const char* out;
  };
  // Boxes 2 and 4 turn a negative number into "-", box 3 into 0, and box 8 keeps it. Box 0 is left
  // as typed here and is only put right when it loses the focus.
  const Case cases[] = {{2, "-5", "-"}, {2, "-", "-"}, {4, "-1", "-"}, {3, "-5", "0"}, {8, "12abc", "12"},
                        {8, "-3", "-3"}, {12, "007", "7"}, {0, "12abc", "12abc"}};
  for (const Case& c : cases) EXPECT_EQ(editor::drawevents::CharText1ChangeRule(c.index, c.in), c.out) << c.index << c.in;
  EXPECT_EQ(editor::drawevents::CharText1LostFocus(2, "-"), "-");
  EXPECT_EQ(editor::drawevents::CharText1LostFocus(0, "abc"), "0");
  // Sizes are held between 0 and 9999, and a fraction is kept.
  for (auto [in, out] : {std::pair{"-5", "0"}, {"12345", "9999"}, {"abc", "0"}, {"12.5", "12.5"}})
    EXPECT_EQ(editor::drawevents::CharSizeRule(in), out) << in;
  // Eleven characters are kept, leaving one byte of the stored text for the terminator. A text
  // with a double-byte character comes out empty and is not cut in the middle.
  EXPECT_EQ(editor::drawevents::DisplayTextRule("ABCDEFGHIJKLM"), "ABCDEFGHIJK");
  EXPECT_EQ(editor::drawevents::DisplayTextRule("AB" + S("あ")), "");
}

TEST_F(CharacterTest, PickersParentAndLayer) {
  Mark(20, 1, "parent");
  formats::EventDataBlock layer{};
  layer.Set(CR::dLayer, 3);
  Store(4, 11, 400, layer);
  auto m = Open();
  ASSERT_EQ(m.layerItems.size(), 2u);
  EXPECT_EQ(U(m.layerItems[0]), "3■4)");
  m.ChooseLayer(0);
  EXPECT_EQ(m.text1[2], "3");
  m.ChooseParent(m.parent.PositionOf(20));
  // An event chosen as parent is written relative to the edited one: 20 - 25 = -5. The active
  // event below is written as its plain number, 20.
  EXPECT_EQ(m.text1[19], "-5");
  EXPECT_TRUE(m.relativeEnabled);
  m.ChooseParent(0);
  EXPECT_EQ(m.text1[19], "0");
  EXPECT_FALSE(m.relativeEnabled);
  m.ParentStep(+1);
  EXPECT_EQ(m.text1[19], "1");
  m.ChooseActive(m.active.PositionOf(20));
  EXPECT_EQ(m.text1[23], "20");
}

TEST_F(CharacterTest, AnimationPickerAndReferenceFrame) {
  auto& s = editor::State();
  formats::EventDataBlock a{};
  namespace A = formats::AnimDataBlock;
  A::SetWord(a, A::kPictureWord, 0);
  A::SetWord(a, A::kCellWidthWord, 32);
  A::SetWord(a, A::kCellHeightWord, 48);
  A::SetWord(a, A::kPatternCountWord, 2);  // three patterns
  // These are inclusive last frames, so the patterns cover frames 0 to 3, 4 to 7 and 8 to 11.
  A::SetLastFrame(a, 0, 3), A::SetLastFrame(a, 1, 7), A::SetLastFrame(a, 2, 11);
  A::SetWord(a, A::kWords - 1, 96);
  s.CommitEvent(8, 9, 400, a);
  s.gListLines[8] = S("■8)anim");
  auto m = Open();
  m.ChooseAnimation(m.anim.PositionOf(8));
  EXPECT_EQ(m.text1[3], "8");
  EXPECT_EQ(m.patterns, (std::vector<std::string>{"(0)", "(1)", "(2)"}));
  EXPECT_EQ(m.hscroll9Max, 11);
  EXPECT_TRUE(m.positionLocked);
  EXPECT_EQ(m.text1[14], "96");
  EXPECT_EQ(U(m.label16), "左ドラッグ：当たり判定");
  m.ChoosePattern(2);
  // A pattern starts one frame after the last frame of the pattern before it: 7 + 1 = 8.
  EXPECT_EQ(m.hscroll9, 8);
  m.SetText1(15, "4");
  // With four cells per row, frame 5 is column 1, row 1: left 1 * 32 = 32, top 96 + 1 * 48 = 144.
  m.ReferenceFrame(5);
  EXPECT_EQ(m.text1[13], "32");
  EXPECT_EQ(m.text1[14], "144");
  ASSERT_TRUE(m.Commit());
  const auto b = Block(25);
  // The stored rectangle is that of the first cell, 0 and 96 to 144, not the frame being shown;
  // that frame goes to StartFrame.
  EXPECT_EQ(b.Get(CR::PicLeft), 0);
  EXPECT_EQ(b.Get(CR::cAnimY), 96);
  EXPECT_EQ(b.Get(CR::PicBottom), 144);
  EXPECT_EQ(b.Get(CR::StartPattern), 2);
  EXPECT_EQ(b.Get(CR::StartFrame), 5);
  EXPECT_EQ(b.Get(CR::AnimEvent), 8);
}

// Both calculators place the character the same way on their own axis: the
// screen is 0,0-640,480, the character 32 x 20, the offset 3, the position 50,70.
VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST_F(CharacterTest, PositionCalculatorsPlaceOnTheirOwnAxis) {
  // Centred is (640 - 32) / 2 + 3 = 307 and (480 - 20) / 2 + 3 = 233; at the edges 640 - 32 + 3 =
  // 611 and 480 - 20 + 3 = 463. Sizes and positions differ between the axes, so a calculator
  // reading the other axis would fail.
  const struct {
    int option;
    const char* x;
    const char* y;
  } cases[] = {
      {0, "307", "233"},  // centred
      {1, "611", "463"},  // against the right and bottom edges
      {2, "53", "73"},    // moved from the position
      {-1, "3", "3"},     // no choice: the offset alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    auto m = Open();
    m.SetSize(false, "32");
    m.SetSize(true, "20");
    m.text2 = "3";
    m.combo5 = c.option;
    m.SetText1(0, "50");
    m.SetText1(1, "70");
    m.CalcX();
    m.CalcY();
    EXPECT_EQ(m.text1[0], c.x);
    EXPECT_EQ(m.text1[1], c.y);
  }
}
VELK_GCC12_STRING_WARNING_ON

TEST_F(CharacterTest, CalculatorsAndMouseRules) {
  auto m = Open();
  m.SetSize(false, "33");
  m.SetSize(true, "33");
  m.CalcX();
  EXPECT_EQ(m.text1[0], "0");  // no reference, offset 0
  m.combo5 = 0;
  m.CalcX();
  // (640 - 33) / 2 keeps its half pixel, while the centre of the same odd size is cut to 16 below.
  EXPECT_EQ(m.text1[0], "303.5");
  m.combo5 = 2;
  m.text2 = "-4";
  m.SetText1(1, "100");
  m.CalcY();
  EXPECT_EQ(m.text1[1], "96");
  m.CentreCalc();
  EXPECT_EQ(m.text1[16], "16");

  // The grid is 8 wide but does not round at the middle: the last two pixels before a line, such
  // as 6 and 14, already go up to it.
  for (auto [v, want] : {std::pair{5.0, 0}, {6.0, 8}, {13.0, 8}, {14.0, 16}}) EXPECT_EQ(editor::drawevents::SnapToGrid(v), want);
  m.ChooseBitmap(0);
  int32_t r[4];
  // The ends of the drag are snapped: 5 to 0, 30 to 32 and 21 to 16, which gives a 32 x 16 cell.
  m.PictureDown(5, 5);
  EXPECT_TRUE(m.PictureMove(30, 21, r));
  m.PictureUp(30, 21);
  EXPECT_EQ(m.text1[13], "0");
  EXPECT_EQ(m.combo8, "32");
  EXPECT_EQ(m.combo9, "16");
  m.PictureDown(40, 40);
  // Both ends have the same x, so the selection has no width; it is refused and the size stays as
  // it was.
  EXPECT_FALSE(m.PictureMove(40, 60, r));
  m.PictureUp(40, 60);
  EXPECT_EQ(m.combo8, "32");
  m.PictureUp(0, 0);
  EXPECT_EQ(m.combo8, "240");

  m.SetText1(13, "0");
  m.SetText1(14, "0");
  for (int k : {8, 9}) m.SetText1(k, "5");
  for (int k : {10, 11}) m.SetText1(k, "10");
  // Across, 12 is outside the box 5 to 10, so both edges drop to 0. Down, 7 is inside, so only the
  // upper edge moves to it. Later moves pull the right edge out to 20 and then the left edge to 3.
  m.HitDown(12, 7);
  EXPECT_EQ(m.text1[8], "0");
  EXPECT_EQ(m.text1[10], "0");
  EXPECT_EQ(m.text1[9], "7");
  EXPECT_EQ(m.text1[11], "10");
  m.HitMove(20, 9);
  EXPECT_EQ(m.text1[10], "20");
  m.HitMove(3, 3);
  EXPECT_EQ(m.text1[8], "3");
  EXPECT_EQ(m.text1[10], "20");
}

TEST_F(CharacterTest, CodeTablesAndHelp) {
  EXPECT_EQ(editor::drawevents::CharDrawMethodNames().size(), 49u);
  EXPECT_EQ(editor::drawevents::MapDrawMethodNames().size(), 10u);
  for (int m = 0; m < 49; ++m) EXPECT_FALSE(editor::drawevents::DrawMethodHelp(m).empty()) << m;
  EXPECT_EQ(U(editor::drawevents::DrawMethodHelp(1)), "透過処理をしない描画方法です。\r\nLayerより高速です。");
  // Names in code order: list positions are the codes the block stores.
  EXPECT_EQ(U(editor::drawevents::CharDrawMethodNames()[0]), "Layer");
  EXPECT_EQ(U(editor::drawevents::CharDrawMethodNames()[16]), "予約(使用不可)");
  EXPECT_EQ(U(editor::drawevents::CharDrawMethodNames()[40]), "描画しない");
  EXPECT_EQ(U(editor::drawevents::CharDrawMethodNames()[48]), "3D)Flush");
  ASSERT_EQ(editor::drawevents::ActionMethodNames().size(), 7u);
  EXPECT_EQ(U(editor::drawevents::ActionMethodNames()[3]), "スクリプト実行(計算なし)");
  EXPECT_EQ(U(editor::drawevents::ActionMethodNames()[4]), "アニメーション後スリープ");
  // List positions and stored codes part after 3, so the two functions must stay exact inverses. A
  // position or code outside the table becomes 0.
  const std::pair<int, int> actions[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 6}, {5, 8}, {6, 10}};
  for (auto [index, code] : actions) {
    EXPECT_EQ(editor::drawevents::ActionIndexToCode(index), code);
    EXPECT_EQ(editor::drawevents::ActionCodeToIndex(code), index);
  }
  EXPECT_EQ(editor::drawevents::ActionIndexToCode(7), 0);
  EXPECT_EQ(editor::drawevents::ActionIndexToCode(-1), 0);
  EXPECT_EQ(editor::drawevents::ActionCodeToIndex(4), 0);  // not offered
  EXPECT_EQ(editor::drawevents::ActionCodeToIndex(11), 0);
  EXPECT_TRUE(editor::drawevents::DrawMethodInputsOf(48).zoom);
  EXPECT_TRUE(editor::drawevents::DrawMethodInputsOf(46).text);
  EXPECT_FALSE(editor::drawevents::DrawMethodInputsOf(37).blend);
}

}  // namespace

namespace {

TEST(Magnifier, SquareStaysInsideTheVisibleCell) {
  // A 40 x 40 character: the left and top bounds win whatever the pointer.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {20.0, 30.0}, {39.0, 39.0}}) {
    // The magnified square is 64 wide and would start 32 before the pointer. A 40-wide cell cannot
    // hold it, so the start stays at the cell's corner and the mark moves instead, two units for
    // each pixel of difference from its middle position 63.
    const auto m = editor::drawevents::MagnifierAt(100 + x, 50 + y, 100, 50, 40, 40, 0, 0);
    EXPECT_EQ(m.ox, 100);
    EXPECT_EQ(m.oy, 50);
    EXPECT_EQ(m.markX, 63 + 2 * (int(100 + x) - 32 - 100));
  }
  // A large character: centred on the pointer, pushed back at the far edges.
  auto m = editor::drawevents::MagnifierAt(200, 200, 0, 0, 300, 300, 0, 0);
  EXPECT_EQ(m.ox, 168);
  EXPECT_EQ(m.markX, 63);
  m = editor::drawevents::MagnifierAt(299, 10, 0, 0, 300, 300, 0, 0);
  EXPECT_EQ(m.ox, 236);  // 300 - 64
  EXPECT_EQ(m.oy, 0);
  // Here 500 - 32 = 468 is within the cell's own limit of 600 - 64 = 536, so 292 can only come
  // from the view.
  m = editor::drawevents::MagnifierAt(500, 10, 0, 0, 600, 600, 0, 0);
  EXPECT_EQ(m.ox, 292);  // limited by the view
  EXPECT_TRUE(editor::drawevents::MagnifierMovesAway(300, 300, true));
  EXPECT_FALSE(editor::drawevents::MagnifierMovesAway(300, 300, false));
  // One far coordinate is not enough: with x at 40 the magnifier stays.
  EXPECT_FALSE(editor::drawevents::MagnifierMovesAway(40, 300, true));
}

}  // namespace
