/*
 * Edits one animation event: a picture of the scene, the cell size and Y origin that cut it into
 * frames, and a list of patterns. Load decodes the current event's block into the members, the
 * setters and list operations change them, and Commit encodes them into a new block. A pattern is
 * stored only as its last frame, and it starts one frame after the previous pattern ends, so the
 * list has to stay in ascending order. Text, spin and label values mirror one another, and the
 * setters keep them together. ListSceneBitmaps has to run before ChoosePicture, which checks
 * positions against the list it fills.
 */
#include "editor/pathanim/anim_editor.h"

#include <algorithm>

#include "editor/shell/number_rules.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "formats/blocks.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"

namespace editor::pathanim {
namespace {

namespace ADB = formats::AnimDataBlock;

// Keeps the part before the first NUL, or the whole text if there is none. Callers trim blanks
// afterwards, because blanks in front of the NUL only become trailing ones once the rest is cut
// off.
std::string CutAtNulText(std::string_view v) {
  const size_t nul = v.find('\0');
  return std::string(nul == std::string_view::npos ? v : v.substr(0, nul));
}

// Both the picture list and ChoosePicture filter with this test; if they differed, a list position
// would lead to another row.
bool IsPictureRow(const SceneRow& r, int32_t scene) {
  return r.scene == scene && (r.code == 100 || r.code == 110);
}

}  // namespace

const std::vector<CellSizePreset>& AnimCellPresets() {
  static const std::vector<CellSizePreset> v = {
      {"8×8", 8, 8},       {"16×16", 16, 16},     {"32×32", 32, 32},     {"48×48", 48, 48},
      {"64×64", 64, 64},   {"128×128", 128, 128}, {"256×256", 256, 256}, {"320×320", 320, 320},
      {"512×512", 512, 512}, {"32×48", 32, 48},   {"32×64", 32, 64}};
  return v;
}

int32_t SheetColumns(int32_t sheetWidth, double cellWidth) {
  // Written as a negated comparison so that NaN is caught along with zero and negative widths.
  if (!(cellWidth > 0)) return 1;
  // Only whole cells count: a sheet 100 wide with cells of 32 has 3 columns. A sheet of width 0
  // still gives 1, so FrameCell has a column to divide by.
  return std::max(1, IntFloor32(sheetWidth / cellWidth));
}

// Frames run left to right, then down. Frame 10 with 4 columns, cells of 32×48 and an origin of 16
// lies at x = 2 * 32 = 64, y = 16 + 2 * 48 = 112.
CellPos FrameCell(int32_t f, int32_t columns, int32_t cw, int32_t ch, int32_t yOrigin) {
  columns = std::max(1, columns);
  f = std::max(0, f);
  return {int32_t(int64_t(f % columns) * cw), int32_t(yOrigin + int64_t(f / columns) * ch)};
}

AnimEditor::AnimEditor(EditorState& state, PictureReader& pictures) : s_(state), pictures_(&pictures) {}

// The limit is applied before the cast, since a larger count would not fit in 16 bits. It has to
// run again whenever the sheet width or the cell width changes.
void AnimEditor::UpdateColumns() { nSheetColumns = int16_t(std::min(32767, SheetColumns(sheetWidth, Val(widthText)))); }

void AnimEditor::ListSceneBitmaps(int32_t scene) {
  pictures.clear();
  int n = 0;
  for (const auto& r : s_.gSceneRows) {
    if (!IsPictureRow(r, scene)) continue;
    // BMP and 3DT rows share one running number, which is also the position that ChoosePicture
    // takes and Commit stores.
    pictures.push_back(std::string(r.code == 100 ? "BMP( " : "3DT( ") + std::to_string(n) + " ): " +
                       script::TrimBlanks(CutAtNulText(r.value)));
    ++n;
  }
}

void AnimEditor::ChoosePicture(int32_t position) {
  if (position < 0 || size_t(position) >= pictures.size()) return;
  picture = position;
  int n = 0;
  for (const auto& r : s_.gSceneRows) {
    if (!IsPictureRow(r, s_.gNowScene)) continue;
    if (n++ != position) continue;
    // Cleared first, so a picture that cannot be read leaves a size of 0 and therefore one column.
    sheetWidth = sheetHeight = 0;
    const std::string stored = script::TrimBlanks(CutAtNulText(r.value));
    if (const auto size = pictures_->read(host::ResolvePath(s_.gWorkFolder, stored))) {
      sheetWidth = std::max(0, size->width);
      sheetHeight = std::max(0, size->height);
    }
    yOriginSpinMax = sheetHeight;
    break;
  }
  UpdateColumns();
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
void AnimEditor::SetCellWidthText(std::string_view text) {
  widthText = FormatNumber(Val(text));
  if (!(Val(widthText) > 0)) widthText = "1";
  const double w = Val(widthText);
  // The spin counts steps of 8 and follows only whole multiples: "48" sets it to 6, while "50"
  // leaves it where it was.
  if (w > 0 && w == double(int64_t(w)) && int64_t(w) % 8 == 0) widthSpin = int32_t(int64_t(w) / 8);
  UpdateColumns();
}
VELK_GCC12_STRING_WARNING_ON

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
void AnimEditor::SetCellHeightText(std::string_view text) {
  heightText = FormatNumber(Val(text));
  if (!(Val(heightText) > 0)) heightText = "1";
  const double h = Val(heightText);
  if (h > 0 && h == double(int64_t(h)) && int64_t(h) % 8 == 0) heightSpin = int32_t(int64_t(h) / 8);
}
VELK_GCC12_STRING_WARNING_ON

void AnimEditor::SetYOriginText(std::string_view text) {
  double v = Val(text);
  yOriginText = v < 0 ? "0" : FormatNumber(v);
  // Commit reads the origin from this label, not from the text, so the two have to be set
  // together.
  originLabel = yOriginText;
  v = Val(yOriginText);
  if (v > 0 && v == double(int64_t(v)) && int64_t(v) % 8 == 0) yOriginSpin = int32_t(int64_t(v) / 8);
}

void AnimEditor::ChoosePreset(int index) {
  const auto& p = AnimCellPresets();
  if (index < 0 || size_t(index) >= p.size()) return;
  SetCellWidthText(std::to_string(p[size_t(index)].width));
  SetCellHeightText(std::to_string(p[size_t(index)].height));
}

// A spin whose value x 8 would pass 32767 goes back to 0.
void AnimEditor::SetYOriginSpin(int32_t value) {
  if (value < 0 || value >= 4096) value = 0;
  // Set before the text, because SetYOriginText updates the spin only for values above 0 and would
  // not bring it back to 0.
  yOriginSpin = value;
  SetYOriginText(std::to_string(value * 8));
}

void AnimEditor::SetWidthSpin(int32_t value) {
  // 4095 * 8 = 32760 is the largest size that stays within 32767.
  if (value < 0 || value >= 4096) value = 0;
  widthSpin = value;
  // A spin of 0 sends "0", which the text rule turns into "1"; the spin itself stays at 0, as 1 is
  // not a multiple of 8.
  SetCellWidthText(std::to_string(value * 8));
}

void AnimEditor::SetHeightSpin(int32_t value) {
  if (value < 0 || value >= 4096) value = 0;
  heightSpin = value;
  SetCellHeightText(std::to_string(value * 8));
}

void AnimEditor::SetFrameCursor(int32_t f) { frameCursor = std::clamp(f, 0, kMaxAnimFrame); }

void AnimEditor::Load() {
  const int32_t id = s_.gNowEventID;
  const bool valid = id >= 0 && id < s_.EventCount();
  // The include table is indexed only after the ID has passed the range check.
  okEnabled = valid && s_.gEventInclude[size_t(id)] == -1;
  ListSceneBitmaps(s_.gNowScene);
  patterns.clear();
  selected = -1;
  picture = -1;
  const formats::EventDataBlock* b = nullptr;
  if (valid && s_.gEventKind[size_t(id)] == formats::kKindAnimData) {
    const int32_t index = s_.gEventIndex[size_t(id)];
    if (index >= 0 && size_t(index) < s_.gAnimBlocks.size()) b = &s_.gAnimBlocks[size_t(index)];
  }
  // An event of another kind, or one whose block index is out of range, starts with an empty list
  // and the first preset, 8×8.
  if (b == nullptr) {
    ChoosePreset(0);
    return;
  }
  SetCellWidthText(std::to_string(ADB::Word(*b, 1)));
  SetCellHeightText(std::to_string(ADB::Word(*b, 2)));
  SetYOriginText(std::to_string(ADB::Word(*b, 255)));
  // Word 3 holds the index of the last pattern, not the count, so -1 means an empty list and the
  // loop reads nothing.
  const int32_t last = std::min(ADB::Word(*b, 3), int32_t(kMaxAnimPatterns));
  for (int32_t p = 0; p <= last; ++p) patterns.push_back(ADB::Word(*b, 4 + p));
  const int32_t pic = ADB::Word(*b, 0);
  // A stored position that the scene's list does not have leaves picture at -1.
  if (pic >= 0 && size_t(pic) < pictures.size()) ChoosePicture(pic);
  if (!patterns.empty()) selected = 0;
}

bool AnimEditor::CanAdd() const {
  if (patterns.size() >= size_t(kMaxAnimPatterns)) return false;
  // The new end has to lie past the last one: after a pattern ending at 9, the cursor must be at
  // 10 or later. The 64-bit sum keeps the + 1 from overflowing.
  return patterns.empty() || int64_t(frameCursor) >= int64_t(patterns.back()) + 1;
}

std::string AnimEditor::AddCaption() const {
  return Sjis(CanAdd() ? "リストに追加(&A)＞" : "追加できません");
}

void AnimEditor::Add() {
  if (!CanAdd()) return;
  patterns.push_back(frameCursor);
  selected = int32_t(patterns.size()) - 1;
}

void AnimEditor::Delete() {
  if (selected < 0 || size_t(selected) >= patterns.size()) return;
  // The next pattern takes over the freed frames, as its start is derived: deleting the middle of
  // {4, 9, 12} leaves {4, 12}, and the second pattern now covers 5 to 12.
  patterns.erase(patterns.begin() + selected);
  // After the last entry is deleted, the selection moves to the new last one, or to -1 once the
  // list is empty.
  if (size_t(selected) >= patterns.size()) selected = int32_t(patterns.size()) - 1;
}

void AnimEditor::Lengthen() {
  if (selected < 0 || size_t(selected) >= patterns.size()) return;
  // Frames stop at the cursor's maximum; the last pattern cannot move on.
  if (patterns.back() >= kMaxAnimFrame) return;
  // Later ends move along so that those patterns keep their length: {4, 9, 12} with entry 1
  // selected becomes {4, 10, 13}.
  for (size_t i = size_t(selected); i < patterns.size(); ++i) ++patterns[i];
}

void AnimEditor::Shorten() {
  if (selected < 0 || size_t(selected) >= patterns.size()) return;
  const int64_t start = selected == 0 ? 0 : int64_t(patterns[size_t(selected) - 1]) + 1;
  // A pattern of a single frame cannot shrink; its end would otherwise meet the previous end and
  // break the ascending order.
  if (!(start < patterns[size_t(selected)])) return;
  for (size_t i = size_t(selected); i < patterns.size(); ++i) --patterns[i];
}

void AnimEditor::SelectPattern(int32_t position) {
  if (position >= 0 && size_t(position) < patterns.size()) selected = position;
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::vector<std::string> AnimEditor::PatternListText() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < patterns.size(); ++i) {
    const int64_t start = i == 0 ? 0 : int64_t(patterns[i - 1]) + 1;
    out.push_back("(" + std::to_string(i) + ") " + std::to_string(start) + " - " + std::to_string(patterns[i]));
  }
  return out;
}
VELK_GCC12_STRING_WARNING_ON

void AnimEditor::KeyDown(int keyCode) {
  switch (keyCode) {
    case 'A': if (CanAdd()) Add(); return;
    case 'D': Delete(); return;
    // Up and Down go through the spin setter, so one press moves the origin by 8 and the text and
    // label follow.
    case 38: if (yOriginSpin > 0) SetYOriginSpin(yOriginSpin - 1); return;
    case 40: if (yOriginSpin < yOriginSpinMax) SetYOriginSpin(yOriginSpin + 1); return;
    // At frame 0 this passes -1 and relies on SetFrameCursor to clamp it.
    case 37: SetFrameCursor(frameCursor - 1); return;
    case 39: SetFrameCursor(frameCursor + 1); return;
    case 112:
      if (!host_->openManual("_RESOURCE/manual_4_9.html#i4-9"))
        ShowMessage(Sjis("ヘルプファイルが開けませんでした｡ "), host::MB_OK | host::MB_ICONEXCLAMATION);
      return;
    default: return;
  }
}

void AnimEditor::Commit() {
  const int32_t id = s_.gNowEventID;
  if (id < 0 || id >= s_.EventCount()) return;
  // Only the number of patterns written is cut; the list in the window keeps its extra entries.
  size_t count = patterns.size();
  if (count > size_t(kMaxAnimPatterns)) {
    ShowMessage(Sjis("アニメーションは250パターン以上登録できません。\r250以降のパターンを削除します。"),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    count = kMaxAnimPatterns;
  }
  // Starts zeroed, so pattern words past the count are stored as 0.
  formats::EventDataBlock b{};
  for (size_t p = 0; p < count; ++p) ADB::SetWord(b, 4 + int(p), patterns[p]);
  ADB::SetWord(b, 1, RoundHalfEven32(Val(widthText)));
  ADB::SetWord(b, 2, RoundHalfEven32(Val(heightText)));
  ADB::SetWord(b, 255, RoundHalfEven32(Val(originLabel)));
  ADB::SetWord(b, 0, picture);
  // An empty list stores -1 here, which Load reads back as no patterns.
  ADB::SetWord(b, 3, int32_t(count) - 1);
  s_.CommitEvent(id, formats::kKindAnimData, formats::velkIS_DATA, b);
}

}  // namespace editor::pathanim
