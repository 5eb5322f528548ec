/*
 * Supplies the method names as Shift-JIS lists and converts list positions and option buttons to
 * stored codes and back. The lists are built on first use and then shared by reference. A draw
 * method's position is its code, while action methods have gaps in their codes and need the two
 * conversion functions.
 */
#include "editor/drawevents/char_codes.h"

#include <initializer_list>

#include "host/core/sjis.h"

namespace editor::drawevents {
namespace {

std::vector<std::string> ToSjis(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back(host::Utf8ToSjis(n));
  return out;
}

}  // namespace

// Reserved codes 16 and 39 keep an entry so that later names do not shift: position 37 must stay
// the debug method and 40 the one that draws nothing, as the header's constants expect.
const std::vector<std::string>& CharDrawMethodNames() {
  static const auto v = ToSjis(
      {"Layer", "Direct", "Stretch", "DrStretch", "SpBlend", "50%Blend", "Rotate", "ZoomRot", "Wave", "Tile",
       "Mosaic", "Line", "Random", "WaterFall", "Half-A", "Half-B", "予約(使用不可)", "50%BlendStretch",
       "StretchHalf-A", "StretchHalf-B", "SpAddBlend", "AddBlend", "Number", "AddBlendStretch", "Wipe",
       "Tile+Wave", "Tile+Random", "Tile+SpBlend(B)", "Tile+SpAddBlend(B)", "ZoomRot+SpBlend",
       "ZoomRot+SpAddBlend", "Number+SpBlend", "Number+SpAddBlend", "SpBlendStretch", "SpAddBlendStretch",
       "3D)NormalBlend(通常)", "3D)AddBlend(加算)", "Debug(BMP使用しない)", "String+Number", "予約(使用不可)",
       "描画しない", "3D)BrightBlend(明度)", "3D)Number+NorBlend", "3D)Number+AddBlend", "3D)VertexNorBlend",
       "3D)VertexAddBlend", "3D)Str+Num+NorBlend", "3D)Str+Num+AddBlend", "3D)Flush"});
  return v;
}

const std::vector<std::string>& MapDrawMethodNames() {
  static const auto v = ToSjis({"Layer", "Direct", "Random", "Wave", "(3D)Zoom+SpBlend", "(3D)Zoom+SpAddBlend",
                                "描画しない", "Half-A", "Half-B", "Anim"});
  return v;
}

const std::vector<std::string>& ActionMethodNames() {
  static const auto v = ToSjis({"初期化のみ", "スクリプト実行", "マウスカーソル", "スクリプト実行(計算なし)",
                                "アニメーション後スリープ", "アニメーションループ", "親が参照AFのときアクティブ"});
  return v;
}

int32_t ActionIndexToCode(int32_t position) {
  switch (position) {
    case 1: case 2: case 3: return position;
    case 4: return 6;
    case 5: return 8;
    case 6: return 10;
    default: return 0;
  }
}

// A code without a list entry, such as 7, gives position 0, so converting it back yields 0, not 7.
int32_t ActionCodeToIndex(int32_t code) {
  switch (code) {
    case 1: case 2: case 3: return code;
    case 6: return 4;
    case 8: return 5;
    case 10: return 6;
    default: return 0;
  }
}

// Option 1 gives 200; an option outside 0 to 3 counts as active, 400.
int32_t StatusOfOption(int option) {
  return option >= 0 && option <= 3 ? 100 * (option + 1) : 400;
}

int OptionOfStatus(int32_t status) {
  switch (status) {
    case 100: return 0;
    case 200: return 1;
    case 300: return 2;
    case 400: return 3;
    default: return -1;
  }
}

}  // namespace editor::drawevents
