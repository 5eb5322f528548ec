#include "editor/drawevents/character_logic.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "editor/drawevents/box_rules.h"
#include "editor/drawevents/char_codes.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/number_rules.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/files.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace editor::drawevents {
namespace {

namespace CR = formats::CharRecord;

std::string TrimBlanks(const std::string& v) {
  const size_t b = v.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return v.substr(b, v.find_last_not_of(' ') - b + 1);
}

int32_t BoxInt(std::string_view text) { return RoundHalfEven32(Val(text)); }
std::string Num(double v) { return FormatNumber(v); }

const std::string& NoneEntry() {
  static const std::string s = Sjis("指定無し");
  return s;
}

bool HasId(const EditorState& s, int32_t id) { return id >= 0 && id < ListedEventCount(s); }

}  // namespace

std::vector<std::string> ListSceneBitmaps(const EditorState& s, int32_t scene) {
  std::vector<std::string> out;
  for (const SceneRow& row : s.gSceneRows) {
    if (row.scene != scene || (row.code != 100 && row.code != 110)) continue;
    out.push_back((row.code == 100 ? "BMP( " : "3DT( ") + std::to_string(out.size()) + " ): " +
                  TrimBlanks(row.value));
  }
  return out;
}

std::string SceneBitmapPath(const EditorState& s, int32_t scene, int32_t index) {
  int32_t n = -1;
  for (const SceneRow& row : s.gSceneRows) {
    if (row.scene != scene || (row.code != 100 && row.code != 110)) continue;
    if (++n == index) return host::ResolvePath(s.gWorkFolder, TrimBlanks(row.value));
  }
  return {};
}

std::string CharText1ChangeRule(int index, std::string_view text) {
  switch (index) {
    case 2: case 4:
      return text != "-" && Val(text) < 0 ? std::string("-") : std::string(text);
    case 3: case 7: case 12: case 13: case 14: case 21: case 22: case 23:
      return NonNegativeText(text);
    case 8: case 9: case 10: case 11: case 16: case 17: case 18:
      return NumberText(text);
    default:
      return std::string(text);
  }
}

std::string CharText1LostFocus(int index, std::string_view text) {
  if ((index == 2 || index == 4) && text == "-") return "-";
  return NumberText(text);
}

std::string CharSizeRule(std::string_view text) {
  double v = Val(text);
  if (v > 9999) v = 9999;
  return Num(v < 0 ? 0 : v);
}

std::string DisplayTextRule(std::string_view sjis) {
  for (size_t k = 0; k < sjis.size(); ++k)
    if (host::IsDBCSLeadByte(uint8_t(sjis[k]))) return {};
  return std::string(sjis.substr(0, 11));
}

std::string AnimSpeedLabel(double speed) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", 60.0 / (speed + 1));
  return Sjis("= 秒間 ") + buf + Sjis(" フレーム");
}

int BlendColour(double v) { return v < 0 ? 2 : (v == 0 || v > 100) ? 1 : 0; }
int ZoomColour(double v) { return v >= 9999 ? 2 : v <= 0 ? 1 : 0; }

int32_t SnapToGrid(double v) { return IntFloor32((v + 2) / 8) * 8; }

DrawMethodInputs DrawMethodInputsOf(int m) {
  DrawMethodInputs in;
  in.blend = m == 4 || m == 20 || (m >= 27 && m <= 36) || (m >= 41 && m <= 48);
  in.zoom = m == 7 || m == 29 || m == 30 || m == 35 || m == 36 || (m >= 41 && m <= 43) || m == 48;
  in.text = m == 37 || m == 38 || m == 46 || m == 47;
  return in;
}

