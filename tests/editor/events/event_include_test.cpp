// The include event editor: source paths, ranges and the two ways to apply.
#include "editor/events/event_include.h"

#include <QCoreApplication>

#include "editor/events/event_list.h"
#include "editor/events/event_file_window.h"
#include "editor/events/include_source.h"
#include "tests/editor/kit/window_test_support.h"

namespace editor::events {
namespace {

using apptest::Q;

// Checks how a chosen event file becomes a stored include path, and how the include dialog applies
// a range of its events to the file being edited. The dialog works from the event that Form8's
// scroll bar stands at, so the bar is set before EventInclude is constructed. Applying either
// records an include, with a record index on the first target and -2 on the covered ones, or
// copies the events in as the file's own. Questions are answered from the queue in
// services.answers, filled before the call that asks.
TEST(IncludeSourceTest, StoredPathsAreWorkRelativeAndLowerCase) {
  // The work folder is matched without regard to case or a closing slash, and the rest is stored
  // with backslashes after ".\". A path that is already relative is just lower-cased.
  struct Case {
    const char* chosen;
    const char* work;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {"/game/SUB/A.evd", "/game", ".\\sub\\a.evd"},
      {"/GAME/b.EVD", "/game/", ".\\b.evd"},
      {"/game2/b.evd", "/game", nullptr},  // a sibling folder is outside
      {"/other/b.evd", "/game", nullptr},
      {".\\Rel\\C.evd", "/game", ".\\rel\\c.evd"},
      {"/game/データ/E.evd", "/game", ".\\データ\\e.evd"},
  };
  for (const auto& c : cases) {
    const auto r = IncludeStoredPath(c.chosen, c.work);
    if (!c.stored) {
      EXPECT_FALSE(r) << c.chosen;
      continue;
    }
    ASSERT_TRUE(r) << c.chosen;
    EXPECT_EQ(*r, editor::Sjis(c.stored)) << c.chosen;
  }
  const std::string padded = PaddedIncludePath(".\\a.evd");
  EXPECT_EQ(padded.size(), 128u);
  // The path takes 7 bytes, byte 7 is the terminator and spaces fill the field up to 128. A path
  // of 200 bytes is cut so that byte 127 can still hold the terminator.
  EXPECT_EQ(padded.substr(0, 8), std::string(".\\a.evd") + '\0');
  EXPECT_EQ(padded.back(), ' ');
  EXPECT_EQ(PaddedIncludePath(std::string(200, 'x'))[127], '\0');
}

class EventIncludeTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    S().gScreenWidth = 640;
    S().gScreenHeight = 480;
    // Source: sub/src.evt with 6 events, 2..4 used.
    velktest::EventFileBuilder src(2, 2, 2);
    for (int i = 2; i <= 4; ++i) src.Set(i, velktest::ScriptEvent({}));
    QDir().mkpath(Q(work + "/sub"));
    velktest::WriteFile(work + "/sub/src.evt", src.Evt());
    velktest::WriteFile(work + "/sub/src.evd", src.Evd());
    // The list file holds one Shift-JIS line for each event and ends with "-1"; the dialog's two
    // event menus show these lines.
    std::string lines;
    for (int i = 0; i < 6; ++i) lines += Sjis("■" + std::to_string(i) + ")src" + std::to_string(i)) + "\r\n";
    velktest::WriteFile(work + "/sub/src.evt$_", lines + "-1\r\n");
    form = new Form8();
  }
  void TearDown() override {
    if (form) {
      // The window is closed before it is deleted, and both happen before the base fixture goes
      // down. The QPointer is null if the window has already gone.
      form->closeByCode();
      delete form.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppTest::TearDown();
  }
  QPointer<Form8> form;
};

TEST_F(EventIncludeTest, ChoosingTheSourceFile) {
  form->HScroll1->setValue(40);
  auto* d = new EventInclude();
  EXPECT_EQ(d->txtEventStart->text(), QStringLiteral("0"));
  EXPECT_EQ(d->lblEventNum->text(), QStringLiteral("1"));
  EXPECT_EQ(d->Label7->text(), QStringLiteral("40"));
  d->cmdApply_Click();
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("インクルードするイベントファイルを指定してください。")});

  velktest::TempDir outside;
  velktest::WriteFile(outside.path() + "/x.evd", std::string("x"));
  // The file dialog takes these names in order, one per call: a missing file, one outside the work
  // folder, then a valid one.
  services.files = {Q(work + "/sub/none.evd"), Q(outside.path() + "/x.evd"), Q(work + "/sub/src.evd")};
  d->cmdSelectEvd_Click();
  d->cmdSelectEvd_Click();
  EXPECT_EQ(services.takeBoxes(), (QStringList{QStringLiteral("指定したファイルは存在しません。"),
                                               QStringLiteral("作業フォルダ外のファイルは追加できません。")}));
  EXPECT_TRUE(d->lblIncludeFilePath->text().isEmpty());
  d->cmdSelectEvd_Click();
  EXPECT_EQ(d->lblIncludeFilePath->text(), QStringLiteral(".\\sub\\src.evd"));
  EXPECT_EQ(d->cmbEndEvent->count(), 6);
  EXPECT_EQ(d->cmbStartEvent->itemText(3), QStringLiteral("■3)src3"));
  ASSERT_FALSE(services.fileRequests.empty());
  EXPECT_EQ(services.fileRequests[0].filterIndex, 2);
  d->closeByCode();
}

