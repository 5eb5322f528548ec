/*
 * Runs the character editor's window and the two dialogs it opens, through their real controls. A
 * typed text goes to the window's model, and the box then shows what was accepted; spins, labels
 * and visible inputs follow. The dialogs write into the open editor, and the event itself changes
 * when the editor's OK commits. The tests therefore read event 25 back after OK, and compare the
 * controls before it. Other tests check the layout, the captions and the loading of pictures.
 */
#include <QApplication>
#include <QTest>

#include "drawevents_fixture.h"
#include "editor/drawevents/character_form.h"
#include "tests/editor/kit/quoted_texts.h"
#include "tests/support/fixtures.h"

namespace {

using namespace drawtest;
using editor::drawevents::Character;

class CharacterFormTest : public DrawEventsTest {};

// Release copies (a leading "Q") load like the plain files; PNG alpha is kept.
TEST(CharacterPicture, ReleaseCopiesLoadWithTheirSizeAndAlpha) {
  velktest::TempDir dir;
  // Column 0 is fully transparent and the rest an opaque colour, so one pixel tests the alpha and
  // another the colour.
  const auto png = [](int x, int) { return x == 0 ? 0x00000000u : 0xFF336699u; };
  const struct {
    const char* name;
    velktest::Bytes bytes;
    bool alpha;
  } cases[] = {
      {"plain.png", velktest::MakePng(7, 4, png), true},
      {"release.png", velktest::MakePng(7, 4, png), true},
      {"release.bmp", velktest::MakeBmp(7, 4, [](int, int) { return 0x336699u; }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::Bytes bytes = c.bytes;
    // The two files whose names begin with r get the extra leading byte. The loader has to step
    // over it before it can recognise the picture format.
    if (c.name[0] == 'r') bytes.insert(bytes.begin(), uint8_t('Q'));
    velktest::WriteFile(dir / c.name, bytes);
    QImage img;
    const auto size = editor::drawevents::LoadPictureSize(dir / c.name, &img);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 7);
    EXPECT_EQ(size->height, 4);
    ASSERT_EQ(img.size(), QSize(7, 4));
    // The bitmap has no alpha, so its pixel in column 0 must come out opaque, while the PNG files
    // keep their transparent one.
    EXPECT_EQ(qAlpha(img.pixel(0, 1)), c.alpha ? 0 : 255);
    EXPECT_EQ(img.pixel(3, 2), 0xFF336699u);
  }
  // A file that is not there gives an empty result, and the picture pointer may be null.
  EXPECT_FALSE(editor::drawevents::LoadPictureSize(dir / "missing.png", nullptr));
}

TEST_F(CharacterFormTest, NewCharacterCommitsThroughTheWindow) {
  auto* w = new Character();
  w->load();
  // load() marks the editor as open in the shared state; the mark is cleared again when the window
  // is deleted, as checked further down.
  EXPECT_TRUE(editor::State().gbCharEditOpen);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("キャラクターイベント"));
  EXPECT_EQ(w->Text1[2]->text(), QStringLiteral("-"));
  EXPECT_EQ(w->Combo8->currentText(), QStringLiteral("8"));
  EXPECT_EQ(w->Combo4->currentText(), QStringLiteral("指定無し"));
  EXPECT_TRUE(w->Option1[3]->isChecked());
  // The same entry ends differently by box: a negative number turns into "-" in box 2 and into 0
  // in box 3.
  w->Text1[2]->setText(QStringLiteral("-5"));
  EXPECT_EQ(w->Text1[2]->text(), QStringLiteral("-"));
  w->Text1[3]->setText(QStringLiteral("-5"));
  EXPECT_EQ(w->Text1[3]->text(), QStringLiteral("0"));
  w->Text1[8]->setText(QStringLiteral("12ab"));
  // The text from the first character that is no digit is cut off, and the box shows what is left.
  EXPECT_EQ(w->Text1[8]->text(), QStringLiteral("12"));
  w->Combo8->setEditText(QStringLiteral("12345"));
  // A size is limited to 9999, so the five digits are replaced and not cut to 1234.
  EXPECT_EQ(w->Combo8->currentText(), QStringLiteral("9999"));
  w->Combo8->setEditText(QStringLiteral("16"));
  w->Text1[12]->setText(QStringLiteral("1"));
  EXPECT_EQ(w->Label20->text(), QStringLiteral("= 秒間 30.00 フレーム"));
  // Fourteen letters are cut to eleven.
  w->Text7->setText(QStringLiteral("ABCDEFGHIJKLMN"));
  EXPECT_EQ(w->Text7->text(), QStringLiteral("ABCDEFGHIJK"));
  // One character outside ASCII empties the whole box; the letters around it are not kept.
  w->Text7->setText(QStringLiteral("AあB"));
  EXPECT_EQ(w->Text7->text(), QString());
  w->Text7->setText(QStringLiteral("HI"));
  w->Command1_Click();
  EXPECT_TRUE(w->committed());
  delete w;
  EXPECT_FALSE(editor::State().gbCharEditOpen);
  // Read from the stored event after the window is gone. Width 16, hit value 12 and speed 1 are
  // the accepted values of the boxes, not the texts first typed.
  const auto b = Block(25);
  EXPECT_EQ(b.Get(CR::dDrawFn), 37);
  EXPECT_EQ(b.Get(CR::CellWidth), 16);
  EXPECT_EQ(b.Get(CR::cHitX1), 12);
  EXPECT_EQ(b.Get(CR::cAnimSp), 1);
  // The length 3 is given on both sides so that the zero byte ending the text is compared too.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.bytes + CR::kTextOffset), 3), std::string("HI\0", 3));
}

TEST_F(CharacterFormTest, ClosingWithoutOkStoresNothing) {
  auto* w = new Character();
  w->load();
  w->Text1[0]->setText(QStringLiteral("50"));
  w->show();
  w->close();
  // The edit of box 0 goes with the window: event 25 keeps kind 0, no record is added, and the
  // open mark is cleared.
  delete w;
  EXPECT_EQ(editor::State().gEventKind[25], 0);
  EXPECT_TRUE(editor::State().gCharRecords.empty());
  EXPECT_FALSE(editor::State().gbCharEditOpen);
}

TEST_F(CharacterFormTest, InitialValuesDialogWritesTheWorkingCopy) {
  auto& s = editor::State();
  s.gMemos = {{5, 0, "i1=hp\r\n"}};
  auto* w = new Character();
  w->load();
  // Set before the dialog is built, because the dialog takes its row names from the memo of this
  // script.
  w->Text1[7]->setText(QStringLiteral("5"));
  auto* d = new editor::drawevents::CharValInit(w, w);
  EXPECT_EQ(d->Label1[1]->text(), QStringLiteral("hp："));
  d->Text1[1]->setText(QStringLiteral("40"));
  d->Text1[2]->setText(QStringLiteral("abc"));  // not stored
  d->Command3_Click();
  delete d;
  // The dialog's OK reaches the editor's working copy. Event 25 gets the value when the editor
  // itself commits, which is why it is read again after that.
  EXPECT_EQ(w->model().work().Field(CR::i(1)), 40);
  EXPECT_EQ(w->model().work().Field(CR::i(2)), 0);
  w->Command1_Click();
  delete w;
  EXPECT_EQ(Block(25).Get(CR::i(1)), 40);
}

TEST_F(CharacterFormTest, RelativePositionDialogFillsTheEditorsBoxes) {
  formats::EventDataBlock parent{};
  parent.Set(CR::CellWidth, 32), parent.Set(CR::CellHeight, 32), parent.Set(CR::dDrawFn, 37);
  Store(20, 1, 400, parent);
  auto* w = new Character();
  w->load();
  // 25 - 5 leads to event 20, which was stored above; with a parent to refer to, the button for
  // the dialog is on.
  w->Text1[19]->setText(QStringLiteral("-5"));
  EXPECT_TRUE(w->Command6->isEnabled());
  auto* d = new editor::drawevents::CharPosSet(w, w);
  EXPECT_EQ(d->Label3->text(), QStringLiteral("親イベント：■20)"));
  // The position is put straight into the model in place of a mouse drag, and the dialog's button
  // then carries it into the editor's first two boxes.
  d->model().nRelX = 12;
  d->model().nRelY = -4;
  d->Command6_Click();
  delete d;
  EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("12"));
  EXPECT_EQ(w->Text1[1]->text(), QStringLiteral("-4"));
  delete w;
}

}  // namespace

