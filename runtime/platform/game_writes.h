#pragma once
// Saves a game writes (slots, save_global, save_evt, replays, the temp state):
// only inside the game folder, which is the current folder, replaced whole,
// and a failure said in "REPORT.TXT".
#include <cstdint>
#include <span>
#include <string>

// Writes the save named by the stored path `nameSjis` (relative to the game
// folder), within its folder reached beneath the game folder held open
// (host::PlaceBeneath). Refused when the name, or a linked folder on its way,
// leads out of the game folder. On failure the old file stays and one
// REPORT.TXT line names the file and the reason. True when written.
bool WriteSaveData(const std::string& nameSjis, std::span<const uint8_t> bytes);
