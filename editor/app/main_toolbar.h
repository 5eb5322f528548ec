// The main tool bar: the editor's first window. Its load runs the start-up
// (project reset, script tables, the work-folder chooser); it shows the work
// folder, starts test runs, opens the other windows, keeps the event windows
// docked around itself and hides them with itself.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "editor/kit/window_registry.h"
#include "editor/app/runtime_files.h"

namespace editor::app {

class Form2;
class Form3;

// The other windows (Form8, EventList, EventPut, Form4, Form5, EventPathData,
// ReleaseFrm) are opened through the kit's table of openers; the tool bar
// reports a window that has not registered.
class Form1 : public kit::ToolBarForm {
  Q_OBJECT
 public:
  // `appFolder` overrides the editor's folder (empty: the executable's);
  // `commandLine` is what the work-folder chooser is given.
  explicit Form1(const QString& appFolder = {}, const QString& commandLine = {});
  ~Form1() override;

  // The start-up; false when the editor ended on the way.
  bool load();

  // Enables "シーン選択" and "イベント編集" again after the event file window
  // has loaded.
  void CommandBack() override;
  QString workFolderText() const override;
  void lockSceneCommands() override;
  void focusEventEdit() override;
  void setPlacementEnabled(bool on) override;
  void setWorkFolderText(const QString& folder) override;
  void showSceneChooser() override;
  // Opens the work-folder chooser (not modal).
  void showFolderChooser();
  // Presses "実行", "D" or "P".
  void runTest(kit::TestRun run) override;
  void openPlacementView() override;
  // One docking tick (Timer1) and the minimise rule.
  void dockTick();

  Form2* sceneChooser() const;
  Form3* folderChooser() const;

  QPushButton* Command1;  // シーン選択
  QPushButton* Command2;  // マップ
  QPushButton* Command3;  // キャラ配置
  QPushButton* Command4;  // change the work folder
  QPushButton* Command5;  // イベント編集
  QPushButton* Command6;  // 実行
  QPushButton* Command7;  // Release
  QPushButton* Command8;  // ?
  QPushButton* Command9;  // open the work folder
  QPushButton* Command10; // D
  QPushButton* Command11; // P
  kit::VbTextBox* Text1;
  QLabel* Label1;
  QTimer* Timer1;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool queryUnload(bool byUser) override;
  void unloaded(bool byUser) override;
  void changeEvent(QEvent* e) override;

 private:
  void onText1Changed(const QString& text);
  void onSceneSelect();
  void onEventEdit();
  void onPlacement();
  void onMap();
  void onRelease();
  void onManual();
  void onOpenFolder();
  void onChangeWorkFolder();
  void closeEditWindows();
  void layOut();
  // Docks the event list, the event file window, the placement view and the
  // path editor around the tool bar again.
  void redock();
  kit::VbForm* openWindow(const QString& name, const QString& what);
  void applyMinimiseRule(bool minimised);

  QString appFolder_;
  QString commandLine_;
  QPointer<Form2> form2_;
  QPointer<Form3> form3_;
  int lastTop_ = 0, lastLeft_ = 0;  // twips, at the last tick
};

}  // namespace editor::app
