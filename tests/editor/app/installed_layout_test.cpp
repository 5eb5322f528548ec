// The editor as a package installs it: the programs in <prefix>/bin, the
// data files in <prefix>/share/velk. It must start from there and copy the
// runtimes from the bin folder into a game it opens.
#include <sys/stat.h>

#include <QFileInfo>

#include "editor/app/main_toolbar.h"
#include "editor/app/scene_chooser.h"
#include "editor/app/work_folder_chooser.h"
#include "editor/shell/data_files.h"
#include "editor/shell/file_access.h"
#include "editor/shell/scene_store.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using namespace editor::app;
using namespace editor::kit;
using apptest::AppTest;
using apptest::Q;

class InstalledEditorTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    bin = appFolder + "/usr/bin";
    share = appFolder + "/usr/share/velk";
    for (const char* f : {"func.csv", "val.csv", "template.evt"})
      velktest::WriteFile(share + "/" + f, velktest::ReadFile(std::string(VELK_DATA_DIR) + "/" + f));
    for (const char* f : {"velk", "VelkDebug"}) {
      velktest::WriteFile(bin + "/" + f, std::string("#!/bin/true\n# ") + f + "\n");
      ::chmod((bin + "/" + f).c_str(), 0755);
    }
    S().gAppFolder = bin;
  }
  std::string bin, share;
};

TEST_F(InstalledEditorTest, DataFilesAreTakenBesideTheEditorFirstThenFromTheInstalledFolder) {
  const auto same = [](const std::string& a, const std::string& b) {
    return QFileInfo(Q(a)).canonicalFilePath() == QFileInfo(Q(b)).canonicalFilePath();
  };
  EXPECT_TRUE(same(editor::EditorDataFile("template.evt"), share + "/template.evt"));
  EXPECT_TRUE(same(editor::EditorDataFile("FUNC.CSV"), share + "/func.csv")) << "names match without case";
  velktest::WriteFile(bin + "/func.csv", "beside");
  EXPECT_EQ(editor::EditorDataFile("func.csv"), bin + "/func.csv");
  // Found nowhere: the place beside the editor, so a failure names it.
  EXPECT_EQ(editor::EditorDataFile("missing.csv"), bin + "/missing.csv");
}

TEST_F(InstalledEditorTest, StartsFromTheBinFolderAndCopiesTheRuntimesIntoAnOpenedGame) {
  ASSERT_TRUE(editor::fileaccess::Available()) << "the file library beside the tests";
  Form1 toolBar(Q(bin));
  ASSERT_TRUE(toolBar.load());
  EXPECT_EQ(services.takeBoxes(), QStringList());
  EXPECT_GT(S().gFuncTable.size(), 1u);
  EXPECT_GT(S().gValTable.size(), 1u);

  // A game without runtimes: opening it puts the installed ones beside it.
  S().gSceneRows = {editor::SceneRow{0, formats::kCodeGameTitle, "Installed", 0}};
  editor::SaveSceneDefinition(work + "/scene.scn");
  editor::SceneNames() = {""};
  editor::SaveSceneNameList(work + "/scene.scn", 1);
  toolBar.setWorkFolderText(Q(work));
  Form2 chooser(&toolBar);
  ASSERT_TRUE(chooser.open());
  EXPECT_EQ(services.takeBoxes(), QStringList());
  for (const char* f : {"velk", "VelkDebug"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(velktest::ReadFile(work + "/" + f), velktest::ReadFile(bin + "/" + f));
    struct stat st {};
    ASSERT_EQ(::stat((work + "/" + f).c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u) << "the copy stays executable";
  }
}

}  // namespace
