#include "editor/shell/file_access.h"

#include "host/core/dynlib.h"

namespace editor::fileaccess {

namespace {

// Opened once, whichever thread calls first (the save packs on a worker).
host::DynamicLibrary& Library() {
  static host::DynamicLibrary lib = [] {
    host::DynamicLibrary l;
    l.Open("VelkFileAccess.dll");
    return l;
  }();
  return lib;
}

template <class Fn>
Fn Bind(const char* name) {
  auto& lib = Library();
  return lib.IsOpen() ? reinterpret_cast<Fn>(lib.Symbol(name)) : nullptr;
}

using PathCopyFn = int32_t (*)(const char*, const char*);

int32_t CallCopy(const char* name, const std::string& source, const std::string& target) {
  auto fn = Bind<PathCopyFn>(name);
  return fn ? fn(source.c_str(), target.c_str()) : -1;
}

}  // namespace

bool Available() { return Library().IsOpen(); }

int32_t SaveStageInfoNum(int32_t lastIndex, const std::string& path) {
  static auto fn = Bind<int32_t (*)(int32_t, const char*)>("velkSaveStageInfoNum");
  return fn ? fn(lastIndex, path.c_str()) : -1;
}

int32_t SaveStageInfo(int32_t scene, int32_t code, const std::string& value, int32_t length,
                      const std::string& path) {
  static auto fn =
      Bind<int32_t (*)(int32_t, int32_t, const char*, int32_t, const char*)>("velkSaveStageInfo");
  return fn ? fn(scene, code, value.c_str(), length, path.c_str()) : -1;
}

int32_t GetStageInfoNum(const std::string& path) {
  static auto fn = Bind<int32_t (*)(const char*)>("velkGetStageInfoNum");
  return fn ? fn(path.c_str()) : -1;
}

int32_t GetStageInfo(int32_t index, void* record136, const std::string& path) {
  static auto fn = Bind<int32_t (*)(int32_t, void*, const char*)>("velkGetStageInfo");
  return fn ? fn(index, record136, path.c_str()) : -1;
}

int32_t ConvData(const std::string& s, const std::string& t) { return CallCopy("velkConvData", s, t); }
int32_t PNGCopy(const std::string& s, const std::string& t) { return CallCopy("velkSP_PNGCopy", s, t); }
int32_t BMPCopy(const std::string& s, const std::string& t) { return CallCopy("velkSP_BMPCopy", s, t); }
int32_t TXTCopy(const std::string& s, const std::string& t) { return CallCopy("velkSP_TXTCopy", s, t); }
int32_t WAVCopy(const std::string& s, const std::string& t) { return CallCopy("velkSP_WAVCopy", s, t); }

}  // namespace editor::fileaccess
