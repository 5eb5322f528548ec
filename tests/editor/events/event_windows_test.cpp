// The event file window and the event list, offscreen, with the dialogs
// answered by the test service.
#include <QApplication>
#include <algorithm>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <functional>

#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/window_registry.h"
#include "editor/events/event_file_info_dialog.h"
#include "editor/events/event_list.h"
#include "editor/events/event_windows.h"
#include "editor/events/event_file_window.h"
#include "editor/events/list_lines.h"
#include "editor/shell/event_file_io.h"
#include "editor/shell/file_access.h"
#include "host/core/paths.h"
#include "formats/char_record.h"
#include "tests/editor/kit/window_test_support.h"

namespace editor::events {
namespace {

using apptest::Q;

// Drives the event file window Form8 and its EventList the way a user would, with services
// supplying queued answers and file names and recording the boxes and file requests. A test
// usually builds a file with EventFileBuilder, writes it through WriteStage and calls Open. Both
// windows work on the tables in S(), so checks compare those tables with the widgets. HScroll1
// holds the current event, while the row and group commands work on the selected list lines. Scene
// rows, files and answers to opening questions must be ready before Open, because Form8 loads
// while it is constructed.
class EventWindowsTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    S().gScreenWidth = 640;
    S().gScreenHeight = 480;
    // The scene rows written by these tests carry number 1, so this makes their event file the one
    // the window opens.
    S().gNowScene = 1;
  }
  void TearDown() override {
    if (form) {
      form->closeByCode();
      delete form.data();
    }
    // The list is checked separately because it may outlive the form; its QPointer is null if it
    // went with it.
    if (list) delete list.data();
    AppTest::TearDown();
  }

  // stage1.evt in the work folder with 5 drawing, 5 data and 10 character
  // events; `lines` overrides list lines.
  std::string WriteStage(velktest::EventFileBuilder& b, const std::map<int, std::string>& lines = {}) {
    const std::string path = work + "/stage1.evt";
    velktest::WriteFile(path, b.Evt());
    std::string text;
    const int n = int(b.File().records.size());
    for (int i = 0; i < n; ++i) {
      auto it = lines.find(i);
      // A filled square marks an event with a kind and an empty square a free one, so the written
      // lines agree with the records unless a test overrides them.
      const std::string mark = b.File().records[size_t(i)].kind() ? "■" : "□";
      text += Sjis(it != lines.end() ? it->second : mark + std::to_string(i) + ")") + "\r\n";
    }
    text += "-1\r\n";
    velktest::WriteFile(path + "$_", text);
    // The row names the packed .evd, while the file written above is the .evt; the window works
    // out the .evt path from the row.
    S().gSceneRows = {SceneRow{1, 600, ".\\stage1.evd"}};
    return path;
  }

  void Open() {
    form = new Form8();
    list = form->eventList();
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(list);
  }

  // Selecting items does not move the list's current row, so tests set the current event through
  // HScroll1 when a command depends on it.
  void Select(std::initializer_list<int> rows) {
    list->List1->clearSelection();
    for (int r : rows) list->List1->item(r)->setSelected(true);
  }

  // Reads the line from the shared state, not from the list widget, so a check can tell whether
  // the data itself changed.
  QString Line(int id) { return FromSjis(S().gListLines[size_t(id)]); }
  static QString FromSjis(const std::string& s) { return editor::kit::FromSjis(s); }

  void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, key, mods);
  }

  QPointer<Form8> form;
  QPointer<EventList> list;
};

TEST_F(EventWindowsTest, SceneWithoutEventFileStartsEmptyAndSaveAsksForAName) {
  Open();
  // With no scene row there is nothing to load, and the window starts with its default layout of
  // 100 events, the characters from 40 on.
  EXPECT_EQ(S().EventCount(), 100);
  EXPECT_EQ(S().gEventHeader.firstCharId, 40);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("[新規] - イベント編集"));
  EXPECT_EQ(list->List1->count(), 100);
  EXPECT_EQ(list->List1->item(42)->text(), QStringLiteral("□42)"));
  EXPECT_TRUE(S().gbEventEditOpen);

  // An empty optional stands for a cancelled file dialog. Without a path the save has to ask for a
  // name, so cancelling makes it fail.
  services.files.push_back(std::nullopt);
  EXPECT_FALSE(form->EventSave());
  ASSERT_EQ(services.fileRequests.size(), 1u);
  EXPECT_EQ(services.fileRequests[0].fileName, Q(work) + QStringLiteral("/*.evt"));

  form->closeByCode();
  EXPECT_FALSE(S().gbEventEditOpen);
  EXPECT_EQ(S().gNowEventID, 0);
  EXPECT_FALSE(list && list->isLoaded());  // the list closes with the window
}

TEST_F(EventWindowsTest, MissingSceneFileIsWrittenByTheFirstSaveWithoutADialog) {
  S().gSceneRows = {SceneRow{1, 600, ".\\stage1.evd"}};
  Open();
  EXPECT_TRUE(services.boxes.empty());  // no template: no question
  EXPECT_EQ(form->windowTitle(), QStringLiteral("[新規] - イベント編集"));
  // The scene row already gives the path, so the save writes the three files without asking: the
  // event file, its packed form and its list lines.
  ASSERT_TRUE(form->EventSave());
  EXPECT_TRUE(services.fileRequests.empty());
  for (const char* f : {"/stage1.evt", "/stage1.evd", "/stage1.evt$_"})
    EXPECT_TRUE(velktest::FileExists(work + f)) << f;
  EXPECT_FALSE(velktest::FileExists(work + "/stage1.evt.bak"));  // first save: no backup
  // The title is read after a redraw, which picks up that the file now exists.
  form->FormRedraw();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("stage1.evt(evd) - イベント編集"));
  // The second save keeps the first as ".bak".
  ASSERT_TRUE(form->EventSave());
  EXPECT_TRUE(velktest::FileExists(work + "/stage1.evt.bak"));
  EXPECT_TRUE(velktest::FileExists(work + "/stage1.evt$_.bak"));
}

TEST_F(EventWindowsTest, TemplateIsOfferedForANewSceneFile) {
  S().gSceneRows = {SceneRow{1, 600, ".\\stage1.evd"}};
  // The template has 2 + 2 + 4 = 8 events, which tells it apart from the default 100 once the
  // window is open.
  velktest::EventFileBuilder tpl(2, 2, 4);
  tpl.Set(1, velktest::ScriptEvent({}));
  velktest::WriteFile(appFolder + "/template.evt", tpl.Evt());
  std::string lines;
  for (int i = 0; i < 8; ++i) lines += Sjis(i == 1 ? "■1)初期化" : "□" + std::to_string(i) + ")") + "\r\n";
  velktest::WriteFile(appFolder + "/template.evt$_", lines + "-1\r\n");
  // The question comes up while Form8 is being constructed, so its answer is queued before Open.
  services.answers.push_back(host::IDYES);
  Open();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, QStringLiteral("シーンイベントを新規に作成します。\nテンプレートを使用しますか？"));
  EXPECT_EQ(S().EventCount(), 8);
  EXPECT_EQ(Line(1), QStringLiteral("■1)初期化"));
  // The path stays the scene's: the first save writes it.
  EXPECT_EQ(form->eventFilePath(), work + "/stage1.evt");
}

