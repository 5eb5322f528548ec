/*
 * Drives the chooser for the work folder: which folder it proposes, how a command line or a
 * dropped file selects one, how a new folder is made, and what OK and closing lead to. The fixture
 * shows a tool bar and hands it to the chooser, which hides it while it is open. OK stores the
 * folder in the shared state and goes on to the scene chooser; closing ends the editor instead.
 */
#include "editor/app/work_folder_chooser.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QTest>

#include "editor/app/main_toolbar.h"
#include "editor/app/scene_chooser.h"
#include "editor/shell/editor_settings.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using namespace editor::app;
using namespace editor::kit;
using apptest::AppTest;
using apptest::Q;

class FolderChooserTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    toolBar = std::make_unique<Form1>(Q(appFolder));
    toolBar->show();
  }
  void TearDown() override {
    // The chooser was given a plain pointer to the tool bar, so it has to go first.
    chooser.reset();
    toolBar.reset();
    AppTest::TearDown();
  }
  // A second call builds the new chooser before the old one is destroyed, and references from an
  // earlier call are dead afterwards.
  Form3& Open(const QString& commandLine = {}) {
    chooser = std::make_unique<Form3>(toolBar.get(), commandLine);
    chooser->open();
    return *chooser;
  }
  std::unique_ptr<Form1> toolBar;
  std::unique_ptr<Form3> chooser;
};

