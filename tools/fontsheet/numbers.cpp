#include "tools/fontsheet/numbers.h"

#include <cmath>
#include <cstdio>

#include "editor/shell/number_rules.h"

namespace fontsheet {

// The editor's number rules, on the tool's text; a character outside ASCII
// is never part of a number, whatever its encoding.
double NumericValue(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return editor::Val(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString DecimalForm(double value) {
  if (std::isnan(value)) return QStringLiteral("0");
  if (value == 0) return QStringLiteral("0");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  return QString::fromLatin1(buf);
}

int RoundHalfEven(double value) { return editor::RoundHalfEven32(value); }

}  // namespace fontsheet
