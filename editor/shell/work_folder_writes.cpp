#include "editor/shell/work_folder_writes.h"

#include <cerrno>

#include "host/core/error_text.h"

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
    const size_t slash = hostPath.rfind('/');
    place.name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    if (place.Ready()) return place;
    *error = host::ErrorText(EISDIR);
  }
  return {};
}

}  // namespace editor
