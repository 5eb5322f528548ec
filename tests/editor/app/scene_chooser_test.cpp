/*
 * Plays the scene chooser against real scene files in the work folder and checks its list, its
 * boxes and what reaches the disk. A test usually writes a game through the scene store, opens the
 * chooser on one scene, presses its buttons and reads the file back. Chooser, store and tool bar
 * share the state behind S(), so the scene number must be set before opening. The chooser is built
 * on the tool bar window and has to be destroyed before it.
 */
#include "editor/app/scene_chooser.h"

#include <sys/resource.h>

#include <QTest>
#include <csignal>

#include "editor/app/main_toolbar.h"
#include "editor/shell/file_access.h"
#include "editor/shell/scene_store.h"
#include "host/core/error_text.h"
#include "tests/editor/kit/window_test_support.h"
#include "tests/support/odd_files.h"

namespace {

using namespace editor::app;
using namespace editor::kit;
using apptest::AppTest;
using apptest::Q;
using editor::SceneRow;

class SceneChooserTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A fatal failure here keeps the test body from running; without the library no scene file
    // could be written or read.
    ASSERT_TRUE(editor::fileaccess::Available()) << "the file library beside the tests";
    toolBar = std::make_unique<Form1>(Q(appFolder));
    toolBar->setWorkFolderText(Q(work));
    toolBar->show();
    sceneFile = work + "/scene.scn";
  }
  void TearDown() override {
    chooser.reset();
    toolBar.reset();
    AppTest::TearDown();
  }
  // Writes the rows as the game's scene file and names.
  void WriteGame(std::vector<SceneRow> rows, std::vector<std::string> names = {}) {
    S().gSceneRows = std::move(rows);
    editor::SaveSceneDefinition(sceneFile);
    editor::SceneNames() = names.empty() ? std::vector<std::string>{""} : names;
    editor::SaveSceneNameList(sceneFile, int32_t(editor::SceneNames().size()));
    // Leaves one blank row in memory, so that whatever the chooser shows later must have come from
    // the file.
    S().gSceneRows.assign(1, SceneRow{});
  }
  // A second call destroys the earlier chooser, so a reference from the first call must not be
  // used after it. The check inside is an EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  Form2& Open(int scene = 0) {
    S().gNowScene = scene;
    chooser = std::make_unique<Form2>(toolBar.get());
    EXPECT_TRUE(chooser->open());
    return *chooser;
  }
  QStringList Lines() const {
    QStringList l;
    for (int i = 0; i < chooser->List1->count(); ++i) l << chooser->List1->item(i)->text();
    return l;
  }
  std::vector<SceneRow> FileRows() {
    // The store loads into the shared rows, so the current ones are set aside and put back.
    // Without that, looking at the file would drop unsaved edits.
    const auto saved = S().gSceneRows;
    editor::LoadSceneDefinition(sceneFile);
    auto rows = S().gSceneRows;
    S().gSceneRows = saved;
    return rows;
  }

  std::unique_ptr<Form1> toolBar;
  std::unique_ptr<Form2> chooser;
  std::string sceneFile;
};

SceneRow Row(int32_t scene, int32_t code, const char* value) { return SceneRow{scene, code, value, 0}; }

TEST_F(SceneChooserTest, ANewGameStartsWithOneFreeRowAndStoresTheSevenSettings) {
  velktest::WriteFile(appFolder + "/VelkDebug", "debug");
  velktest::WriteFile(appFolder + "/velk", "release");
  services.answers = {host::IDOK};
  Form2& f = Open();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, Q(work) + QStringLiteral(" で制作を開始します。"));
  EXPECT_EQ(velktest::ReadFile(sceneFile).size(), 140u);
  // The runtimes were copied in.
  EXPECT_EQ(velktest::ReadFile(work + "/VelkDebug").size(), 5u);
  EXPECT_EQ(velktest::ReadFile(work + "/velk").size(), 7u);
  EXPECT_TRUE(f.Check2->isChecked());
  EXPECT_TRUE(f.Check4->isChecked());
  EXPECT_FALSE(f.Check3->isChecked());
  EXPECT_EQ(f.Text1->text(), "Velk-Engine");
  EXPECT_EQ(f.Text2->text(), "640");
  EXPECT_EQ(f.Text3->text(), "480");
  EXPECT_EQ(f.Combo2->currentIndex(), 1);
  EXPECT_TRUE(f.Option1[0]->isChecked());
  // A new game counts as changed from the start, since its default settings are not in the file
  // yet. That is why the click on Command3 below asks about saving.
  EXPECT_TRUE(f.bFlgChange);
  EXPECT_FALSE(toolBar->isVisible());
  EXPECT_EQ(S().gNowScene, 1);

  services.boxes.clear();
  services.answers = {host::IDYES};
  f.Command3->click();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, QStringLiteral("変更があります。保存しますか？"));
  EXPECT_FALSE(f.isLoaded());
  EXPECT_TRUE(toolBar->isVisible());
  EXPECT_EQ(toolBar->windowTitle(), " #1 - VelkE");
  const auto rows = FileRows();
  const std::pair<int32_t, const char*> want[] = {{10000, "Velk-Engine"}, {10100, "640"}, {10110, "480"},
                                                  {10200, "1"},           {10300, "1"},   {11000, "256"},
                                                  {10400, "1"}};
  ASSERT_EQ(rows.size(), 7u) << "the first setting takes the free row";
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(rows[i].scene, 0);
    EXPECT_EQ(rows[i].code, want[i].first);
    EXPECT_EQ(rows[i].value, want[i].second);
  }
  EXPECT_EQ(S().gGameTitle, "Velk-Engine");
  EXPECT_EQ(S().gAngleRes, 256);
}

