#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "drawevents_fixture.h"
#include "editor/kit/form_layout.h"
#include "editor/drawevents/character_form.h"

namespace {

using namespace drawtest;
using editor::drawevents::CharPaint;
using editor::drawevents::MapChipPaint;

class PaintFormTest : public DrawEventsTest {};

TEST_F(PaintFormTest, CharPaintShowsDefaultsAndOkStoresTheTypedValues) {
  CharPaint::gnCharPaintFuncID = 14;
  auto* w = new CharPaint();
  w->load();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("キャラクター描画イベント※Ｙ座標によるオーダー"));
  EXPECT_EQ(w->Text1[3]->text(), QStringLiteral("25"));
  EXPECT_TRUE(w->Option1[3]->isChecked());
  EXPECT_FALSE(w->RangeFrame->isVisibleTo(w));
  EXPECT_TRUE(w->Text1[4]->isVisibleTo(w));   // path box shown for "初期化のみ"
  EXPECT_FALSE(w->Text1[2]->isVisibleTo(w));  // script box hidden
  EXPECT_FALSE(w->Combo3->isEnabled());
  EXPECT_EQ(w->Text10->text(), QStringLiteral("320"));

  // A minus sign in an ID box turns it into 0 at once; zoom 0 turns red.
  w->Text1[3]->setText(QStringLiteral("-"));
  EXPECT_EQ(w->Text1[3]->text(), QStringLiteral("0"));
  w->Text3->setText(QStringLiteral("0"));
  EXPECT_TRUE(w->Text3->styleSheet().contains(QStringLiteral("255, 0, 0")));
  w->Text3->setText(QStringLiteral("150"));
  w->Text1[0]->setText(QStringLiteral("13.5"));
  w->Combo2->setCurrentIndex(1);
  EXPECT_TRUE(w->Text1[2]->isVisibleTo(w));
  w->Combo3->setCurrentIndex(1);
  EXPECT_EQ(w->Text1[2]->text(), QStringLiteral("5"));
  w->Check1->setChecked(true);
  EXPECT_TRUE(w->RangeFrame->isVisibleTo(w));
  w->Option1[2]->setChecked(true);
  w->Command1_Click();
  EXPECT_TRUE(w->committed());
  delete w;

  auto& s = editor::State();
  EXPECT_EQ(s.gEventKind[25], 14);
  EXPECT_EQ(s.gEventStatus[25], 300);
  const auto b = Block(25);
  EXPECT_EQ(b.Get(CR::cInitX), 14);
  EXPECT_EQ(b.Get(CR::dZoom), 150.0f);
  EXPECT_EQ(b.Get(CR::ScriptEvent), 5);
  EXPECT_EQ(b.Get(CR::dDwType), 1);
  EXPECT_EQ(b.Get(CR::Action), 1);
}

TEST_F(PaintFormTest, MapChipPaintDrawMethodRuleAndStoredStatus) {
  formats::EventDataBlock b{};
  b.Set(CR::dDrawFn, 4);
  b.Set(CR::dBlend, 60);
  Store(25, 12, 200, b);
  auto* w = new MapChipPaint();
  w->load();
  EXPECT_TRUE(w->Option2[4]->isChecked());
  EXPECT_TRUE(w->Text9->isVisibleTo(w));
  EXPECT_TRUE(w->Label16->isVisibleTo(w));
  EXPECT_EQ(w->Text9->text(), QStringLiteral("60"));
  // Status 200 selects a hidden option: neither SLEEP nor ACTIVE shows.
  EXPECT_FALSE(w->Option1[2]->isChecked());
  EXPECT_FALSE(w->Option1[3]->isChecked());
  w->Option2[6]->setChecked(true);
  EXPECT_FALSE(w->Text9->isVisibleTo(w));
  EXPECT_TRUE(w->Text4->isVisibleTo(w));
  w->Command1_Click();
  delete w;
  EXPECT_EQ(editor::State().gEventStatus[25], 200);
  EXPECT_EQ(Block(25).Get(CR::dDrawFn), 6);
  EXPECT_EQ(Block(25).Get(CR::dBlend), 60);
}

