/*
 * Turns mouse events over a line edit into number changes: a left press gives the caller's
 * DragAdjust the position and text, later moves fetch the new text.
 */
#include "editor/kit/number_drag.h"

#include <QMouseEvent>
#include <cmath>

#include "editor/kit/services.h"

namespace editor::kit {

QLineEdit* OwnLineEdit(QWidget* form, QObject* watched) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  return box && box->window() == form ? box : nullptr;
}

QLineEdit* DragNumberInBox(QLineEdit* box, QEvent* e, DragAdjust& drag, const NumberDragRules& rules) {
  if (!box || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseMove)) return nullptr;
  auto* me = static_cast<QMouseEvent*>(e);
  // Floor keeps steps even left of the box, where x is negative: at 15 units, -0.1 pixel gives -2.
  const double x = std::floor(me->position().x() * rules.unitsPerPixel);
  if (e->type() == QEvent::MouseButtonPress) {
    if (me->button() != Qt::LeftButton) return nullptr;
    drag.Press(x, ToSjis(box->text()));
    return box;
  }
  const bool held = rules.exactlyLeft ? me->buttons() == Qt::LeftButton : bool(me->buttons() & Qt::LeftButton);
  if (!held || (box->isReadOnly() && !rules.lockedBoxesDrag)) return nullptr;
  const std::string t = drag.Move(x, rules.real && rules.real(box));
  // Setting an equal text would still clear the selection and undo history.
  if (!t.empty() && FromSjis(t) != box->text()) box->setText(FromSjis(t));
  return nullptr;
}

}  // namespace editor::kit
