#include "runtime/platform/report.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "host/core/files.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/results.h"
#include "host/core/sjis.h"
#include "host/video/display.h"

namespace kaDraw {

const char* const kEngineBanner = "Velk-Engine v2.8.5 Debug";

namespace detail {
}

const char* ErrorName(int32_t result) {
  switch (result) {
    case host::E_NOTIMPL: return "DDERR_UNSUPPORTED or DSERR_UNSUPPORTED";
    case host::E_FAIL: return "DDERR_GENERIC or DSERR_GENERIC";
    case host::CLASS_E_NOAGGREGATION: return "DSERR_NOAGGREGATION";
    case host::E_OUTOFMEMORY: return "DDERR_OUTOFMEMORY or DSERR_OUTOFMEMORY";
    case host::E_INVALIDARG: return "DDERR_INVALIDPARAMS or DSERR_INVALIDPARAM";
#define VELK_NAME_CASE(name, value) \
  case host::name:                  \
    return #name;
      VELK_RESULT_CODES(VELK_NAME_CASE)
#undef VELK_NAME_CASE
    default: break;
  }
  static const std::string unknown = host::Utf8ToSjis("不明");
  return unknown.c_str();
}

int Error(const char* func, const char* messageSjis, int32_t result) {
  static const std::string errorLine = host::Utf8ToSjis("\n\n　<エラー>　%s関数 / %s\n");
  static const std::string detailLine = host::Utf8ToSjis("　<詳　細>　%s ( DirectX SDKのヘルプで確認 )\n");
  const char* name = func ? func : "";
  const char* message = messageSjis ? messageSjis : "";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  ReportPrintf(errorLine.c_str(), name, message);
  if (result != 0) ReportPrintf(detailLine.c_str(), ErrorName(result));
#pragma GCC diagnostic pop
  ReportWrite("\n");

  // Lets the box be seen over a full-screen display.
  host::Display::Get().FlipToGDISurface();
  host::MessageBox(message, kEngineBanner, host::MB_OK | host::MB_ICONWARNING);
  return 0;
}

}  // namespace kaDraw

namespace {
constexpr const char* kReportFile = "REPORT.TXT";

// The log is game data in the game's folder (the current one): found as the
// runtime finds its files, whatever the case of its name on disk. It lies
// in that folder itself, so no folder on the way can lead elsewhere.
std::string ReportPath() { return host::ResolvePath("", kReportFile); }

// The (topic, cause) pairs logged once. Each one stands for a line in the
// log, so this grows no faster than the log; past the bound it starts over,
// which at worst logs a cause a second time.
constexpr size_t kMaxCauses = 4096;
std::mutex causesLock;
std::set<std::pair<std::string, std::string>> causes;

void ForgetAllCauses() {
  const std::lock_guard<std::mutex> hold(causesLock);
  causes.clear();
}
}  // namespace

bool ReportOnce(std::string_view topic, std::string_view cause, std::string_view pieceSjis) {
  {
    const std::lock_guard<std::mutex> hold(causesLock);
    if (causes.size() >= kMaxCauses) causes.clear();
    if (!causes.emplace(std::string(topic), std::string(cause)).second) return false;
  }
  ReportWrite(pieceSjis);
  return true;
}

void ReportReset() {
  ForgetAllCauses();
  const std::string path = ReportPath();
  if (!path.empty()) host::RemoveFile(path);
}

void ReportWrite(std::string_view piece) {
  // Text mode as the log always had: every '\n' is written as CR LF.
  std::string out;
  out.reserve(piece.size() + 8);
  for (char c : piece) {
    if (c == '\n') out += '\r';
    out += c;
  }
  const std::string path = ReportPath();
  if (!path.empty()) host::AppendToFile(path, out);
}

void ReportPrintf(const char* fmt, ...) {
  if (!fmt) return;
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  va_copy(copy, ap);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(copy);
    ReportWrite(std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, copy);
  va_end(copy);
  big.resize(static_cast<size_t>(n));
  ReportWrite(big);
}
