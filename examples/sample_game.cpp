#include "examples/sample_game.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "editor/shell/editor_state.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/scene_store.h"
#include "editor/script/message_text.h"
#include "examples/sample_media.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "formats/map_file.h"
#include "host/core/sjis.h"
#include "tests/support/fixtures.h"

namespace sample {

namespace {

namespace CR = formats::CharRecord;
namespace P = formats::ParticleDataBlock;
using formats::ScriptLine;

// Script commands.
enum : int32_t {
  kPlayAudio = 2, kJump = 5, kLet = 6, kLetFrom = 7, kEnd = 8, kPlaySound = 13, kAdd = 14,
  kChgScene = 36, kIfNe = 39, kIfEq = 40, kIfLt = 42, kIfGe = 43, kIfLe = 44, kAnimLoop = 80, kKbMove4 = 146,
  kMsgChoice = 167,
};
// Variable slots.
enum : int32_t {
  kXnpos = 13, kYnpos = 14, kB0 = 100, kI0 = 200, kReload = 631, kSpaceHeld = 674, kZHeld = 676, kXHeld = 677,
};
// Literal reals are stored times 100.
constexpr int32_t R(double v) { return int32_t(v * 100.0 + (v < 0 ? -0.5 : 0.5)); }

// The message event's choice block: i0 to i60; the message number in i61;
// the answer to choose again after a restart in i62.
constexpr int32_t kBlock = kI0, kMsgNumber = kI0 + 61, kChosen = kI0 + 62;

// Event IDs of scene 1.
enum : int32_t {
  kPathMode = 0, kFieldLayer = 1, kCharLayer0 = 2, kFountain = 3, kCharLayer1 = 4,  // drawing area
  kHeroScript = 5, kMessageScript = 6, kCursorScript = 7, kSlimePath = 8, kHeroAnim = 9, kSlimeAnim = 10,
  kHero = 11, kSlime = 12, kMessageFrame = 13, kMessage = 14, kCursorEvent = 15,
};
constexpr int32_t kDraw1 = 5, kData1 = 6, kChars1 = 5;
// Picture IDs of scene 1, in the order of its picture rows.
enum : int32_t { kPicChips = 0, kPicHero = 1, kPicSlime = 2, kPicMsgText = 3, kPicMsgFrame = 4, kPicCursor = 5 };

std::string Sjis(const std::string& utf8) { return host::Utf8ToSjis(utf8); }

formats::StageInfo Row(int32_t scene, int32_t code, const std::string& value) {
  formats::StageInfo s;
  s.scene = scene;
  s.code = code;
  s.SetText(value);
  return s;
}

std::vector<uint8_t> Bmp(const Picture& p) {
  return velktest::MakeBmp(p.width, p.height, [&p](int x, int y) { return p.At(x, y); });
}

formats::MapFile MakeMap(uint8_t (*chip)(int, int), uint8_t outside) {
  formats::MapFile m;
  m.header = {kMapW, kMapH, kChip, kPicChips, kChipsPerRow, outside, kScreenW / kChip, kScreenH / kChip};
  m.cells.resize(size_t(kMapW) * size_t(kMapH));
  for (int y = 0; y < kMapH; ++y)
    for (int x = 0; x < kMapW; ++x) m.SetCell(x, y, chip(x, y));
  // Rocks and water stop what collides with the map.
  m.hasHitTable = true;
  m.hits[kRock] = {formats::kChipHitRect, 0, 0, 0.0f};
  m.hits[kWater] = {formats::kChipHitRect, 0, 0, 0.0f};
  return m;
}

formats::EventRecord Character(velktest::CharSpec character, int cellsPerRow = 1) {
  formats::EventRecord r = velktest::CharacterEvent(character);
  r.block.Set(CR::CellsPerRow, cellsPerRow);
  return r;
}

formats::EventRecord Animation(int32_t picture, int32_t size, int32_t lastFrame) {
  formats::EventRecord r = velktest::AnimEvent({lastFrame});
  formats::AnimDataBlock::SetWord(r.block, 0, picture);
  formats::AnimDataBlock::SetWord(r.block, 1, size);
  formats::AnimDataBlock::SetWord(r.block, 2, size);
  return r;
}

formats::EventRecord DrawingEvent(int32_t kind, int32_t layer) {
  velktest::CharSpec s;
  s.kind = kind;
  s.layer = layer;
  s.width = kScreenW;
  s.height = kScreenH;
  return velktest::CharacterEvent(s);
}

// What the event list shows for each event, and the memos of the scripts.
struct ListFile {
  std::vector<std::string> lines;                    // UTF-8, one per event
  std::vector<std::pair<int32_t, std::string>> memos;  // script event, UTF-8 text
};

// The event file, its packed form and its list file, written the way the editor writes them.
void WriteScene(const std::string& dir, const std::string& stem, const velktest::EventFileBuilder& ev,
                const ListFile& list) {
  const std::string evt = dir + "/" + stem + ".evt";
  velktest::WriteFile(evt, ev.Evt());
  velktest::WriteFile(dir + "/" + stem + ".evd", ev.Evd());
  auto& s = editor::State();
  const int32_t n = ev.File().header.total;
  s.ResizeEvents(n);
  s.gEventHeader = ev.File().header;
  // Each line as the event list shows it: the mark of a used ("■") or empty
  // ("□") event, its ID and ")" before the comment.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t kind = ev.File().records[size_t(i)].kind();
    s.gEventKind[size_t(i)] = kind;
    const std::string comment = size_t(i) < list.lines.size() ? list.lines[size_t(i)] : std::string();
    s.gListLines[size_t(i)] = Sjis((kind != 0 ? "■" : "□") + std::to_string(i) + ")" + comment);
  }
  s.gMemos.clear();
  for (const auto& [id, text] : list.memos) s.gMemos.push_back(editor::ScriptMemo{id, 0, Sjis(text)});
  if (s.gMemos.empty()) s.gMemos.emplace_back();
  s.gMemoLast = int32_t(list.memos.size()) - 1;
  editor::SaveEventListFile(evt);
}

velktest::EventFileBuilder FieldEvents() {
  velktest::EventFileBuilder ev(kDraw1, kData1, kChars1);
  // Event 0 stays empty: the placement view enters path points while an
  // event of kind 0 or 3 is current.

  formats::EventRecord field = DrawingEvent(formats::kKindMapChipDraw, 0);
  field.block.Set(CR::MapNumber, 0);
  ev.Set(kFieldLayer, field);
  ev.Set(kCharLayer0, DrawingEvent(formats::kKindCharDraw, 0));
  ev.Set(kCharLayer1, DrawingEvent(formats::kKindCharDraw, 1));

  const auto rgb = [](uint32_t c, int r, int g, int b) {
    return std::map<int, int32_t>{{r, int32_t(c >> 16 & 255)}, {g, int32_t(c >> 8 & 255)}, {b, int32_t(c & 255)}};
  };
  std::map<int, int32_t> sparks = {
      {P::kCount, 150},       {P::kHistoryMinus1, 3},  {P::kLife, 45},         {P::kPerStep, 3},
      {P::kEmitX, kFountainX}, {P::kEmitY, kFountainY}, {P::kScatterX2, 8},     {P::kScatterX, 4},
      {P::kDirection, 0},     {P::kDirScatter2, 40},   {P::kDirScatter, 20},   {P::kSpeed, 260},
      {P::kSpeedScatter2, 120}, {P::kSpeedScatter, 60}, {P::kDeltaTime, 100},  {P::kGravityV, 9},
      {P::kMoveMethod, 2},    {P::kDrawMethod, 15},
  };
  sparks.merge(rgb(kSparkFirst, P::kColor1R, P::kColor1G, P::kColor1B));
  sparks.merge(rgb(kSparkLast, P::kColor2R, P::kColor2G, P::kColor2B));
  ev.Set(kFountain, velktest::ParticleEvent(sparks));

  // The hero: the music, walking with the arrow keys inside the screen, a
  // bell on Z, the cave on Space. The music's buffer holds one second of the
  // tune, and only the play command refills it, so the play line runs every
  // frame; it also starts the music again after a restart (Alt+Enter, F11),
  // whose carried-over state holds none.
  ev.Set(kHeroScript, velktest::ScriptEvent({
                          {kPlayAudio, {0, 0, 1, 0}},
                          {kKbMove4, {R(2), 0, 0, 0}},
                          {kAnimLoop, {}},
                          {kIfGe, {kXnpos, 0, R(0), 5}},
                          {kLet, {kXnpos, 0, R(0), 0}},
                          {kIfLe, {kXnpos, 0, R(kScreenW - kHeroSize), 7}},
                          {kLet, {kXnpos, 0, R(kScreenW - kHeroSize), 0}},
                          {kIfGe, {kYnpos, 0, R(0), 9}},
                          {kLet, {kYnpos, 0, R(0), 0}},
                          {kIfLe, {kYnpos, 0, R(kScreenH - kHeroSize), 11}},
                          {kLet, {kYnpos, 0, R(kScreenH - kHeroSize), 0}},
                          {kIfEq, {kZHeld, 0, R(1), 14}},
                          {kIfEq, {kSpaceHeld, 0, R(1), 16}},
                          {kEnd, {}},
                          {kPlaySound, {0, 0, 0, 0}},
                          {kEnd, {}},
                          {kChgScene, {2, 0, 0, 0}},
                      }));
  // The message window: X goes on after a page, picks the chosen answer, and
  // after an answer starts the greeting again.
  // A restart (Alt+Enter, F11) brings the variables back but loads the
  // pictures afresh, without the text typed into them, and the message draws
  // nothing while it waits. So after a restart the page on show is typed
  // again from its start; at a page break, where the page on show began
  // earlier than the variables say, the message starts again. The message
  // number is set back to the one on show. Typing the question again puts
  // the cursor on its first answer, so the answer chosen before the restart
  // is kept in i62 (its item + 1, 0 for none) and chosen again once the
  // question waits: the cursor item, its place and the message number it
  // leads to.
  ev.Set(kMessageScript, velktest::ScriptEvent({
                             {kIfEq, {kReload, 0, R(1), 11}},
                             {kMsgChoice, {0, kMsgNumber, kBlock, 1}},
                             {kIfNe, {kChosen, 0, R(0), 22}},
                             {kIfEq, {kXHeld, 0, R(1), 5}},
                             {kEnd, {}},
                             {kIfEq, {kBlock, 0, R(3), 8}},
                             {kLet, {kBlock, 0, R(0), 0}},
                             {kEnd, {}},
                             {kLet, {kMsgNumber, 0, R(0), 0}},
                             {kLet, {kBlock, 0, R(-1), 0}},
                             {kEnd, {}},
                             // 11: after a restart.
                             {kLet, {kReload, 0, R(0), 0}},
                             {kIfNe, {kBlock, 0, R(4), 15}},
                             {kLet, {kChosen, kBlock + 26, 0, 0}},
                             {kAdd, {kChosen, 0, R(1), 0}},
                             {kLet, {kMsgNumber, kBlock + 2, 0, 0}},
                             {kIfEq, {kBlock, 0, R(1), 20}},
                             {kLet, {kBlock + 1, kBlock + 3, 0, 0}},
                             {kLet, {kBlock, 0, R(0), 0}},
                             {kJump, {1, 0, 0, 0}},
                             {kLet, {kBlock, 0, R(-1), 0}},
                             {kJump, {1, 0, 0, 0}},
                             // 22: the answer chosen before the restart, once the question waits again.
                             {kIfNe, {kBlock, 0, R(4), 3}},
                             {kIfEq, {kChosen, 0, R(2), 29}},
                             {kLet, {kBlock + 26, 0, R(0), 0}},
                             {kLet, {kBlock + 27, kBlock + 30, 0, 0}},
                             {kLet, {kBlock + 28, kBlock + 31, 0, 0}},
                             {kLet, {kMsgNumber, kBlock + 50, 0, 0}},
                             {kJump, {33, 0, 0, 0}},
                             {kLet, {kBlock + 26, 0, R(1), 0}},
                             {kLet, {kBlock + 27, kBlock + 32, 0, 0}},
                             {kLet, {kBlock + 28, kBlock + 33, 0, 0}},
                             {kLet, {kMsgNumber, kBlock + 51, 0, 0}},
                             {kLet, {kChosen, 0, R(0), 0}},
                             {kJump, {3, 0, 0, 0}},
                         }));
  // The cursor stands before the chosen answer while the window waits for a choice.
  ev.Set(kCursorScript, velktest::ScriptEvent({
                            {kLetFrom, {kB0, kMessage, kBlock + 0, 0}},
                            {kIfNe, {kB0, 0, R(4), 7}},
                            {kLetFrom, {kXnpos, kMessage, kBlock + 27, 0}},
                            {kAdd, {kXnpos, 0, R(kMsgX - 14), 0}},
                            {kLetFrom, {kYnpos, kMessage, kBlock + 28, 0}},
                            {kAdd, {kYnpos, 0, R(kMsgY + 1), 0}},
                            {kEnd, {}},
                            {kLet, {kXnpos, 0, R(-32), 0}},
                            {kEnd, {}},
                        }));
  ev.Set(kSlimePath, velktest::PathEvent(kSlimeSpeed,
                                         {{1, 0, 0, 0},
                                          {1, 0, kSlimePathW, 0},
                                          {1, 0, kSlimePathW, kSlimePathH},
                                          {1, 0, 0, kSlimePathH}},
                                         true));
  ev.Set(kHeroAnim, Animation(kPicHero, kHeroSize, 3));
  ev.Set(kSlimeAnim, Animation(kPicSlime, 32, 1));

  velktest::CharSpec hero;
  hero.x = kHeroX;
  hero.y = kHeroY;
  hero.picture = kPicHero;
  hero.action = 1;  // script with motion
  hero.scriptEvent = kHeroScript;
  hero.animEvent = kHeroAnim;
  hero.text = "HERO";
  formats::EventRecord heroRecord = Character(hero, 4);
  heroRecord.block.Set(CR::cAnimSp, 7);
  ev.Set(kHero, heroRecord);

  velktest::CharSpec slime;
  slime.x = kSlimeX;
  slime.y = kSlimeY;
  slime.picture = kPicSlime;
  slime.action = 8;  // path and looping animation
  slime.pathEvent = kSlimePath;
  slime.animEvent = kSlimeAnim;
  slime.text = "SLIME";
  formats::EventRecord slimeRecord = Character(slime, 2);
  slimeRecord.block.Set(CR::cAnimSp, 12);
  ev.Set(kSlime, slimeRecord);

  // The window's frame is a character of its own, drawn just before the
  // message on the same layer. Laid under the text by the message command,
  // it would be merged with the text, and on a 16-bit screen with the device
  // that merge turns every pixel the text touches white, its shadow too.
  // Drawn apart, the text keeps its own alpha at every depth.
  velktest::CharSpec frame;
  frame.x = kMsgX;
  frame.y = kMsgY;
  frame.picture = kPicMsgFrame;
  frame.width = kMsgW;
  frame.height = kMsgH;
  frame.layer = 1;
  frame.text = "FRAME";
  ev.Set(kMessageFrame, Character(frame));

  velktest::CharSpec message;
  message.x = kMsgX;
  message.y = kMsgY;
  message.picture = kPicMsgText;
  message.width = kMsgW;
  message.height = kMsgH;
  message.layer = 1;
  message.action = 3;
  message.scriptEvent = kMessageScript;
  message.text = "MESSAGE";
  formats::EventRecord msg = Character(message);
  auto& b = msg.block;
  b.Set(CR::cHitX1, kTextLeft);
  b.Set(CR::cHitY1, kTextTop);
  b.Set(CR::cHitX2, kTextRight);
  b.Set(CR::cHitY2, kTextBottom);
  // Starting values of the choice block: two bytes a frame, 14-pixel white
  // text with a shadow, three lines a page.
  const std::pair<int, int32_t> block[] = {{4, 2},   {5, 2},   {7, 14},  {11, 255}, {12, 255},
                                           {13, 255}, {17, 1}, {23, 16}, {24, 16},  {25, 48}, {29, 1}};
  for (auto [k, v] : block) b.Set(CR::i(k), v);
  ev.Set(kMessage, msg);

  velktest::CharSpec cursor;
  cursor.x = -32;
  cursor.picture = kPicCursor;
  cursor.width = cursor.height = 12;
  cursor.layer = 1;
  cursor.action = 3;
  cursor.scriptEvent = kCursorScript;
  cursor.text = "CURSOR";
  ev.Set(kCursorEvent, Character(cursor));
  return ev;
}

ListFile FieldList() {
  ListFile l;
  l.lines = {
      "（空き：パス入力用）",
      "草原のマップ",
      "レイヤー０のキャラ表示（主人公・スライム）",
      "噴水の火の粉（パーティクル）",
      "レイヤー１のキャラ表示（メッセージ・カーソル）",
      "主人公のスクリプト",
      "メッセージ窓のスクリプト",
      "選択カーソルのスクリプト",
      "スライムの歩くパス",
      "主人公のアニメーション",
      "スライムのアニメーション",
      "主人公",
      "スライム",
      "メッセージ窓の枠",
      "メッセージ窓",
      "選択カーソル",
  };
  l.memos = {
      {kHeroScript,
       "音楽（オーディオ0）を毎フレームループ再生する（再生命令が曲を読み進め、再起動の後も鳴らす）。\r\n"
       "矢印キーで歩き、画面の外には出ない。\r\n"
       "Ｚで効果音0、スペースでシーン2へ。"},
      {kMessageScript,
       "i0からi60は選択肢つきメッセージの変数、i61はメッセージ番号。\r\n"
       "Ｘでページを進め、選んだ答えを表示し、答えの後はあいさつに戻る。\r\n"
       "Alt+Enterなどの再起動の後は、表示していたページを打ち直す。\r\n"
       "i62は再起動の前に選んでいた答え（項目番号＋1、なしは0）。質問を打ち直したら、その答えを選び直す。"},
      {kCursorScript, "メッセージ窓が選択を待つ間、選んでいる答えの前に立つ。"},
  };
  return l;
}

velktest::EventFileBuilder CaveEvents() {
  // 0 empty, 1 the cave map, 2 the characters; 3 the star's script; 4 the star.
  velktest::EventFileBuilder ev(3, 1, 1);
  formats::EventRecord cave = DrawingEvent(formats::kKindMapChipDraw, 0);
  cave.block.Set(CR::MapNumber, 0);
  ev.Set(1, cave);
  ev.Set(2, DrawingEvent(formats::kKindCharDraw, 0));
  // The star's script keeps the music going and rings the bell on Z, as the
  // hero's does in scene 1.
  ev.Set(3, velktest::ScriptEvent({
                {kPlayAudio, {0, 0, 1, 0}},
                {kAdd, {kYnpos, 0, R(2), 0}},
                {kIfLt, {kYnpos, 0, R(220), 4}},
                {kLet, {kYnpos, 0, R(0), 0}},
                {kIfEq, {kZHeld, 0, R(1), 9}},
                {kIfEq, {kSpaceHeld, 0, R(1), 7}},
                {kEnd, {}},
                {kChgScene, {1, 0, 0, 0}},
                {kEnd, {}},
                {kPlaySound, {0, 0, 0, 0}},
                {kJump, {5, 0, 0, 0}},
            }));
  velktest::CharSpec star;
  star.x = kStarX;
  star.picture = 1;
  star.action = 3;
  star.scriptEvent = 3;
  star.text = "STAR";
  ev.Set(4, Character(star));
  return ev;
}

ListFile CaveList() {
  ListFile l;
  l.lines = {"（空き：パス入力用）", "洞窟のマップ", "レイヤー０のキャラ表示", "星のスクリプト", "星"};
  l.memos = {{3, "毎フレーム音楽を再生し、星を下へ動かす。Ｚで効果音0、スペースでシーン1へ戻る。"}};
  return l;
}

}  // namespace