TEST_F(EventWindowsTest, SceneFileLoadsAndTheCurrentEventDrivesTheControls) {
  // IDs 0 to 4 are drawing events, 5 to 9 data and 10 to 19 characters. The used events below put
  // one of each exportable kind, and one character, into these areas.
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(3, velktest::ScriptEvent({}));
  b.Set(4, velktest::PathEvent(1.0f, {}));
  b.Set(6, velktest::ParticleEvent({}));
  b.Set(12, velktest::CharacterEvent({}));
  WriteStage(b, {{3, "■3)メイン"}});
  Open();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("stage1.evt(evd) - イベント編集"));
  EXPECT_EQ(form->Label5->text(), QStringLiteral("stage1.evt"));
  EXPECT_EQ(form->HScroll1->maximum(), 19);
  EXPECT_EQ(list->List1->item(3)->text(), QStringLiteral("■3)メイン"));

  // The menu column is the entry for the event's kind: 3 script, 9 path, 8 particle, 1 character
  // and 0 for an empty event. A single export button fits the kind at most, and import is open for
  // the empty event 13 alone.
  struct Case {
    int id;
    int menu;
    const char* area;
    bool scriptExport, pathExport, particleExport, import;
  } cases[] = {
      {3, 3, "描画", true, false, false, false},   {4, 9, "描画", false, true, false, false},
      {6, 8, "データ", false, false, true, false}, {12, 1, "キャラクタ", false, false, false, false},
      {13, 0, "キャラクタ", false, false, false, true},
  };
  // A child of a hidden window reports itself as not visible, so the window is shown before the
  // buttons are checked.
  form->show();
  for (const auto& c : cases) {
    form->HScroll1->setValue(c.id);
    EXPECT_EQ(S().gNowEventID, c.id);
    EXPECT_EQ(form->lblEventID->text(), QString::number(c.id));
    EXPECT_EQ(form->Label81->text(), QString::fromUtf8(c.area));
    EXPECT_EQ(form->Combo1->currentIndex(), c.menu) << c.id;
    EXPECT_EQ(form->Command5->isVisible() && form->Command5->isEnabled(), c.scriptExport) << c.id;
    EXPECT_EQ(form->Command12->isVisible(), c.pathExport) << c.id;
    EXPECT_EQ(form->Command14->isVisible(), c.particleExport) << c.id;
    EXPECT_EQ(form->Command6->isEnabled(), c.import) << c.id;
    // The list follows, under its lock.
    EXPECT_EQ(list->List1->currentRow(), c.id);
    EXPECT_TRUE(list->List1->item(c.id)->isSelected());
  }
  // A line chosen in the list makes its event current and fills the comment box.
  list->List1->setCurrentRow(3);
  EXPECT_EQ(form->HScroll1->value(), 3);
  EXPECT_EQ(list->Text1->text(), QStringLiteral("メイン"));
}

TEST_F(EventWindowsTest, AnImportedEventShowsItsKindAtOnceAndCannotBeImportedOver) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(3, velktest::ScriptEvent({}));
  WriteStage(b);
  Open();
  form->show();
  form->HScroll1->setValue(3);
  // The name is queued first because the export asks for it during the click.
  services.files.push_back(Q(work + "/main.sre"));
  form->Command5->click();  // export the script
  ASSERT_EQ(services.fileRequests.size(), 1u);
  EXPECT_TRUE(services.fileRequests[0].save);
  EXPECT_EQ(services.fileRequests[0].defaultSuffix, QStringLiteral("sre"));
  ASSERT_TRUE(velktest::FileExists(work + "/main.sre"));

  form->HScroll1->setValue(2);
  ASSERT_TRUE(form->Command6->isEnabled());
  services.files.push_back(Q(work + "/main.sre"));
  // The import happens without a move to another event, so the menu and buttons must be refreshed
  // by the import itself. Event 2 is used from now on, which closes the import button.
  form->Command6->click();
  EXPECT_EQ(S().gEventKind[2], S().gEventKind[3]);
  EXPECT_EQ(form->Combo1->currentIndex(), 3);
  EXPECT_FALSE(form->Command6->isEnabled());
  EXPECT_TRUE(form->Command5->isVisible() && form->Command5->isEnabled());
  EXPECT_TRUE(services.takeBoxes().isEmpty());
}

TEST_F(EventWindowsTest, SaveAsKeepsThePackedFileBesideItsListWithTheEvtSuffix) {
  Open();
  services.files.push_back(Q(work + "/second.evt"));
  // The chosen name ends in .evt, and the packed file and the list lines are written beside it
  // under the same stem.
  form->Command2_Click();
  ASSERT_EQ(services.fileRequests.size(), 1u);
  const auto& r = services.fileRequests[0];
  EXPECT_TRUE(r.save);
  EXPECT_TRUE(r.createPrompt);
  EXPECT_EQ(r.defaultSuffix, QStringLiteral("evt"));
  for (const char* f : {"/second.evt", "/second.evd", "/second.evt$_"})
    EXPECT_TRUE(velktest::FileExists(work + f)) << f;
}

TEST_F(EventWindowsTest, TheInformationDialogOpensInTheMiddleOfTheScreen) {
  Open();
  // The window is put in the corner so that a dialog centred on its parent would miss the middle
  // of the screen and fail the check.
  form->move(0, 0);
  form->show();
  form->Command3_Click();
  auto* info = editor::kit::FindForm(QStringLiteral("Form7"));
  ASSERT_NE(info, nullptr);
  QApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE((info->frameGeometry().center() - screen.center()).manhattanLength(), 2);
  info->close();
}

TEST_F(EventWindowsTest, EnterCommitsTheInformationDialog) {
  Open();
  form->show();
  form->Command3_Click();
  auto* info = qobject_cast<Form7*>(editor::kit::FindForm(QStringLiteral("Form7")));
  ASSERT_NE(info, nullptr);
  // Focus needs an active window, so the dialog is activated before its box is focused.
  QApplication::setActiveWindow(info);
  info->Text7->setFocus();
  info->Text7->setText("320");
  QTest::keyClick(info->Text7, Qt::Key_Return);
  EXPECT_EQ(S().gEventTrailer.right, 320);
  EXPECT_FALSE(info->isLoaded());
  // On the event file window Enter presses "▼　編　集".
  int opened = 0;
  // The stub counts the call and returns no window, so the test sees that Enter reached the edit
  // button without a real editor opening.
  editor::kit::WindowOpeners()["EventScriptData"] = [&](QWidget*) -> editor::kit::VbForm* {
    ++opened;
    return nullptr;
  };
  // Event 3 is empty and menu entry 3 is the script kind, so the edit command looks up the script
  // editor without asking about an overwrite.
  form->HScroll1->setValue(3);
  form->Combo1->setCurrentIndex(3);
  QApplication::setActiveWindow(form);
  form->HScroll1->setFocus();
  QTest::keyClick(form->HScroll1, Qt::Key_Return);
  EXPECT_EQ(opened, 1);
  // The table outlives this test and the stub refers to the local counter, so the entry is taken
  // out before the counter goes.
  editor::kit::WindowOpeners().erase("EventScriptData");
}

