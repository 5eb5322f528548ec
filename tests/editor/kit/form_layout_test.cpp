// Placing controls in twips, the forms' faces, narrowed captions, symbol
// captions and Qt's own Japanese.
#include "editor/kit/form_layout.h"

#include "editor/kit/forms_kit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace editor::kit {
namespace {

TEST(FormLayout, TwipsBecomePixelsAndTouchingControlsStillTouch) {
  // Fifteen twips make a pixel: 1335 / 15 = 89 and 375 / 15 = 25.
  EXPECT_EQ(TwipsRect(0, 0, 1335, 375), QRect(0, 0, 89, 25));
  EXPECT_EQ(TwipsRect(120, 1200, 9600, 7200), QRect(8, 80, 640, 480));
  // 1000 twips is 66.7 pixels: neighbours at 0 and 1000 twips neither gap nor overlap.
  const QRect a = TwipsRect(0, 0, 1000, 300), b = TwipsRect(1000, 0, 1000, 300);
  // QRect::right() is the last column inside the rectangle, hence the + 1. The edge at 1000 twips
  // must land on the same pixel whether it ends one control or starts the next, so rounding each
  // width on its own would not do.
  EXPECT_EQ(a.right() + 1, b.left());
  // Fractions round to the nearest pixel: 7 / 15 is 0.47 and gives 0, while 8 / 15 is 0.53 and
  // gives 1.
  EXPECT_EQ(Px(7), 0);
  EXPECT_EQ(Px(8), 1);
}

TEST(FormLayout, TheFormsFacesComeFromTheInstalledIpaFaces) {
  const struct {
    const char* face;
    const char* installed;
  } table[] = {{"ＭＳ ゴシック", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"},
               {"ＭＳ Ｐ明朝", "IPAPMincho"}, {"MS UI Gothic", "IPAPGothic"},   {"Arial", "Arial"}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.face);
    // A face with no replacement, such as Arial, comes back under its own name.
    EXPECT_EQ(InstalledFace(QString::fromUtf8(row.face)), QString::fromUtf8(row.installed));
  }
  // The faces really are there: the font the editor asks for is the one drawn.
  for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝"}) {
    const QFont f = FormFont(QString::fromUtf8(face), 9);
    // QFontInfo describes the font Qt really uses, so a missing face shows up here as another
    // family. The test therefore needs the IPA fonts on the machine.
    EXPECT_EQ(QFontInfo(f).family(), f.family()) << face;
  }
}

TEST(FormLayout, SymbolFontCaptionsShowTheSymbolTheyMean) {
  EXPECT_EQ(SymbolCaption("Wingdings", "4"), QStringLiteral("❐"));
  // Every symbol is drawn by an installed face, not as an empty box.
  for (const char* c : {"3", "4", "5", "6"}) {
    const QString shown = SymbolCaption("Webdings", c);
    // Either font may supply the glyph. The check takes a whole code point from toUcs4(), as a
    // symbol could need two QChars.
    EXPECT_TRUE(QFontMetrics(DefaultFormFont()).inFontUcs4(shown.toUcs4().front()) ||
                QFontMetrics(QFont(QStringLiteral("DejaVu Sans"))).inFontUcs4(shown.toUcs4().front()))
        << c;
  }
  EXPECT_TRUE(QFontMetrics(QFont(QStringLiteral("DejaVu Sans"))).inFontUcs4(SymbolCaption("Wingdings", "4").toUcs4().front()));
  EXPECT_EQ(SymbolCaption("Webdings", "3"), QStringLiteral("◀"));
  EXPECT_EQ(SymbolCaption("Webdings", "4"), QStringLiteral("▶"));
  EXPECT_EQ(SymbolCaption("Webdings", "5"), QStringLiteral("▲"));
  EXPECT_EQ(SymbolCaption("Webdings", "6"), QStringLiteral("▼"));
  // The character is translated only for symbol fonts: "4" is "❐" in Wingdings and "▶" in
  // Webdings, but stays "4" in a text face.
  EXPECT_EQ(SymbolCaption("ＭＳ ゴシック", "4"), QStringLiteral("4"));
}

