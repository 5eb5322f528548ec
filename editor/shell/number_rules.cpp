#include "editor/shell/number_rules.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace editor {

namespace {

// What Val skips anywhere in a text.
bool Skippable(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// What may stand around a number that IsNumericText accepts.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at the start of s (blanks already removed),
// rewriting a "D" exponent to "E" so strtod reads it. 0 when there is none.
size_t ScanNumber(std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && IsDigit(s[j])) ++j, ++expDigits;
    if (expDigits > 0) {
      s[i] = 'E';
      i = j;
    }
  }
  return i;
}

// "&H" / "&O" after the marker: 16-bit when the value fits, else 32-bit,
// read as signed; 0 without digits or past 32 bits.
double RadixValue(const std::string& s) {
  const bool hex = s[1] == 'H' || s[1] == 'h';
  uint64_t v = 0;
  size_t digits = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    int d = -1;
    if (c >= '0' && c <= '7') d = c - '0';
    else if (hex && c >= '8' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) break;
    v = v * (hex ? 16 : 8) + uint64_t(d);
    if (v > 0xFFFFFFFFull) return 0;
    ++digits;
  }
  if (!digits) return 0;
  if (v <= 0xFFFF) return double(int16_t(uint16_t(v)));
  return double(int32_t(uint32_t(v)));
}

}  // namespace

double Val(std::string_view text) {
  // The toolkit ignores blanks inside the number, so gather the characters first.
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (!Skippable(c)) s.push_back(c);
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o'))
    return RadixValue(s);
  const size_t len = ScanNumber(s);
  if (len == 0) return 0;
  s.resize(len);
  const double v = std::strtod(s.c_str(), nullptr);
  if (std::isinf(v)) return v > 0 ? DBL_MAX : -DBL_MAX;
  return v;
}

bool IsNumericText(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string s(text.substr(b, e - b));
  if (s.empty()) return false;
  for (char c : s)
    if (IsBlank(c)) return false;
  return ScanNumber(s) == s.size();
}

std::optional<int32_t> CLng(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::nearbyint(v);  // the default rounding mode is half to even
  if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  return int32_t(r);
}

std::optional<int16_t> CInt(double v) {
  auto l = CLng(v);
  if (!l || *l < -32768 || *l > 32767) return std::nullopt;
  return int16_t(*l);
}

std::optional<float> CSng(double v) {
  // Halfway between the largest single and 2^128 already rounds to infinity.
  if (!std::isfinite(v) || std::fabs(v) >= 0x1.ffffffp127) return std::nullopt;
  return float(v);
}

double Int(double v) { return std::floor(v); }

int64_t RoundHalfEven64(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);  // default mode: to nearest, ties to even
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return int64_t(r);
}

int32_t RoundHalfEven32(double v) {
  const int64_t r = RoundHalfEven64(v);
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return int32_t(r);
}

int16_t RoundHalfEven16(double v) {
  const int64_t r = RoundHalfEven64(v);
  if (r > INT16_MAX) return INT16_MAX;
  if (r < INT16_MIN) return INT16_MIN;
  return int16_t(r);
}

int32_t IntFloor32(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  if (f >= 2147483647.0) return INT32_MAX;
  if (f <= -2147483648.0) return INT32_MIN;
  return int32_t(f);
}

namespace {
// Plain text of a number given as its significant digits and the power of
// ten of the first one.
std::string PlainDigits(bool neg, std::string digits, int exp) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  const int pointAt = exp + 1;  // digits before the point
  if (pointAt <= 0) {
    out = "0." + std::string(size_t(-pointAt), '0') + digits;
  } else if (size_t(pointAt) >= digits.size()) {
    out = digits + std::string(size_t(pointAt) - digits.size(), '0');
  } else {
    out = digits.substr(0, size_t(pointAt)) + "." + digits.substr(size_t(pointAt));
  }
  return neg ? "-" + out : out;
}
}  // namespace

std::string FormatNumber(double v) {
  if (std::isnan(v) || v == 0) return "0";
  if (std::isinf(v)) v = v > 0 ? DBL_MAX : -DBL_MAX;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde±XX
  std::string s(buf);
  const bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  const size_t ePos = s.find('e');
  const int exp = std::atoi(s.c_str() + ePos + 1);
  return PlainDigits(neg, s.substr(0, 1) + s.substr(2, ePos - 2), exp);
}

std::string FormatSingle(float v) {
  if (!std::isfinite(v)) return FormatNumber(v);
  if (v == 0) return "0";
  char buf[64];
  // The shortest digits that read back as this single: d.ddde±XX.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (r.ec != std::errc()) return FormatNumber(v);
  std::string s(buf, r.ptr);
  const bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  const size_t e = s.find('e');
  std::string digits = s.substr(0, 1) + (e > 2 ? s.substr(2, e - 2) : std::string());
  return PlainDigits(neg, digits, std::atoi(s.c_str() + e + 1));
}

std::string FormatOneDecimal(double v) {
  if (std::isnan(v)) v = 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s(buf);
  if (s == "-0.0") s = "0.0";
  return s;
}

void DragAdjust::Press(double x, std::string_view text) {
  anchor_ = RoundHalfEven32(x);
  dragging_ = false;
  startText_ = std::string(text);
}

std::string DragAdjust::Move(double x, bool real) {
  if (!dragging_) {
    if (std::fabs(double(anchor_) - x) <= 600) return std::string();
    anchor_ = RoundHalfEven32(x);
    dragging_ = true;
  }
  const double start = Val(startText_);
  if (real) return FormatOneDecimal((x - anchor_) / 450.0 + start);
  return FormatNumber(double(RoundHalfEven64(start + (x - anchor_) / 45.0)));
}

}  // namespace editor
