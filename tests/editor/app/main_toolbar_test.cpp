/*
 * Drives the tool bar window through its buttons, hot keys, moves and start-up. The fixture gives
 * every test a new window pointed at the work folder. A click or key leaves records in `services`
 * (started programs, boxes, help pages, folders, ends) and changes the shared state behind S(),
 * and the tests read both. Answers to a box go into `services.answers` before the click that
 * raises it. Records pile up until a test clears or takes them, so a count is only meaningful
 * after a clear.
 */
#include "editor/app/main_toolbar.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "editor/app/scene_chooser.h"
#include "editor/app/work_folder_chooser.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/form_helpers.h"
#include "editor/shell/editor_settings.h"
#include "editor/shell/file_access.h"
#include "host/core/paths.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using namespace editor::app;
using namespace editor::kit;
using apptest::AppTest;
using apptest::Q;

class ToolBarTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    form = std::make_unique<Form1>(Q(appFolder));
    form->setWorkFolderText(Q(work));
  }
  // The window is built on the base fixture's folders, so it goes before the base tear-down.
  void TearDown() override {
    form.reset();
    AppTest::TearDown();
  }
  void PutRuntimes() {
    velktest::WriteFile(work + "/VelkDebug", "#!/bin/true\n");
    velktest::WriteFile(work + "/velk", "#!/bin/true\n");
  }
  std::unique_ptr<Form1> form;
};

TEST_F(ToolBarTest, WorkFolderBoxDrivesTheFolderAndButtons) {
  EXPECT_EQ(S().gWorkFolder, work);
  EXPECT_EQ(form->Text1->toolTip(), Q(work));
  EXPECT_TRUE(form->Command1->isEnabled());
  EXPECT_TRUE(form->Command2->isEnabled());
  EXPECT_FALSE(form->Command3->isEnabled());
  form->setWorkFolderText("   ");
  EXPECT_FALSE(form->Command1->isEnabled());
  EXPECT_FALSE(form->Command2->isEnabled());
  // The folder keeps its case: names differ by case on this file system.
  form->setWorkFolderText("/tmp/Games/Demo");
  EXPECT_EQ(S().gWorkFolder, "/tmp/Games/Demo");
  EXPECT_EQ(form->Text1->text(), "/tmp/Games/Demo");
}

// The program, its arguments and its folder are compared as separate values, so the blank in "my
// game" must survive without quoting and must not split the path.
TEST_F(ToolBarTest, TestRunsStartTheRuntimeWithAnArgumentVector) {
  // A work folder with blanks in its path.
  const std::string spaced = work + "/my game";
  velktest::WriteFile(spaced + "/VelkDebug", "x");
  velktest::WriteFile(spaced + "/velk", "x");
  form->setWorkFolderText(Q(spaced));
  S().gNowScene = 3;
  struct Case {
    QPushButton* button;
    const char* file;
    QStringList args;
  };
  const Case cases[] = {
      {form->Command6, "/velk", {}},
      {form->Command10, "/VelkDebug", {}},
      {form->Command11, "/VelkDebug", {"-wm", "window", "-nostop", "-scene", "3"}},
  };
  for (const auto& c : cases) {
    // Both records are reset in each round. Without that the second button would find two starts,
    // and a flag left true by the first would pass for its own.
    services.started.clear();
    S().gbRunStarted = false;
    c.button->click();
    ASSERT_EQ(services.started.size(), 1u) << c.file;
    EXPECT_EQ(services.started[0].program, Q(spaced + c.file));
    EXPECT_EQ(services.started[0].args, c.args);
    EXPECT_EQ(services.started[0].workFolder, Q(spaced));
    EXPECT_TRUE(S().gbRunStarted);
  }
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(ToolBarTest, AMissingRuntimeExplainsTheWayOutAndStartsNothing) {
  form->Command10->click();
  form->Command6->click();
  EXPECT_TRUE(services.started.empty());
  EXPECT_FALSE(S().gbRunStarted);
  const QStringList boxes = services.takeBoxes();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0], QStringLiteral("VELKDEBUGファイルが作業フォルダにないため実行できません。\r"
                                     "シーン選択画面に戻るとファイルがコピーされます。"));
  EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Velkファイルが作業フォルダにないため実行できません。\r")));
}