TEST_F(EventWindowsTest, ASaveThatCannotWriteShowsOneBoxNamingWhatFailed) {
  velktest::EventFileBuilder b(2, 2, 4);
  const std::string path = WriteStage(b);
  Open();
  form->show();
  // The backup's place is taken by a folder, as in a folder the author may
  // not write to.
  velktest::WriteFile(path + ".bak/blocker", "x");
  QTest::keyClick(form->HScroll1, Qt::Key_S, Qt::ControlModifier);
  const QStringList boxes = services.takeBoxes();
  ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("イベントファイルの保存に失敗しました。\r\nバックアップを作れませんでした。\r\n「")));
  EXPECT_TRUE(boxes[0].contains(Q(path + ".bak")));
  // A cancelled name dialog is still reported by the shared save.
  std::filesystem::remove_all(path + ".bak");
  form->closeByCode();
  delete form.data();
  // Without a scene row the reopened window has no path, so Ctrl+S asks for a name. The cancelled
  // dialog then gives a different box from the failed backup.
  S().gSceneRows.clear();
  Open();
  form->show();
  services.files.push_back(std::nullopt);
  QTest::keyClick(form->HScroll1, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("イベントファイルの上書き保存に失敗しました。")});
}

// The save reads the tables on the window's thread while another thread
// writes: many chunks, then a row found broken only after the first chunks
// were written.
TEST_F(EventWindowsTest, CtrlSWritesWhatTheTablesHoldOrLeavesTheOldFiles) {
  // The file has 100 + 100 + 301 = 501 events, and every fifth ID from 2 to 297 holds a script
  // with its own contents. That makes enough data for several chunks and a used row near the end.
  velktest::EventFileBuilder b(100, 100, 301);
  for (int id = 2; id < 301; id += 5) b.Set(id, velktest::ScriptEvent({{1 + id % 9, {id, 2, 3, 4}}}));
  const std::string path = WriteStage(b);
  const velktest::Bytes oldList = velktest::ReadFile(path + "$_");
  Open();
  form->show();
  S().gListLines[7] = Sjis("■7)changed");
  // The expected bytes are built from the tables before the save, so the check covers the
  // hand-over to the writing thread and not just the format.
  const velktest::Bytes expected = BuildEventFile();
  QTest::keyClick(form->HScroll1, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(services.takeBoxes().isEmpty());
  EXPECT_EQ(velktest::ReadFile(path), expected);
  EXPECT_EQ(velktest::ReadFile(path + ".bak"), b.Evt());
  EXPECT_EQ(velktest::ReadFile(path + "$_.bak"), oldList);
  const velktest::Bytes list = velktest::ReadFile(path + "$_");
  const std::string line = Sjis("■7)changed\r\n");
  const velktest::Bytes changed(line.begin(), line.end());
  EXPECT_NE(std::search(list.begin(), list.end(), changed.begin(), changed.end()), list.end());

  // Event 297 is the last used row, and index 5000 points past its blocks. The fault is therefore
  // met late, after earlier rows have gone out, and the files in place must still be the ones from
  // the previous save.
  S().gEventIndex[297] = 5000;
  QTest::keyClick(form->HScroll1, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("イベントファイルの保存に失敗しました。")});
  EXPECT_EQ(velktest::ReadFile(path), expected);
  EXPECT_EQ(velktest::ReadFile(path + "$_"), list);
  // A save that breaks off also has to remove its temporary files, not just leave the old ones
  // alone.
  for (const auto& entry : std::filesystem::directory_iterator(work))
    EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos) << entry.path();
}

// A scene row naming an event file outside the work folder: the file is
// read as the row says, but no save writes there, also when a folder inside
// the work folder becomes a link out of it after the file was opened. A file
// the author picks in the save dialog may lie anywhere.
TEST_F(EventWindowsTest, ASceneRowLeadingOutOfTheWorkFolderIsReadButNeverWrittenThere) {
  velktest::EventFileBuilder b(2, 2, 6);
  b.Set(1, velktest::ScriptEvent({{6, {100, 5, 0, 0}}}));
  // One run of the loop below: the row decides which file is opened, and the reason is the text
  // expected in the refusal.
  struct Case {
    const char* name;
    std::string row;
    const char* folder;  // inside the work folder: a link out of it ("" for none)
    bool linkAfterOpening;
    const char* reason;
  };
  velktest::TempDir outside;
  // The rows with ".." reach the outside folder through the parent of the work folder, so they
  // need just its last name.
  const std::string out = std::filesystem::path(outside.path()).filename().string();
  std::string list;
  for (int i = 0; i < 10; ++i) list += Sjis(i == 1 ? "■1)" : "□" + std::to_string(i) + ")") + "\r\n";
  list += "-1\r\n";
  const Case cases[] = {
      {"a \"..\" part", "..\\" + out + "\\stage1.evd", "", false, "シーンに書かれたパスは作業フォルダの外を指しています。"},
      {"a \"..\" after \".\\\"", ".\\..\\" + out + "\\stage1.evd", "", false, "シーンに書かれたパスは作業フォルダの外を指しています。"},
      {"a folder linked out", ".\\linked\\stage1.evd", "linked", false, "書き込み先のフォルダは、リンクをたどると"},
      {"a folder linked out once the file is open", ".\\later\\stage1.evd", "later", true,
       "書き込み先のフォルダは、リンクをたどると"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::WriteFile(outside / "stage1.evt", b.Evt());
    velktest::WriteFile(outside / "stage1.evt$_", list);
    const std::string inside = work + "/" + c.folder;
    if (*c.folder) {
      // For the late link the folder starts as a real one with its own copy of the file, so
      // opening it is ordinary. In the other link case it leads outside from the start.
      if (c.linkAfterOpening) {
        std::filesystem::create_directory(inside);
        velktest::WriteFile(inside + "/stage1.evt", b.Evt());
        velktest::WriteFile(inside + "/stage1.evt$_", list);
      } else {
        std::filesystem::create_directory_symlink(outside.path(), inside);
      }
    }
    S().gSceneRows = {SceneRow{1, 600, Sjis(c.row)}};
    Open();
    form->show();
    // Ten events and a script at 1 show that the file was read even where the row leads outside.
    EXPECT_EQ(S().EventCount(), 10);
    EXPECT_EQ(S().gEventKind[1], 10);
    if (c.linkAfterOpening) {
      // The folder is swapped for a link under the same name while the window is open. A check
      // made just at opening would miss this; it has to be made again when saving.
      std::filesystem::rename(inside, inside + ".old");
      std::filesystem::create_directory_symlink(outside.path(), inside);
    }
    // The new script at 3 makes the tables differ from the file, so a save that got through would
    // show up in the byte comparison below.
    S().CommitEvent(3, 10, 200, velktest::ScriptEvent({{9, {5}}}).block);
    QTest::keyClick(form->HScroll1, Qt::Key_S, Qt::ControlModifier);
    const QStringList boxes = services.takeBoxes();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    // What was not saved, the file, then why.
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("イベントファイルを保存しませんでした。\r\n「")) &&
                boxes[0].contains(QStringLiteral("」\r\n") + QString::fromUtf8(c.reason)))
        << boxes[0].toStdString();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(outside.path()))
      names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // Exactly the two original files may be there: no backup, packed file or temporary file.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"stage1.evt", "stage1.evt$_"}));
    EXPECT_EQ(velktest::ReadFile(outside / "stage1.evt"), b.Evt());

    // Chosen in the save dialog, the same place is the author's to write.
    if (!*c.folder) {
      services.files.push_back(Q(outside / "stage1.evt"));
      form->Command2->click();
      EXPECT_TRUE(services.takeBoxes().isEmpty());
      EXPECT_TRUE(velktest::FileExists(outside / "stage1.evd"));
      EXPECT_EQ(velktest::ReadFile(outside / "stage1.evt.bak"), b.Evt());
    }
    form->closeByCode();
    delete form.data();
    // The outside folder is emptied for the next case. Removing the inside path deletes the link
    // itself and not the folder it leads to.
    for (const auto& entry : std::filesystem::directory_iterator(outside.path())) std::filesystem::remove(entry.path());
    if (*c.folder) std::filesystem::remove(inside);
  }
}

