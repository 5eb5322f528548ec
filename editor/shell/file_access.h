// The scene file library, bound by name at the first call of each function
// from the editor's own folder.
#pragma once

#include <cstdint>
#include <string>

namespace editor::fileaccess {

// Each returns the library's result; -1 when the library or the function
// cannot be found. Paths are host paths; values Shift-JIS.
int32_t SaveStageInfoNum(int32_t lastIndex, const std::string& path);
int32_t SaveStageInfo(int32_t scene, int32_t code, const std::string& value, int32_t length,
                      const std::string& path);
int32_t GetStageInfoNum(const std::string& path);
int32_t GetStageInfo(int32_t index, void* record136, const std::string& path);
int32_t ConvData(const std::string& source, const std::string& target);
int32_t PNGCopy(const std::string& source, const std::string& target);
int32_t BMPCopy(const std::string& source, const std::string& target);
int32_t TXTCopy(const std::string& source, const std::string& target);
int32_t WAVCopy(const std::string& source, const std::string& target);

// True when the library could be loaded.
bool Available();

}  // namespace editor::fileaccess
