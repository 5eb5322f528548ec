/*
 * Drives the release window against a small real game folder: picking or creating a destination,
 * releasing into it, deleting a release from it, and opening the window from the tool bar. The
 * fixture builds the game and makes it the work folder. The tests point Dir1 at a destination,
 * press the command buttons and then compare the files on disk with the boxes that the services
 * object recorded. Tests that really release or delete need the file library and skip themselves
 * without it.
 */
#include "editor/app/release_form.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <filesystem>
#include <map>

#include "editor/app/main_toolbar.h"
#include "editor/shell/file_access.h"
#include "editor/shell/scene_store.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using namespace editor::app;
using namespace editor::kit;
using apptest::AppTest;
using apptest::Q;
using velktest::Bytes;

// The scene gets rows for the picture and the text alone. The mask title.pnga.png, song.mid and
// the velk binary lie in the folder without a row, so the tests can tell what follows the rows
// from what follows the folder.
class ReleaseFormTest : public AppTest {
 protected:
  // The rows are added before the scene file is written, and the scene is loaded last, from that
  // file. Without the file library the load is left out; the tests that then still run do not need
  // a loaded scene.
  void SetUp() override {
    AppTest::SetUp();
    S().gWorkFolder = game.path();
    game.WritePng("img/title.png", 2, 2);
    game.WritePng("img/title.pnga.png", 2, 2);
    game.WriteBytes("msg/t.txt", Bytes{'h', 'i'});
    game.WriteBytes("song.mid", Bytes{'M', 'T', 'h', 'd'});
    game.WriteBytes("velk", Bytes{0x7f, 'E', 'L', 'F'});
    game.Settings("Game");
    game.Row(1, 100, ".\\img\\title.png");
    game.Row(1, 700, ".\\msg\\t.txt");
    game.WriteSceneFile();
    if (editor::fileaccess::Available()) editor::LoadSceneDefinition(game.Path("scene.scn"));
  }
  void TearDown() override {
    // The guarded pointer turns null when the form is destroyed elsewhere, and deleting null does
    // nothing, so this also serves tests that opened no form or deleted it themselves.
    delete form.data();
    AppTest::TearDown();
  }
  // Overwrites the tracked pointer without deleting the former form, so a test that opens several
  // has to delete each one before the next call, as the loops below do.
  ReleaseFrm& Open() {
    form = new ReleaseFrm();
    form->load();
    form->show();
    return *form;
  }
  // Without an argument this is the destination folder itself, otherwise a path inside it.
  QString Out(const std::string& rel = {}) const { return Q(rel.empty() ? out.path() : out / rel); }

  velktest::GameFolder game;
  velktest::TempDir out;
  QPointer<ReleaseFrm> form;
};