// A row naming an absolute path: the box names the row as the scene holds it,
// never the path made by joining the row, lower-cased, to the work folder.
TEST_F(EventWindowsTest, ARowNamingAnAbsolutePathIsRefusedByTheRowAsStored) {
  velktest::TempDir outside;
  // The mixed case matters: if the box showed a lower-cased path, the comparison with the stored
  // row would fail.
  std::filesystem::create_directory(outside / "OutE4");
  const std::string row = outside / "OutE4/Stage1.evd";
  S().gSceneRows = {SceneRow{1, 600, Sjis(row)}};
  Open();
  form->show();
  S().CommitEvent(3, 10, 200, velktest::ScriptEvent({{9, {5}}}).block);
  QTest::keyClick(form->HScroll1, Qt::Key_S, Qt::ControlModifier);
  const QStringList boxes = services.takeBoxes();
  ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
  EXPECT_EQ(boxes[0], QStringLiteral("イベントファイルを保存しませんでした。\r\n「") + Q(row) +
                          QStringLiteral("」\r\nシーンに書かれたパスは作業フォルダの外を指しています。\r\n"
                                         "ほかの場所へは「保存」ボタンで保存先を選んで保存できます。"))
      << boxes[0].toStdString();
  // The refusal must come before anything is created, so not even a temporary file or backup may
  // appear here.
  EXPECT_TRUE(std::filesystem::is_empty(outside / "OutE4"));
  form->closeByCode();
  delete form.data();
}

// Without the file library the event file is still saved; the one box says
// so, names the packed file it could not make and why, in Japanese, and the
// window names the file it saved.
TEST_F(EventWindowsTest, WithoutTheFileLibraryTheBoxSaysWhatWasSavedAndWhatWasNot) {
  velktest::TempDir nowhere;
  // The folder is empty, so the library cannot be loaded from it and the packing step fails.
  editor::fileaccess::LoadOnlyFromForTesting(nowhere.path());
  S().gSceneRows = {SceneRow{1, 600, ".\\stage1.evd"}};
  Open();
  form->show();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("[新規] - イベント編集"));
  QTest::keyClick(form->HScroll1, Qt::Key_S, Qt::ControlModifier);
  const QStringList boxes = services.takeBoxes();
  // The normal folder is put back before the first ASSERT, because a failed ASSERT leaves the test
  // at once and later tests need the library.
  editor::fileaccess::LoadOnlyFromForTesting(host::ExeFolder());
  ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
  EXPECT_EQ(boxes[0], QStringLiteral("イベントファイルを保存しました。\r\n「") + Q(work + "/stage1.evt") +
                          QStringLiteral("」\r\nパックしたイベントファイル（.evd）を作れませんでした。ゲームが読む .evd "
                                         "は更新されていません。\r\n「") +
                          Q(work + "/stage1.evd") +
                          QStringLiteral("」\r\nファイルライブラリ libVelkFileAccess.so を読み込めませんでした。"));
  EXPECT_TRUE(velktest::FileExists(work + "/stage1.evt"));
  EXPECT_TRUE(velktest::FileExists(work + "/stage1.evt$_"));
  EXPECT_FALSE(velktest::FileExists(work + "/stage1.evd"));
  // The event file itself was written, so the window takes its name although packing failed.
  EXPECT_EQ(form->windowTitle(), QStringLiteral("stage1.evt(evd) - イベント編集"));
  EXPECT_EQ(form->Label5->text(), QStringLiteral("stage1.evt"));
}

TEST_F(EventWindowsTest, OpenChecksTheNameAndTheBackup) {
  velktest::EventFileBuilder b(2, 2, 4);
  const std::string path = WriteStage(b);
  // With the rows cleared the window starts with the default 100 events, so loading the 8 from the
  // stage file is visible as a change.
  S().gSceneRows.clear();
  Open();
  // The first name is refused for its capital suffix, with the box about the file type; the second
  // has the right suffix but does not exist.
  services.files = {Q(work + "/STAGE.EVT"), Q(work + "/none.evt")};
  form->Command1_Click();
  form->Command1_Click();
  EXPECT_EQ(services.takeBoxes(), (QStringList{QStringLiteral("イベントファイル(.evt)を指定してください。"),
                                               QStringLiteral("指定したファイルは存在しません。")}));
  // Neither refusal may touch the events that are already loaded.
  EXPECT_EQ(S().EventCount(), 100);
  // The chosen file itself exists; this command looks for its backup, and no save has made one
  // yet.
  services.files = {Q(path)};
  form->Command11_Click();
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("バックアップは存在しません。")});
  services.files = {Q(path)};
  form->Command1_Click();
  EXPECT_TRUE(services.takeBoxes().isEmpty());
  EXPECT_EQ(S().EventCount(), 8);
  EXPECT_EQ(form->eventFilePath(), path);
}