namespace {

using namespace drawtest;

class CharacterSpinTest : public DrawEventsTest {};

TEST_F(CharacterSpinTest, SpinsAndBoxesFollowEachOther) {
  auto* w = new editor::drawevents::Character();
  w->load();
  w->HScroll2->setValue(5);  // width spin steps by 8
  // Five steps of 8 make a width of 40. In the other direction a typed 64 puts the spin on 8.
  EXPECT_EQ(w->Combo8->currentText(), QStringLiteral("40"));
  w->Combo8->setEditText(QStringLiteral("36"));
  EXPECT_EQ(w->HScroll2->value(), 5);  // not a multiple of 8: the spin stays
  w->Combo8->setEditText(QStringLiteral("64"));
  EXPECT_EQ(w->HScroll2->value(), 8);
  w->Text1[12]->setText(QStringLiteral("70"));  // beyond the speed spin
  // A value the spin cannot hold leaves it at 0 and not at its upper end.
  EXPECT_EQ(w->HScroll8->value(), 0);
  w->HScroll5->setValue(3);
  // This spin counts in single units, so its value appears unchanged in the box.
  EXPECT_EQ(w->Text1[8]->text(), QStringLiteral("3"));
  delete w;
}

}  // namespace

namespace {

TEST_F(CharacterSpinTest, MagnifierSwapsPlacesForLargeCharacters) {
  auto* w = new editor::drawevents::Character();
  w->load();
  // Sends the move straight to the magnifier, so the test does not depend on where the real
  // pointer stands. The global position is mapped from the same point to keep the event
  // consistent.
  auto moveOver = [&] {
    QMouseEvent e(QEvent::MouseMove, QPointF(5, 5), w->Picture4->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->Picture4, &e);
  };
  moveOver();  // 8 x 8: stays home
  EXPECT_EQ(w->Picture4->pos(), QPoint(608, 368));
  w->Combo8->setEditText(QStringLiteral("300"));
  w->Combo9->setEditText(QStringLiteral("300"));
  // The move depends on the character's size, so the test first makes sure that both texts have
  // reached the model.
  ASSERT_EQ(w->model().combo8, "300");
  ASSERT_EQ(w->model().combo9, "300");
  moveOver();
  // The other place is 8 pixels inside the top left corner of the view at (384, 144). A further
  // move over the magnifier sends it back home.
  EXPECT_EQ(w->Picture4->pos(), QPoint(392, 152));
  moveOver();
  EXPECT_EQ(w->Picture4->pos(), QPoint(608, 368));
  w->DrawMagnifier(0, 0);
  EXPECT_FALSE(w->Picture4->pixmap().isNull());
  delete w;
}

}  // namespace