TEST_F(ReleaseFormTest, OpensOnTheWorkFolderWithActionsOff) {
  ReleaseFrm& f = Open();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("公開用のフォルダを選択（作成）してください。"));
  // Masking with both hints fails the check when either of the two buttons is present.
  EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(f.outputFolder(), Q(game.path()));
  EXPECT_EQ(f.Dir1->path(), Q(game.path()));
  EXPECT_TRUE(f.Check1->isChecked());
  EXPECT_EQ(f.Check1->text(), QStringLiteral("暗号化"));
  EXPECT_TRUE(f.Command1->font().bold());
  // The window starts on the work folder, which is no valid destination, so release and delete are
  // off; the create button is off because the name box still holds its prompt.
  EXPECT_FALSE(f.Command1->isEnabled());
  EXPECT_FALSE(f.Command3->isEnabled());
  EXPECT_FALSE(f.Command2->isEnabled());
  EXPECT_EQ(f.Text1->text(), QStringLiteral("ここに作成するフォルダを入力します"));
  // findChild goes by object name, so this checks the names given to the widgets and not just the
  // members.
  for (const char* name : {"Drive1", "Dir1", "Check1", "Command1", "Command2", "Command3", "Text1"})
    EXPECT_NE(f.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(ReleaseFormTest, ActionsOnlyForAFolderThatIsNeitherWorkNorEditorFolder) {
  velktest::WriteFile(appFolder + "/VelkEditor", "x");
  ReleaseFrm& f = Open();
  struct Case {
    QString folder;
    bool usable;
  } cases[] = {
      {Out(), true},
      {Q(game.path()) + "/", false},
      {Q(appFolder), false},
      {Out(), true},
  };
  // The good folder comes first and last, to see the buttons come back on after two refused
  // folders. The work folder is given with a trailing slash, which must not make it pass for
  // another folder.
  for (const Case& c : cases) {
    ASSERT_TRUE(f.Dir1->setPath(c.folder)) << c.folder.toStdString();
    EXPECT_EQ(f.outputFolder(), QDir::cleanPath(c.folder));
    EXPECT_EQ(f.Command1->isEnabled(), c.usable) << c.folder.toStdString();
    EXPECT_EQ(f.Command3->isEnabled(), c.usable) << c.folder.toStdString();
  }
}

TEST_F(ReleaseFormTest, CreatesAFolderAndMovesIntoIt) {
  QDir(Out()).mkdir("old");
  ReleaseFrm& f = Open();
  f.Dir1->setPath(Out());
  struct Case {
    QString text;
    bool enabled;
  } cases[] = {
      {QStringLiteral("ここに作成するフォルダを入力します"), false},
      {QStringLiteral("  ここに作成するフォルダを入力します "), false},
      {QStringLiteral("old"), false},
      {QStringLiteral("a/b"), false},
      {QStringLiteral("a:b"), false},
      {QString(), false},
      {QStringLiteral("公開版"), true},
  };
  // Refused are the prompt, the prompt with blanks around it, a name that exists, names with a
  // slash or a colon, and the empty text. The good name comes last because the Enter key below
  // needs it in the box.
  for (const Case& c : cases) {
    f.Text1->setText(c.text);
    EXPECT_EQ(f.Command2->isEnabled(), c.enabled) << c.text.toStdString();
  }
  // Enter in the name box presses the default button.
  f.Text1->setFocus();
  QTest::keyClick(f.Text1, Qt::Key_Return);
  EXPECT_TRUE(QFileInfo(Out("公開版")).isDir());
  // Creating also moves into the new folder. That is why release comes on, while the emptied name
  // box turns the create button off again.
  EXPECT_EQ(f.outputFolder(), Out("公開版"));
  EXPECT_TRUE(f.Text1->text().isEmpty());
  EXPECT_FALSE(f.Command2->isEnabled());
  EXPECT_TRUE(f.Command1->isEnabled());
  EXPECT_TRUE(services.boxes.empty());

  // Back in the parent the new folder's name is taken.
  f.Dir1->setPath(Out());
  f.Text1->setText(QStringLiteral("公開版"));
  EXPECT_FALSE(f.Command2->isEnabled());
}

TEST_F(ReleaseFormTest, ReleaseFollowsTheOptionAndClosesOnSuccess) {
  if (!editor::fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  for (bool transform : {true, false}) {
    SCOPED_TRACE(transform);
    // A fresh destination for each pass, so files from the first release cannot satisfy the checks
    // of the second.
    velktest::TempDir dest;
    ReleaseFrm& f = Open();
    f.Dir1->setPath(Q(dest.path()));
    f.Check1->setChecked(transform);
    f.Command1->click();
    EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("リリースに成功しました。")});
    QCoreApplication::processEvents();
    // Closing may destroy the form or just hide it, and both count as closed. The null test has to
    // come first.
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    const Bytes title = velktest::ReadFile(dest / "img/title.png");
    const Bytes mask = velktest::ReadFile(dest / "img/title.pnga.png");
    const Bytes text = velktest::ReadFile(dest / "msg/t.txt");
    ASSERT_FALSE(title.empty());
    ASSERT_FALSE(mask.empty());
    // A PNG starts with the byte 0x89, so a leading 'Q' can only have been put there by the
    // release. The asserts above make index 0 valid.
    EXPECT_EQ(title[0] == 'Q', transform);
    EXPECT_EQ(mask[0] == 'Q', transform);
    // The released text is 0xFF followed by the inverted bytes: 'h' 0x68 becomes 0x97 and 'i' 0x69
    // becomes 0x96. The casts are needed because ~ yields a negative int, which the braces would
    // reject as narrowing.
    const Bytes released{0xFF, uint8_t(~'h'), uint8_t(~'i')}, plain{'h', 'i'};
    EXPECT_EQ(text, transform ? released : plain);
    EXPECT_TRUE(QFileInfo(Q(dest / "song.mid")).isFile());
    EXPECT_TRUE(QFileInfo(Q(dest / "scene.scn")).isFile());
    delete form.data();
  }
}

TEST_F(ReleaseFormTest, FailedReleaseKeepsTheWindowOpen) {
  if (!editor::fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  // Removed after SetUp has loaded the scene, so the release meets a row whose file is gone.
  QFile::remove(Q(game.Path("msg/t.txt")));
  ReleaseFrm& f = Open();
  f.Dir1->setPath(Out());
  f.Command1->click();
  const QStringList boxes = services.takeBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("リリースに失敗しました。\r")));
  EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("t.txt")));
  QCoreApplication::processEvents();
  ASSERT_FALSE(form.isNull());
  EXPECT_TRUE(form->isVisible());
  // A release that failed must not leave a scene file in the destination.
  EXPECT_FALSE(QFileInfo(Out("scene.scn")).exists());
}

TEST_F(ReleaseFormTest, DeleteAsksFirst) {
  if (!editor::fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  ReleaseFrm& f = Open();
  f.Dir1->setPath(Out());
  for (const char* name : {"img/title.png", "img/title.pnga.png", "msg/t.txt", "scene.scn", "velk", "song.mid"})
    velktest::WriteFile(out / name, "x");
  // The queued answer goes to the question box that the click brings up. With No the files stay;
  // the same click is then repeated with Yes.
  services.answers = {host::IDNO};
  f.Command3->click();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, QStringLiteral("フォルダの内容を削除します。よろしいですか？"));
  EXPECT_TRUE(QFileInfo(Out("scene.scn")).exists());

  services.answers = {host::IDYES};
  f.Command3->click();
  for (const char* name : {"img/title.png", "img/title.pnga.png", "msg/t.txt", "scene.scn", "velk"})
    EXPECT_FALSE(QFileInfo(Out(name)).exists()) << name;
  // song.mid stays although a release copies it, and the img folder stays although its files are
  // gone: the command does not clear the whole tree.
  EXPECT_TRUE(QFileInfo(Out("song.mid")).exists());
  EXPECT_TRUE(QFileInfo(Out("img")).isDir());
  EXPECT_TRUE(form->isVisible());
}

