/*
 * Exercises the text box, form and folder list of the forms kit through real widgets and simulated
 * input. Two small forms act as probes: one overrides the form's hooks and logs what they receive,
 * the other logs which buttons were pressed. The tests send keys or close calls and then read
 * those logs together with the loaded state and the text shown. The folder list tests build a
 * temporary directory tree and compare each row's text, and the path stored under Qt::UserRole,
 * with what the tree should give.
 */
#include "editor/kit/forms_kit.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>

#include "tests/editor/kit/window_test_support.h"

namespace {

using namespace editor::kit;

// Logs what the form passes to its hooks, with two switches that set the hooks' answers. Every
// instance carries the name "Probe", the one IsFormLoaded is asked about, so one must be unloaded
// before the check on the next means anything.
class ProbeForm : public VbForm {
 public:
  ProbeForm() : VbForm("Probe") {
    box = new VbTextBox(this);
    // A layout built with a parent installs itself there, which is why layout() on the next line
    // returns it.
    new QVBoxLayout(this);
    layout()->addWidget(box);
  }
  VbTextBox* box;
  std::vector<std::pair<int, int>> keys;
  std::vector<bool> unloads;
  bool refuse = false;
  bool handleKeys = false;

 protected:
  // Returning true marks the key as handled and keeps it from the control that has the focus.
  bool formKeyDown(int key, int shift) override {
    keys.push_back({key, shift});
    return handleKeys;
  }
  // Returning false keeps the form open and loaded.
  bool queryUnload(bool) override { return !refuse; }
  void unloaded(bool byUser) override { unloads.push_back(byUser); }
};

TEST(TextBox, LimitHoldsForTypingNotForCode) {
  VbTextBox box;
  box.setTypingLimit(4);
  // Text set by code may exceed the limit: all six characters stay although the limit is 4.
  box.setText("123456");
  EXPECT_EQ(box.text(), "123456");
  box.setText("12");
  // Typing starts after "12", so "3" and "4" fill the box up to 4 characters, and "5" and "6" are
  // dropped.
  box.setCursorPosition(2);
  QTest::keyClicks(&box, "3456");
  EXPECT_EQ(box.text(), "1234");
}

TEST(Forms, CloseKnowsWhoClosedAndCanBeRefused) {
  ProbeForm f;
  f.show();
  EXPECT_TRUE(IsFormLoaded("Probe"));
  f.refuse = true;
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isLoaded());
  f.refuse = false;
  EXPECT_TRUE(f.closeByCode());
  // A single entry after two attempts shows that the refused close never reached unloaded().
  ASSERT_EQ(f.unloads.size(), 1u);
  EXPECT_FALSE(f.unloads[0]);
  EXPECT_FALSE(IsFormLoaded("Probe"));

  ProbeForm g;
  g.show();
  // A plain close() counts as the user's, so the log holds true, where closeByCode() gave false.
  g.close();
  ASSERT_EQ(g.unloads.size(), 1u);
  EXPECT_TRUE(g.unloads[0]);

  ProbeForm h;
  h.show();
  h.discard();  // no handler runs
  EXPECT_TRUE(h.unloads.empty());
  // Even without the handlers the form is taken off the list of loaded forms.
  EXPECT_FALSE(IsFormLoaded("Probe"));
}

TEST(Forms, EscapeClosesNothing) {
  ProbeForm f;
  f.show();
  // The key goes once to the form and once to its text box, as the two take different routes.
  QTest::keyClick(&f, Qt::Key_Escape);
  QTest::keyClick(f.box, Qt::Key_Escape);
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.isLoaded());
}

// Enter and Esc as in a dialog: a form of two buttons, one of them default,
// a cancel button and a text box.
class ButtonsForm : public VbForm {
 public:
  ButtonsForm() : VbForm("Buttons") {
    box = new VbTextBox(this);
    ok = new QPushButton("OK", this);
    other = new QPushButton("Other", this);
    cancel = new QPushButton("Cancel", this);
    auto* l = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(ok), static_cast<QWidget*>(other),
                       static_cast<QWidget*>(cancel)})
      l->addWidget(w);
    ok->setDefault(true);
    // Each button is captured by value; the loop variable is gone by the time a click arrives.
    for (QPushButton* b : {ok, other, cancel})
      connect(b, &QPushButton::clicked, this, [this, b] { pressed << b->text(); });
  }
  VbTextBox* box;
  QPushButton *ok, *other, *cancel;
  QStringList pressed;
};

