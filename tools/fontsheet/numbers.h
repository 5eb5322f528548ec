#pragma once
// Number rules of the tool's text boxes: a text's value is the number its
// beginning spells; numbers are written back in their shortest decimal form.
#include <QString>

namespace fontsheet {

// The number that the beginning of `text` spells: blanks, tabs and line feeds
// are skipped anywhere, then an optional sign, digits with at most one decimal
// point and an optional exponent (E or D). "&H" / "&O" read a hexadecimal or
// octal whole number. 0 when the text starts with no number. Never infinite.
double NumericValue(const QString& text);

// Shortest text giving `value` back with up to 15 significant digits, no
// leading blank, exponent form ("1E+20") for very large or small values.
QString DecimalForm(double value);

// Nearest whole number, halves to the even neighbour; NaN gives 0 and values
// beyond the int range are held at its ends.
int RoundHalfEven(double value);

}  // namespace fontsheet
