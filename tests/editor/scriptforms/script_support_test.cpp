#include "editor/script/forms/script_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "editor/kit/window_registry.h"
#include "editor/kit/services.h"
#include "editor/script/forms/event_script_data.h"
#include "editor/shell/editor_ui.h"

namespace {

using editor::ScriptFunctionDef;
using editor::script::EventScriptData;
using editor::script::ScriptSupport;

// Title and categories are converted to Shift-JIS here, but the argument texts are stored as
// given, so callers convert those themselves.
ScriptFunctionDef Row(const char* name, const char* title, const char* c1, const char* c2,
                      std::array<std::string, 4> texts = {}) {
  ScriptFunctionDef f;
  f.name = name;
  f.title = editor::Sjis(title);
  f.category1 = editor::Sjis(c1);
  f.category2 = editor::Sjis(c2);
  f.argType = {"i", "i", "n", "n"};
  f.argText = texts;
  return f;
}

class Assistant : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals(1024 * 15, 768 * 15);
    auto& s = editor::State();
    // The rows cover an empty title, argument texts with gaps, a function in two categories and
    // one that names the same category twice.
    s.gFuncTable = {ScriptFunctionDef{},
                    Row("move", "移動", "動作", "", {editor::Sjis("X"), "", editor::Sjis("速さ"), ""}),
                    Row("wait", "", "制御", "動作"),
                    Row("loop", "繰返し", "制御", "制御")};
    // Six entries make the sheet taller than the visible part, which the scrolling test needs.
    for (int k = 0; k < 6; ++k) s.gFuncTable.push_back(Row("many", "t", "多", ""));
    s.ResizeEvents(4);
    s.gEventHeader.total = 4;
    s.gEventInclude.assign(4, -1);
    s.gNowEventID = 1;
    script = std::make_unique<editor::script::EventScriptData>();
    script->load();
    script->editor().gFocusText = 7;
    dlg = std::make_unique<editor::script::ScriptSupport>(script.get());
    dlg->load();
    dlg->show();
  }
  void Choose(const char* category) {
    auto items = dlg->List1->findItems(QString::fromUtf8(category), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    dlg->List1->setCurrentItem(items[0]);
  }
  std::vector<QString> Shown() {
    std::vector<QString> out;
    for (auto* b : dlg->Option1)
      if (!b->isHidden()) out.push_back(b->text());
    return out;
  }
  // Declared before dlg so that the dialog, which was given a pointer to it, is destroyed first.
  std::unique_ptr<editor::script::EventScriptData> script;
  std::unique_ptr<editor::script::ScriptSupport> dlg;
};

TEST_F(Assistant, CategoriesAndEntries) {
  QStringList cats;
  for (int k = 0; k < dlg->List1->count(); ++k) cats << dlg->List1->item(k)->text();
  // Categories come in order of first appearance and without repeats, though 制御 is named three
  // times in the table.
  EXPECT_EQ(cats, (QStringList{"動作", "制御", "多"}));
  EXPECT_EQ(dlg->Label4->text(), "7");
  EXPECT_EQ(dlg->Option1.size(), editor::State().gFuncTable.size());

  Choose("動作");
  // An empty argument text is left out but the others keep their numbers, so the third argument
  // still shows ③. An empty title leaves empty brackets.
  EXPECT_EQ(Shown(), (std::vector<QString>{QStringLiteral("move 【移動】　①X　③速さ"),
                                           QStringLiteral("wait 【】")}));
  // A row naming the category twice is listed twice.
  Choose("制御");
  EXPECT_EQ(Shown().size(), 3u);
  // Entries are packed from the top 65 pixels apart, so the third stands at 8 + 130 = 138.
  EXPECT_EQ(dlg->Option1[2]->y(), 8 + 2 * 65);
}