MagnifierSquare MagnifierAt(double x, double y, double X, double Y, double W, double H, int32_t sx, int32_t sy) {
  constexpr int32_t kOuter = 130, kView = 360;
  MagnifierSquare m;
  m.n = RoundHalfEven32((kOuter - 2) / 2.0);
  const int32_t n = m.n;
  int32_t ox = RoundHalfEven32(x - n / 2.0), oy = RoundHalfEven32(y - n / 2.0);
  const int32_t ox0 = ox, oy0 = oy;
  int32_t ex = RoundHalfEven32(W - n), ey = RoundHalfEven32(H - n);
  if (kView - n - 4 < ex) ex = kView - n - 4;
  if (kView - n - 4 < ey) ey = kView - n - 4;
  const int32_t left = RoundHalfEven32(sx + X), top = RoundHalfEven32(sy + Y);
  if (left + ex < ox) ox = ex + left;
  if (top + ey < oy) oy = ey + top;
  if (left > ox) ox = left;
  if (top > oy) oy = top;
  m.ox = ox;
  m.oy = oy;
  m.markX = n - 1 + 2 * (ox0 - ox);
  m.markY = n - 1 + 2 * (oy0 - oy);
  return m;
}

bool MagnifierMovesAway(double W, double H, bool atHome) { return W > 216 && H > 216 && atHome; }

CharActionControls CharActionRule(int position) {
  switch (position) {
    case 1: case 3: return {true, true};
    case 0: case 4: case 5: return {false, true};
    default: return {};
  }
}

CharacterModel::CharacterModel(EditorState& s, PictureReader& pictures) : s_(s), pictures_(&pictures) {}

bool CharacterModel::IsAnimEvent(int32_t id) const {
  return id >= 0 && id < s_.EventCount() && s_.gEventKind[size_t(id)] == 9;
}

int32_t CharacterModel::AnimBlockWord(int32_t id, int word) const {
  const int32_t index = s_.gEventIndex[size_t(id)];
  if (index < 0 || size_t(index) >= s_.gAnimBlocks.size() || word < 0 || word > 255)
    throw std::out_of_range("animation block");
  return s_.gAnimBlocks[size_t(index)].I32(formats::AnimDataBlock::WordOffset(uint32_t(word)));
}

void CharacterModel::SetText1(int index, std::string_view text) {
  if (index < 0 || index >= 24) return;
  text1[size_t(index)] = CharText1ChangeRule(index, text);
  const double v = Val(text1[size_t(index)]);
  if (index == 3)
    label16 = Sjis(v != 0 ? "左ドラッグ：当たり判定" : "左ドラッグ：当たり判定 右ドラッグ：絵の指定");
  if (index == 12 && v >= 0 && v <= 59) label20 = AnimSpeedLabel(v);
  if (index == 19) {
    const double target = double(s_.gNowEventID) + v;
    relativeEnabled = v != 0 && target >= 0 && target < s_.EventCount() &&
                      s_.gEventKind[size_t(target)] == 1;
  }
}

void CharacterModel::SetSize(bool height, std::string_view text) {
  (height ? combo9 : combo8) = CharSizeRule(text);
  if (!height) {
    const double w = Val(combo8);
    text1[15] = w > 0 ? Num(Int(picture.width / w)) : "0";
  }
}

void CharacterModel::SetText7(std::string_view sjis) { text7 = DisplayTextRule(sjis); }