uint32_t ChipColour(int chip) {
  switch (chip) {
    case kGrass: return 0x3C8C3C;
    case kFlowers: return 0x449444;
    case kSand: return 0xD8C088;
    case kWater: return 0x3060C8;
    case kRock: return 0x707078;
    case kCaveFloor: return 0x383040;
    case kCrystal: return 0x383040;
    default: return 0;
  }
}

uint8_t FieldChip(int x, int y) {
  if (y == 0) return kRock;
  if (x >= 14 && x <= 18 && y >= 6 && y <= 9) return kWater;
  const bool ring = x >= 2 && x <= 12 && y >= 1 && y <= 5 && (y <= 2 || y >= 4 || x <= 3 || x >= 11);
  if (ring) return kSand;
  return (x * 7 + y * 3) % 11 == 0 ? kFlowers : kGrass;
}

uint8_t CaveChip(int x, int y) {
  if (x == 0 || y == 0 || x == kMapW - 1 || y == kMapH - 1) return kRock;
  return (x * 5 + y * 9) % 13 == 0 ? kCrystal : kCaveFloor;
}

std::vector<std::string> MessagesUtf8() {
  return {
      "ようこそ、Ｖｅｌｋのサンプルへ！\r\n矢印キーで歩き、Ｚで効果音、\r\nスペースでシーン２へ。Ｘで次へ%p"
      "何について聞きますか？\r\n%0:1音楽のこと\r\n%1:2噴水のこと%?",
      "この曲は生成プログラムが自分で\r\n合成したＯｇｇ　Ｖｏｒｂｉｓです。\r\nＸでもどります。",
      "池の噴水はパーティクルです。\r\n重力で落ちる火の粉を出します。\r\nＸでもどります。",
  };
}

