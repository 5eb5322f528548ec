/*
 * Decides where a file named by the game's data may be written, and words the message for when it
 * may not. WorkFolderPlace fills at most one of its two texts, which can then serve as the reason
 * in WorkFolderRefusalText. The writing itself is left to the caller.
 */
#include "editor/shell/work_folder_writes.h"

#include <cerrno>

#include "editor/shell/editor_ui.h"
#include "host/core/error_text.h"
#include "host/core/files.h"
#include "host/core/sjis.h"

namespace editor {

host::HeldPlace WorkFolderPlace(const std::string& work, std::string_view storedSjis, const std::string& hostPath,
                                std::string* refusal, std::string* error) {
  refusal->clear();
  error->clear();
  if (work.empty()) {
    *refusal = "作業フォルダが決まっていません。";
    return {};
  }
  int err = 0;
  host::HeldPlace place = host::PlaceBeneath(work, storedSjis, nullptr, &err);
  if (err == host::kPlaceNameLeadsOut) {
    *refusal = "シーンに書かれたパスは作業フォルダの外を指しています。";
  } else if (err == EXDEV) {
    *refusal = "書き込み先のフォルダは、リンクをたどると作業フォルダの外にあります。";
  } else if (err != 0) {
    *error = err == host::kPlaceNoName ? host::kReasonNoFileName : host::ErrorText(err);
  } else {
    // The part after the last slash becomes the name: "/work/map/a.map" gives "a.map", and a path
    // without a slash is used whole.
    const size_t slash = hostPath.rfind('/');
    place.name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    if (place.Ready()) return place;
    *error = host::ErrorText(EISDIR);
  }
  return {};
}

std::string WorkFolderRefusalText(const char* whatUtf8, const std::string& reasonUtf8,
                                  std::string_view storedSjis, const std::string& hostPath) {
  if (host::StoredPathStaysInside(storedSjis)) return FileFailureText(whatUtf8, reasonUtf8, hostPath);
  // storedSjis is already Shift-JIS and goes in unconverted; the pieces around it are converted
  // from UTF-8.
  std::string text = Sjis(whatUtf8) + "\r\n" + Sjis("「") + std::string(storedSjis) + Sjis("」");
  if (!reasonUtf8.empty()) text += "\r\n" + host::Utf8ToSjis(reasonUtf8);
  return text;
}

}  // namespace editor
