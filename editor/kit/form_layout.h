// Placing controls as the forms were designed: positions and sizes in twips,
// the forms' Japanese faces through the installed ones, captions narrowed
// where an installed face is wider than the designed one, symbol-font
// captions through Unicode. Qt's logical pixels already carry the screen's
// scale factor, so a twip is 1/15 of one.
#pragma once

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QRect>
#include <QString>
#include <QWidget>

namespace editor::kit {

// Twips to logical pixels, rounded to the nearest pixel.
int Px(int twips);
QRect TwipsRect(int left, int top, int width, int height);
// Places a control at a rectangle given in twips.
void PlaceTw(QWidget* control, int left, int top, int width, int height);
// Sets a window's client size from twips.
void SizeTw(QWidget* form, int width, int height);

// The installed family for a face name the forms use: "ＭＳ ゴシック" and
// "ＭＳ 明朝" map to the fixed-pitch IPA faces, "ＭＳ Ｐゴシック" and other
// proportional names to the proportional ones; other names are kept.
QString InstalledFace(const QString& face);
QFont FormFont(const QString& face, double points, bool bold = false);
// The forms' default: "ＭＳ Ｐゴシック", 9 points. Set as the application's font
// at start-up.
QFont DefaultFormFont();
void UseFormFontForApplication();
// Loads Qt's own Japanese translations (standard dialogs and buttons) into
// the application; false when they are not installed.
bool UseJapaneseQtTranslations();

// Captions that leave blanks (runs of spaces or full-width spaces) where a
// box stands over them: the n-th blank (from 0) in the label's parent's
// coordinates, and the x just after the caption's last character.
QRect CaptionBlank(const QLabel* label, int n);
int CaptionEnd(const QLabel* label);
// Places a box over the n-th blank of a label's caption, centred on the
// label's line; `width` < 0 takes the blank's width.
void PlaceInBlank(QWidget* box, const QLabel* label, int n, int width = -1, int height = -1);

// The caption a symbol face ("Wingdings", "Webdings") shows for a character,
// as the Unicode symbol it means; other faces keep the caption.
QString SymbolCaption(const QString& face, const QString& caption);

// Width available to a control's caption and the width its caption needs at
// its font (labels, buttons, check and option boxes; multi-line labels
// compare heights instead). True when the caption is shown whole.
bool CaptionFits(const QWidget* control);
// Narrows a control's font until its caption fits: a condensed stretch first
// (down to 70 %), then smaller sizes. The control is never moved or resized.
void FitCaption(QWidget* control);
// Narrows a list's font until its widest item fits beside the scroll bar.
void FitListItems(QListWidget* list);
// FitCaption for every label, button, check and option box in the window.
void FitCaptions(QWidget* form);

}  // namespace editor::kit
