// The desktop service's file dialog, driven as a person would answer it:
// the dialog's name box is filled and accepted from inside its own loop.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "editor/kit/services.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using editor::kit::DesktopServices;
using editor::kit::FileDialogRequest;

// Runs `answer` on the modal widget of type T once it is up.
template <typename T>
void WhenUp(std::function<void(T*)> answer) {
  QTimer::singleShot(0, [answer] {
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      answer(w);
      return;
    }
    WhenUp<T>(answer);
  });
}

class DesktopDialogTest : public apptest::AppTest {
 protected:
  std::optional<QString> Save(const QString& typed, QMessageBox::StandardButton createAnswer) {
    FileDialogRequest r;
    r.save = true;
    r.createPrompt = true;
    r.defaultSuffix = "evt";
    r.filter = QStringLiteral("イベントファイル (*.evt)|*.evt|");
    r.fileName = apptest::Q(work) + "/*.evt";
    WhenUp<QFileDialog>([this, typed, createAnswer](QFileDialog* d) {
      acceptMode = d->acceptMode();
      if (createAnswer != QMessageBox::NoButton)
        WhenUp<QMessageBox>([this, createAnswer](QMessageBox* box) {
          question = box->text();
          // A "No" returns to the file dialog, which is then cancelled.
          if (createAnswer == QMessageBox::No) WhenUp<QFileDialog>([](QFileDialog* again) { again->reject(); });
          box->button(createAnswer)->click();
        });
      d->selectFile(typed);
      QMetaObject::invokeMethod(d, "accept");
    });
    return desktop.openFile(r, nullptr);
  }

  DesktopServices desktop;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
  QString question;
};

TEST_F(DesktopDialogTest, ASaveDialogAddsTheSuffixAndAsksBeforeCreatingAFile) {
  const auto chosen = Save("stage2", QMessageBox::Yes);
  EXPECT_EQ(acceptMode, QFileDialog::AcceptSave);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, apptest::Q(work) + "/stage2.evt");
  EXPECT_TRUE(question.contains("stage2.evt"));

  EXPECT_FALSE(Save("stage3", QMessageBox::No));

  // An existing file is taken without a question (no overwrite question either).
  velktest::WriteFile(work + "/old.evt", "x");
  question.clear();
  const auto existing = Save("old.evt", QMessageBox::NoButton);
  ASSERT_TRUE(existing);
  EXPECT_EQ(*existing, apptest::Q(work) + "/old.evt");
  EXPECT_TRUE(question.isEmpty());
}

// Programs start with their arguments as given (no shell reads them) in the
// folder named, and a program or folder that is not there is a failure.
TEST_F(DesktopDialogTest, StartsProgramsWithTheirArgumentsInTheWorkFolder) {
  const QString out = apptest::Q(work) + "/args.txt";
  ASSERT_TRUE(desktop.startProgram("/bin/sh", {"-c", "pwd > args.txt; printf '%s|' \"$0\" >> args.txt", "a b;*"},
                                   apptest::Q(work)));
  std::string text;
  for (int i = 0; i < 500 && text.find('|') == std::string::npos; ++i) {
    QTest::qWait(10);
    const auto bytes = velktest::ReadFile(out.toStdString());
    text.assign(bytes.begin(), bytes.end());
  }
  EXPECT_EQ(text, work + "\na b;*|");
  EXPECT_FALSE(desktop.startProgram(apptest::Q(work) + "/no-such-program", {}, apptest::Q(work)));
  EXPECT_FALSE(desktop.startProgram("/bin/sh", {"-c", "true"}, apptest::Q(work) + "/no-such-folder"));
}

}  // namespace
