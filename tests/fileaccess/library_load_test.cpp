// Loads the shared library the way the editor does: by path from the
// program's folder, each function bound by its exported name.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/fixtures.h"

namespace {

// Opens the shared library from the folder of the running test program, looks up its exported
// names, then calls five of them through the pointers found. The calls depend on their order: the
// header and two rows are written before they are read back, and packing comes last with a source
// of its own.
std::string ProgramFolder() {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the n bytes it returned.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, size_t(n));
  return p.substr(0, p.rfind('/'));
}

TEST(LibraryLoad, EveryFunctionBindsByNameAndWorks) {
  const std::string lib = ProgramFolder() + "/libVelkFileAccess.so";
  void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char* name : {"velkSaveStageInfoNum", "velkSaveStageInfo", "velkGetStageInfoNum",
                           "velkGetStageInfo", "velkConvData", "velkSP_PNGCopy", "velkSP_BMPCopy",
                           "velkSP_TXTCopy", "velkSP_WAVCopy"})
    EXPECT_NE(dlsym(h, name), nullptr) << name;
  // Internals stay hidden.
  EXPECT_EQ(dlsym(h, "_ZN7formats14PackEventBytesESt4spanIKhLm18446744073709551615EE"), nullptr);

  using SaveNum = int32_t (*)(int32_t, const char*);
  using Save = int32_t (*)(int32_t, int32_t, const char*, int32_t, const char*);
  using GetNum = int32_t (*)(const char*);
  using Get = int32_t (*)(int32_t, void*, const char*);
  using Conv = int32_t (*)(const char*, const char*);
  // dlsym returns an untyped pointer, so nothing checks these casts; a changed signature must be
  // changed in the aliases above too.
  auto saveNum = reinterpret_cast<SaveNum>(dlsym(h, "velkSaveStageInfoNum"));
  auto save = reinterpret_cast<Save>(dlsym(h, "velkSaveStageInfo"));
  auto getNum = reinterpret_cast<GetNum>(dlsym(h, "velkGetStageInfoNum"));
  auto get = reinterpret_cast<Get>(dlsym(h, "velkGetStageInfo"));
  auto conv = reinterpret_cast<Conv>(dlsym(h, "velkConvData"));
  ASSERT_TRUE(saveNum && save && getNum && get && conv);

  velktest::TempDir dir;
  velktest::ScopedChdir cd(dir.path());
  // The header holds the last row's index, not the row count: 1 here for rows 0 and 1.
  ASSERT_EQ(saveNum(1, "scene.scn"), 1);
  ASSERT_EQ(save(0, 10100, "640", 3, "scene.scn"), 1);
  ASSERT_EQ(save(1, 600, ".\\a.evd", 7, "scene.scn"), 1);
  EXPECT_EQ(getNum("scene.scn"), 1);
  uint8_t record[formats::StageInfo::kSize] = {};
  EXPECT_EQ(get(1, record, "scene.scn"), 1);
  EXPECT_EQ(formats::StageInfo::Load(record).Text(), ".\\a.evd");

  velktest::WriteFile(dir / "a.evt", std::string("A\0\0B", 4));
  EXPECT_EQ(conv("a.evt", "a.evd"), 1);
  // The first four bytes are the little-endian length 5 of what follows: 0x41, the two zeros as
  // 0x00 and a count of 2, 0x42, and the end byte 0xFF.
  EXPECT_EQ(velktest::ReadFile(dir / "a.evd"),
            (velktest::Bytes{0x05, 0, 0, 0, 0x41, 0x00, 0x02, 0x42, 0xFF}));
  dlclose(h);
}

}  // namespace
