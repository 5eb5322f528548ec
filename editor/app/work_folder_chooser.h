// The work-folder chooser: proposes the last work folder, lets the author
// pick, create or drop a folder, and on OK makes it the work folder and goes
// on to the scene chooser.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "editor/kit/forms_kit.h"
#include "editor/kit/window_registry.h"

namespace editor::app {

class Form3 : public kit::VbForm {
  Q_OBJECT
 public:
  Form3(kit::ToolBarForm* toolBar, const QString& commandLine);

  // The load: hides the tool bar, reads the settings, selects the proposed
  // folder, applies the command line; then shows the window.
  void open();
  // The drop rule (a dropped name or the command line).
  void applyDroppedName(QString name);
  // The folder the list shows (without a trailing separator).
  QString selectedFolder() const { return selected_; }

  QComboBox* Drive1;
  kit::DirListBox* Dir1;
  QPushButton* Command1;  // ＯＫ
  kit::VbTextBox* Text1;       // name of a folder to create
  QPushButton* Command2;  // 作成
  QLabel* Label1;         // banner
  QLabel* Picture1;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool queryUnload(bool byUser) override;
  void unloaded(bool byUser) override;

 private:
  // The tool bar's height in twips, the map editor's default top.
  int16_t ToolBarHeightTwips() const;
  void onDirChanged();
  void onDriveChanged();
  void onNewFolderRule();
  void onCreate();
  void onOk();
  bool selectFolder(const QString& folder);

  QPointer<kit::ToolBarForm> toolBar_;
  QString commandLine_;
  QString selected_;
};

// The placeholder of the new-folder box.
QString NewFolderPlaceholder();
// The drive box and folder list a folder chooser picks with, made on `form`;
// there is one file-system root here.
void MakeFolderPicker(QWidget* form, QComboBox*& drive, kit::DirListBox*& dir);
// A folder list's path without its trailing separators ("/" stays).
QString WithoutTrailingSeparator(QString path);
// Whether a typed folder name can be created here (not blank, no character
// that paths or stored Windows paths cannot hold).
bool IsValidFolderName(const QString& name);

}  // namespace editor::app