TEST_F(Assistant, OpensWithNoCategoryChosenEvenWhenTheListTakesTheFocus) {
  QApplication::setActiveWindow(dlg.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  // Qt may make a first entry current when a list gets the focus; that must not count as choosing
  // a category.
  dlg->List1->setFocus(Qt::ActiveWindowFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(dlg->List1->selectedItems().isEmpty());
  EXPECT_TRUE(Shown().empty());
  // A key then chooses a category as a click does.
  QTest::keyClick(dlg->List1, Qt::Key_Down);
  EXPECT_EQ(dlg->List1->selectedItems().size(), 1);
  EXPECT_FALSE(Shown().empty());
}

TEST_F(Assistant, SheetHeightAndScrolling) {
  Choose("多");  // 6 entries: 8 + 390 = 398 pixels
  EXPECT_EQ(dlg->Picture1->height(), 398);
  EXPECT_EQ(dlg->VScroll1->maximum(), 398 - 340);
  dlg->VScroll1->setValue(20);
  EXPECT_EQ(dlg->Picture1->y(), -20);
  // Two entries need 8 + 130 = 138 pixels, less than the visible 340, so there is nothing to
  // scroll and the old offset of 20 is dropped.
  Choose("動作");  // 2 entries
  EXPECT_EQ(dlg->VScroll1->value(), 0);
  EXPECT_EQ(dlg->VScroll1->maximum(), 0);
}

TEST_F(Assistant, OkWritesTheLastSelectedFunction) {
  Choose("動作");
  // The point lies far to the right of the button's circle: the whole width of the entry takes the
  // click.
  QTest::mouseClick(dlg->Option1[0], Qt::LeftButton, {}, QPoint(400, 32));
  EXPECT_EQ(dlg->Label5->text(), "move");
  Choose("制御");  // another category keeps the choice
  QTest::mouseClick(dlg->Command1, Qt::LeftButton);
  EXPECT_EQ(script->Text3[7]->text(), "move");
  EXPECT_FALSE(script->Text1[28]->isHidden());
  EXPECT_FALSE(dlg->isLoaded());
}

TEST_F(Assistant, DoubleClickAcceptsAndOkWithoutChoiceWritesNothingNamed) {
  // Gives the line a function beforehand, so the empty text afterwards shows that OK without a
  // choice clears it.
  script->setFunctionText(7, "loop");
  editor::script::ScriptSupport fresh(script.get());
  fresh.load();
  fresh.show();
  QTest::mouseClick(fresh.Command1, Qt::LeftButton);
  EXPECT_FALSE(fresh.isLoaded());
  EXPECT_EQ(script->Text3[7]->text(), "");

  Choose("制御");
  QTest::mouseDClick(dlg->Option1[0], Qt::LeftButton, {}, QPoint(6, 32));
  EXPECT_EQ(script->Text3[7]->text(), "wait");
  EXPECT_FALSE(dlg->isLoaded());
}

TEST(AssistantTable, NoCategoriesGiveAnEmptyList) {
  std::vector<ScriptFunctionDef> t{ScriptFunctionDef{}, Row("a", "", "", "")};
  EXPECT_TRUE(editor::script::SupportCategories(t).empty());
}

// The assistant's window as designed (twips / 15), and every category shown
// whole in its narrow list.
TEST_F(Assistant, TheWindowAsDesignedWithEveryCategoryWhole) {
  EXPECT_EQ(dlg->size(), QSize(754, 398));  // 11310 x 5970 twips
  EXPECT_EQ(dlg->List1->geometry(), QRect(8, 24, 73, 364));
  EXPECT_EQ(dlg->Picture2->geometry(), QRect(88, 24, 641, 364));
  EXPECT_EQ(dlg->VScroll1->geometry(), QRect(728, 24, 17, 364));
  EXPECT_EQ(dlg->Command1->geometry(), QRect(640, 0, 105, 24));
  const QFontMetrics fm(dlg->List1->font());
  // The viewport is what remains inside the frame, so a name no wider than this is not cut off.
  const int room = dlg->List1->viewport()->width();
  for (int i = 0; i < dlg->List1->count(); ++i)
    EXPECT_LE(fm.horizontalAdvance(dlg->List1->item(i)->text()), room) << dlg->List1->item(i)->text().toStdString();
}

}  // namespace
