#include "editor/kit/form_helpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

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

QRect WorkArea(const QWidget* form) {
  QScreen* screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  QRect area = screen ? screen->availableGeometry() : QRect();
  if (screen && area.isEmpty()) area = screen->geometry();
  // The project's desktop size, taken from the work area at start-up, rules
  // (tests set it to stand for screens of other sizes).
  const auto& s = State();
  if (s.gDesktopWidth > 0 && s.gDesktopHeight > 0)
    area.setSize({s.gDesktopWidth / kTwipsPerPixel, s.gDesktopHeight / kTwipsPerPixel});
  return area;
}

FreePlace FindFreePlace(QSize frame, QPoint wanted, const QRect& area, const Neighbours& n) {
  const BestPlace p = FindBestPlace(frame, wanted, area, n);
  return {p.topLeft, int(std::min<int64_t>(p.cost.controls, INT_MAX))};
}

int CoveredAt(QPoint frameTopLeft, QSize frame, const Neighbours& around) {
  return int(std::min<int64_t>(CostAt(frameTopLeft, frame, around).controls, INT_MAX));
}

namespace {

// What counts as a control another window must not cover: what the author
// clicks or types into.
bool IsControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool Owns(const QWidget* owner, const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (p == owner) return true;
  return false;
}

}  // namespace

namespace {

// The window's controls and title bar, relative to `origin`.
void AddControls(const QWidget* w, QPoint origin, std::vector<QRect>& out) {
  const QRect frame = w->frameGeometry();
  if (const int title = w->geometry().top() - frame.top(); title > 0)
    out.emplace_back(frame.left() - origin.x(), frame.top() - origin.y(), frame.width(), title);
  for (QWidget* c : w->findChildren<QWidget*>()) {
    if (c->window() != w || !IsControl(c) || !c->isVisibleTo(w) || c->width() <= 0 || c->height() <= 0) continue;
    bool inner = false;  // a list's own scroll bar counts as the list
    for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget())
      if (IsControl(p)) inner = true;
    if (inner) continue;
    const QRect r(c->mapToGlobal(QPoint(0, 0)) - origin, c->size());
    auto* view = qobject_cast<QAbstractItemView*>(c);
    if (!view) {
      out.push_back(r);
      continue;
    }
    // A list is rows over its whole area, filled or not: covering many of
    // them is worse than covering one.
    int row = view->model() && view->model()->rowCount() > 0 ? view->sizeHintForRow(0) : 0;
    if (row <= 0) row = view->fontMetrics().height() + 2;
    for (int y = r.top(); y <= r.bottom(); y += row) out.emplace_back(r.left(), y, r.width(), std::min(row, r.bottom() + 1 - y));
  }
}

}  // namespace

std::vector<QRect> ControlsOf(const QWidget* form) {
  std::vector<QRect> out;
  if (form) AddControls(form, form->frameGeometry().topLeft(), out);
  return out;
}

Surroundings WindowsAround(const QWidget* form, std::span<QWidget* const> moving) {
  Surroundings out;
  if (form) AddControls(form, form->frameGeometry().topLeft(), out.ownControls);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if ((type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) || !w->isVisible() || w->isMinimized() ||
        Owns(form, w))
      continue;
    if (std::any_of(moving.begin(), moving.end(), [w](QWidget* m) { return m && Owns(m, w); })) continue;
    out.frames.push_back(w->frameGeometry());
    // The title bar the author drags the window by counts as a control.
    AddControls(w, QPoint(0, 0), out.controls);
  }
  return out;
}

