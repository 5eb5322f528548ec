// The include event editor: makes the current event an include of a range
// of another event file of the game, or copies that range in.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "editor/kit/forms_kit.h"

namespace editor::events {

class EventInclude : public editor::kit::VbForm {
  Q_OBJECT
 public:
  explicit EventInclude(QWidget* parent = nullptr);

  void cmdSelectEvd_Click();
  void cmdApply_Click();
  // Sets the source path (stored form), which reloads the lists.
  void setIncludeFilePath(const QString& storedPath);

  QLabel* lblIncludeFilePath;
  QPushButton* cmdSelectEvd;
  editor::kit::VbTextBox *txtEventStart, *txtEventEnd;
  QComboBox *cmbStartEvent, *cmbEndEvent;
  QLabel *lblEventNum, *Label6, *Label7;
  QCheckBox* chkEventOverwrite;
  QPushButton* cmdApply;

 protected:
  bool formKeyDown(int keyCode, int shift) override;

 private:
  void startChanged();
  void endChanged();
  void clampBox(editor::kit::VbTextBox* box, QComboBox* list);
  void UpdateIncludeCount();
};

}  // namespace editor::events
