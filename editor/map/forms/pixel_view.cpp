/*
 * Copies a finished PixelImage into a QImage, paints it over black, and turns Qt mouse events into
 * signals. show and setOrigin only store state and request a repaint. paintEvent and the mouse
 * handlers share the same origin, so reported coordinates are relative to the picture and not to
 * the view.
 */
#include "editor/map/forms/pixel_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "editor/kit/forms_kit.h"

namespace editor::map {

int VbButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

int VbButtons(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

PixelView::PixelView(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt would send moves only while a button is held.
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to cover the whole view itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
}

void PixelView::show(const PixelImage& img) {
  if (img.Empty()) {
    image_ = QImage();
  } else {
    image_ = QImage(img.width, img.height, QImage::Format_RGB32);
    for (int32_t y = 0; y < img.height; ++y)
      std::copy_n(img.pixels.data() + size_t(y) * size_t(img.width), img.width,
                  reinterpret_cast<uint32_t*>(image_.scanLine(y)));
  }
  update();
}

void PixelView::setOrigin(int x, int y) {
  ox_ = x;
  oy_ = y;
  update();
}

void PixelView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!image_.isNull()) p.drawImage(ox_, oy_, image_);
}

void PixelView::mousePressEvent(QMouseEvent* e) {
  // With an origin of -100, a press at view x 10 is reported as 110; the result is not limited to
  // the picture.
  emit mouseDown(VbButton(e->button()), editor::kit::VbShiftMask(e->modifiers()),
                 e->position().x() - ox_, e->position().y() - oy_);
}

void PixelView::mouseMoveEvent(QMouseEvent* e) {
  emit mouseMove(VbButtons(e->buttons()), editor::kit::VbShiftMask(e->modifiers()),
                 e->position().x() - ox_, e->position().y() - oy_);
}

void PixelView::mouseReleaseEvent(QMouseEvent* e) {
  emit mouseUp(VbButton(e->button()), editor::kit::VbShiftMask(e->modifiers()),
               e->position().x() - ox_, e->position().y() - oy_);
}

}  // namespace editor::map
