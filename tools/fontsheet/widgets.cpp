/*
 * Paints the window's custom controls from state kept in each widget. Setters store a value and
 * call update(), which queues a repaint, and paintEvent later reads what was stored. GlyphTextBox
 * packs its state into a GlyphStyle and leaves the drawing to PaintTextBox, so a change to that
 * function also changes this control.
 */
#include "tools/fontsheet/widgets.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace fontsheet {

ColourBox::ColourBox(bool border, QWidget* parent) : QWidget(parent), border_(border) {}

void ColourBox::setFillColour(const QColor& c) {
  if (c == fill_) return;
  fill_ = c;
  update();
}

void ColourBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), fill_);
  if (border_) {
    p.setPen(Qt::black);
    // drawRect's outline reaches one pixel past the given size, so the rectangle is shrunk to keep
    // the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

GlyphTextBox::GlyphTextBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void GlyphTextBox::setText(const QString& t) {
  if (t == text_) return;
  text_ = t;
  update();
}

void GlyphTextBox::setTextColour(const QColor& c) {
  textColour_ = c;
  update();
}

void GlyphTextBox::setBackground(const QColor& c) {
  background_ = c;
  update();
}

void GlyphTextBox::setDpi(double dpi) {
  dpi_ = dpi;
  update();
}

void GlyphTextBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  GlyphStyle style;
  style.font = font();
  style.dpi = dpi_;
  style.textColor = textColour_;
  style.background = background_;
  PaintTextBox(p, rect(), text_, style);
}

void GlyphTextBox::changeEvent(QEvent* e) {
  // The font is set through QWidget rather than a setter here, so this event triggers the repaint.
  if (e->type() == QEvent::FontChange) update();
  QWidget::changeEvent(e);
}

void PlacedCaption::setWordEnds(std::vector<int> ends) {
  ends_ = std::move(ends);
  update();
}

void PlacedCaption::paintEvent(QPaintEvent* e) {
  if (ends_.empty()) {
    QLabel::paintEvent(e);
    return;
  }
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QStringList words =
      text().split(QRegularExpression(QStringLiteral("[ \\x{3000}]+")), Qt::SkipEmptyParts);
  QFontMetrics fm(font());
  int x = 0;
  for (qsizetype i = 0; i < words.size(); ++i) {
    int w = fm.horizontalAdvance(words[i]);
    // Right-aligns a word to its end without overlapping the previous one: end 50 and width 20
    // start at 30, but a next word with end 60 and width 25 starts at 50, not 35. Words beyond the
    // list follow directly.
    if (i < static_cast<qsizetype>(ends_.size())) x = std::max(x, ends_[static_cast<size_t>(i)] - w);
    p.drawText(QRect(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, words[i]);
    x += w;
  }
}

SheetBox::SheetBox(QWidget* parent) : QWidget(parent) {
  background_ = palette().color(QPalette::Window);
}

void SheetBox::setImage(const QImage& image) {
  image_ = image;
  update();
}

void SheetBox::setBackground(const QColor& c) {
  background_ = c;
  update();
}

void SheetBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  if (!image_.isNull()) p.drawImage(0, 0, image_);
}

}  // namespace fontsheet
