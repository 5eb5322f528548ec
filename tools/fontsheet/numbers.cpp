#include "tools/fontsheet/numbers.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fontsheet {
namespace {

bool Skipped(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Next character after blanks, or a null QChar at the end.
QChar Peek(const QString& t, qsizetype& i) {
  while (i < t.size() && Skipped(t[i])) ++i;
  return i < t.size() ? t[i] : QChar();
}

double Radix(const QString& t, qsizetype i, int base) {
  // Whole numbers in 16 or 32 bits read as signed, as the toolkit did.
  unsigned long long v = 0;
  bool any = false;
  for (QChar c = Peek(t, i); !c.isNull(); c = Peek(t, ++i)) {
    int d;
    char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') d = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f') d = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F') d = u - u'A' + 10;
    else break;
    if (d >= base) break;
    any = true;
    if (v <= 0xFFFFFFFFull) v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (!any) return 0;
  if (v <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(v));
  if (v <= 0xFFFFFFFFull) return static_cast<int32_t>(static_cast<uint32_t>(v));
  return static_cast<double>(v);
}

}  // namespace

double NumericValue(const QString& text) {
  qsizetype i = 0;
  QChar c = Peek(text, i);
  if (c == u'&') {
    qsizetype j = i + 1;
    QChar k = Peek(text, j);
    if (k == u'H' || k == u'h') return Radix(text, j + 1, 16);
    if (k == u'O' || k == u'o') return Radix(text, j + 1, 8);
    return 0;
  }
  std::string num;
  if (c == u'+' || c == u'-') {
    num += static_cast<char>(c.unicode());
    c = Peek(text, ++i);
  }
  bool digits = false, point = false;
  for (;; c = Peek(text, ++i)) {
    if (c >= u'0' && c <= u'9') {
      num += static_cast<char>(c.unicode());
      digits = true;
    } else if (c == u'.' && !point) {
      num += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  if (c == u'E' || c == u'e' || c == u'D' || c == u'd') {
    std::string exp = "e";
    c = Peek(text, ++i);
    if (c == u'+' || c == u'-') {
      exp += static_cast<char>(c.unicode());
      c = Peek(text, ++i);
    }
    bool expDigits = false;
    for (; c >= u'0' && c <= u'9'; c = Peek(text, ++i)) {
      // Enough digits to overflow any double; more would only grow the string.
      if (exp.size() < 12) exp += static_cast<char>(c.unicode());
      expDigits = true;
    }
    if (expDigits) num += exp;
  }
  double v = std::strtod(num.c_str(), nullptr);
  if (std::isinf(v)) v = v > 0 ? DBL_MAX : -DBL_MAX;
  return v;
}

QString DecimalForm(double value) {
  if (std::isnan(value)) return QStringLiteral("0");
  if (value == 0) return QStringLiteral("0");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  return QString::fromLatin1(buf);
}

int RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  double r = std::nearbyint(value);
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

}  // namespace fontsheet
