// The sample game opened and saved unchanged in the editor's windows: the
// scene chooser names each scene by its own line, the event list shows the
// lines as stored, and saving writes the same bytes back.
#include <gtest/gtest.h>

#include "editor/app/main_toolbar.h"
#include "editor/app/scene_chooser.h"
#include "editor/events/event_file_window.h"
#include "editor/events/event_list.h"
#include "editor/shell/scene_store.h"
#include "examples/sample_game.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using apptest::Q;

// Reads each file's bytes before a window opens on it and compares them with the bytes on disk
// after the save. The windows learn what to open from shared state, so gWorkFolder is set first,
// and gNowScene before the chooser and each Form8 are built.
class SampleRoundTrip : public apptest::AppTest {};

TEST_F(SampleRoundTrip, SceneNamesAndEventListsSaveBackUnchanged) {
  sample::MakeSampleGame(work);
  S().gWorkFolder = work;
  const std::string scn = work + "/scene.scn";
  const velktest::Bytes names = velktest::ReadFile(scn + "$_");

  editor::app::Form1 toolBar(Q(appFolder));
  toolBar.setWorkFolderText(Q(work));
  S().gNowScene = 1;
  {
    editor::app::Form2 chooser(&toolBar);
    ASSERT_TRUE(chooser.open());
    EXPECT_EQ(chooser.Combo1->currentText(), QStringLiteral("草原")) << "scene 1's name is the first line";
    // Moves from scene 1 to scene 2 without a save between, so the save below also shows that
    // switching scenes leaves the names alone.
    chooser.HScroll1->setValue(2);
    EXPECT_EQ(chooser.Combo1->currentText(), QStringLiteral("洞窟"));
    ASSERT_TRUE(chooser.save());
    chooser.closeByCode();
  }
  EXPECT_EQ(velktest::ReadFile(scn + "$_"), names);
  // Drops the boxes gathered so far; the loop's first check then counts only those raised from
  // here on.
  services.takeBoxes();

  struct Scene {
    int number;
    const char* stem;
    // Expected text of row 1; row 0 is the free event, the same in both scenes.
    QString line1;
  } scenes[] = {{1, "scene1", QStringLiteral("■1)草原のマップ")}, {2, "scene2", QStringLiteral("■1)洞窟のマップ")}};
  for (const Scene& sc : scenes) {
    SCOPED_TRACE(sc.stem);
    const std::string evt = work + "/" + sc.stem + ".evt";
    const velktest::Bytes events = velktest::ReadFile(evt), lines = velktest::ReadFile(evt + "$_");
    S().gNowScene = sc.number;
    auto* form = new editor::events::Form8();
    editor::events::EventList* list = form->eventList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->List1->item(1)->text(), sc.line1);
    EXPECT_EQ(list->List1->item(0)->text(), QStringLiteral("□0)（空き：パス入力用）"));
    ASSERT_TRUE(form->EventSave());
    EXPECT_EQ(services.takeBoxes(), QStringList());
    EXPECT_EQ(velktest::ReadFile(evt), events);
    EXPECT_EQ(velktest::ReadFile(evt + "$_"), lines) << "every line was stored as the list shows it";
    form->closeByCode();
    // Gone before the next pass, which builds a new Form8 with gNowScene at 2.
    delete form;
  }
}

}  // namespace
