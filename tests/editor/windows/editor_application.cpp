// One QApplication for a test program that opens the editor's windows, with
// the editor's default face, as the editor sets it up.
#include <QApplication>
#include <gtest/gtest.h>

#include "editor/kit/form_layout.h"

namespace {

class EditorApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "velk_window_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    editor::kit::UseFormFontForApplication();
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

const auto* const kEditorApplication = ::testing::AddGlobalTestEnvironment(new EditorApplication);

}  // namespace
