#include "editor/kit/forms_kit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "editor/kit/form_layout.h"
#include "host/core/files.h"
#include "host/core/paths.h"

namespace editor::kit {

namespace {
std::vector<VbForm*>& Registry() {
  static std::vector<VbForm*> forms;
  return forms;
}
}  // namespace

int VbShiftMask(Qt::KeyboardModifiers m) {
  int s = 0;
  if (m & Qt::ShiftModifier) s |= kShiftMask;
  if (m & Qt::ControlModifier) s |= kCtrlMask;
  if (m & Qt::AltModifier) s |= kAltMask;
  return s;
}

int VbKeyCode(const QKeyEvent& e) {
  const int k = e.key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + (k - Qt::Key_F1);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 0x41 + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return 0x30 + (k - Qt::Key_0);
  switch (k) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

// ---- forms

VbForm::VbForm(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(name);
  Registry().push_back(this);
  qApp->installEventFilter(this);
}

VbForm::~VbForm() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

bool VbForm::closeByCode() {
  closingByCode_ = true;
  const bool closed = close();
  closingByCode_ = false;
  return closed;
}

void VbForm::discard() {
  if (!loaded_) return;
  loaded_ = false;
  discarded();
  close();
}

void VbForm::closeEvent(QCloseEvent* e) {
  const bool byUser = !closingByCode_;
  if (!loaded_) {
    e->accept();
    return;
  }
  if (!queryUnload(byUser)) {
    e->ignore();
    return;
  }
  e->accept();
  loaded_ = false;
  unloaded(byUser);
}

bool VbForm::eventFilter(QObject* watched, QEvent* e) {
  // Every window's captions are narrowed to their controls once it is laid
  // out, and again when a caption set later no longer fits (a control whose
  // text changes asks its parent to lay out again).
  if (watched == this && e->type() == QEvent::Show) FitCaptions(this);
  if (e->type() == QEvent::LayoutRequest && isVisible()) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && (w == this || w->window() == this)) FitCaptions(w);
  }
  if (e->type() == QEvent::KeyRelease) lastKey_ = {};
  if (e->type() != QEvent::KeyPress || !keyPreview_ || !loaded_) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  // Only keys meant for a control of this form, and once: a key a control
  // ignores travels up to its parents, which must not see it again.
  if (!w || w == this || w->window() != this) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  const KeySeen seen{e, k->key(), int(k->modifiers()), k->timestamp(), k->isAutoRepeat()};
  if (seen == lastKey_ && lastTarget_ && (w == lastTarget_ || w->isAncestorOf(lastTarget_))) return false;
  lastKey_ = seen;
  lastTarget_ = w;
  return formKeyDown(VbKeyCode(*k), VbShiftMask(k->modifiers()));
}

void VbForm::keyPressEvent(QKeyEvent* e) {
  // Keys that reach the form itself (a control's key seen by the preview
  // already is not handled twice), and those its controls left alone: Enter
  // and Esc work as in a dialog, but Esc is no close request of its own.
  const bool seen = keyPreview_ && e == lastKey_.event && e->key() == lastKey_.key;
  if (loaded_ && !seen && formKeyDown(VbKeyCode(*e), VbShiftMask(e->modifiers()))) return;
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain && loaded_ && pressDefaultButton()) return;
  if (e->key() == Qt::Key_Escape) {
    if (plain && loaded_ && cancel_ && cancel_->window() == this && cancel_->isEnabled() && cancel_->isVisibleTo(this))
      cancel_->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool VbForm::pressDefaultButton() {
  auto usable = [this](QPushButton* b) { return b && b->window() == this && b->isEnabled() && b->isVisibleTo(this); };
  // Enter reaches the form when the focused control has no use for it; a
  // command button with the focus is pressed itself.
  auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
  if (!usable(button)) {
    button = nullptr;
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b->isDefault() && b->window() == this) {
        button = b;
        break;
      }
  }
  if (!usable(button)) return false;
  button->click();
  return true;
}

VbForm* FindForm(const QString& name) {
  for (VbForm* f : Registry())
    if (f->isLoaded() && f->objectName() == name) return f;
  return nullptr;
}

bool IsFormLoaded(const QString& name) { return FindForm(name) != nullptr; }

// ---- text box

VbTextBox::VbTextBox(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textEdited, this, &VbTextBox::onEdited);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!isModified() || limit_ == 0) accepted_ = t;
  });
}

void VbTextBox::onEdited(const QString& text) {
  if (limit_ > 0 && text.size() > limit_ && text.size() > accepted_.size()) {
    // Typing or pasting past the limit keeps what was there.
    const int pos = std::min<int>(cursorPosition(), int(accepted_.size()));
    setText(accepted_);
    setCursorPosition(pos);
    return;
  }
  accepted_ = text;
}

void VbTextBox::keyPressEvent(QKeyEvent* e) {
  if (limit_ > 0 && !e->text().isEmpty() && e->text()[0].isPrint() &&
      text().size() - selectedText().size() >= limit_)
    return;
  QLineEdit::keyPressEvent(e);
}

void VbTextBox::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  emit gotFocus();
}

void VbTextBox::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  emit lostFocus();
}

void VbComboBox::showPopup() {
  emit dropDown();
  QComboBox::showPopup();
}

// ---- folder list

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
  // Drops arrive at the list's viewport.
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    setPath(item->data(Qt::UserRole).toString());
  });
}

bool DirListBox::setPath(const QString& path) {
  if (path.isEmpty() || !host::IsFolder(path.toStdString())) return false;
  path_ = QString::fromStdString(host::AbsolutePath(path.toStdString()));
  refresh();
  emit changed();
  return true;
}

void DirListBox::refresh() {
  clear();
  if (path_.isEmpty()) return;
  // The chain from the root down, indented, then the sub-folders.
  QStringList chain;
  for (QString p = path_;;) {
    chain.prepend(p);
    if (p == u'/') break;
    const qsizetype slash = p.lastIndexOf(u'/');
    p = slash > 0 ? p.left(slash) : QStringLiteral("/");
  }
  int depth = 0;
  for (const QString& p : chain) {
    const QString name = p == "/" ? QStringLiteral("/") : p.mid(p.lastIndexOf(u'/') + 1);
    auto* item = new QListWidgetItem(QString(depth * 2, u' ') + name, this);
    item->setData(Qt::UserRole, p);
    ++depth;
  }
  // Hidden folders are left out; the rest in name order, ignoring case.
  QStringList subs;
  for (const std::string& name : host::FoldersInFolder(path_.toStdString()))
    if (name.front() != '.') subs << QString::fromStdString(name);
  std::stable_sort(subs.begin(), subs.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  const QString prefix = path_ == u'/' ? path_ : path_ + u'/';
  for (const QString& sub : subs) {
    auto* item = new QListWidgetItem(QString(depth * 2, u' ') + sub, this);
    item->setData(Qt::UserRole, prefix + sub);
  }
  setCurrentRow(int(chain.size()) - 1);
}

void DirListBox::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void DirListBox::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void DirListBox::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  e->acceptProposedAction();
  if (!paths.isEmpty()) emit filesDropped(paths);
}

}  // namespace editor::kit
