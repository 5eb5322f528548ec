#include "editor/shell/work_folder_writes.h"

#include "editor/shell/editor_ui.h"
#include "host/core/files.h"
#include "host/core/sjis.h"

namespace editor {

std::string WorkFolderWriteRefusal(const std::string& work, std::string_view storedSjis,
                                   const std::string& hostPath) {
  if (!host::StoredPathStaysInside(storedSjis))
    return "シーンに書かれたパスは作業フォルダの外を指しています。";
  if (work.empty()) return "作業フォルダが決まっていません。";
  const size_t slash = hostPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash ? slash : 1);
  // No folder, nothing written: the writer's own failure says so.
  if (!host::IsFolder(folder)) return {};
  if (!host::HostPathLandsInside(work, hostPath))
    return "書き込み先のフォルダは、リンクをたどると作業フォルダの外にあります。";
  return {};
}

std::string WorkFolderRefusalText(const char* whatUtf8, const std::string& reasonUtf8,
                                  std::string_view storedSjis, const std::string& hostPath) {
  if (host::StoredPathStaysInside(storedSjis)) return FileFailureText(whatUtf8, reasonUtf8, hostPath);
  std::string text = Sjis(whatUtf8) + "\r\n" + Sjis("「") + std::string(storedSjis) + Sjis("」");
  if (!reasonUtf8.empty()) text += "\r\n" + host::Utf8ToSjis(reasonUtf8);
  return text;
}

}  // namespace editor
