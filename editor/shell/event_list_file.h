// Event list files (the event file's name + "$_"): one display line per
// event, then the script memos. Shift-JIS, CR LF. Also the one-entry
// companion of single-event export files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

bool SaveEventListFile(const std::string& eventPath);
// What SaveEventListFile writes for the open tables, and its box when the
// file (eventPath + "$_") could not be written.
std::string EventListFileText();
void ReportEventListSaveError(const std::string& file, const std::string& error);
bool LoadEventListFile(const std::string& eventPath);
bool LoadBackupEventListFile(const std::string& eventPath);
bool LoadEventListRange(const std::string& sourceEventPath, int32_t startId, int32_t firstId,
                        int32_t count, int32_t sourceCount);
// Returns the last index of names, -1 on failure (names then holds one empty entry).
int32_t LoadIncludeSourceNames(const std::string& eventPath, std::vector<std::string>& names);
bool ExportEventListEntry(const std::string& exportPath, int32_t eventId, std::string* error = nullptr);
bool ImportEventListEntry(const std::string& importPath, int32_t eventId);

}  // namespace editor
