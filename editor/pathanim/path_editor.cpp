/*
 * Edits one event's movement path in a working copy and keeps the texts a window shows for it.
 * setEditEventID copies the event's block into PathWorkRecord; the editing methods change that
 * record and Apply copies it back to the EditorState, turning the event into a path event if
 * needed. reDrawInfo rebuilds the texts from the record and is not passive: with a point selected
 * it sends value and speeds through the setters, which store them. sNowPathId is the selected
 * point, -1 for none, and an action of 0 marks an unused point slot.
 */
#include "editor/pathanim/path_editor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "editor/shell/number_rules.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/msgbox.h"

namespace editor::pathanim {
namespace {

namespace PDB = formats::PathDataBlock;
using formats::PathPoint;

int16_t ToInt16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Clamped before the cast, because converting a double outside float's range is undefined; 1e300
// becomes FLT_MAX.
float ToFloat(double v) { return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX))); }

// For these two actions a point's value is itself a point number, so it has to follow when points
// are inserted or removed.
bool IsJump(int16_t action) { return action == kPathWarp || action == kPathRepeat; }

// Expects a value already known not to be finite: an ordinary positive number would also come out
// as "inf".
std::string NonFiniteText(float v) { return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf"; }

// The base point moved by an offset; a base read from a file may sit at the
// ends of the int32 range, so the sum stops there instead of wrapping.
int32_t MovedBase(int32_t base, int64_t by) {
  return int32_t(std::clamp<int64_t>(int64_t(base) + by, INT32_MIN, INT32_MAX));
}

// The text between an event line's first character and its first ")".
std::string PickerItemId(std::string_view line) {
  // A line such as "□12)name" yields "12"; without a ")" the rest of the line is returned.
  if (line.empty()) return "0";
  const size_t first = script::SjisCharLen(line, 0);  // the mark may be double-byte
  const size_t close = line.find(')', first);
  return std::string(line.substr(first, close == std::string_view::npos ? std::string_view::npos : close - first));
}

}  // namespace

const std::vector<std::string>& PathActionCaptions() {
  static const std::vector<std::string> v = [] {
    const char* const c[] = {"----",        "MOVE(□)",    "ADD(＋)",     "DEC(－)",      "SPEED(Ｓ)",
                             "WAIT(！)",    "WARP(Ｗ)",   "REPEAT(Ｒ)",  "STOP(＝)",     "KILL(＊)",
                             "SLEEP(＠)",   "ACTIVE(Ａ)", "PARTICLE(Ｐ)", "SPLINE(□)",   "SCRIPT(＞)"};
    std::vector<std::string> out;
    for (const char* s : c) out.push_back(Sjis(s));
    return out;
  }();
  return v;
}

// Indexed directly by action code up to kPathActionCount - 1, so the entries must stay in code
// order, one for each code.
const std::vector<std::string>& PathActionDescriptions() {
  static const std::vector<std::string> v = [] {
    const char* const c[] = {"",
                             "現在の速度で次のポイントへ移動",
                             "設定値になるまで加速しながら次のポイントへ移動",
                             "設定値になるまで減速しながら次のポイントへ移動",
                             "設定値の速度で次のポイントへ移動",
                             "設定値のフレーム数だけ待つ",
                             "指定したポイントIDの場所にワープ",
                             "ここを基準点に変更し指定したポイントIDから移動を繰り返す",
                             "移動停止",
                             "指定イベントをKILL※0:このイベント自身",
                             "指定イベントをSLEEP※0:このイベント自身",
                             "指定イベントをACTIVE※0:このイベント自身",
                             "指定パーティクルを生成",
                             "設定値(分割数)の速度で次のポイントへスプライン曲線上を移動",
                             "指定スクリプトデータを実行"};
    std::vector<std::string> out;
    for (const char* s : c) out.push_back(Sjis(s));
    return out;
  }();
  return v;
}

// One static record shared by every PathEditor in the process; loading an event in one of them
// replaces what another was editing.
formats::EventDataBlock& PathWorkRecord() {
  static formats::EventDataBlock work{};
  return work;
}

