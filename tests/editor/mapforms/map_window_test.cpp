// The map editor window with its palette and the map information dialog,
// run offscreen over a work folder with one scene.
#include "editor/map/forms/map_window.h"

#include <cerrno>
#include <QApplication>
#include <filesystem>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QImage>
#include <QTest>

#include "editor/kit/form_layout.h"
#include "editor/map/forms/chip_palette.h"
#include "editor/map/forms/map_info_dialog.h"
#include "editor/map/map_cells.h"
#include "editor/shell/editor_settings.h"
#include "editor/shell/map_file_io.h"
#include "host/core/error_text.h"
#include "tests/editor/kit/window_test_support.h"

namespace editor::map {
namespace {

using apptest::Q;

// Gives each test a work folder holding a chip sheet and a saved map, with scene rows that name
// them. Tests drive the real window through Qt events; answers for file dialogs and message boxes
// are queued in services beforehand, and the boxes shown are read back from it afterwards.
class MapWindowTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    auto& s = S();
    s.gScreenWidth = 640;
    s.gScreenHeight = 480;
    s.gNowScene = 1;
    // Code 100 rows name a picture and code 500 rows a map. Scene 2 has a picture but no map,
    // which is what makes the window start a new one.
    s.gSceneRows = {SceneRow{1, 100, ".\\bmp\\chips.png", 0}, SceneRow{1, 500, ".\\map\\a.map", 1},
                    SceneRow{2, 100, ".\\bmp\\chips.png", 2}};
    QDir().mkpath(Q(work + "/bmp"));
    QDir().mkpath(Q(work + "/map"));
    // At 32 pixels a chip, the sheet is 16 chips wide and 8 high.
    QImage sheet(512, 256, QImage::Format_RGB32);
    sheet.fill(QColor(10, 20, 30));
    ASSERT_TRUE(sheet.save(Q(work + "/bmp/chips.png")));
    // The scene's map: 30 x 20 cells of 32 pixels, cell (1, 1) holds chip 9.
    s.gMapHeader = formats::MapHeader{30, 20, 32, 0, 16, 0, 20, 15};
    ASSERT_TRUE(SetMapSize(s, 30, 20));
    SetCell(s, 1, 1, 9);
    ASSERT_TRUE(editor::WriteMapFile(work + "/map/a.map"));
    // The held map is dropped to a single cell, so the 30 x 20 size and chip 9 can come back only
    // by reading a.map.
    s.gMapHeader = formats::MapHeader{};
    SetMapSize(s, 1, 1);
  }
  void TearDown() override {
    // The window goes before the base teardown. A window already destroyed leaves form null, and
    // deleting null does nothing.
    delete form;
    AppTest::TearDown();
  }
  // Overwrites form, so a test that opens a second window first closes or deletes the earlier one.
  // Screen size and scene have to be set before the call, since the window takes them up as it
  // opens.
  Form4* Open() {
    form = new Form4();
    form->show();
    return form;
  }
  // A pointer move without buttons, as the platform reports one.
  static void Move(QWidget* w, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the widget has handled the move when this returns.
    QCoreApplication::sendEvent(w, &e);
  }
  QStringList ItemsOf(QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    return items;
  }

  // Becomes null by itself when the window is destroyed, which TearDown relies on.
  QPointer<Form4> form;
};

TEST_F(MapWindowTest, OpeningReadsTheScenesFirstMapAndDocksThePalette) {
  Open();
  EXPECT_TRUE(S().gbMapEditOpen);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("a.map - マップ編集"));
  EXPECT_EQ(form->Label[20]->text(), "a.map");
  // 20 x 15 cells of 32 pixels fill the 640 x 480 game screen.
  EXPECT_EQ(form->Picture1->size(), QSize(640, 480));
  EXPECT_EQ(S().gMapHeader.width, 30);
  EXPECT_EQ(CellAt(S(), 1, 1), 9);
  EXPECT_EQ(form->Label[2]->text(), QStringLiteral("横チップ総数：30"));
  EXPECT_EQ(form->Label[4]->text(), QStringLiteral("チップサイズ：32"));
  EXPECT_EQ(ItemsOf(form->Combo1), (QStringList{"100", "75", "50", "25", "12.5"}));
  // The entry for a new map follows the scene's own maps, so with one map it has index 1.
  EXPECT_EQ(ItemsOf(form->Combo2), (QStringList{QStringLiteral("MAP(0):.\\map\\a.map"), QStringLiteral("[新規]")}));
  Form5* pal = form->palette();
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(ItemsOf(pal->Combo1), (QStringList{QStringLiteral("BMP( 0 ): .\\bmp\\chips.png")}));
  EXPECT_EQ(pal->sheet().width, 512);          // the map's sheet was selected
  EXPECT_EQ(form->chipSheet().width, 512);
  EXPECT_EQ(editor::kit::FindForm("Form6"), nullptr);  // no information dialog for the map's own sheet
  QCoreApplication::processEvents();
  // left + width is the first pixel past the window's frame, so the palette touches it without
  // overlapping. The events are processed first to let the window positions settle.
  EXPECT_EQ(pal->frameGeometry().left(), form->frameGeometry().left() + form->frameGeometry().width());
  EXPECT_EQ(pal->frameGeometry().top(), form->frameGeometry().top());
  // The opened map is itself the first history entry, so a count of 1 means there is nothing to
  // undo.
  EXPECT_EQ(form->nNowUndoHistory(), 1);
  EXPECT_FALSE(form->Command7->isEnabled());
  EXPECT_TRUE(services.takeBoxes().isEmpty());
}

