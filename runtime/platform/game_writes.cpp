#include "runtime/platform/game_writes.h"

#include "host/core/files.h"
#include "host/core/held_folder.h"
#include "host/core/sjis.h"
#include "runtime/platform/report.h"

namespace {

// A log line, not a box: the game goes on, and the script learns of the
// failure from its result.
void LogSaveFailure(const std::string& fileSjis, const std::string& reason) {
  static const std::string head = host::Utf8ToSjis("セーブデータを書き込めませんでした: ");
  ReportWrite(head + fileSjis + " (" + host::Utf8ToSjis(reason) + ")\n");
}

}  // namespace

bool WriteSaveData(const std::string& nameSjis, std::span<const uint8_t> bytes) {
  std::string error;
  // The game folder (the current one) held, the save's folder reached
  // beneath it, and the file replaced within that open folder: no folder
  // swapped for a link on the way carries the save out of the game.
  const host::HeldPlace place = host::PlaceBeneath("", nameSjis, &error);
  if (place.Ready() && host::WriteFileAtomic(place.Path(), bytes, &error)) return true;
  LogSaveFailure(nameSjis, error);
  return false;
}
