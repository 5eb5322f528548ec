/*
 * Asks for the link folder and logs the error text when the path is empty.
 */
#include "runtime/platform/preview_link.h"

#include <string>

#include "host/core/sjis.h"
#include "host/ipc/copydata.h"
#include "runtime/platform/report.h"

namespace kaSystem {

void ReportPreviewLinkRefusal() {
  static bool reported = false;
  if (reported) return;
  std::string error;
  if (!host::ipc::LinkFolder(&error).empty()) return;
  // Set only on refusal: a usable folder is checked again.
  reported = true;
  ReportWrite(host::Utf8ToSjis("プレビューの連絡用フォルダを使えません: " + error + "\n"));
}

}  // namespace kaSystem
