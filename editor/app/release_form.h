// The release builder's window: the author picks (or creates) an output
// folder, then builds a release there or deletes an earlier one. The work
// itself is editor/shell/release_builder.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "editor/kit/forms_kit.h"

namespace editor::app {

class ReleaseFrm : public kit::VbForm {
  Q_OBJECT
 public:
  explicit ReleaseFrm(QWidget* parent = nullptr);

  // The load: both actions off, the lists on the work folder, centred on
  // the screen.
  void load();
  // The output folder (Dir1's path without a trailing separator).
  QString outputFolder() const { return output_; }

  QComboBox* Drive1;
  kit::DirListBox* Dir1;
  QCheckBox* Check1;      // 暗号化: the release forms of pictures, texts, sounds
  QPushButton* Command1;  // Release
  QPushButton* Command3;  // 削除
  kit::VbTextBox* Text1;       // name of a folder to create
  QPushButton* Command2;  // 作成

 private:
  void onDriveChanged();
  void onDirChanged();
  // "Release" and "削除" only for a folder the builder accepts.
  void updateActions();
  void onNameChanged();
  void onCreate();
  void onRelease();
  void onDelete();

  QString output_;
};

// Adds "ReleaseFrm" to the tool bar's window openers.
void RegisterReleaseWindow();

}  // namespace editor::app
