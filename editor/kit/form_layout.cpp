/*
 * Turns form layouts measured in twips into pixel geometry, picks the fonts and symbol characters
 * the forms draw with, and shrinks captions until they fit. Geometry has to be set before the
 * fitting functions run, because they compare the text with the control's current size. Fitting a
 * whole form walks its labels and buttons, and each goes through the same test, which is repeated
 * after every font change. Boxes that sit in the gaps of a label's text are placed by measuring
 * that text in the label's current font.
 */
#include "editor/kit/form_layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/core/files.h"

namespace editor::kit {

namespace {
// A twip is 1/1440 inch, so 15 of them make one pixel at 96 dots per inch.
constexpr int kTwipsPerPx = 15;
// A percentage of the font's normal width. Fitting narrows the letters down to this before it
// starts to reduce the point size.
constexpr int kNarrowestStretch = 70;
constexpr double kSmallestPoints = 6.0;
}  // namespace

// Rounds to the nearest pixel, halves away from zero: 22 twips give 1, 23 give 2, and -8 give -1.
int Px(int twips) { return int(std::lround(double(twips) / kTwipsPerPx)); }

QRect TwipsRect(int left, int top, int width, int height) {
  // Edges are rounded, not sizes, so neighbours that touch in twips touch in pixels.
  const int l = Px(left), t = Px(top);
  // With left 20 and width 20 the edges round to 1 and 3, so the control is 2 pixels wide, though
  // 20 twips alone make 1. A neighbour starting at 40 twips begins at pixel 3, with no gap or
  // overlap.
  return QRect(l, t, Px(left + width) - l, Px(top + height) - t);
}

void PlaceTw(QWidget* control, int left, int top, int width, int height) {
  if (control) control->setGeometry(TwipsRect(left, top, width, height));
}

void SizeTw(QWidget* form, int width, int height) {
  if (form) form->resize(Px(width), Px(height));
}

// Maps Japanese face names, in Japanese or Latin spelling, to the IPA fonts, and returns other
// names unchanged. "ＭＳ Ｐゴシック" gives IPAPGothic through its full-width Ｐ, "MS Gothic" gives
// IPAGothic, and "MS UI Gothic" counts as proportional through " ui ".
QString InstalledFace(const QString& face) {
  const QString low = face.toLower();
  const bool mincho = face.contains(QStringLiteral("明朝")) || low.contains(QStringLiteral("mincho"));
  const bool gothic = face.contains(QStringLiteral("ゴシック")) || low.contains(QStringLiteral("gothic")) ||
                      face.contains(QStringLiteral("メイリオ")) || low.contains(QStringLiteral("meiryo"));
  if (!mincho && !gothic) return face;
  const bool proportional = face.contains(QStringLiteral("Ｐ")) || face.contains(QStringLiteral("P明朝")) ||
                            face.contains(QStringLiteral("Pゴシック")) || low.contains(QStringLiteral("ms p")) ||
                            low.contains(QStringLiteral(" ui ")) || face.contains(QStringLiteral("メイリオ")) ||
                            low.contains(QStringLiteral("meiryo"));
  if (mincho) return proportional ? QStringLiteral("IPAPMincho") : QStringLiteral("IPAMincho");
  return proportional ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic");
}

QFont FormFont(const QString& face, double points, bool bold) {
  QFont f(InstalledFace(face));
  f.setPointSizeF(points);
  f.setBold(bold);
  if (f.family().startsWith(QStringLiteral("IPA")) && !f.family().contains(u'P'))
    f.setStyleHint(QFont::Monospace);
  return f;
}

QFont DefaultFormFont() { return FormFont(QStringLiteral("ＭＳ Ｐゴシック"), 9); }

void UseFormFontForApplication() { QApplication::setFont(DefaultFormFont()); }

// Only success is remembered: after a failure the next call searches the folder again.
bool UseJapaneseQtTranslations() {
  static bool installed = false;
  if (installed) return true;
  // Qt's own lookup for "qtbase" in the Japanese locale (each UI language in
  // its written and lower case, cut back at '_'), but the file is read
  // through host/core and Qt is handed the bytes.
  constexpr size_t kMostTranslationBytes = size_t(16) << 20;
  const std::string folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
  QStringList languages;
  for (const QString& language : QLocale(QLocale::Japanese).uiLanguages()) {
    languages << language;
    if (language != language.toLower()) languages << language.toLower();
  }
  for (QString name : languages) {
    // The locale lists names with hyphens while the files use underscores. A name such as
    // "ja-Jpan-JP" is tried as ja_Jpan_JP, then ja_Jpan, then ja.
    name.replace(u'-', u'_');
    for (;;) {
      std::vector<uint8_t> bytes;
      // A file that is read but refused by the installer does not end the search; the next shorter
      // name is tried. The buffer is declared inside the loop, so each try starts with an empty
      // one.
      if (host::ReadFileCapped(folder + "/qtbase_" + name.toStdString() + ".qm", bytes, kMostTranslationBytes) &&
          velk::InstallQtTranslation(std::move(bytes))) {
        installed = true;
        return true;
      }
      const qsizetype cut = name.lastIndexOf(u'_');
      // Stops when no underscore is left, or when cutting at a leading one would leave an empty
      // name.
      if (cut <= 0) break;
      name.truncate(cut);
    }
  }
  return false;
}

// Symbol fonts draw pictures for plain digits, so the digit is swapped for a Unicode character
// that ordinary fonts can draw. The caption must match exactly; anything else comes back as it
// was.
QString SymbolCaption(const QString& face, const QString& caption) {
  const QString low = face.toLower();
  if (low == QStringLiteral("webdings")) {
    if (caption == u"3") return QStringLiteral("◀");
    if (caption == u"4") return QStringLiteral("▶");
    if (caption == u"5") return QStringLiteral("▲");
    if (caption == u"6") return QStringLiteral("▼");
  } else if (low == QStringLiteral("wingdings")) {
    // Its "4" is a stack of pages, the paste button's glyph; the installed
    // faces draw U+2750, not the pages emoji.
    if (caption == u"4") return QStringLiteral("❐");
  }
  return caption;
}

namespace {

// U+3000 is the full-width space of Japanese text.
bool IsBlank(QChar c) { return c == u' ' || c == QChar(0x3000); }

}  // namespace

// Finds the n-th gap, counted from 0, in the coordinates of the label's parent; a null rectangle
// means there is no such gap. In "A B  C" the single space is skipped, so gap 0 is the double
// space before C. Offsets start at the left of the contents, which supposes left-aligned text.
QRect CaptionBlank(const QLabel* label, int n) {
  if (!label) return {};
  const QString text = label->text();
  const QFontMetrics fm(label->font());
  const QRect c = label->contentsRect();
  int run = -1;
  for (qsizetype i = 0; i < text.size();) {
    if (!IsBlank(text[i])) {
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j < text.size() && IsBlank(text[j])) ++j;
    // A single half-width space is a word gap, not a place for a box.
    if (j - i > 1 || text[i] != u' ') {
      if (++run == n) {
        const int from = fm.horizontalAdvance(text.left(i));
        const int to = fm.horizontalAdvance(text.left(j));
        return QRect(label->x() + c.x() + from, label->y(), to - from, label->height());
      }
    }
    i = j;
  }
  return {};
}

int CaptionEnd(const QLabel* label) {
  if (!label) return 0;
  const QFontMetrics fm(label->font());
  return label->x() + label->contentsRect().x() + fm.horizontalAdvance(label->text());
}

// The box must share the label's parent, as the gap is in that parent's coordinates. A negative
// width fills the gap less 2 pixels each side: a gap 40 wide at x 100 gives a box 36 wide at 102.
// A negative height keeps the box's own.
void PlaceInBlank(QWidget* box, const QLabel* label, int n, int width, int height) {
  const QRect blank = CaptionBlank(label, n);
  if (!box || blank.isNull()) return;
  const int w = width < 0 ? blank.width() - 4 : width;
  const int h = height < 0 ? box->height() : height;
  const int x = blank.x() + (blank.width() - w) / 2;
  box->setGeometry(x, label->y() + (label->height() - h) / 2, w, h);
}

namespace {

// The rectangle a button's caption is drawn in, by the style in use.
QRect ButtonTextRect(const QAbstractButton* b) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  // Check boxes and radio buttons lose room to their indicator, so the style is asked for a
  // different area for them.
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(b)) element = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<const QRadioButton*>(b)) element = QStyle::SE_RadioButtonContents;
  QRect r = b->style()->subElementRect(element, &opt, b);
  if (element == QStyle::SE_PushButtonContents) {
    // The focus frame sits inside the contents: keep a pixel each side.
    r.adjust(1, 0, -1, 0);
  }
  return r;
}

}  // namespace

