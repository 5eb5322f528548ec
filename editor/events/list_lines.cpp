/*
 * Builds, parses and searches the text lines kept for events, and derives a few views from the
 * same shared project state. Lines are Shift-JIS bytes, and an event's ID is its index into the
 * line, kind and marker arrays. RebuildLine renews a line's mark and ID while carrying its comment
 * over, so the comment lives nowhere but in the line itself. The scene functions go from a table
 * row to a host path, and the area functions read the sizes in the event file's header.
 */
#include "editor/events/list_lines.h"

#include <algorithm>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/number_rules.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace editor::events {

namespace {

std::string Trim(std::string_view t) {
  size_t a = 0, b = t.size();
  while (a < b && t[a] == ' ') ++a;
  while (b > a && t[b - 1] == ' ') --b;
  return std::string(t.substr(a, b - a));
}

// ASCII letters to lower case; the trail byte of a double-byte character is
// left alone.
std::string LowerSjis(std::string_view t) {
  std::string out(t);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = uint8_t(out[i]);
    if (host::IsDBCSLeadByte(c)) {
      ++i;
      continue;
    }
    if (c >= 'A' && c <= 'Z') out[i] = char(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// The marker picks the shape and the kind picks filled (non-zero) or hollow. A marker below -2
// gives an empty string, which RebuildLine takes as a sign to leave the line alone.
std::string LineMark(int32_t includeMarker, int32_t kind) {
  const bool used = kind != 0;
  if (includeMarker == -1) return Sjis(used ? "■" : "□");
  if (includeMarker == -2) return Sjis(used ? "◆" : "◇");
  if (includeMarker >= 0) return Sjis(used ? "★" : "☆");
  return {};
}

// Cutting at the first ")" keeps later brackets in the comment: "■12)door (left)" gives "door
// (left)".
std::string_view LineComment(std::string_view line) {
  const size_t p = line.find(')');
  return p == std::string_view::npos ? line : line.substr(p + 1);
}

void RebuildLine(int32_t eventId) {
  auto& s = State();
  s.CheckEvent(eventId);
  const auto i = size_t(eventId);
  const std::string mark = LineMark(s.gEventInclude[i], s.gEventKind[i]);
  if (mark.empty()) return;
  // The right side is built in full before the assignment, so the old comment is read before its
  // line is replaced.
  s.gListLines[i] = mark + std::to_string(eventId) + ")" + std::string(LineComment(s.gListLines[i]));
}

// Trimming comes before line breaks are replaced, and it removes spaces only, so a break at either
// end still leaves one space.
std::string CleanComment(std::string_view raw) {
  const std::string text = Trim(raw);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += ' ';
    } else if (text[i] == '\n') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string EmptyLine(int32_t eventId) { return Sjis("□") + std::to_string(eventId) + ")"; }

// "tree #1 #20-35" gives 20 and 35. The text handed over for the first number still includes
// "-35", so the result relies on Val stopping at the dash. The order of the two numbers is not
// checked here.
std::optional<IdRange> PlacementRange(std::string_view line) {
  const size_t hash = line.rfind('#');
  if (hash == std::string_view::npos) return std::nullopt;
  const size_t dash = line.find('-', hash + 1);
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = IntFloor32(Val(line.substr(hash + 1)));
  const auto last = IntFloor32(Val(line.substr(dash + 1)));
  return IdRange{first, last};
}

int32_t FindLine(std::string_view text, int32_t from, bool down, bool byMemo) {
  auto& s = State();
  const int32_t n = s.EventCount();
  const auto matches = [&](int32_t i) {
    if (!byMemo) return s.gListLines[size_t(i)].find(text) != std::string::npos;
    // gMemoLast is the last index in use, not a count. The first memo found for the event settles
    // the answer, so later memos of the same event are not looked at.
    for (int32_t m = 0; m <= s.gMemoLast && m < int32_t(s.gMemos.size()); ++m)
      if (s.gMemos[size_t(m)].eventId == i)
        return s.gMemos[size_t(m)].text.find(text) != std::string::npos;
    return false;
  };
  if (down) {
    for (int32_t i = std::max(from + 1, 0); i < n; ++i)
      if (matches(i)) return i;
  } else {
    for (int32_t i = std::min(from - 1, n - 1); i >= 0; --i)
      if (matches(i)) return i;
  }
  return -1;
}

std::vector<int32_t> RelatedEvents(int32_t scriptId) {
  auto& s = State();
  std::vector<int32_t> out;
  // Unused events and those whose index falls outside their record table are skipped, because the
  // index is used directly to reach the record.
  for (int32_t i = s.EventCount() - 1; i >= 0; --i) {
    const int32_t kind = s.gEventKind[size_t(i)];
    if (kind <= 0) continue;
    const int32_t index = s.gEventIndex[size_t(i)];
    if (formats::IsCharKind(kind)) {
      if (index < 0 || index >= int32_t(s.gCharRecords.size())) continue;
      if (s.gCharRecords[size_t(index)].Field(formats::CharRecord::ScriptEvent) == scriptId)
        out.push_back(i);
    } else if (kind == formats::kKindParticleDraw) {
      if (index < 0 || index >= int32_t(s.gParticleBlocks.size())) continue;
      if (formats::ParticleDataBlock::Slot(s.gParticleBlocks[size_t(index)], 91) == scriptId) out.push_back(i);
    }
  }
  return out;
}

std::string AreaName(int32_t eventId) {
  const auto& h = State().gEventHeader;
  if (eventId < h.drawAreaSize) return Sjis("描画");
  // With sizes 100 and 50, IDs 0 to 99 are drawing, 100 to 149 data, and 150 onwards characters.
  // The sum is taken in 64 bits so that large header sizes cannot overflow.
  if (eventId < int64_t(h.drawAreaSize) + h.dataAreaSize) return Sjis("データ");
  return Sjis("キャラクタ");
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::string SceneEventFileValue() {
  const auto& s = State();
  // The first matching row decides, even if its value trims to nothing.
  for (const auto& row : s.gSceneRows)
    if (row.scene == s.gNowScene && row.code == 600) return Trim(row.value);
  return {};
}

std::string SceneEventFilePath() {
  std::string value = SceneEventFileValue();
  if (value.empty()) return {};
  value.erase(0, 1);  // the "." of ".\"
  // With the leading dot gone, a value without an extension is recognised: ".\map" becomes
  // "\map.evt", while ".\Map\A.dat" becomes "\Map\A.evt" and is lowered below.
  const size_t dot = value.rfind('.');
  value = dot == std::string::npos ? value + ".evt" : value.substr(0, dot + 1) + "evt";
  // The stored part goes to lower case; the work folder is a host path
  // whose case the file system keeps.
  return host::ResolvePath(State().gWorkFolder, "." + LowerSjis(value));
}
VELK_GCC12_STRING_WARNING_ON

std::string FileNameOf(std::string_view path) {
  const size_t p = path.find_last_of("\\/");
  if (p == std::string_view::npos) return {};
  return std::string(path.substr(p + 1));
}

// For a total of 200, sizes 100, 50 and 50, and a frame at 10 that is 400 wide, the bars start at
// 10, 210 and 310 with widths 200, 100 and 100. The frame width must not be negative, since
// std::clamp needs ordered bounds.
AreaBars LayOutAreaBars(double frameLeft, double frameWidth) {
  const auto& h = State().gEventHeader;
  AreaBars bars;
  // A total of zero or less is replaced by 1 to avoid dividing by zero.
  const double n = h.total > 0 ? double(h.total) : 1.0;
  const double sizes[3] = {double(h.drawAreaSize), double(h.dataAreaSize), double(h.charAreaSize)};
  double left = frameLeft;
  // Sizes are taken from the file as they stand; bars stay inside the frame.
  const double right = frameLeft + frameWidth;
  for (int i = 0; i < 3; ++i) {
    bars.left[i] = std::clamp(left, frameLeft, right);
    bars.width[i] = std::clamp(frameWidth * sizes[i] / n, 0.0, right - bars.left[i]);
    // The running edge advances unclamped; each bar is clamped when it is stored.
    left += frameWidth * sizes[i] / n;
  }
  return bars;
}

}  // namespace editor::events
