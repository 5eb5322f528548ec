#pragma once
// The small drawing controls of the font sheet window.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <vector>

#include "tools/fontsheet/glyph_sheet.h"

namespace fontsheet {

// A box filled with one colour: the glyph box's area and the colour swatches
// (which have a one-pixel black border).
class ColourBox : public QWidget {
  Q_OBJECT
 public:
  ColourBox(bool border, QWidget* parent);
  QColor fillColour() const { return fill_; }
  void setFillColour(const QColor& c);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool border_;
  QColor fill_ = Qt::white;
};

// The borderless text box of the glyph box. It draws its text by the same
// rule that the sheet's cells are rendered with, so what it shows is what a
// generation copies.
class GlyphTextBox : public QWidget {
  Q_OBJECT
 public:
  explicit GlyphTextBox(QWidget* parent);
  QString text() const { return text_; }
  void setText(const QString& t);
  QColor textColour() const { return textColour_; }
  void setTextColour(const QColor& c);
  QColor background() const { return background_; }
  void setBackground(const QColor& c);
  void setDpi(double dpi);
  double dpi() const { return dpi_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  QString text_;
  QColor textColour_ = Qt::black;
  QColor background_ = Qt::white;
  double dpi_ = 96;
};

// A label whose words, separated by blanks in its caption, each end at a
// given x. The caption places its words by counting spaces, which only works
// in the face it was written for; here the words are put where they belong.
class PlacedCaption : public QLabel {
  Q_OBJECT
 public:
  PlacedCaption(const QString& text, QWidget* parent) : QLabel(text, parent) {}
  void setWordEnds(std::vector<int> ends);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<int> ends_;
};

// The sheet box: shows the last sheet at full size over its background.
class SheetBox : public QWidget {
  Q_OBJECT
 public:
  explicit SheetBox(QWidget* parent);
  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  void setBackground(const QColor& c);
  QColor background() const { return background_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage image_;
  QColor background_;
};

}  // namespace fontsheet
