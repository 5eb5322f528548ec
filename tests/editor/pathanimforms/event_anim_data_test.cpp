/*
 * Runs the animation dialog as a real Qt window on a picture file in a temporary folder. SetUp
 * fills the shared editor state and installs recording services; Open then builds, shows and loads
 * the window for one event. The tests work its controls or call its timer handlers directly, and
 * compare labels, outlines, drawn pixels and the block stored by Command3. State and files that a
 * test changes have to be in place before Open, because the window reads them while loading.
 */
#include "editor/pathanim/forms/event_anim_data.h"

#include <QApplication>
#include <QTest>

#include "formats/blocks.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using apptest::FakeServices;
using namespace editor::pathanim;
namespace ADB = formats::AnimDataBlock;

// kAnim gets a stored block in SetUp; kBlank has none, so it shows how a new event starts.
constexpr int kAnim = 3, kBlank = 4;

// Frame f of the 64 x 32 fixture sheet (16 x 16 cells) is filled with this.
QRgb CellColour(int f) { return qRgb(20 * f + 10, 200 - 20 * f, 77); }

// Holds the window and everything it reads. The sheet has 4 columns and 2 rows of cells, each in
// its own colour, so a single pixel tells which frame was drawn.
class AnimWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen size is given in twips, 15 to the pixel.
    editor::InitModuleGlobals(1024 * 15, 768 * 15);
    // Installed before a window exists, so that message boxes and help requests are recorded
    // instead of shown.
    editor::kit::SetServices(&services);
    auto& s = editor::State();
    s.ResizeEvents(8);
    s.gEventHeader.total = 8;
    s.gEventInclude.assign(8, -1);
    editor::ResetKindCounters();
    QImage sheet(64, 32, QImage::Format_RGB32);
    // Frame f goes to column f % 4 and row f / 4; frame 6, for example, starts at (32, 16).
    for (int f = 0; f < 8; ++f)
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) sheet.setPixel((f % 4) * 16 + x, (f / 4) * 16 + y, CellColour(f));
    ASSERT_TRUE(sheet.save(QString::fromStdString(dir / "pic.png")));
    s.gWorkFolder = dir.path();
    s.gNowScene = 1;
    // The third row names a file that does not exist, to test a failed load. The second belongs to
    // another scene and must not be listed.
    s.gSceneRows = {{1, 100, ".\\pic.png", 0}, {2, 100, ".\\other.png", 0}, {1, 110, ".\\missing.png", 0}};
    formats::EventDataBlock b{};
    ADB::SetWord(b, 0, 0);
    ADB::SetWord(b, 1, 16);
    ADB::SetWord(b, 2, 16);
    // The last pattern index is 1, so two ends follow: 5 and 9, meaning frames 0 - 5 and 6 - 9.
    ADB::SetWord(b, 3, 1);
    ADB::SetWord(b, 4, 5);
    ADB::SetWord(b, 5, 9);
    s.gEventKind[kAnim] = 9;
    s.gEventStatus[kAnim] = 200;
    s.gEventIndex[kAnim] = s.AppendBlock(9);
    s.gAnimBlocks[size_t(s.gEventIndex[kAnim])] = b;
  }
  void TearDown() override {
    // The window goes first, while the services it may use are still installed.
    w.reset();
    editor::kit::SetServices(nullptr);
  }
  // The current event is set before the window is built and loaded. The window belongs to w, so a
  // second call destroys the earlier one and makes its pointer invalid.
  EventAnimData* Open(int id) {
    editor::State().gNowEventID = id;
    w = std::make_unique<EventAnimData>(editor::State());
    w->show();
    w->load();
    // Lets the pending show and paint events run before a test looks at the window.
    QApplication::processEvents();
    return w.get();
  }
  QStringList Lines() {
    QStringList out;
    for (int i = 0; i < w->List2->count(); ++i) out << w->List2->item(i)->text();
    return out;
  }

  FakeServices services;
  velktest::TempDir dir;
  std::unique_ptr<editor::pathanim::EventAnimData> w;
};

TEST_F(AnimWindow, LoadsTheStoredBlockAndItsPicture) {
  Open(kAnim);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("アニメーションデータ"));
  ASSERT_EQ(w->Combo1->count(), 2);  // this scene's picture rows only
  EXPECT_EQ(w->Combo1->itemText(0), QStringLiteral("BMP( 0 ): .\\pic.png"));
  EXPECT_EQ(w->Combo1->itemText(1), QStringLiteral("3DT( 1 ): .\\missing.png"));
  EXPECT_EQ(w->Combo1->currentIndex(), 0);
  EXPECT_EQ(w->Text2[0]->text(), "16");
  EXPECT_EQ(w->Text2[1]->text(), "16");
  EXPECT_EQ(w->sheet().size(), QSize(64, 32));
  EXPECT_EQ(w->nSheetColumns(), 4);
  EXPECT_EQ(w->VScroll1->maximum(), 32);
  EXPECT_EQ(Lines(), (QStringList{"(0) 0 - 5", "(1) 6 - 9"}));
  EXPECT_EQ(w->List2->currentRow(), 0);
  EXPECT_EQ(w->Label14->text(), "0");
  // Outline 1 marks the selected pattern, here frames 0 to 5; outline 0 marks the run that would
  // be added next.
  EXPECT_TRUE(w->outlineShown[1]);
  EXPECT_EQ(w->outlines[1], editor::pathanim::OutlineFrames(0, 5, 4, 16, 16, 0));
  EXPECT_EQ(w->Combo2->currentText(), QStringLiteral("等倍"));
  EXPECT_TRUE(w->Command3->isEnabled());
  // A picture that cannot be loaded leaves the sheet empty, no message.
  emit w->Combo1->activated(1);
  // Without a sheet the column count falls to 1, not 0.
  EXPECT_TRUE(w->sheet().isNull());
  EXPECT_EQ(w->nSheetColumns(), 1);
  EXPECT_TRUE(services.boxes.empty());
}

