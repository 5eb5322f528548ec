// Every editor window, opened on the sample game: each caption is shown
// whole at its control's font, and each window fits a 1024 x 768 screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <map>

#include "editor/app/form_layout.h"
#include "examples/sample_game.h"
#include "tests/editor/windows/window_tour.h"
#include "tests/support/fixtures.h"

namespace {

struct WindowFacts {
  QSize size;
  QStringList clipped;  // "objectName: caption"
};

std::map<QString, WindowFacts> Facts() {
  static std::map<QString, WindowFacts> facts;
  static QStringList missing;
  static bool toured = false;
  if (!toured) {
    toured = true;
    velktest::TempDir work;
    sample::MakeSampleGame(work.path());
    missing = windowtour::Tour(VELK_DATA_DIR, QString::fromStdString(work.path()), [](const QString& name, QWidget* w) {
      WindowFacts f;
      f.size = w->frameGeometry().size();
      for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w) || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c))) continue;
        const QRect inWindow(c->mapTo(w, QPoint(0, 0)), c->size());
        if (!editor::app::CaptionFits(c) || inWindow.right() >= w->width()) {
          const QString text = qobject_cast<QLabel*>(c) ? qobject_cast<QLabel*>(c)->text()
                                                         : qobject_cast<QAbstractButton*>(c)->text();
          f.clipped << c->objectName() + ": " + text;
        }
      }
      facts[name] = f;
    });
    EXPECT_TRUE(missing.isEmpty()) << "windows that did not open: " << missing.join(", ").toStdString();
  }
  return facts;
}

const char* const kWindows[] = {"Form1",          "Form2",        "Form3",       "Form7",      "Form8",
                                "EventList",      "Character",    "CharPosSet",  "CharValInit", "EventPathData",
                                "EventArrayData", "EventInclude", "EventAnimData", "EventScriptData",
                                "ScriptSupport",  "TextViewer",   "SoundMusic",  "CharPaint",  "MapChipPaint",
                                "EventParticle",  "EventPut",     "Form4",       "Form5",      "Form6",
                                "ReleaseFrm"};

class EveryWindow : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryWindow, OpensFitsTheScreenAndShowsEveryCaptionWhole) {
  const auto facts = Facts();
  auto it = facts.find(QString::fromLatin1(GetParam()));
  ASSERT_NE(it, facts.end()) << GetParam() << " was not opened";
  EXPECT_LE(it->second.size.width(), 1024);
  EXPECT_LE(it->second.size.height(), 768);
  EXPECT_TRUE(it->second.clipped.isEmpty()) << "clipped captions: " << it->second.clipped.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Editor, EveryWindow, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param); });

// One application for the program, with the editor's default face.
class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_editor_windows";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    editor::app::UseFormFontForApplication();
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

const auto* const kQtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
