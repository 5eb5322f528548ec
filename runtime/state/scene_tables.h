#pragma once
// The scene list and the per-scene tables the scene loader builds. Every
// table is empty between a teardown and the next load. Files never hold
// addresses: Ogg streams and particle arrays are handles into side tables.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/map_file.h"
#include "formats/stage_info.h"


// StageInfoCode values.
inline constexpr int32_t kCodePicture = 100;
inline constexpr int32_t kCodeTexture = 110;
inline constexpr int32_t kCodeSound = 200;
inline constexpr int32_t kCodeMusic = 300;
inline constexpr int32_t kCodeMap = 500;
inline constexpr int32_t kCodeEventFile = 600;
inline constexpr int32_t kCodeMessageText = 700;
inline constexpr int32_t kCodeSaveName = 800;
inline constexpr int32_t kCodeFontName = 900;
inline constexpr int32_t kCodeTitle = 10000;
inline constexpr int32_t kCodeReleased = 30000;

// One row of "scene.scn".
struct SceneRow {
  int32_t scene = 0;
  int32_t code = 0;
  std::array<char, formats::StageInfo::kValueSize> text{};  // zero-filled; always terminated in memory
  // The text up to its first zero byte.
  std::string Text() const {
    size_t n = 0;
    while (n < text.size() && text[n] != 0) ++n;
    return std::string(text.data(), n);
  }
};

inline int32_t sceneRowsLast = -1;
inline std::vector<SceneRow> SceneRows;

using ChipHit = formats::ChipHit;

struct MapRecord {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> cells;  // width * height, X fastest
  int32_t chipSize = 0;
  int32_t pictureId = 0;
  int32_t chipsPerRow = 0;
  int32_t outsideChip = 0;
  int32_t displayAcross = 0, displayDown = 0;
  int32_t hitFlag = 0;
  std::array<ChipHit, 256> hits{};
};

inline constexpr int32_t kAudioNoSlot = 128;
struct AudioEntry {
  int16_t slot = 0;       // music slot (type 1); 128 = none was free
  int32_t type = 0;       // 1 music slot, 2 outside-library tune, 3 Ogg music object
  std::array<char, 128> path{};
  int32_t object = 0;     // sound object (type 3)
  int32_t stream = 0;     // Ogg stream handle (type 3), 0 = none
};

struct PictureTexture {
  int32_t slot = 0;       // texture image object, 0 = none
  int32_t alpha = 0;
  int32_t row = 0;        // scene-list index of the picture's row
};

// PictureUsageFlags bits.
inline constexpr int32_t kUseObject = 1;
inline constexpr int32_t kUseSystemCopy = 2;
inline constexpr int32_t kUseTexture = 4;
inline constexpr int32_t kUseAlpha = 8;

inline int32_t pictureCount = 0;
inline int32_t picturesDone = 0;
inline std::vector<int32_t> PictureObjectTable;        // 2 * pictureCount
inline std::vector<PictureTexture> PictureTextureTable;  // 2 * pictureCount
inline std::vector<int32_t> PictureUsageFlags;         // pictureCount, only during a load
inline std::vector<int32_t> SoundTable;
inline std::vector<AudioEntry> AudioTable;
inline std::vector<std::unique_ptr<MapRecord>> MapTable;
inline std::vector<int32_t> SaveNameRows;
inline std::vector<int32_t> FontRows;
inline std::vector<int32_t> EventFlatTable;            // one flat per event, 0 = none
// Message texts of the scene (Shift-JIS bytes), index = message number.
inline std::vector<std::string> MessageTable;

inline int32_t MapCount() { return static_cast<int32_t>(MapTable.size()); }
inline MapRecord* MapAt(int32_t n) {
  return n >= 0 && n < MapCount() ? MapTable[static_cast<size_t>(n)].get() : nullptr;
}