TEST_F(PaintFormTest, IncludedEventIgnoresEnter) {
  editor::State().gEventInclude[25] = -2;
  auto* w = new MapChipPaint();
  w->load();
  EXPECT_FALSE(w->Command1->isEnabled());
  w->show();
  QTest::keyClick(w->Text1[0], Qt::Key_Return);
  EXPECT_FALSE(w->committed());
  delete w;
  EXPECT_EQ(editor::State().gEventKind[25], 0);
}

TEST_F(PaintFormTest, DraggingABoxStepsAfterTheDeadZone) {
  CharPaint::gnCharPaintFuncID = 11;
  auto* w = new CharPaint();
  w->load();
  w->show();
  auto* box = w->Text1[5];
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
  auto move = [&](int x) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), box->mapToGlobal(QPointF(x, 5)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(box, &e);
  };
  move(45);  // 600 twips: still inside
  EXPECT_EQ(box->text(), QStringLiteral("0"));
  move(46);  // leaves the zone: the anchor moves here
  move(49);  // 45 twips further: +1
  EXPECT_EQ(box->text(), QStringLiteral("1"));
  delete w;
}

}  // namespace

namespace {

TEST_F(PaintFormTest, EnterStoresOneBlock) {
  // The key reaches the window through its own preview and through the
  // focused control; OK must still store only once.
  auto open = [](int kind) -> editor::kit::VbForm* {
    if (kind == 1) {
      auto* c = new editor::drawevents::Character();
      c->load();
      return c;
    }
    CharPaint::gnCharPaintFuncID = int16_t(kind);
    auto* p = new CharPaint();
    p->load();
    return p;
  };
  for (int kind : {11, 1}) {
    const size_t before = editor::State().gCharRecords.size();
    editor::kit::VbForm* w = open(kind);
    QTimer::singleShot(0, [w] {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Return);
    });
    editor::drawevents::RunModal(w);
    EXPECT_EQ(editor::State().gCharRecords.size(), before + 1) << kind;
  }
}

// Windows open under the event file window; on a screen too short for both
// they are pulled up until their OK button is within reach.
TEST_F(PaintFormTest, EditorsUnderALowEventWindowStayOnTheScreen) {
  auto& s = editor::State();
  s.gDesktopWidth = 1600 * 15;
  s.gDesktopHeight = 1000 * 15;
  editor::kit::VbForm events(QStringLiteral("Form8"));
  events.setGeometry(900, 500, 400, 300);
  struct Case {
    const char* name;
    std::function<editor::kit::VbForm*()> open;
    std::function<QPushButton*(editor::kit::VbForm*)> ok;
  };
  const Case cases[] = {
      {"Character",
       [] {
         auto* w = new editor::drawevents::Character();
         w->load();
         return w;
       },
       [](editor::kit::VbForm* w) { return static_cast<editor::drawevents::Character*>(w)->Command1; }},
      {"CharPaint",
       [] {
         CharPaint::gnCharPaintFuncID = 11;
         auto* w = new CharPaint();
         w->load();
         return w;
       },
       [](editor::kit::VbForm* w) { return static_cast<CharPaint*>(w)->Command1; }},
      {"MapChipPaint",
       [] {
         auto* w = new MapChipPaint();
         w->load();
         return w;
       },
       [](editor::kit::VbForm* w) { return static_cast<MapChipPaint*>(w)->Command1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor::kit::VbForm* w = c.open();
    w->show();
    QApplication::processEvents();
    const QRect f = w->frameGeometry();
    EXPECT_LE(f.bottom() + 1, 1000);
    EXPECT_LE(f.right() + 1, 1600);
    EXPECT_EQ(f.left(), std::min(900, 1600 - f.width())) << "under the event window as far as it fits";
    QPushButton* ok = c.ok(w);
    EXPECT_LE(ok->mapToGlobal(QPoint(0, ok->height())).y(), 1000);
    delete w;
  }
}

// The fixed window and the places its behaviour relies on: each ID box lies
// over its stand-by box, the blend and zoom boxes over theirs, and the three
// columns do not run into each other.
TEST_F(PaintFormTest, BothEditorsKeepTheirWindowAndStackTheirStandByBoxes) {
  for (int kind : {11, 12}) {
    SCOPED_TRACE(kind);
    using editor::drawevents::PaintForm;
    editor::drawevents::PaintForm* w = kind == 12 ? static_cast<PaintForm*>(new MapChipPaint()) : new CharPaint();
    w->load();
    w->show();
    EXPECT_EQ(w->size(), QSize(745, 267));  // 11175 x 4005 twips
    const bool map = kind == 12;
    const QLineEdit* scriptStandBy = map ? w->Text12 : w->Text2;
    const QLineEdit* pathStandBy = map ? w->Text13 : w->Text4;
    EXPECT_EQ(scriptStandBy->geometry(), w->Text1[2]->geometry());
    EXPECT_EQ(pathStandBy->geometry(), w->Text1[4]->geometry());
    if (map) {
      EXPECT_EQ(w->Text4->geometry(), w->Text9->geometry());
      EXPECT_EQ(w->Text2->geometry(), w->Text3->geometry());
      EXPECT_FALSE(w->Text9->geometry().intersects(w->Text3->geometry()));
    }
    // Left column, middle column and right column stay apart.
    EXPECT_LT(w->Combo11->geometry().right(), w->Command2->mapTo(w, QPoint(0, 0)).x());
    EXPECT_LT(w->Command2->mapTo(w, QPoint(w->Command2->width(), 0)).x(), w->Check1->x());
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisibleTo(w)) continue;
      const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
      EXPECT_TRUE(w->rect().contains(r)) << c->objectName().toStdString();
    }
    delete w;
  }
}