// Each key in the table must lead to exactly one start of the right runtime. F5 with Shift or Ctrl
// alone acts as plain F5, while both together pick VelkDebug.
TEST_F(ToolBarTest, HotKeysSaveThenPressTheRightButton) {
  PutRuntimes();
  S().gNowScene = 2;
  struct Case {
    int key, shift;
    const char* file;
    int args;
  };
  const Case cases[] = {
      {kKeyF5, 0, "/velk", 0},
      {kKeyF5, kShiftMask, "/velk", 0},
      {kKeyF5, kCtrlMask, "/velk", 0},
      {kKeyF5, kCtrlMask | kShiftMask, "/VelkDebug", 0},
      {kKeyF10, kAltMask, "/VelkDebug", 0},
      {kKeyF11, 0, "/VelkDebug", 5},
  };
  for (const auto& c : cases) {
    services.started.clear();
    EXPECT_TRUE(HandleEditorHotKey(c.key, c.shift)) << c.key;
    ASSERT_EQ(services.started.size(), 1u) << c.key << " " << c.shift;
    EXPECT_EQ(services.started[0].program, Q(work + c.file));
    EXPECT_EQ(services.started[0].args.size(), c.args);
  }
  services.started.clear();
  EXPECT_TRUE(HandleEditorHotKey(kKeyF9, 0));
  EXPECT_TRUE(HandleEditorHotKey(kKeyS, kCtrlMask));
  EXPECT_TRUE(HandleEditorHotKey(kKeyS, kCtrlMask | kShiftMask));
  EXPECT_FALSE(HandleEditorHotKey(kKeyS, 0));
  EXPECT_FALSE(HandleEditorHotKey(0x41, kCtrlMask));
  EXPECT_FALSE(HandleEditorHotKey(kKeyF1, 0));
  EXPECT_TRUE(services.started.empty());
  EXPECT_TRUE(services.boxes.empty()) << "no window open: nothing to save";
  // Through the tool bar's own key handling.
  form->show();
  // The key goes to a button that itself starts velk without arguments, so the window has to catch
  // F11. One start with five arguments shows that it was handled once.
  QTest::keyClick(form->Command6, Qt::Key_F11);
  ASSERT_EQ(services.started.size(), 1u);
  EXPECT_EQ(services.started[0].args.size(), 5);
}

TEST_F(ToolBarTest, SaveBothReportsEachWindowThatFails) {
  // With the runtimes in place, no box about a missing one can mix with the save boxes compared
  // below.
  PutRuntimes();
  const QStringList bothFailed = {QStringLiteral("イベントファイルの上書き保存に失敗しました。"),
                                  QStringLiteral("マップファイルの上書き保存に失敗しました。")};
  {
    // Unlike the plain VbForm used further down, these register which file they write, and that
    // brings them into the shared save. The block ends their life before the second half of the
    // test.
    apptest::SavingForm events(SavedFile::kEventFile, "Form8"), map(SavedFile::kMapFile, "Form4");
    events.result = map.result = false;
    HandleEditorHotKey(kKeyS, kCtrlMask);
    EXPECT_EQ(services.takeBoxes(), bothFailed);
    events.result = map.result = true;
    HandleEditorHotKey(kKeyF10, 0);
    EXPECT_TRUE(services.takeBoxes().isEmpty());
    // The count includes the failed try: one save from Ctrl+S and one from F10 make 2.
    EXPECT_EQ(events.saves, 2);
    EXPECT_EQ(map.saves, 2);
  }
  // Windows that are gone are not saved, and a window of the same name that
  // did not register what it writes is none of the shared save's business.
  VbForm events("Form8"), map("Form4");
  HandleEditorHotKey(kKeyS, kCtrlMask);
  EXPECT_TRUE(services.takeBoxes().isEmpty());
}