// Answers true for whatever it cannot judge: null, other kinds of widget, and rich text, whose
// markup plain font metrics would count as letters.
bool CaptionFits(const QWidget* control) {
  if (!control) return true;
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
      return true;
    QRect r = label->contentsRect();
    // A negative indent means Qt chooses it, so it counts as 0 here.
    const int m = label->margin() + std::max(0, label->indent());
    r.adjust(m, 0, -m, 0);
    const QFontMetrics fm(label->font());
    if (label->wordWrap()) {
      const QRect need = fm.boundingRect(QRect(0, 0, r.width(), 100000), Qt::TextWordWrap | label->alignment(), text);
      // Width can still overflow when one word is too long to break. One line of text is accepted
      // even in a label lower than the font.
      return need.width() <= r.width() && need.height() <= std::max(r.height(), fm.height());
    }
    // With the mnemonic flag an "&" that marks a shortcut letter takes no width.
    const int flags = label->hasSelectedText() ? 0 : Qt::TextShowMnemonic;
    return fm.size(flags, text).width() <= r.width();
  }
  if (const auto* b = qobject_cast<const QAbstractButton*>(control)) {
    const QString text = b->text();
    if (text.isEmpty()) return true;
    const QFontMetrics fm(b->font());
    if (b->property("wordWrap").toBool()) {
      // A button that wraps its caption: the wrapped lines fit its height.
      const QRect r = ButtonTextRect(b);
      const QRect need = fm.boundingRect(QRect(0, 0, r.width(), 100000), Qt::TextWordWrap, text);
      return need.width() <= r.width() && need.height() <= b->height();
    }
    int need = fm.size(Qt::TextShowMnemonic, text).width();
    if (!b->icon().isNull()) need += b->iconSize().width() + 4;
    return need <= ButtonTextRect(b).width();
  }
  return true;
}

