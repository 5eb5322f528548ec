/*
 * Checks the rules that correct typed text, link number boxes to scroll bars, and turn directions
 * into gauge positions. Most of them are plain functions from a box number and a text to a new
 * text, so they are tested from tables without any editor state. The change rule applies while a
 * box is being edited and the lost focus rule when it is left. ParticleControls applies the limits
 * in both directions between a box and its bar.
 */
#include "editor/particle/particle_values.h"

#include <gtest/gtest.h>

#include "editor/particle/particle_editor.h"
#include "host/core/sjis.h"

namespace {

using editor::particle::ParticleChangeRule;

TEST(ParticleValues, ChangeRules) {
  // Being out of range is not handled alike everywhere: box 16 cuts 300 to 255, while box 45 falls
  // back to 0. Box 70 turns blanks and negative numbers into "-", and boxes 10 and 12 leave text
  // that is no number alone.
  struct Case {
    int box;
    const char* text;
    const char* after;
  } cases[] = {
      {0, "-", "0"},     {0, "-5", "0"},   {0, "12ab", "12"}, {1, "1.50", "1.5"}, {16, "300", "255"},
      {16, "-3", "0"},   {53, "-150", "-100"}, {54, "150", "100"}, {53, "-50", "-50"}, {60, "500", "400"},
      {45, "300", "0"},  {46, "-1", "0"},  {45, "255", "255"}, {70, "", "-"},     {70, "   ", "-"},
      {70, "-", "-"},    {70, "-1", "-"},  {70, "3", "3"},    {70, "x", "0"},     {10, "abc", "abc"},
      {12, "abc", "abc"}, {52, "-2", "0"},
  };
  for (const auto& c : cases) {
    const std::string once = editor::particle::ParticleChangeRule(c.box, c.text);
    EXPECT_EQ(once, c.after) << c.box << " '" << c.text << "'";
    // Applying the rule to its own result must change nothing, or a box that writes the corrected
    // text back would keep changing.
    EXPECT_EQ(editor::particle::ParticleChangeRule(c.box, once), once) << "settles: " << c.box;
  }
}

TEST(ParticleValues, LostFocusRules) {
  // Stricter than the change rule: a 0 in box 0 is accepted while typing and becomes 1 only on
  // leaving.
  struct Case {
    int box;
    const char* text;
    const char* after;
  } cases[] = {{0, "0", "1"},    {1, "-", "1"},     {2, "1.50", "1.5"}, {2, "x", "0"},
               {70, "", "-"},    {70, " - ", " - "}, {70, "2.0", "2"}};
  for (const auto& c : cases) EXPECT_EQ(editor::particle::ParticleLostFocusRule(c.box, c.text), c.after) << c.box;
  // Range box 2 refuses negative values, box 4 keeps them.
  EXPECT_EQ(editor::particle::DrawRangeLostFocusRule(2, "-5"), "0");
  EXPECT_EQ(editor::particle::DrawRangeLostFocusRule(4, "-5"), "-5");
}

TEST(ParticleValues, MirrorBoxesFollowScrollBars) {
  editor::particle::ParticleControls c = editor::particle::DefaultParticleControls({});
  c.SetText(16, "300");
  EXPECT_EQ(c.text1[16], "255");
  EXPECT_EQ(c.hscroll[1], 255);
  // The last argument is true for the Up key, which lowers the value: 255 becomes 254.
  const auto up = editor::particle::ParticleArrowKey(16, c.text1[16], true);
  ASSERT_TRUE(up);
  c.SetText(16, *up);
  EXPECT_EQ(c.hscroll[1], 254);
  // The other direction: the bar stops at -100 and writes that into box 54.
  c.SetScroll(8, -120);
  EXPECT_EQ(c.text1[54], "-100");
  // Boxes 33 and 52 hold event IDs, so the arrow keys give no new value for them.
  EXPECT_FALSE(editor::particle::ParticleArrowKey(33, "5", true));
  EXPECT_FALSE(editor::particle::ParticleArrowKey(52, "5", false));
  EXPECT_EQ(*editor::particle::ParticleArrowKey(12, "0.5", false), "1.5");
}

TEST(ParticleValues, SoundPickAndIdTip) {
  // "-" takes entry 0 of the list, so a sound ID sits one entry further down: 3 is entry 4.
  EXPECT_EQ(editor::particle::SoundPickPreselect("-"), 0);
  EXPECT_EQ(editor::particle::SoundPickPreselect("3"), 4);
  // -2 keeps the old text, -1 picks "-", and other results are the sound ID itself.
  EXPECT_EQ(editor::particle::SoundPickResult("3", -2), "3");
  EXPECT_EQ(editor::particle::SoundPickResult("3", -1), "-");
  EXPECT_EQ(editor::particle::SoundPickResult("-", 3), "3");
  const std::vector<std::string> lines = {"a0)", "b1)", "c2)"};
  EXPECT_EQ(editor::particle::ScriptOrPathIdTip("2", lines), "c2)");
  // ID 0 means no event and gets its own text instead of the first line; ID 3 is past the three
  // lines.
  EXPECT_EQ(host::SjisToUtf8(editor::particle::ScriptOrPathIdTip("0", lines)), "□0) (イベント未指定)");
  EXPECT_EQ(host::SjisToUtf8(editor::particle::ScriptOrPathIdTip("3", lines)), "範囲外のイベントを参照しています！");
}

TEST(ParticleValues, DirectionGauge) {
  // The line starts at (315, 315) and is 300 long, with 0 pointing up. A quarter turn, 64 of 256
  // or 1024 of 4096, therefore ends at (615, 315).
  const auto right = editor::particle::GaugeLineEnd(64, 256);
  EXPECT_NEAR(right.x, 615, 1e-3);
  EXPECT_NEAR(right.y, 315, 1e-3);
  const auto right4096 = editor::particle::GaugeLineEnd(1024, 4096);
  EXPECT_NEAR(right4096.x, 615, 1e-3);
  const auto up = editor::particle::GaugeDotTopLeft(0, 256);
  EXPECT_NEAR(up.x, 285, 1e-9);
  EXPECT_NEAR(up.y, 45, 1e-9);
  struct Case {
    double d;
    int r;
    bool light;
  } cases[] = {{64, 256, true}, {65, 256, false}, {16, 256, true}, {512, 4096, true}, {300, 4096, false},
               {16.5, 256, true}, {-16, 256, true}};
  // A sixteenth is 16 steps of 256 or 256 steps of 4096: 512 is on one, 300 is not. The fraction
  // in 16.5 does not count.
  for (const auto& c : cases) EXPECT_EQ(editor::particle::GaugeOnSixteenth(c.d, c.r), c.light) << c.d;
}

TEST(ParticleValues, BoxKindsAndLengths) {
  EXPECT_TRUE(editor::particle::IsRealParticleBox(72));
  EXPECT_FALSE(editor::particle::IsRealParticleBox(70));
  EXPECT_TRUE(editor::particle::IsLockedParticleBox(53));
  EXPECT_EQ(editor::particle::ParticleBoxMaxLength(45), 3);
  EXPECT_EQ(editor::particle::ParticleBoxMaxLength(10), 4);
  EXPECT_EQ(editor::particle::ParticleBoxMaxLength(70), 5);
  EXPECT_EQ(editor::particle::ParticleBoxMaxLength(16), 0);
  EXPECT_EQ(editor::particle::ParticleBoxMaxLength(103), 4);
}

}  // namespace