namespace {

TEST_F(CharacterSpinTest, DrawMethodShowsItsInputsAndHelp) {
  auto* w = new editor::drawevents::Character();
  w->load();
  w->Combo6->setCurrentIndex(29);  // blend and zoom
  // The window is never shown in this test, so isVisible() would be false for its children.
  // isVisibleTo(w) tells whether they would appear along with it.
  EXPECT_TRUE(w->Text4->isVisibleTo(w));
  EXPECT_TRUE(w->Text5->isVisibleTo(w));
  EXPECT_FALSE(w->Frame4->isVisibleTo(w));
  w->Combo6->setCurrentIndex(38);  // a text method: the text frame replaces the speed box
  // The zoom and blend inputs must go away again when the method changes; a window that just
  // showed the new inputs would fail here.
  EXPECT_FALSE(w->Text4->isVisibleTo(w));
  EXPECT_TRUE(w->Frame4->isVisibleTo(w));
  EXPECT_FALSE(w->Text1[12]->isVisibleTo(w));
  EXPECT_TRUE(w->Text3->toPlainText().startsWith(QStringLiteral("指定した文字列を描画します。\n")));
  w->Combo2->setCurrentIndex(2);  // "マウスカーソル": no script, no path
  EXPECT_FALSE(w->Combo3->isEnabled());
  EXPECT_FALSE(w->Combo11->isEnabled());
  EXPECT_FALSE(w->Text1[7]->isVisibleTo(w));
  w->Combo6->setCurrentIndex(4);
  w->Command1_Click();
  delete w;
  // The chosen index 4 does not reach the event. Without a picture it stores 37, the same value
  // that a new character with an untouched method stores.
  EXPECT_EQ(Block(25).Get(CR::dDrawFn), 37);  // no picture chosen
  EXPECT_EQ(Block(25).Get(CR::Action), 2);
}

// The bitmap view and magnifier stand where the view's drawing expects
// them, and every spin sits on its box's row, right beside it.
TEST_F(CharacterFormTest, TheViewStandsAtItsPlaceAndEachSpinBesideItsBox) {
  auto* w = new Character();
  w->load();
  w->show();
  // The view ends at 384 + 360 = 744 and 144 + 360 = 504, and that is where its two scroll bars
  // begin.
  EXPECT_EQ(w->Picture2->geometry(), QRect(384, 144, 360, 360));
  EXPECT_EQ(w->Picture4->pos(), QPoint(608, 368));
  EXPECT_EQ(w->VScroll1->geometry().left(), 744);
  EXPECT_EQ(w->HScroll3->geometry().top(), 504);
  const struct {
    QScrollBar* spin;
    QWidget* box;
  } spins[] = {
      {w->HScroll1, w->Text1[13]}, {w->VScroll3, w->Text1[14]}, {w->HScroll2, w->Combo8},    {w->VScroll2, w->Combo9},
      {w->HScroll4, w->Text1[16]}, {w->VScroll4, w->Text1[17]}, {w->HScroll5, w->Text1[8]},  {w->VScroll5, w->Text1[9]},
      {w->HScroll6, w->Text1[10]}, {w->VScroll6, w->Text1[11]}, {w->HScroll7, w->Text1[18]}, {w->HScroll8, w->Text1[12]},
  };
  for (const auto& s : spins) {
    SCOPED_TRACE(s.spin->objectName().toStdString());
    const QRect box = s.box->geometry(), spin = s.spin->geometry();
    // right() is the last pixel inside the box, so a spin that touches the box starts at right() +
    // 1. The next check allows a small gap.
    EXPECT_GE(spin.left(), box.right());
    EXPECT_LE(spin.left() - box.right(), 4);
    // Centres are compared because the spin and its box may differ in height.
    EXPECT_LT(std::abs(spin.center().y() - box.center().y()), 3);
  }
  // The blend and zoom boxes follow their own captions.
  EXPECT_LT(w->Text4->x(), w->Text5->x());
  // The stand-by boxes have to cover exactly the same place as the boxes they belong to.
  EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Text4StandBy"))->geometry(), w->Text4->geometry());
  EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Text5StandBy"))->geometry(), w->Text5->geometry());
  delete w;
}

// Dragging sideways over a number box: 40 pixels of dead zone, then one step
// per 3 pixels. Both windows drag their boxes the same way; a read-only box
// and a drag with another button keep their values.
TEST_F(CharacterFormTest, DraggingOverANumberBoxStepsItsValue) {
  auto* w = new Character();
  w->load();
  // Built on the open editor and deleted before it at the end of the test.
  auto* d = new editor::drawevents::CharValInit(w, w);
  const auto drag = [](QLineEdit* box, Qt::MouseButton button) {
    const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons held) {
      QMouseEvent e(type, QPointF(x, 5), box->mapToGlobal(QPointF(x, 5)), button, held, Qt::NoModifier);
      QApplication::sendEvent(box, &e);
    };
    send(QEvent::MouseButtonPress, 10, button);
    // From 10 to 60 is 50 pixels, more than the 40 of the dead zone. Counting starts at 60, so the
    // move to 90 gives 30 / 3 = 10 steps and turns 5 into 15.
    send(QEvent::MouseMove, 60, button);  // out of the dead zone: the drag starts here
    send(QEvent::MouseMove, 90, button);
    // After a release the button is no longer among those held, so none is passed.
    send(QEvent::MouseButtonRelease, 90, Qt::NoButton);
  };
  const struct {
    const char* name;
    QLineEdit* box;
    Qt::MouseButton button;
    const char* before;
    const char* after;
  } cases[] = {
      {"character box", w->Text1[0], Qt::LeftButton, "5", "15"},
      {"initial value box", d->Text1[1], Qt::LeftButton, "5", "15"},
      {"right button", d->Text1[2], Qt::RightButton, "5", "5"},
      {"read-only box", w->Text1[21], Qt::LeftButton, "3", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the text from code works on a read-only box too; such a box is closed to typing and,
    // as the last case shows, to dragging.
    c.box->setText(QString::fromLatin1(c.before));
    drag(c.box, c.button);
    EXPECT_EQ(c.box->text(), QString::fromLatin1(c.after));
  }
  delete d;
  delete w;
}

}  // namespace