TEST_F(ToolBarTest, SceneSelectAsksOnlyWhileEditWindowsAreOpen) {
  {
    VbForm events("Form8");
    events.show();
    services.answers = {host::IDCANCEL};
    form->Command1->click();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_TRUE(services.boxes[0].text.startsWith(QStringLiteral("シーンを再選択する為")));
    EXPECT_TRUE(events.isLoaded());
    EXPECT_EQ(form->sceneChooser(), nullptr);
    services.boxes.clear();
    services.answers = {host::IDOK, host::IDOK};  // the question, then the new game
    form->Command1->click();
    EXPECT_FALSE(events.isLoaded());
    ASSERT_NE(form->sceneChooser(), nullptr);
  }
  form->sceneChooser()->closeByCode();
  services.boxes.clear();
  // The opening before this one has already written the scene file, so the new-game question does
  // not return either. The empty record below therefore covers both questions.
  form->Command1->click();
  EXPECT_TRUE(services.boxes.empty()) << "no question without the map editor or event window";
  ASSERT_NE(form->sceneChooser(), nullptr);
  EXPECT_TRUE(form->sceneChooser()->isVisible());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(ToolBarTest, WindowsOfOtherPartsAreReportedNotFaked) {
  form->Command5->click();
  form->Command3->setEnabled(false);
  form->Command2->click();
  const QStringList boxes = services.takeBoxes();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("イベント編集")));
  EXPECT_TRUE(boxes[1].contains(QStringLiteral("マップエディタ")));
  EXPECT_FALSE(form->Command3->isEnabled());
  // A registered window opens beside the tool bar.
  WindowOpeners()["Form8"] = [](QWidget*) { return new VbForm("Form8"); };
  WindowOpeners()["EventList"] = [](QWidget*) { return new VbForm("EventList"); };
  form->show();
  form->Command5->click();
  WindowOpeners().clear();
  VbForm* events = FindForm("Form8");
  ASSERT_NE(events, nullptr);
  EXPECT_TRUE(form->Command3->isEnabled());
  // QRect::right() is the last column inside the frame, so the window begins one further: a bar at
  // 0 that is 100 wide ends at column 99 and its neighbour starts at 100.
  EXPECT_EQ(events->frameGeometry().left(), form->frameGeometry().right() + 1);
  // The openers made these windows with plain new and ignored the parent handed to them, so the
  // test frees them itself.
  delete events;
  delete FindForm("EventList");
}

TEST_F(ToolBarTest, ManualAndFolderFailuresWarn) {
  form->Command8->click();
  ASSERT_EQ(services.helpPages.size(), 1);
  EXPECT_EQ(services.helpPages[0], Q(appFolder + "/velkeman.chm"));
  EXPECT_EQ(services.takeBoxes(), QStringList({QStringLiteral("マニュアルは開けませんでした｡ ")}));
  form->Command9->click();
  EXPECT_EQ(services.folders, QStringList({Q(work)}));
  EXPECT_TRUE(services.takeBoxes().isEmpty());
}

TEST_F(ToolBarTest, ClosingIsRefusedWhileNoWorkFolderIsSet) {
  form->show();
  form->setWorkFolderText("");
  EXPECT_FALSE(form->close());
  EXPECT_EQ(services.takeBoxes(), QStringList({QStringLiteral("現在、実行中の処理があるため終了できません。")}));
  form->setWorkFolderText(Q(work));
  {
    VbForm map("Form4");
    map.show();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(map.isLoaded()) << "closed without saving";
  }
  // The settings were written.
  EXPECT_TRUE(velktest::FileExists(appFolder + "/velkeditor.ini"));
}

// Each flag rules its own windows: gbEventEditOpen covers Form8 and EventList, gbEventPutOpen
// covers EventPut. With the second one false, EventPut stays on screen.
TEST_F(ToolBarTest, MinimisingHidesOnlyTheFlaggedWindows) {
  VbForm events("Form8"), list("EventList"), put("EventPut");
  for (VbForm* f : {&events, &list, &put}) f->show();
  S().gbEventEditOpen = true;
  S().gbEventPutOpen = false;
  form->show();
  form->showMinimized();
  QCoreApplication::processEvents();
  form->dockTick();
  EXPECT_FALSE(events.isVisible());
  EXPECT_FALSE(list.isVisible());
  EXPECT_TRUE(put.isVisible());
  form->showNormal();
  QCoreApplication::processEvents();
  EXPECT_TRUE(events.isVisible());
  EXPECT_TRUE(list.isVisible());
}

// Command3 is the switch for following. While it is off, a moved tool bar leaves the window at
// (500, 500). Once it is on, the tick after a move puts the window against the bar's right edge,
// with the tops level.
TEST_F(ToolBarTest, DockedWindowsFollowOnlyAfterEventEditing) {
  VbForm events("Form8");
  events.show();
  events.move(500, 500);
  S().gbEventEditOpen = true;
  form->show();
  form->dockTick();
  form->move(40, 30);
  form->dockTick();
  EXPECT_EQ(events.pos(), QPoint(500, 500)) << "キャラ配置 not enabled yet";
  form->Command3->setEnabled(true);
  form->move(60, 50);
  form->dockTick();
  EXPECT_EQ(events.frameGeometry().left(), form->frameGeometry().right() + 1);
  EXPECT_EQ(events.frameGeometry().top(), form->frameGeometry().top());
}

