// The scene file "scene.scn": int32 last row index n (-1 = no rows), then
// n + 1 rows of 136 bytes: int32 scene, int32 code, 128-byte value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/le.h"

namespace formats {

enum StageInfoCode : int32_t {
  kCodeFree = 0,
  kCodeBmp = 100,
  kCode3dt = 110,
  kCodeSound = 200,
  kCodeMusic = 300,
  kCodeMap = 500,
  kCodePackedEvents = 600,
  kCodeMessageText = 700,
  kCodeSaveName = 800,
  kCodeFontName = 900,
  kCodeGameTitle = 10000,
  kCodeScreenWidth = 10100,
  kCodeScreenHeight = 10110,
  kCodeStartMode = 10200,
  kCodeFullScreen32 = 10300,
  kCodeDirect3D = 10400,
  kCodeAngleSteps = 11000,
  kCodeReleased = 30000,
};

struct StageInfo {
  static constexpr size_t kSize = 136;
  static constexpr size_t kValueSize = 128;
  int32_t scene = 0;
  int32_t code = 0;
  uint8_t value[kValueSize] = {};

  // The value text: up to the first zero, at most 128 bytes (a 128-byte
  // value has no terminating zero).
  std::string Text() const;
  // Stores the first min(size, 128) bytes and zero-fills the rest.
  void SetText(std::string_view bytes);
  // Leading decimal number of the value, as atoi reads it (sign, digits;
  // leading blanks skipped); saturates instead of overflowing.
  int32_t Number() const;

  static StageInfo Load(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool operator==(const StageInfo&) const = default;
};

constexpr size_t kSceneHeaderSize = 4;
// Largest scene file any reader takes in: far more rows than any game has,
// and a bound that keeps a bad path from reading a device.
constexpr size_t kMaxSceneFileSize = kSceneHeaderSize + (size_t{1} << 26);

enum class SceneFileError {
  kNone,
  kTooShort,       // no header
  kBadCount,       // last index below -1
  kTruncated,      // fewer rows than the header promises
};
const char* SceneFileErrorText(SceneFileError e);

// Reads a whole scene file. Rows beyond the header's count are ignored; a
// file holding fewer rows than promised fails with kTruncated, but `rows`
// still holds every complete row that is there.
SceneFileError ParseSceneFile(std::span<const uint8_t> bytes, std::vector<StageInfo>& rows);

// Header with n = rows.size() - 1, then the rows.
std::vector<uint8_t> SerializeSceneFile(const std::vector<StageInfo>& rows);

}  // namespace formats
