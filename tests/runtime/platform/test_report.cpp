/*
 * Checks the names given to result codes and the log REPORT.TXT that the runtime appends to in the
 * current folder. Each log test gets its own temporary folder and has message boxes recorded; it
 * calls the Report functions or kaDraw::Error, then compares the file byte for byte. The log is
 * Shift-JIS with CRLF line ends, so Japanese text is written here as UTF-8 and passed through Sjis
 * first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/core/msgbox.h"
#include "host/core/results.h"
#include "host/core/sjis.h"
#include "host/video/display.h"
#include "runtime/platform/report.h"
#include "tests/host/core/temp_folder.h"

namespace {

using velktest::ReadAll;
using velktest::TempFolder;

std::string Sjis(const char* utf8) { return host::Utf8ToSjis(utf8); }

// Runs in a fresh current folder with message boxes recorded.
class ReportLog : public testing::Test {
 protected:
  void SetUp() override {
    host::test::CaptureMessageBoxes(true);
    ReportReset();
  }
  void TearDown() override {
    host::test::CaptureMessageBoxes(false);
    // Runs after each test although just one opens the display, so Close must also cope with a
    // display that was not opened.
    host::Display::Get().Close();
  }
  std::string Log() const { return ReadAll(dir_ / "REPORT.TXT"); }

  // As a member it exists before SetUp and outlives TearDown, so ReportReset already works in the
  // fresh folder.
  TempFolder dir_{true};
};

TEST(ErrorName, NamesResultsAndUnknownCodes) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // Codes that DirectDraw and DirectSound share, such as 0x80004005, give both names joined by
  // "or".
  const Case cases[] = {
      {0x887601C2u, "DDERR_SURFACELOST"},
      {0x88760005u, "DDERR_ALREADYINITIALIZED"},
      {0x8876024Du, "DDERR_NOTPALETTIZED"},
      {0x887602BCu, "D3DERR_BADMAJORVERSION"},
      {0x88760836u, "D3DERR_NOTINBEGINSTATEBLOCK"},
      {0x8878000Au, "DSERR_ALLOCATED"},
      {0x88780082u, "DSERR_ALREADYINITIALIZED"},
      {0x887800AAu, "DSERR_UNINITIALIZED"},
      {0x80004001u, "DDERR_UNSUPPORTED or DSERR_UNSUPPORTED"},
      {0x80004005u, "DDERR_GENERIC or DSERR_GENERIC"},
      {0x80040110u, "DSERR_NOAGGREGATION"},
      {0x8007000Eu, "DDERR_OUTOFMEMORY or DSERR_OUTOFMEMORY"},
      {0x80070057u, "DDERR_INVALIDPARAMS or DSERR_INVALIDPARAM"},
  };
  for (const Case& c : cases) EXPECT_STREQ(kaDraw::ErrorName(host::MakeResult(c.code)), c.name) << std::hex << c.code;

  const std::string unknown = Sjis("不明");
  // Spelled out in bytes so that the check does not rest on the converter alone; the s is 0x73,
  // the second byte of the first character.
  EXPECT_EQ(unknown, "\x95s\x96\xBE");
  for (uint32_t code : {0u, 1u, 0x12345678u, 0x887601C3u, 0x88760181u /* not in the table */})
    EXPECT_EQ(kaDraw::ErrorName(host::MakeResult(code)), unknown) << std::hex << code;
}

