// Single-event export files: one event record (".sre" script, ".pre"
// particle, ".tre" path) beside its list-entry companion (name + "$_").
#pragma once

#include <cstdint>
#include <string>

namespace editor {

bool ExportScriptEvent(const std::string& path, int32_t eventId);
bool ExportParticleEvent(const std::string& path, int32_t eventId);
bool ExportPathEvent(const std::string& path, int32_t eventId);
bool ImportScriptEvent(const std::string& path, int32_t eventId);
bool ImportParticleEvent(const std::string& path, int32_t eventId);
bool ImportPathEvent(const std::string& path, int32_t eventId);

// The event file window's export after its save dialog: the companion,
// then the exporter of the event's kind. False when nothing was written.
bool ExportEvent(const std::string& path, int32_t eventId, int32_t kind);
// Its import after the open dialog: list line "■" + ID + ")", then by the
// name's last three characters the companion and the importer.
bool ImportEvent(const std::string& path, int32_t eventId);

}  // namespace editor