PathValueStyle PathValueStyleOf(int code) {
  if (code == kPathNone || code == kPathMove || code == kPathStop || code < 0 || code >= kPathActionCount)
    return PathValueStyle::Hidden;
  // The codes without a value are already gone here, so this range test relies on the order of the
  // codes. Real values are stored in hundredths, Integer ones as they are.
  if (code <= kPathSpeed) return PathValueStyle::Real;
  return PathValueStyle::Integer;
}

std::string NormalisePathValueText(int code, std::string_view text) {
  if (PathValueStyleOf(code) == PathValueStyle::Hidden) return std::string(text);
  const double v = Val(text);
  if (code == kPathSpline) {
    // Tested before the number so that "-" stays as typed; getPathActionRealVal stores it as -1. A
    // negative number such as "-3" also becomes "-" here, but "0" for other actions.
    if (text == "-") return "-";
    return v < 0 ? "-" : FormatNumber(v);
  }
  return v < 0 ? "0" : FormatNumber(v);
}

PathEditor::PathEditor(EditorState& state) : s_(state) {}

void PathEditor::initPathData() {
  auto& w = PathWorkRecord();
  w = formats::EventDataBlock{};
  w.Set(PDB::InitialSpeed, 1.0f);
  w.Set(PDB::AddSpeed, 0.5f);
  w.Set(PDB::DecSpeed, 0.5f);
  sNowPathId = -1;
}

// Item 0 of each picker means no event. positions maps an event ID to its item: if only events 2
// and 5 qualify, positions[2] is 1, positions[5] is 2 and the rest stay 0.
void PathEditor::FillPickers() {
  const int32_t count = std::max<int32_t>(0, s_.EventCount());
  auto line = [&](int32_t e) { return size_t(e) < s_.gListLines.size() ? s_.gListLines[size_t(e)] : std::string(); };
  auto fill = [&](PathPicker& p, std::string first, auto qualifies) {
    p.items.assign(1, std::move(first));
    p.positions.assign(size_t(count), 0);
    for (int32_t e = 0; e < count; ++e)
      if (qualifies(e)) {
        p.items.push_back(line(e));
        p.positions[size_t(e)] = int32_t(p.items.size()) - 1;
      }
    p.selected = 0;
    p.shown = false;
  };
  fill(stateTargets, Sjis("□0)指定無し※自身"), [&](int32_t e) { return s_.gEventStatus[size_t(e)] >= 300; });
  fill(particles, Sjis("□0)指定無し"), [&](int32_t e) { return s_.gEventKind[size_t(e)] == 15; });
  fill(scripts, Sjis("□0)指定無し"), [&](int32_t e) { return s_.gEventKind[size_t(e)] == 10; });
}

void PathEditor::setEditEventID(int32_t id) {
  // While this is set StoreValue does nothing, so filling the value box does not overwrite a
  // stored value it shows differently, such as -5 appearing as 0.
  loading = true;
  // The range test comes first and short-circuits, so gEventInclude is not indexed with a bad ID.
  // A read-only event can still be shown, but Apply refuses to store it.
  readOnly = !(id >= 0 && id < s_.EventCount()) || s_.gEventInclude[size_t(id)] != -1;
  valueStyle = PathValueStyle::Hidden;
  FillPickers();
  initPathData();
  sEditEvtID = id;
  if (id >= 0 && id < s_.EventCount() && s_.gEventKind[size_t(id)] == 3) {
    const int32_t index = s_.gEventIndex[size_t(id)];
    if (index >= 0 && size_t(index) < s_.gPathBlocks.size()) PathWorkRecord() = s_.gPathBlocks[size_t(index)];
  }
  // Without a first point the selection stays at -1. Then neither reDrawInfo nor ChooseAction
  // reaches Apply, so just showing an event of another kind does not make it a path event.
  if (PDB::GetPoint(PathWorkRecord(), 0).action != 0) sNowPathId = 0;
  warnUnshownValues();
  reDrawInfo();
  // The list's choice is applied to the first point, unless that point's
  // action is outside the list: then it stays as stored.
  const int16_t first = PDB::GetPoint(PathWorkRecord(), 0).action;
  if (sNowPathId < 0 || (first >= 0 && first < kPathActionCount)) ChooseAction(actionIndex);
  loading = false;
}

