// Out of memory at every allocation of the event file save (the tables read,
// the backups, the event file, the packing inside the file library, the list
// file), with the disk work running in place.
#include <gtest/gtest.h>

#include "editor/shell/file_access.h"
#include "shell_test_support.h"
#include "tests/editor/shell/save_sweep.h"
#include "tests/support/fixtures.h"

namespace {

class EventSaveOomTest : public edtest::ShellTest {};

TEST_F(EventSaveOomTest, EachFailedAllocationEndsInOneBoxAndOldOrNewFiles) {
  if (!editor::fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  velktest::TempDir game;
  velktest::ScopedChdir cd(game.path());  // the packing's temporary goes here
  edtest::SweepSaveOutOfMemory(game.path(), false, [this] { return TakeBoxes(); });
}

}  // namespace
