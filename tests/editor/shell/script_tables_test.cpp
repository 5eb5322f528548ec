/*
 * Checks how CSV text is split into fields and how func.csv and val.csv become the function and
 * variable tables. The fixture points the application folder at an empty temporary folder, so a
 * test writes the files it wants loaded; the last test uses the shipped data folder instead.
 */
#include "editor/shell/script_tables.h"

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;

class ScriptTablesTest : public edtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    S().gAppFolder = dir.path();
  }
  velktest::TempDir dir;
};

TEST_F(ScriptTablesTest, FieldRules) {
  // Blanks around a field are dropped unless they stand inside quotes, a quoted comma does not
  // split, and text after the closing quote is ignored. A line end separates fields just as a
  // comma does, and "\r\n" adds no empty field.
  EXPECT_EQ(SplitCsvFields("a, b ,\"c,d\" , \" e \",,\"q\"x"),
            (std::vector<std::string>{"a", "b", "c,d", " e ", "", "q"}));
  EXPECT_EQ(SplitCsvFields("a,b\r\nc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(ScriptTablesTest, RowsAreNumberedFromOneAfterAnEmptyRowZero) {
  std::string text;
  for (int k = 1; k <= 300; ++k)
    text += "\"cmd" + std::to_string(k) + "\",\"title, with comma\",i,e,f,n,a1,a2,a3,a4,c1,c2\r\n";
  velktest::WriteFile(dir / "func.csv", text);
  // The last line has no line end and must still count as a row.
  velktest::WriteFile(dir / "val.csv", std::string("v1,1,f,real\r\nv2,2,i,int"));
  ASSERT_TRUE(LoadScriptTables());
  ASSERT_EQ(S().gFuncTable.size(), 301u);
  EXPECT_EQ(S().gFuncTable[0].name, "");
  EXPECT_EQ(S().gFuncTable[300].name, "cmd300");
  EXPECT_EQ(S().gFuncTable[1].title, "title, with comma");
  EXPECT_EQ(S().gFuncTable[1].argType[1], "e");
  EXPECT_EQ(S().gFuncTable[1].category2, "c2");
  ASSERT_EQ(S().gValTable.size(), 3u);
  EXPECT_EQ(S().gValTable[2].description, "int");
}

TEST_F(ScriptTablesTest, ShortLastRowOrMissingFileFails) {
  // The second row has three fields where the first has twelve. val.csv is missing too, yet only
  // one box appears, the one for the function table.
  velktest::WriteFile(dir / "func.csv", std::string("a,b,i,i,i,i,,,,,x,y\r\na,b,i\r\n"));
  EXPECT_FALSE(LoadScriptTables());
  auto texts = TakeBoxes();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("スクリプト関数データの読込みに失敗しました。\r\n", 0), 0u);

  velktest::WriteFile(dir / "func.csv", std::string("a,b,i,i,i,i,,,,,x,y\r\n"));
  EXPECT_FALSE(LoadScriptTables());  // no val.csv
  texts = TakeBoxes();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("スクリプト変数データの読込みに失敗しました。\r\n", 0), 0u);
}

TEST_F(ScriptTablesTest, ShippedTablesCoverEveryCommandAndVariable) {
  S().gAppFolder = VELK_DATA_DIR;
  ASSERT_TRUE(LoadScriptTables());
  EXPECT_EQ(S().gFuncTable.size(), 301u);
  EXPECT_EQ(S().gValTable.size(), 680u);
  // Row 0 is the empty one placed before the file's rows, so the check starts at 1.
  for (size_t k = 1; k < S().gFuncTable.size(); ++k)
    for (const auto& t : S().gFuncTable[k].argType)
      EXPECT_EQ(t.size(), 1u) << "command " << k;
}

}  // namespace
