// Scene files: every row read is complete; values never read past 128 bytes.
#include <cstdlib>

#include "formats/stage_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<formats::StageInfo> rows;
  const auto e = formats::ParseSceneFile({data, size}, rows);
  if (e == formats::SceneFileError::kNone || e == formats::SceneFileError::kTruncated) {
    if (4 + rows.size() * formats::StageInfo::kSize > size) std::abort();
    for (const auto& r : rows) {
      if (r.Text().size() > formats::StageInfo::kValueSize) std::abort();
      (void)r.Number();
    }
  }
  return 0;
}