TEST(Forms, EnterPressesTheDefaultOrFocusedButtonAndEscTheCancelButton) {
  ButtonsForm f;
  f.setKeyPreview(true);  // forms that see keys first still pass Enter on
  f.show();
  // Keyboard focus only takes effect in the active window, so this comes before setFocus().
  QApplication::setActiveWindow(&f);
  f.box->setFocus();
  QTest::keyClick(f.box, Qt::Key_Return);
  // The keypad's Enter always carries KeypadModifier, which must not count as a modifier the way
  // Ctrl does below.
  QTest::keyClick(f.box, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(f.pressed, (QStringList{"OK", "OK"}));
  // A focused command button takes Enter itself.
  f.pressed.clear();
  f.other->setFocus();
  QTest::keyClick(f.other, Qt::Key_Return);
  EXPECT_EQ(f.pressed, QStringList{"Other"});
  // With a modifier, or with the default button disabled, Enter presses nothing.
  f.pressed.clear();
  f.box->setFocus();
  QTest::keyClick(f.box, Qt::Key_Return, Qt::ControlModifier);
  f.ok->setEnabled(false);
  QTest::keyClick(f.box, Qt::Key_Return);
  EXPECT_TRUE(f.pressed.isEmpty());
  // Esc does nothing until the form names its cancel button.
  QTest::keyClick(f.box, Qt::Key_Escape);
  EXPECT_TRUE(f.pressed.isEmpty());
  // From here on Esc clicks this button, and the form stays loaded because the click handler only
  // logs.
  f.setCancelButton(f.cancel);
  QTest::keyClick(f.box, Qt::Key_Escape);
  EXPECT_EQ(f.pressed, QStringList{"Cancel"});
  EXPECT_TRUE(f.isLoaded());
}

TEST(Forms, KeyPreviewSeesEachKeyOnceBeforeTheControl) {
  ProbeForm f;
  f.setKeyPreview(true);
  f.show();
  QTest::keyClick(f.box, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
  // The modifier keys arrive as keys of their own first; F5 comes once.
  ASSERT_FALSE(f.keys.empty());
  // Ctrl and Shift add entries of their own, so the test counts the exact pair of key and mask
  // instead of the length of the log.
  EXPECT_EQ(std::count(f.keys.begin(), f.keys.end(), std::make_pair(kKeyF5, kShiftMask | kCtrlMask)), 1);
  // A key the form handles never reaches the control.
  f.handleKeys = true;
  QTest::keyClicks(f.box, "a");
  EXPECT_EQ(f.box->text(), "");
  f.handleKeys = false;
  QTest::keyClicks(f.box, "s");
  EXPECT_EQ(f.box->text(), "s");
  // A typed lower-case "s" is reported as the key's code, the same one a capital S has.
  EXPECT_EQ(f.keys.back().first, kKeyS);
}

TEST(Forms, KeyCodes) {
  // Letters and digits use their upper-case ASCII codes, S being 0x53 and 7 being 0x37. Function
  // keys count up from F1, so F11 is 0x70 + 10 = 0x7A.
  const std::pair<Qt::Key, int> keys[] = {{Qt::Key_F1, 0x70}, {Qt::Key_F11, 0x7A}, {Qt::Key_S, 0x53},
                                          {Qt::Key_7, 0x37}, {Qt::Key_Return, 0x0D}, {Qt::Key_Escape, 0x1B}};
  for (auto [k, code] : keys) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    EXPECT_EQ(VbKeyCode(e), code) << k;
  }
}

TEST(FolderList, ShowsChainAndSubFoldersAndRefusesFiles) {
  velktest::TempDir dir;
  velktest::WriteFile(dir / "sub/a.txt", "x");
  velktest::WriteFile(dir / "b.txt", "x");
  DirListBox list;
  // The spy has to be attached before setPath(), or the signal would be missed.
  QSignalSpy spy(&list, &DirListBox::changed);
  ASSERT_TRUE(list.setPath(QString::fromStdString(dir.path())));
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(list.path(), QString::fromStdString(dir.path()));
  EXPECT_FALSE(list.setPath(QString::fromStdString(dir / "b.txt")));
  // A refused path leaves the list where it was.
  EXPECT_EQ(list.path(), QString::fromStdString(dir.path()));
  // The last line is the sub-folder; a double click enters it.
  auto* last = list.item(list.count() - 1);
  EXPECT_EQ(last->text().trimmed(), "sub");
  // The signal is emitted by hand in place of a real double click.
  emit list.itemDoubleClicked(last);
  EXPECT_EQ(list.path(), QString::fromStdString(dir / "sub"));
}

TEST(FolderList, SubFoldersInNameOrderIgnoringCaseWithoutHiddenOnesOrFiles) {
  velktest::TempDir dir;
  for (const char* f : {"beta/x", "Alpha/x", "gamma/x", ".hidden/x", "Zeta.txt", "ファイル/x"})
    velktest::WriteFile(dir / f, "x");
  std::filesystem::create_directory_symlink(dir / "gamma", dir / "Delta");  // a link to a folder is one
  std::filesystem::create_symlink(dir / "gone", dir / "epsilon");           // a link to nothing is not
  DirListBox list;
  ASSERT_TRUE(list.setPath(QString::fromStdString(dir.path())));
  QStringList shown, targets;
  for (int i = 0; i < list.count(); ++i) {
    shown << list.item(i)->text();
    targets << list.item(i)->data(Qt::UserRole).toString();
  }
  // The chain from the root, each step indented two more, then the sub-folders.
  const QString path = QString::fromStdString(dir.path());
  const QStringList chain = path.split(u'/', Qt::SkipEmptyParts);
  // One row for the root, one for each folder in the path and five sub-folders. For a path /t/d
  // that is 1 + 2 + 5 = 8 rows; the hidden folder, the file and the dangling link add none.
  ASSERT_EQ(shown.size(), chain.size() + 1 + 5);
  EXPECT_EQ(shown[0], "/");
  EXPECT_EQ(targets[0], "/");
  for (int i = 0; i < chain.size(); ++i) {
    // Row 0 is the root, so chain folder i sits in row i + 1, indented by 2 * (i + 1) spaces.
    EXPECT_EQ(shown[i + 1], QString((i + 1) * 2, u' ') + chain[i]);
    EXPECT_EQ(targets[i + 1], u'/' + chain.mid(0, i + 1).join(u'/'));
  }
  const QString indent((chain.size() + 1) * 2, u' ');
  // Case is ignored in the order: "beta" would follow "Delta" if capitals sorted first.
  const QStringList subs{"Alpha", "beta", "Delta", "gamma", "ファイル"};
  for (int i = 0; i < subs.size(); ++i) {
    EXPECT_EQ(shown[chain.size() + 1 + i], indent + subs[i]);
    EXPECT_EQ(targets[chain.size() + 1 + i], path + u'/' + subs[i]);
  }
  EXPECT_EQ(list.currentRow(), chain.size());  // the folder itself
}

TEST(FolderList, PathsAreMadeAbsoluteAndCleanAndTheRootListsItsFolders) {
  velktest::TempDir dir;
  velktest::WriteFile(dir / "a/b/x", "x");
  DirListBox list;
  const QString path = QString::fromStdString(dir.path());
  // The double slash, the "." and the "b/.." all cancel out, leaving path + "/a".
  ASSERT_TRUE(list.setPath(path + "//a/./b/../"));
  EXPECT_EQ(list.path(), path + "/a");
  EXPECT_FALSE(list.setPath(QString()));
  EXPECT_FALSE(list.setPath(path + "/none"));
  EXPECT_EQ(list.path(), path + "/a");

  ASSERT_TRUE(list.setPath("/"));
  EXPECT_EQ(list.path(), "/");
  // The checks below read row 1, so the root must have at least one folder to show.
  ASSERT_GE(list.count(), 2);
  EXPECT_EQ(list.item(0)->text(), "/");
  EXPECT_EQ(list.currentRow(), 0);
  const QString first = list.item(1)->data(Qt::UserRole).toString();
  // Joining "/" and a name must not produce "//name", which a plain path + "/" + name would do at
  // the root.
  EXPECT_TRUE(first.startsWith(u'/') && !first.startsWith("//")) << first.toStdString();
  EXPECT_EQ(list.item(1)->text(), "  " + first.mid(1));
}

}  // namespace
