// The character event editor (kind 1) without widgets: its controls as
// plain values, opening and showing a stored record, the rules of its boxes
// and lists, the calculators, the mouse rules of the bitmap view, and the
// commit of a new record on OK. The window mirrors these values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/drawevents/event_picker.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/picture_reader.h"

namespace editor::drawevents {

// Size of the bitmap surface while no picture is loaded.
constexpr int32_t kNoPictureSize = 4097;


// The bitmap list: "BMP( n ): value" / "3DT( n ): value" for the scene's
// picture rows (n counting both codes), without the last "指定無し".
std::vector<std::string> ListSceneBitmaps(const EditorState& s, int32_t scene);
// The host path of the index-th picture row of the scene ("" when none).
std::string SceneBitmapPath(const EditorState& s, int32_t scene, int32_t index);

// Text rule of a Text1 box on a change (the text it becomes).
std::string CharText1ChangeRule(int index, std::string_view text);
// Text1 and Text2 on losing the focus.
std::string CharText1LostFocus(int index, std::string_view text);
// Size boxes (Combo8, Combo9) on a change.
std::string CharSizeRule(std::string_view text);
// The display text box: cleared when it holds a double-byte character,
// then cut to 11 bytes (Shift-JIS in, Shift-JIS out).
std::string DisplayTextRule(std::string_view sjis);
// "= 秒間 " + 60 / (speed + 1) + " フレーム" (Shift-JIS).
std::string AnimSpeedLabel(double speed);
// Colours of the dBlend and dZoom boxes: 0 black, 1 red, 2 magenta.
int BlendColour(double v);
int ZoomColour(double v);
// The 8-pixel grid of the picture-rectangle drag.
int32_t SnapToGrid(double v);
// The draw method's help text (CR LF between lines, Shift-JIS) and the
// inputs it shows.
struct DrawMethodInputs {
  bool blend = false, zoom = false, text = false;
};
DrawMethodInputs DrawMethodInputsOf(int method);
std::string DrawMethodHelp(int method);
// Which of the script and path pickers a character action position enables.
struct CharActionControls {
  bool script = false, path = false;
};
CharActionControls CharActionRule(int position);

// The magnifier beside the bitmap view: the square of the surface it
// copies at twice the size, and the red mark around the pixel under the
// pointer (magnifier pixels, from markX, markY to markX + 3, markY + 3).
struct MagnifierSquare {
  int32_t ox = 0, oy = 0, n = 64;
  int32_t markX = 0, markY = 0;
};
// x, y: the surface point; X, Y the cell origin; W, H the character's size;
// sx, sy the view's scroll values.
MagnifierSquare MagnifierAt(double x, double y, double X, double Y, double W, double H, int32_t sx, int32_t sy);
// Where a pointer move over the magnifier sends it: true for the other place
// (392, 152), false for home (608, 368).
bool MagnifierMovesAway(double W, double H, bool atHome);

class CharacterModel {
 public:
  // `pictures` (not owned) reads the chosen bitmap.
  explicit CharacterModel(EditorState& s, PictureReader& pictures = NoPictureReader());

  // ---- controls
  std::array<std::string, 24> text1;
  std::string combo8 = "8", combo9 = "8";
  std::string text2 = "0", text4 = "100", text5 = "100", text7;
  int combo6 = 0, combo2 = 0, combo5 = -1, combo12 = -1;
  int combo1 = 0, combo3 = 0, combo10 = 0, combo11 = 0, combo13 = 0, combo4 = -1, combo7 = -1;
  std::vector<std::string> patterns;  // Combo12 items
  int32_t hscroll9 = 0, hscroll9Max = 0;
  bool check1 = false, check2 = false;
  int option1 = 3;
  bool okEnabled = false;
  bool relativeEnabled = false;  // "相対座標指定"
  bool positionLocked = false;   // Text1(13), Text1(14) disabled (animation chosen)
  std::string caption;           // Shift-JIS
  std::string label16, label20;  // Shift-JIS
  EventPicker anim, script, parent, path, active;
  std::vector<std::string> layerItems, bitmapItems;  // both end with "指定無し"
  PictureSize picture{kNoPictureSize, kNoPictureSize};
  int32_t frameStripTop = 0;
  bool loading = false;

  // ---- opening
  void Open();
  void LoadCharData(int32_t eventId);

  // ---- setting a control from code or by typing runs its rule
  void SetText1(int index, std::string_view text);
  void SetSize(bool height, std::string_view text);
  void SetText7(std::string_view sjis);

  // ---- lists
  void ChooseAnimation(int position);
  void ChoosePattern(int position);
  void ChooseScript(int position);
  void ChoosePath(int position);
  void ChooseParent(int position);
  void ChooseActive(int position);
  void ChooseBitmap(int position);
  void ChooseLayer(int position);
  void ChooseDrawMethod(int method) { combo6 = method; }

  // ---- commands
  void ParentStep(int delta);       // "▲" -1, "▼" +1
  void MaxSize();                   // "最大" in "サイズ選択"
  void MaxHit();                    // "最大" in "当たり判定"
  void ResetHit();                  // "リセット"
  void CentreCalc();                // "中心計算"
  void CalcX();                     // "< X計算"
  void CalcY();                     // "< Y計算"
  void SquareSize(int option);      // Option3(0..6)
  void ReferenceFrame(int32_t f);   // HScroll9 change
  void ArrowKey(int index, bool up);  // Up/Down in Text1(index)

  // ---- bitmap view mouse rules (surface pixels)
  void HitDown(double x, double y);
  void HitMove(double x, double y);
  void PictureDown(double x, double y);
  // Rubber band while dragging: shown and its rectangle.
  bool PictureMove(double x, double y, int32_t rect[4]);
  void PictureUp(double x, double y);

  // ---- OK: false when refused (nothing stored)
  bool Commit();

  const CharMemRecord& work() const { return work_; }
  CharMemRecord& work() { return work_; }

 private:
  double PlaceOnAxis(int32_t low, int32_t high, double size, double at) const;
  int32_t AnimBlockWord(int32_t eventId, int word) const;
  bool IsAnimEvent(int32_t id) const;
  EditorState& s_;
  PictureReader* pictures_;
  CharMemRecord work_{};
  int32_t hitAnchorX_ = 0, hitAnchorY_ = 0;
  int32_t picStartX_ = 0, picStartY_ = 0;
};

}  // namespace editor::drawevents
