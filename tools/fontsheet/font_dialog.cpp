#include "tools/fontsheet/font_dialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace fontsheet {

FontDialog::FontDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("フォント"));
  fonts_ = new QFontDialog(this);
  fonts_->setObjectName(QStringLiteral("fonts"));
  fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  fonts_->setWindowFlags(Qt::Widget);

  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(new QLabel(QStringLiteral("色:"), this));
  colourButton_ = new QPushButton(this);
  colourButton_->setObjectName(QStringLiteral("colour"));
  colourButton_->setAutoDefault(false);
  colourRow->addWidget(colourButton_);
  colourRow->addStretch();
  connect(colourButton_, &QPushButton::clicked, this, &FontDialog::pickColour);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fonts_);
  layout->addLayout(colourRow);
  layout->addWidget(buttons);
  showColour();
}

void FontDialog::setCurrentFont(const QFont& font) { fonts_->setCurrentFont(font); }

QFont FontDialog::currentFont() const { return fonts_->currentFont(); }

void FontDialog::setColour(const QColor& colour) {
  colour_ = colour;
  showColour();
}

void FontDialog::pickColour() {
  QColor c = QColorDialog::getColor(colour_, this);
  if (c.isValid()) setColour(c);
}

void FontDialog::showColour() {
  QPixmap swatch(32, 14);
  swatch.fill(colour_);
  colourButton_->setIcon(QIcon(swatch));
  colourButton_->setIconSize(swatch.size());
}

}  // namespace fontsheet
