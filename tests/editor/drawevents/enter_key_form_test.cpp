// Enter in the drawing-event editors and their dialogs, typed as the author
// types it: a command button reached with Tab takes Enter itself; with the
// focus anywhere else Enter presses OK.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "drawevents_fixture.h"
#include "editor/drawevents/character_form.h"
#include "editor/drawevents/paint_form.h"

namespace {

using namespace drawtest;
using editor::drawevents::CharPaint;
using editor::drawevents::CharPosSet;
using editor::drawevents::CharValInit;
using editor::drawevents::Character;
using editor::drawevents::MapChipPaint;
using editor::kit::VbForm;

// One open window: the window Enter goes to, its OK button and, for the
// dialogs, the character editor they belong to.
struct Opened {
  // Keeps the windows alive; the two pointers below do not own anything and are valid only as long
  // as this is. For a dialog it holds the character editor, not the dialog.
  std::unique_ptr<VbForm> owner;
  VbForm* window = nullptr;
  QPushButton* ok = nullptr;
};

// Opens the windows in a common form, so that one loop can drive the editors and their dialogs
// alike. The edited event is 25, from the base fixture.
class EnterKeyTest : public DrawEventsTest {
 protected:
  void SetUp() override {
    DrawEventsTest::SetUp();
    // A parent character at 20 for the relative position dialog.
    formats::EventDataBlock parent{};
    // Method 37 needs no picture, so this parent can be stored without a bitmap.
    parent.Set(CR::CellWidth, 32), parent.Set(CR::CellHeight, 32), parent.Set(CR::dDrawFn, 37);
    Store(20, 1, 400, parent);
  }

  static Opened OpenCharacter() {
    auto w = std::make_unique<Character>();
    w->load();
    Opened o;
    // The raw pointers are taken before the move below, which leaves w empty.
    o.ok = w->Command1;
    o.window = w.get();
    o.owner = std::move(w);
    return o;
  }
  // The OK button has a different name in each dialog, so the caller passes it as a pointer to
  // member.
  template <class Dialog>
  static Opened OpenDialog(QPushButton* Dialog::*ok) {
    auto w = std::make_unique<Character>();
    w->load();
    // From event 25, -5 leads to event 20, the parent stored in SetUp.
    w->Text1[19]->setText(QStringLiteral("-5"));  // a relative position
    auto* d = new Dialog(w.get(), w.get());
    Opened o;
    o.ok = d->*ok;
    o.window = d;
    o.owner = std::move(w);
    return o;
  }
  template <class Paint>
  static Opened OpenPaint(int16_t kind) {
    // The kind is a static member and not an argument, so it has to be set before the window is
    // built and loaded.
    CharPaint::gnCharPaintFuncID = kind;
    auto w = std::make_unique<Paint>();
    w->load();
    Opened o;
    o.ok = w->Command1;
    o.window = w.get();
    o.owner = std::move(w);
    return o;
  }