// Tries widths from 95 down to 70 percent, then keeps 70 and drops half a point at a time to 6. If
// nothing fits, the smallest font stays. A caption that already fits is left alone, so a font
// shrunk earlier does not grow back.
void FitCaption(QWidget* control) {
  if (!control || CaptionFits(control)) return;
  QFont f = control->font();
  for (int stretch = 95; stretch >= kNarrowestStretch; stretch -= 5) {
    f.setStretch(stretch);
    control->setFont(f);
    if (CaptionFits(control)) return;
  }
  // The point size is -1 for a font set in pixels, hence the fallback.
  double points = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
  while (points - 0.5 >= kSmallestPoints) {
    points -= 0.5;
    f.setPointSizeF(points);
    control->setFont(f);
    if (CaptionFits(control)) return;
  }
}

// One font serves the whole list, chosen by its widest item. The search starts at 100 percent, so
// a list narrowed earlier can widen again once its items are shorter, but a reduced point size is
// not restored.
void FitListItems(QListWidget* list) {
  if (!list || list->count() == 0) return;
  auto widest = [list](const QFont& f) {
    const QFontMetrics fm(f);
    int w = 0;
    for (int i = 0; i < list->count(); ++i) w = std::max(w, fm.horizontalAdvance(list->item(i)->text()));
    return w;
  };
  const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  // Room for the scroll bar is kept even when none is showing. A list 120 wide with a frame of 1
  // and a bar of 16 leaves 96.
  const int room = list->width() - 2 * list->frameWidth() - scroll - 6;
  QFont f = list->font();
  for (int stretch = 100; stretch >= kNarrowestStretch; stretch -= 5) {
    f.setStretch(stretch);
    if (widest(f) <= room) {
      list->setFont(f);
      return;
    }
  }
  double points = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
  while (points - 0.5 >= kSmallestPoints && widest(f) > room) {
    points -= 0.5;
    f.setPointSizeF(points);
  }
  list->setFont(f);
}

void FitCaptions(QWidget* form) {
  if (!form) return;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
    // What lies past the parent's edge is never seen: the caption fits the part that is.
    if (QWidget* p = w->parentWidget(); p && !w->isWindow() && w->geometry().right() >= p->width() && w->x() < p->width())
      w->resize(p->width() - w->x() - 2, w->height());
    // Runs after the trimming above, so it sees the visible width: a label at x 150, 80 wide, in a
    // parent 200 wide is fitted to 48.
    FitCaption(w);
  }
}

}  // namespace editor::kit