// A release copy of the sheet (a leading "Q") loads like the plain file,
// and the sheet keeps its alpha.
TEST_F(AnimWindow, ReleaseCopyOfTheSheetLoadsWithItsAlpha) {
  velktest::Bytes png = velktest::MakePng(64, 32, [](int x, int y) {
    return x < 8 && y < 8 ? 0x00000000u : 0xFF000000u | uint32_t(CellColour((y / 16) * 4 + x / 16));
  });
  // The extra byte shifts the PNG signature, so an ordinary image reader does not recognise the
  // file unless the byte is skipped first.
  png.insert(png.begin(), uint8_t('Q'));
  velktest::WriteFile(dir / "pic.png", png);
  Open(kAnim);
  ASSERT_EQ(w->sheet().size(), QSize(64, 32));
  EXPECT_EQ(w->nSheetColumns(), 4);
  EXPECT_TRUE(w->sheet().hasAlphaChannel());
  EXPECT_EQ(qAlpha(w->sheet().pixel(2, 2)), 0);
  // Pixel (40, 20) lies in column 40 / 16 = 2 and row 20 / 16 = 1, which is frame 6. It also shows
  // that the opaque part keeps full alpha.
  EXPECT_EQ(w->sheet().pixel(40, 20), 0xFF000000u | CellColour(6));
}

TEST_F(AnimWindow, AddFollowsTheFrameCursorAndOkStoresANewBlock) {
  auto& s = editor::State();
  Open(kBlank);
  // An event without a block starts with this option checked and 8 x 8 cells, which is stored as
  // picture -1 below.
  EXPECT_TRUE(w->Option3[0]->isChecked());
  EXPECT_EQ(w->Text2[0]->text(), "8");
  EXPECT_TRUE(w->Command1->isEnabled());
  w->HScroll1->setValue(5);
  w->Command1->click();
  w->HScroll1->setValue(9);
  w->Command1->click();
  EXPECT_EQ(Lines(), (QStringList{"(0) 0 - 5", "(1) 6 - 9"}));
  // The cursor still stands on the last end, 9, so there is no frame to add, and the outline of
  // the pending run is hidden too.
  EXPECT_FALSE(w->Command1->isEnabled());
  EXPECT_EQ(w->Command1->text(), QStringLiteral("追加できません"));
  EXPECT_FALSE(w->outlineShown[0]);
  w->HScroll1->setValue(12);
  EXPECT_TRUE(w->Command1->isEnabled());
  EXPECT_EQ(w->Command1->text(), QStringLiteral("リストに追加(&A)＞"));
  EXPECT_TRUE(w->outlineShown[0]);
  // 8 x 8 cells on no sheet: one column, the run 10..12 is a column of cells.
  EXPECT_EQ(w->outlines[0], editor::pathanim::OutlineFrames(10, 12, 1, 8, 8, 0));
  // Lengthen the first pattern, then delete it.
  w->List2->setCurrentRow(0);
  w->Command4->click();
  EXPECT_EQ(Lines(), (QStringList{"(0) 0 - 6", "(1) 7 - 10"}));
  // Dropping end 6 leaves only end 10, so the remaining pattern now starts at frame 0.
  w->Command2->click();
  EXPECT_EQ(Lines(), (QStringList{"(0) 0 - 10"}));
  EXPECT_EQ(w->List2->currentRow(), 0);
  const size_t blocks = s.gAnimBlocks.size();
  w->Command3->click();
  EXPECT_FALSE(w->isLoaded());
  // The event had no block, so one is appended and the event's index must name it.
  ASSERT_EQ(s.gAnimBlocks.size(), blocks + 1);
  const auto& b = s.gAnimBlocks.back();
  EXPECT_EQ(s.gEventKind[kBlank], 9);
  EXPECT_EQ(s.gEventStatus[kBlank], 200);
  EXPECT_EQ(s.gEventIndex[kBlank], int32_t(blocks));
  EXPECT_EQ(ADB::Word(b, 0), -1);
  EXPECT_EQ(ADB::Word(b, 1), 8);
  // Word 3 holds the last index, so 0 means one pattern, whose end is in word 4.
  EXPECT_EQ(ADB::Word(b, 3), 0);
  EXPECT_EQ(ADB::Word(b, 4), 10);
  EXPECT_EQ(ADB::Word(b, 255), 0);
}