// Both folder choosers keep the chosen folder without its trailing separators;
// the root stays the root.
TEST(FolderPicker, PathsLoseTheirTrailingSeparators) {
  // Trimming stops at a single character, so "//" becomes "/" and not an empty path, and the empty
  // path stays empty.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"/", "/"}, {"//", "/"}, {"/games/a/", "/games/a"}, {"/games/a//", "/games/a"},
               {"/games/a", "/games/a"}, {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(WithoutTrailingSeparator(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(FolderChooserTest, ProposesTheRememberedFolderAndHidesTheToolBar) {
  velktest::WriteFile(work + "/games/a/x.txt", "x");
  S().gWorkFolder = work + "/games/a";
  // Saved and then cleared from the state, so the proposed folder can only have come from the
  // settings file.
  editor::SaveEditorSettings();
  S().gWorkFolder.clear();
  Form3& f = Open();
  EXPECT_FALSE(toolBar->isVisible());
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.selectedFolder(), Q(work + "/games/a"));
  EXPECT_TRUE(f.Command1->isEnabled());
  EXPECT_FALSE(f.Command2->isEnabled());
  EXPECT_EQ(f.Text1->text(), NewFolderPlaceholder());
  EXPECT_TRUE(f.Label1->text().endsWith(QStringLiteral("Version 2. 8. 5")));
}

TEST_F(FolderChooserTest, TheMapEditorsDefaultTopIsTheToolBarsHeightBeforeItWasEverShown) {
  // At start-up the tool bar has not been shown yet when the settings load.
  toolBar = std::make_unique<Form1>(Q(appFolder));
  // Opening the chooser loads the settings, and no top has been saved here, so the default is
  // worked out from the new tool bar, which has not been shown.
  Open();
  const int top = editor::MapEditWindow().top;
  toolBar->show();
  // Its frame is not known before it is first shown; its own height is.
  EXPECT_EQ(top, toolBar->height() * 15);
  EXPECT_LE(top, toolBar->frameGeometry().height() * 15);
  // The top counts 15 units to the pixel, so this bound means a tool bar lower than 200 pixels.
  EXPECT_LT(top, 200 * 15);
}

TEST_F(FolderChooserTest, CommandLineNamesAFileOrAFolder) {
  velktest::WriteFile(work + "/g 1/scene.scn", "x");
  velktest::WriteFile(work + "/g2/sub/y", "x");
  struct Case {
    QString line;
    std::string want;
  };
  // A file stands for the folder it is in. The path with a blank must work with and without
  // quotes, so the line may not be split at blanks.
  const Case cases[] = {
      {Q("\"" + work + "/g 1/scene.scn\""), work + "/g 1"},
      {Q(work + "/g 1/scene.scn"), work + "/g 1"},
      {Q(work + "/g2/sub"), work + "/g2/sub"},
  };
  for (const auto& c : cases) {
    Form3& f = Open(c.line);
    EXPECT_EQ(f.selectedFolder(), Q(c.want)) << c.line.toStdString();
    EXPECT_TRUE(services.boxes.empty());
  }
  Form3& f = Open(Q(work + "/nothing-here"));
  EXPECT_EQ(services.takeBoxes(), QStringList({QStringLiteral("指定されたファイル又はフォルダは無効です。")}));
  EXPECT_NE(f.selectedFolder(), Q(work + "/nothing-here"));
}

TEST_F(FolderChooserTest, TheEditorsOwnFolderCannotBeChosen) {
  velktest::WriteFile(work + "/editor/VelkEditor", "x");
  Form3& f = Open(Q(work + "/editor"));
  EXPECT_FALSE(f.Command1->isEnabled());
  // Moving on to an ordinary folder turns OK back on.
  f.Dir1->setPath(Q(work));
  EXPECT_TRUE(f.Command1->isEnabled());
}

TEST_F(FolderChooserTest, NewFolderRuleAndCreate) {
  velktest::WriteFile(work + "/old/x", "x");
  Form3& f = Open(Q(work));
  f.Text1->setText("old");
  EXPECT_FALSE(f.Command2->isEnabled());
  f.Text1->setText("  ");
  EXPECT_FALSE(f.Command2->isEnabled());
  f.Text1->setText("a:b");
  // A colon is refused while it is typed: a box appears and the name is emptied. A taken or blank
  // name just keeps the button off, without a box.
  EXPECT_EQ(services.takeBoxes(), QStringList({QStringLiteral("指定されたフォルダ名は無効です。")}));
  EXPECT_EQ(f.Text1->text(), "");
  EXPECT_FALSE(f.Command2->isEnabled());
  f.Text1->setText(QStringLiteral("新しいゲーム"));
  ASSERT_TRUE(f.Command2->isEnabled());
  QTest::keyClick(f.Text1, Qt::Key_Return);
  EXPECT_TRUE(QDir(Q(work + "/新しいゲーム")).exists());
  EXPECT_EQ(f.selectedFolder(), Q(work + "/新しいゲーム"));
  EXPECT_EQ(f.Text1->text(), "");
}

TEST_F(FolderChooserTest, OkMakesTheWorkFolderAndOpensTheSceneChooser) {
  Form3& f = Open(Q(work));
  services.answers = {host::IDOK};  // a new game
  f.Command1->click();
  EXPECT_EQ(S().gWorkFolder, work);
  EXPECT_EQ(toolBar->Text1->text(), Q(work));
  // The current path is compared with the resolved form of the folder, as the temporary folder may
  // be reached through a link.
  EXPECT_EQ(QDir::currentPath(), QFileInfo(Q(work)).canonicalFilePath());
  EXPECT_FALSE(f.isLoaded());
  ASSERT_NE(toolBar->sceneChooser(), nullptr);
  EXPECT_TRUE(toolBar->sceneChooser()->isVisible());
  // The chooser is unloaded by OK without the editor being ended, unlike the close box in the next
  // test.
  EXPECT_EQ(services.ends, 0);
}

TEST_F(FolderChooserTest, CloseBoxEndsTheEditorWithoutWritingSettings) {
  Form3& f = Open(Q(work));
  f.close();
  EXPECT_EQ(services.ends, 1);
  EXPECT_FALSE(velktest::FileExists(appFolder + "/velkeditor.ini"));
  EXPECT_EQ(toolBar->sceneChooser(), nullptr);
}

TEST_F(FolderChooserTest, ADroppedFileSelectsItsFolder) {
  velktest::WriteFile(work + "/dropped/game.evt", "x");
  Form3& f = Open(Q(appFolder));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Q(work + "/dropped/game.evt")), QUrl::fromLocalFile(Q(appFolder))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // A scroll area receives drag and drop events on its viewport, so they are sent there and not to
  // the list itself.
  QCoreApplication::sendEvent(f.Dir1->viewport(), &enter);
  // Qt delivers no drop after a refused enter event. Here both are sent by hand, so the acceptance
  // has to be checked.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.Dir1->viewport(), &drop);
  EXPECT_EQ(f.selectedFolder(), Q(work + "/dropped")) << "only the first entry counts";
}

TEST_F(FolderChooserTest, F1AsksForTheChoosersManualPage) {
  Form3& f = Open(Q(work));
  QTest::keyClick(f.Dir1, Qt::Key_F1);
  EXPECT_EQ(services.helpPages,
            QStringList({Q(appFolder) + "/velkeman.chm::/_RESOURCE/manual_4_1.html#i4-1"}));
}

}  // namespace