TEST_F(EventIncludeTest, IncludeAndCopyIn) {
  auto& s = S();
  form->HScroll1->setValue(40);
  // Target 41 is marked as used, which makes the dialog ask before it replaces the range.
  s.gEventKind[41] = 10;
  {
    auto* d = new EventInclude();
    d->setIncludeFilePath(QStringLiteral(".\\sub\\src.evd"));
    ASSERT_EQ(d->cmbStartEvent->count(), 6);
    // Source events 2 to 4 are 4 - 2 + 1 = 3 events, so from 40 they reach 42.
    d->txtEventStart->setText("2");
    d->txtEventEnd->setText("4");
    EXPECT_EQ(d->lblEventNum->text(), QStringLiteral("3"));
    EXPECT_EQ(d->Label7->text(), QStringLiteral("42"));
    services.answers = {host::IDOK};
    d->cmdApply_Click();
    EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("範囲内のイベントデータは削除されます。\rよろしいですか？")});
    EXPECT_FALSE(d->isLoaded());
  }
  const int32_t rec = s.gEventInclude[40];
  ASSERT_GE(rec, 0);
  EXPECT_EQ(s.gIncludeRecords[size_t(rec)].FirstSourceId(), 2);
  EXPECT_EQ(s.gIncludeRecords[size_t(rec)].Count(), 3);
  EXPECT_EQ(s.gIncludeRecords[size_t(rec)].Path(), Sjis(".\\sub\\src.evd"));
  EXPECT_EQ(s.gEventInclude[41], -2);
  EXPECT_EQ(s.gEventInclude[42], -2);
  EXPECT_EQ(s.gEventInclude[43], -1);
  EXPECT_EQ(s.gEventKind[41], 10);
  // Target 41 stands for source event 2 + (41 - 40) = 3; the line takes the comment from the
  // source but keeps the target's number.
  EXPECT_EQ(s.gListLines[41], Sjis("◆41)src3"));

  // Re-applying with a shorter range drops the old cover first.
  {
    auto* d = new EventInclude();
    EXPECT_EQ(d->lblIncludeFilePath->text(), QStringLiteral(".\\sub\\src.evd"));
    EXPECT_EQ(d->txtEventEnd->text(), QStringLiteral("4"));
    // The range shrinks to source event 2 alone, which needs target 40 and has to free 41.
    d->txtEventEnd->setText("2");
    services.answers = {host::IDOK};
    d->cmdApply_Click();
  }
  EXPECT_EQ(s.gEventInclude[41], -1);
  EXPECT_EQ(s.gEventKind[41], 0);
  EXPECT_GE(s.gEventInclude[40], 0);

  // Copying in leaves own events and no include.
  form->HScroll1->setValue(60);
  {
    auto* d = new EventInclude();
    d->setIncludeFilePath(QStringLiteral(".\\sub\\src.evd"));
    d->txtEventStart->setText("3");
    d->txtEventEnd->setText("4");
    d->chkEventOverwrite->setChecked(true);
    d->cmdApply_Click();
  }
  EXPECT_EQ(s.gEventKind[60], 10);
  EXPECT_EQ(s.gEventKind[61], 10);
  EXPECT_EQ(s.gEventInclude[60], -1);
  EXPECT_EQ(s.gEventInclude[61], -1);
}

TEST_F(EventIncludeTest, RangePastTheEndIsRefused) {
  auto& s = S();
  form->HScroll1->setValue(98);
  auto* d = new EventInclude();
  d->setIncludeFilePath(QStringLiteral(".\\sub\\src.evd"));
  d->txtEventStart->setText("1");
  // From 98, three events would need 98 to 100, but the last ID is 99. The end goes back to the
  // start value 1, not to 2, which would just fit.
  d->txtEventEnd->setText("3");
  d->cmdApply_Click();
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("現在のイベント総数を超える設定はできません。")});
  EXPECT_EQ(d->txtEventEnd->text(), QStringLiteral("1"));
  EXPECT_TRUE(d->isLoaded());
  EXPECT_EQ(s.gEventKind[98], 0);
  // An end past the source's list is pulled back to its last event.
  d->txtEventEnd->setText("99");
  EXPECT_EQ(d->txtEventEnd->text(), QStringLiteral("5"));
  d->closeByCode();
}

}  // namespace
}  // namespace editor::events
