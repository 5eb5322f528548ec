#include "runtime/platform/game_writes.h"

#include <cerrno>

#include "host/core/files.h"
#include "host/core/held_folder.h"
#include "host/core/sjis.h"
#include "runtime/platform/report.h"

namespace {

// A log line, not a box: the game goes on, and the script learns of the
// failure from its result. A save retried every frame (a restart waiting
// on its temp state) says so once, not every frame: each file with each
// reason once in a run, also when it was written in between.
void LogSaveFailure(const std::string& fileSjis, const std::string& reason) {
  static const std::string head = host::Utf8ToSjis("セーブデータを書き込めませんでした: ");
  const std::string reasonSjis = host::Utf8ToSjis(reason);
  ReportOnce(fileSjis, reasonSjis, head + fileSjis + " (" + reasonSjis + ")\n");
}

bool WriteAt(const host::HeldPlace& place, const std::string& nameSjis, std::span<const uint8_t> bytes) {
  std::string error;
  if (host::WriteFileAtomic(place.Path(), bytes, &error)) return true;
  LogSaveFailure(nameSjis, error);
  return false;
}

}  // namespace

bool WriteSaveData(const std::string& nameSjis, std::span<const uint8_t> bytes) {
  std::string error;
  // The game folder (the current one) held, the save's folder reached
  // beneath it, and the file replaced within that open folder: no folder
  // swapped for a link on the way carries the save out of the game.
  const host::HeldPlace place = host::PlaceBeneath("", nameSjis, &error);
  if (place.Ready()) return WriteAt(place, nameSjis, bytes);
  LogSaveFailure(nameSjis, error);
  return false;
}

bool RewriteSaveData(const std::string& nameSjis, size_t cap, const SaveMerge& merge) {
  std::string error;
  int why = 0;
  const host::HeldPlace place = host::PlaceBeneath("", nameSjis, &error, &why);
  std::vector<uint8_t> old;
  bool found = false;
  if (place.Ready()) {
    std::string readError;
    const int read = host::ReadPlaceCapped(place, old, cap, &readError);
    if (read != 0 && read != ENOENT) {
      // Merging into a fresh file would lose what the old one keeps.
      static const std::string cannotRead = "元のファイルを読み込めません: ";
      LogSaveFailure(nameSjis, cannotRead + readError);
      return false;
    }
    found = read == 0;
  } else if (why != ENOENT) {
    LogSaveFailure(nameSjis, error);
    return false;
  }
  // A missing folder on the way means no old file either; the write then
  // fails for it, as a fresh save there would.
  std::optional<std::vector<uint8_t>> bytes = merge(found ? &old : nullptr);
  if (!bytes) return false;
  if (!place.Ready()) {
    LogSaveFailure(nameSjis, error);
    return false;
  }
  return WriteAt(place, nameSjis, *bytes);
}