namespace {

using apptest::Said;

// Every caption and tip of the lists, pickers and commands, as the author
// reads them; the two "最大" buttons stand in their groups.
TEST_F(CharacterFormTest, EveryDesignedCaptionAndTipIsOnItsControl) {
  auto* w = new Character();
  w->load();
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("キャラクターイベント"));
  // Each row gives a control's object name, whether its caption or its tip is meant, and the text.
  // A caption beside a box is named Label_ followed by the name of that box, so renaming a control
  // breaks its row.
  apptest::ExpectQuotedTexts(
      w, {
             {"Label_Text1_0", Said::kCaption, "X座標："},
             {"Label_Text1_1", Said::kCaption, "Y座標："},
             {"Label_Text1_20", Said::kCaption, "Z座標："},
             {"Combo5", Said::kTip, "選択して右の[< 計算]ボタンを押すと選択位置の座標を算出できます。"},
             {"Command2", Said::kCaption, "< X計算"},
             {"Command8", Said::kCaption, "< Y計算"},
             {"Text2", Said::kTip, "オフセット"},
             {"Label_Text1_2", Said::kCaption, "描画レイヤーNo．"},
             {"Label_Text1_3", Said::kCaption, "アニメーションデータ："},
             {"Label_Text1_4", Said::kCaption, "ビットマップID："},
             {"Label_Text1_7", Said::kCaption, "スクリプトデータ："},
             {"Label_Text1_22", Said::kCaption, "パスデータ："},
             {"Label_Text1_19", Said::kCaption, "親イベントID（相対値）："},
             {"CommandUp", Said::kCaption, "▲"},
             {"CommandDown", Said::kCaption, "▼"},
             {"Label_Text1_21", Said::kCaption, "参照AF："},
             {"Command6", Said::kCaption, "相対座標指定"},
             {"Label_Text1_23", Said::kCaption, "アクティブリンク："},
             {"Label_Combo2", Said::kCaption, "動作方法："},
             {"Label_Combo6", Said::kCaption, "描画方法："},
             {"Label_Text1_12", Said::kCaption, "アニメスピード："},
             {"Label_Text4", Said::kCaption, " dBlend：         dZoom："},
             {"Frame4", Said::kCaption, "表示文字："},
             {"Label_Combo12", Said::kCaption, "アニメパターン："},
             {"Label_HScroll9", Said::kCaption, "参照　　　フレーム："},
             {"Command11", Said::kCaption, "変数初期値設定"},
             {"SizeFrame", Said::kCaption, "サイズ選択"},
             {"Label_Combo8", Said::kCaption, "キャラクターのサイズ："},
             {"Command9", Said::kCaption, "最大"},
             {"Label_Text1_13", Said::kCaption, "ビットマップ左上座標："},
             {"Text1_15", Said::kTip, "アニメーション時の折り返し位置(ビットマップチップの横の数)"},
             {"Label_Text1_16", Said::kCaption, "キャラクター中心位置："},
             {"Command3", Said::kCaption, "中心計算"},
             {"HitFrame", Said::kCaption, "当たり判定"},
             {"Label_Text1_8", Said::kCaption, "矩形での判定： [hit_evt]"},
             {"Label_Text1_18", Said::kCaption, "距離(円)　での判定： [hit_circle]"},
             {"Command10", Said::kCaption, "最大"},
             {"Command7", Said::kCaption, "リセット"},
             {"Command1", Said::kCaption, "OK"},
         });
  // The position reference starts without a choice.
  ASSERT_EQ(w->Combo5->count(), 3);
  EXPECT_EQ(w->Combo5->itemText(0), QStringLiteral("画面の中心"));
  EXPECT_EQ(w->Combo5->itemText(1), QStringLiteral("画面右(下)"));
  EXPECT_EQ(w->Combo5->itemText(2), QStringLiteral("現在位置"));
  // An index of -1 is Qt's value for a combo box with nothing chosen.
  EXPECT_EQ(w->Combo5->currentIndex(), -1);
  // The blend box stands in its caption's blank, the zoom box after it.
  const auto* blendZoom = w->findChild<QLabel*>(QStringLiteral("Label_Text4"));
  ASSERT_NE(blendZoom, nullptr);
  // The caption leaves a wide blank between its two words, and the first box is laid over it.
  // Changing the text or its spaces moves that blank, so the place is measured from the label,
  // with 4 pixels of tolerance.
  const QRect blank = editor::kit::CaptionBlank(blendZoom, 0);
  EXPECT_GE(w->Text4->x(), blank.left() - 4);
  EXPECT_LE(w->Text4->geometry().right(), blank.right() + 4);
  EXPECT_GE(w->Text5->x(), editor::kit::CaptionEnd(blendZoom));
  const QWidget* sizes = w->findChild<QWidget*>(QStringLiteral("SizeFrame"));
  const QWidget* hits = w->findChild<QWidget*>(QStringLiteral("HitFrame"));
  ASSERT_TRUE(sizes && hits);
  // The casts give the list one common pointer type, which the loop needs to deduce its element
  // type.
  for (const QWidget* c : {static_cast<QWidget*>(w->Combo8), static_cast<QWidget*>(w->Combo9),
                           static_cast<QWidget*>(w->Command9), static_cast<QWidget*>(w->Option3[0])}) {
    EXPECT_EQ(c->parentWidget(), sizes) << c->objectName().toStdString();
    // A child's geometry is relative to its parent, so it is compared with the group's own rect(),
    // which starts at 0, 0. The parent check just above makes that comparison meaningful.
    EXPECT_TRUE(sizes->rect().contains(c->geometry())) << c->objectName().toStdString();
  }
  for (const QWidget* c : {static_cast<QWidget*>(w->Text1[8]), static_cast<QWidget*>(w->Text1[11]),
                           static_cast<QWidget*>(w->VScroll6), static_cast<QWidget*>(w->Text1[18]),
                           static_cast<QWidget*>(w->Command10), static_cast<QWidget*>(w->Command7)}) {
    EXPECT_EQ(c->parentWidget(), hits) << c->objectName().toStdString();
    EXPECT_TRUE(hits->rect().contains(c->geometry())) << c->objectName().toStdString();
  }
  // Neither group reaches over the view or past the window.
  EXPECT_FALSE(sizes->geometry().intersects(w->Picture2->geometry()));
  // The hit group has to stay clear of the view's lower scroll bar, and the window has to hold
  // both that group and the OK button in full.
  EXPECT_FALSE(hits->geometry().intersects(w->HScroll3->geometry()));
  EXPECT_TRUE(w->rect().contains(hits->geometry()));
  EXPECT_TRUE(w->rect().contains(w->Command1->geometry()));
  delete w;
}

}  // namespace