formats::StageInfo SettingRow(int32_t code, const std::string& value) { return Row(0, code, value); }

void MakeSampleGame(const std::string& dir, const std::vector<formats::StageInfo>& extraSettings) {
  velktest::WriteFile(dir + "/pic/chips.bmp", Bmp(ChipSheet()));
  velktest::WriteFile(dir + "/pic/hero.bmp", Bmp(HeroSheet()));
  velktest::WriteFile(dir + "/pic/slime.bmp", Bmp(SlimeSheet()));
  velktest::WriteFile(dir + "/pic/msgtext.bmp", Bmp(MessageText()));
  velktest::WriteFile(dir + "/pic/msgframe.bmp", Bmp(MessageFrame()));
  velktest::WriteFile(dir + "/pic/cursor.bmp", Bmp(Cursor()));
  velktest::WriteFile(dir + "/pic/star.bmp", Bmp(Star()));
  velktest::WriteFile(dir + "/snd/bell.wav", velktest::MakeWav(kSampleRate, 1, Bell()));
  velktest::WriteFile(dir + "/snd/tune.ogg", EncodeOggVorbis(Tune(), kSampleRate));
  velktest::WriteFile(dir + "/map/field.map", formats::SerializeMapFile(MakeMap(&FieldChip, kGrass)));
  velktest::WriteFile(dir + "/map/cave.map", formats::SerializeMapFile(MakeMap(&CaveChip, kRock)));
  // The message text file as the editor writes it (its page-break code shown
  // as "㌻" in memory).
  std::vector<std::string> messages;
  for (const std::string& m : MessagesUtf8()) {
    std::string shown = m;
    for (size_t at; (at = shown.find("%p")) != std::string::npos;) shown.replace(at, 2, "㌻");
    messages.push_back(Sjis(shown));
  }
  velktest::WriteFile(dir + "/msg/scene1.txt", editor::script::BuildMessageText(messages) + "\r\n");

  WriteScene(dir, "scene1", FieldEvents(), FieldList());
  WriteScene(dir, "scene2", CaveEvents(), CaveList());

  std::vector<formats::StageInfo> rows = {
      Row(0, formats::kCodeGameTitle, "Velk Sample"),
      Row(0, formats::kCodeScreenWidth, std::to_string(kScreenW)),
      Row(0, formats::kCodeScreenHeight, std::to_string(kScreenH)),
      Row(0, formats::kCodeStartMode, "2"),
      Row(0, formats::kCodeAngleSteps, "256"),
  };
  // Drawing through the Direct3D device: the choice message types into the
  // picture's texture whenever a device is ready, and the window shows it
  // only when its draw method draws that texture. Without a device both
  // fall back to plain blits.
  const bool ownDirect3D = std::none_of(extraSettings.begin(), extraSettings.end(),
                                        [](const formats::StageInfo& r) { return r.code == formats::kCodeDirect3D; });
  if (ownDirect3D) rows.push_back(Row(0, formats::kCodeDirect3D, "1"));
  rows.insert(rows.end(), extraSettings.begin(), extraSettings.end());
  rows.insert(rows.end(), {
                              Row(1, formats::kCodeBmp, ".\\pic\\chips.bmp"),
                              Row(1, formats::kCodeBmp, ".\\pic\\hero.bmp"),
                              Row(1, formats::kCodeBmp, ".\\pic\\slime.bmp"),
                              Row(1, formats::kCodeBmp, ".\\pic\\msgtext.bmp"),
                              Row(1, formats::kCodeBmp, ".\\pic\\msgframe.bmp"),
                              Row(1, formats::kCodeBmp, ".\\pic\\cursor.bmp"),
                              Row(1, formats::kCodeSound, ".\\snd\\bell.wav"),
                              Row(1, formats::kCodeMusic, ".\\snd\\tune.ogg"),
                              Row(1, formats::kCodeMap, ".\\map\\field.map"),
                              Row(1, formats::kCodePackedEvents, ".\\scene1.evd"),
                              Row(1, formats::kCodeMessageText, ".\\msg\\scene1.txt"),
                              Row(2, formats::kCodeBmp, ".\\pic\\chips.bmp"),
                              Row(2, formats::kCodeBmp, ".\\pic\\star.bmp"),
                              Row(2, formats::kCodeSound, ".\\snd\\bell.wav"),
                              Row(2, formats::kCodeMusic, ".\\snd\\tune.ogg"),
                              Row(2, formats::kCodeMap, ".\\map\\cave.map"),
                              Row(2, formats::kCodePackedEvents, ".\\scene2.evd"),
                          });
  velktest::WriteFile(dir + "/scene.scn", formats::SerializeSceneFile(rows));
  // The names the scene chooser shows: line k names scene k, and one empty
  // line follows the last scene in use.
  editor::SceneNames() = {Sjis("草原"), Sjis("洞窟"), ""};
  editor::SaveSceneNameList(dir + "/scene.scn", 3);
}

}  // namespace sample
