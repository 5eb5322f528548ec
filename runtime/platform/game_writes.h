#pragma once
// Saves a game writes (slots, save_global, save_evt, replays, the temp state):
// only inside the game folder, which is the current folder, replaced whole,
// and a failure said in "REPORT.TXT", once for each cause however often the
// save is retried.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Writes the save named by the stored path `nameSjis` (relative to the game
// folder), within its folder reached beneath the game folder held open
// (host::PlaceBeneath). Refused when the name, or a linked folder on its way,
// leads out of the game folder. On failure the old file stays and a
// REPORT.TXT line names the file and the reason, once in a run for each
// file and reason however often the save is retried. True when written.
bool WriteSaveData(const std::string& nameSjis, std::span<const uint8_t> bytes);

// What a save that keeps part of the file it replaces makes of it: given
// the old bytes (to change or move out), or nullptr when there is no such
// file, the new bytes; nothing to leave the file as it is.
using SaveMerge = std::function<std::optional<std::vector<uint8_t>>(std::vector<uint8_t>* old)>;

// Rewrites the save `nameSjis` from what it holds: its place beneath the game
// folder is found once, and the old file (at most `cap` bytes) is read from
// that very place the new one is then written to, so a folder on the way
// swapped meanwhile never puts bytes from elsewhere into the save. A read that
// fails for any reason but the file's absence writes nothing and is logged as
// WriteSaveData logs a refusal; a merge that gives nothing writes and logs
// nothing. True when written.
bool RewriteSaveData(const std::string& nameSjis, size_t cap, const SaveMerge& merge);
