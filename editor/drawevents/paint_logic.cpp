/*
 * Holds the paint windows' logic without any widgets: text rules, picker choices, and the
 * conversion between stored records and control values. OpenPaintWindow fills a PaintWindow from
 * the editor state, the form edits its controls through the Choose methods and CentreButton, and
 * CommitPaintWindow encodes the result and stores it. Numbers stay as text in between and become
 * numbers in EncodePaintBlock, so the fields read there and on opening must match.
 */
#include "editor/drawevents/paint_logic.h"

#include "editor/drawevents/box_rules.h"
#include "editor/drawevents/char_codes.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/number_rules.h"
#include "formats/char_record.h"
#include "host/core/msgbox.h"

namespace editor::drawevents {
namespace {

namespace CR = formats::CharRecord;

int32_t BoxInt(std::string_view text) { return RoundHalfEven32(Val(text)); }

// Half the distance is rounded down before the lower edge is added: 100 and 201 give 50 + 100 =
// 150.
std::string Centre(double lo, double hi) { return FormatNumber(IntFloor32((hi - lo) / 2) + lo); }

std::string TrimBlanks(const std::string& v) {
  const size_t b = v.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return v.substr(b, v.find_last_not_of(' ') - b + 1);
}

}  // namespace

ActionControls ActionRule(int position) {
  ActionControls a;
  switch (position) {
    case 1: case 3: a = {true, true, true, true}; break;
    case 0: a.pathBox = a.pathPicker = true; break;
    default: break;
  }
  return a;
}

// Runs on every change of a box. X, Y and the two offsets pass through untouched here and are put
// in order by PaintLostFocusRule when the box is left.
std::string PaintChangeRule(PaintBox box, int text1Index, std::string_view text) {
  switch (box) {
    case PaintBox::kText1:
      if (text1Index == kPaintScript || text1Index == kPaintPath || text1Index == kPaintLayerOrMap)
        return NonNegativeText(text);
      return std::string(text);
    case PaintBox::kZoom:
    case PaintBox::kBlend: return NumberText(text);
    default: return std::string(text);
  }
}

std::string PaintLostFocusRule(PaintBox box, int, std::string_view text) {
  switch (box) {
    // Zoom and blend already went through NumberText on each change, so nothing is left to do
    // here.
    case PaintBox::kZoom:
    case PaintBox::kBlend: return std::string(text);
    case PaintBox::kRangeLeftTop: return NonNegativeText(text);
    default: return NumberText(text);
  }
}

bool PaintBoxIsRed(std::string_view text) { return Val(text) <= 0; }

std::vector<std::string> ListSceneMaps(const EditorState& s) {
  std::vector<std::string> out;
  for (const SceneRow& row : s.gSceneRows) {
    if (row.scene != s.gNowScene || row.code != 500) continue;
    // The number is the count of maps found so far, so it equals the entry's position in the list.
    // ChooseMap relies on this when it writes a position as the map ID.
    out.push_back("MAP( " + std::to_string(out.size()) + " ): " + TrimBlanks(row.value));
  }
  return out;
}

// A position outside the list changes nothing. An entry without an ID moves the picker but leaves
// the ID text as it was. Position 0 yields the text "0".
void PaintWindow::ChooseScript(int position) {
  if (position < 0 || size_t(position) >= script.items.size()) return;
  c.combo3 = position;
  if (auto id = PickerItemId(script.items[size_t(position)]))
    c.text1[kPaintScript] = PaintChangeRule(PaintBox::kText1, kPaintScript, *id);
}

void PaintWindow::ChoosePath(int position) {
  if (position < 0 || size_t(position) >= path.items.size()) return;
  c.combo11 = position;
  if (auto id = PickerItemId(path.items[size_t(position)]))
    c.text1[kPaintPath] = PaintChangeRule(PaintBox::kText1, kPaintPath, *id);
}

void PaintWindow::ChooseMap(int position) {
  if (position < 0 || size_t(position) >= maps.size()) return;
  c.combo1 = position;
  c.text1[kPaintLayerOrMap] = std::to_string(position);
}

// Uses the range boxes when the range is on, otherwise the screen edges from the trailer. For
// edges 0 and 639 the centre is 319.
void PaintWindow::CentreButton(const formats::EventFileTrailer& t) {
  if (c.check1) {
    c.text10 = Centre(Val(c.text5), Val(c.text7));
    c.text11 = Centre(Val(c.text6), Val(c.text8));
  } else {
    c.text10 = Centre(t.left, t.right);
    c.text11 = Centre(t.top, t.bottom);
  }
}

// Works in two stages. First every control gets the defaults of a new event, then the stored
// record overwrites them. Each early return between the two leaves a complete new-event window, so
// a new control needs its default set before the first return.
PaintWindow OpenPaintWindow(const EditorState& s, int32_t kind) {
  PaintWindow w;
  w.kind = kind;
  const int32_t id = s.gNowEventID;
  const bool known = id >= 0 && id < s.EventCount();
  // known is tested first, which keeps an ID outside the table from being used as an index.
  w.okEnabled = known && s.gEventInclude[size_t(id)] == -1;
  switch (kind) {
    case 11: w.caption = Sjis("キャラクター描画イベント"); break;
    case 13: w.caption = Sjis("キャラクター描画イベント※Ｚ座標によるオーダー"); break;
    case 14: w.caption = Sjis("キャラクター描画イベント※Ｙ座標によるオーダー"); break;
    case 12: w.caption = Sjis("マップチップ描画イベント"); break;
    default: break;
  }
  PaintControls& c = w.c;
  c.text1.fill("0");
  if (!w.IsMapChip()) c.text1[kPaintLayerOrMap] = std::to_string(id);
  w.script = BuildEventPicker(s, {10});
  w.path = BuildEventPicker(s, {3});
  w.ChooseScript(0);
  w.ChoosePath(0);
  const auto& t = s.gEventTrailer;
  c.text5 = std::to_string(t.left);
  c.text6 = std::to_string(t.top);
  c.text7 = std::to_string(t.right);
  c.text8 = std::to_string(t.bottom);
  w.CentreButton(t);  // the range is off here, so the screen's centre
  c.text3 = "100";
  c.text9 = "100";
  c.combo2 = 0;
  if (w.IsMapChip()) w.maps = ListSceneMaps(s);

  if (!known || s.gEventKind[size_t(id)] != kind) return w;
  const int32_t index = s.gEventIndex[size_t(id)];
  // A block index outside the array (a damaged table) opens as a new event.
  if (index < 0 || size_t(index) >= s.gCharRecords.size()) return w;
  const formats::EventDataBlock b = CharToFile(s.gCharRecords[size_t(index)]);

  // A status that matches no option gives a negative result, and the default option stays.
  if (int opt = OptionOfStatus(s.gEventStatus[size_t(id)]); opt >= 0) c.option1 = opt;
  c.text1[kPaintX] = std::to_string(b.Get(CR::cInitX));
  c.text1[kPaintY] = std::to_string(b.Get(CR::cInitY));
  c.text1[kPaintOffsetX] = std::to_string(b.Get(CR::LayerOffsetX));
  c.text1[kPaintOffsetY] = std::to_string(b.Get(CR::LayerOffsetY));
  if (!w.IsMapChip())
    c.text1[kPaintLayerOrMap] = NonNegativeText(std::to_string(b.Get(CR::dLayer)));
  // Values no editor stores for these kinds show the first entry.
  const int32_t action = b.Get(CR::Action);
  c.combo2 = action >= 0 && action <= 3 ? action : 0;
  if (w.IsMapChip()) {
    const int32_t method = b.Get(CR::dDrawFn);
    c.option2 = method >= 0 && method <= 9 ? method : 0;
  }
  // PositionOf gives 0 for an ID that is not listed. A stored script ID whose event is no longer
  // of kind 10 therefore shows as "0", and OK would store that 0.
  w.ChooseScript(w.script.PositionOf(b.Get(CR::ScriptEvent)));
  w.ChoosePath(w.path.PositionOf(b.Get(CR::cPthEvt)));
  const int32_t mapId = b.Get(CR::MapNumber);
  if (w.IsMapChip()) c.text1[kPaintLayerOrMap] = NonNegativeText(std::to_string(mapId));
  c.check1 = b.Get(CR::dDwType) != 0;
  c.text5 = std::to_string(b.Get(CR::PicLeft));
  c.text6 = std::to_string(b.Get(CR::cAnimY));
  c.text7 = std::to_string(b.Get(CR::PicRight));
  c.text8 = std::to_string(b.Get(CR::PicBottom));
  if (w.IsMapChip()) c.text9 = NumberText(std::to_string(b.Get(CR::dBlend)));
  c.text3 = NumberText(SingleText(b.Get(CR::dZoom)));
  c.text10 = std::to_string(b.Get(CR::cCentX));
  c.text11 = std::to_string(b.Get(CR::cCentY));
  c.check2 = b.Get(CR::dWaveWt) != 0;
  c.check3 = b.Get(CR::dWaveSz) != 0;
  if (!w.IsMapChip()) c.check4 = b.Get(CR::dFallSp) != 0;

  // With three maps, ID 2 selects the last entry, while ID 3 raises the warning and stays in the
  // box as set above. A scene without maps gives no warning.
  if (w.IsMapChip() && !w.maps.empty()) {
    if (mapId >= 0 && size_t(mapId) < w.maps.size()) {
      w.ChooseMap(mapId);
    } else if (mapId >= 0) {
      w.mapIdWarning = true;
      ShowMessage(Sjis("指定されているマップIDは、このシーンに定義されていません。\rシーン定義を確認してください。"),
                  host::MB_OK | host::MB_ICONEXCLAMATION);
    }
  }
  return w;
}

// Starts from a fresh block rather than the stored record, so a field not set here does not keep
// its earlier value.
formats::EventDataBlock EncodePaintBlock(const PaintWindow& w) {
  const PaintControls& c = w.c;
  formats::EventDataBlock b{};
  const int32_t x = BoxInt(c.text1[kPaintX]), y = BoxInt(c.text1[kPaintY]);
  b.Set(CR::cInitX, x);
  b.Set(CR::cInitY, y);
  // The position is written as whole numbers and again as floats in two further pairs, all from
  // the same rounded x and y, so they agree.
  b.Set(CR::cXnpos, float(x));
  b.Set(CR::cYnpos, float(y));
  b.Set(CR::cXpos, float(x));
  b.Set(CR::cYpos, float(y));
  // One text box serves both kinds: its number goes to MapNumber for kind 12 and to dLayer for the
  // others.
  if (w.IsMapChip()) {
    b.Set(CR::MapNumber, BoxInt(c.text1[kPaintLayerOrMap]));
    b.Set(CR::dBlend, BoxInt(c.text9));
    b.Set(CR::dDrawFn, int32_t(c.option2));
  } else {
    b.Set(CR::dLayer, BoxInt(c.text1[kPaintLayerOrMap]));
    b.Set(CR::dFallSp, int32_t(c.check4));
  }
  b.Set(CR::PicLeft, BoxInt(c.text5));
  b.Set(CR::cAnimY, BoxInt(c.text6));
  b.Set(CR::PicRight, BoxInt(c.text7));
  b.Set(CR::PicBottom, BoxInt(c.text8));
  b.Set(CR::dDwType, int32_t(c.check1));
  b.Set(CR::cPthEvt, BoxInt(c.text1[kPaintPath]));
  b.Set(CR::dWaveWt, int32_t(c.check2));
  b.Set(CR::dWaveSz, int32_t(c.check3));
  // Zoom is the one box stored as a fraction, without rounding: "12.5" stays 12.5.
  b.Set(CR::dZoom, float(Val(c.text3)));
  b.Set(CR::Action, int32_t(c.combo2));
  b.Set(CR::LayerOffsetX, BoxInt(c.text1[kPaintOffsetX]));
  b.Set(CR::LayerOffsetY, BoxInt(c.text1[kPaintOffsetY]));
  b.Set(CR::ScriptEvent, BoxInt(c.text1[kPaintScript]));
  b.Set(CR::cCentX, BoxInt(c.text10));
  b.Set(CR::cCentY, BoxInt(c.text11));
  return b;
}

// The event ID is read at this moment, not at opening, so the current event must stay the same
// while the window is open. When OK is not allowed, the state is left untouched.
bool CommitPaintWindow(EditorState& s, const PaintWindow& w) {
  if (!w.okEnabled) return false;
  s.CommitEvent(s.gNowEventID, w.kind, StatusOfOption(w.c.option1), EncodePaintBlock(w));
  return true;
}

std::string PaintHelpPage(int32_t kind) {
  switch (kind) {
    case 11: return "\\velkeman.chm::/_RESOURCE/manual_4_13.html#i4-13";
    case 12: return "\\velkeman.chm::/_RESOURCE/manual_4_14.html#i4-14";
    case 13: return "\\velkeman.chm::/_RESOURCE/manual_4_15.html#i4-15";
    case 14: return "\\velkeman.chm::/_RESOURCE/manual_4_16.html#i4-16";
    // The empty text tells the form's F1 handler that there is no page to open.
    default: return {};
  }
}

}  // namespace editor::drawevents
