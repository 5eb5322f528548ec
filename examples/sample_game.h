// The sample game: two scenes, each with a character whose picture moves
// under its script; Space switches between the scenes, Esc ends the game.
#pragma once

#include <string>
#include <vector>

#include "formats/stage_info.h"

namespace sample {

// The hero of scene 1: where it starts, its picture's size and colour, and
// how far it moves each frame along X.
inline constexpr int kHeroX = 0, kHeroY = 100, kHeroSize = 32, kHeroStepX = 2;
inline constexpr uint32_t kHeroFace = 0xFFD040;

// Writes the game into `dir` (pictures, event files, "scene.scn"). The
// `extraSettings` rows are added to scene 0's settings.
void MakeSampleGame(const std::string& dir, const std::vector<formats::StageInfo>& extraSettings = {});

// A scene-0 settings row.
formats::StageInfo SettingRow(int32_t code, const std::string& value);

}  // namespace sample