TEST_F(MapWindowTest, ALargerGameScreenGrowsTheWindowAndTheCanvas) {
  S().gScreenWidth = 800;
  S().gScreenHeight = 600;
  Open();
  EXPECT_EQ(form->Picture1->size(), QSize(800, 600));
  // The design size in twips grows by the extra screen pixels, at 15 twips a pixel: 160 x 15 =
  // 2400 gives a width of 831, and 120 x 15 = 1800 a height of 751.
  EXPECT_EQ(form->width(), (10065 + 2400) / 15);
  EXPECT_EQ(form->height(), (9465 + 1800) / 15);
}

TEST_F(MapWindowTest, ZoomBelow100DisablesTheBackMapButton) {
  Open();
  // Index 1 is 75 %: 32 x 0.75 = 24 pixels. Index 4 below is 12.5 %, giving 4.
  form->Combo1->setCurrentIndex(1);
  EXPECT_EQ(form->nZoomChipSize(), 24);
  EXPECT_FALSE(form->Command5->isEnabled());
  form->Combo1->setCurrentIndex(4);
  EXPECT_EQ(form->nZoomChipSize(), 4);
  form->Combo1->setCurrentIndex(0);
  EXPECT_TRUE(form->Command5->isEnabled());
}

TEST_F(MapWindowTest, APaletteChipIsDrawnOnTheCanvasAndUndone) {
  Open();
  Form5* pal = form->palette();
  // Chip 5 lies at column 5 of the sheet's first row.
  Move(pal->Picture1, QPoint(5 * 32 + 3, 3));
  QTest::mousePress(pal->Picture1, Qt::LeftButton, {}, QPoint(5 * 32 + 3, 3));
  EXPECT_EQ(pal->lblID->text(), "5");
  EXPECT_FALSE(pal->Label2->isVisible());
  // The point lies 4 pixels inside cell (3, 2). Press and release form one stroke, which a single
  // Ctrl+Z takes back.
  QTest::mousePress(form->Picture1, Qt::LeftButton, {}, QPoint(3 * 32 + 4, 2 * 32 + 4));
  QTest::mouseRelease(form->Picture1, Qt::LeftButton, {}, QPoint(3 * 32 + 4, 2 * 32 + 4));
  EXPECT_EQ(CellAt(S(), 3, 2), 5);
  EXPECT_TRUE(form->Command7->isEnabled());
  QTest::keyClick(form, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(CellAt(S(), 3, 2), 0);
  EXPECT_EQ(CellAt(S(), 1, 1), 9);
  // The right button picks a chip from the map into the palette.
  QTest::mousePress(form->Picture1, Qt::RightButton, {}, QPoint(32 + 4, 32 + 4));
  QTest::mouseRelease(form->Picture1, Qt::RightButton, {}, QPoint(32 + 4, 32 + 4));
  // Cell (1, 1) holds the 9 read from the file, and picking it leaves a selection of one chip.
  EXPECT_EQ(pal->lblID->text(), "9");
  EXPECT_EQ(pal->Label3->text(), QStringLiteral("(1×1)"));
}

TEST_F(MapWindowTest, PaletteDragWiderThanOneChipTurnsTheEdgeModeOff) {
  Open();
  Form5* pal = form->palette();
  form->Check4->setChecked(true);
  Move(pal->Picture1, QPoint(3, 3));
  QTest::mousePress(pal->Picture1, Qt::LeftButton, {}, QPoint(3, 3));
  // Qt reports a held button in the event's button state, not as the button that caused the move,
  // hence NoButton with LeftButton. From column 0 to column 2 the drag spans 3 x 1 chips.
  QMouseEvent drag(QEvent::MouseMove, QPoint(2 * 32 + 3, 3), pal->Picture1->mapToGlobal(QPoint(2 * 32 + 3, 3)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pal->Picture1, &drag);
  EXPECT_EQ(pal->Label3->text(), QStringLiteral("(3×1)"));
  EXPECT_FALSE(form->Check4->isEnabled());
  EXPECT_FALSE(form->Check4->isChecked());
  EXPECT_TRUE(pal->Label2->isVisible());  // lblID stays 0
  QTest::mousePress(pal->Picture1, Qt::LeftButton, {}, QPoint(3, 3));
  // A single chip makes the edge mode available again, but the tick that the drag removed is not
  // put back.
  EXPECT_TRUE(form->Check4->isEnabled());
  EXPECT_FALSE(form->Check4->isChecked());
}

TEST_F(MapWindowTest, ASheetChosenByHandOpensTheMapInformation) {
  Open();
  Form5* pal = form->palette();
  // Qt emits activated when the user picks an entry, even the current one, and not when code sets
  // the index. Emitting it by hand therefore stands for a choice by hand.
  emit pal->Combo1->activated(0);
  auto* dialog = editor::kit::FindForm("Form6");
  ASSERT_NE(dialog, nullptr);
  dialog->close();
  EXPECT_EQ(pal->Combo1->toolTip(), QStringLiteral("BMP( 0 ): .\\bmp\\chips.png"));
  // Hover past the chips per row: out of range, and a press picks nothing.
  S().gMapHeader.chipsPerRow = 4;
  Move(pal->Picture1, QPoint(5 * 32 + 3, 3));
  EXPECT_EQ(pal->Label1->text(), QStringLiteral("範囲外"));
  QTest::mousePress(pal->Picture1, Qt::LeftButton, {}, QPoint(5 * 32 + 3, 3));
  EXPECT_EQ(pal->lblID->text(), "0");
  // Chip numbers follow the header's chips per row, not the sheet's real width: row 1, column 2 is
  // 1 x 4 + 2 = 6.
  Move(pal->Picture1, QPoint(2 * 32 + 3, 32 + 3));
  EXPECT_EQ(pal->Label1->text(), "6");
  // Clicking the label takes the chip last hovered, 6, into the selection.
  QTest::mouseClick(pal->Label1, Qt::LeftButton);
  EXPECT_EQ(pal->lblID->text(), "6");
}

TEST_F(MapWindowTest, ArrowKeysScrollWithinRangeAndF1OpensTheManualPage) {
  Open();  // 30 x 20 map on a 21 x 16-cell canvas: 10 columns and 5 rows to scroll
  ASSERT_EQ(form->HScroll1->maximum(), 10);
  ASSERT_EQ(form->VScroll1->maximum(), 5);
  // Already at the left end, so the key must not push the value below 0.
  QTest::keyClick(form->Picture1, Qt::Key_Left);
  EXPECT_EQ(form->HScroll1->value(), 0);
  QTest::keyClick(form->Picture1, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(form->Picture1, Qt::Key_Down);
  EXPECT_EQ(form->HScroll1->value(), 1);
  EXPECT_EQ(form->VScroll1->value(), 1);
  // One step was taken above; seven more would reach 8, but the bar stops at its maximum of 5.
  for (int i = 0; i < 7; ++i) QTest::keyClick(form->Picture1, Qt::Key_Down);
  EXPECT_EQ(form->VScroll1->value(), 5);
  // The labels give the scroll position in map pixels: 1 x 32 = 32 and 5 x 32 = 160.
  EXPECT_EQ(form->Label[17]->text(), "X: 32");
  EXPECT_EQ(form->Label[18]->text(), "Y: 160");
  QTest::keyClick(form->Picture1, Qt::Key_Z, Qt::ControlModifier);  // Undo disabled: nothing
  EXPECT_EQ(CellAt(S(), 1, 1), 9);
  QTest::keyClick(form->Picture1, Qt::Key_F1);
  // The services object records the requested page, so the test can compare it as text.
  EXPECT_EQ(services.helpPages,
            QStringList{Q(appFolder) + "/velkeman.chm::/_RESOURCE/manual_4_19.html#i4-19"});
}

TEST_F(MapWindowTest, TheTimerDocksAVisibleNormalPaletteAfterAMove) {
  // A desktop with room for the palette beside the moved window.
  S().gDesktopWidth = 1600 * 15;
  Open();
  QCoreApplication::processEvents();
  Form5* pal = form->palette();
  // The tick is called directly in place of waiting for the timer, once before the move and once
  // after it, so that the second sees a changed position.
  form->dockTick();
  form->move(form->x() + 40, form->y() + 20);
  form->dockTick();
  EXPECT_EQ(pal->frameGeometry().left(), form->frameGeometry().left() + form->frameGeometry().width());
  EXPECT_EQ(pal->frameGeometry().top(), form->frameGeometry().top());
  pal->hide();
  // A hidden palette must stay where it was, even though the map window moves on.
  const QPoint kept = pal->pos();
  form->move(form->x() + 40, form->y());
  form->dockTick();
  EXPECT_EQ(pal->pos(), kept);
}

TEST_F(MapWindowTest, CtrlSOnANewMapAsksForAFileAndWarnsWhenCancelled) {
  S().gNowScene = 2;  // a scene without maps: a new map
  Open();
  EXPECT_TRUE(form->strMapFilePath().empty());
  // An empty answer stands for a cancelled dialog. It is queued before the key press because the
  // dialog is asked for while the key is being handled.
  services.files.push_back(std::nullopt);
  QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("マップファイルの上書き保存に失敗しました。")});
  ASSERT_EQ(services.fileRequests.size(), 1u);
  EXPECT_EQ(services.fileRequests[0].filter, QStringLiteral("マップファイル (*.map)|*.map|"));

  const std::string path = work + "/map/new.map";
  services.files.push_back(Q(path));
  QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(services.takeBoxes().isEmpty());
  // The chosen file becomes the window's own only after the save, and title and path change
  // together.
  EXPECT_EQ(form->strMapFilePath(), path);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("new.map - マップ編集"));
  EXPECT_TRUE(QFileInfo::exists(Q(path)));
  // The next save writes to that file without a dialog.
  QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
  // The count is still 2, one cancelled and one accepted dialog, so the third save asked nothing.
  EXPECT_EQ(services.fileRequests.size(), 2u);
}

