// The forms toolkit's behaviour the editor's windows rely on, in one place:
// - a form is a top-level window that knows whether code or the user closed
//   it, can see every key before its controls, and is found by name while it
//   is loaded;
// - Enter presses the focused command button, else the form's default
//   button (QPushButton::setDefault), as in a dialog; Esc presses the form's
//   cancel button when it has one and otherwise closes nothing (no form is a
//   QDialog);
// - a text box's length limit holds for typing only, never for text set by
//   code;
// - setting a value from code runs the control's change handler: Qt's
//   valueChanged/textChanged/toggled/currentIndexChanged signals fire for
//   code and user alike, so forms connect their handlers to those.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace editor::kit {

// Shift mask of key handlers: 1 Shift, 2 Ctrl, 4 Alt.
constexpr int kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;
// Key codes as the handlers see them (the virtual-key numbering).
constexpr int kKeyReturn = 0x0D, kKeyEscape = 0x1B, kKeyS = 0x53;
constexpr int kKeyF1 = 0x70, kKeyF5 = 0x74, kKeyF9 = 0x78, kKeyF10 = 0x79, kKeyF11 = 0x7A;

// The virtual-key code of a key event (0 for keys without one) and its mask.
int VbKeyCode(const QKeyEvent& e);
int VbShiftMask(Qt::KeyboardModifiers m);

class VbForm : public QWidget {
  Q_OBJECT
 public:
  // `name` is the form's name (objectName), by which IsFormLoaded finds it.
  explicit VbForm(const QString& name, QWidget* parent = nullptr);
  ~VbForm() override;

  // Closes the window as code does (the close handlers see byUser false).
  // Returns false when the form refused.
  bool closeByCode();
  bool isLoaded() const { return loaded_; }
  // Closes the window without asking or saving: no close handler runs.
  void discard();

  // The form sees every key of its controls first.
  void setKeyPreview(bool on) { keyPreview_ = on; }
  // The button Esc presses (none: Esc does nothing).
  void setCancelButton(QAbstractButton* button) { cancel_ = button; }

 protected:
  // Key down in the form or any of its controls (with key preview); true
  // stops the key there.
  virtual bool formKeyDown(int keyCode, int shift) { return false; }
  // Asked before closing; return false to stay open.
  virtual bool queryUnload(bool byUser) { return true; }
  // The form has closed.
  virtual void unloaded(bool byUser) {}
  // The form was closed by discard().
  virtual void discarded() {}

  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Enter's button: the focused command button, else the default one; false
  // when there is none to press.
  bool pressDefaultButton();

  bool loaded_ = true;
  bool keyPreview_ = false;
  QPointer<QAbstractButton> cancel_;
  bool closingByCode_ = false;
  // The key press last handed to formKeyDown: a key a control ignores
  // travels on to its parents as the same event.
  struct KeySeen {
    QEvent* event = nullptr;
    int key = 0, modifiers = 0;
    quint64 timestamp = 0;
    bool repeat = false;
    bool operator==(const KeySeen&) const = default;
  };
  KeySeen lastKey_;
  QPointer<QWidget> lastTarget_;
};

// The loaded form of that name (nullptr: none).
VbForm* FindForm(const QString& name);
bool IsFormLoaded(const QString& name);

// A text box whose maximum length limits what is typed or pasted only.
class VbTextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit VbTextBox(QWidget* parent = nullptr);
  void setTypingLimit(int chars) { limit_ = chars; }
  int typingLimit() const { return limit_; }

 signals:
  // The box got the focus.
  void gotFocus();
  void lostFocus();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void onEdited(const QString& text);
  int limit_ = 0;  // 0: none
  QString accepted_;
};

// A combo box that reports its list being opened.
class VbComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;
 signals:
  void dropDown();
};

// A folder list: the chain of folders down to the current one, then its
// sub-folders. A double click enters a folder; files and folders dropped on
// it are reported.
class DirListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit DirListBox(QWidget* parent = nullptr);
  // The current folder (absolute, without a trailing separator except "/").
  QString path() const { return path_; }
  // Moves to the folder; false (nothing changed) when it is not one.
  bool setPath(const QString& path);
  // Re-reads the sub-folders.
  void refresh();

 signals:
  void changed();
  void filesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  QString path_;
};

}  // namespace editor::kit
