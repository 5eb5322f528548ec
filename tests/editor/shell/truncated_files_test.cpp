// Every reader of the editor's files meets every cut of a valid file: it
// fails or succeeds, but never reads past what it has.
#include <gtest/gtest.h>

#include "editor/shell/event_file_io.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/map_file_io.h"
#include "editor/shell/single_event.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;
using velktest::Bytes;

class TruncatedFilesTest : public edtest::ShellTest {
 protected:
  velktest::TempDir dir;
};

// The event file holds an include that refers to a second file, so both files are cut in the same
// pass.
TEST_F(TruncatedFilesTest, EventFileAndIncludes) {
  S().gWorkFolder = dir.path();
  velktest::EventFileBuilder lib(0, 3, 0);
  lib.Set(1, velktest::ScriptEvent({{1, {}}}));
  const Bytes libBytes = lib.Evt();
  velktest::EventFileBuilder ev(1, 2, 2);
  ev.Set(1, velktest::IncludeEvent(0, 3, ".\\lib.evd"));
  ev.Set(3, velktest::CharacterEvent({.text = "abc"}));
  const Bytes full = ev.Evt();
  const std::string path = dir / "e.evt";
  // The include's source is cut as well, at a coarser step.
  for (size_t n = 0; n <= full.size(); n += (n < 64 || n + 64 > full.size()) ? 1 : 97) {
    // The cut moves byte by byte through the first 64 bytes and in steps of 97 through the middle,
    // which keeps the number of loads small.
    velktest::WriteFile(path, Bytes(full.begin(), full.begin() + std::ptrdiff_t(n)));
    // The remainder runs from 0 to the full size of the library, so the source can be empty,
    // partial or whole. With 1000 bytes, n = 1001 starts again at 0.
    const size_t cut = n % (libBytes.size() + 1);
    velktest::WriteFile(dir / "lib.evt", Bytes(libBytes.begin(), libBytes.begin() + std::ptrdiff_t(cut)));
    // Either result of the load is accepted, but includes are only resolved after a load that
    // succeeded.
    if (LoadEventFile(path)) LoadIncludeEvents();
    // Events and list lines are parallel arrays and must keep the same length even after a failed
    // load.
    EXPECT_EQ(S().gEventKind.size(), S().gListLines.size());
  }
}

TEST_F(TruncatedFilesTest, ListFiles) {
  S().ResizeEvents(3);
  S().gEventKind = {10, 10, 10};
  S().gListLines = {"a", "b", "c"};
  // One memo spans two lines and one is empty, so cuts fall inside both forms.
  S().AppendMemo(0, "one\r\ntwo");
  S().AppendMemo(2, "");
  const std::string path = dir / "e.evt";
  ASSERT_TRUE(SaveEventListFile(path));
  const Bytes full = velktest::ReadFile(path + "$_");
  for (size_t n = 0; n <= full.size(); ++n) {
    velktest::WriteFile(path + "$_", Bytes(full.begin(), full.begin() + std::ptrdiff_t(n)));
    LoadEventListFile(path);
    // The list file does not decide the number of events, so three lines must remain however
    // little of it is left.
    EXPECT_EQ(S().gListLines.size(), 3u);
    // gMemoLast is an index into gMemos and must stay below its size.
    EXPECT_LE(S().gMemoLast + 1, int32_t(S().gMemos.size()));
    // The other readers of the list file get the same cut. Their results are not checked, since
    // they may fail or succeed; they only have to stay within the data.
    LoadEventListRange(path, 0, 0, 3, 3);
    std::vector<std::string> names;
    LoadIncludeSourceNames(path, names);
    ImportEventListEntry(path, 1);
  }
}

TEST_F(TruncatedFilesTest, MapsAndSingleEvents) {
  const Bytes map = formats::SerializeMapFile(velktest::MakeMap(3, 2, 1));
  MapFileView noWindow;
  for (size_t n = 0; n <= map.size(); n += n < 64 ? 1 : 61) {
    velktest::WriteFile(dir / "m.map", Bytes(map.begin(), map.begin() + std::ptrdiff_t(n)));
    ReadMapFile(dir / "m.map", noWindow);
    ReadReferenceMapFile(dir / "m.map", noWindow);
    ReadBackgroundMapFile(dir / "m.map");
    // The cell array must match the size in the header after every attempt, or code that indexes
    // cells by width and height would run past its end.
    EXPECT_EQ(S().gMapData.size(), size_t(S().gMapHeader.width) * size_t(S().gMapHeader.height));
  }
  const auto rec = velktest::ScriptEvent({{1, {}}});
  const Bytes one(rec.data(), rec.data() + formats::EventRecord::kSize);
  for (size_t n = 0; n <= one.size(); n += 7) {
    velktest::WriteFile(dir / "x.sre", Bytes(one.begin(), one.begin() + std::ptrdiff_t(n)));
    // The record has a fixed size, so an import may succeed only when every byte is there.
    EXPECT_EQ(ImportScriptEvent(dir / "x.sre", 4), n == one.size());
  }
}

}  // namespace