TEST_F(MapWindowTest, OpeningAMissingFileKeepsTheMap) {
  Open();
  services.files.push_back(Q(work + "/map/none.map"));
  form->Command1->click();
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("指定したファイルは存在しません。")});
  // A missing file is noticed before anything is replaced: the map, its size and the title remain
  // those of a.map.
  EXPECT_EQ(S().gMapHeader.width, 30);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("a.map - マップ編集"));
}

// A chip of the palette's first sheet row chosen with the left button.
void PickPaletteChip(Form5* pal, int chip) {
  // The point is 3 pixels inside the chip. Chips 0 to 15 can be reached this way, as the sheet's
  // row is 512 / 32 = 16 chips long.
  const QPoint at(chip * 32 + 3, 3);
  QMouseEvent e(QEvent::MouseMove, at, pal->Picture1->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pal->Picture1, &e);
  QTest::mousePress(pal->Picture1, Qt::LeftButton, {}, at);
}

TEST_F(MapWindowTest, FillsUseThePalettesSelectionNotTheLastChipDrawn) {
  Open();
  Form5* pal = form->palette();
  PickPaletteChip(pal, 5);
  // Chip 5 is really drawn once, so the last chip drawn differs from the ones selected below. A
  // fill that used the drawn chip would leave 5 behind.
  QTest::mousePress(form->Picture1, Qt::LeftButton, {}, QPoint(3 * 32 + 4, 2 * 32 + 4));
  QTest::mouseRelease(form->Picture1, Qt::LeftButton, {}, QPoint(3 * 32 + 4, 2 * 32 + 4));
  ASSERT_EQ(CellAt(S(), 3, 2), 5);
  struct Case {
    QPushButton* button;
    int chip;
    int lastX, lastY;  // the last cell the fill reaches
  };
  // The canvas shows 20 x 15 cells of the 30 x 20 map.
  const Case cases[] = {{form->Command8, 7, 19, 14}, {form->Command4, 8, 29, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    PickPaletteChip(pal, c.chip);  // chosen in the palette only, never drawn
    c.button->click();
    EXPECT_EQ(CellAt(S(), 0, 0), c.chip);
    EXPECT_EQ(CellAt(S(), c.lastX, c.lastY), c.chip);
  }
  // Column 20 is the first one out of view; the whole-map fill ran last and has reached it.
  EXPECT_EQ(CellAt(S(), 20, 0), 8);
}

TEST_F(MapWindowTest, ARightDragToACopySourceUnticksAndDisablesTheEdgesAndShowsTheChip) {
  Open();
  Form5* pal = form->palette();
  PickPaletteChip(pal, 5);
  form->Check4->setChecked(true);
  // A move with the right button held. The first such move starts the source area at its cell, and
  // later ones stretch it.
  const auto rightMove = [&](QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, form->Picture1->mapToGlobal(at), Qt::NoButton, Qt::RightButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(form->Picture1, &e);
  };
  // From (0, 1) to (1, 1): a 2 x 1 source holding 0 and 9.
  rightMove(QPoint(4, 32 + 4));
  rightMove(QPoint(32 + 4, 32 + 4));
  EXPECT_TRUE(form->gbCopySrcUse());
  EXPECT_FALSE(form->Check4->isChecked());
  EXPECT_FALSE(form->Check4->isEnabled());
  // The palette shows the chip under the drag's end, cell (1, 1), rather than the one where it
  // began.
  EXPECT_EQ(pal->lblID->text(), "9");
  // A line stamped from the source gets no automatic edges around it.
  form->Option1[1]->setChecked(true);
  QTest::mousePress(form->Picture1, Qt::LeftButton, {}, QPoint(10 * 32 + 4, 4 * 32 + 4));
  // The release sets the line's end, so it runs over columns 10 to 13 of row 4 without any move in
  // between.
  QTest::mouseRelease(form->Picture1, Qt::LeftButton, {}, QPoint(13 * 32 + 4, 4 * 32 + 4));
  for (int x = 10; x <= 13; ++x) {
    // The 2 x 1 source repeats from the line's start: columns 10 and 12 get its 0, columns 11 and
    // 13 its 9. The rows above and below stay 0, where automatic edges would have shown.
    EXPECT_EQ(CellAt(S(), x, 4), x % 2 ? 9 : 0) << x;
    EXPECT_EQ(CellAt(S(), x, 3), 0) << x;
    EXPECT_EQ(CellAt(S(), x, 5), 0) << x;
  }
  // Back to one cell: the edges may be used again, still unticked.
  rightMove(QPoint(4, 32 + 4));
  // A source of one cell counts as an ordinary chip, so the copy mode ends and the palette shows
  // that cell's 0.
  EXPECT_FALSE(form->gbCopySrcUse());
  EXPECT_TRUE(form->Check4->isEnabled());
  EXPECT_FALSE(form->Check4->isChecked());
  EXPECT_EQ(pal->lblID->text(), "0");
}

TEST_F(MapWindowTest, AMapThatFailsToReadIsShownAsHeldAndNoLongerTiedToItsFile) {
  Open();
  // A 40 x 20 header whose cells end after the first row.
  formats::MapHeader h{40, 20, 32, 0, 16, 0, 20, 15};
  // One byte per cell: the 40 bytes after the header make up row 0, and the other 19 rows are
  // absent. The fill value 4 marks cells that were read; Store then writes the header over the
  // front.
  std::vector<uint8_t> bytes(formats::MapHeader::kSize + 40, 4);
  h.Store(bytes.data());
  velktest::WriteFile(work + "/map/cut.map", bytes);
  services.files.push_back(Q(work + "/map/cut.map"));
  form->Command1->click();
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("マップファイルの読み込みに失敗しました。")});
  EXPECT_EQ(form->windowTitle(), QStringLiteral("cut.map - マップ編集"));
  // The title still names the file, but the path is empty, so a plain save cannot write the
  // half-read map over it.
  EXPECT_TRUE(form->strMapFilePath().empty());
  // The header labels, scroll range and canvas show the cells now held.
  EXPECT_EQ(form->Label[2]->text(), QStringLiteral("横チップ総数：40"));
  EXPECT_EQ(form->HScroll1->maximum(), 40 - 20);
  // Row 0 came from the file, while the cells after its end are 0 and keep nothing of the earlier
  // map, whose (1, 1) was 9.
  EXPECT_EQ(CellAt(S(), 1, 0), 4);
  EXPECT_EQ(CellAt(S(), 1, 1), 0);
  // Takes the centre pixels of cells (1, 1) and (5, 5). Both cells now hold 0, so a difference
  // would mean that the canvas was not redrawn.
  const QRgb drawn = form->canvasBuffer().At(32 + 16, 32 + 16);
  EXPECT_EQ(drawn, form->canvasBuffer().At(5 * 32 + 16, 5 * 32 + 16)) << "the old chip 9 is gone";
  EXPECT_EQ(form->nNowUndoHistory(), 1);
  // Saving asks where to write; the bad file stays as it was.
  services.files.push_back(std::nullopt);
  QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
  // The first request was the opening dialog, the second comes from Ctrl+S.
  ASSERT_EQ(services.fileRequests.size(), 2u);
  EXPECT_TRUE(services.fileRequests[1].save);
  EXPECT_EQ(velktest::ReadFile(work + "/map/cut.map"), bytes);
  // Takes away whatever box the cancelled save left, so it is not counted later.
  services.takeBoxes();
  // "[新規]" starts a new map, though the failed map had no file either.
  emit form->Combo2->activated(1);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("[新規] - マップ編集"));
  // A new map starts 60 cells wide, which also shows that the failed map's 40 was replaced.
  EXPECT_EQ(S().gMapHeader.width, 60);
}

