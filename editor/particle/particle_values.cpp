/*
 * Turns what is typed, scrolled or picked for the numbered particle boxes into accepted text, and
 * computes the points of the direction gauge. The functions keep no state: they return the new
 * form and the caller has to store it. Arrow keys and sound picks end in ParticleChangeRule, so
 * they obey the same limits as typing. ParticleLostFocusRule then applies the minimum that the
 * change rule leaves open while a value is being entered.
 */
#include "editor/particle/particle_values.h"

#include <algorithm>
#include <cmath>

#include "editor/shell/number_rules.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"

namespace editor::particle {
namespace {

bool In(int box, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), box) != list.end(); }

std::string NonNegative(std::string_view text) {
  const double v = Val(text);
  return v < 0 ? "0" : FormatNumber(v);
}

// Text already within lo..hi comes back as it stands, not reformatted, so callers normalise it
// first.
std::string ClampText(const std::string& t, double lo, double hi) {
  const double v = Val(t);
  if (v < lo) return FormatNumber(lo);
  if (v > hi) return FormatNumber(hi);
  return t;
}

constexpr double kGaugePi = 3.1415926535;

}  // namespace

bool IsRealParticleBox(int b) {
  return b == 5 || (b >= 12 && b <= 15) || (b >= 24 && b <= 30) || b == 34 || (b >= 36 && b <= 39) ||
         b == 51 || (b >= 55 && b <= 59) || b == 68 || b == 69 || b == 72;
}

bool IsLockedParticleBox(int b) {
  return (b >= 16 && b <= 18) || (b >= 21 && b <= 23) || b == 53 || b == 54 || b == 60 || b == 61;
}

int ParticleBoxMaxLength(int b) {
  if (b >= 102 && b <= 105) return 4;
  if ((b >= 0 && b <= 9) || (b >= 12 && b <= 15) || (b >= 24 && b <= 30) || b == 34 || (b >= 36 && b <= 39) ||
      b == 41 || b == 42 || b == 44 || (b >= 55 && b <= 58) || b == 66 || b == 67 || b == 71 || b == 72)
    return 9;
  if ((b >= 31 && b <= 33) || b == 35 || b == 40 || b == 43 || b == 48 || b == 49 || b == 51 || b == 52 ||
      b == 59 || (b >= 62 && b <= 65) || (b >= 68 && b <= 70))
    return 5;
  if (b == 10 || b == 11 || b == 47 || b == 50) return 4;
  if (b == 45 || b == 46) return 3;
  return 0;
}

std::string ParticleChangeRule(int box, std::string_view text) {
  if (In(box, {0, 1, 2, 3, 4, 33, 35, 40, 62, 63, 65, 52})) return NonNegative(text);
  if (In(box, {16, 17, 18, 21, 22, 23})) return ClampText(NonNegative(text), 0, 255);
  // The range reaches below zero, so NonNegative cannot be used here: "-150" becomes "-100".
  if (box == 53 || box == 54) return ClampText(FormatNumber(Val(text)), -100, 100);
  if (box == 60 || box == 61) return ClampText(NonNegative(text), 0, 400);
  if (box == 45 || box == 46) {
    const std::string t = NonNegative(text);
    const double v = Val(t);
    // Too large a value drops to "0" instead of stopping at the limit: "255" stays, "256" gives
    // "0".
    return v < 0 || v > 255 ? "0" : t;
  }
  // Box 70 has a state that is not a number: blank text, "-" and negative numbers end as "-",
  // while "0" is a real value.
  if (box == 70) {
    const std::string trimmed = script::TrimBlanks(text);
    if (trimmed.empty()) return "-";
    if (text == "-") return "-";
    const double v = Val(text);
    return v < 0 ? "-" : FormatNumber(v);
  }
  // The remaining boxes keep the raw text, so a half-typed "1." survives until the lost-focus rule
  // formats it.
  return std::string(text);
}

