// The animation pattern dialog: a picture sheet cut into frames, the
// pattern list, the sheet view with its marks and a running preview. Thin
// over AnimEditor; modal, built afresh at every opening.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <array>

#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/forms_kit.h"
#include "editor/pathanim/anim_editor.h"
#include "editor/pathanim/forms/frame_outline.h"
#include "editor/shell/number_rules.h"

namespace editor::pathanim {

class EventAnimData;

// The sheet Picture2: the picture on black with the marks drawn over it.
class AnimSheet : public QWidget {
 public:
  explicit AnimSheet(EventAnimData* form, QWidget* parent);
 protected:
  void paintEvent(QPaintEvent*) override;
 private:
  EventAnimData* form_;
};

// The preview box Picture3: the cell of gNowFrame, scaled by the zoom.
class AnimPreview : public QWidget {
 public:
  explicit AnimPreview(EventAnimData* form, QWidget* parent);
 protected:
  void paintEvent(QPaintEvent*) override;
 private:
  EventAnimData* form_;
};

// The window reads the chosen sheet for its editor and keeps it to draw.
class EventAnimData : public kit::VbForm, private PictureReader {
  Q_OBJECT
 public:
  explicit EventAnimData(EditorState& state, QWidget* parent = nullptr);
  void load();

  AnimEditor& logic() { return ed_; }

  // Public: the frame the preview shows.
  int16_t gNowFrame = 0;
  int16_t nSheetColumns() const { return ed_.nSheetColumns; }
  double dPreviewZoom = 1.0;
  bool bBlinkOn = false;

  // The marks, in sheet pixels.
  QRect Shape1, Shape3;
  QColor markerColor{255, 255, 255};
  std::array<FrameOutline, 2> outlines{};
  std::array<bool, 2> outlineShown{false, false};
  void DrawFrameOutline(int16_t set, int16_t first, int16_t last);
  void ShowOutlineLines(int16_t set, bool visible);

  // The timer handlers (tests call them directly).
  void Timer1_Timer();
  void Timer2_Timer();

  const QImage& sheet() const { return sheet_; }

  QComboBox* Combo1;
  std::array<kit::VbTextBox*, 2> Text2;
  QScrollBar *HScroll3, *VScroll2;
  std::array<QRadioButton*, 11> Option3;
  kit::VbTextBox* Text1;
  QScrollBar* VScroll1;
  QWidget* Picture1;
  AnimSheet* Picture2;
  AnimPreview* Picture3;
  QScrollBar *VScroll3, *HScroll4;
  QLabel* Label4;
  QScrollBar* HScroll1;
  QPushButton* Command1;
  QListWidget *List2, *List1;
  QPushButton *Command2, *Command4, *Command5, *Command3;
  QLabel *Label14, *Label8, *Label7, *Label11;
  QScrollBar* HScroll2;
  QComboBox* Combo2;
  QTimer *Timer1, *Timer2;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void render();
  template <class F>
  void act(F&& f) {
    if (rendering_) return;
    f();
    render();
  }
  void afterCellChange();
  void afterOriginChange();
  void pictureChosen();
  void frameCursorUpdate();
  void patternSelectionUpdate();
  void previewSizeUpdate();
  void setSheetTop(int32_t top);
  int32_t cellW() const;
  int32_t cellH() const;
  int32_t originY() const;

  std::optional<PictureSize> read(const std::string& hostPath) override;

  EditorState& s_;
  kit::WindowEventEditorHost host_;
  AnimEditor ed_;
  QImage sheet_;
  bool rendering_ = false;
  DragAdjust drag_;
};

// Opens the dialog modally on the current event.
EventAnimData* OpenAnimEditor(QWidget* owner);

}  // namespace editor::pathanim