TEST_F(MapWindowTest, TheSaveButtonAsksWithASaveDialog) {
  Open();
  services.files.push_back(Q(work + "/map/b.map"));
  form->Command2->click();
  ASSERT_EQ(services.fileRequests.size(), 1u);
  const auto& r = services.fileRequests[0];
  EXPECT_TRUE(r.save);
  EXPECT_TRUE(r.createPrompt);
  // The save dialog starts from the file now open, although the map is then written to b.map.
  EXPECT_EQ(r.fileName, Q(work + "/map/a.map"));
  EXPECT_TRUE(QFileInfo::exists(Q(work + "/map/b.map")));
  // Opening still uses an open dialog.
  services.files.push_back(std::nullopt);
  form->Command1->click();
  EXPECT_FALSE(services.fileRequests[1].save);
}

TEST_F(MapWindowTest, TheMapInformationDialogOpensCentredOnTheMapWindow) {
  Open();
  form->move(200, 100);
  // The move has to take effect before the dialog works out its centre from the window's frame.
  QCoreApplication::processEvents();
  form->Command3->click();
  auto* dialog = editor::kit::FindForm("Form6");
  ASSERT_NE(dialog, nullptr);
  QCoreApplication::processEvents();
  // Halving odd widths and heights can shift a centre by a pixel, so a small distance is accepted.
  EXPECT_LE((dialog->frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 2);
  dialog->close();
}

TEST_F(MapWindowTest, ASaveThatCannotWriteSaysSoOnce) {
  Open();
  // The map's place is taken by a folder: nothing can be written there.
  ASSERT_TRUE(QFile::remove(Q(work + "/map/a.map")));
  // Writing a file below "a.map" turns that name into a folder, so the save fails with EISDIR,
  // whose text the box is expected to end with. Comparing the whole list also shows that just one
  // box came up.
  velktest::WriteFile(work + "/map/a.map/blocker", "x");
  QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(services.takeBoxes(),
            QStringList{QString::fromStdString("マップファイルの保存に失敗しました。\r\n「" + work + "/map/a.map」\r\n" +
                                               host::ErrorText(EISDIR))});
}

// With the editor's own face, on the smallest window a game screen gives:
// the back-map speed boxes stand between "X:" (or "Y:") and a "%" that is
// drawn inside the window, and the cursor's X and Y lines are each as tall
// as their face's line, one over the other, above the canvas.
// A scene's map row naming a file outside the work folder: the map is read
// as the row says, and Ctrl+S writes nothing there, also when its folder
// inside the work folder becomes a link out of it once the map is open.
TEST_F(MapWindowTest, AMapRowLeadingOutOfTheWorkFolderIsReadButNeverWrittenThere) {
  velktest::TempDir outside;
  // The row below climbs out of the work folder with ".." and goes down by this name, so the
  // outside folder has to stand beside the work folder.
  const std::string out = std::filesystem::path(outside.path()).filename().string();
  // The same bytes are placed outside for each case and compared after the save, so a write there
  // would show as a difference.
  const velktest::Bytes map = velktest::ReadFile(work + "/map/a.map");
  struct Case {
    const char* name;
    std::string row;
    bool linkAfterOpening;  // the row's folder "map" becomes a link out
    std::string shown;      // the file as the box names it
    const char* reason;
  } cases[] = {
      // A row leading out is named as the scene holds it, ".\" and all.
      {"a \"..\" part", ".\\..\\" + out + "\\a.map", false, ".\\..\\" + out + "\\a.map",
       "シーンに書かれたパスは作業フォルダの外を指しています。"},
      {"a folder linked out once the map is open", ".\\map\\a.map", true, work + "/map/a.map",
       "書き込み先のフォルダは、リンクをたどると"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::WriteFile(outside / "a.map", map);
    // Row 1 is scene 1's map row, the one the window opens by itself.
    S().gSceneRows[1].value = Sjis(c.row);
    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("a.map - マップ編集"));
    EXPECT_EQ(CellAt(S(), 1, 1), 9);
    if (c.linkAfterOpening) {
      // The real folder is set aside and a link takes its name, so the path that was opened inside
      // the work folder now leads to the outside a.map. A check made only on opening would miss
      // this; the target has to be resolved at the save.
      std::filesystem::rename(work + "/map", work + "/map.old");
      std::filesystem::create_directory_symlink(outside.path(), work + "/map");
    }
    // Changes the held map, so that a save which did go through would alter the file's bytes.
    SetCell(S(), 2, 2, 7);
    QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
    const QStringList boxes = services.takeBoxes();
    // Stops here unless there is exactly one box, because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    // What was not saved, the file, then why.
    EXPECT_TRUE(boxes[0].startsWith(Q("マップファイルを保存しませんでした。\r\n「" + c.shown + "」\r\n" + c.reason)))
        << boxes[0].toStdString();
    EXPECT_EQ(velktest::ReadFile(outside / "a.map"), map);
    // One entry means that a.map is alone: no temporary or second file was left beside it either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), std::filesystem::directory_iterator()), 1);
    // The window is closed down before the folders change back and the next case opens its own.
    delete form;
    if (c.linkAfterOpening) {
      // remove takes away the link itself and not the folder it points to; the real folder can
      // then have its name back for the tests' cleanup.
      std::filesystem::remove(work + "/map");
      std::filesystem::rename(work + "/map.old", work + "/map");
    }
  }
}

TEST_F(MapWindowTest, SpeedBoxesLeaveTheirPercentInSightAndCursorLinesAreWhole) {
  // The font belongs to the whole application, so it is kept here and put back at the end, after
  // the window using it is gone. Otherwise later tests would measure with another face.
  const QFont before = QApplication::font();
  editor::kit::UseFormFontForApplication();
  S().gScreenWidth = 320;
  S().gScreenHeight = 240;
  Open();
  QApplication::processEvents();
  // Label[15] and Label[16] are the captions around speed boxes 2 and 3; the offset boxes are 0
  // and 1, hence the i - 2 below.
  for (int i : {2, 3}) {
    SCOPED_TRACE(i);
    QLabel* l = form->Label[13 + i];
    EXPECT_TRUE(editor::kit::CaptionFits(l)) << l->text().toStdString();
    const QFontMetrics fm(l->font());
    const QString caption = l->text();
    // Where the caption's last character, the "%", begins: the width of the text before it. mapTo
    // brings label and box into the window's coordinates, so they can be compared whatever their
    // parents are.
    const int percent = l->mapTo(form, QPoint(fm.horizontalAdvance(caption.left(caption.size() - 1)), 0)).x();
    // The right end of the colon, where the gap for the box starts.
    const int colon = l->mapTo(form, QPoint(fm.horizontalAdvance(caption.left(caption.indexOf(u':') + 1)), 0)).x();
    const QRect box(form->txtUra[i]->mapTo(form, QPoint(0, 0)), form->txtUra[i]->size());
    EXPECT_GE(box.left(), colon);
    EXPECT_LE(box.right(), percent) << "the box covers the %";
    EXPECT_LE(percent + fm.horizontalAdvance(u'%'), form->width()) << "the % is past the window's edge";
    EXPECT_GE(box.width(), QFontMetrics(form->txtUra[i]->font()).horizontalAdvance(QStringLiteral("100")) + 8)
        << "its 100 is shown whole";
    EXPECT_GE(form->txtUra[i - 2]->width(), 36) << "the offset box keeps room for a few digits";
  }
  QLabel* x = form->Label[10];
  QLabel* y = form->Label[11];
  for (QLabel* l : {x, y}) EXPECT_GE(l->height(), QFontMetrics(l->font()).height()) << l->text().toStdString();
  // QRect's bottom is the last row inside the rectangle, so it has to be at most y - 1 for two
  // neighbours not to overlap.
  EXPECT_LE(x->geometry().bottom(), y->y() - 1);
  EXPECT_LE(y->geometry().bottom(), form->Picture2->y() - 1);
  EXPECT_GE(x->y(), form->Label[20]->geometry().bottom());
  delete form;
  QApplication::setFont(before);
}

TEST_F(MapWindowTest, BackMapBoxesShowTheirPlainNumber) {
  Open();
  // Leading and trailing zeros go, text after the digits is cut, and text without a number gives
  // 0. A lone "-" stays, or a negative number could not be typed from its sign on.
  const std::pair<const char*, const char*> cases[] = {
      {"007", "7"}, {"1.50", "1.5"}, {"12ab", "12"}, {"abc", "0"}, {"-", "-"}, {"", ""}};
  for (const auto& [typed, shown] : cases) {
    form->txtUra[0]->setText(typed);
    EXPECT_EQ(form->txtUra[0]->text(), shown) << typed;
  }
}

TEST_F(MapWindowTest, EdgeAndReverseMaskModesExcludeEachOther) {
  Open();
  // Both orders are tried, since ticking either box has to clear the other.
  form->Check4->setChecked(true);
  form->Check5->setChecked(true);
  EXPECT_FALSE(form->Check4->isChecked());
  form->Check4->setChecked(true);
  EXPECT_FALSE(form->Check5->isChecked());
}

TEST_F(MapWindowTest, MapInformationOkResizesAndRestartsTheHistory) {
  Open();
  form->Command3->click();
  auto* dialog = qobject_cast<Form6*>(editor::kit::FindForm("Form6"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Text5->text(), "20");
  // 30 cells / 20 per screen = 1.5 screens.
  EXPECT_EQ(dialog->Text1[0]->text(), "1.5");
  dialog->Text1[0]->setText("3");
  // QLineEdit does not emit textEdited for setText, so the signal is sent by hand to reach the
  // code that reacts to typing. 3 screens x 20 cells then give the width 60.
  emit dialog->Text1[0]->textEdited("3");  // typed by the user
  EXPECT_EQ(dialog->Text2->text(), "60");
  QTest::keyClick(dialog->Text2, Qt::Key_Return);  // Enter presses OK
  // Qt destroys an object given to deleteLater once its event is handled, and no event loop runs
  // here. Sending these events now makes sure a closed dialog is really gone before it is searched
  // for.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(editor::kit::FindForm("Form6"), nullptr);
  EXPECT_EQ(S().gMapHeader.width, 60);
  EXPECT_EQ(S().gMapHeader.height, 20);
  EXPECT_EQ(CellAt(S(), 1, 1), 9);
  EXPECT_EQ(form->Label[2]->text(), QStringLiteral("横チップ総数：60"));
  // The history starts over with the resized map as its one entry, so undo cannot bring back a
  // snapshot of the old size.
  EXPECT_EQ(form->nNowUndoHistory(), 1);
  EXPECT_FALSE(form->Command7->isEnabled());  // nothing to go back to
  EXPECT_TRUE(services.takeBoxes().isEmpty());
}

TEST_F(MapWindowTest, ShrinkingAsksAndNoKeepsTheMap) {
  Open();
  form->Command3->click();
  auto* dialog = qobject_cast<Form6*>(editor::kit::FindForm("Form6"));
  ASSERT_NE(dialog, nullptr);
  dialog->Text3->setText("10");
  // Queued before ok() because the question is answered while that call runs.
  services.answers.push_back(host::IDNO);
  EXPECT_FALSE(dialog->ok());
  EXPECT_EQ(services.takeBoxes(),
            QStringList{QStringLiteral("新しいマップのサイズが現在のマップサイズより小さいため、\r"
                                       "領域外のマップは削除されます。続行しますか？")});
  // Answering no leaves the held map at 20 rows, and the dialog stays open with its values for
  // another try.
  EXPECT_EQ(S().gMapHeader.height, 20);
  dialog->Text4->setText("600");  // wider than the 512-pixel sheet
  EXPECT_FALSE(dialog->ok());
  // The height is still 10, yet only the chip size box appears: the chip is checked against the
  // sheet before the question about shrinking.
  EXPECT_EQ(services.takeBoxes(),
            QStringList{QStringLiteral("BMPチップサイズは、BMP画像のサイズ以下で指定してください。")});
  dialog->close();
}

TEST_F(MapWindowTest, ClosingStoresThePositionAndUnloadsThePalette) {
  Open();
  form->move(30, 40);
  // Read before closing, for comparison with what is stored afterwards.
  const QRect f = form->frameGeometry();
  QPointer<Form5> pal = form->palette();
  form->close();
  EXPECT_FALSE(S().gbMapEditOpen);
  EXPECT_TRUE(pal.isNull());
  // Positions are stored in twips, 15 to a pixel, and taken from the frame rather than the inner
  // area.
  EXPECT_EQ(MapEditWindow().left, f.left() * 15);
  EXPECT_EQ(MapEditWindow().top, f.top() * 15);
  // Closed off the screen's left edge: the stored left stays.
  Open();
  form->move(-50, 40);
  form->close();
  // The frame stood left of the screen on closing, so the value from the first close is kept.
  EXPECT_EQ(MapEditWindow().left, f.left() * 15);
}

TEST_F(MapWindowTest, ControlsStandWhereTheWindowWasDesigned) {
  Open();  // a 640 x 480 game keeps the design sizes
  using editor::kit::TwipsRect;
  const struct {
    QWidget* control;
    // Positions and sizes in twips, relative to each control's parent; TwipsRect turns them into
    // pixels in the loop.
    QRect twips;
  } table[] = {
      {form->Command1, {0, 0, 1335, 375}},       {form->Command2, {1440, 0, 1215, 375}},
      {form->Frame1, {3360, 0, 6615, 1095}},     {form->Picture2, {120, 1200, 9600, 7200}},
      {form->VScroll1, {9720, 1200, 255, 7215}}, {form->HScroll1, {120, 8400, 9615, 255}},
      {form->Frame2, {120, 8760, 9975, 735}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.control->objectName().toStdString());
    const QRect& t = row.twips;
    EXPECT_EQ(row.control->geometry(), TwipsRect(t.x(), t.y(), t.width(), t.height()));
  }
  // Just the corner and width are compared, so the label's height is free to follow its font.
  EXPECT_EQ(form->Label[20]->geometry().topLeft(), TwipsRect(600, 660, 0, 0).topLeft());
  EXPECT_EQ(form->Label[20]->width(), editor::kit::Px(2655));
}

TEST_F(MapWindowTest, TheCursorLabelsAreSeenWholeBesideEachOtherAboveTheCanvas) {
  Open();
  QLabel* x = form->Label[10];
  QLabel* y = form->Label[11];
  QLabel* id = form->Label[12];
  // Five digits stand for a long coordinate, and the ID label is tried with a number and with its
  // out-of-range text, since each needs a different width.
  x->setText("X: 12345");
  y->setText("Y: 12345");
  for (const QString& text : {QStringLiteral("ID: 32767"), QStringLiteral("範囲外です。")}) {
    id->setText(text);
    for (QLabel* l : {x, y, id}) {
      SCOPED_TRACE(l->text().toStdString());
      EXPECT_TRUE(editor::kit::CaptionFits(l));
      EXPECT_FALSE(l->geometry().intersects(form->Picture2->geometry()));
      EXPECT_FALSE(l->geometry().intersects(form->Frame1->geometry()));
    }
  }
  EXPECT_FALSE(x->geometry().intersects(y->geometry()));
  EXPECT_FALSE(x->geometry().intersects(id->geometry()));
  EXPECT_FALSE(y->geometry().intersects(id->geometry()));
  // The labels must also keep clear of the two tool buttons checked here, not just of each other
  // and the canvas.
  for (QWidget* tool : {static_cast<QWidget*>(form->Command9), static_cast<QWidget*>(form->Option1[2])})
    for (QLabel* l : {x, y, id}) EXPECT_FALSE(l->geometry().intersects(tool->geometry()));
}

}  // namespace
}  // namespace editor::map
