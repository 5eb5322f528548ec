/*
 * Converts a particle event between its stored block of numbered integer slots and the text, tick,
 * index and scroll values its window edits. Small tables pair controls with slots, and decoding
 * and encoding both walk them, so most pairs are defined in one place. Loading builds the pickers,
 * fills in defaults and then decodes an existing block over them; committing encodes the controls
 * into a new block and hands it to the editor state with a status. The pickers must be built
 * before either conversion, because both look up event ids in them.
 */
#include "editor/particle/particle_editor.h"

#include <algorithm>

#include "editor/shell/number_rules.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "formats/blocks.h"
#include "host/core/msgbox.h"

namespace editor::particle {
namespace {

namespace P = formats::ParticleDataBlock;

std::vector<std::string> ToSjis(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back(Sjis(n));
  return out;
}

// How a box's number becomes an integer slot: "1.5" is stored as 1 times the text rounded, 150 or
// 15000 for the three forms in turn.
enum class Form { Int, X100, X10000 };

double Scale(Form f) { return f == Form::X100 ? 100.0 : f == Form::X10000 ? 10000.0 : 1.0; }

// Plain Text1 boxes stored in one slot.
struct BoxSlot {
  int box, slot;
  Form form;
};
// Encoding writes each of these rows. Decoding skips boxes 33, 52, 60 and 61, which it fills by
// other routes. Boxes 0, 1, 70 and 72 are absent because their stored values carry an offset.
constexpr BoxSlot kBoxSlots[] = {
    {2, 3, Form::Int},     {3, 4, Form::Int},     {4, 5, Form::Int},     {5, 38, Form::X100},
    {6, 6, Form::Int},     {7, 7, Form::Int},     {10, 12, Form::Int},   {12, 15, Form::X100},
    {14, 18, Form::X100},  {15, 19, Form::X100},  {19, 23, Form::Int},   {20, 24, Form::Int},
    {34, 28, Form::X100},  {28, 29, Form::X100},  {29, 39, Form::X100},  {30, 40, Form::X100},
    {31, 41, Form::Int},   {32, 42, Form::Int},   {33, 45, Form::Int},   {41, 64, Form::Int},
    {42, 65, Form::Int},   {47, 66, Form::Int},   {48, 67, Form::Int},   {43, 71, Form::Int},
    {45, 74, Form::Int},   {46, 75, Form::Int},   {49, 76, Form::Int},   {52, 91, Form::Int},
    {55, 97, Form::X100},  {56, 98, Form::X100},  {44, 104, Form::Int},  {58, 105, Form::X100},
    {57, 106, Form::X100}, {51, 107, Form::X100}, {35, 112, Form::Int},  {40, 115, Form::Int},
    {60, 121, Form::Int},  {61, 122, Form::Int},  {59, 125, Form::X100}, {62, 127, Form::Int},
    {63, 130, Form::Int},  {64, 132, Form::Int},  {65, 134, Form::Int},  {66, 136, Form::Int},
    {67, 137, Form::Int},  {68, 139, Form::X100}, {69, 141, Form::X100}, {71, 143, Form::Int},
};

// "(+-)" boxes: full width in `full`, half width in full + 1.
struct RangeSlot {
  int box, full;
  Form form;
};
// The half width is the value typed, so decoding reads just that slot while encoding writes both.
// A 5 in box 8 gives slot 8 = 10 and slot 9 = 5.
constexpr RangeSlot kRangeSlots[] = {
    {8, 8, Form::Int}, {9, 10, Form::Int}, {11, 13, Form::Int}, {13, 16, Form::X100}, {50, 69, Form::Int}};

// Lower ～ upper pairs: span in `first`, negated lower in first + 1.
struct SpanSlot {
  int lower, upper, first;
  Form form;
};
// With X100, lower -1.5 and upper 2 are stored as span 350 and negated lower 150. Decoding gives
// lower = -1.50 and upper = 3.50 - 1.50 = 2.
constexpr SpanSlot kSpanSlots[] = {
    {25, 24, 30, Form::X10000}, {27, 26, 32, Form::X10000}, {37, 36, 34, Form::X100}, {39, 38, 36, Form::X100}};

struct CheckSlot {
  int check, slot;
};
// A nonzero slot shows as ticked and is written back as 1, so a stored 5 becomes 1 after a commit.
constexpr CheckSlot kCheckSlots[] = {{1, 63},  {2, 68},   {3, 72},   {4, 129},  {5, 79},   {7, 90},
                                     {8, 92},  {9, 100},  {10, 99},  {11, 102}, {12, 101}, {13, 103},
                                     {14, 108}, {21, 120}, {26, 146}, {27, 148}, {28, 147}};
struct BitSlot {
  int slot;
  int checks[3];  // bit 0, bit 1, bit 2 (0: none)
};
// A slot of 5 in the first row ticks checks 6 and 25 and clears 20. Encoding rebuilds the slot
// from these ticks, so bits above the third are not kept.
constexpr BitSlot kBitSlots[] = {
    {89, {6, 20, 25}}, {113, {15, 16, 0}}, {116, {17, 18, 0}}, {128, {22, 19, 0}}, {135, {23, 24, 0}}};

struct ScrollSlot {
  int scroll, slot;
};
// Scrolls 9 and 10 are left out because encoding takes their slots, 121 and 122, from boxes 60 and
// 61.
constexpr ScrollSlot kScrollSlots[] = {{1, 20}, {2, 21}, {3, 22}, {4, 25}, {5, 26}, {6, 27}, {7, 93}, {8, 94}};

int32_t Round(double v) { return RoundHalfEven32(v); }

std::string Shown(int32_t stored, Form f) {
  return f == Form::Int ? std::to_string(stored) : FormatNumber(stored / Scale(f));
}

// Keeps a stored index usable for a list of the given size: with six entries 5 stays 5, while 6
// and -1 both become 0.
int32_t ListOrZero(int32_t v, size_t count) { return v >= 0 && size_t(v) < count ? v : 0; }

}  // namespace

// The position in this list is the value stored in slot 43, so reordering or inserting entries
// changes the meaning of saved blocks. The static is converted once, on the first call.
const std::vector<std::string>& ParticleMoveMethodNames() {
  static const auto v = ToSjis({"計算しない", "加算計算", "重力計算", "重力計算(マップ衝突)", "ベクトル計算",
                                "自然移動計算", "自然移動(マップ衝突)", "X軸集合計算", "Y軸集合計算",
                                "中心集合計算", "ベクトル集合計算", "位置参照", "スクリプト実行(計算なし)",
                                "パスデータ移動"});
  return v;
}

// Positions are stored in slot 44; new names can only go at the end without shifting saved values.
const std::vector<std::string>& ParticleDrawMethodNames() {
  static const auto v = ToSjis(
      {"描画しない", "ドット", "ドット(履歴)", "ライン(履歴)", "紙ふぶき(グラデ)", "ライン(履歴)(逆)",
       "ドット(点滅)", "ドット(グラデ)", "粒(履歴)", "粒(グラデ)", "ほこり(グラデ)", "サークル(グラデ)",
       "太ライン(履歴)", "太ライン(履歴)(逆)", "ライン(履歴)(グラデ)", "破片(グラデ)", "キャラクター",
       "キャラクター(履歴)", "キャラクター(アニメ)", "キャラクター(履歴ア)", "ドット(加算グラデ)",
       "ドット(シフトグラデ)", "紙ふぶき(加算グラデ)", "粒(加算履歴)", "粒(加算グラデ)",
       "ほこり(シフトグラデ)", "ライン(加算履歴)", "サークル(加算グラデ)", "太ライン(加算履歴)",
       "ライン(加算グラデ)"});
  return v;
}

// Positions are stored in slot 77, and the list's size is the limit decoding checks against.
const std::vector<std::string>& ParticleHitActionNames() {
  static const auto v = ToSjis({"何もしない", "消去する", "終了時生成+消去", "衝突時生成", "衝突時生成+消去",
                                "終了/衝突時生成+消去"});
  return v;
}

// Positions are stored in slot 138.
const std::vector<std::string>& ParticleBlendWaveNames() {
  static const auto v = ToSjis({"通常", "＿￣＿￣明滅", "／＼／＼明暗", "＿／￣->明濃", "￣＼＿->暗薄",
                                "／￣＼暗明暗", "＼＿／明暗明"});
  return v;
}

// Positions are stored in slot 140.
const std::vector<std::string>& ParticleZoomWaveNames() {
  static const auto v = ToSjis({"通常", "＿￣＿￣点滅", "／＼／＼拡縮", "＿／￣->拡大", "￣＼＿->縮小",
                                "＿￣＿横点滅", "／＼／横伸縮", "＿／￣->横伸", "￣＼＿->横縮", "＿￣＿縦点滅",
                                "／＼／縦伸縮", "＿／￣->縦伸", "￣＼＿->縦縮", "／￣＼縮拡縮", "＼＿／拡縮拡"});
  return v;
}

// Makes one pass over the events, giving each list its lines and each map, indexed by event id,
// the line where that event landed. For kinds 1, 3, 1 the origin list holds the none line, event 0
// and event 2, so originPos is 1, 0, 2 and pathPos is 0, 1, 0.
ParticlePickers BuildParticlePickers(const EditorState& s) {
  ParticlePickers p;
  // A negative count must be raised to 0 before the cast, or it would turn into a huge size.
  const size_t n = size_t(std::max<int32_t>(0, s.EventCount()));
  // Position 0 is the none line, so an id that is never added to a list reads as not chosen there.
  for (auto* m : {&p.originPos, &p.originKind, &p.gatherPos, &p.scriptPos, &p.particlePos, &p.charPos, &p.pathPos})
    m->assign(n, 0);
  const std::string none = Sjis("□0)指定無し");
  for (auto* l : {&p.origin, &p.gather, &p.script, &p.particle, &p.chars, &p.path}) l->assign(1, none);
  // The line is pushed first, so the new size minus one is its position; the none line guarantees
  // that this is at least 1.
  auto add = [&](std::vector<std::string>& lines, std::vector<int32_t>& map, size_t id, const std::string& line) {
    lines.push_back(line);
    map[id] = int32_t(lines.size()) - 1;
  };
  for (size_t i = 0; i < n; ++i) {
    // The list lines may be fewer than the events. A blank line stands in, so the event still gets
    // a position.
    const std::string line = i < s.gListLines.size() ? s.gListLines[i] : std::string();
    const int32_t kind = s.gEventKind[i];
    if (kind == 1) {
      add(p.origin, p.originPos, i, line);
      add(p.gather, p.gatherPos, i, line);
      add(p.chars, p.charPos, i, line);
    } else if (kind == 3) {
      add(p.path, p.pathPos, i, line);
    } else if (kind == 10) {
      add(p.script, p.scriptPos, i, line);
    } else if (kind >= 11 && kind <= 14) {
      add(p.origin, p.originPos, i, line);
      // Recorded for kinds 11 to 14 alone; a kind 1 origin keeps 0, which is how encoding tells
      // the two apart when it fills slot 73.
      p.originKind[i] = kind;
    } else if (kind == 15) {
      add(p.particle, p.particlePos, i, line);
    }
  }
  return p;
}

// Runs the text through the box's change rule as typing would, stores the result and moves the
// paired scroll bar, if there is one. The scroll value is clamped to its range, but the text is
// not clamped here. Box numbers out of range are ignored.
void ParticleControls::SetText(int box, std::string_view text) {
  if (box < 0 || box >= kParticleBoxes) return;
  std::string t(text);
  // One correction may call for another, so the rule is repeated until the text stops changing.
  // The limit of four passes ends the loop even if it never settles.
  for (int guard = 0; guard < 4; ++guard) {
    const std::string n = ParticleChangeRule(box, t);
    if (n == t) break;
    t = n;
  }
  text1[size_t(box)] = t;
  const ParticleScroll sc = ParticleScrollOfBox(box);
  // Writes the scroll value directly, since SetScroll calls back into this method and the two
  // would recurse.
  if (sc.index > 0) hscroll[size_t(sc.index)] = std::clamp(IntFloor32(Val(t)), sc.min, sc.max);
}

// Clamps the value and passes it on as text to the paired box, keeping bar and box in step. An
// index of 0 in the range means there is no such scroll, and nothing changes.
void ParticleControls::SetScroll(int scroll, int32_t value) {
  const ParticleScroll r = ParticleScrollRange(scroll);
  if (r.index == 0) return;
  hscroll[size_t(scroll)] = std::clamp(value, r.min, r.max);
  SetText(ParticleBoxOfScroll(scroll), std::to_string(hscroll[size_t(scroll)]));
}

// Builds the state for an event that has no particle block yet. The first loop writes the texts
// directly, without change rules or scroll updates; the later calls go through SetText and
// SetScroll and so keep the pairs matched.
ParticleControls DefaultParticleControls(const formats::EventFileTrailer& t) {
  ParticleControls c;
  for (int b = 0; b < kParticleBoxes; ++b) c.text1[size_t(b)] = IsRealParticleBox(b) ? "0.0" : "0";
  c.rect[2] = std::to_string(t.left);
  c.rect[3] = std::to_string(t.top);
  c.rect[4] = std::to_string(t.right);
  c.rect[5] = std::to_string(t.bottom);
  c.SetText(0, "100");
  c.SetText(1, "1");
  c.SetText(2, "60");
  c.SetText(3, "1");
  c.SetText(5, "1.0");
  // A lone dash is encoded as 0 in slot 142, while a number n is encoded as n + 1.
  c.SetText(70, "-");
  c.SetText(72, "1.0");
  for (int s : {1, 2, 3}) c.SetScroll(s, 255);
  for (int s : {7, 9, 10}) c.SetScroll(s, 100);
  return c;
}

// Overlays a stored block on controls that already hold defaults; box 52, for one, keeps its
// earlier text when its id is not listed. The pickers must come from the current event list, since
// they decide which ids survive.
void DecodeParticleBlock(const formats::EventDataBlock& b, int32_t status, const ParticlePickers& pk,
                         ParticleControls& c) {
  auto slot = [&](int n) { return P::Slot(b, n); };
  // A status outside the four known ones selects 2, the same as 300.
  c.option1 = status == 100 ? 0 : status == 200 ? 1 : status == 300 ? 2 : status == 400 ? 3 : 2;
  c.SetText(0, std::to_string(slot(1)));
  // The slot holds one less than the box shows, so 0 appears as 1. The 64-bit sum keeps the
  // largest slot value from overflowing.
  c.SetText(1, std::to_string(int64_t(slot(2)) + 1));
  for (const auto& e : kBoxSlots) {
    // Boxes 33 and 52 accept only ids found in the pickers, and slots 121 and 122 go through
    // scrolls 9 and 10, so copying these four here would bypass those checks.
    if (e.box == 33 || e.box == 52 || e.box == 60 || e.box == 61) continue;
    c.SetText(e.box, Shown(slot(e.slot), e.form));
  }
  for (const auto& e : kRangeSlots) c.SetText(e.box, Shown(slot(e.full + 1), e.form));
  for (const auto& e : kSpanSlots) {
    const double f = 1.0 / Scale(e.form);
    // Converting to double before negating avoids overflow on the smallest 32-bit value.
    const double lower = -double(slot(e.first + 1)) * f;
    c.SetText(e.lower, FormatNumber(lower));
    c.SetText(e.upper, FormatNumber(double(slot(e.first)) * f - double(slot(e.first + 1)) * f));
  }
  for (const auto& e : kScrollSlots) c.SetScroll(e.scroll, slot(e.slot));
  c.SetScroll(9, slot(121));
  c.SetScroll(10, slot(122));
  for (const auto& e : kCheckSlots) c.check[size_t(e.check)] = slot(e.slot) != 0;
  for (const auto& e : kBitSlots)
    for (int bit = 0; bit < 3; ++bit)
      if (e.checks[bit] != 0) c.check[size_t(e.checks[bit])] = (slot(e.slot) >> bit) & 1;
  c.combo1 = ListOrZero(slot(43), ParticleMoveMethodNames().size());
  c.combo2 = ListOrZero(slot(44), ParticleDrawMethodNames().size());
  c.combo12 = ListOrZero(slot(77), ParticleHitActionNames().size());
  c.combo14 = ListOrZero(slot(138), ParticleBlendWaveNames().size());
  c.combo15 = ListOrZero(slot(140), ParticleZoomWaveNames().size());
  c.option2 = ListOrZero(slot(48), 2);
  c.option3 = ListOrZero(slot(50), 3);
  c.option4 = ListOrZero(slot(110), 4);
  // An id that is no longer in its list, because the event was removed or changed kind, becomes 0.
  auto pick = [&](const std::vector<int32_t>& map, int32_t id) { return pk.Listed(map, id) ? id : 0; };
  c.gather = pick(pk.gatherPos, slot(46));
  c.refParticle = pick(pk.particlePos, slot(78));
  c.drawChar = pick(pk.charPos, slot(62));
  c.targetChar = pick(pk.charPos, slot(109));
  c.spawnWith = pick(pk.particlePos, slot(111));
  c.spawnEnd = pick(pk.particlePos, slot(114));
  c.spawnHit = pick(pk.particlePos, slot(126));
  c.spawnActive = pick(pk.particlePos, slot(133));
  // The origin and the script-or-path ID boxes are filled by their pickers.
  c.SetText(33, std::to_string(pick(pk.originPos, slot(45))));
  // One slot serves both kinds of event, so the id is accepted if either list holds it.
  const int32_t sp = slot(91);
  if (pk.Listed(pk.scriptPos, sp) || pk.Listed(pk.pathPos, sp)) c.SetText(52, std::to_string(sp));
  c.SetText(70, std::to_string(int64_t(slot(142)) - 1));
  // The slot counts hundredths above 1: 50 shows as 1.5, and encoding turns it back with 1.5 * 100
  // - 100.
  c.SetText(72, FormatNumber(slot(144) * 0.01 + 1));
  // The emitter's own drawing range, which may differ from the screen's.
  for (int w = 2; w <= 5; ++w) c.rect[size_t(w)] = std::to_string(slot(78 + w));
}

// Starts from a zeroed block and fills it from the controls, reversing the offsets and scales
// decoding applies. The pickers are needed just for slot 73.
formats::EventDataBlock EncodeParticleBlock(const ParticleControls& c, const ParticlePickers& pk) {
  formats::EventDataBlock b{};
  auto set = [&](int n, int32_t v) { P::SetSlot(b, n, v); };
  auto val = [&](int box) { return Val(c.text1[size_t(box)]); };
  // A count of zero is stored as 1.
  const double count = val(0);
  set(1, Round(count == 0 ? 1 : count));
  // Zero is treated as 1 before the offset is taken off, so both 0 and 1 store 0, and 10 stores 9.
  const double trail = val(1);
  set(2, Round((trail == 0 ? 1 : trail) - 1));
  for (const auto& e : kBoxSlots) set(e.slot, Round(val(e.box) * Scale(e.form)));
  // Both widths are rounded from the same unrounded value, so the full one need not be twice the
  // half: 2.5 in an Int box gives a full width of 5.
  for (const auto& e : kRangeSlots) {
    const double v = val(e.box) * Scale(e.form);
    set(e.full, Round(2 * v));
    set(e.full + 1, Round(v));
  }
  for (const auto& e : kSpanSlots) {
    const double f = Scale(e.form);
    set(e.first, Round(val(e.upper) * f - val(e.lower) * f));
    set(e.first + 1, Round(-val(e.lower) * f));
  }
  for (const auto& e : kScrollSlots) set(e.slot, c.hscroll[size_t(e.scroll)]);
  for (const auto& e : kCheckSlots) set(e.slot, c.check[size_t(e.check)] ? 1 : 0);
  for (const auto& e : kBitSlots) {
    int32_t v = 0;
    for (int bit = 0; bit < 3; ++bit)
      if (e.checks[bit] != 0 && c.check[size_t(e.checks[bit])]) v |= 1 << bit;
    set(e.slot, v);
  }
  set(43, c.combo1);
  set(44, c.combo2);
  set(77, c.combo12);
  set(138, c.combo14);
  set(140, c.combo15);
  set(46, c.gather);
  set(78, c.refParticle);
  set(62, c.drawChar);
  set(109, c.targetChar);
  set(111, c.spawnWith);
  set(114, c.spawnEnd);
  set(126, c.spawnHit);
  set(133, c.spawnActive);
  // Reads back slot 45, which the box table has just filled from box 33, so this must stay after
  // that loop. Origin 7 of kind 12 puts 7 in slot 73 as well; a kind 1 origin puts 0 there.
  const int32_t origin = P::Slot(b, 45);
  set(73, origin >= 0 && size_t(origin) < pk.originKind.size() && pk.originKind[size_t(origin)] >= 1 ? origin : 0);
  set(48, c.option2);
  set(50, c.option3);
  set(110, c.option4);
  for (int n : {47, 49, 117, 118, 119}) set(n, 0);
  set(142, script::TrimBlanks(c.text1[70]) == "-" ? 0 : Round(val(70) + 1));
  set(144, Round(val(72) * 100 - 100));
  for (int w = 2; w <= 5; ++w) set(78 + w, Round(Val(c.rect[size_t(w)])));
  return b;
}

// Turns the chosen option into its status, for example 1 into 200; an index outside 0 to 3 keeps
// the previous status.
int32_t ParticleStatusOf(const ParticleControls& c, int32_t previous) {
  static const int32_t kStatus[4] = {100, 200, 300, 400};
  return c.option1 >= 0 && c.option1 < 4 ? kStatus[c.option1] : previous;
}

ParticleEditor::ParticleEditor(EditorState& state) : s_(state) {}

// Defaults are set before the early returns, so an event of another kind, or one without a block,
// still opens with complete controls. Decoding comes last because it needs both the pickers and
// the defaults.
void ParticleEditor::Load() {
  const int32_t id = s_.gNowEventID;
  const bool valid = id >= 0 && id < s_.EventCount();
  // The validity test must come first, as it keeps the id from indexing outside the array.
  okEnabled = valid && s_.gEventInclude[size_t(id)] == -1;
  pickers = BuildParticlePickers(s_);
  controls = DefaultParticleControls(s_.gEventTrailer);
  loadedStatus_ = 300;
  if (!valid || s_.gEventKind[size_t(id)] != formats::kKindParticleDraw) return;
  const int32_t index = s_.gEventIndex[size_t(id)];
  if (index < 0 || size_t(index) >= s_.gParticleBlocks.size()) return;
  loadedStatus_ = s_.gEventStatus[size_t(id)];
  DecodeParticleBlock(s_.gParticleBlocks[size_t(index)], loadedStatus_, pickers, controls);
}

// Commits the controls as a particle event whatever kind the event had before. Returns false, with
// nothing changed, when the current id is not in the event list.
bool ParticleEditor::saveParticleData() {
  const int32_t id = s_.gNowEventID;
  if (id < 0 || id >= s_.EventCount()) return false;
  s_.CommitEvent(id, formats::kKindParticleDraw, ParticleStatusOf(controls, loadedStatus_),
                 EncodeParticleBlock(controls, pickers));
  return true;
}

// Handles three keys, each acting through host_, which must be set beforehand. The saving key
// commits the controls first, so the file receives what the window shows.
void ParticleEditor::KeyDown(int keyCode, int shift) {
  if (keyCode == 83 && (shift & 2)) {
    if (!host_->eventFileOpen()) return;
    saveParticleData();
    // Counted just before the save, so the general failure message appears only if the save showed
    // no message of its own.
    const uint64_t shown = MessagesShown();
    if (host_->saveEventFile()) {
      host_->notifyPreviewReload(s_.gNowScene);
    } else if (MessagesShown() == shown) {
      ShowMessage(Sjis("イベントファイルの上書き保存に失敗しました。"), host::MB_OK | host::MB_ICONEXCLAMATION);
    }
  } else if (keyCode == 112) {
    if (!host_->openManual("_RESOURCE/manual_4_17.html#i4-17"))
      ShowMessage(Sjis("ヘルプファイルが開けませんでした｡ "), host::MB_OK | host::MB_ICONEXCLAMATION);
  } else if (keyCode == 120) {
    // With the tool bar closed the test stops early and nothing is committed; a failed commit
    // likewise sends nothing to the preview.
    if (host_->toolBarOpen() && saveParticleData()) host_->sendEventToPreview(s_.gNowScene);
  }
}

}  // namespace editor::particle