TEST_F(AnimWindow, OkCutsAnOverlongListTo250WithAWarning) {
  auto& s = editor::State();
  // Changed before the window opens, since the list is filled from the stored block on loading.
  auto& stored = s.gAnimBlocks[size_t(s.gEventIndex[kAnim])];
  ADB::SetWord(stored, 3, 250);
  for (int p = 0; p <= 250; ++p) ADB::SetWord(stored, 4 + p, p);
  Open(kAnim);
  EXPECT_EQ(w->List2->count(), 251);
  w->Command3->click();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_TRUE(services.boxes[0].text.startsWith(QStringLiteral("アニメーションは250パターン以上登録できません。")));
  const auto& b = s.gAnimBlocks.back();
  EXPECT_EQ(ADB::Word(b, 3), 249);
  // The ends 0 to 249 fill words 4 to 253, and the word after them is cleared.
  EXPECT_EQ(ADB::Word(b, 253), 249);
  EXPECT_EQ(ADB::Word(b, 254), 0);
}

TEST_F(AnimWindow, ReadOnlyEventCannotBeStored) {
  editor::State().gEventInclude[kAnim] = -2;
  Open(kAnim);
  EXPECT_FALSE(w->Command3->isEnabled());
}

TEST_F(AnimWindow, PreviewPlaysTheSelectedPatternFromTheSheet) {
  Open(kAnim);
  w->List2->setCurrentRow(1);
  // Selecting a pattern puts the frame one past its end, 10 for the run 6 - 9, so that the first
  // tick wraps round to the start.
  EXPECT_EQ(w->gNowFrame, 10);
  EXPECT_EQ(w->outlines[1], editor::pathanim::OutlineFrames(6, 9, 4, 16, 16, 0));
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    // Called directly, so the test neither waits nor depends on the timer.
    w->Timer1_Timer();
    seen.push_back(w->gNowFrame);
  }
  EXPECT_EQ(seen, (std::vector<int>{6, 7, 8, 9, 6}));
  // The box shows the cell of the current frame.
  EXPECT_EQ(w->Picture3->size(), QSize(18, 18));
  const QImage shot = w->Picture3->grab().toImage();
  EXPECT_EQ(shot.pixel(5, 5), CellColour(6));
  // Half size: a 10 x 10 box whose corner stays at (688, 336).
  w->Combo2->setCurrentIndex(4);
  emit w->Combo2->activated(4);
  EXPECT_EQ(w->Picture3->geometry(), QRect(678, 326, 10, 10));
  // Speed 59: one tick a second.
  w->HScroll2->setValue(59);
  EXPECT_EQ(w->Label8->text(), "59");
  EXPECT_EQ(w->Label7->text(), QStringLiteral("秒間 1.00 フレーム"));
  // The interval is 60 times 17 ms, slightly more than the second that the label stands for.
  EXPECT_EQ(w->Timer1->interval(), 1020);
}

TEST_F(AnimWindow, BoxesNormaliseAndKeysReachTheDialog) {
  Open(kAnim);
  struct Case { const char* typed; const char* shown; int spin; };
  // 64 puts the bar on step 8. The later texts are no multiples of 8 and leave it there, even
  // where -5 is replaced by 0.
  const Case origin[] = {{"64", "64", 8}, {"60", "60", 8}, {"-5", "0", 8}, {"12.5", "12.5", 8}};
  for (const auto& c : origin) {
    w->Text1->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(w->Text1->text(), c.shown) << c.typed;
    EXPECT_EQ(w->VScroll1->value(), c.spin) << c.typed;
  }
  w->Text2[0]->setText("abc");
  EXPECT_EQ(w->Text2[0]->text(), "1");
  // A cell width of 1 on a sheet 64 pixels wide gives 64 columns.
  EXPECT_EQ(w->nSheetColumns(), 64);
  // A pressed in a number box adds a pattern; Right moves the frame cursor.
  w->HScroll1->setValue(20);
  QTest::keyClick(w->Text1, Qt::Key_A);
  EXPECT_EQ(w->List2->count(), 3);
  QTest::keyClick(w->Text1, Qt::Key_Right);
  EXPECT_EQ(w->HScroll1->value(), 21);
  QTest::keyClick(w->Text1, Qt::Key_Down);
  // The bar moves from step 8 to 9 and writes 9 * 8 = 72, whatever the box held before, here 12.5.
  EXPECT_EQ(w->Text1->text(), "72");
  QTest::keyClick(w->Text1, Qt::Key_F1);
  ASSERT_EQ(services.helpPages.size(), 1);
  EXPECT_TRUE(services.helpPages[0].endsWith("manual_4_9.html#i4-9"));
  // The frame marker blinks between white and grey.
  const QColor first = w->markerColor;
  w->Timer2_Timer();
  EXPECT_NE(w->markerColor, first);
  w->Timer2_Timer();
  EXPECT_EQ(w->markerColor, first);
}

}  // namespace