TEST_F(EventWindowsTest, PasteAsksOnlyOverUsedTargets) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(3, velktest::ScriptEvent({}));
  b.Set(7, velktest::PathEvent(1.0f, {}));
  WriteStage(b, {{3, "■3)源"}});
  Open();
  form->HScroll1->setValue(3);
  // Copying remembers the current event's ID, which the button then shows.
  form->Command7_Click();
  EXPECT_EQ(form->Command7->text(), QStringLiteral("コピー(3)"));
  form->Command8_Click();  // onto itself: nothing
  EXPECT_TRUE(services.boxes.empty());

  // Event 5 is empty, so nothing would be lost and no question comes up.
  form->HScroll1->setValue(5);
  form->Command8_Click();
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(S().gEventKind[5], 10);
  // A different index means that the copy has a block of its own; sharing one would let an edit of
  // either event change both.
  EXPECT_NE(S().gEventIndex[5], S().gEventIndex[3]);
  // The comment travels with the event while the number stays that of the target.
  EXPECT_EQ(Line(5), QStringLiteral("■5)源"));

  form->HScroll1->setValue(7);
  services.answers.push_back(host::IDCANCEL);
  form->Command8_Click();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, QStringLiteral("イベント：「■7)」は上書きされます。続けますか？"));
  // Kind 3 is the path event that was there before, so cancelling left the target alone.
  EXPECT_EQ(S().gEventKind[7], 3);
}

TEST_F(EventWindowsTest, EditAsksBeforeChangingTheKindOfAUsedEvent) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(3, velktest::ScriptEvent({}));
  WriteStage(b);
  Open();
  int opened = 0;
  // This table is looked up by editor name and gets the kind and the event ID, which the stub
  // checks.
  EditorWindows()["EventScriptData"] = [&](int32_t kind, int32_t id) {
    EXPECT_EQ(kind, 10);
    EXPECT_EQ(id, 3);
    ++opened;
  };
  form->HScroll1->setValue(3);
  form->Command4_Click();  // same kind: no question
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(opened, 1);

  // The menu now asks for array data while event 3 holds a script, so editing would replace it and
  // has to ask.
  form->Combo1->setCurrentIndex(10);  // array data
  services.answers.push_back(host::IDCANCEL);
  form->Command4_Click();
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("このイベントを上書きしてもよろしいですか？")});
  // The refused overwrite leaves the script kind 10, and no editor opens for the other kind.
  EXPECT_EQ(S().gEventKind[3], 10);
  EditorWindows().erase("EventScriptData");

  // Editors of the tool bar's table open too; their line follows once they
  // have gone. A kind without an editor says so.
  form->HScroll1->setValue(7);
  QPointer<editor::kit::VbForm> anim;
  // The opener hands out a plain window under the editor's name; the QPointer lets the test stand
  // in for its commit and then its closing.
  editor::kit::WindowOpeners()["EventAnimData"] = [&](QWidget*) {
    anim = new editor::kit::VbForm("EventAnimData");
    return anim.data();
  };
  form->Combo1->setCurrentIndex(2);
  form->Command4_Click();
  ASSERT_TRUE(anim);
  S().gEventKind[7] = 9;  // the editor committed
  // The window's end is what triggers the update of the line. The kind was changed directly in the
  // tables above, and nothing else announces it.
  delete anim.data();
  EXPECT_EQ(Line(7), QStringLiteral("■7)アニメーションデータ"));
  editor::kit::WindowOpeners().erase("EventAnimData");
  form->HScroll1->setValue(8);
  // No editor is registered for this entry, so the command answers with one box.
  form->Combo1->setCurrentIndex(5);
  form->Command4_Click();
  EXPECT_EQ(services.takeBoxes().size(), 1);
}

// A double-click on a line makes its event current and presses ▼編集 in the
// event file window; an empty event first takes the kind its area suggests
// (drawing: chip drawing, data: script, characters: character), a used one
// keeps its own.
TEST_F(EventWindowsTest, DoubleClickOnALineEditsItsEventWithTheAreasKindWhenEmpty) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(3, velktest::ScriptEvent({}));
  WriteStage(b);
  Open();
  std::vector<std::pair<int32_t, int32_t>> opened;  // kind, event
  for (const char* name : {"CharPaint", "EventScriptData", "Character"})
    EditorWindows()[name] = [&](int32_t kind, int32_t id) { opened.emplace_back(kind, id); };
  const struct {
    int32_t id, kind;
  } cases[] = {
      {2, 11},  // empty, drawing area
      {7, 10},  // empty, data area
      {12, 1},  // empty, character area
      {19, 1},  // the last character
      {3, 10},  // a script in the drawing area keeps its kind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The record is emptied for each line, so the comparison below also proves that exactly one
    // editor opened.
    opened.clear();
    // The signal is sent directly, so the test does not depend on click timing or on the line
    // being scrolled into view.
    emit list->List1->itemDoubleClicked(list->List1->item(c.id));
    EXPECT_EQ(S().gNowEventID, c.id);
    EXPECT_EQ(form->HScroll1->value(), c.id);
    EXPECT_EQ(opened, (std::vector<std::pair<int32_t, int32_t>>{{c.kind, c.id}}));
  }
  EXPECT_TRUE(services.boxes.empty());
  // The stubs refer to the local record, so they are removed before it goes out of scope.
  for (const char* name : {"CharPaint", "EventScriptData", "Character"}) EditorWindows().erase(name);
}

TEST_F(EventWindowsTest, DeleteClearsOwnEventsAndWholeIncludes) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(3, velktest::ScriptEvent({}));
  WriteStage(b, {{3, "■3)消す"}});
  Open();
  form->HScroll1->setValue(3);
  form->Command9_Click();
  EXPECT_EQ(S().gEventKind[3], 0);
  EXPECT_EQ(Line(3), QStringLiteral("□3)"));
  EXPECT_EQ(list->List1->item(3)->text(), QStringLiteral("□3)"));

  // An include at 10 covering 10..12.
  auto& s = S();
  // Builds an include by hand: the record counts three events, the first target holds the record's
  // index and the other two are marked -2.
  const int32_t inc = s.AppendBlock(5);
  s.gIncludeRecords[size_t(inc)].Set(formats::IncludeRecord::Count, 3);
  s.gEventKind[10] = 5;
  s.gEventIndex[10] = inc;
  s.gEventInclude[10] = inc;
  s.gEventKind[11] = 10;
  s.gEventInclude[11] = s.gEventInclude[12] = -2;
  s.gListLines[11] = Sjis("◆11)借り物");
  // A covered event refuses.
  form->HScroll1->setValue(11);
  form->Command9_Click();
  // A covered event belongs to its include, so it cannot be deleted alone; the whole range goes
  // through the first event.
  EXPECT_EQ(s.gEventKind[11], 10);
  form->HScroll1->setValue(10);
  form->Command9_Click();
  // Deleting event 10 frees its covered events too: kind 0, no include (-1), and a plain empty
  // line under each number.
  for (int i = 10; i <= 12; ++i) {
    EXPECT_EQ(s.gEventKind[size_t(i)], 0) << i;
    EXPECT_EQ(s.gEventInclude[size_t(i)], -1) << i;
    EXPECT_EQ(Line(i), QStringLiteral("□%1)").arg(i));
  }
  // The range ends at 10 + 3 - 1 = 12, so event 13 lies outside it and stays as it was.
  EXPECT_EQ(s.gEventInclude[13], -1);
  EXPECT_TRUE(s.gbListRedraw);
}

