// Shared set-up of the editor window tests: a fresh project state, an editor
// folder with the script tables, a work folder, and a service that records
// boxes, answers dialogs from queues and records started programs.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "editor/kit/services.h"
#include "editor/kit/window_registry.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "host/core/msgbox.h"
#include "tests/support/fixtures.h"

namespace apptest {

struct Box {
  QString text;
  uint32_t type = 0;
};

struct Started {
  QString program;
  QStringList args;
  QString workFolder;
};

class FakeServices : public editor::kit::EditorServices {
 public:
  int messageBox(const QString& text, const QString&, uint32_t type) override {
    boxes.push_back({text, type});
    if (!answers.empty()) {
      const int a = answers.front();
      answers.pop_front();
      return a;
    }
    return host::DefaultMessageBoxAnswer(type);
  }
  std::optional<QString> openFile(const editor::kit::FileDialogRequest& r, QWidget*) override {
    fileRequests.push_back(r);
    return Take(files);
  }
  std::optional<QString> chooseFont(QWidget*) override { return Take(fonts); }
  bool openHelp(const QString& page) override {
    helpPages << page;
    return false;
  }
  bool startProgram(const QString& program, const QStringList& args, const QString& work) override {
    started.push_back({program, args, work});
    return true;
  }
  bool openFolder(const QString& path) override {
    folders << path;
    return true;
  }
  void setClipboardText(const QString& t) override { clipboard = t; }
  QString clipboardText() override { return clipboard; }
  void endProgram() override { ++ends; }

  // Texts of the boxes shown so far, cleared.
  QStringList takeBoxes() {
    QStringList t;
    for (const auto& b : boxes) t << b.text;
    boxes.clear();
    return t;
  }

  std::vector<Box> boxes;
  // The next queued answer; a name is read only when there is one (copying
  // an empty optional<QString> makes GCC 12 warn of an uninitialized read).
  static std::optional<QString> Take(std::deque<std::optional<QString>>& queue) {
    if (queue.empty()) return std::nullopt;
    std::optional<QString> next;
    if (queue.front()) next.emplace(std::move(*queue.front()));
    queue.pop_front();
    return next;
  }

  std::deque<int> answers;
  std::deque<std::optional<QString>> files;
  std::vector<editor::kit::FileDialogRequest> fileRequests;
  std::deque<std::optional<QString>> fonts;
  QStringList helpPages, folders;
  std::vector<Started> started;
  QString clipboard;
  int ends = 0;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals(1024 * 15, 768 * 15);
    editor::SetProjectDefaults();
    editor::ResetKindCounters();
    editor::kit::SetServices(&services);
    cwd = QDir::currentPath();
    appFolder = app.path();
    work = workDir.path();
    auto& s = editor::State();
    s.gAppFolder = appFolder;
    s.gWorkFolder = work;
  }
  void TearDown() override {
    // OK in the chooser and the test runs enter the work folder.
    QDir::setCurrent(cwd);
    editor::kit::SetServices(nullptr);
    editor::ResetUi();
  }

  // The shipped script tables in the editor folder.
  void CopyTables() {
    for (const char* f : {"func.csv", "val.csv"}) {
      const auto bytes = velktest::ReadFile(std::string(VELK_DATA_DIR) + "/" + f);
      velktest::WriteFile(appFolder + "/" + f, bytes);
    }
  }

  editor::EditorState& S() { return editor::State(); }

  FakeServices services;
  velktest::TempDir app, workDir;
  std::string appFolder, work;
  QString cwd;
};

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// A stand-in for the event file window or the map editor in the shared save:
// counts its saves and answers with `result`.
class SavingForm : public editor::kit::VbForm, public editor::kit::SavingWindow {
 public:
  // Registers as the window that writes `file`, as the real windows do.
  SavingForm(editor::kit::SavedFile file, const QString& name) : VbForm(name) {
    editor::kit::RegisterSavingWindow(file, this, this);
  }
  ~SavingForm() override { editor::kit::UnregisterSavingWindow(this); }
  bool saveFile() override {
    ++saves;
    return result;
  }
  bool result = true;
  int saves = 0;
};

}  // namespace apptest
