// A picture box that shows a finished pixel buffer in one copy and reports
// the pointer as the canvases expect: buttons 1 left, 2 right, 4 middle
// (the sum of those held in moves), the shift mask and pixel coordinates.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "editor/map/map_canvas.h"

namespace editor::map {

class PixelView : public QWidget {
  Q_OBJECT
 public:
  explicit PixelView(QWidget* parent = nullptr);
  // Copies the buffer to the screen (the whole frame at once).
  void show(const PixelImage& image);
  const QImage& image() const { return image_; }
  // Offset of the buffer inside the view (scrolled surfaces), pixels.
  void setOrigin(int x, int y);

 signals:
  void mouseDown(int button, int shift, double x, double y);
  void mouseMove(int buttons, int shift, double x, double y);
  void mouseUp(int button, int shift, double x, double y);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QImage image_;
  int ox_ = 0, oy_ = 0;
};

int VbButton(Qt::MouseButton b);
int VbButtons(Qt::MouseButtons b);

}  // namespace editor::map
