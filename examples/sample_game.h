// The sample game: a field drawn from a chip sheet, a hero walked with the
// arrow keys by its script, a slime following a path, a message window with
// a choice, a bell on Z, looping music, a fountain of sparks, and a cave
// (scene 2) that Space leads to and back. Every file an author's game holds
// is there: the scene file, event files (.evt) with their packed forms
// (.evd) and list files, a message text file, maps, pictures and sounds, all
// made in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/stage_info.h"

namespace sample {

// The screen.
inline constexpr int kScreenW = 320, kScreenH = 240;

// The chip sheet and the maps: chips of 16 pixels, 8 to a sheet row. Each
// chip is its base colour at (8, 8) and around it.
inline constexpr int kChip = 16, kChipsPerRow = 8, kMapW = 20, kMapH = 15;
enum Chip : uint8_t { kGrass = 1, kFlowers = 2, kSand = 3, kWater = 4, kRock = 5, kCaveFloor = 6, kCrystal = 7 };
uint32_t ChipColour(int chip);
// The chip of cell (x, y) of scene 1's field and of scene 2's cave.
uint8_t FieldChip(int x, int y);
uint8_t CaveChip(int x, int y);

// The hero of scene 1: where it starts and its face colour.
inline constexpr int kHeroX = 128, kHeroY = 96, kHeroSize = 32;
inline constexpr uint32_t kHeroFace = 0xFFD040;
// The slime: where its path starts, its corners (relative to the start) and
// its speed in pixels per frame.
inline constexpr int kSlimeX = 32, kSlimeY = 16, kSlimePathW = 144, kSlimePathH = 48;
inline constexpr float kSlimeSpeed = 1.0f;
inline constexpr uint32_t kSlimeBody = 0x40C8A0;
// The message window: place and size, the text area inside it, colours.
inline constexpr int kMsgX = 16, kMsgY = 168, kMsgW = 288, kMsgH = 72;
inline constexpr int kTextLeft = 10, kTextTop = 6, kTextRight = 278, kTextBottom = 66;
inline constexpr uint32_t kMsgGround = 0x182850, kMsgText = 0xFFFFFF;
// The fountain: where the sparks start and their colours at birth and death.
inline constexpr int kFountainX = 264, kFountainY = 124;
inline constexpr uint32_t kSparkFirst = 0xFFF08C, kSparkLast = 0xE63C0A;
// Scene 2's star: a blue cross-and-diamond moving down at X 140.
inline constexpr int kStarX = 140;
inline constexpr uint32_t kStarColour = 0x40A0FF;
// The messages (UTF-8; stored as Shift-JIS).
std::vector<std::string> MessagesUtf8();

// Writes the game into `dir`. The `extraSettings` rows are added to scene 0's
// settings.
void MakeSampleGame(const std::string& dir, const std::vector<formats::StageInfo>& extraSettings = {});

// A scene-0 settings row.
formats::StageInfo SettingRow(int32_t code, const std::string& value);

}  // namespace sample
