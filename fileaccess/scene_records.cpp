// Scene file records: create the file with its header, append rows, read the
// header, read one row.
#include <cstring>
#include <string_view>
#include <vector>

#include "fileaccess/file_io.h"
#include "fileaccess/velk_file_access.h"
#include "formats/stage_info.h"
#include "host/core/files.h"

namespace {

int32_t SaveStageInfoNumBody(int32_t lastIndex, const char* path) {
  if (!path) return 0;
  uint8_t header[4];
  formats::StoreI32(header, lastIndex);
  // A failed write is reported: the editor would otherwise believe the
  // scene definitions were saved.
  return host::WriteFileInPlace(path, header) ? 1 : 0;
}

int32_t SaveStageInfoBody(int32_t scene, int32_t code, const char* value, int32_t length,
                          const char* path) {
  if (!path) return 0;
  formats::StageInfo row;
  row.scene = scene;
  row.code = code;
  size_t n = 0;
  if (value) {
    // -1 means the whole field: the caller hands over 128 bytes, zeros and
    // all, and they are stored as they are (no search for a terminator).
    if (length == -1 || length > int32_t(formats::StageInfo::kValueSize))
      n = formats::StageInfo::kValueSize;
    else if (length > 0)
      n = size_t(length);
    std::memcpy(row.value, value, n);
  }
  uint8_t bytes[formats::StageInfo::kSize];
  row.Store(bytes);

  // The editor writes a whole file on a temporary of its own, which replaces
  // the scene file only once every row is in: there the row is appended in
  // place, as a copy and a flush per row would cost seconds for a large game.
  const std::string_view record(reinterpret_cast<const char*>(bytes), sizeof bytes);
  if (host::IsOwnTemporary(path)) return host::AppendToFile(path, record) ? 1 : 0;

  // Appending in place to any other file would leave part of a row after a
  // crash or on a full disk, and shift every later row. The rows so far go to
  // a temporary beside the file with the new row after them, which then
  // replaces the file whole.
  std::vector<uint8_t> rows;
  if (host::FileMode(path) >= 0) {
    // Only a plain file is appended to (never a device such as /dev/full).
    if (!host::IsRegularFile(path) || !fileaccess::ReadSource(path, rows, formats::kMaxSceneFileSize)) return 0;
  }
  host::AtomicFile out(path);
  if (!out.Ready()) return 0;
  return out.Write(rows.data(), rows.size()) && out.Write(bytes, sizeof bytes) && out.Commit() ? 1 : 0;
}

int32_t GetStageInfoNumBody(const char* path) {
  std::vector<uint8_t> header;
  if (!path || !host::ReadFileHead(path, header, 4) || header.size() != 4) return 0;
  return formats::LoadI32(header.data());
}

int32_t GetStageInfoBody(int32_t index, void* record, const char* path) {
  if (!path) return 0;
  const host::FileReader f(path);
  if (!f.Ready()) return 0;
  if (index < 0 || !record) return 1;
  // The last complete record at or before `index` ends in the buffer, as if
  // the records were read one after another.
  const uint64_t size = f.Size();
  if (size < formats::kSceneHeaderSize) return 1;
  const uint64_t complete = (size - formats::kSceneHeaderSize) / formats::StageInfo::kSize;
  if (complete == 0) return 1;
  const uint64_t k = uint64_t(index) < complete ? uint64_t(index) : complete - 1;
  uint8_t buf[formats::StageInfo::kSize];
  if (!f.ReadAt(formats::kSceneHeaderSize + k * formats::StageInfo::kSize, buf, sizeof buf)) return 1;
  std::memcpy(record, buf, sizeof buf);
  return 1;
}

}  // namespace

int32_t velkSaveStageInfoNum(int32_t lastIndex, const char* path) {
  return fileaccess::Guarded("velkSaveStageInfoNum", [&] { return SaveStageInfoNumBody(lastIndex, path); });
}

int32_t velkSaveStageInfo(int32_t scene, int32_t code, const char* value, int32_t length, const char* path) {
  return fileaccess::Guarded("velkSaveStageInfo",
                             [&] { return SaveStageInfoBody(scene, code, value, length, path); });
}

int32_t velkGetStageInfoNum(const char* path) {
  return fileaccess::Guarded("velkGetStageInfoNum", [&] { return GetStageInfoNumBody(path); });
}

int32_t velkGetStageInfo(int32_t index, void* record, const char* path) {
  return fileaccess::Guarded("velkGetStageInfo", [&] { return GetStageInfoBody(index, record, path); });
}
