// The event file a new scene starts from, as shipped in data/.
#include "editor/shell/event_file_io.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using apptest::AppTest;

TEST_F(AppTest, ShippedTemplateIsTheEmptyProjectsEventFile) {
  const auto shipped = velktest::ReadFile(std::string(VELK_DATA_DIR) + "/template.evt");
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(shipped, editor::BuildEventFile()) << "regenerate with the velk_template_evt target";
  // It opens as a new scene's event file: 100 free events.
  velktest::WriteFile(appFolder + "/template.evt", shipped);
  S().ResizeEvents(3);
  ASSERT_TRUE(editor::LoadEventFile(appFolder + "/template.evt"));
  EXPECT_EQ(S().EventCount(), 100);
  for (int32_t kind : S().gEventKind) EXPECT_EQ(kind, 0);
}

// A new scene made from the template opens it with its list file: no box.
TEST_F(AppTest, ShippedTemplateOpensWithItsListFile) {
  for (const char* f : {"template.evt", "template.evt$_"})
    velktest::WriteFile(appFolder + "/" + f, velktest::ReadFile(std::string(VELK_DATA_DIR) + "/" + f));
  ASSERT_TRUE(editor::OpenTemplateEventFile());
  EXPECT_EQ(services.takeBoxes(), QStringList());
  EXPECT_EQ(S().EventCount(), 100);
  for (const std::string& line : S().gListLines) EXPECT_EQ(line, "");
}

#ifdef VELK_EDITOR_DIR
// The build copies the data files beside the editor, names with "$" included,
// so an editor run from the build folder opens a new scene without a box.
TEST(BuiltEditorFolder, HoldsEveryDataFileAsShipped) {
  for (const char* f : {"func.csv", "val.csv", "template.evt", "template.evt$_"}) {
    SCOPED_TRACE(f);
    const auto shipped = velktest::ReadFile(std::string(VELK_DATA_DIR) + "/" + f);
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(velktest::ReadFile(std::string(VELK_EDITOR_DIR) + "/" + f), shipped);
  }
}
#endif

}  // namespace