TEST(FormLayout, ACaptionTooWideIsNarrowedNeverMoved) {
  QWidget form;
  form.resize(400, 200);
  auto* label = new QLabel(QStringLiteral("背景マップをこのとおりにスクロール"), &form);
  label->setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  label->setGeometry(10, 10, 150, 20);
  auto* button = new QPushButton(QStringLiteral("MAP全体塗りつぶし"), &form);
  button->setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  button->setGeometry(10, 40, 90, 24);
  auto* check = new QCheckBox(QStringLiteral("スクリーン上の描画範囲を指定"), &form);
  check->setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  check->setGeometry(10, 70, 150, 20);
  auto* fits = new QLabel(QStringLiteral("X: 0"), &form);
  fits->setGeometry(10, 100, 100, 20);
  const QFont before = fits->font();
  // All three captions must be too wide beforehand, or the same check after FitCaptions would
  // prove nothing.
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button), static_cast<QWidget*>(check)})
    EXPECT_FALSE(CaptionFits(w)) << w->metaObject()->className();
  FitCaptions(&form);
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button), static_cast<QWidget*>(check)})
    EXPECT_TRUE(CaptionFits(w)) << w->metaObject()->className();
  EXPECT_EQ(label->geometry(), QRect(10, 10, 150, 20));
  EXPECT_EQ(button->geometry(), QRect(10, 40, 90, 24));
  // Stretch is a percentage, so a full-width 9 point font gives 900. The product drops whether the
  // caption was condensed or its size reduced: stretch 80 at 9 points gives 720.
  EXPECT_LT(label->font().stretch() * label->font().pointSizeF(), 100 * 9.0);
  // A caption that already fits keeps its font untouched.
  EXPECT_EQ(fits->font(), before);
}

TEST(FormLayout, ABoxStandsInTheBlankOfItsCaption) {
  QWidget form;
  auto* label = new QLabel(QStringLiteral("生成数：　　　　引継："), &form);
  label->setGeometry(10, 10, 200, 20);
  auto* box = new QLineEdit(&form);
  box->resize(30, 18);
  // The blank is the run of four full-width spaces in the caption, and 0 picks the first such run.
  PlaceInBlank(box, label, 0);
  const QFontMetrics fm(label->font());
  // The blank's edges are found by measuring the caption up to its start and up to its end in the
  // label's own font, so the limits hold for whichever font is in use.
  const int blankFrom = label->x() + fm.horizontalAdvance(QStringLiteral("生成数："));
  const int blankTo = label->x() + fm.horizontalAdvance(QStringLiteral("生成数：　　　　"));
  EXPECT_GE(box->x(), blankFrom);
  EXPECT_LE(box->geometry().right(), blankTo);
  EXPECT_EQ(box->height(), 18);
  // More text follows the blank, so the end of the caption lies beyond it.
  EXPECT_GT(CaptionEnd(label), blankTo);
  EXPECT_TRUE(CaptionBlank(label, 1).isNull());  // one blank only
}

TEST(FormLayout, QtsOwnDialogsSpeakJapanese) {
  // This has to come first, since the lookups below go through the translators it installs.
  ASSERT_TRUE(UseJapaneseQtTranslations()) << "Qt's Japanese translations (qt6-translations-l10n) are missing";
  const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
  // translate() hands back the source text when it finds no translation, so a result other than
  // "Cancel" shows that one was found.
  EXPECT_NE(cancel, QStringLiteral("Cancel"));
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

TEST(FormLayout, ACaptionSetAfterTheWindowShowsIsNarrowedToo) {
  // A VbForm is used rather than a plain QWidget because the form itself must notice the new text;
  // nothing here calls FitCaptions.
  VbForm form(QStringLiteral("LayoutForm"));
  form.resize(300, 100);
  auto* label = new QLabel(QStringLiteral("■位置方位(256)："), &form);
  label->setGeometry(10, 10, 104, 20);
  form.show();
  QCoreApplication::processEvents();
  label->setText(QStringLiteral("■位置方位(4096)：とても長い見出し"));
  // The form gets to handle its pending events before the caption is measured; the earlier call
  // did the same for showing it, so the text really changes afterwards.
  QCoreApplication::processEvents();
  EXPECT_TRUE(CaptionFits(label));
  EXPECT_EQ(label->geometry(), QRect(10, 10, 104, 20));
}

}  // namespace
}  // namespace editor::kit
