// The function input assistant: the categories of the function table, the
// functions of a category as option buttons on a scrolling sheet, and the
// chosen name written into the script window's current function box.
#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <string>
#include <vector>

#include "editor/kit/forms_kit.h"
#include "editor/shell/editor_state.h"

namespace editor::script {

class EventScriptData;

// Every distinct non-empty category name: the category-1 names in order of
// first appearance, then the category-2 names not among them.
std::vector<std::string> SupportCategories(const std::vector<ScriptFunctionDef>& table);
// An entry's caption: name, " 【", title, "】", then "　①".."　④" and each
// non-empty argument description (Shift-JIS).
std::string SupportEntryCaption(const ScriptFunctionDef& row);
// The rows listed for a category: those with it as category 1, then those
// with it as category 2 (a row with it in both is listed twice).
std::vector<size_t> SupportEntryRows(const std::vector<ScriptFunctionDef>& table,
                                     const std::string& category);

// An option button whose caption wraps within its height and which answers
// a click anywhere on it.
class WrapOption : public QRadioButton {
  Q_OBJECT
 public:
  using QRadioButton::QRadioButton;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class ScriptSupport : public kit::VbForm {
  Q_OBJECT
 public:
  // Pixel sizes of the entry sheet.
  static constexpr int kEntryTop = 8, kEntryLeft = 8, kEntryHeight = 65, kEntryWidth = 624;
  static constexpr int kViewHeight = 340;

  ScriptSupport(EventScriptData* target, EditorState& state = State(), QWidget* parent = nullptr);

  // The Load handler: the categories, the target line, the hidden entries.
  void load();
  // The Click handler of List1 for the selected category.
  void List1_Click();
  void VScroll1_Change();
  void Option1_Click(int index);
  void Option1_DblClick(int index);
  void Command1_Click();

  QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
  QListWidget* List1;
  QPushButton* Command1;
  QWidget* Picture2;  // the viewport
  QWidget* Picture1;  // the entry sheet
  std::vector<WrapOption*> Option1;
  QScrollBar* VScroll1;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  WrapOption* entry(size_t k);

  EditorState& s_;
  QPointer<EventScriptData> target_;
  QButtonGroup* group_;
};

}  // namespace editor::script
