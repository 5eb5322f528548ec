// The script data window: 50 lines of a function box and four argument
// boxes, the three pickers laid over them, the help boxes and the memo
// panel. The lines, lists and memo live in ScriptEditor; this form shows
// them and runs the boxes' typing, focus, click and drag rules.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <functional>
#include <string>

#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/forms_kit.h"
#include "editor/script/script_editor.h"

namespace editor::script {

// A text box that reports its keys and mouse presses and moves to the form
// before handling them (X in twips from the box's left edge).
class ScriptBox : public kit::VbTextBox {
  Q_OBJECT
 public:
  using kit::VbTextBox::VbTextBox;
 signals:
  void keyDown(int keyCode, int shift);
  // The typed character: its code (below 32 for control keys) and text.
  void keyPress(int code, const QString& text);
  void mouseDown(int button, double xTwips);
  void mouseMove(int buttons, double xTwips);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
};

// A read-only help box whose click reports the caret's character position.
class HelpBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  using QPlainTextEdit::QPlainTextEdit;
 signals:
  void clicked(int position);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class EventScriptData : public kit::VbForm {
  Q_OBJECT
 public:
  explicit EventScriptData(EditorState& state = State(), QWidget* parent = nullptr);
  ~EventScriptData() override;

  // The form's Load handler: fills the boxes from the current event.
  void load();
  ScriptEditor& editor() { return ed_; }

  // Mouse buttons as the handlers see them.
  static constexpr int kLeft = 1, kRight = 2, kMiddle = 4;

  // ---- handlers of the function boxes (line n)
  void Text3_Change(int n);
  void Text3_GotFocus(int n);
  void Text3_KeyDown(int n, int keyCode, int shift);
  void Text3_KeyPress(int n, int code, const std::string& typedSjis);
  void Text3_MouseDown(int n);
  // ---- handlers of the argument boxes (box i, line i / 4)
  void Text1_Change(int i);
  void Text1_GotFocus(int i);
  void Text1_LostFocus(int i);
  void Text1_KeyDown(int i, int keyCode, int shift);
  void Text1_KeyPress(int i, int code, const std::string& typedSjis);
  void Text1_MouseDown(int i, int button, double xTwips);
  void Text1_MouseMove(int i, int buttons, double xTwips);
  // ---- picker clicks
  void Combo1_Click();
  void Combo2_Click();
  void Combo3_Click();

  // Writes a box as code does: its change handler runs when the text
  // changes.
  void setFunctionText(int n, const std::string& sjis);
  void setArgText(int i, const std::string& sjis);

  // Label n in the line colour (the jump target shown).
  bool labelMarked(int n) const { return marked_[size_t(n)]; }

  std::array<QLabel*, kScriptLines> Label1{};
  std::array<ScriptBox*, kScriptLines> Text3{};
  std::array<ScriptBox*, kScriptLines * 4> Text1{};
  HelpBox* Text2 = nullptr;
  HelpBox* Text4 = nullptr;
  QPlainTextEdit* Text5 = nullptr;
  QPlainTextEdit* Text6 = nullptr;
  QComboBox* Combo1 = nullptr;
  QComboBox* Combo2 = nullptr;
  QComboBox* Combo3 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;  // the window's keys, at the bottom right
  QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7,
      *Command8, *Command9, *Command10, *Command11;

  // Window state of the box rules.
  int16_t nEventBox = -1;
  int16_t nMarkedLine = 0;
  std::string vFocusArgText;
  int32_t nDragX = 0;
  bool bDragging = false;
  std::string sDragText;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  // Presses on the line labels: copying lines (right marks the source).
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void render();
  void renderLine(int n);
  void runAction(const std::function<void()>& f);
  // A line operation (insert, delete, clear, keys), after which the function
  // list follows the current line.
  void lineAction(const std::function<void()>& f);
  // Selects an entry of a picker as code does: its click rule runs when
  // the selection changes.
  void selectCombo(QComboBox* combo, int index);
  void placeOver(QWidget* w, QWidget* box, int leftPx);
  void markLine(int i, bool zeroWhenOut);
  std::string eventLine(int i) const;
  std::string variableHelp(int slot) const;
  // Names whose first characters equal the prefix exactly, as stored.
  void listFunctionCandidates(const std::string& prefix);
  void listVariableCandidates(const std::string& prefix);
  void onOk();
  void onManual();
  void openNamed(const QString& name);
  ArgBox& arg(int i) { return ed_.lines[size_t(i / 4)].args[size_t(i % 4)]; }

  EditorState& s_;
  ScriptEditor ed_;
  kit::WindowEventEditorHost host_;
  bool mirroring_ = false;  // boxes written from the lines: no handlers
  std::array<bool, kScriptLines> marked_{};
};

// Registers the opener of "EventScriptData" (and of the windows it opens)
// in the tool bar's table; the event file window opens editors by name.
void RegisterScriptWindows();

}  // namespace editor::script