// With the editor's own face: the script and path pickers show their first
// entry whole, and MapChipPaint's blend and zoom boxes stand in the blanks
// after "dBlend：" and after "dZoom：", clear of the "%" between them.
TEST_F(PaintFormTest, PickersShowTheirFirstEntryWholeAndZoomStandsAfterItsCaption) {
  const QFont before = QApplication::font();
  editor::kit::UseFormFontForApplication();
  for (int kind : {11, 12}) {
    SCOPED_TRACE(kind);
    using editor::drawevents::PaintForm;
    editor::drawevents::PaintForm* w = kind == 12 ? static_cast<PaintForm*>(new MapChipPaint()) : new CharPaint();
    w->load();
    w->show();
    for (QComboBox* picker : {static_cast<QComboBox*>(w->Combo3), static_cast<QComboBox*>(w->Combo11)}) {
      SCOPED_TRACE(picker->objectName().toStdString());
      ASSERT_GT(picker->count(), 0);
      EXPECT_EQ(picker->itemText(0), QStringLiteral("□0)指定無し"));
      QStyleOptionComboBox opt;
      opt.initFrom(picker);
      const QRect field = picker->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, picker);
      EXPECT_GE(field.width(), QFontMetrics(picker->font()).horizontalAdvance(picker->itemText(0)));
      EXPECT_LE(picker->geometry().right(), 300) << "inside the left column";
    }
    // The ID boxes before their "＜選択：" and still wide enough for five digits.
    for (QLineEdit* box : {static_cast<QLineEdit*>(w->Text1[2]), static_cast<QLineEdit*>(w->Text1[4])}) {
      EXPECT_LT(box->geometry().right(), w->Combo3->x());
      EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(QStringLiteral("32767")));
    }
    if (kind == 12) {
      QLabel* caption = nullptr;
      for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("dBlend"))) caption = l;
      ASSERT_TRUE(caption);
      const QFontMetrics fm(caption->font());
      const QString text = caption->text();
      // A box may reach a few pixels into a glyph's side bearing.
      constexpr int kSlack = 4;
      const auto xAt = [&](int chars) { return caption->x() + fm.horizontalAdvance(text.left(chars)); };
      const int firstPercent = int(text.indexOf(u'%')), zoomColon = int(text.indexOf(QStringLiteral("dZoom："))) + 6;
      EXPECT_GE(w->Text9->x(), xAt(int(text.indexOf(u'：')) + 1) - kSlack);
      EXPECT_LE(w->Text9->geometry().right(), xAt(firstPercent) + kSlack);
      EXPECT_GE(w->Text3->x(), xAt(zoomColon) - kSlack) << "after \"dZoom：\"";
      EXPECT_LE(w->Text3->geometry().right(), xAt(int(text.lastIndexOf(u'%'))) + kSlack);
      EXPECT_EQ(w->Text2->geometry(), w->Text3->geometry());
    }
    delete w;
  }
  QApplication::setFont(before);
}

