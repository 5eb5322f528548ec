// The message text window: one message of the scene's message text file at
// a time, chosen by its ID, with the %-codes to insert and the save. The
// file and the message list are MessageTextEditor's.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "editor/kit/forms_kit.h"
#include "editor/script/forms/event_script_data.h"
#include "editor/script/message_text.h"

namespace editor::script {

class TextViewer : public kit::VbForm {
  Q_OBJECT
 public:
  explicit TextViewer(EditorState& state = State(), QWidget* parent = nullptr);
  ~TextViewer() override;

  // The Load handler; false when the window closed (the file could not be
  // read, or the scene has no message text).
  bool load();
  MessageTextEditor& editor() { return ed_; }

  // The ID box: shown over Label2 with the current ID, focused.
  void openIdBox();
  void Command1_Click();  // save
  void Command2_Click();  // insert the chosen code

  QLabel *Label1, *Label2, *Label3;
  ScriptBox* Text1;
  QScrollBar* HScroll1;
  QComboBox* Combo1;
  QPushButton *Command1, *Command2;
  QPlainTextEdit* RichTextBox1;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void render();

  MessageTextEditor ed_;
  bool mirroring_ = false;
};

}  // namespace editor::script