TEST_F(SceneChooserTest, CancellingANewGameEndsTheEditor) {
  services.answers = {host::IDCANCEL};
  chooser = std::make_unique<Form2>(toolBar.get());
  EXPECT_FALSE(chooser->open());
  EXPECT_EQ(services.ends, 1);
  EXPECT_FALSE(velktest::FileExists(sceneFile));
}

TEST_F(SceneChooserTest, ARuntimeCopyThatCannotBeWrittenIsReportedAndTheGameStillOpens) {
  WriteGame({Row(1, 600, ".\\e.evd"), Row(1, 100, ".\\a.png"), Row(0, 10000, "T")});
  // The release runtime's place in the work folder is taken by a folder, so
  // its copy fails as in a folder the author may not write to.
  velktest::WriteFile(work + "/velk/blocker", "x");
  velktest::WriteFile(appFolder + "/VelkDebug", "debug");
  velktest::WriteFile(appFolder + "/velk", "release");
  Form2& f = Open(1);
  EXPECT_EQ(services.ends, 0);
  EXPECT_EQ(services.takeBoxes(),
            QStringList({QStringLiteral("作業フォルダ: ") + Q(work) +
                         QStringLiteral(" への実行ファイルのコピーに失敗しました。\r作業フォルダの更新権限がない可能性があります。")}));
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.Text1->text(), "T");
  EXPECT_EQ(Lines().size(), 2);
  EXPECT_EQ(velktest::ReadFile(work + "/VelkDebug").size(), 5u) << "the other runtime is still copied";
}