TEST_F(EventWindowsTest, RowsAreInsertedAndDeletedFromTheSelectedLines) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(8, velktest::ScriptEvent({}));
  WriteStage(b, {{8, "■8)動く"}});
  Open();
  form->HScroll1->setValue(2);
  // The lowest selected line gives the place and the number of selected lines gives the count, so
  // selecting 3 and 7 removes rows 3 and 4, not row 7. The script at 8 moves up two to 6.
  Select({3, 7});
  form->Command10_Click();  // removes rows 3 and 4
  EXPECT_EQ(S().gEventKind[6], 10);
  EXPECT_EQ(Line(6), QStringLiteral("■6)動く"));
  EXPECT_TRUE(services.boxes.empty());

  // Insertion asks only when the pushed-off events are used.
  Select({10, 11, 12});
  // Three rows come in at 10, behind event 6, so the script there does not move. The last three
  // events are empty and can drop off without a question.
  form->Command15_Click();
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(S().gEventKind[6], 10);
  S().gEventKind[18] = 10;  // not pushed off by one row
  S().gEventKind[19] = 10;
  // One row at 2 pushes off event 19, which is used, while 18 would merely move to 19. The
  // cancelled question must leave the script at 6.
  Select({2});
  services.answers.push_back(host::IDCANCEL);
  form->Command15_Click();
  EXPECT_EQ(services.takeBoxes(),
            QStringList{QStringLiteral("このまま挿入すると最後のイベントが消えます。よろしいですか？")});
  EXPECT_EQ(S().gEventKind[6], 10);
}

TEST_F(EventWindowsTest, CtrlAndShiftClicksBuildTheSelectionTheRowCommandsUse) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(8, velktest::ScriptEvent({}));
  WriteStage(b, {{7, "□7)ここ"}, {8, "■8)動く"}});
  Open();
  form->show();
  list->show();
  QListWidget* l = list->List1;
  auto click = [&](int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The click goes to the middle of the line's rectangle in the viewport, so it runs through
    // Qt's own selection rules instead of setting the selection directly.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, mods, l->visualItemRect(l->item(row)).center());
  };
  auto selected = [&] {
    std::vector<int> rows;
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->isSelected()) rows.push_back(i);
    return rows;
  };
  click(2);
  click(5, Qt::ShiftModifier);  // extends from line 2
  EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(S().gNowEventID, 5);
  click(3);
  click(7, Qt::ControlModifier);  // adds line 7 and makes it current
  EXPECT_EQ(selected(), (std::vector<int>{3, 7}));
  EXPECT_EQ(S().gNowEventID, 7);
  EXPECT_EQ(form->HScroll1->value(), 7);
  EXPECT_EQ(list->Text1->text(), QStringLiteral("ここ"));
  form->Command10->click();  // 行削除: rows 3 and 4 go
  EXPECT_EQ(S().gEventKind[6], 10);
  EXPECT_EQ(Line(6), QStringLiteral("■6)動く"));
}

// Whatever changes the rows, the window then shows the current event as it
// is now: its kind in the menu and its export and import buttons. ▼編集
// then opens that event's editor without offering to overwrite it.
TEST_F(EventWindowsTest, TheKindMenuFollowsEveryRowChange) {
  using formats::kKindAnimData, formats::kKindPathData, formats::kKindParticleDraw, formats::kKindScriptData;
  // The actions reach form and list through the fixture when they run, so they work on the windows
  // that the loop opens for their case.
  struct Case {
    const char* what;
    std::function<void()> act;
    int current;  // the current event afterwards
    int kind;     // what it then holds
  } cases[] = {
      // Rows 3 and 4 go: ID 7 holds what was at 9.
      {"行削除", [&] { form->Command10->click(); }, 7, kKindAnimData},
      // Two rows come in at 3: ID 7 holds what was at 5.
      {"行挿入", [&] { form->Command15->click(); }, 7, kKindPathData},
      {"削除", [&] { form->Command9->click(); }, 7, 0},
      {"Del in the list", [&] { Key(list->List1, Qt::Key_Delete); }, 7, 0},
      // Event 12 pasted over both lines (yes to all): the first becomes current.
      {"貼付け over the selection",
       [&] {
         form->gCopyID = 12;
         services.answers.push_back(host::IDYES);
         Key(list->List1, Qt::Key_V, Qt::ControlModifier);
       },
       3, kKindParticleDraw},
  };
  int opened = 0;
  for (const char* name : {"EventAnimData", "EventPathData", "EventParticle", "EventScriptData"})
    EditorWindows()[name] = [&](int32_t, int32_t) { ++opened; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    velktest::EventFileBuilder b(5, 5, 10);
    b.Set(3, velktest::ScriptEvent({}));
    b.Set(5, velktest::PathEvent(1.0f, {}));
    b.Set(7, velktest::ScriptEvent({}));
    b.Set(9, velktest::AnimEvent({3}));
    b.Set(12, velktest::ParticleEvent({}));
    WriteStage(b);
    Open();
    form->show();
    list->show();
    QListWidget* l = list->List1;
    auto click = [&](int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
      QTest::mouseClick(l->viewport(), Qt::LeftButton, mods, l->visualItemRect(l->item(row)).center());
    };
    click(3);
    click(7, Qt::ControlModifier);
    // The starting point has to be right, or a menu that was never updated could pass the checks
    // after the action.
    ASSERT_EQ(form->Combo1->currentIndex(), Form8::getMenuEventFuncID(kKindScriptData));
    c.act();
    EXPECT_EQ(S().gNowEventID, c.current);
    EXPECT_EQ(S().gEventKind[size_t(c.current)], c.kind);
    EXPECT_EQ(form->lblEventID->text(), QString::number(c.current));
    EXPECT_EQ(form->Combo1->currentIndex(), Form8::getMenuEventFuncID(c.kind));
    EXPECT_EQ(form->Command5->isVisible() && form->Command5->isEnabled(), c.kind == kKindScriptData);
    EXPECT_EQ(form->Command12->isVisible(), c.kind == kKindPathData);
    EXPECT_EQ(form->Command14->isVisible(), c.kind == kKindParticleDraw);
    EXPECT_EQ(form->Command6->isEnabled(), c.kind == 0);
    // The paste case leaves its question in the record, so it is cleared before the edit button is
    // checked for questions of its own.
    services.boxes.clear();
    opened = 0;
    // Editing compares the menu's kind with the event's. A menu left on the old kind would ask
    // about an overwrite or open the wrong editor.
    form->Command4->click();
    EXPECT_TRUE(services.takeBoxes().isEmpty());
    EXPECT_EQ(S().gEventKind[size_t(c.current)], c.kind);
    // An empty event has no kind chosen in the menu, so the button opens nothing.
    EXPECT_EQ(opened, c.kind ? 1 : 0);
    form->closeByCode();
    delete form.data();
    if (list) delete list.data();
  }
  // The stubs refer to the local counter and would otherwise stay in the shared table after it has
  // gone.
  for (const char* name : {"EventAnimData", "EventPathData", "EventParticle", "EventScriptData"})
    EditorWindows().erase(name);
}

