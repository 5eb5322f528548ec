#include "runtime/platform/game_writes.h"

#include "host/core/files.h"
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
  const std::string path = host::ResolveGameWritePath("", nameSjis, &error);
  if (!path.empty() && host::WriteFileAtomic(path, bytes, &error)) return true;
  LogSaveFailure(nameSjis, error);
  return false;
}

bool WriteSaveDataAt(const std::string& hostPath, std::span<const uint8_t> bytes) {
  std::string error;
  if (host::HostPathLandsInside("", hostPath, &error) && host::WriteFileAtomic(hostPath, bytes, &error)) return true;
  LogSaveFailure(host::Utf8ToSjis(hostPath), error);
  return false;
}
