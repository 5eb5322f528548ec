// The scene chooser and scene definition editor: the files each scene uses,
// the scene names and the game-wide settings of scene 0. Its OK brings the
// tool bar back with the chosen scene as the current scene.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <array>

#include "editor/kit/forms_kit.h"
#include "editor/kit/window_registry.h"

namespace editor::app {

class Form2 : public kit::VbForm {
  Q_OBJECT
 public:
  explicit Form2(kit::ToolBarForm* toolBar);

  // The opening: prepares the scene file (false: the editor has ended),
  // fills the controls and shows the window.
  bool open();

  // Public variables of the form.
  bool bInitFlg = false;
  bool bFlgChange = false;
  QString strStageFileName;
  int32_t nPrevScene = 0;
  int16_t nPrevIndex = 0;
  QString strPrevComment;

  QLabel* Label1;
  QScrollBar* HScroll1;
  kit::VbComboBox* Combo1;
  QPushButton* Command1;   // 保存
  QPushButton* Command3;   // ＯＫ
  QLabel* Label2;
  QPushButton* Command5;   // イベント
  QPushButton* Command9;   // BMP
  QPushButton* Command17;  // 3DT
  QPushButton* Command7;   // SND
  QPushButton* Command16;  // AUD
  QPushButton* Command6;   // MAP
  QPushButton* Command4;   // TXT
  QPushButton* Command18;  // Save
  QPushButton* Command19;  // Font
  QListWidget* List1;
  QPushButton* Command11;  // 削除
  QPushButton* Command8;   // up
  QPushButton* Command12;  // down
  QPushButton* Command20;  // BMP <-> 3DT
  QPushButton* Command13;  // コピー
  QLabel* Label3;
  QScrollBar* VScroll1;
  QLabel* Label5;
  kit::VbTextBox* Text1;        // title
  std::array<QRadioButton*, 6> Option1;
  kit::VbTextBox* Text2;        // width
  kit::VbTextBox* Text3;        // height
  QLabel* Label4;
  QComboBox* Combo2;       // start mode
  QCheckBox* Check2;       // full colour
  QCheckBox* Check3;       // 4096 angle steps
  QCheckBox* Check4;       // 3D only

  // Commands, as their buttons run them.
  void addFile(int32_t code);
  void addFont();
  void changeFile(int line);
  void removeLine();
  void moveLine(bool up);
  void togglePictureKind();
  void copyScene();
  bool save();
  void ok();

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool queryUnload(bool byUser) override;
  void unloaded(bool byUser) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool PrepareSceneFile();
  void RefreshSceneList(int32_t scene);
  void RefreshCurrentScene();
  void EnsureSceneNameSlots();
  void StoreGameSettings();
  bool writeSceneFiles();
  void onSceneChanged(int value);
  void onComboChange(const QString& text);
  void onComboClick(int index);
  void onComboDropDown();
  void onTitleChanged();
  void onSizeChanged(kit::VbTextBox* box);
  void selectLine(int line);
  int rowOfLine(int line) const;
  void setComboEntry(int index, const QString& text);
  void syncNamesToStore();

  QPointer<kit::ToolBarForm> toolBar_;
  bool closingAnswered_ = false;
  bool inSizeChange_ = false;
};

}  // namespace editor::app
