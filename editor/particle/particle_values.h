// Value entry of the particle emitter window: the rules each Text1 box
// applies to its own text on a change and on losing the focus, the arrow
// keys, drag-to-adjust, the scroll bars the boxes mirror, the direction
// gauge and the sound pick. Out-of-range input is rewritten, never refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shell/number_rules.h"

namespace editor::particle {

inline constexpr int kParticleBoxes = 73;  // Text1(0) .. Text1(72)

// Boxes that take reals (shown "0.0" when empty of data).
bool IsRealParticleBox(int box);
// Boxes that mirror a scroll bar and are not typed into.
bool IsLockedParticleBox(int box);
// Longest text a box takes; 0 for no limit. `box` 100 + n stands for
// Text2..Text5 (n = 2..5).
int ParticleBoxMaxLength(int box);

// The change rule of a box: the accepted form of the text (a text already
// in its accepted form comes back unchanged).
std::string ParticleChangeRule(int box, std::string_view text);

// The scroll bar (1 to 10) a box mirrors and its range; 0 for none.
struct ParticleScroll {
  int index = 0;
  int32_t min = 0, max = 0;
};
ParticleScroll ParticleScrollOfBox(int box);
// The box a scroll bar writes (16..18, 21..23, 53, 54, 60, 61).
int ParticleBoxOfScroll(int scroll);
// The scroll bar's range.
ParticleScroll ParticleScrollRange(int scroll);

// The lost-focus rule of a Text1 box, and of the drawing-range boxes
// Text2 .. Text5 (`which` 2 to 5).
std::string ParticleLostFocusRule(int box, std::string_view text);
std::string DrawRangeLostFocusRule(int which, std::string_view text);

// Up lowers and Down raises by 1; nullopt for the boxes without arrow keys
// (33 and 52).
std::optional<std::string> ParticleArrowKey(int box, std::string_view text, bool up);

// Tool tip of Text1(52) (script or path event ID) for its text.
std::string ScriptOrPathIdTip(std::string_view text, const std::vector<std::string>& listLines);

// Sound pick: the list position the sound dialog preselects for the box
// text, and the box text after the dialog answered (`chosen` < -1: closed
// without OK, the text stays).
int32_t SoundPickPreselect(std::string_view text);
std::string SoundPickResult(std::string_view text, int32_t chosen);

// The direction gauge (twips inside its 645-twip frame).
struct GaugePoint {
  double x = 0, y = 0;
};
// End of a gauge line of radius 300 at angle d (resolution r steps a turn).
GaugePoint GaugeLineEnd(double d, int r);
// Top-left of the bearing dot at angle d.
GaugePoint GaugeDotTopLeft(double d, int r);
// True when d, rounded halves to even, is a multiple of r / 16 (the
// lighter colours).
bool GaugeOnSixteenth(double d, int r);

}  // namespace editor::particle