void CharacterModel::Open() {
  loading = true;
  const int32_t id = s_.gNowEventID;
  s_.gbCharEditOpen = true;
  const bool known = id >= 0 && id < s_.EventCount();
  okEnabled = known && s_.gEventInclude[size_t(id)] == -1;
  caption = Sjis("キャラクターイベント");
  combo6 = 0;
  for (int k = 0; k < 24; ++k) SetText1(k, "0");
  const auto& h = s_.gEventHeader;
  if (id >= h.drawAreaSize && id < h.firstCharId) check2 = true;
  SetText1(2, "-");
  SetText1(4, "-");
  text4 = "100";
  text5 = "100";
  text7.clear();
  SetSize(false, "8");
  SetSize(true, "8");
  anim = BuildEventPicker(s_, {9});
  script = BuildEventPicker(s_, {10});
  parent = BuildEventPicker(s_, {1});
  path = BuildEventPicker(s_, {3});
  active = parent;
  combo1 = combo3 = combo10 = combo11 = combo13 = 0;
  layerItems.clear();
  const int32_t n = ListedEventCount(s_);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t kind = s_.gEventKind[size_t(i)];
    if (kind != 11 && kind != 13 && kind != 14) continue;
    const int32_t index = s_.gEventIndex[size_t(i)];
    const int32_t layer = index >= 0 && size_t(index) < s_.gCharRecords.size()
                              ? s_.gCharRecords[size_t(index)].Field(CR::dLayer) : 0;
    layerItems.push_back(std::to_string(layer) +
                         (size_t(i) < s_.gListLines.size() ? s_.gListLines[size_t(i)] : std::string()));
  }
  combo2 = 0;
  bitmapItems = ListSceneBitmaps(s_, s_.gNowScene);
  bitmapItems.push_back(NoneEntry());
  ChooseBitmap(int(bitmapItems.size()) - 1);
  layerItems.push_back(NoneEntry());
  ChooseLayer(int(layerItems.size()) - 1);
  if (known && s_.gEventKind[size_t(id)] == 1 && s_.gEventIndex[size_t(id)] >= 0 &&
      size_t(s_.gEventIndex[size_t(id)]) < s_.gCharRecords.size()) {
    const CharMemRecord own = s_.gCharRecords[size_t(s_.gEventIndex[size_t(id)])];
    const int32_t link = own.Field(CR::CopyLink);
    if (link == 0 || link == -1) {
      check2 = link == -1;
      LoadCharData(id);
    } else if (link >= 1 && link < s_.EventCount()) {
      check2 = false;
      LoadCharData(link);
      SetText1(0, std::to_string(own.Field(CR::cInitX)));
      SetText1(1, std::to_string(own.Field(CR::cInitY)));
      const int16_t pattern = own.Field(CR::StartPattern);
      if (pattern >= 0 && size_t(pattern) < patterns.size() && combo12 >= 0 && combo1 > 0) ChoosePattern(pattern);
      SetText1(19, std::to_string(own.Field(CR::cParent)));
      SetText1(23, std::to_string(own.Field(CR::cActEvt)));
      caption = Sjis("キャラクターイベント(ソース:") + std::to_string(link) + ")";
    }
  } else {
    work_ = CharMemRecord{};
  }
  loading = false;
}

