#include "editor/kit/form_helpers.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "editor/kit/services.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/number_rules.h"
#include "host/core/sjis.h"

namespace editor::kit {

int32_t KeepInside(int32_t pos, int32_t extent, int32_t desktop) {
  if (pos + extent > desktop) {
    pos = desktop - extent;
    if (pos < 0) pos = 0;
  }
  return pos;
}

namespace {

// Places the window's frame at `wanted`, pulled in past the far edges.
void KeepInsideFrom(QWidget* form, QPoint wanted) {
  const auto& s = State();
  const QRect g = form->frameGeometry();
  const int32_t top = KeepInside(wanted.y() * kTwipsPerPixel, g.height() * kTwipsPerPixel, s.gDesktopHeight);
  const int32_t left = KeepInside(wanted.x() * kTwipsPerPixel, g.width() * kTwipsPerPixel, s.gDesktopWidth);
  const QPoint want(left / kTwipsPerPixel, top / kTwipsPerPixel);
  if (want != g.topLeft()) form->move(form->pos() + (want - g.topLeft()));
}

// A window's load handler places it before the window has its final size:
// the load may still resize it, its layout settles when it is shown and the
// platform adds the frames then, its own and those of the window it docks
// to. The rule runs again from the place the load asked for (recomputed
// from the anchor's frame when it docks) on each of those, until the window
// is first painted.
class KeepOnScreenUntilPainted : public QObject {
 public:
  static constexpr char kName[] = "KeepOnScreenUntilPainted";
  explicit KeepOnScreenUntilPainted(QWidget* form) : QObject(form) {
    setObjectName(kName);
    form->installEventFilter(this);
  }
  QPoint wanted;
  QPointer<QWidget> anchor;
  DockSide side = DockSide::kBelow;

  void apply(QWidget* form) {
    if (anchor) {
      const QRect a = anchor->frameGeometry();
      wanted = side == DockSide::kBelow ? QPoint(a.left(), a.bottom() + 1) : QPoint(a.right() + 1, a.top());
    }
    KeepInsideFrom(form, wanted);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* form = static_cast<QWidget*>(watched);
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::Resize:
        apply(form);
        break;
      case QEvent::Paint:
        apply(form);
        form->removeEventFilter(this);
        deleteLater();
        break;
      default: break;
    }
    return false;
  }
};

KeepOnScreenUntilPainted* Keeper(QWidget* form) {
  form->ensurePolished();
  if (QLayout* l = form->layout()) l->activate();
  auto* keep = static_cast<KeepOnScreenUntilPainted*>(
      form->findChild<QObject*>(KeepOnScreenUntilPainted::kName, Qt::FindDirectChildrenOnly));
  return keep ? keep : new KeepOnScreenUntilPainted(form);
}

}  // namespace

void KeepFormOnScreen(QWidget* form) {
  if (!form) return;
  auto* keep = Keeper(form);
  keep->anchor = nullptr;
  keep->wanted = form->frameGeometry().topLeft();
  keep->apply(form);
}

void DockFormOnScreen(QWidget* form, QWidget* anchor, DockSide side) {
  if (!form) return;
  if (!anchor) {
    KeepFormOnScreen(form);
    return;
  }
  auto* keep = Keeper(form);
  keep->anchor = anchor;
  keep->side = side;
  keep->apply(form);
}

void MoveFormOnScreen(QWidget* form, QPoint frameTopLeft) {
  if (!form) return;
  // A window shown and painted is moved once; one still settling keeps the
  // new place through its frames and final size.
  auto* keep = static_cast<KeepOnScreenUntilPainted*>(
      form->findChild<QObject*>(KeepOnScreenUntilPainted::kName, Qt::FindDirectChildrenOnly));
  if (!keep && form->isVisible()) {
    KeepInsideFrom(form, frameTopLeft);
    return;
  }
  keep = Keeper(form);
  keep->anchor = nullptr;
  keep->wanted = frameTopLeft;
  keep->apply(form);
}

namespace {

QRect CentreArea(QWidget* owner, QWidget* form) {
  if (owner) return owner->frameGeometry();
  QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

void CentreNow(QWidget* form, QWidget* owner) {
  const QRect area = CentreArea(owner, form);
  if (area.isEmpty()) return;
  const QRect f = form->frameGeometry();
  const QPoint topLeft(area.left() + (area.width() - f.width()) / 2, area.top() + (area.height() - f.height()) / 2);
  form->move(form->pos() + (topLeft - f.topLeft()));
}

// Centres the window again when it is shown and framed, until it is first painted.
class CentreWhenShown : public QObject {
 public:
  CentreWhenShown(QWidget* form, QWidget* owner) : QObject(form), owner_(owner), onScreen_(!owner) {
    form->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::Paint) {
      auto* form = static_cast<QWidget*>(watched);
      if (owner_ || onScreen_) CentreNow(form, owner_);
      if (e->type() == QEvent::Paint) {
        form->removeEventFilter(this);
        deleteLater();
      }
    }
    return false;
  }

 private:
  QPointer<QWidget> owner_;
  bool onScreen_;
};

}  // namespace

void CentreForm(QWidget* form, QWidget* owner) {
  if (!form) return;
  form->ensurePolished();
  if (QLayout* l = form->layout()) l->activate();
  CentreNow(form, owner);
  if (!form->isVisible()) new CentreWhenShown(form, owner);
}

void SetControlArrayText(std::span<QLineEdit* const> controls, const QString& text) {
  for (QLineEdit* c : controls)
    if (c) c->setText(text);
}

void SetControlArrayTextByColor(std::span<QLineEdit* const> controls, const QString& text1,
                                const QString& text2) {
  for (QLineEdit* c : controls) {
    if (!c) continue;
    const QColor fore = c->palette().color(QPalette::Text);
    c->setText(fore == QColor(0, 192, 192) ? text2 : text1);
  }
}

std::string CutAtNul(std::string_view text) {
  const size_t nul = text.find('\0');
  return std::string(nul == std::string_view::npos ? text : text.substr(0, nul));
}

QString CutAtNul(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}

void FocusAndSelectAll(QLineEdit* box) {
  if (!box) return;
  box->setFocus();
  box->setSelection(0, int(box->text().size()));
}

void SelectAllText(QLineEdit* box) {
  if (box) box->setSelection(0, int(box->text().size()));
}

void StringToByteArray(const QString& text, std::span<uint8_t> bytes, uint8_t fill) {
  std::fill(bytes.begin(), bytes.end(), fill);
  const std::string sjis = ToSjis(text);
  std::copy_n(sjis.begin(), std::min(bytes.size(), sjis.size()), bytes.begin());
}

int32_t AnsiByteLength(const QString& text) { return int32_t(ToSjis(text).size()); }

QString LeftAnsiBytes(const QString& text, int32_t n) {
  const std::string sjis = ToSjis(text);
  if (n <= 0) return QString();
  size_t end = 0;
  while (end < sjis.size()) {
    const size_t len = host::IsDBCSLeadByte(uint8_t(sjis[end])) && end + 1 < sjis.size() ? 2 : 1;
    if (end + len > size_t(n)) break;
    end += len;
  }
  return FromSjis(sjis.substr(0, end));
}

}  // namespace editor::kit
