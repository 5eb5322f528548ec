// The out-of-memory sweep of the event file save, shared by the logic
// tests (the disk work runs in place) and the window tests (it runs on the
// writer thread): allocation n of the save fails, for every n until a save
// makes no more. Each failure must end in one box naming a file that was not
// written, with nothing leaving the save as an exception and every file its
// old self or wholly new. The current folder must be an empty game folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/shell/editor_state.h"
#include "editor/shell/event_file_io.h"
#include "editor/shell/event_list_file.h"
#include "formats/packed_event.h"
#include "tests/support/alloc/failing_allocation.h"
#include "tests/support/fixtures.h"

namespace edtest {

// `takeBoxes` gives the texts of the boxes shown since it was last called
// (UTF-8). With `workerOnly`, only the writer thread's allocations fail.
inline void SweepSaveOutOfMemory(const std::string& folder, bool workerOnly,
                                 const std::function<std::vector<std::string>()>& takeBoxes) {
  using velktest::Bytes;
  using namespace editor;
  velktest::EventFileBuilder ev(2, 3, 70);  // two chunks of rows
  ev.Set(3, velktest::ScriptEvent({{6, {100, 5, 0, 0}}}));
  const std::string path = folder + "/s.evt", packed = folder + "/s.evd", list = path + "$_";
  const Bytes oldEvt = ev.Evt(), oldEvd = {'o', 'l', 'd', 'p'}, oldList = {'o', 'l', 'd', 'l'};
  const auto restore = [&] {
    velktest::WriteFile(path, oldEvt);
    velktest::WriteFile(packed, oldEvd);
    velktest::WriteFile(list, oldList);
    std::filesystem::remove(path + ".bak");
    std::filesystem::remove(list + ".bak");
  };
  restore();
  ASSERT_TRUE(LoadEventFile(path));
  State().gListLines[0] = "new";
  State().CommitEvent(5, 10, 200, velktest::ScriptEvent({{9, {5}}}).block);
  const Bytes newEvt = BuildEventFile(), newEvd = formats::PackEventBytes(newEvt);
  const std::string newListText = EventListFileText();
  const Bytes newList(newListText.begin(), newListText.end());
  takeBoxes();

  for (uint64_t n = 1;; ++n) {
    restore();
    bool saved = false, failed = false;
    {
      velktest::FailingAllocation fail(n, workerOnly);
      saved = SaveEventFileWithBackup(path).all;
      failed = fail.Failed();
    }
    const auto boxes = takeBoxes();
    const Bytes evt = velktest::ReadFile(path), evd = velktest::ReadFile(packed), lst = velktest::ReadFile(list);
    const std::string at = "allocation " + std::to_string(n);
    if (!failed) {
      EXPECT_TRUE(saved) << "after " << n - 1 << " allocations";
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(evt, newEvt);
      EXPECT_EQ(evd, newEvd);
      EXPECT_EQ(lst, newList);
      EXPECT_GT(n, 10u);  // the sweep went through the save
      break;
    }
    EXPECT_TRUE(evt == oldEvt || evt == newEvt) << at;
    EXPECT_TRUE(evd == oldEvd || evd == newEvd) << at;
    EXPECT_TRUE(lst == oldList || lst == newList) << at;
    // The packed copy and the list follow the event file they belong to.
    if (evt == oldEvt) {
      EXPECT_TRUE(evd == oldEvd && lst == oldList) << at;
    }
    // The event file's backup holds the old file whenever it is there.
    if (velktest::FileExists(path + ".bak")) {
      EXPECT_EQ(velktest::ReadFile(path + ".bak"), oldEvt) << at;
    }
    const bool whole = evt == newEvt && evd == newEvd && lst == newList;
    EXPECT_EQ(saved, evt == newEvt && evd == newEvd) << at;
    // A save that wrote everything needs no box; any other shows one that
    // names what was not written.
    ASSERT_EQ(boxes.size(), whole ? 0u : 1u) << at;
    if (!whole) {
      const std::string& box = boxes[0];
      const std::string& named = evt == oldEvt ? path : evd == oldEvd ? packed : list;
      // A backup that could not be made is named instead of the file.
      EXPECT_NE(box.find(evt == oldEvt ? std::string("s.evt") : named), std::string::npos) << at << ": " << box;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos) << at << ": " << entry.path();
  }
}

}  // namespace edtest