// A window of the editor's size with controls where its own has them.
struct Probe {
  // Fixes the width but merely sets the height, so docking may change the height alone.
  explicit Probe(const char* name, QSize size) : form(name) {
    form.setFixedWidth(size.width());
    form.resize(size);
  }
  QPushButton* Button(int x, int y, int w, int h) {
    auto* b = new QPushButton(&form);
    b->setGeometry(x, y, w, h);
    return b;
  }
  VbForm form;
};

// Crowded windows may overlap, but no frame may lie over a button or list of another window or of
// the tool bar. The test checks this in a tight place, then spoils the layout and expects a small
// move to mend it.
TEST_F(ToolBarTest, DraggedToTheMiddleTheDockedWindowsCoverNoneOfEachOthersControls) {
  // 1366 x 768 with a 40-pixel panel; the tool bar dragged to (601, 200),
  // where docked in their order the windows crowd each other.
  S().gDesktopWidth = 1366 * 15;
  // The desktop size is kept at 15 units to the pixel. The panel leaves 728 of the 768 rows,
  // stored as 10920.
  S().gDesktopHeight = 728 * 15;
  Probe list("EventList", {267, 504}), events("Form8", {747, 117}), put("EventPut", {674, 405}),
      path("EventPathData", {212, 441});
  auto* rows = new QListWidget(&list.form);
  rows->setGeometry(13, 30, 234, 441);
  for (int i = 0; i < 15; ++i) rows->addItem(QString::number(i));
  list.Button(5, 4, 209, 22);
  // x runs 5, 95 and so on to 635, which gives eight columns and, with two rows, sixteen buttons.
  // The last column ends at 720, inside the width of 747.
  for (int x = 5; x < 700; x += 90) events.Button(x, 4, 85, 21), events.Button(x, 80, 85, 21);
  for (int x = 9; x < 640; x += 80) put.Button(x, 8, 75, 24);
  put.Button(9, 360, 640, 16);
  put.form.setMinimumHeight(405);
  for (int y = 20; y < 420; y += 40) path.Button(11, y, 190, 20);
  S().gbEventEditOpen = S().gbEventPutOpen = true;
  form->show();
  for (Probe* p : {&list, &events, &put, &path}) p->form.show();
  list.form.move(0, 99);
  events.form.move(275, 0);
  put.form.move(275, 117);
  path.form.move(949, 117);
  form->Command3->setEnabled(true);
  form->dockTick();
  // Lists each case of one window covering a control of another. Lying over bare background does
  // not count, and an empty result means no conflict.
  auto conflicts = [&] {
    QStringList out;
    for (Probe* a : {&list, &events, &put, &path})
      for (QWidget* b : std::initializer_list<QWidget*>{&list.form, &events.form, &put.form, &path.form, form.get()}) {
        if (b == &a->form) continue;
        for (QWidget* c : b->findChildren<QWidget*>()) {
          if (!qobject_cast<QPushButton*>(c) && !qobject_cast<QListWidget*>(c)) continue;
          // A control's position is relative to its parent, while frames are in screen
          // coordinates, so the control is mapped to the screen first.
          if (a->form.frameGeometry().intersects(QRect(c->mapToGlobal(QPoint(0, 0)), c->size())))
            out << a->form.objectName() + " over " + b->objectName() + "." + c->objectName();
        }
      }
    return out.join(u", ").toStdString();
  };
  form->move(601, 200);
  form->dockTick();
  EXPECT_EQ(conflicts(), "");
  const QRect area = WorkArea(form.get());
  // Rules out an answer that avoids conflicts by pushing windows off the screen.
  for (Probe* p : {&list, &events, &put, &path}) EXPECT_TRUE(area.contains(p->form.frameGeometry())) << p->form.objectName().toStdString();
  // Moved by a single pixel, the tool bar docks them again: a list the
  // author dropped over the others goes back to a free place.
  list.form.move(events.form.pos());
  // Proves that the drop really made a conflict; without one the last check would show nothing.
  ASSERT_NE(conflicts(), "");
  form->move(602, 200);
  form->dockTick();
  EXPECT_EQ(conflicts(), "");
}