void CharacterModel::LoadCharData(int32_t e) {
  if (e < 0 || e >= s_.EventCount()) return;
  const int32_t index = s_.gEventIndex[size_t(e)];
  // A source that is no character (a damaged link) shows nothing.
  if (s_.gEventKind[size_t(e)] != 1 || index < 0 || size_t(index) >= s_.gCharRecords.size()) return;
  const CharMemRecord r = s_.gCharRecords[size_t(index)];
  if (int opt = OptionOfStatus(s_.gEventStatus[size_t(e)]); opt >= 0) option1 = opt;
  SetText1(0, std::to_string(r.Field(CR::cInitX)));
  SetText1(1, std::to_string(r.Field(CR::cInitY)));
  const int32_t layer = r.Field(CR::dLayer);
  if (layer == -1) {
    SetText1(2, "-");
    combo7 = int(layerItems.size()) - 1;
  } else {
    SetText1(2, std::to_string(layer));
    const std::string prefix = std::to_string(layer);
    for (size_t k = 0; k + 1 < layerItems.size(); ++k) {
      // Items are the layer immediately followed by the line's mark.
      const std::string& item = layerItems[k];
      if (item.compare(0, prefix.size(), prefix) == 0 && item.size() > prefix.size() &&
          !std::isdigit(uint8_t(item[prefix.size()]))) {
        combo7 = int(k);
        break;
      }
    }
  }
  SetText1(20, std::to_string(r.Field(CR::cInitZ)));
  const int32_t animId = r.Field(CR::AnimEvent);
  if (HasId(s_, animId)) ChooseAnimation(anim.PositionOf(animId));
  const int32_t bmp = r.Field(CR::dBMPID);
  SetText1(4, bmp == -1 ? std::string("-") : std::to_string(bmp));
  SetSize(false, std::to_string(r.Field(CR::CellWidth)));
  SetSize(true, std::to_string(r.Field(CR::CellHeight)));
  const int32_t method = r.Field(CR::dDrawFn);
  if (method >= 0 && method < 49) ChooseDrawMethod(method);
  combo2 = ActionCodeToIndex(r.Field(CR::Action));
  if (const int32_t sid = r.Field(CR::ScriptEvent); HasId(s_, sid)) ChooseScript(script.PositionOf(sid));
  if (const int32_t pid = r.Field(CR::cPthEvt); HasId(s_, pid)) ChoosePath(path.PositionOf(pid));
  SetText1(8, std::to_string(r.Field(CR::cHitX1)));
  SetText1(9, std::to_string(r.Field(CR::cHitY1)));
  SetText1(10, std::to_string(r.Field(CR::cHitX2)));
  SetText1(11, std::to_string(r.Field(CR::cHitY2)));
  SetText1(12, std::to_string(r.Field(CR::cAnimSp)));
  SetText1(13, std::to_string(r.Field(CR::PicLeft)));
  SetText1(14, std::to_string(r.Field(CR::cAnimY)));
  const int32_t count = int32_t(bitmapItems.size());
  if (count > 0 && bmp < count) {
    ChooseBitmap(bmp == -1 ? count - 1 : bmp);
  } else if (bmp >= count && method != kDrawDebugNoPicture && method != kDrawNothing) {
    ShowMessage(Sjis("このキャラクターが使用するビットマップファイルが、シーンに定義されていません。\r"
                     "シーン定義を確認してください。"),
                host::MB_OK | host::MB_ICONEXCLAMATION);
  }
  const double w = Val(combo8);
  text1[15] = w > 0 ? Num(Int(picture.width / w)) : "0";
  SetText1(16, std::to_string(r.Field(CR::cCentX)));
  SetText1(17, std::to_string(r.Field(CR::cCentY)));
  SetText1(18, std::to_string(r.Field(CR::cHitRan)));
  SetText1(19, std::to_string(r.Field(CR::cParent)));
  SetText1(21, std::to_string(r.Field(CR::RefFrame)));
  check1 = r.Field(CR::cDataCp) != 0;
  text4 = NumberText(std::to_string(r.Field(CR::dBlend)));
  text5 = NumberText(SingleText(r.Field(CR::dZoom)));
  SetText7(r.Text());
  SetText1(23, std::to_string(r.Field(CR::cActEvt)));
  const int16_t pattern = r.Field(CR::StartPattern);
  if (pattern >= 0 && size_t(pattern) < patterns.size() && combo12 >= 0 && combo1 > 0) ChoosePattern(pattern);
  work_ = r;
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
void CharacterModel::ChooseAnimation(int position) {
  if (position < 0 || size_t(position) >= anim.items.size()) return;
  combo1 = position;
  const auto id = PickerItemId(anim.items[size_t(position)]);
  if (!id) return;
  SetText1(3, *id);
  const int32_t animId = BoxInt(text1[3]);
  try {
    if (IsAnimEvent(animId)) {
      const int32_t image = AnimBlockWord(animId, 0);
      if (image >= 0 && image < int32_t(bitmapItems.size())) ChooseBitmap(image);
      frameStripTop = AnimBlockWord(animId, 255);
      SetSize(false, std::to_string(AnimBlockWord(animId, 1)));
      SetSize(true, std::to_string(AnimBlockWord(animId, 2)));
      SetText1(13, "0");
      SetText1(14, std::to_string(frameStripTop));
      patterns.clear();
      combo12 = -1;
      const int32_t last = AnimBlockWord(animId, 3);
      // The animation editor keeps at most 250 patterns.
      for (int32_t i = 0; i <= last && i < 250; ++i) patterns.push_back("(" + std::to_string(i) + ")");
      if (!patterns.empty()) ChoosePattern(0);
      hscroll9Max = AnimBlockWord(animId, 4 + last);
      positionLocked = true;
    } else {
      patterns.clear();
      combo12 = -1;
      hscroll9Max = 0;
      positionLocked = false;
    }
  } catch (const std::out_of_range&) {
    // A damaged animation block ends the handler, keeping what was set.
  }
}
VELK_GCC12_STRING_WARNING_ON

void CharacterModel::ChoosePattern(int position) {
  combo12 = position;
  const int32_t animId = BoxInt(text1[3]);
  if (!IsAnimEvent(animId)) return;
  try {
    ReferenceFrame(position <= 0 ? 0 : AnimBlockWord(animId, 3 + position) + 1);
  } catch (const std::out_of_range&) {
  }
}

void CharacterModel::ChooseScript(int position) {
  if (position < 0 || size_t(position) >= script.items.size()) return;
  combo3 = position;
  if (auto id = PickerItemId(script.items[size_t(position)])) SetText1(7, *id);
}

void CharacterModel::ChoosePath(int position) {
  if (position < 0 || size_t(position) >= path.items.size()) return;
  combo11 = position;
  if (auto id = PickerItemId(path.items[size_t(position)])) SetText1(22, *id);
}

void CharacterModel::ChooseParent(int position) {
  if (loading || position < 0 || size_t(position) >= parent.items.size()) return;
  combo10 = position;
  const auto id = PickerItemId(parent.items[size_t(position)]);
  const int32_t a = id ? BoxInt(*id) : 0;
  SetText1(19, a <= 0 ? std::string("0") : std::to_string(int64_t(a) - s_.gNowEventID));
}

void CharacterModel::ChooseActive(int position) {
  if (loading || position < 0 || size_t(position) >= active.items.size()) return;
  combo13 = position;
  if (auto id = PickerItemId(active.items[size_t(position)])) SetText1(23, std::to_string(BoxInt(*id)));
}

void CharacterModel::ChooseBitmap(int position) {
  if (position < 0 || size_t(position) >= bitmapItems.size()) return;
  combo4 = position;
  if (size_t(position) + 1 == bitmapItems.size()) {
    SetText1(4, "-");
    picture = {kNoPictureSize, kNoPictureSize};
    if (!loading) {
      SetText1(13, "0");
      SetText1(14, "0");
      SetSize(false, "8");
      SetSize(true, "8");
    }
  } else {
    picture = {kNoPictureSize, kNoPictureSize};
    const std::string file = SceneBitmapPath(s_, s_.gNowScene, position);
    if (file.empty() || !host::IsRegularFile(file)) {
      ShowMessage(Sjis("ファイルが見つかりません。ビットマップファイルを開けませんでした。\r") +
                      host::Utf8ToSjis(file),
                  host::MB_OK | host::MB_ICONEXCLAMATION);
    } else if (auto size = pictures_->read(file)) {
      picture = *size;
    }
    if (text1[4] == "-" && bitmapItems[size_t(position)].rfind("3DT", 0) == 0) ChooseDrawMethod(35);
    SetText1(4, std::to_string(position));
    if (!loading) {
      SetText1(13, "0");
      SetText1(14, "0");
      SetSize(false, std::to_string(picture.width));
      SetSize(true, std::to_string(picture.height));
    }
  }
  const double w = Val(combo8);
  text1[15] = w > 0 ? Num(Int(picture.width / w)) : "0";
}

void CharacterModel::ChooseLayer(int position) {
  if (position < 0 || size_t(position) >= layerItems.size()) return;
  combo7 = position;
  if (size_t(position) + 1 == layerItems.size()) {
    SetText1(2, "-");
    return;
  }
  const std::string& item = layerItems[size_t(position)];
  for (const char* mark : {"■", "◆", "★"}) {
    const size_t at = item.find(Sjis(mark));
    if (at != std::string::npos) {
      SetText1(2, Num(Val(std::string_view(item).substr(0, at))));
      return;
    }
  }
}

void CharacterModel::ParentStep(int delta) { SetText1(19, Num(Val(text1[19]) + delta)); }

void CharacterModel::MaxSize() {
  SetSize(false, Num(picture.width - Val(text1[13])));
  SetSize(true, Num(picture.height - Val(text1[14])));
}

void CharacterModel::MaxHit() {
  SetText1(8, "0");
  SetText1(9, "0");
  SetText1(10, Num(Val(combo8) - 1));
  SetText1(11, Num(Val(combo9) - 1));
}

void CharacterModel::ResetHit() {
  for (int k : {8, 9, 10, 11, 18}) SetText1(k, "0");
}

void CharacterModel::CentreCalc() {
  SetText1(16, Num(Int(Val(combo8) / 2)));
  SetText1(17, Num(Int(Val(combo9) / 2)));
}

// The position calculators work one screen axis at a time: the character
// (of `size` along it) centred between `low` and `high`, against `high`, or
// moved from its position `at`; no choice leaves just the offset.
double CharacterModel::PlaceOnAxis(int32_t low, int32_t high, double size, double at) const {
  const double off = Val(text2);
  switch (combo5) {
    case 0: return low + double(int64_t(high) - low) / 2 - size / 2 + off;
    case 1: return high - size + off;
    case 2: return at + off;
    default: return off;
  }
}

void CharacterModel::CalcX() {
  const auto& t = s_.gEventTrailer;
  SetText1(0, Num(PlaceOnAxis(t.left, t.right, Val(combo8), Val(text1[0]))));
}

void CharacterModel::CalcY() {
  const auto& t = s_.gEventTrailer;
  SetText1(1, Num(PlaceOnAxis(t.top, t.bottom, Val(combo9), Val(text1[1]))));
}

void CharacterModel::SquareSize(int option) {
  static constexpr int kSizes[] = {8, 16, 32, 64, 128, 256, 512};
  if (option < 0 || option > 6) return;
  SetSize(false, std::to_string(kSizes[option]));
  SetSize(true, std::to_string(kSizes[option]));
}

void CharacterModel::ReferenceFrame(int32_t f) {
  hscroll9 = f;
  const double c = Val(text1[15]);
  if (c <= 0) return;
  const int64_t across = RoundHalfEven64(c);
  if (across <= 0) return;
  SetText1(13, Num(Val(combo8) * double(f % across)));
  SetText1(14, Num(Val(combo9) * Int(f / c) + frameStripTop));
}

void CharacterModel::ArrowKey(int index, bool up) {
  if (index < 0 || index >= 24 || index == 2 || index == 3 || index == 4 || index == 7 || index == 21) return;
  SetText1(index, Num(Val(text1[size_t(index)]) + (up ? -1 : 1)));
}

void CharacterModel::HitDown(double x, double y) {
  const double X = Val(text1[13]), Y = Val(text1[14]);
  hitAnchorX_ = RoundHalfEven32(x);
  hitAnchorY_ = RoundHalfEven32(y);
  SetText1(8, Num(x - X));
  SetText1(9, Num(y - Y));
  if (Val(text1[10]) != 0 && Val(text1[11]) != 0) {
    if (Val(text1[10]) < Val(text1[8])) {
      SetText1(8, "0");
      SetText1(10, "0");
    }
    if (Val(text1[11]) < Val(text1[9])) {
      SetText1(9, "0");
      SetText1(11, "0");
    }
  }
}

void CharacterModel::HitMove(double x, double y) {
  const double X = Val(text1[13]), Y = Val(text1[14]);
  if (x >= hitAnchorX_ && y >= hitAnchorY_) {
    SetText1(10, Num(x - X));
    SetText1(11, Num(y - Y));
  } else {
    SetText1(8, Num(x - X));
    SetText1(9, Num(y - Y));
  }
}

void CharacterModel::PictureDown(double x, double y) {
  picStartX_ = SnapToGrid(x);
  picStartY_ = SnapToGrid(y);
}

bool CharacterModel::PictureMove(double x, double y, int32_t rect[4]) {
  if (Val(text1[3]) != 0) return false;
  const int32_t w = SnapToGrid(x) - picStartX_, h = SnapToGrid(y) - picStartY_;
  if (w <= 0 || h <= 0) return false;
  rect[0] = picStartX_;
  rect[1] = picStartY_;
  rect[2] = w;
  rect[3] = h;
  return true;
}

void CharacterModel::PictureUp(double x, double y) {
  if (Val(text1[3]) != 0) return;
  const int32_t w = SnapToGrid(x) - picStartX_, h = SnapToGrid(y) - picStartY_;
  if (w > 0 && h > 0) {
    SetText1(13, std::to_string(picStartX_));
    SetText1(14, std::to_string(picStartY_));
    SetSize(false, std::to_string(w));
    SetSize(true, std::to_string(h));
  } else if (w < 0 && h < 0) {
    SetText1(13, "0");
    SetText1(14, "0");
    SetSize(false, std::to_string(picture.width));
    SetSize(true, std::to_string(picture.height));
  }
}

bool CharacterModel::Commit() {
  const int32_t id = s_.gNowEventID;
  if (!okEnabled || id < 0 || id >= s_.EventCount()) return false;
  if (caption.find(Sjis("ソース")) != std::string::npos) {
    const int answer = ShowMessage(Sjis("ＯＫすると通常の(ソースからのコピーではない)キャラクターに変換されます。\r\n"
                                        "よろしいですか？"),
                                   host::MB_YESNO);
    if (answer != host::IDYES) return false;
  }
  const auto& names = CharDrawMethodNames();
  const bool method3D = combo6 >= 0 && size_t(combo6) < names.size() && names[size_t(combo6)].find("3D") != std::string::npos;
  const std::string entry = combo4 >= 0 && size_t(combo4) < bitmapItems.size() ? bitmapItems[size_t(combo4)] : "";
  if (method3D && entry.find("3DT") == std::string::npos) {
    ShowMessage(Sjis("3D描画を指定している時は、ビットマップにテクスチャー(3DT)を指定してください。"),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
  }
  const bool noPicture = picture.width == kNoPictureSize && picture.height == kNoPictureSize;
  if ((text1[4] == "-" || noPicture) && combo6 != kDrawDebugNoPicture && combo6 != kDrawNothing)
    ChooseDrawMethod(kDrawDebugNoPicture);
  if (id < s_.gEventHeader.drawAreaSize && text1[2] != "-")
    ShowMessage(Sjis("描画レイヤーが指定されています。\r\n"
                     "描画イベント領域のキャラクターイベントを描画するには、描画レイヤーを指定無し「-」にします。"),
                host::MB_OK | host::MB_ICONINFORMATION);

  formats::EventDataBlock b{};
  const int32_t x = BoxInt(text1[0]), y = BoxInt(text1[1]), z = BoxInt(text1[20]);
  b.Set(CR::cInitX, x);
  b.Set(CR::cInitY, y);
  b.Set(CR::cInitZ, z);
  for (auto f : {CR::cXnpos, CR::cXpos}) b.Set(f, float(x));
  for (auto f : {CR::cYnpos, CR::cYpos}) b.Set(f, float(y));
  for (auto f : {CR::cZnpos, CR::cZpos}) b.Set(f, float(z));
  const int32_t animId = BoxInt(text1[3]);
  b.Set(CR::AnimEvent, animId);
  b.Set(CR::dLayer, text1[2] == "-" ? -1 : BoxInt(text1[2]));
  b.Set(CR::dBMPID, text1[4] == "-" ? -1 : BoxInt(text1[4]));
  const double w = Val(combo8), h = Val(combo9);
  int32_t cellW = RoundHalfEven32(w), cellH = RoundHalfEven32(h);
  float sizeW = float(w), sizeH = float(h);
  const double left = Val(text1[13]), top = Val(text1[14]);
  if (picture.width - left < cellW) {
    ShowMessage(Sjis("サイズがビットマップファイルのサイズを超える指定は出来ません。\r"
                     "ビットマップのサイズの幅指定を修正します。"),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    cellW = RoundHalfEven32(picture.width - left);
    sizeW = float(picture.width - left);
  }
  if (picture.height - top < cellH) {
    ShowMessage(Sjis("サイズがビットマップファイルのサイズを超える指定は出来ません。\r"
                     "ビットマップのサイズの高さ指定を修正します。"),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    cellH = RoundHalfEven32(picture.height - top);
    sizeH = float(picture.height - top);
  }
  b.Set(CR::CellWidth, cellW);
  b.Set(CR::CellHeight, cellH);
  b.Set(CR::dSXsize, sizeW);
  b.Set(CR::dSYsize, sizeH);
  if (animId < 1) {
    b.Set(CR::PicLeft, RoundHalfEven32(left));
    b.Set(CR::cAnimY, RoundHalfEven32(top));
    b.Set(CR::PicRight, RoundHalfEven32(left + w));
    b.Set(CR::PicBottom, RoundHalfEven32(top + h));
  } else {
    b.Set(CR::PicLeft, 0);
    b.Set(CR::cAnimY, frameStripTop);
    b.Set(CR::PicRight, RoundHalfEven32(w));
    b.Set(CR::PicBottom, RoundHalfEven32(frameStripTop + h));
    b.Set(CR::StartPattern, int16_t(combo12));
    b.Set(CR::StartFrame, RoundHalfEven16(hscroll9));
  }
  b.Set(CR::dDrawFn, int32_t(combo6));
  b.Set(CR::Action, ActionIndexToCode(combo2));
  b.Set(CR::ScriptEvent, BoxInt(text1[7]));
  b.Set(CR::cHitX1, BoxInt(text1[8]));
  b.Set(CR::cHitY1, BoxInt(text1[9]));
  b.Set(CR::cHitX2, BoxInt(text1[10]));
  b.Set(CR::cHitY2, BoxInt(text1[11]));
  b.Set(CR::cAnimSp, BoxInt(text1[12]));
  int32_t across = BoxInt(text1[15]);
  if (double(picture.width) < double(cellW) * across) {
    ShowMessage(Sjis("ビットマップチップ横の数が不正です。\rビットマップチップ横の数を修正します。"),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    // A zero width has no whole number of cells.
    across = cellW != 0 ? IntFloor32(double(picture.width) / cellW) : 0;
  }
  b.Set(CR::CellsPerRow, across);
  b.Set(CR::cCentX, BoxInt(text1[16]));
  b.Set(CR::cCentY, BoxInt(text1[17]));
  b.Set(CR::cHitRan, BoxInt(text1[18]));
  b.Set(CR::cParent, BoxInt(text1[19]));
  b.Set(CR::RefFrame, BoxInt(text1[21]));
  b.Set(CR::cPthEvt, BoxInt(text1[22]));
  b.Set(CR::cDataCp, int32_t(check1));
  b.Set(CR::dBlend, BoxInt(text4));
  b.Set(CR::dZoom, float(Val(text5)));
  // The text, one NUL, spaces up to 12 bytes.
  std::string text = DisplayTextRule(text7);
  text.push_back('\0');
  text.resize(CR::kTextSize, ' ');
  for (uint32_t k = 0; k < CR::kTextSize; ++k) b.bytes[CR::kTextOffset + k] = uint8_t(text[k]);
  b.Set(CR::cActEvt, BoxInt(text1[23]));
  b.Set(CR::CopyLink, check2 ? -1 : 0);
  for (int k = 0; k < 64; ++k) b.Set(CR::i(k), work_.Field(CR::i(k)));
  s_.CommitEvent(id, 1, StatusOfOption(option1), b);
  return true;
}

}  // namespace editor::drawevents
