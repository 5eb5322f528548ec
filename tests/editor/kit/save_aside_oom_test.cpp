// Out of memory on the save's writer thread, with the windows' message loop
// running: every failed allocation there ends in one box, the editor goes on
// (no exception reaches the key handler that started the save), and every
// file is old or new.
#include <QDir>
#include <QString>

#include "editor/shell/file_access.h"
#include "tests/editor/kit/window_test_support.h"
#include "tests/editor/shell/save_sweep.h"

namespace {

class SaveAsideOomTest : public apptest::AppTest {};

TEST_F(SaveAsideOomTest, AWriterOutOfMemoryEndsInOneBoxAndTheEditorGoesOn) {
  if (!editor::fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  QDir::setCurrent(apptest::Q(work));  // the packing's temporary goes here
  edtest::SweepSaveOutOfMemory(work, true, [this] {
    std::vector<std::string> texts;
    for (const QString& t : services.takeBoxes()) texts.push_back(t.toStdString());
    return texts;
  });
}

}  // namespace