TEST_F(SceneChooserTest, ListsEachKindWithItsOwnNumbering) {
  // In file order the pictures a, b and c have the codes 100, 110 and 100. BMP and 3DT share one
  // count, so they become 0, 1 and 2, while sounds, music, saves and fonts each start at 0. Rows
  // of scenes 0 and 1 stay out of the list.
  WriteGame({Row(2, 100, ".\\a.png"), Row(2, 200, ".\\s0.wav"), Row(2, 110, ".\\b.png"), Row(2, 600, ".\\e.evd"),
             Row(2, 100, ".\\c.bmp"), Row(2, 300, ".\\m.ogg"), Row(2, 200, ".\\s1.wav"), Row(1, 100, ".\\x.png"),
             Row(2, 900, "Gothic"), Row(2, 800, ".\\save"), Row(0, 10000, "Demo"), Row(0, 11000, "4096")});
  Form2& f = Open(2);
  EXPECT_EQ(Lines(), QStringList({"EVD: .\\e.evd", "BMP( 0 ): .\\a.png", "3DT( 1 ): .\\b.png",
                                  "BMP( 2 ): .\\c.bmp", "SND( 0 ): .\\s0.wav", "SND( 1 ): .\\s1.wav",
                                  "AUD( 0 ): .\\m.ogg", "Save( 0 ): .\\save", "Font( 0 ): Gothic"}));
  EXPECT_EQ(f.Label1->text(), "Scene #2");
  EXPECT_EQ(f.Text1->text(), "Demo");
  EXPECT_TRUE(f.Check3->isChecked());
  EXPECT_FALSE(f.Command5->isEnabled());
  EXPECT_TRUE(f.Command4->isEnabled());
  EXPECT_FALSE(f.bFlgChange) << "listing marks no change";
  // Scene 1 has no event file: only "イベント" is offered.
  f.HScroll1->setValue(1);
  EXPECT_EQ(Lines(), QStringList({"BMP( 0 ): .\\x.png"}));
  EXPECT_TRUE(f.Command5->isEnabled());
  for (QPushButton* b : {f.Command9, f.Command17, f.Command7, f.Command16, f.Command6, f.Command4, f.Command18,
                         f.Command19})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(SceneChooserTest, LineCommandsMoveWithinAKindAndRemoveByLine) {
  WriteGame({Row(1, 600, ".\\e.evd"), Row(1, 100, ".\\a.png"), Row(1, 110, ".\\b.png"), Row(1, 200, ".\\s.wav"),
             Row(1, 300, ".\\m.ogg"), Row(0, 10000, "T")});
  Form2& f = Open(1);
  // The 3DT line moves above the BMP line; the two pictures trade numbers.
  f.List1->setCurrentRow(2);
  f.Command8->click();
  EXPECT_EQ(Lines().mid(1, 2), QStringList({"3DT( 0 ): .\\b.png", "BMP( 1 ): .\\a.png"}));
  EXPECT_EQ(f.List1->currentRow(), 1);
  EXPECT_TRUE(f.bFlgChange);
  // A sound never trades places with music.
  f.List1->setCurrentRow(3);
  f.Command12->click();
  EXPECT_EQ(Lines()[3], "SND( 0 ): .\\s.wav");
  // BMP <-> 3DT.
  f.List1->setCurrentRow(1);
  f.Command20->click();
  EXPECT_EQ(Lines()[1], "BMP( 0 ): .\\b.png");
  // Removing with no line selected removes nothing.
  f.List1->setCurrentRow(-1);
  f.Command11->click();
  EXPECT_EQ(Lines().size(), 5);
  f.List1->setCurrentRow(3);
  f.Command11->click();
  EXPECT_EQ(Lines(), QStringList({"EVD: .\\e.evd", "BMP( 0 ): .\\b.png", "BMP( 1 ): .\\a.png", "AUD( 0 ): .\\m.ogg"}));
  EXPECT_EQ(f.List1->currentRow(), 3);
}

TEST_F(SceneChooserTest, CopyReplacesTheShownScene) {
  WriteGame({Row(1, 600, ".\\one.evd"), Row(1, 100, ".\\a.png"), Row(2, 600, ".\\two.evd"), Row(0, 10000, "T")});
  Form2& f = Open(2);
  f.VScroll1->setValue(2);
  EXPECT_EQ(f.Label3->text(), "2");
  f.Command13->click();
  EXPECT_EQ(Lines(), QStringList({"EVD: .\\two.evd"}));
  EXPECT_FALSE(f.bFlgChange) << "the shown scene as source does nothing";
  f.VScroll1->setValue(1);
  f.Command13->click();
  EXPECT_EQ(Lines(), QStringList({"EVD: .\\one.evd", "BMP( 0 ): .\\a.png"}));
  EXPECT_TRUE(f.bFlgChange);
  // Scene 9 has no rows. Copying replaces rather than adds, so the shown scene ends up empty.
  f.VScroll1->setValue(9);
  f.Command13->click();
  EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(SceneChooserTest, AddingFilesKeepsThemInsideTheWorkFolder) {
  WriteGame({Row(1, 600, ".\\e.evd"), Row(0, 10000, "T")});
  Form2& f = Open(1);
  // Answers are used up in order: a file inside the folder, one outside it, and nullopt for a
  // cancelled dialog.
  services.files = {Q(work + "/Pic/Chara.PNG"), Q("/elsewhere/x.png"), std::nullopt};
  f.Command9->click();
  ASSERT_EQ(services.fileRequests.size(), 1u);
  EXPECT_EQ(services.fileRequests[0].fileName, Q(work + "/*.bmp;*.png"));
  EXPECT_EQ(services.fileRequests[0].filterIndex, 2);
  EXPECT_TRUE(services.fileRequests[0].filter.startsWith(QStringLiteral("すべてのファイル (*.*)|*.*|ビットマップファイル")));
  // The work folder part becomes ".", slashes turn into backslashes and letters become lower case,
  // so "/Pic/Chara.PNG" below the folder is stored as ".\pic\chara.png".
  EXPECT_EQ(Lines().last(), "BMP( 0 ): .\\pic\\chara.png");
  // The 3DT button shares the remembered folder.
  f.Command17->click();
  EXPECT_EQ(services.fileRequests[1].fileName, Q(work + "/Pic/*.bmp;*.png"));
  EXPECT_EQ(services.takeBoxes(), QStringList({QStringLiteral("作業フォルダ外のファイルは追加できません。")}));
  EXPECT_EQ(Lines().size(), 2);
  f.Command16->click();  // cancelled
  EXPECT_TRUE(services.boxes.empty());
  services.fonts = {QStringLiteral("IPAGothic")};
  f.Command19->click();
  EXPECT_EQ(Lines().last(), "Font( 0 ): IPAGothic");
  // A double click changes the file of a line in place.
  services.files = {Q(work + "/Pic/Other.png")};
  emit f.List1->itemDoubleClicked(f.List1->item(1));
  EXPECT_EQ(Lines()[1], "BMP( 0 ): .\\pic\\other.png");
}

TEST_F(SceneChooserTest, GameWideBoxesFollowTheNumberAndByteRules) {
  WriteGame({Row(1, 600, ".\\e.evd"), Row(0, 10000, "T"), Row(0, 10100, "800"), Row(0, 10110, "600"),
             Row(0, 10400, "0")});
  Form2& f = Open(1);
  EXPECT_TRUE(f.Option1[2]->isChecked());
  // Letters do not stay in the box: "12a" becomes "12". An emptied box turns to "0", so there is
  // still a number to store.
  f.Text2->setText("12a");
  EXPECT_EQ(f.Text2->text(), "12");
  f.Text2->setText("");
  EXPECT_EQ(f.Text2->text(), "0");
  EXPECT_TRUE(f.bFlgChange);
  f.Option1[3]->click();
  EXPECT_EQ(f.Text2->text(), "1280");
  EXPECT_EQ(f.Text3->text(), "720");
  f.Text1->setText(QString(70, QChar(u'あ')));  // 140 bytes
  // The limit counts bytes, not characters: at two bytes each, 64 of these fill 128 bytes, and the
  // other 6 are cut.
  EXPECT_EQ(f.Text1->text(), QString(64, QChar(u'あ')));
  // An unsaved tick returns to the stored state at the next listing.
  f.Check4->setChecked(true);
  f.HScroll1->setValue(2);
  EXPECT_FALSE(f.Check4->isChecked());
}

TEST_F(SceneChooserTest, TheCaptionNamesTheSceneShownAtOpening) {
  WriteGame({Row(3, 600, ".\\e.evd"), Row(0, 10000, "T")}, {"Field", "Cave", "Town"});
  Form2& f = Open(3);
  EXPECT_EQ(f.Combo1->currentText(), "Town");
  f.Command3->click();
  EXPECT_EQ(toolBar->windowTitle(), "Town #3 - VelkE");
  EXPECT_EQ(S().gNowScene, 3);
  EXPECT_TRUE(services.boxes.empty()) << "nothing changed, nothing asked";
}

TEST_F(SceneChooserTest, NamesGrowWithTheSceneAndAreSavedWithTheFile) {
  WriteGame({Row(1, 600, ".\\e.evd"), Row(0, 10000, "T")}, {"One", "Two"});
  Form2& f = Open(1);
  f.Combo1->setEditText("First");
  // Qt sends textEdited for typing only, not for text set by code, so the test sends it itself.
  emit f.Combo1->lineEdit()->textEdited("First");
  f.HScroll1->setValue(5);
  // Scene 5 needs five names, and the list holds one more: 6 entries, with scene 5 at index 4.
  EXPECT_EQ(f.Combo1->count(), 6);
  EXPECT_EQ(f.Combo1->itemText(0), "First") << "the name typed for the scene left";
  EXPECT_EQ(f.Combo1->currentIndex(), 4);
  ASSERT_TRUE(f.save());
  EXPECT_FALSE(f.bFlgChange);
  // Six lines, each closed by CR LF: 7 and 5 bytes for the two names and 2 for each of the four
  // blank ones, 20 in all.
  EXPECT_EQ(velktest::ReadFile(sceneFile + "$_").size(), std::string("First\r\nTwo\r\n\r\n\r\n\r\n\r\n").size());
  EXPECT_TRUE(velktest::FileExists(sceneFile + ".bak"));
}

TEST_F(SceneChooserTest, ClosingWithChangesCanBeCancelledAndTheCloseBoxEndsTheEditor) {
  WriteGame({Row(1, 600, ".\\e.evd"), Row(0, 10000, "T")});
  Form2& f = Open(1);
  f.Text1->setText("Changed");
  services.answers = {host::IDCANCEL};
  f.Command3->click();
  EXPECT_TRUE(f.isLoaded());
  EXPECT_FALSE(toolBar->isVisible());
  services.answers = {host::IDNO};
  f.Command3->click();
  EXPECT_FALSE(f.isLoaded());
  EXPECT_EQ(FileRows()[1].value, "T") << "No saves nothing";
  EXPECT_EQ(S().gSceneRows[1].value, "T") << "unsaved edits are dropped from memory";

  Form2& g = Open(1);
  g.Text1->setText("Other");
  services.boxes.clear();
  // Closing the window directly differs from Command3: there is no question, the new title is not
  // saved and the editor ends.
  g.close();
  EXPECT_EQ(services.ends, 1);
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(FileRows()[1].value, "T");
}

}  // namespace

namespace {

// The scene file's place is taken by a folder or a pipe: nothing can be
// written there, and the one box names the file and says why.
TEST_F(SceneChooserTest, AFailedSaveNamesTheFileAndTheReasonAndKeepsTheChangeMark) {
  for (const velktest::Odd kind : {velktest::Odd::kFolder, velktest::Odd::kPipe}) {
    SCOPED_TRACE(velktest::OddName(kind));
    WriteGame({Row(1, 600, ".\\e.evd"), Row(0, 10000, "T")});
    Form2& f = Open(1);
    f.Text1->setText("New title");
    ASSERT_EQ(std::remove(sceneFile.c_str()), 0);
    velktest::OddFile odd;
    ASSERT_TRUE(odd.Make(kind, sceneFile));
    EXPECT_FALSE(f.save());
    // The reason differs by what is in the way: EISDIR for a folder, EEXIST for a pipe.
    EXPECT_EQ(services.takeBoxes(),
              QStringList({Q("シーンファイルの保存に失敗しました。\r\n「" + sceneFile + "」\r\n" +
                             host::ErrorText(kind == velktest::Odd::kFolder ? EISDIR : EEXIST))}));
    // The mark must survive a failed save, or closing the window later would drop the edits
    // without asking.
    EXPECT_TRUE(f.bFlgChange);
    EXPECT_TRUE(odd.LeftAlone());
    chooser.reset();
    // Clears the place for the next round, in which WriteGame writes a normal file there again.
    std::filesystem::remove(sceneFile);
  }
}

// The file on disk already claims as many rows as the scene has, so only the
// writer's own result can tell that the rows did not reach it: files are
// capped at 64 bytes while 保存 runs.
TEST_F(SceneChooserTest, ASaveWhoseRowsCannotBeWrittenIsReportedWhenTheRowCountMatches) {
  WriteGame({Row(1, 600, ".\\e.evd"), Row(0, 10000, "T")});
  Form2& f = Open(1);
  f.Text1->setText("New title");
  const auto whole = velktest::ReadFile(sceneFile);
  ASSERT_GT(whole.size(), 64u);
  velktest::WriteFile(sceneFile, velktest::Bytes(whole.begin(), whole.begin() + 4));  // header only
  // Confirms the premise: the count in the 4-byte header already equals the number of rows in
  // memory, less the one entry that is not counted. Comparing counts after the save would
  // therefore report success.
  ASSERT_EQ(editor::fileaccess::GetStageInfoNum(sceneFile), int32_t(S().gSceneRows.size()) - 1);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit capped = old;
  // Only the soft limit goes down, so the old value can be put back without special rights. It
  // holds for the whole process, so nothing but the save should run under it.
  capped.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
  f.Command1->click();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(services.takeBoxes(), QStringList({Q("シーンファイルの保存に失敗しました。\r\n「" + sceneFile + "」\r\n" +
                                                 host::ErrorText(EIO))}));
  EXPECT_TRUE(f.bFlgChange);
  EXPECT_EQ(velktest::ReadFile(sceneFile).size(), 4u) << "the old file is left as it was";
}

TEST_F(SceneChooserTest, ChoosingANameFromTheListKeepsTheNameTypedForTheSceneLeft) {
  WriteGame({Row(1, 600, ".\\e.evd"), Row(0, 10000, "T")}, {"One", "Two", "Three"});
  Form2& f = Open(1);
  // Selects "One" so that typing replaces it. Key clicks count as the user's edits, so textEdited
  // need not be sent by hand here.
  f.Combo1->lineEdit()->selectAll();
  QTest::keyClicks(f.Combo1->lineEdit(), "Start");
  EXPECT_TRUE(f.bFlgChange) << "a key typed into the name box";
  f.Combo1->setCurrentIndex(2);
  // Changing the index by code does not send activated, which Qt keeps for the user's own choice.
  // Index 2 stands for scene 3.
  emit f.Combo1->activated(2);
  EXPECT_EQ(f.HScroll1->value(), 3);
  EXPECT_EQ(S().gNowScene, 3);
  EXPECT_EQ(f.Combo1->itemText(0), "Start");
  EXPECT_EQ(f.Combo1->currentText(), "Three");
  EXPECT_EQ(f.strPrevComment, "Three");
}

}  // namespace
