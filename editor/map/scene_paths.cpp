/*
 * Turns the path values kept in scene rows into file locations under the work folder, and finds a
 * scene's picture value by its place among the matching rows.
 */
#include "editor/map/scene_paths.h"

#include "editor/shell/scene_store.h"
#include "host/core/paths.h"

namespace editor::map {

std::string TrimBlanks(std::string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && t[b] == ' ') ++b;
  while (e > b && t[e - 1] == ' ') --e;
  return std::string(t.substr(b, e - b));
}

std::string WorkFileRelative(std::string_view valueSjis) {
  const std::string value = TrimBlanks(valueSjis);
  if (value.empty()) return {};
  // The first character goes whatever it is, so a value has to carry its leading dot: "a.map"
  // would become ".map".
  std::string rel = value.substr(1);
  while (!rel.empty() && (rel.front() == '\\' || rel.front() == '/')) rel.erase(0, 1);
  return rel;
}

std::string WorkFileHostPath(std::string_view workFolder, std::string_view valueSjis) {
  const std::string rel = WorkFileRelative(valueSjis);
  if (rel.empty()) return {};
  return host::ResolvePath(workFolder, rel);
}

std::optional<std::string> ScenePictureValue(const EditorState& s, int32_t scene, int32_t listIndex) {
  int32_t k = -1;
  for (const auto& row : s.gSceneRows) {
    if (row.scene != scene || (row.code != kCodeBmp && row.code != kCode3dt)) continue;
    // Counting starts at -1, so the first match is number 0 and a negative index finds nothing.
    if (++k == listIndex) return TrimBlanks(row.value);
  }
  return std::nullopt;
}

}  // namespace editor::map
