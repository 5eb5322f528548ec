// Out of memory inside the library's functions: each allocation of each
// exported function fails in turn. No exception may cross the C interface;
// the function answers 0 (errno ENOMEM) and leaves its target as it was, or
// finishes and answers as usual.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "fileaccess/velk_file_access.h"
#include "formats/stage_info.h"
#include "tests/support/alloc/failing_allocation.h"
#include "tests/support/fixtures.h"

namespace {

using velktest::Bytes;
using velktest::ReadFile;
using velktest::TempDir;
using velktest::WriteFile;

// Runs each call of one table in two phases: a first run without a failure records the answer and
// the bytes written, then the call is repeated with its first, second, third and later allocation
// failing, each result held against that record. Sources and the scene file are made once up
// front, since the calls only read them, while the targets are reset before every run.
struct ExportCase {
  const char* name;
  const char* target;  // the file it writes; "" for a reader
  std::function<int32_t()> call;
};

TEST(LibraryExports, OutOfMemoryAtEveryAllocationBecomesTheFailureResult) {
  TempDir dir;
  velktest::ScopedChdir cd(dir.path());
  velktest::EventFileBuilder ev(2, 3, 40);
  ev.Set(3, velktest::ScriptEvent({{6, {100, 5, 0, 0}}, {8, {}}}));
  WriteFile(dir / "s.evt", ev.Evt());
  WriteFile(dir / "a.png", velktest::MakePng(2, 2));
  WriteFile(dir / "a.bmp", Bytes{'B', 'M', 1, 2, 3});
  WriteFile(dir / "a.txt", Bytes{'h', 'i'});
  WriteFile(dir / "a.wav", velktest::MakeWav(22050, 1, {1, 2, 3}));
  velktest::GameFolder game;
  game.Settings("Game").Row(1, 100, ".\\a.png");
  game.WriteSceneFile();
  const std::string scene = game.Path("scene.scn");
  uint8_t record[formats::StageInfo::kSize];

  const std::vector<ExportCase> cases = {
      {"velkConvData", "s.evd", [] { return velkConvData("s.evt", "s.evd"); }},
      {"velkSP_PNGCopy", "q.png", [] { return velkSP_PNGCopy("a.png", "q.png"); }},
      {"velkSP_BMPCopy", "q.bmp", [] { return velkSP_BMPCopy("a.bmp", "q.bmp"); }},
      {"velkSP_TXTCopy", "q.txt", [] { return velkSP_TXTCopy("a.txt", "q.txt"); }},
      {"velkSP_WAVCopy", "q.wav", [] { return velkSP_WAVCopy("a.wav", "q.wav"); }},
      {"velkSaveStageInfoNum", "num.scn", [] { return velkSaveStageInfoNum(7, "num.scn"); }},
      {"velkSaveStageInfo", "rows.scn", [] { return velkSaveStageInfo(1, 100, ".\\a.png", 7, "rows.scn"); }},
      {"velkGetStageInfoNum", "", [&] { return velkGetStageInfoNum(scene.c_str()); }},
      {"velkGetStageInfo", "", [&] { return velkGetStageInfo(0, record, scene.c_str()); }},
  };
  for (const ExportCase& c : cases) {
    const std::string target = c.target[0] ? dir / c.target : std::string();
    const Bytes old = {'o', 'l', 'd'};
    if (!target.empty()) WriteFile(target, old);
    // What a call without a failure answers and writes.
    const int32_t success = c.call();
    // Zero is the failure result, so a call whose normal answer were 0 could not be told from a
    // failed one below.
    ASSERT_NE(success, 0) << c.name;
    const Bytes made = target.empty() ? Bytes() : ReadFile(target);
    // Needs no upper bound: a call that makes 3 allocations fails at n = 1, 2 and 3, and at n = 4
    // nothing fails, so the loop ends.
    for (uint64_t n = 1;; ++n) {
      // velkSaveStageInfo appends, so without this reset its file would gain a row per round and
      // no longer match the recorded bytes.
      if (!target.empty()) WriteFile(target, old);
      int32_t result = -1;
      int err = 0;
      bool failed = false;
      {
        // Lives only for this block, because the checks after it allocate memory themselves; errno
        // and Failed() are copied out before it ends.
        velktest::FailingAllocation fail(n);
        errno = 0;
        result = c.call();
        err = errno;
        failed = fail.Failed();
      }
      if (!failed) {
        EXPECT_EQ(result, success) << c.name << " after " << n - 1 << " allocations";
        break;
      }
      if (result != success) {
        EXPECT_EQ(result, 0) << c.name << ", allocation " << n;
        EXPECT_EQ(err, ENOMEM) << c.name << ", allocation " << n;
      }
      if (!target.empty()) {
        // A call that got past the failed allocation must have written the full new bytes, not
        // just answered success.
        EXPECT_EQ(ReadFile(target), result == success ? made : old) << c.name << ", allocation " << n;
      }
    }
  }
}

}  // namespace