ParticleScroll ParticleScrollRange(int s) {
  if (s >= 1 && s <= 6) return {s, 0, 255};
  if (s == 7 || s == 8) return {s, -100, 100};
  if (s == 9 || s == 10) return {s, 0, 400};
  return {};
}

int ParticleBoxOfScroll(int s) {
  // Entry 0 only pads the table so that scroll numbers index it directly; the range check keeps it
  // from being returned.
  static const int kBoxes[11] = {0, 16, 17, 18, 21, 22, 23, 53, 54, 60, 61};
  return s >= 1 && s <= 10 ? kBoxes[s] : -1;
}

ParticleScroll ParticleScrollOfBox(int box) {
  for (int s = 1; s <= 10; ++s)
    if (ParticleBoxOfScroll(s) == box) return ParticleScrollRange(s);
  return {};
}

std::string ParticleLostFocusRule(int box, std::string_view text) {
  if (box == 70) {
    const std::string trimmed = script::TrimBlanks(text);
    if (trimmed.empty()) return "-";
    if (trimmed == "-") return std::string(text);
    return FormatNumber(Val(text));
  }
  const std::string t = FormatNumber(Val(text));
  // The change rule lets "0" stand in boxes 0 and 1; on leaving them, zero or less becomes "1",
  // while "0.5" is kept.
  if ((box == 0 || box == 1) && Val(t) <= 0) return "1";
  return t;
}

std::string DrawRangeLostFocusRule(int which, std::string_view text) {
  const double v = Val(text);
  if ((which == 2 || which == 3) && v < 0) return "0";
  return FormatNumber(v);
}

std::optional<std::string> ParticleArrowKey(int box, std::string_view text, bool up) {
  if (box == 33 || box == 52) return std::nullopt;
  // Up at "0" computes -1, which the change rule turns into "0" in box 0 but into "-" in box 70.
  return ParticleChangeRule(box, FormatNumber(Val(text) + (up ? -1 : 1)));
}

std::string ScriptOrPathIdTip(std::string_view text, const std::vector<std::string>& listLines) {
  const double v = Val(text);
  const double n = double(listLines.size());
  if (v > 0 && v < n) {
    // Rounding can reach the list size, hence the second check: with 3 lines, 2.6 rounds to 3 and
    // falls through to the out-of-range text.
    const int64_t id = RoundHalfEven64(v);
    if (id >= 0 && size_t(id) < listLines.size()) return listLines[size_t(id)];
  }
  if (v == 0) return Sjis("□0) (イベント未指定)");
  return Sjis("範囲外のイベントを参照しています！");
}

int32_t SoundPickPreselect(std::string_view text) {
  if (script::TrimBlanks(text) == "-") return 0;
  // Position 0 stands for "-", so number n sits at n + 1: "3" preselects 4.
  return RoundHalfEven32(Val(text) + 1);
}

std::string SoundPickResult(std::string_view text, int32_t chosen) {
  // -1 still counts as an answer and becomes "-" through the change rule.
  if (chosen < -1) return std::string(text);
  return ParticleChangeRule(70, std::to_string(chosen));
}

GaugePoint GaugeLineEnd(double d, int r) {
  // Half a turn is r / 2 steps, and d = 0 points straight up because y grows downward. With r =
  // 64, d = 16 is a quarter turn and ends at (615, 315).
  const double a = d * kGaugePi / (r / 2.0);
  return {315 + 300 * std::sin(a), 315 - 300 * std::cos(a)};
}

GaugePoint GaugeDotTopLeft(double d, int r) {
  const double a = d * kGaugePi / (r / 2.0);
  return {285 + 240 * std::sin(a), 285 - 240 * std::cos(a)};
}

bool GaugeOnSixteenth(double d, int r) {
  // With fewer than 16 steps a turn the division gives 0, and the early return avoids a modulo by
  // zero. With r = 64 the step is 4, so 8.5 rounds to 8 and matches.
  const int64_t step = r / 16;
  if (step <= 0) return false;
  return RoundHalfEven64(d) % step == 0;
}

}  // namespace editor::particle