// The columns of ink a label's caption puts on the screen, in the label's
// own coordinates: a box standing over one of them hides part of a glyph.
std::vector<bool> InkColumns(QLabel* label) {
  const QImage picture = label->grab().toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
  const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                      })->first;
  std::vector<bool> ink(size_t(picture.width()), false);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (std::abs(qGray(picture.pixel(x, y)) - qGray(ground)) > 64) ink[size_t(x)] = true;
  return ink;
}

// With the editor's own face, on every page the draw method opens: no box
// hides a glyph of a caption it stands on (the "：" before it and the "%"
// after it stay whole, with a pixel of air), and no control reaches the
// etched lines between the columns, so every box keeps its border.
TEST_F(PaintFormTest, EveryCaptionAndBoxIsWholeAndClearOfTheColumnLines) {
  const QFont before = QApplication::font();
  editor::kit::UseFormFontForApplication();
  struct Page {
    int kind;
    int method;  // MapChipPaint's draw method (-1: as opened)
  } pages[] = {{11, -1}, {12, -1}, {12, 4}};
  for (const Page& page : pages) {
    SCOPED_TRACE(::testing::Message() << "kind " << page.kind << ", method " << page.method);
    using editor::drawevents::PaintForm;
    PaintForm* w = page.kind == 12 ? static_cast<PaintForm*>(new MapChipPaint()) : new CharPaint();
    w->load();
    w->show();
    if (page.method >= 0) w->Option2[size_t(page.method)]->setChecked(true);
    std::vector<QRect> lines;
    for (QFrame* f : w->findChildren<QFrame*>())
      if (f->frameShape() == QFrame::VLine && f->isVisibleTo(w)) lines.push_back(f->geometry());
    ASSERT_EQ(lines.size(), 2u);
    int boxesOnCaptions = 0;
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisibleTo(w) || !(qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
                                  qobject_cast<QGroupBox*>(c) || qobject_cast<QAbstractButton*>(c)))
        continue;
      if (qobject_cast<QLineEdit*>(c) && qobject_cast<QComboBox*>(c->parentWidget())) continue;
      const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
      for (const QRect& line : lines)
        if (r.top() <= line.bottom() && r.bottom() >= line.top()) {
          EXPECT_TRUE(r.right() < line.left() - 2 || r.left() > line.right() + 2)
              << c->objectName().toStdString() << " touches the column line at " << line.left();
        }
      if (!qobject_cast<QLineEdit*>(c)) continue;
      for (QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(w) || l->text().isEmpty() || l->parentWidget() != c->parentWidget() ||
            !l->geometry().intersects(c->geometry()))
          continue;
        ++boxesOnCaptions;
        const std::vector<bool> ink = InkColumns(l);
        const int from = c->x() - l->x() - 1, to = c->geometry().right() - l->x() + 1;
        for (int x = std::max(0, from); x <= to && x < int(ink.size()); ++x)
          EXPECT_FALSE(ink[size_t(x)]) << c->objectName().toStdString() << " hides part of \""
                                       << l->text().toStdString() << "\" at " << x;
      }
    }
    // The zoom box, and in MapChipPaint the blend box, stand in their caption.
    EXPECT_EQ(boxesOnCaptions, page.kind == 12 ? 2 : 1);
    delete w;
  }
  QApplication::setFont(before);
}

}  // namespace
