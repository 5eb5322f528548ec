// The character event window, its relative position dialog and its initial
// values dialog. Thin over character_logic.h, char_pos_set.h and
// char_val_init.h; the windows mirror the models' values.
#pragma once

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "editor/kit/forms_kit.h"
#include "editor/drawevents/char_pos_set.h"
#include "editor/drawevents/char_val_init.h"
#include "editor/drawevents/paint_form.h"
#include "editor/drawevents/character_logic.h"
#include "editor/shell/number_rules.h"

namespace editor::drawevents {

class Character;

// The bitmap surface: the picture at the cell origin, clipped to the
// character's size, with the hit rectangle, hit circle and centre lines.
class CharBitmapView : public QWidget {
  Q_OBJECT
 public:
  explicit CharBitmapView(Character* owner);
  QImage picture;
  bool blink = false;
  bool band = false;
  int32_t bandRect[4] = {};

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPointF SurfacePoint(const QMouseEvent* e) const;
  Character* owner_;
};

// The magnifier box: a pointer move over it sends it to its other place.
class MagnifierBox : public QLabel {
  Q_OBJECT
 public:
  MagnifierBox(QWidget* parent, std::function<void()> onMove);

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  std::function<void()> onMove_;
};

// The window reads the chosen bitmap for its model and keeps it to draw.
class Character : public kit::VbForm, private PictureReader {
  Q_OBJECT
 public:
  explicit Character(QWidget* parent = nullptr);
  ~Character() override;
  void load();

  std::array<kit::VbTextBox*, 24> Text1{};
  kit::VbTextBox *Text2 = nullptr, *Text4 = nullptr, *Text5 = nullptr, *Text7 = nullptr;
  QPlainTextEdit* Text3 = nullptr;  // draw method help
  kit::VbComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr, *Combo4 = nullptr, *Combo5 = nullptr,
                  *Combo6 = nullptr, *Combo7 = nullptr, *Combo8 = nullptr, *Combo9 = nullptr, *Combo10 = nullptr,
                  *Combo11 = nullptr, *Combo12 = nullptr, *Combo13 = nullptr;
  QCheckBox *Check1 = nullptr, *Check2 = nullptr;
  std::array<QRadioButton*, 4> Option1{};
  std::array<QRadioButton*, 7> Option3{};
  QScrollBar *HScroll9 = nullptr, *HScroll3 = nullptr, *VScroll1 = nullptr;
  // Spin bars beside the number boxes.
  QScrollBar *HScroll1 = nullptr, *VScroll3 = nullptr, *HScroll2 = nullptr, *VScroll2 = nullptr,
             *HScroll4 = nullptr, *VScroll4 = nullptr, *HScroll5 = nullptr, *VScroll5 = nullptr,
             *HScroll6 = nullptr, *VScroll6 = nullptr, *HScroll7 = nullptr, *HScroll8 = nullptr;
  QLabel *Label16 = nullptr, *Label20 = nullptr, *Label23 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command6 = nullptr,
              *Command7 = nullptr, *Command8 = nullptr, *Command9 = nullptr, *Command10 = nullptr,
              *Command11 = nullptr, *CommandUp = nullptr, *CommandDown = nullptr;
  QWidget* Frame4 = nullptr;
  CharBitmapView* Picture2 = nullptr;
  QLabel* Picture4 = nullptr;  // magnifier
  QTimer* Timer1 = nullptr;

  CharacterModel& model() { return *m_; }
  // Writes the model's values into the controls.
  void fromModel();
  // Reads the controls into the model.
  void toModel();
  void Command1_Click();  // OK
  void Command6_Click();  // "相対座標指定"
  void Command11_Click(); // "変数初期値設定"
  bool committed() const { return committed_; }
  // Redraws the magnifier around a surface point and shows it.
  void DrawMagnifier(double x, double y);

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void unloaded(bool byUser) override;
  void discarded() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class CharBitmapView;
  void build();
  void connectHandlers();
  void text1Changed(int index);
  void sizeChanged(bool height);
  void buildSpins();
  void spinsFollowBoxes();
  void drawMethodChanged();
  void actionChanged();
  void run(const std::function<void()>& step);  // model step, then the controls follow
  std::optional<PictureSize> read(const std::string& hostPath) override;
  std::unique_ptr<CharacterModel> m_;
  bool applying_ = false;
  bool committed_ = false;
  DragAdjust drag_;
  QPointF magPoint_{0, 0};
  bool overBitmap_ = false;
};

class CharValInit : public kit::VbForm {
  Q_OBJECT
 public:
  explicit CharValInit(Character* editor, QWidget* parent = nullptr);
  std::array<QLabel*, kValRows> Label1{};
  std::array<kit::VbTextBox*, kValRows> Text1{};
  QScrollBar* VScroll1 = nullptr;
  QPushButton *Command1 = nullptr, *Command3 = nullptr, *Command8 = nullptr, *Command10 = nullptr;
  CharValInitModel& model() { return *m_; }
  void ShowValuePage();
  void Command3_Click();  // OK

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  Character* editor_;
  std::unique_ptr<CharValInitModel> m_;
  bool filling_ = false;
  DragAdjust drag_;
};

class CharPosView;

class CharPosSet : public kit::VbForm {
  Q_OBJECT
 public:
  explicit CharPosSet(Character* editor, QWidget* parent = nullptr);
  QLabel *Label1 = nullptr, *Label3 = nullptr, *Label5 = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr, *Command6 = nullptr;
  CharPosView* Picture1 = nullptr;
  CharPosSetModel& model() { return *m_; }
  QImage childPicture, parentPicture;
  void RefreshPosView();
  void Command6_Click();  // OK

 protected:
  bool formKeyDown(int keyCode, int shift) override;

 private:
  Character* editor_;
  std::unique_ptr<CharPosSetModel> m_;
};

// The view of CharPosSet: draws the model's operations into its back buffer.
class CharPosView : public QWidget {
  Q_OBJECT
 public:
  explicit CharPosView(CharPosSet* owner);
  QImage buffer{kPosViewWidth, kPosViewHeight, QImage::Format_RGB32};
  void Render(const std::vector<PosDrawOp>& ops);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  CharPosSet* owner_;
};

// Loads a picture with the editor's picture loader (size only for the logic).
std::optional<PictureSize> LoadPictureSize(const std::string& hostPath, QImage* image);

// Runs a window modally: shown over the editor, waiting until it closes.
void RunModal(kit::VbForm* window);

// Opens the editor of a drawing-event kind (1, 11 to 14) on the current
// event and waits until it closes.
void OpenDrawEventEditor(int32_t kind);

}  // namespace editor::drawevents
