// The scene file library, bound by name from the editor's own folder (else
// the system's library path). It is looked for once, at the first ask.
#pragma once

#include <cstdint>
#include <string>

namespace editor::fileaccess {

// Each returns the library's result; -1 when the library cannot be used.
// Paths are host paths; values Shift-JIS.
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

// True when the library was loaded and every one of its functions bound.
bool Available();
// Why it cannot be used, for the author (UTF-8): the library's file, where
// it was looked for and what failed; "" when Available().
std::string LoadFailure();
// The library's file name as the loader looks for it ("libVelkFileAccess.so").
std::string LibraryFile();
// When the library cannot be used, tells the author in a box what is
// missing, where it was looked for and what cannot be done without it.
// Returns Available().
bool ReportIfUnavailable();
// Tests: looks for the library in `folder` only, in place of the one in use
// (nothing else may call the library meanwhile).
void LoadOnlyFromForTesting(const std::string& folder);

}  // namespace editor::fileaccess
