#include "editor/shell/number_rules.h"

#include <cmath>
#include <string>

namespace editor {

namespace {
bool Skippable(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

double Val(std::string_view text) {
  // The toolkit ignores blanks inside the number, so gather the characters first.
  std::string s;
  for (char c : text)
    if (!Skippable(c)) s.push_back(c);
  size_t i = 0;
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    const bool hex = s[1] == 'H' || s[1] == 'h';
    uint64_t v = 0;
    size_t digits = 0;
    for (i = 2; i < s.size(); ++i) {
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
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num.push_back(s[i++]);
  bool any = false, dot = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      num.push_back(s[i]);
      any = true;
    } else if (s[i] == '.' && !dot) {
      num.push_back('.');
      dot = true;
    } else {
      break;
    }
  }
  if (!any) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exp = "e";
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
    bool expDigits = false;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      exp.push_back(s[j++]);
      expDigits = true;
    }
    if (expDigits) num += exp;
  }
  const double v = std::strtod(num.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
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

double Int(double v) { return std::floor(v); }

}  // namespace editor