// CopyTables is not called, so both tables are missing. The single box shows that loading stops at
// the first one, before the folder chooser is reached.
TEST_F(ToolBarTest, StartUpEndsWithoutTheScriptTables) {
  EXPECT_FALSE(form->load());
  EXPECT_EQ(services.ends, 1);
  const QStringList boxes = services.takeBoxes();
  ASSERT_EQ(boxes.size(), 1) << "val.csv is read only after func.csv";
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("スクリプト関数データの読込みに失敗しました。")));
  EXPECT_EQ(form->folderChooser(), nullptr);
}

TEST_F(ToolBarTest, StartUpResetsTheProjectAndOpensTheFolderChooser) {
  CopyTables();
  S().gNowScene = 7;
  form->show();
  ASSERT_TRUE(form->load());
  EXPECT_EQ(services.ends, 0);
  EXPECT_EQ(S().gNowScene, 0);
  EXPECT_TRUE(S().gWorkFolder.empty());
  EXPECT_FALSE(form->Command1->isEnabled());
  // The canonical form is compared because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(S().gAppFolder, QFileInfo(Q(appFolder)).canonicalFilePath().toStdString());
  EXPECT_GT(S().gFuncTable.size(), 1u);
  EXPECT_GT(S().gValTable.size(), 1u);
  EXPECT_EQ(S().gEventKind.size(), 100u);
  ASSERT_NE(form->folderChooser(), nullptr);
  EXPECT_TRUE(form->folderChooser()->isVisible());
  EXPECT_FALSE(form->isVisible());
}

// Without its file library the editor can read and write no scene file:
// the start-up says so, naming the library and where it was looked for,
// instead of showing an empty game.
TEST_F(ToolBarTest, StartUpWithoutTheFileLibraryNamesItAndWhereItWasLookedFor) {
  CopyTables();
  velktest::TempDir nowhere;
  editor::fileaccess::LoadOnlyFromForTesting(nowhere.path());
  // The result is kept and checked later. The library's place must be put back first, because a
  // failing ASSERT leaves the test at once and the tests after it would search the wrong folder.
  const bool loaded = form->load();
  editor::fileaccess::LoadOnlyFromForTesting(host::ExeFolder());
  ASSERT_TRUE(loaded);
  const std::vector<apptest::Box> boxes = services.boxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("libVelkFileAccess.so"))) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(Q(nowhere.path()))) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].type, uint32_t(host::MB_ICONERROR));
  EXPECT_EQ(services.ends, 0);
  ASSERT_NE(form->folderChooser(), nullptr);
}

TEST_F(ToolBarTest, StartUpChainEndsWithTheToolBarShowingTheChosenScene) {
  CopyTables();
  editor::SaveEditorSettings();  // remembers the work folder
  ASSERT_TRUE(form->load());
  ASSERT_NE(form->folderChooser(), nullptr);
  services.answers = {host::IDOK, host::IDYES};  // a new game; save it on OK
  form->folderChooser()->Command1->click();
  ASSERT_NE(form->sceneChooser(), nullptr);
  form->sceneChooser()->Command3->click();
  EXPECT_EQ(services.boxes.size(), 2u);
  EXPECT_EQ(services.ends, 0);
  EXPECT_TRUE(form->isVisible());
  // The new game's scene has an empty name, so the caption starts with the blank before "#1".
  EXPECT_EQ(form->windowTitle(), " #1 - VelkE");
  EXPECT_EQ(form->Text1->text(), Q(work));
  EXPECT_TRUE(form->Command1->isEnabled());
  EXPECT_EQ(S().gNowScene, 1);
  EXPECT_EQ(S().gSceneRows.size(), 7u) << "the saved game-wide rows, reloaded";
}

TEST_F(ToolBarTest, ChangingTheWorkFolderAsksSavesSettingsAndStartsOver) {
  CopyTables();
  services.answers = {host::IDCANCEL};
  form->Command4->click();
  EXPECT_EQ(form->folderChooser(), nullptr);
  services.boxes.clear();
  // Switched on by hand, so that finding it off after the click shows a reset.
  form->Command3->setEnabled(true);
  services.answers = {host::IDOK};
  form->Command4->click();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_TRUE(services.boxes[0].text.startsWith(QStringLiteral("作業フォルダを再指定する為")));
  EXPECT_FALSE(form->Command3->isEnabled());
  ASSERT_NE(form->folderChooser(), nullptr);
  // The chooser proposes the folder just written to the settings.
  EXPECT_EQ(form->folderChooser()->selectedFolder(), Q(work));
}

}  // namespace