TEST_F(EventWindowsTest, AreaBarClickJumpsToTheAreaStart) {
  velktest::EventFileBuilder b(5, 5, 10);
  WriteStage(b);
  Open();
  const QRect pink = form->Shape7->geometry();
  // The handler takes twips, 15 to a pixel, so the pixel position is multiplied. Three pixels in
  // from the corner is inside the bar, and the jump goes to the area's first event, here 5 + 5 =
  // 10.
  form->formMouseDown((pink.left() + 3) * 15, (pink.top() + 3) * 15);
  EXPECT_EQ(S().gNowEventID, 10);
  const QRect blue = form->Shape6->geometry();
  form->formMouseDown((blue.left() + 3) * 15, (blue.top() + 3) * 15);
  EXPECT_EQ(S().gNowEventID, 5);
  form->formMouseDown((pink.right() + 20) * 15, (pink.top() + 3) * 15);  // right of the bars
  EXPECT_EQ(S().gNowEventID, 5);
}

TEST_F(EventWindowsTest, CommentsAreStoredOnOwnLinesOnly) {
  velktest::EventFileBuilder b(5, 5, 10);
  WriteStage(b);
  Open();
  // Event 2 is marked as covered by an include, so its comment is not the file's own to change.
  // The redraw gives its line the mark for a covered, empty event.
  S().gEventInclude[2] = -2;
  list->ReDrawEventList();
  Select({1, 2, 4});
  // The text up to the ")" is dropped, the line break becomes a space and the outer spaces go,
  // which leaves the comment as one line.
  list->Text1->setText(QStringLiteral("  x)敵\r\n出現 "));
  list->Command1_Click();
  EXPECT_EQ(list->List1->item(1)->text(), QStringLiteral("□1)敵 出現"));
  EXPECT_EQ(list->List1->item(2)->text(), QStringLiteral("◇2)"));
  EXPECT_EQ(list->List1->item(4)->text(), QStringLiteral("□4)敵 出現"));
}

TEST_F(EventWindowsTest, GroupDeleteKeepsOrDropsComments) {
  velktest::EventFileBuilder b(5, 5, 10);
  for (int i : {1, 2, 3}) b.Set(i, velktest::ScriptEvent({}));
  WriteStage(b, {{1, "■1)a"}, {2, "■2)b"}, {3, "■3)c"}});
  Open();
  Select({1, 2});
  // 0x2E is the Delete key. With Shift the events go but their comments stay, now behind the mark
  // for an empty event.
  list->listKeyDown(0x2E, editor::kit::kShiftMask);
  EXPECT_EQ(list->List1->item(1)->text(), QStringLiteral("□1)a"));
  EXPECT_EQ(list->List1->item(2)->text(), QStringLiteral("□2)b"));
  Select({3});
  list->listKeyDown(0x2E, 0);
  EXPECT_EQ(list->List1->item(3)->text(), QStringLiteral("□3)"));
  EXPECT_EQ(S().gEventKind[3], 0);
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_TRUE(S().gbListRedraw);
  EXPECT_TRUE(list->List1->isVisible() || !list->isVisible());
}

TEST_F(EventWindowsTest, CutAndPasteMovesEventsOnce) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(5, velktest::ScriptEvent({}));
  b.Set(6, velktest::PathEvent(1.0f, {}));
  WriteStage(b, {{5, "■5)一"}, {6, "■6)二"}});
  Open();
  form->HScroll1->setValue(5);
  // Both lines are selected for the cut, and the paste puts them down in order from the current
  // event: 5 goes to 12 and 6 to 13.
  Select({5, 6});
  list->listKeyDown(0x58, editor::kit::kCtrlMask);  // Ctrl+X
  form->HScroll1->setValue(12);
  list->listKeyDown(0x56, editor::kit::kCtrlMask);  // Ctrl+V
  EXPECT_EQ(S().gEventKind[12], 10);
  EXPECT_EQ(S().gEventKind[13], 3);
  EXPECT_EQ(list->List1->item(12)->text(), QStringLiteral("■12)一"));
  EXPECT_EQ(list->List1->item(13)->text(), QStringLiteral("■13)二"));
  EXPECT_EQ(list->List1->item(5)->text(), QStringLiteral("□5)"));
  EXPECT_EQ(list->List1->item(6)->text(), QStringLiteral("□6)"));
  // The sources are cleared by the paste, since a cut is a move; their comments have gone along to
  // the new lines.
  EXPECT_EQ(S().gEventKind[5], 0);
  EXPECT_EQ(list->selectedRows(), (std::vector<int32_t>{12, 13}));
  // With the picked IDs and the move flag reset, a second paste cannot delete anything at the old
  // places.
  EXPECT_TRUE(list->gPickedEventIDs.empty());
  EXPECT_FALSE(list->gbCopyIsMove);
  EXPECT_TRUE(list->Text1->isEnabled());

  // A further paste is an ordinary one and deletes nothing.
  Select({15});
  form->HScroll1->setValue(15);
  list->List1->item(15)->setSelected(true);
  list->listKeyDown(0x56, editor::kit::kCtrlMask);
  EXPECT_EQ(S().gEventKind[12], 10);
}

