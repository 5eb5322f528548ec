// Event files (".evt"): reading into the editor's tables, include events,
// writing, the packed copy and the save sequence with its ".bak" copies.
// Paths are host paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/event_record.h"

namespace editor {

// Replaces the event tables, header and trailer with the file's contents.
bool LoadEventFile(const std::string& path);
// Stores one record into row eventID (gEventKind is set by the caller).
void ParseEventRecord(int32_t eventId, int32_t kind, const formats::EventRecord& record);
// Loads every include row of the open file.
bool LoadIncludeEvents();
// Copies events firstId..firstId+count-1 of the event file of the stored
// packed path (relative to the work folder) into rows startId onwards.
bool LoadIncludeFile(const std::string& storedPath, int32_t startId, int32_t firstId, int32_t count,
                     bool copyIn);
// The host path of the event file an include names; empty when the stored
// path holds no extension.
std::string IncludeSourcePath(const std::string& storedPath);

// The bytes WriteEventFile writes (copy sources are re-copied in memory).
// Throws std::out_of_range when the header's count exceeds the table or a
// row points outside its block array.
std::vector<uint8_t> BuildEventFile();
bool WriteEventFile(const std::string& path);
// The packed copy's path: path with its last four characters replaced by
// ".evd" ("" for a shorter path).
std::string PackedEventFilePath(const std::string& path);
// Writes the packed copy; false, with the reason in *error, when it was not
// written (an old packed copy then stays whole).
bool ConvertEventFile(const std::string& path, std::string* error = nullptr);

// What the event file window's save wrote.
struct EventSaveResult {
  bool eventFile = false;  // the event file itself (its backups before it)
  bool all = false;        // the event file and its packed copy (the list file may have failed alone)
  explicit operator bool() const { return all; }
};
// The event file window's save: ".bak" copies of the file and its list
// file, then the file, the packed copy and the list file. The tables are
// read on the calling thread; the disk work runs aside (RunAside). Any
// failure, out of memory included, ends in one box that names each file
// that was not written (each stays as it was) and, when the event file was
// saved, says so. `namedBy` is the scene row's value when the game's data
// named the file (empty: the author chose it): such a save writes nothing
// outside the work folder, checked before each file is written.
EventSaveResult SaveEventFileWithBackup(const std::string& path, std::string_view namedBy = {});
// The event file window's open: file, list file, includes.
bool OpenEventFile(const std::string& path);
// A new scene's event file: the editor folder's "template.evt", opened the
// same way (its screen rectangle becomes the game's screen).
bool OpenTemplateEventFile();
// Opening the backup: path + ".bak", the backup list file, includes.
bool OpenBackupEventFile(const std::string& path);

}  // namespace editor