  // Shows the window as the active one, as the author has it.
  static void Activate(VbForm* w) {
    w->show();
    w->activateWindow();
    // Focus and key presses depend on the window being active, so this waits for it, running the
    // event loop meanwhile. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  // Presses Tab until `target` has the focus; false when Tab never reaches it.
  static bool TabTo(VbForm* w, QWidget* target) {
    // One step more than there are child widgets is enough for a full turn, so a button outside
    // the Tab order ends the loop with false and does not hang it.
    const auto stops = w->findChildren<QWidget*>().size() + 1;
    for (qsizetype k = 0; k < stops; ++k) {
      if (QApplication::focusWidget() == target) return true;
      // Tab goes to the widget that has the focus, as a typed key would, or to the window while
      // nothing has it yet.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
  }
  // The editors say themselves whether they committed. The dialogs are judged by being closed, so
  // for them this alone cannot tell OK from another way of closing.
  static bool Committed(VbForm* w) {
    if (auto* c = dynamic_cast<Character*>(w)) return c->committed();
    if (auto* p = dynamic_cast<editor::drawevents::PaintForm*>(w)) return p->committed();
    return !w->isLoaded();
  }
};

TEST_F(EnterKeyTest, AFocusedCommandButtonTakesEnterAndTheWindowStaysOpen) {
  // The preparation enters a value the button must change, which proves that its own action ran:
  // 40 is cleared to 0, and 7 becomes the screen centre, 640 / 2 = 320 or 480 / 2 = 240.
  struct Case {
    const char* what;
    std::function<Opened()> open;
    std::function<QPushButton*(VbForm*)> button;
    // Optional: sets up and checks what the button does.
    std::function<void(VbForm*)> before = nullptr, after = nullptr;
  } cases[] = {
      {"キャラクター: < X計算", OpenCharacter, [](VbForm* w) { return static_cast<Character*>(w)->Command2; }},
      {"キャラクター: < Y計算", OpenCharacter, [](VbForm* w) { return static_cast<Character*>(w)->Command8; }},
      // Opens the initial values dialog, which the author closes again.
      {"キャラクター: 変数初期値設定", OpenCharacter,
       [](VbForm* w) { return static_cast<Character*>(w)->Command11; },
       [](VbForm*) {
         // The button's key press does not return while the initial values dialog is open, so the
         // closing is queued beforehand and runs from the event loop once the dialog is up.
         QTimer::singleShot(0, [] {
           VbForm* d = editor::kit::FindForm(QStringLiteral("CharValInit"));
           ASSERT_TRUE(d);
           d->close();
         });
       }},
      {"初期値: 全設定クリア", [] { return OpenDialog<CharValInit>(&CharValInit::Command3); },
       [](VbForm* w) { return static_cast<CharValInit*>(w)->Command1; },
       [](VbForm* w) { static_cast<CharValInit*>(w)->Text1[1]->setText(QStringLiteral("40")); },
       [](VbForm* w) { EXPECT_EQ(static_cast<CharValInit*>(w)->Text1[1]->text(), QStringLiteral("0")); }},
      {"相対座標: ▲", [] { return OpenDialog<CharPosSet>(&CharPosSet::Command6); },
       [](VbForm* w) { return static_cast<CharPosSet*>(w)->Command1; }},
      {"キャラクター描画: 画面中央", [] { return OpenPaint<CharPaint>(11); },
       [](VbForm* w) { return static_cast<CharPaint*>(w)->Command2; },
       [](VbForm* w) { static_cast<CharPaint*>(w)->Text10->setText(QStringLiteral("7")); },
       [](VbForm* w) { EXPECT_EQ(static_cast<CharPaint*>(w)->Text10->text(), QStringLiteral("320")); }},
      {"マップ描画: 画面中央", [] { return OpenPaint<MapChipPaint>(12); },
       [](VbForm* w) { return static_cast<MapChipPaint*>(w)->Command2; },
       [](VbForm* w) { static_cast<MapChipPaint*>(w)->Text11->setText(QStringLiteral("7")); },
       [](VbForm* w) { EXPECT_EQ(static_cast<MapChipPaint*>(w)->Text11->text(), QStringLiteral("240")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted before opening, so a record added by opening the window would be noticed as well as
    // one added by the key.
    const size_t records = editor::State().gCharRecords.size();
    Opened o = c.open();
    QPushButton* button = c.button(o.window);
    ASSERT_TRUE(button->isEnabled());
    Activate(o.window);
    // Must come after Activate: waiting for activation runs the event loop, which would fire the
    // queued closing before the dialog exists.
    if (c.before) c.before(o.window);
    ASSERT_TRUE(TabTo(o.window, button));
    // The spies start after the Tab presses and so count only what Enter does.
    QSignalSpy pressed(button, &QPushButton::clicked), ok(o.ok, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key_Return);
    // Exactly one click on the focused button and none on OK; Enter must not reach both.
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(ok.count(), 0);
    EXPECT_TRUE(o.window->isLoaded());
    EXPECT_TRUE(o.window->isVisible());
    EXPECT_FALSE(Committed(o.window));
    EXPECT_EQ(editor::State().gCharRecords.size(), records);
    if (c.after) c.after(o.window);
  }
  // Event 25 still has no kind after every row, so none of the windows stored it.
  EXPECT_EQ(editor::State().gEventKind[25], 0);
}

// The opposite case: boxes, lists, a read-out and a check box do not use Enter themselves, so it
// has to reach OK, commit and close the window.
TEST_F(EnterKeyTest, EnterWithNoButtonFocusedPressesOk) {
  struct Case {
    const char* what;
    std::function<Opened()> open;
    std::function<QWidget*(VbForm*)> focus;  // nullptr: the window itself
  } cases[] = {
      {"キャラクター: a number box", OpenCharacter, [](VbForm* w) { return static_cast<Character*>(w)->Text1[0]; }},
      {"キャラクター: a list", OpenCharacter, [](VbForm* w) { return static_cast<Character*>(w)->Combo4; }},
      {"キャラクター: the draw method help", OpenCharacter,
       [](VbForm* w) { return static_cast<Character*>(w)->Text3; }},
      {"初期値: a value box", [] { return OpenDialog<CharValInit>(&CharValInit::Command3); },
       [](VbForm* w) { return static_cast<CharValInit*>(w)->Text1[1]; }},
      {"相対座標: the window", [] { return OpenDialog<CharPosSet>(&CharPosSet::Command6); },
       [](VbForm*) -> QWidget* { return nullptr; }},
      {"キャラクター描画: a number box", [] { return OpenPaint<CharPaint>(11); },
       [](VbForm* w) { return static_cast<CharPaint*>(w)->Text1[0]; }},
      {"キャラクター描画: a check box", [] { return OpenPaint<CharPaint>(13); },
       [](VbForm* w) { return static_cast<CharPaint*>(w)->Check1; }},
      {"マップ描画: a list", [] { return OpenPaint<MapChipPaint>(12); },
       [](VbForm* w) { return static_cast<MapChipPaint*>(w)->Combo2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole table, so a later row opens event 25 with whatever the earlier
    // rows committed.
    Opened o = c.open();
    Activate(o.window);
    QWidget* target = c.focus(o.window);
    if (target) {
      target->setFocus(Qt::TabFocusReason);
      // Confirms that the widget really took the focus; otherwise the row would test Enter on some
      // other widget.
      ASSERT_EQ(QApplication::focusWidget(), target);
    }
    QSignalSpy ok(o.ok, &QPushButton::clicked);
    // Without a target the key goes to the window itself, which must press OK too.
    QTest::keyClick(target ? target : o.window, Qt::Key_Return);
    EXPECT_EQ(ok.count(), 1);
    EXPECT_TRUE(Committed(o.window));
    // The form object still exists after closing, held through o, so it can be asked about its
    // state.
    EXPECT_FALSE(o.window->isLoaded());
  }
}

}  // namespace
