/*
 * Gives the editor typed calls into a native library that is bound at run time. The binding lives
 * in Current(), which loads the library at first use and keeps the outcome, good or bad, until
 * LoadOnlyFromForTesting replaces it. Binding is all or nothing: either every function pointer is
 * set and the failure text is empty, or all are null and the text says why. Each library call
 * fetches its pointer, casts it to the expected signature and returns -1 when there is none.
 */
#include "editor/shell/file_access.h"

#include <optional>

#include "editor/shell/editor_ui.h"
#include "host/core/dynlib.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace editor::fileaccess {

namespace {

constexpr char kLibrary[] = "VelkFileAccess.dll";

// The order must match kNames, because one value indexes both the names and the bound pointers.
// kFunctionCount has to stay last, as it sizes both arrays.
enum Function { kSaveNum, kSave, kGetNum, kGet, kConv, kPng, kBmp, kTxt, kWav, kFunctionCount };
constexpr const char* kNames[kFunctionCount] = {"velkSaveStageInfoNum", "velkSaveStageInfo", "velkGetStageInfoNum",
                                                "velkGetStageInfo",     "velkConvData",      "velkSP_PNGCopy",
                                                "velkSP_BMPCopy",       "velkSP_TXTCopy",    "velkSP_WAVCopy"};

struct Binding {
  host::DynamicLibrary lib;
  void* functions[kFunctionCount] = {};
  std::string failure;  // UTF-8; empty when every function is bound
};

// Looks in `folder`, and along the system's library path unless `onlyThere`.
// The failure names each place looked in with what was found there; the
// loader's own words follow only where a file was there but did not load
// (a missing dependency, another architecture).
void Load(Binding& b, const std::string& folder, bool onlyThere) {
  const std::string file = host::LibraryFileName(kLibrary);
  const std::string where = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + file;
  bool open = b.lib.OpenIn(folder, kLibrary);
  std::string places;
  if (!open)
    places = where + (b.lib.LastNotFound() ? ": ファイルがありません。"
                                           : ": 読み込めませんでした（" + b.lib.LastError() + "）。");
  // Tried only when the file in `folder` did not open. A library that opens there but lacks a
  // function is not followed by a second search.
  if (!open && !onlyThere) {
    open = b.lib.Open(kLibrary);
    if (!open) places += "\r\nシステムのライブラリ検索パス（LD_LIBRARY_PATH、/etc/ld.so.conf）: 見つからないか、読み込めませんでした。";
  }
  if (open) {
    std::string missing;
    for (int k = 0; k < kFunctionCount; ++k) {
      b.functions[k] = b.lib.Symbol(kNames[k]);
      if (!b.functions[k]) missing += std::string(missing.empty() ? "" : ", ") + kNames[k];
    }
    if (missing.empty()) return;
    // An older or foreign library: none of it is used.
    for (void*& f : b.functions) f = nullptr;
    b.lib.Close();
    // Replaces the text gathered so far: once some library has opened, the missing functions are
    // the reason to report.
    places = "読み込んだライブラリに次の関数がありません: " + missing;
  }
  b.failure = "ファイルライブラリ " + file + " を使えません。\r\n" + places;
}

// Opened once, whichever thread asks first (the save packs on a worker).
std::optional<Binding>& Current() {
  // A local static is initialised once, and other threads wait until that is done. A failure is
  // kept too, so a library put in place later is found only after a restart. The optional lets the
  // test hook discard the binding and build a new one.
  static std::optional<Binding> binding = [] {
    std::optional<Binding> b(std::in_place);
    Load(*b, host::ExeFolder(), false);
    return b;
  }();
  return binding;
}

template <class Fn>
Fn Bound(Function f) {
  // The cast is unchecked: Fn has to match the library's own signature, argument for argument.
  return reinterpret_cast<Fn>(Current()->functions[f]);
}

using PathCopyFn = int32_t (*)(const char*, const char*);

int32_t CallCopy(Function f, const std::string& source, const std::string& target) {
  auto fn = Bound<PathCopyFn>(f);
  return fn ? fn(source.c_str(), target.c_str()) : -1;
}

}  // namespace

bool Available() { return Current()->failure.empty(); }

std::string LoadFailure() { return Current()->failure; }

std::string LibraryFile() { return host::LibraryFileName(kLibrary); }

bool ReportIfUnavailable() {
  if (Available()) return true;
  // Joined as UTF-8 and converted once, since LoadFailure() returns UTF-8 and the box is given
  // Shift-JIS.
  ShowMessage(host::Utf8ToSjis(LoadFailure() +
                               "\r\nシーンファイルの読み書き、イベントファイルの変換（.evd）とリリースはできません。"
                               "\r\nエディタと同じフォルダにライブラリを置いてから起動し直してください。"),
              host::MB_ICONERROR);
  return false;
}

void LoadOnlyFromForTesting(const std::string& folder) {
  auto& current = Current();
  // Load sets the failure text but never clears it, so it needs a fresh Binding; an old text would
  // make a good library look unavailable.
  current.reset();
  current.emplace();
  Load(*current, folder, true);
}

int32_t SaveStageInfoNum(int32_t lastIndex, const std::string& path) {
  auto fn = Bound<int32_t (*)(int32_t, const char*)>(kSaveNum);
  return fn ? fn(lastIndex, path.c_str()) : -1;
}

int32_t SaveStageInfo(int32_t scene, int32_t code, const std::string& value, int32_t length,
                      const std::string& path) {
  // `length` is passed on as given and is not derived from value.size(), so the caller has to keep
  // the two in step.
  auto fn = Bound<int32_t (*)(int32_t, int32_t, const char*, int32_t, const char*)>(kSave);
  return fn ? fn(scene, code, value.c_str(), length, path.c_str()) : -1;
}

int32_t GetStageInfoNum(const std::string& path) {
  auto fn = Bound<int32_t (*)(const char*)>(kGetNum);
  return fn ? fn(path.c_str()) : -1;
}

int32_t GetStageInfo(int32_t index, void* record136, const std::string& path) {
  auto fn = Bound<int32_t (*)(int32_t, void*, const char*)>(kGet);
  return fn ? fn(index, record136, path.c_str()) : -1;
}

int32_t ConvData(const std::string& s, const std::string& t) { return CallCopy(kConv, s, t); }
int32_t PNGCopy(const std::string& s, const std::string& t) { return CallCopy(kPng, s, t); }
int32_t BMPCopy(const std::string& s, const std::string& t) { return CallCopy(kBmp, s, t); }
int32_t TXTCopy(const std::string& s, const std::string& t) { return CallCopy(kTxt, s, t); }
int32_t WAVCopy(const std::string& s, const std::string& t) { return CallCopy(kWav, s, t); }

}  // namespace editor::fileaccess