namespace {

std::map<std::string, QPoint>& Remembered() {
  static std::map<std::string, QPoint> places;
  return places;
}

QMargins FrameMargins(const QWidget* form) {
  const QRect f = form->frameGeometry(), g = form->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// Placed by its frame, a window tells the window manager so: a position
// asked for from outside (a pager, a script moving the frame) is then taken
// as the frame's, as for other programs, not as the client's (which put the
// title bar off the screen). Qt tells it for a window moved by its frame
// before it is created or after it is shown; a resize tells the opposite.
void TellPlacedByFrame(QWidget* form) {
  if (!form->isWindow() || !form->testAttribute(Qt::WA_WState_Created) || !form->isVisible()) return;
  if (QWindow* handle = form->windowHandle(); handle && handle->isVisible())
    handle->setFramePosition(form->frameGeometry().topLeft());
}

void MoveFrameTo(QWidget* form, QPoint topLeft) {
  const QRect g = form->frameGeometry();
  const bool moved = topLeft != g.topLeft();
  if (moved || (form->isWindow() && !form->testAttribute(Qt::WA_WState_Created)))
    form->move(form->pos() + (topLeft - g.topLeft()));
  if (moved) TellPlacedByFrame(form);
}

// Each window's placement: the last one asked for, made again while the
// window settles (its load may still resize it, the platform lays it out and
// the window manager frames it some time after it is shown, and the window
// it docks to is framed too), and where the author moved it when it closes.
class FormPlacer : public QObject {
 public:
  static constexpr char kName[] = "FormPlacer";
  // How long after it is shown a window waits for its frame (a busy window
  // manager takes its time).
  static constexpr int kSettleMs = 3000;

  explicit FormPlacer(QWidget* form) : QObject(form), form_(form) {
    setObjectName(kName);
    form->installEventFilter(this);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  }

  static FormPlacer* Of(QWidget* form) {
    form->ensurePolished();
    if (QLayout* l = form->layout()) l->activate();
    auto* p = static_cast<FormPlacer*>(form->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    return p ? p : new FormPlacer(form);
  }

  QPoint wanted;
  QPointer<QWidget> anchor;
  DockSide side = DockSide::kBelow;
  bool avoid = false;          // keep off the other windows' controls
  bool stayIfCrowded = false;  // where no place is free, stay
  bool fitHeight = false;
  bool keepOnly = false;       // only pulls the frame back inside from where it is
  std::vector<QPointer<QWidget>> moving;
  QPointer<QWidget> partner;  // kept clear of
  bool ownControlsClear = false;
  QSize companion;            // room kept at the right edge
  std::string key;             // remembers where the author moves the window
  // Where a docking plan put the window, for the place it belongs.
  std::optional<std::pair<QPoint, QRect>> dockedFor;

  // Placed by a docking plan that still settles: the plan was made with the
  // windows around it, and the frames read meanwhile may still be older
  // ones the window manager reports late, so no single window's docking
  // replaces it then.
  void holdPlan() { planHeld_ = settling_; }
  bool holdsPlan() const { return planHeld_ && settling_; }

  // The client height a fitted window was first docked with (-1: none).
  int designedHeight() const { return designedHeight_; }

  // Places the window now and again while it settles.
  void request() {
    planHeld_ = false;
    settling_ = true;
    shownAt_.invalidate();
    if (form_->isVisible()) startSettling();
    apply();
  }

  void apply() {
    if (applying_) return;
    applying_ = true;
    const QRect area = WorkArea(form_);
    QPoint base = keepOnly ? form_->frameGeometry().topLeft() : wanted;
    if (anchor) {
      const QRect a = anchor->frameGeometry();
      base = side == DockSide::kBelow ? QPoint(a.left(), a.bottom() + 1) : QPoint(a.right() + 1, a.top());
      lastAnchor_ = a;
    }
    // A window fitted to the room below its top: any height from its minimum
    // to the one it was first docked with.
    const int extra = form_->frameGeometry().height() - form_->height();
    if (fitHeight && designedHeight_ < 0) designedHeight_ = form_->height();
    const bool fit = fitHeight && !area.isEmpty();
    QSize size = form_->frameGeometry().size();
    if (companion.isValid()) size = {size.width() + companion.width(), std::max(size.height(), companion.height())};
    QPoint target = InsideArea(base, size, area);
    int height = -1;  // the client height to take, if it changes
    std::vector<QRect> keepClear;
    Surroundings around;
    if (avoid) {
      std::vector<QWidget*> others;
      for (const auto& m : moving)
        if (m) others.push_back(m.data());
      if (partner) others.push_back(partner.data());
      around = WindowsAround(form_, others);
      if (partner && partner->isVisible()) keepClear.push_back(partner->frameGeometry());
    }
    const Neighbours n{.controls = around.controls,
                       .frames = around.frames,
                       .keepClear = keepClear,
                       .ownControls = ownControlsClear ? std::span<const QRect>(around.ownControls)
                                                       : std::span<const QRect>()};
    int64_t covered = 0;
    if (fit) {
      const int minFrame = form_->minimumHeight() + extra;
      const BestFittedPlace p =
          FindBestFittedPlace(size.width(), minFrame, std::max(designedHeight_ + extra, minFrame), base, area, n);
      target = p.frame.topLeft();
      height = p.frame.height() - extra;
      covered = p.cost.controls;
    } else if (avoid) {
      const BestPlace p = FindBestPlace(size, base, area, n);
      target = p.topLeft;
      covered = p.cost.controls;
    }
    if (avoid && covered > 0 && stayIfCrowded) {
      // Crowded: a shown window stays as it is unless that covers more.
      const QSize now = form_->frameGeometry().size();
      const QPoint here = InsideArea(form_->frameGeometry().topLeft(), now, area);
      if (CostAt(here, now, n).controls <= covered) {
        target = here;
        height = -1;
      }
    }
    if (height > 0 && height != form_->height()) form_->resize(form_->width(), height);
    MoveFrameTo(form_, target);
    placedAt_ = form_->frameGeometry().topLeft();
    margins_ = FrameMargins(form_);
    applying_ = false;
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Show:
        if (settling_) {
          startSettling();
          apply();
        }
        break;
      case QEvent::Resize:
        if (settling_ && !applying_) apply();
        break;
      case QEvent::Hide:
      case QEvent::Close:
        if (!key.empty() && placedAt_ && !settling_ && form_->frameGeometry().topLeft() != *placedAt_)
          Remembered()[key] = form_->frameGeometry().topLeft();
        break;
      default: break;
    }
    return false;
  }

 private:
  void startSettling() {
    if (!shownAt_.isValid()) shownAt_.start();
    timer_.start();
  }

  // The frame (this window's or the anchor's) became known or changed.
  void tick() {
    if (!form_->isVisible()) {
      timer_.stop();  // again when it is shown
      return;
    }
    const bool anchorMoved = anchor && anchor->frameGeometry() != lastAnchor_;
    if (FrameMargins(form_) != margins_ || anchorMoved) apply();
    if (shownAt_.isValid() && shownAt_.elapsed() >= kSettleMs) {
      timer_.stop();
      settling_ = false;
      TellPlacedByFrame(form_);  // once more after the resizes of its showing
    }
  }

  QWidget* form_;
  QTimer timer_;
  QElapsedTimer shownAt_;
  bool settling_ = false;
  bool planHeld_ = false;
  bool applying_ = false;
  int designedHeight_ = -1;
  std::optional<QPoint> placedAt_;
  QMargins margins_;
  QRect lastAnchor_;
};

FormPlacer* Placed(QWidget* form, QPoint wanted, QWidget* anchor, DockSide side) {
  auto* p = FormPlacer::Of(form);
  p->wanted = wanted;
  p->anchor = anchor;
  p->side = side;
  p->avoid = p->stayIfCrowded = p->fitHeight = p->keepOnly = false;
  p->moving.clear();
  p->partner = nullptr;
  p->ownControlsClear = false;
  p->companion = QSize();
  return p;
}

}  // namespace

void KeepFormOnScreen(QWidget* form) {
  if (!form) return;
  Placed(form, form->frameGeometry().topLeft(), nullptr, DockSide::kBelow)->request();
}

void DockFormOnScreen(QWidget* form, QWidget* anchor, DockSide side) {
  if (!form) return;
  Placed(form, form->frameGeometry().topLeft(), anchor, side)->request();
}

void MoveFormOnScreen(QWidget* form, QPoint frameTopLeft) {
  if (!form) return;
  Placed(form, frameTopLeft, nullptr, DockSide::kBelow)->request();
}

void MoveFormOnScreen(QWidget* form, const QRect& frame) {
  if (!form) return;
  const int extra = form->frameGeometry().height() - form->height();
  if (frame.height() - extra > 0 && frame.height() - extra != form->height())
    form->resize(form->width(), std::max(frame.height() - extra, form->minimumHeight()));
  MoveFormOnScreen(form, frame.topLeft());
}

int DockedFrameHeight(const QWidget* form) {
  if (!form) return 0;
  const int extra = form->frameGeometry().height() - form->height();
  auto* p = static_cast<const FormPlacer*>(form->findChild<QObject*>(FormPlacer::kName, Qt::FindDirectChildrenOnly));
  return p && p->designedHeight() >= 0 ? p->designedHeight() + extra : form->frameGeometry().height();
}

void PlaceDocked(QWidget* form, const QRect& frame, QPoint wanted) {
  if (!form) return;
  MoveFormOnScreen(form, frame);
  FormPlacer* p = FormPlacer::Of(form);
  p->dockedFor = {wanted, form->frameGeometry()};
  p->holdPlan();
}

void DockBesideOthers(QWidget* form, QPoint frameTopLeft, std::span<QWidget* const> moving, bool fitHeight,
                      QWidget* partner, bool ownControlsClear) {
  if (!form) return;
  const bool shown = form->isVisible();
  if (auto* placed = static_cast<FormPlacer*>(form->findChild<QObject*>(FormPlacer::kName, Qt::FindDirectChildrenOnly))) {
    // Docked already, with the windows around it, for this very place, or
    // by a plan that still settles.
    const auto docked = std::exchange(placed->dockedFor, std::nullopt);
    if (shown && docked &&
        (placed->holdsPlan() || (docked->first == frameTopLeft && docked->second == form->frameGeometry()))) {
      placed->dockedFor = docked;
      return;
    }
  }
  auto* p = Placed(form, frameTopLeft, nullptr, DockSide::kBelow);
  p->avoid = true;
  p->stayIfCrowded = shown;
  p->fitHeight = fitHeight;
  for (QWidget* m : moving) p->moving.emplace_back(m);
  p->partner = partner;
  // Moved, not raised: the others may lie above it.
  p->ownControlsClear = ownControlsClear || shown;
  p->request();
}

void OpenClearOfOthers(QWidget* form, const char* key, QWidget* anchor, DockSide side, QPoint frameTopLeft,
                       QSize companion) {
  if (!form) return;
  const std::optional<QPoint> mine = RememberedPlace(key);
  auto* p = Placed(form, mine.value_or(frameTopLeft), mine ? nullptr : anchor, side);
  p->avoid = !mine;
  p->key = key ? key : "";
  p->companion = companion;
  p->request();
}

namespace {

// Gives every window shown without a placement of its own the on-screen
// rule, made again as the window manager frames it.
class KeepShownWindowsOnScreen : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    const Qt::WindowType type = w->windowType();
    if (!w->isWindow() || (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)) return false;
    if (w->findChild<QObject*>(FormPlacer::kName, Qt::FindDirectChildrenOnly)) return false;
    auto* p = Placed(w, w->frameGeometry().topLeft(), nullptr, DockSide::kBelow);
    p->keepOnly = true;
    p->request();
    return false;
  }
};

}  // namespace

void KeepWindowsOnScreen() {
  static QPointer<QObject> filter;
  if (filter || !qApp) return;
  filter = new KeepShownWindowsOnScreen;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

std::optional<QPoint> RememberedPlace(const char* key) {
  if (!key) return std::nullopt;
  auto it = Remembered().find(key);
  if (it == Remembered().end()) return std::nullopt;
  return it->second;
}

void ForgetPlaces() { Remembered().clear(); }

namespace {

QRect CentreArea(QWidget* owner, QWidget* form) {
  if (owner) return owner->frameGeometry();
  // The middle of the screen's own work area.
  QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  return screen->availableGeometry().isEmpty() ? screen->geometry() : screen->availableGeometry();
}

void CentreNow(QWidget* form, QWidget* owner) {
  const QRect area = CentreArea(owner, form);
  if (area.isEmpty()) return;
  const QRect f = form->frameGeometry();
  const QPoint topLeft(area.left() + (area.width() - f.width()) / 2, area.top() + (area.height() - f.height()) / 2);
  MoveFrameTo(form, InsideArea(topLeft, f.size(), WorkArea(form)));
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
