/*
 * Pins the byte layout of the stored records and files, and the rules by which they are read. The
 * layout tests fill values through named accessors or a Serialize call, then look at the raw bytes
 * at numeric offsets, so a shifted field fails even where writing and reading agree. The event
 * file and map readers take one input under several rule sets, because the editor and the game
 * accept different damage. Other tests cover the data blocks laid over the same 1024 bytes, the
 * scene file, the preview payloads and the release forms.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "formats/event_record.h"
#include "formats/map_file.h"
#include "formats/preview_message.h"
#include "formats/release_copy.h"
#include "formats/save_file.h"
#include "formats/stage_info.h"

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

// The layout tests below spell out byte positions as numbers on purpose: they
// pin where the stored files have each field, independently of the names.
TEST(EventRecordLayout, StatusBlockAndKindLieWhereTheFileHasThem) {
  // A record is 1032 bytes: status at 0, the 1024-byte block at 4 and the kind at 1028. Offsets
  // inside the block therefore gain 4 here, and variable b(63) lies at 4 + 328 + 63 * 4 = 584.
  EventRecord r;
  r.setStatus(velkIS_ACTIVE);
  r.setKind(kKindCharacter);
  r.block.Set(CharRecord::cInitX, -2);
  r.block.Set(CharRecord::cNowAnm, int16_t(-3));
  r.block.Set(CharRecord::cXnpos, 1.5f);
  r.block.Set(CharRecord::b(63), 0x11223344);
  const uint8_t* p = r.data();
  EXPECT_EQ(LoadI32(p), 400);
  EXPECT_EQ(LoadI32(p + 1028), 1);
  EXPECT_EQ(LoadI32(p + 4), -2);
  EXPECT_EQ(LoadI16(p + 4 + 120), -3);
  EXPECT_EQ(LoadI16(p + 4 + 122), 0);  // the int16 neighbour is untouched
  EXPECT_EQ(LoadF32(p + 4 + 80), 1.5f);
  EXPECT_EQ(LoadI32(p + 4 + 328 + 252), 0x11223344);
  EXPECT_EQ(p[4 + 328 + 252], 0x44);  // little-endian
}

TEST(EventRecordLayout, OutOfRangeVariablesNeitherReadNorWrite) {
  EventRecord r;
  r.setKind(7);
  // b(64) would fall at block byte 584, still within the 1024 bytes, so the index needs its own
  // check; otherwise the write would land in whatever follows the array.
  for (auto f : {CharRecord::b(64), CharRecord::b(-1), CharRecord::i(64), CharRecord::l(32)}) {
    r.block.Set(f, 99);
    EXPECT_EQ(r.block.Get(f), 0);
  }
  r.block.Set(CharRecord::f(12), 1.0f);
  EXPECT_EQ(r.kind(), 7);
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.block, EventDataBlock{});
  EXPECT_EQ(r.block.I32(1022), 0);  // straddles the block's end
}

EventFile SmallEventFile(int n) {
  EventFile f;
  // For n = 3 this is 3, 1, 1, 1, 2, 1: one record in each of three areas, with the sum equal to
  // the total, as the game's area check requires. n has to be at least 2, or the third area's size
  // goes negative.
  f.header = {n, 1, 1, n - 2, 2, n - 2};
  f.records.resize(size_t(n));
  for (int k = 0; k < n; ++k) {
    f.records[size_t(k)].setStatus(velkIS_SLEEP);
    f.records[size_t(k)].setKind(k);
  }
  f.trailer = {0, 0, 640, 480, 2, 1, 2, 3};
  return f;
}

// Each record written from its field table: every field where the files have
// it, little endian, nothing between; read back, the same record.
template <class R>
void ExpectStoredAt(const R& record, const std::vector<std::pair<size_t, int64_t>>& words32,
                    const std::vector<std::pair<size_t, uint8_t>>& bytes, const char* what) {
  // Both buffers start as 0xEE, so a field that Store leaves out or puts elsewhere shows as a
  // difference.
  Bytes stored(R::kSize, 0xEE);
  record.Store(stored.data());
  Bytes expected(R::kSize, 0xEE);
  for (auto [at, v] : words32) StoreI32(expected.data() + at, int32_t(v));
  for (auto [at, v] : bytes) expected[at] = v;
  EXPECT_EQ(stored, expected) << what;
  // Load gets the expected bytes, not the stored ones, so a mistake shared by Store and Load
  // cannot cancel out.
  EXPECT_EQ(R::Load(expected.data()), record) << what;
}

TEST(FieldTables, EveryFieldLiesWhereTheFileHasIt) {
  ExpectStoredAt(EventFileHeader{7, 1, 2, 4, 3, 4}, {{0, 7}, {4, 1}, {8, 2}, {12, 4}, {16, 3}, {20, 4}}, {},
                 "event file header");
  ExpectStoredAt(EventFileTrailer{-1, 2, 640, 480, 2, 0x11, 0x22, 0x33}, {{0, -1}, {4, 2}, {8, 640}, {12, 480}},
                 {{16, 2}, {17, 0x11}, {18, 0x22}, {19, 0x33}}, "event file trailer");
  ExpectStoredAt(MapHeader{3, 2, 16, 1, 8, 5, 20, 15},
                 {{0, 3}, {4, 2}, {8, 16}, {12, 1}, {16, 8}, {20, 5}, {24, 20}, {28, 15}}, {}, "map header");
  ChipHit hit{kChipHitSlopeFromBelow, -1, 2, 0.5f};
  ExpectStoredAt(hit, {{0, 3}, {4, -1}, {8, 2}, {12, std::bit_cast<int32_t>(0.5f)}}, {}, "chip hit");
  SaveFile::ParticleSectionHead head;
  head.eventId = 12;
  head.count = 300;
  Bytes headBytes(8);
  head.Store(headBytes.data());
  EXPECT_EQ(LoadI32(headBytes.data()), 12);
  EXPECT_EQ(LoadI32(headBytes.data() + 4), 300);
  const SaveFile::ParticleSectionHead headBack = SaveFile::ParticleSectionHead::Load(headBytes.data());
  EXPECT_EQ(headBack.eventId, 12);
  EXPECT_EQ(headBack.count, 300);

  StageInfo row;
  row.scene = 4;
  row.code = 110;
  row.SetText(".\\pic\\a.png");
  std::vector<std::pair<size_t, uint8_t>> text;
  for (size_t i = 0; i < StageInfo::kValueSize; ++i) text.push_back({8 + i, row.value[i]});
  ExpectStoredAt(row, {{0, 4}, {4, 110}}, text, "scene file row");
}

TEST(EventFileReader, ReadsWhatItWrites) {
  const EventFile f = SmallEventFile(3);
  const Bytes bytes = SerializeEventFile(f);
  ASSERT_EQ(bytes.size(), 24u + 3u * 1032u + 20u);
  EXPECT_EQ(LoadI32(bytes.data() + 24 + 1032 * 2 + 1028), 2);  // the third record's kind, pinned
  EXPECT_EQ(bytes[bytes.size() - 4], 2);  // colour-key mode
  EventFile back;
  ASSERT_EQ(ParseEventFile(bytes, back, EventFileRules::Game()), EventFileError::kNone);
  EXPECT_TRUE(back.hasTrailer);
  EXPECT_EQ(back.header, f.header);
  EXPECT_EQ(back.records, f.records);
  EXPECT_EQ(back.trailer, f.trailer);
}

TEST(EventFileReader, EachReaderTakesWhatItShould) {
  const Bytes good = SerializeEventFile(SmallEventFile(3));
  // Changes only the first word. With count 4 the areas still add up to 3, so the game's rules
  // report kBadAreas before the size is compared; the case that also sets words 3 and 5 gets
  // kSizeMismatch.
  auto withCount = [&](int32_t n) {
    Bytes b = good;
    StoreI32(b.data(), n);
    return b;
  };
  Bytes plusOne = good;
  plusOne.push_back(0xFF);
  const Bytes noTrailer(good.begin(), good.end() - 20);
  const Bytes cutRecord(good.begin(), good.end() - 21);
  constexpr auto kNone = EventFileError::kNone;
  constexpr auto kCount = EventFileError::kBadCount;
  constexpr auto kSize = EventFileError::kSizeMismatch;
  struct Case {
    const char* name;
    Bytes bytes;
    EventFileError editor, include, game;
  };
  // Editor rules need at least one event, the other two accept none. A missing trailer stops only
  // the game's rules, while a cut record stops all three.
  const std::vector<Case> cases = {
      {"empty", {}, EventFileError::kTooShort, EventFileError::kTooShort, EventFileError::kTooShort},
      {"no events", SerializeEventFile(EventFile{}), kCount, kNone, kNone},
      {"count -1", withCount(-1), kCount, kCount, kCount},
      {"count 32768", withCount(32768), kCount, kCount, kCount},
      {"count larger than the data", withCount(4), kSize, kSize, EventFileError::kBadAreas},
      {"count larger than the data, areas fixed", [&] {
         Bytes b = withCount(4);
         StoreI32(b.data() + 12, 2);
         StoreI32(b.data() + 20, 2);
         return b;
       }(), kSize, kSize, kSize},
      {"bytes after the trailer are ignored", plusOne, kNone, kNone, kNone},
      {"no trailer", noTrailer, kNone, kNone, kSize},
      {"last record cut", cutRecord, kSize, kSize, kSize},
  };
  for (const auto& c : cases) {
    EventFile out;
    EXPECT_EQ(ParseEventFile(c.bytes, out, EventFileRules::Editor()), c.editor) << c.name;
    EXPECT_EQ(ParseEventFile(c.bytes, out, EventFileRules::IncludeSource()), c.include) << c.name;
    EXPECT_EQ(ParseEventFile(c.bytes, out, EventFileRules::Game()), c.game) << c.name;
  }
  // Without its trailer a file reads with defaults; a cut record leaves the
  // whole records that are there.
  EventFile out;
  ASSERT_EQ(ParseEventFile(noTrailer, out), kNone);
  EXPECT_FALSE(out.hasTrailer);
  EXPECT_EQ(out.trailer, EventFileTrailer{});
  EXPECT_EQ(out.records.size(), 3u);
  ASSERT_EQ(ParseEventFile(cutRecord, out), kSize);
  EXPECT_EQ(out.records.size(), 2u);
  // The header keeps the promised count of 3 although two records were read, so loops have to go
  // by records.size().
  EXPECT_EQ(out.header.total, 3);

  // Header words 1 to 5: D, A, C, F, count. Only the game checks the areas.
  for (auto [word, value] : std::vector<std::pair<int, int32_t>>{{1, -1}, {3, 5}, {4, 1}, {5, 0}}) {
    Bytes bad = good;
    StoreI32(bad.data() + 4 * word, value);
    EXPECT_EQ(ParseEventFile(bad, out, EventFileRules::Game()), EventFileError::kBadAreas) << word;
    EXPECT_EQ(ParseEventFile(bad, out, EventFileRules::Editor()), kNone) << word;
  }
}

TEST(DataBlocks, LinesPointsAndWordsLieAtTheirOffsets) {
  EventDataBlock b;
  ScriptDataBlock::SetLine(b, 49, {6, {1, 2, 3, 4}});
  EXPECT_EQ(b.I32(980), 6);
  EXPECT_EQ(b.I32(996), 4);
  EXPECT_EQ(ScriptDataBlock::GetLine(b, 49), (ScriptLine{6, {1, 2, 3, 4}}));
  ScriptDataBlock::SetLine(b, 50, {9, {}});  // ignored
  EXPECT_EQ(ScriptDataBlock::GetLine(b, 50), ScriptLine{});

  EventDataBlock path;
  path.Set(PathDataBlock::InitialSpeed, 2.5f);
  // Points are four int16 values from byte 64 on, so the third value of point 0 is at 68 and point
  // 1 starts at 72. That leaves room for (1024 - 64) / 8 = 120 points.
  PathDataBlock::SetPoint(path, 0, {1, 2, -3, 4});
  PathDataBlock::SetPoint(path, 1, {5, 0, 0, 0});
  EXPECT_EQ(path.I16(64 + 4), -3);
  EXPECT_EQ(path.I16(72), 5);
  EXPECT_EQ(PathDataBlock::PointCount(path), 2);
  for (int k = 0; k < PathDataBlock::kPoints; ++k) PathDataBlock::SetPoint(path, k, {1, 0, 0, 0});
  EXPECT_EQ(PathDataBlock::PointCount(path), 120);  // no terminator: stops at the block's end
  EXPECT_EQ(path.F32(4), 2.5f);

  EventDataBlock anim;
  AnimDataBlock::SetWord(anim, 3, 2);  // three patterns
  AnimDataBlock::SetLastFrame(anim, 0, 3);
  AnimDataBlock::SetLastFrame(anim, 1, 7);
  AnimDataBlock::SetLastFrame(anim, 2, 9);
  // A pattern starts one frame after the last frame of the one before: 3 + 1 = 4 and 7 + 1 = 8.
  // The first has none before it and starts at 0.
  EXPECT_EQ(AnimDataBlock::FirstFrame(anim, 0), 0);
  EXPECT_EQ(AnimDataBlock::FirstFrame(anim, 1), 4);
  EXPECT_EQ(AnimDataBlock::FirstFrame(anim, 2), 8);
  EXPECT_EQ(AnimDataBlock::LastFrame(anim, 250), 0);
}

TEST(DataBlocks, IncludePathStaysTerminated) {
  EventDataBlock b;
  b.Set(IncludeRecord::Count, 3);
  IncludeRecord::SetPath(b, ".\\inc.evd");
  EXPECT_EQ(IncludeRecord::Path(b), ".\\inc.evd");
  EXPECT_EQ(b.bytes[896], '.');
  // The path field has 128 bytes, 896 to 1023; a longer text is cut to 127 so that the last byte
  // stays 0.
  IncludeRecord::SetPath(b, std::string(300, 'a'));
  EXPECT_EQ(IncludeRecord::Path(b).size(), 127u);
  EXPECT_EQ(b.bytes[1023], 0);
  // A stored path that fills all 128 bytes is read without running off the block.
  std::memset(b.bytes + 896, 'x', 128);
  EXPECT_EQ(IncludeRecord::Path(b), std::string(128, 'x'));
}

TEST(DataBlocks, ParticleSlotsAndArrays) {
  EventDataBlock b;
  // Slots are 32-bit words, so a slot's byte offset is four times its index; slot 256 would begin
  // at 1024, just past the block, and is ignored.
  ParticleDataBlock::SetSlot(b, ParticleDataBlock::kEmitX, 24);
  EXPECT_EQ(b.I32(24), 24);
  ParticleDataBlock::SetSlot(b, 256, 1);
  EXPECT_EQ(ParticleDataBlock::Slot(b, 256), 0);
  EXPECT_FALSE(ParticleDataBlock::IsEditorSlot(0));
  EXPECT_TRUE(ParticleDataBlock::IsEditorSlot(148));
  EXPECT_FALSE(ParticleDataBlock::IsEditorSlot(84));
  ArrayDataBlock::Set(b, 255, -1.25f);
  EXPECT_EQ(b.F32(1020), -1.25f);
}

TEST(SceneFile, RowsAndValueText) {
  StageInfo title;
  title.scene = 0;
  title.code = kCodeGameTitle;
  title.SetText("ABCD");
  StageInfo full;
  full.scene = 1;
  full.code = kCodeBmp;
  full.SetText(std::string(200, 'p'));  // cut to 128, no terminator
  const Bytes bytes = SerializeSceneFile({title, full});
  ASSERT_EQ(bytes.size(), 4u + 2 * 136u);
  // The first word is the index of the last row, so two rows store 1, and -1 stands for no rows at
  // all.
  EXPECT_EQ(LoadI32(bytes.data()), 1);
  EXPECT_EQ(LoadI32(bytes.data() + 8), 10000);
  std::vector<StageInfo> rows;
  ASSERT_EQ(ParseSceneFile(bytes, rows), SceneFileError::kNone);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Text(), "ABCD");
  EXPECT_EQ(rows[1].Text(), std::string(128, 'p'));

  StageInfo cleared = full;
  cleared.SetText({});
  EXPECT_EQ(cleared.Text(), "");

  Bytes none(4);
  StoreI32(none.data(), -1);
  EXPECT_EQ(ParseSceneFile(none, rows), SceneFileError::kNone);
  EXPECT_TRUE(rows.empty());
  StoreI32(none.data(), -2);
  EXPECT_EQ(ParseSceneFile(none, rows), SceneFileError::kBadCount);
  EXPECT_EQ(ParseSceneFile(Bytes{1, 0}, rows), SceneFileError::kTooShort);

  Bytes promisesMore = bytes;
  // A last index of 5 means six rows, but the data holds two and 100 bytes of a third, less than
  // the 136 it needs. The two whole rows are kept along with the error.
  StoreI32(promisesMore.data(), 5);
  promisesMore.resize(promisesMore.size() + 100);  // a partial row
  EXPECT_EQ(ParseSceneFile(promisesMore, rows), SceneFileError::kTruncated);
  EXPECT_EQ(rows.size(), 2u);
}

TEST(SceneFile, NumbersReadLikeAtoi) {
  struct Case {
    std::string text;
    int32_t value;
  };
  // Leading spaces are skipped and reading stops at the first character that is no digit; values
  // beyond int32 are held at its limits. The 128 ones fill the field with no terminator, so
  // reading has to stop at the field's end.
  for (const auto& c : std::vector<Case>{{"640", 640}, {" -12x", -12}, {"", 0}, {"abc", 0},
                                         {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
                                         {std::string(128, '1'), INT32_MAX}}) {
    StageInfo s;
    s.SetText(c.text);
    EXPECT_EQ(s.Number(), c.value) << c.text;
  }
}

TEST(MapFileReader, ReadsHeaderCellsAndHitTable) {
  MapFile m;
  m.header = {3, 2, 16, 1, 8, 0, 20, 15};
  m.cells = {1, 2, 3, 4, 5, 6};
  m.hits[255] = {kChipHitSlopeFromBelow, -1, 2, 0.5f};
  const Bytes bytes = SerializeMapFile(m);
  // Header, six cells, the flag word and 256 hit records of 16 bytes; the flag is at 32 + 6 = 38.
  ASSERT_EQ(bytes.size(), 32u + 6u + 4u + 256u * 16u);
  EXPECT_EQ(bytes[32 + 5], 6);
  EXPECT_EQ(LoadI32(bytes.data() + 38), 1);
  MapFile back;
  ASSERT_EQ(ParseMapFile(bytes, back), MapFileError::kNone);
  EXPECT_TRUE(back.hasHitTable);
  EXPECT_EQ(back.Cell(2, 1), 6);
  // Column 3 is outside the width of 3. Without the check, index 0 * 3 + 3 would return the 4 that
  // begins the next row.
  EXPECT_EQ(back.Cell(3, 0), 0);
  EXPECT_EQ(back.hits[255], m.hits[255]);

  MapFile noTable;
  ASSERT_EQ(ParseMapFile(Bytes(bytes.begin(), bytes.begin() + 38), noTable), MapFileError::kNone);
  EXPECT_FALSE(noTable.hasHitTable);

  auto withSize = [&](int32_t w, int32_t h) {
    Bytes b = bytes;
    StoreI32(b.data(), w);
    StoreI32(b.data() + 4, h);
    return b;
  };
  MapFile out;
  EXPECT_EQ(ParseMapFile(withSize(-1, 2), out), MapFileError::kBadSize);
  // 65536 * 65536 is 2^32 and would wrap to 0 in 32 bits, yet it has to count as a bad size. 4096
  // * 4096 is an allowed size, but the file is too short for it.
  EXPECT_EQ(ParseMapFile(withSize(65536, 65536), out), MapFileError::kBadSize);
  EXPECT_EQ(ParseMapFile(withSize(4096, 4096), out), MapFileError::kTruncated);
  EXPECT_EQ(ParseMapFile(Bytes(10), out), MapFileError::kTooShort);
  // An empty map still writes a whole file.
  EXPECT_EQ(SerializeMapFile(MapFile{}).size(), 32u + 4u + 256u * 16u);
}

TEST(MapFileReader, EditorAndGameReadDamagedMapsTheirOwnWay) {
  MapFile m;
  m.header = {3, 2, 16, 1, 8, 0, 20, 15};
  m.cells = {1, 2, 3, 4, 5, 6};
  m.hits[0] = {kChipHitRect, 1, 1, 0.0f};
  m.hits[255] = {kChipHitRect, 2, 2, 0.0f};
  const Bytes bytes = SerializeMapFile(m);
  auto cut = [&](size_t n) { return Bytes(bytes.begin(), bytes.begin() + long(n)); };
  auto withSize = [&](int32_t w, int32_t h) {
    Bytes b = bytes;
    StoreI32(b.data(), w);
    StoreI32(b.data() + 4, h);
    return b;
  };
  Bytes flag7 = cut(42);
  StoreI32(flag7.data() + 38, 7);
  constexpr auto kNone = MapFileError::kNone;
  struct Case {
    const char* name;
    Bytes bytes;
    MapFileError editor, game;
    size_t gameCells;
    int32_t gameFlag;
    int editorHitRecords;
  };
  // The game accepts missing cells, where the editor reports kTruncated. A hit table cut after 16
  // + 3 bytes leaves the editor one whole record, while the game drops the table and reads the
  // flag as 0.
  const std::vector<Case> cases = {
      {"whole", bytes, kNone, kNone, 6, 1, 256},
      {"cells cut", cut(35), MapFileError::kTruncated, kNone, 6, 0, 0},
      {"ends after the cells", cut(38), kNone, kNone, 6, 0, 0},
      {"hit table cut after one record", cut(42 + 16 + 3), kNone, kNone, 6, 0, 1},
      {"flag other than 1", flag7, kNone, kNone, 6, 7, 0},
      // Without cells the flag is read from where the cells would begin.
      {"negative width", withSize(-3, 2), MapFileError::kBadSize, kNone, 0, 0x04030201, 0},
      {"zero height", withSize(3, 0), kNone, kNone, 0, 0x04030201, 0},
      {"side above the game's limit", withSize(70000, 1), MapFileError::kTruncated, MapFileError::kBadSize, 0, 0, 0},
  };
  for (const auto& c : cases) {
    MapFile editor, game;
    EXPECT_EQ(ParseMapFile(c.bytes, editor, MapReadMode::kEditor), c.editor) << c.name;
    EXPECT_EQ(editor.hitRecords, c.editorHitRecords) << c.name;
    ASSERT_EQ(ParseMapFile(c.bytes, game, MapReadMode::kGame), c.game) << c.name;
    EXPECT_EQ(game.header.width, LoadI32(c.bytes.data())) << c.name;
    if (c.game != kNone) continue;
    EXPECT_EQ(game.cells.size(), c.gameCells) << c.name;
    // Where no cells are read, the flag is the cell bytes 1, 2, 3, 4 taken as one little-endian
    // word.
    EXPECT_EQ(game.hitFlag, c.gameFlag) << c.name;
    // Only a flag of exactly 1 brings in the hit table; otherwise the entries stay at their
    // defaults.
    EXPECT_EQ(game.hits[255], c.gameFlag == 1 ? m.hits[255] : ChipHit{}) << c.name;
  }
  // Cells the file does not hold read as 0 in both.
  MapFile out;
  ParseMapFile(cut(35), out, MapReadMode::kEditor);
  EXPECT_EQ(out.cells, (Bytes{1, 2, 3, 0, 0, 0}));
}

TEST(PreviewPayloads, EventUpdateIsExactly1040Bytes) {
  PreviewEventUpdatePayload p;
  p.scene = 2;
  p.eventId = 7;
  p.status = velkIS_ACTIVE;
  p.kind = kKindCharacter;
  p.block.SetI32(1020, 5);
  const Bytes b = p.Encode();
  // Four 32-bit words come before the 1024-byte block, so block byte 1020 is at 1036. Decode takes
  // exactly this size and refuses one byte less or more.
  ASSERT_EQ(b.size(), 1040u);
  EXPECT_EQ(LoadI32(b.data() + 1036), 5);
  auto back = PreviewEventUpdatePayload::Decode(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->block, p.block);
  EXPECT_FALSE(PreviewEventUpdatePayload::Decode(Bytes(1039)));
  EXPECT_FALSE(PreviewEventUpdatePayload::Decode(Bytes(1041)));

  EXPECT_EQ(EncodeSceneJump(12), (Bytes{'1', '2', 0}));
  EXPECT_EQ(DecodeSceneJump(Bytes{'1', '2', 0}), 12);
  EXPECT_EQ(DecodeSceneJump(Bytes{'4', '2'}), 42);  // unterminated: stops at the data's end
  EXPECT_FALSE(DecodeSceneJump(Bytes{}));
  EXPECT_FALSE(DecodeSceneJump(Bytes{'x'}));
}

TEST(ReleaseForms, ReadersAcceptBothForms) {
  const Bytes text = {0x00, 0xFF, 0x41};
  // The release form puts 0xFF in front and inverts the bits of each byte: 00 becomes FF, FF
  // becomes 00, 41 becomes BE. Empty text is the marker alone.
  EXPECT_EQ(MakeReleaseText(text), (Bytes{0xFF, 0xFF, 0x00, 0xBE}));
  EXPECT_EQ(ReadMessageTextBytes(MakeReleaseText(text)), std::string("\0\xFF\x41", 3));
  EXPECT_EQ(ReadMessageTextBytes(Bytes{'h', 'i'}), "hi");
  EXPECT_EQ(MakeReleaseText({}), Bytes{0xFF});

  const Bytes png = {0x89, 'P', 'N', 'G'};
  // The release picture is one byte longer, and the reader gives back the original without it; a
  // plain picture keeps its size.
  EXPECT_EQ(MakeReleasePicture(png).size(), 5u);
  const Bytes release = MakeReleasePicture(png);
  auto plain = ReadPictureBytes(release);
  EXPECT_EQ(Bytes(plain.begin(), plain.end()), png);
  EXPECT_EQ(ReadPictureBytes(png).size(), 4u);

  Bytes wav = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E', 1};
  const Bytes q = MakeReleaseWav(wav);
  // The release form has a Q at byte 8, where WAVE begins in the plain form, and the check accepts
  // both. Data that ends before byte 8 gets the Q at its end.
  EXPECT_EQ(q[8], 'Q');
  EXPECT_TRUE(IsRiffWave(q));
  EXPECT_TRUE(IsRiffWave(wav));
  wav[8] = 'X';
  EXPECT_FALSE(IsRiffWave(wav));
  EXPECT_EQ(MakeReleaseWav(Bytes{1, 2, 3, 4}), (Bytes{1, 2, 3, 4, 'Q'}));
}

TEST(ReleaseForms, MessagesEndAtDoublePercent) {
  // Text after the last %% has no end mark and is dropped, and a single % is ordinary text. Two
  // marks in a row close an empty message.
  EXPECT_EQ(SplitMessages("a%%b%pc%%tail"), (std::vector<std::string>{"a", "b%pc"}));
  EXPECT_TRUE(SplitMessages("no end").empty());
  EXPECT_EQ(SplitMessages("%%%%"), (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace formats