TEST_F(EventWindowsTest, PlacingCopiesOfASourceCharacter) {
  // The areas hold 2, 2 and 16 events, so the characters start at 4. The script at 9 stands in the
  // middle of the target range 8 to 11 to force a question.
  velktest::EventFileBuilder b(2, 2, 16);
  b.Set(4, velktest::CharacterEvent({}));
  b.Set(5, velktest::CharacterEvent({}));
  b.Set(9, velktest::ScriptEvent({}));
  WriteStage(b, {{4, "■4)敵 #8-11"}, {5, "■5)ただのキャラ"}});
  Open();
  auto& s = S();
  // A copy link of -1 makes character 4 a source; character 5 is left without it for the refusal
  // below.
  s.gCharRecords[size_t(s.gEventIndex[4])].SetField(formats::CharRecord::CopyLink, -1);

  // Not a source.
  form->HScroll1->setValue(5);
  // 0x50 is the P key; with Ctrl it places copies of the current event.
  list->listKeyDown(0x50, editor::kit::kCtrlMask);
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("このイベントはソースイベントではないため配置できません。")});

  form->HScroll1->setValue(4);
  // OK to place; the used target 9 asks three ways: Cancel skips it.
  services.answers = {host::IDOK, host::IDCANCEL};
  list->listKeyDown(0x50, editor::kit::kCtrlMask);
  ASSERT_EQ(services.boxes.size(), 2u);
  EXPECT_EQ(services.boxes[0].text,
            QStringLiteral("ソースイベント「■4)敵 #8-11」を\r\nイベントID: 8 - 11 の範囲に配置します。\r\n続ける場合はOKを押してください。"));
  // The mask takes the set of buttons out of the type flags, so an icon or default button does not
  // affect the check.
  EXPECT_EQ(services.boxes[1].type & host::MB_TYPEMASK, host::MB_YESNOCANCEL);
  EXPECT_EQ(s.gEventKind[9], 10);
  for (int i : {8, 10, 11}) {
    ASSERT_EQ(s.gEventKind[size_t(i)], 1) << i;
    // A placed copy stores the ID of its source, 4, in the copy link, while its line repeats the
    // source's comment under its own number.
    EXPECT_EQ(s.gCharRecords[size_t(s.gEventIndex[size_t(i)])].Field(formats::CharRecord::CopyLink), 4) << i;
    EXPECT_EQ(list->List1->item(i)->text(), QStringLiteral("■%1)敵 #8-11").arg(i));
  }
  // The group state has to end even though one target was skipped, or the list would stay hidden
  // and its button locked.
  EXPECT_FALSE(list->gbGroupProc);
  EXPECT_TRUE(list->List1->isVisibleTo(list));
  EXPECT_TRUE(list->Command1->isEnabled());

  // A line without a range.
  s.gCharRecords[size_t(s.gEventIndex[5])].SetField(formats::CharRecord::CopyLink, -1);
  services.boxes.clear();
  form->HScroll1->setValue(5);
  list->listKeyDown(0x50, editor::kit::kCtrlMask);
  EXPECT_EQ(services.takeBoxes(),
            QStringList{QStringLiteral("コメント内に「#n1-n2」(ex.「■30)敵キャラ1 #120-200」)の記載がないため配置できません。")});
}

TEST_F(EventWindowsTest, SearchAndRelatedSelection) {
  velktest::EventFileBuilder b(5, 5, 10);
  b.Set(3, velktest::ScriptEvent({}));
  velktest::CharSpec c;
  // Character 12 refers to script 3, and character 14 has no such reference, so it must stay out
  // of the related selection.
  c.scriptEvent = 3;
  b.Set(12, velktest::CharacterEvent(c));
  b.Set(14, velktest::CharacterEvent({}));
  WriteStage(b, {{3, "■3)ボス行動"}, {12, "■12)ボス"}});
  Open();
  form->HScroll1->setValue(3);
  list->Text1->setText(QStringLiteral("ボス"));
  // Both comments contain the word. Searching on from 3 finds 12, and with Shift the search goes
  // back to 3.
  list->textKeyDown(0x72, 0);  // F3
  EXPECT_EQ(S().gNowEventID, 12);
  EXPECT_EQ(list->Text1->text(), QStringLiteral("ボス"));  // the search text stays
  list->textKeyDown(0x72, editor::kit::kShiftMask);
  EXPECT_EQ(S().gNowEventID, 3);

  // Selects the current script together with the character that uses it, and keeps 3 as the
  // current event.
  list->listKeyDown(0x52, 0);  // R
  EXPECT_EQ(list->selectedRows(), (std::vector<int32_t>{3, 12}));
  EXPECT_EQ(S().gNowEventID, 3);

  // The right arrow goes to the next used line.
  list->listKeyDown(0x27, 0);
  EXPECT_EQ(list->List1->currentRow(), 12);
  EXPECT_EQ(S().gNowEventID, 12);
}

TEST_F(EventWindowsTest, TheListRefusesAUserClose) {
  Open();
  list->show();
  // A user's close is refused and the list stays loaded; closing by code, as its owner does, is
  // accepted.
  list->close();
  EXPECT_TRUE(list->isLoaded());
  EXPECT_TRUE(list->closeByCode());
}

}  // namespace
}  // namespace editor::events

namespace editor::events {
namespace {

TEST_F(EventWindowsTest, ToolBarOpenersAndTheSharedSave) {
  S().gSceneRows = {SceneRow{1, 600, ".\\stage1.evd"}};
  // This fills the table of openers, so it has to run before the entries are used below.
  RegisterEventWindows();
  auto& openers = editor::kit::WindowOpeners();
  // The opener returns the base type, so it is cast; keeping it in the fixture's pointer lets
  // TearDown close and delete it.
  form = dynamic_cast<Form8*>(openers["Form8"](nullptr));
  ASSERT_TRUE(form);
  list = form->eventList();
  // Opening the list from the tool bar gives the one that belongs to the window, not a second
  // list.
  EXPECT_EQ(openers["EventList"](nullptr), list.data());
  form->show();
  EXPECT_TRUE(list->isVisible());  // shown with the window

  // Ctrl+S in the window saves through the shared hot keys.
  QTest::keyClick(form->HScroll1, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(velktest::FileExists(work + "/stage1.evt"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("stage1.evt(evd) - イベント編集"));
  EXPECT_TRUE(services.boxes.empty());
}

}  // namespace
}  // namespace editor::events

namespace editor::events {
namespace {

TEST_F(EventWindowsTest, LineChangesReachTheReopenedWindowsAfterTheOldOnesGo) {
  Open();
  form->closeByCode();  // deleted later
  // The new window is built while the closed one still exists, as happens when a user closes and
  // reopens quickly.
  form = new Form8();
  list = form->eventList();
  // The old window is destroyed now, after the new one has been set up. Its end must not
  // disconnect the new pair from line updates.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  form->HScroll1->setValue(7);
  S().gEventKind[7] = 9;  // an editor committed animation data
  // The update has to reach both new windows: the list shows the new mark and kind name, and the
  // menu moves to entry 2, animation data.
  UpdateEventListLine(7);
  EXPECT_EQ(list->List1->item(7)->text(), QStringLiteral("■7)アニメーションデータ"));
  EXPECT_EQ(form->Combo1->currentIndex(), 2);
}

}  // namespace
// The event file window keeps its designed size; the event bar and the
// area bars stand where the window was designed (twips / 15).
TEST_F(EventWindowsTest, TheEventBarAndAreaBarsStandWhereDesigned) {
  Open();
  form->show();
  EXPECT_EQ(form->size(), QSize(745, 96));  // 11175 x 1440 twips
  EXPECT_EQ(form->HScroll1->geometry().topLeft(), QPoint(184, 26));
  EXPECT_EQ(form->HScroll1->width(), 553);
  // The four bars share one strip, from y 40 with a height of 17, so the area bars lie over the
  // same rows as the background bar.
  for (QFrame* bar : {form->Shape8, form->Shape5, form->Shape6, form->Shape7}) {
    SCOPED_TRACE(bar->objectName().toStdString());
    EXPECT_EQ(bar->y(), 40);
    EXPECT_EQ(bar->height(), 17);
  }
}

}  // namespace editor::events