// A folder where a release file goes is not taken by 削除: the window shows
// the one box that names it and stays open on the folder.
TEST_F(ReleaseFormTest, ADeleteThatLeavesAFileSaysWhichOne) {
  if (!editor::fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  ReleaseFrm& f = Open();
  f.Dir1->setPath(Out());
  for (const char* name : {"img/title.png", "img/title.pnga.png", "scene.scn", "velk"}) velktest::WriteFile(out / name, "x");
  velktest::WriteFile(out / "msg/t.txt/kept", "x");
  services.answers = {host::IDYES};
  f.Command3->click();
  // The question comes first, then the report. One file that cannot be removed does not stop the
  // others from going. The extra parentheses keep the commas of the braced list out of the macro's
  // arguments.
  EXPECT_EQ(services.takeBoxes(),
            (QStringList{QStringLiteral("フォルダの内容を削除します。よろしいですか？"),
                         QStringLiteral("一部のファイルを削除できませんでした。\r") + Out("msg/t.txt") +
                             QStringLiteral("（通常のファイルではありません）")}));
  for (const char* name : {"img/title.png", "img/title.pnga.png", "scene.scn", "velk"})
    EXPECT_FALSE(QFileInfo(Out(name)).exists()) << name;
  EXPECT_TRUE(QFileInfo(Out("msg/t.txt/kept")).isFile());
  ASSERT_FALSE(form.isNull());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(f.outputFolder(), Out());
  EXPECT_TRUE(f.Command3->isEnabled());
}

// Every file under a folder with its bytes: what a refused command leaves.
std::map<std::string, Bytes> Snapshot(const std::string& root) {
  // The key is the full path, so an added, removed or changed file makes two snapshots differ.
  // Folders are not recorded.
  std::map<std::string, Bytes> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[e.path().string()] = velktest::ReadFile(e.path().string());
  return files;
}

// The folder chosen in the window is renamed and a link to the work folder
// takes its name before the button is pressed: the press refuses it, touches
// nothing of the game, and the buttons go off.
TEST_F(ReleaseFormTest, AChosenFolderSwappedForALinkToTheWorkFolderIsRefusedOnThePress) {
  if (!editor::fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  struct Case {
    const char* button;
    QString box;
  } cases[] = {
      {"Command3", QStringLiteral("フォルダの内容を削除できませんでした。\r作業フォルダの中は削除しません。\r")},
      {"Command1", QStringLiteral("リリースに失敗しました。\r作業フォルダには書き込みません。\r")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Named after the button, so the second pass does not run into the link left by the first.
    const std::string rel = out / c.button;
    std::filesystem::create_directories(rel);
    ReleaseFrm& f = Open();
    ASSERT_TRUE(f.Dir1->setPath(Q(rel)));
    ASSERT_TRUE(f.Command1->isEnabled());
    ASSERT_TRUE(f.Command3->isEnabled());
    // The path text held by the window stays the same while the place it leads to changes, so
    // comparing it with the work folder's path as text would not notice the swap.
    std::filesystem::rename(rel, rel + ".old");
    std::filesystem::create_directory_symlink(game.path(), rel);
    const auto gameBefore = Snapshot(game.path());
    services.answers = {host::IDYES};
    f.findChild<QPushButton*>(c.button)->click();
    const QStringList boxes = services.takeBoxes();
    ASSERT_FALSE(boxes.isEmpty());
    // The last box is compared because the delete command asks its question before it refuses.
    EXPECT_EQ(boxes.back(), c.box + Q(rel));
    EXPECT_EQ(Snapshot(game.path()), gameBefore);
    EXPECT_FALSE(f.Command1->isEnabled());
    EXPECT_FALSE(f.Command3->isEnabled());
    delete form.data();
  }
}

TEST_F(ReleaseFormTest, ToolBarReleaseButtonOpensItModal) {
  // Other tests empty the table of openers.
  RegisterReleaseWindow();
  Form1 toolBar(Q(appFolder));
  toolBar.show();
  toolBar.Command7->click();
  // The tool bar made this form, so it is looked up by name; storing it in the fixture's pointer
  // lets TearDown delete it if closing does not.
  form = qobject_cast<ReleaseFrm*>(FindForm("ReleaseFrm"));
  ASSERT_FALSE(form.isNull());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->isModal());
  EXPECT_EQ(form->outputFolder(), Q(game.path()));
  EXPECT_TRUE(services.boxes.empty());
  form->close();
  QCoreApplication::processEvents();
}

}  // namespace