TEST(ErrorName, KnowsTheWholeTable) {
  // The shared results have joined names that cannot equal a single identifier, so they are
  // counted here by hand. The table must then supply 173 - 5 = 168 entries, and adding or dropping
  // one fails the count.
  int named = 5;  // the shared generic results
#define VELK_CHECK_NAME(name, value) \
  EXPECT_STREQ(kaDraw::ErrorName(host::name), #name); \
  ++named;
  VELK_RESULT_CODES(VELK_CHECK_NAME)
#undef VELK_CHECK_NAME
  EXPECT_EQ(named, 173);
}

TEST_F(ReportLog, ErrorWritesItsPiecesAndShowsTheWarningBox) {
  // With the display up, the primary surface is shown before the box.
  auto& display = host::Display::Get();
  ASSERT_EQ(display.Open(nullptr, 64, 48), host::DD_OK);
  ASSERT_EQ(display.SetCooperativeLevel(false), host::DD_OK);
  ASSERT_EQ(display.CreatePrimary(), host::DD_OK);
  // Taken after the display is set up, so the one extra present can come only from Error.
  const int presentsBefore = host::test::PresentCount();

  const std::string message = Sjis("裏画面が生成できません");
  EXPECT_EQ(kaDraw::Error("kaDraw::Screen", message.c_str(), host::DDERR_SURFACELOST), 0);

  EXPECT_EQ(Log(), Sjis("\r\n\r\n　<エラー>　kaDraw::Screen関数 / 裏画面が生成できません\r\n"
                        "　<詳　細>　DDERR_SURFACELOST ( DirectX SDKのヘルプで確認 )\r\n"
                        "\r\n"));
  EXPECT_EQ(host::test::PresentCount(), presentsBefore + 1);
  auto calls = host::test::TakeMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].textSjis, message);
  EXPECT_EQ(calls[0].captionSjis, "Velk-Engine v2.8.5 Debug");
  EXPECT_EQ(calls[0].type, host::MB_ICONWARNING);
}

TEST_F(ReportLog, ErrorWithoutResultHasNoDetailLine) {
  // A message whose trail bytes include 0x5C passes through unchanged.
  const std::string message = Sjis("表示できません");
  // Result 0 leaves the detail line out, while an unknown nonzero code keeps it with the name for
  // unknown.
  kaDraw::Error("kaDraw::LoadObject", message.c_str(), 0);
  kaDraw::Error("f", "m", host::MakeResult(0x12345678u));
  EXPECT_EQ(Log(), Sjis("\r\n\r\n　<エラー>　kaDraw::LoadObject関数 / 表示できません\r\n\r\n"
                        "\r\n\r\n　<エラー>　f関数 / m\r\n"
                        "　<詳　細>　不明 ( DirectX SDKのヘルプで確認 )\r\n\r\n"));
  EXPECT_EQ(host::test::TakeMessageBoxCalls().size(), 2u);
}

TEST_F(ReportLog, PiecesAppendAndResetStartsAfresh) {
  ReportPrintf("%s = ", Sjis("裏画面の生成").c_str());
  ReportPrintf("VRAM\n");
  ReportPrintf("%2.3f MB\n\n", 1.5);
  ReportWrite("a\r\n");  // text mode: an existing CR gains another
  EXPECT_EQ(Log(), Sjis("裏画面の生成 = VRAM\r\n1.500 MB\r\n\r\na\r\r\n"));

  // With its brackets the piece is 3002 bytes long and must arrive uncut.
  std::string longPiece(3000, 'x');
  ReportReset();
  ReportPrintf("[%s]", longPiece.c_str());
  EXPECT_EQ(Log(), "[" + longPiece + "]");

  ReportReset();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "REPORT.TXT"));
  ReportReset();  // nothing to delete
}

TEST_F(ReportLog, PieceThatCannotBeWrittenIsLostAndTheNextTriesAgain) {
  // A folder in the log's place makes every open fail.
  std::filesystem::create_directory(dir_ / "REPORT.TXT");
  ReportPrintf("lost\n");
  kaDraw::Error("f", "m", 0);  // still shows its box
  EXPECT_EQ(host::test::TakeMessageBoxCalls().size(), 1u);
  std::filesystem::remove(dir_ / "REPORT.TXT");
  ReportPrintf("kept\n");
  // The earlier piece and the error text are gone for good: what fails to be written is dropped,
  // not queued.
  EXPECT_EQ(Log(), "kept\r\n");
}

}  // namespace
