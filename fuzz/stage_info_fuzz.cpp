// The file library's scene file readers on arbitrary files, as the editor
// and outside programs call them: the header's last index, then rows by
// index. A row comes back whole (the last complete one at or before the
// index); with no complete row the caller's buffer is left alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fileaccess/velk_file_access.h"
#include "formats/le.h"
#include "formats/stage_info.h"
#include "temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteTempFile("scene.scn", data, size);
  const int32_t last = velkGetStageInfoNum(path.c_str());
  const int32_t expectLast = size < formats::kSceneHeaderSize ? 0 : formats::LoadI32(data);
  if (last != expectLast) std::abort();

  constexpr size_t kRow = formats::StageInfo::kSize;
  const int64_t complete =
      size < formats::kSceneHeaderSize ? 0 : int64_t((size - formats::kSceneHeaderSize) / kRow);
  const int64_t indices[] = {-1, 0, 1, complete - 1, complete, complete + 1, last, INT32_MAX};
  for (int64_t index : indices) {
    if (index < INT32_MIN || index > INT32_MAX) continue;
    uint8_t row[kRow];
    std::memset(row, 0xA5, sizeof row);
    if (velkGetStageInfo(int32_t(index), row, path.c_str()) != 1) std::abort();
    uint8_t expect[kRow];
    std::memset(expect, 0xA5, sizeof expect);
    if (index >= 0 && complete > 0) {
      const int64_t k = index < complete ? index : complete - 1;
      std::memcpy(expect, data + formats::kSceneHeaderSize + size_t(k) * kRow, kRow);
    }
    if (std::memcmp(row, expect, kRow) != 0) std::abort();
  }
  // No buffer: nothing is written anywhere.
  if (velkGetStageInfo(0, nullptr, path.c_str()) != 1) std::abort();
  return 0;
}