// Actions outside the list and speeds that are no number cannot be shown as
// they are; the author is told which, and they stay stored until edited.
void PathEditor::warnUnshownValues() {
  const auto& w = PathWorkRecord();
  std::string found;
  const auto add = [&](const std::string& what) { found += (found.empty() ? "" : ", ") + what; };
  for (int i = 0; i <= kLastPathPoint; ++i) {
    const int16_t action = PDB::GetPoint(w, i).action;
    if (action < 0 || action >= kPathActionCount)
      add(Sjis("点") + std::to_string(i) + Sjis("の動作(") + std::to_string(action) + ")");
  }
  static const char* const kNames[3] = {"初速度", "加速度", "減速度"};
  static constexpr formats::Field<float> kFields[3] = {PDB::InitialSpeed, PDB::AddSpeed, PDB::DecSpeed};
  for (int k = 0; k < 3; ++k) {
    const float v = w.Get(kFields[k]);
    if (!std::isfinite(v)) add(Sjis(kNames[k]) + "(" + NonFiniteText(v) + ")");
  }
  // Findings are gathered first, so the author gets one message for the whole path.
  if (found.empty()) return;
  ShowMessage(Sjis("このパスデータには、この画面で表せない値があります: ") + found + "\r\n" +
                  Sjis("編集しない値はそのまま保存されます。"),
              host::MB_OK | host::MB_ICONEXCLAMATION);
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
void PathEditor::reDrawInfo() {
  const auto& w = PathWorkRecord();
  caption = Sjis("[イベントID:") + std::to_string(sEditEvtID) + Sjis("] - パスデータ");
  if (sNowPathId < 0) {
    pathidText = xposText = yposText = "-";
    actionIndex = kPathMove;
    description = PathActionDescriptions()[kPathMove];
    valueStyle = PathValueStyle::Hidden;
    valueText = "1";
    speedText = {"1.0", "0.5", "0.5"};
    loop = false;
    baseText = "X: -   Y: -";
  } else {
    const PathPoint p = PDB::GetPoint(w, sNowPathId);
    pathidText = std::to_string(sNowPathId);
    xposText = std::to_string(p.dx);
    yposText = std::to_string(p.dy);
    // Clamped for display and for indexing the descriptions; the record keeps the raw action,
    // which is why listed below tests p.action and not actionIndex.
    actionIndex = std::clamp<int>(p.action, 0, kPathActionCount - 1);
    description = PathActionDescriptions()[size_t(actionIndex)];
    baseText = "X: " + std::to_string(w.Get(PDB::BaseX)) + "   Y: " + std::to_string(w.Get(PDB::BaseY));
    // The boxes set by code store what they show, as the author's typing would.
    const PathValueStyle style = PathValueStyleOf(actionIndex);
    const bool listed = p.action >= 0 && p.action < kPathActionCount;
    // A hidden box shows nothing and stores nothing: its value is not read.
    if (style == PathValueStyle::Hidden) valueStyle = style, valueText.clear();
    // An action outside the list shows its value but keeps it until edited.
    else if (!listed) valueStyle = style, valueText = std::to_string(p.value);
    else if (style == PathValueStyle::Real) SetValueBox(style, FormatNumber(p.value / 100.0));
    else SetValueBox(style, std::to_string(p.value));
    static constexpr formats::Field<float> kSpeeds[3] = {PDB::InitialSpeed, PDB::AddSpeed, PDB::DecSpeed};
    for (int k = 0; k < 3; ++k) {
      const float v = w.Get(kSpeeds[k]);
      // A speed that is no number is named as such and kept until edited.
      if (std::isfinite(v))
        SetSpeedText(Speed(k), FormatSingle(v));
      else
        speedText[size_t(k)] = NonFiniteText(v);
    }
    loop = w.Get(PDB::Loop) != 0;
  }
  stateTargets.shown = particles.shown = scripts.shown = false;
  // The bar follows the caption of pathid ("-" reads as 0), then takes the
  // path's last point as its maximum.
  scrollValue = std::max(0, sNowPathId);
  scrollMax = 0;
  for (int i = kLastPathPoint; i >= 0; --i)
    if (PDB::GetPoint(w, i).action > 0) {
      scrollMax = i;
      break;
    }
}
VELK_GCC12_STRING_WARNING_ON

int16_t PathEditor::getPathActionRealVal() const {
  // Reads the box, not the record, so actionIndex and valueText must belong together. "1.5" in a
  // Real box gives 150, "30" in an Integer box gives 30, and a hidden box gives 0.
  const int code = actionIndex;
  if (PathValueStyleOf(code) == PathValueStyle::Hidden) return 0;
  if (code == kPathSpline && valueText == "-") return -1;
  const double v = Val(valueText);
  return RoundHalfEven16(PathValueStyleOf(code) == PathValueStyle::Real ? v * 100.0 : v);
}

void PathEditor::SetValueBox(PathValueStyle style, std::string text) {
  valueStyle = style;
  SetValueText(text);
}

void PathEditor::StoreValue() {
  // With no point selected the text just waits in the box until AddPointAt picks it up.
  if (sNowPathId < 0 || loading) return;
  auto& w = PathWorkRecord();
  PathPoint p = PDB::GetPoint(w, sNowPathId);
  p.value = getPathActionRealVal();
  PDB::SetPoint(w, sNowPathId, p);
  Apply();
}

void PathEditor::SetValueText(std::string_view text) {
  std::string t(text);
  // Repeats until the text no longer changes, with eight rounds as a limit against endless
  // alternation. The rules depend on actionIndex, so callers set that first.
  for (int guard = 0; guard < 8; ++guard) {
    const std::string n = NormalisePathValueText(actionIndex, t);
    if (n == t) break;
    t = n;
  }
  valueText = t;
  StoreValue();
}

void PathEditor::SetSpeedText(Speed which, std::string_view text) {
  // The text is kept as typed while the record gets the parsed number. Speed's order must match
  // kFields and speedText.
  speedText[size_t(which)] = std::string(text);
  if (sNowPathId < 0) return;
  static constexpr formats::Field<float> kFields[3] = {PDB::InitialSpeed, PDB::AddSpeed, PDB::DecSpeed};
  PathWorkRecord().Set(kFields[which], ToFloat(Val(text)));
  Apply();
}

void PathEditor::SetLoop(bool on) {
  loop = on;
  if (sNowPathId < 0) return;
  PathWorkRecord().Set(PDB::Loop, on ? 1 : 0);
  Apply();
}

void PathEditor::SelectPoint(int32_t v) {
  if (sNowPathId < 0) return;
  v = std::clamp(v, 0, kLastPathPoint);
  // The bar never stops past the end of the path.
  if (PDB::GetPoint(PathWorkRecord(), v).action == 0) v = sNowPathId;
  sNowPathId = v;
  reDrawInfo();
}

void PathEditor::ChooseAction(int code) {
  stateTargets.shown = particles.shown = scripts.shown = false;
  code = std::clamp(code, 0, kPathActionCount - 1);
  if (code == kPathNone) code = kPathMove;
  const PathValueStyle style = PathValueStyleOf(code);
  if (sNowPathId < 0) {
    actionIndex = code;
    valueStyle = style;
    // Starting values for the first point to be added, which AddPointAt reads from the box.
    valueText = style == PathValueStyle::Real ? "0" : code == kPathSpline ? "60" : "";
    description = PathActionDescriptions()[size_t(code)];
    return;
  }
  auto& w = PathWorkRecord();
  PathPoint p = PDB::GetPoint(w, sNowPathId);
  // An unused slot keeps action 0, so choosing from the list cannot create a point by itself.
  if (p.action != 0) {
    p.action = int16_t(code);
    PDB::SetPoint(w, sNowPathId, p);
  }
  // Must precede SetValueBox, which normalises and converts the text by actionIndex. The raw value
  // carries over between actions: 150 shows as 1.5 in a Real box and as 150 in an Integer one.
  actionIndex = code;
  if (style == PathValueStyle::Real) SetValueBox(style, FormatNumber(p.value / 100.0));
  else if (style == PathValueStyle::Integer)
    SetValueBox(style, code == kPathSpline && p.value == 0 ? "60" : std::to_string(p.value));
  else valueStyle = style;
  description = PathActionDescriptions()[size_t(code)];
  // SetValueBox has already stored the record unless the style is hidden or an event is loading;
  // this call covers those cases.
  Apply();
}

void PathEditor::DeletePoint() {
  if (sNowPathId < 0) return;
  auto& w = PathWorkRecord();
  const int k = sNowPathId;
  auto shifted = [&](PathPoint p) {
    // When point 2 is deleted, a moved jump to point 5 becomes a jump to 4, while one to point 1
    // is unchanged.
    if (IsJump(p.action) && p.value >= k) --p.value;
    return p;
  };
  if (k > 0) {
    for (int i = k; i < kLastPathPoint; ++i) PDB::SetPoint(w, i, shifted(PDB::GetPoint(w, i + 1)));
    sNowPathId = k - 1;
  } else {
    // The second point becomes the new base, and the offsets shrink by the same amount so the
    // remaining points stay in place: base 100 with offsets 10 and 30 becomes base 110 with
    // offsets 0 and 20.
    const PathPoint first = PDB::GetPoint(w, 1);
    w.Set(PDB::BaseX, MovedBase(w.Get(PDB::BaseX), first.dx));
    w.Set(PDB::BaseY, MovedBase(w.Get(PDB::BaseY), first.dy));
    for (int i = 0; i < kLastPathPoint; ++i) {
      PathPoint p = PDB::GetPoint(w, i + 1);
      // Unused slots are cleared instead of shifted, or they would pick up a nonzero offset from
      // the subtraction.
      if (p.action == 0) {
        PDB::SetPoint(w, i, PathPoint{});
        continue;
      }
      p.dx = ToInt16(int32_t(p.dx) - first.dx);
      p.dy = ToInt16(int32_t(p.dy) - first.dy);
      PDB::SetPoint(w, i, shifted(p));
    }
    // Deleting never empties a path.
    if (PDB::GetPoint(w, 0).action == 0) PDB::SetPoint(w, 0, PathPoint{kPathMove, 1, 0, 0});
  }
  // The shift leaves the last slot holding a copy of what moved down, so it is emptied.
  PDB::SetPoint(w, kLastPathPoint, PathPoint{});
  reDrawInfo();
  Apply();
}

void PathEditor::FlipHorizontal() {
  auto& w = PathWorkRecord();
  // Offsets are relative to the base and point 0 sits on it, so mirroring starts at point 1.
  // Negating -32768 gives 32767 because ToInt16 saturates.
  for (int i = 1; i <= kLastPathPoint; ++i) {
    PathPoint p = PDB::GetPoint(w, i);
    p.dx = ToInt16(-int32_t(p.dx));
    PDB::SetPoint(w, i, p);
  }
  Apply();
}

void PathEditor::FlipVertical() {
  auto& w = PathWorkRecord();
  for (int i = 1; i <= kLastPathPoint; ++i) {
    PathPoint p = PDB::GetPoint(w, i);
    p.dy = ToInt16(-int32_t(p.dy));
    PDB::SetPoint(w, i, p);
  }
  Apply();
}

void PathEditor::QuarterTurn() {
  auto& w = PathWorkRecord();
  for (int i = 1; i <= kLastPathPoint; ++i) {
    PathPoint p = PDB::GetPoint(w, i);
    // Maps (dx, dy) to (-dy, dx), so (10, 4) becomes (-4, 10). The new dx is computed first
    // because dy is overwritten next.
    const int16_t dx = ToInt16(-int32_t(p.dy));
    p.dy = p.dx;
    p.dx = dx;
    PDB::SetPoint(w, i, p);
  }
  Apply();
}

void PathEditor::Apply() {
  // Edits to a read-only event remain in the work record until the next load replaces it.
  if (readOnly) return;
  const int32_t id = sEditEvtID;
  if (id < 0 || id >= s_.EventCount()) return;
  const auto& w = PathWorkRecord();
  ++applyCount;
  if (s_.gEventKind[size_t(id)] == 3) {
    const int32_t index = s_.gEventIndex[size_t(id)];
    if (index >= 0 && size_t(index) < s_.gPathBlocks.size()) {
      s_.gPathBlocks[size_t(index)] = w;
      return;
    }
  }
  // Reached by an event of another kind or a path event without a valid block. It gets a new block
  // and loses its former kind and index; later calls find that block and write in place.
  s_.gEventKind[size_t(id)] = 3;
  const int32_t index = s_.AppendBlock(3);
  s_.gEventIndex[size_t(id)] = index;
  s_.gEventStatus[size_t(id)] = formats::velkIS_DATA;
  s_.gPathBlocks[size_t(index)] = w;
  UpdateEventListLine(id);
}

void PathEditor::ShowPickerForAction() {
  PathPicker* p = nullptr;
  if (actionIndex == kPathKill || actionIndex == kPathSleep || actionIndex == kPathActive) p = &stateTargets;
  else if (actionIndex == kPathParticle) p = &particles;
  else if (actionIndex == kPathScript) p = &scripts;
  if (p == nullptr) return;
  p->shown = true;
  const double v = Val(valueText);
  // The value is an event ID, and positions turns it into a list line. Subtracting 1 after the
  // conversion to double gives -1 for an empty list instead of wrapping; an ID out of range leaves
  // the selection alone.
  if (v >= 0 && v <= double(p->positions.size()) - 1) p->selected = p->positions[size_t(RoundHalfEven32(v))];
}

void PathEditor::ChoosePickerItem(PathPicker& picker, int32_t position) {
  if (position < 0 || size_t(position) >= picker.items.size()) return;
  picker.selected = position;
  picker.shown = false;
  // Going through SetValueText stores the chosen ID in the selected point as if it had been typed.
  SetValueText(position == 0 ? "0" : PickerItemId(picker.items[size_t(position)]));
}

void PathEditor::AddPointAt(int32_t x, int32_t y, int32_t ox, int32_t oy) {
  auto& w = PathWorkRecord();
  // With the last point selected nothing is inserted: that point moves to
  // the click and takes the chosen action and value.
  if (sNowPathId < kLastPathPoint) {
    // From -1 this selects slot 0, which starts the path; otherwise the new point follows the
    // selected one.
    const int n = ++sNowPathId;
    if (PDB::GetPoint(w, n).action != 0)
      for (int i = kLastPathPoint - 1; i >= n; --i) {
        PathPoint p = PDB::GetPoint(w, i);
        if (IsJump(p.action) && p.value >= n) p.value = ToInt16(int32_t(p.value) + 1);
        PDB::SetPoint(w, i + 1, p);
      }
  }
  const int n = sNowPathId;
  // Takes action and value from the boxes, so it must run before reDrawInfo refills them from the
  // record. The lower bound 1 keeps the new point from counting as an unused slot.
  PathPoint p{int16_t(std::clamp(actionIndex, 1, kPathActionCount - 1)), getPathActionRealVal(), 0, 0};
  if (n == 0) {
    // Point 0 has no offset of its own: the distance is added to the base, while a later point's
    // offset is replaced. With x = 130 and ox = 100, a base of 100 becomes 130 and a later dx
    // becomes 30.
    w.Set(PDB::BaseX, MovedBase(w.Get(PDB::BaseX), int64_t(x) - ox));
    w.Set(PDB::BaseY, MovedBase(w.Get(PDB::BaseY), int64_t(y) - oy));
  } else {
    p.dx = ToInt16(int64_t(x) - ox);
    p.dy = ToInt16(int64_t(y) - oy);
  }
  PDB::SetPoint(w, n, p);
  reDrawInfo();
  Apply();
}

void PathEditor::MovePointTo(int32_t x, int32_t y, int32_t ox, int32_t oy) {
  if (sNowPathId < 0) return;
  auto& w = PathWorkRecord();
  PathPoint p = PDB::GetPoint(w, sNowPathId);
  // Moving a point also gives it the action and value now in the boxes.
  p.action = int16_t(std::clamp(actionIndex, 1, kPathActionCount - 1));
  p.value = getPathActionRealVal();
  if (sNowPathId == 0) {
    // The other points are offsets from the base, so dragging point 0 carries the whole path
    // along.
    w.Set(PDB::BaseX, MovedBase(w.Get(PDB::BaseX), int64_t(x) - ox));
    w.Set(PDB::BaseY, MovedBase(w.Get(PDB::BaseY), int64_t(y) - oy));
  } else {
    p.dx = ToInt16(int64_t(x) - ox);
    p.dy = ToInt16(int64_t(y) - oy);
  }
  PDB::SetPoint(w, sNowPathId, p);
  reDrawInfo();
  Apply();
}

}  // namespace editor::pathanim
