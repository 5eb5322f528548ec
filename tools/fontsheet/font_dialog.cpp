/*
 * Builds a font dialog whose controls are themselves the state: currentFont reads the font from
 * them whenever it is asked. Only the colour and the requested face name are kept apart, in
 * colour_ and family_. Changes of the face, size, style and colour lead to showSample, which
 * redraws the sample text and the colour swatch, so the sample shows what the caller will get.
 */
#include "tools/fontsheet/font_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/fontsheet/numbers.h"

namespace fontsheet {

FontDialog::FontDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("フォント"));

  face = new QFontComboBox(this);
  face->setObjectName(QStringLiteral("face"));
  face->setEditable(true);
  size = new QComboBox(this);
  size->setObjectName(QStringLiteral("size"));
  size->setEditable(true);
  for (int pt : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) {
    size->addItem(QString::number(pt));
  }
  // A validator still lets unfinished text stand while the user types, such as an empty box, so
  // currentFont has to limit the size again.
  size->setValidator(new QDoubleValidator(1, 999, 1, size));
  bold = new QCheckBox(QStringLiteral("太字"), this);
  italic = new QCheckBox(QStringLiteral("斜体"), this);
  underline = new QCheckBox(QStringLiteral("下線"), this);
  strikeout = new QCheckBox(QStringLiteral("取り消し線"), this);
  colourButton = new QPushButton(this);
  // Without this, Enter could press the colour button in place of OK while it has the focus.
  colourButton->setAutoDefault(false);
  sample_ = new QLabel(QStringLiteral("AaＡあア亜"), this);
  sample_->setMinimumSize(240, 60);
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("フォント名:"), face);
  form->addRow(QStringLiteral("サイズ:"), size);
  auto* style = new QHBoxLayout;
  style->addWidget(bold);
  style->addWidget(italic);
  form->addRow(QStringLiteral("スタイル:"), style);

  auto* effects = new QGroupBox(QStringLiteral("文字飾り"), this);
  auto* effectsLayout = new QHBoxLayout(effects);
  effectsLayout->addWidget(strikeout);
  effectsLayout->addWidget(underline);
  effectsLayout->addWidget(new QLabel(QStringLiteral("色:"), effects));
  effectsLayout->addWidget(colourButton);
  effectsLayout->addStretch();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(effects);
  layout->addWidget(sample_);
  layout->addWidget(buttons);

  connect(colourButton, &QPushButton::clicked, this, &FontDialog::pickColour);
  // A typed or picked name replaces the remembered one before the sample asks currentFont for it.
  connect(face, &QComboBox::currentTextChanged, this, [this](const QString& f) {
    family_ = f;
    showSample();
  });
  connect(size, &QComboBox::currentTextChanged, this, [this] { showSample(); });
  for (QCheckBox* c : {bold, italic, underline, strikeout}) {
    connect(c, &QCheckBox::toggled, this, [this] { showSample(); });
  }
  showSample();
}

void FontDialog::setCurrentFont(const QFont& font) {
  face->setCurrentFont(font);
  // A substituted face name is kept as the user knows it.
  face->setEditText(font.family());
  // Set after the two calls above, because their change signals write the combo box's text into
  // family_ on the way.
  family_ = font.family();
  // A font sized in pixels reports a point size of -1. It is converted at 96 dots per inch, so 16
  // pixels become 12 points.
  double pt = font.pointSizeF();
  if (pt <= 0 && font.pixelSize() > 0) pt = font.pixelSize() * 72.0 / 96.0;
  size->setEditText(DecimalForm(pt > 0 ? pt : 12));
  bold->setChecked(font.bold());
  italic->setChecked(font.italic());
  underline->setChecked(font.underline());
  strikeout->setChecked(font.strikeOut());
  showSample();
}

QFont FontDialog::currentFont() const {
  QFont f(family_.isEmpty() ? face->currentText() : family_);
  double pt = NumericValue(size->currentText());
  // Empty text or a size below 1 gives 12 points, and 5000 is cut to 999, so setPointSizeF gets a
  // positive size.
  f.setPointSizeF(pt >= 1 ? std::min(pt, 999.0) : 12);
  f.setBold(bold->isChecked());
  f.setItalic(italic->isChecked());
  f.setUnderline(underline->isChecked());
  f.setStrikeOut(strikeout->isChecked());
  return f;
}

void FontDialog::setColour(const QColor& colour) {
  colour_ = colour;
  showSample();
}

void FontDialog::pickColour() {
  // Cancelling the colour dialog returns an invalid colour, and the old one stays.
  QColor c = QColorDialog::getColor(colour_, this);
  if (c.isValid()) setColour(c);
}

void FontDialog::showSample() {
  QPixmap swatch(32, 14);
  swatch.fill(colour_);
  colourButton->setIcon(QIcon(swatch));
  colourButton->setIconSize(swatch.size());
  sample_->setFont(currentFont());
  // A label draws its text in the WindowText role, so changing that one entry colours the sample
  // and leaves its background alone.
  QPalette pal = sample_->palette();
  pal.setColor(QPalette::WindowText, colour_);
  sample_->setPalette(pal);
}

}  // namespace fontsheet
