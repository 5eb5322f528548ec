// The particle emitter window: a thin Qt face over ParticleEditor. The
// widgets hold the values while the window is open; a commit reads them back
// into the editor's controls and lets it encode the block. The pages that
// follow the move and draw methods, the value-entry rules, the direction
// gauge and the keys live here as handlers of the controls.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineF>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <QScrollBar>
#include <QTabWidget>
#include <array>

#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/forms_kit.h"
#include "editor/particle/particle_editor.h"

namespace editor::particle {

// The direction gauge (twips inside a 645-twip square): three lines from the
// centre and the bearing dot.
class DirectionGauge : public QFrame {
  Q_OBJECT
 public:
  explicit DirectionGauge(QWidget* parent = nullptr);
  struct Line {
    QPointF end{315, 315};
    QColor color{192, 192, 192};
    bool visible = false;
  };
  struct Dot {
    QPointF topLeft{285, 45};
    QColor fill{0, 192, 0};
    bool visible = false;
  };
  Line angle_line, angle_r1, angle_r2;
  Dot angle_pos;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class EventParticle : public kit::VbForm {
  Q_OBJECT
 public:
  explicit EventParticle(EditorState& state, QWidget* parent = nullptr);

  // The load handler.
  void load();
  // The commit: a new block for the current event; always true.
  bool saveParticleData();

  static void MoveFuncInit(QComboBox* objCombo);
  static void DrawFuncInit(QComboBox* objCombo);

  // The sound check dialog while it is open.
  QPointer<kit::VbForm> soundDialog;

  // Controls (members of arrays at their index; index 0 unused where the
  // names start at 1).
  std::array<kit::VbTextBox*, kParticleBoxes> Text1{};
  std::array<kit::VbTextBox*, 6> TextR{};  // Text2..Text5 at [2]..[5]
  std::array<kit::VbComboBox*, 17> Combo{};
  std::array<QCheckBox*, 29> Check{};
  std::array<QScrollBar*, 11> HScroll{};
  std::array<QRadioButton*, 4> Option1{};
  std::array<QRadioButton*, 2> Option2{};
  std::array<QRadioButton*, 3> Option3{};
  std::array<QRadioButton*, 4> Option4{};
  std::array<QLabel*, 80> Label{};
  std::array<QGroupBox*, 12> Frame{};  // Frame1..Frame11 (Frame10 is the gauge)
  // The same controls under their own names.
  kit::VbTextBox *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr;
  kit::VbComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr, *Combo4 = nullptr, *Combo5 = nullptr, *Combo6 = nullptr, *Combo7 = nullptr, *Combo8 = nullptr, *Combo9 = nullptr, *Combo10 = nullptr, *Combo11 = nullptr, *Combo12 = nullptr, *Combo13 = nullptr, *Combo14 = nullptr, *Combo15 = nullptr, *Combo16 = nullptr;
  QCheckBox *Check1 = nullptr, *Check2 = nullptr, *Check3 = nullptr, *Check4 = nullptr, *Check5 = nullptr, *Check6 = nullptr, *Check7 = nullptr, *Check8 = nullptr, *Check9 = nullptr, *Check10 = nullptr, *Check11 = nullptr, *Check12 = nullptr, *Check13 = nullptr, *Check14 = nullptr;
  QCheckBox *Check15 = nullptr, *Check16 = nullptr, *Check17 = nullptr, *Check18 = nullptr, *Check19 = nullptr, *Check20 = nullptr, *Check21 = nullptr, *Check22 = nullptr, *Check23 = nullptr, *Check24 = nullptr, *Check25 = nullptr, *Check26 = nullptr, *Check27 = nullptr, *Check28 = nullptr;
  QScrollBar *HScroll1 = nullptr, *HScroll2 = nullptr, *HScroll3 = nullptr, *HScroll4 = nullptr, *HScroll5 = nullptr, *HScroll6 = nullptr, *HScroll7 = nullptr, *HScroll8 = nullptr, *HScroll9 = nullptr, *HScroll10 = nullptr;
  QGroupBox *Frame1 = nullptr, *Frame2 = nullptr, *Frame4 = nullptr, *Frame5 = nullptr, *Frame6 = nullptr, *Frame7 = nullptr, *Frame8 = nullptr, *Frame9 = nullptr, *Frame11 = nullptr;
  QLabel* lblInfo = nullptr;
  QFrame *Shape1 = nullptr, *Shape2 = nullptr;
  DirectionGauge* Frame10 = nullptr;
  QTabWidget* SSTab1 = nullptr;
  QPushButton* Command1 = nullptr;

  ParticleEditor& editor() { return ed_; }
  bool bTextInit = false;

  // Handlers as the controls run them (public so code can press them).
  void Combo1_Click();
  void Combo2_Click();
  void Combo3_Click();
  void Check1_Click();
  void Check26_RightClick();
  void Command1_Click();

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void unloaded(bool byUser) override;

 private:
  void build();
  void Text1_Change(int box);
  void HScroll_Change(int k);
  void colourRows(bool colour);
  void directionBox(bool enabled);
  void redrawLines();
  void moveDot();
  void readControls();
  void applyControls();
  int32_t pickerId(QComboBox* c) const;
  void soundPick();

  EditorState& s_;
  ParticleEditor ed_;
  kit::WindowEventEditorHost host_;
  DragAdjust drag_;
  int32_t eventId_ = -1;
  std::array<int, 17> popupIndex_{};  // a list's entry when its popup opened
};

// Registers the window with the tool bar's openers ("EventParticle").
void RegisterParticleWindow();
// Opens the window modally on the current event (the opener's body).
EventParticle* OpenEventParticle(QWidget* owner);

}  // namespace editor::particle
