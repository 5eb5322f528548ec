// Scene data readers: packed event files with includes, maps, message texts
// and the scene list.
#include <gtest/gtest.h>

#include "formats/packed_event.h"
#include "runcore_helpers.h"
#include "runtime/core/scene_readers.h"
#include "tests/support/fixtures.h"

using namespace runcore;
using velktest::Bytes;

namespace {

// Feeds written files and hand-built bytes to the scene data readers and checks the runtime state
// they leave. The decoding and parsing functions are tested directly on byte vectors, where a
// refusal is just a return value. The loading functions work on files in a game folder, and there
// a failure also sets QuitFlag and may show message boxes, which TakeBoxes returns as UTF-8 for
// comparison with the texts below. Includes take two steps in a fixed order: LoadPackedEventFile
// puts the records in place, then ResolveIncludeEvents replaces the include records among them.
const char* kEventMsg = "イベントデータファイルが開けませんでした。\nアプリケーションを終了します。";
// For a failed include this is the second box; the first one shows the path of the include file.
const char* kIncludeMsg = "イベントデータファイルが開けませんでした。(インクルードイベント)\nアプリケーションを終了します。";

class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRuntime(); }
  void TearDown() override { ResetRuntime(); }
  velktest::GameFolder game;
};

// Gives the four bytes lowest first, as the file headers store them: 0x01020304 becomes 04 03 02
// 01, and -1 becomes four FF bytes.
Bytes Le32(int32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// The areas of 1, 1 and 2 events give 4 records, and the first character ID is 1 + 1 = 2. Record
// 4, one past the last event, is the zeroed scratch record; record 5 is already out of range and
// gives null.
TEST_F(ReadersTest, PackedFileLoadsHeaderRecordsScratchAndViewport) {
  velktest::EventFileBuilder b(1, 1, 2);
  velktest::CharSpec desc;
  desc.x = 7;
  desc.y = 9;
  b.Set(2, velktest::CharacterEvent(desc));
  b.Trailer().right = 320;
  b.Trailer().colorKeyMode = 2;
  b.Trailer().g = 0x80;
  velktest::ScopedChdir cd(game.path());
  const std::string path = game.WriteEvents("s1", b);
  ASSERT_TRUE(LoadPackedEventFile(path));
  EXPECT_EQ(EventCount, 4);
  EXPECT_EQ(SceneEventHeader.firstChar, 2);
  EXPECT_EQ(SceneEventHeader.charSize, 2);
  EXPECT_EQ(ev::Status(2), ev::kActive);
  EXPECT_EQ(ev::I32(2, CR::cInitX), 7);
  EXPECT_EQ(SceneViewport.right, 320);
  EXPECT_EQ(SceneViewport.keyMode, 2);
  EXPECT_EQ(SceneViewport.g, 0x80);
  // The scratch record exists and is zero.
  const uint8_t* scratch = ev::Record(4);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(std::count(scratch, scratch + kEventRecordSize, 0), kEventRecordSize);
  EXPECT_EQ(ev::Record(5), nullptr);
  EXPECT_EQ(QuitFlag, 0);
}

// There are two ways to be short: a stream that decodes fully but is one record too small for the
// event count in its header, and a stream that ends before its stated length is reached. Both give
// kBad. Through LoadPackedEventFile the same fault leaves EventArray null, sets QuitFlag and shows
// one box.
TEST_F(ReadersTest, PackedFileRefusedWhenItsDecodedStreamIsShort) {
  velktest::EventFileBuilder b(0, 0, 3);
  const Bytes evt = b.Evt();
  // Exactly the event file plus the end byte decodes.
  DecodedEventFile out;
  EXPECT_EQ(DecodePackedEventFile(formats::PackEventBytes(evt), out), PackedResult::kOk);
  // Last record cut off, L rebuilt to match: too short for N.
  const Bytes cut(evt.begin(), evt.end() - kEventRecordSize);
  EXPECT_EQ(DecodePackedEventFile(formats::PackEventBytes(cut), out), PackedResult::kBad);
  // L kept, stream cut: the stream does not hold the file.
  Bytes packed = formats::PackEventBytes(evt);
  packed.resize(packed.size() / 2);
  EXPECT_EQ(DecodePackedEventFile(packed, out), PackedResult::kBad);

  velktest::ScopedChdir cd(game.path());
  game.WriteBytes("cut.evd", formats::PackEventBytes(cut));
  EXPECT_FALSE(LoadPackedEventFile(".\\cut.evd"));
  EXPECT_EQ(EventArray, nullptr);
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kEventMsg});
}

// A count of zero is a valid file, not a failure: the viewport is still taken from the trailer,
// and the scratch record sits at index 0.
TEST_F(ReadersTest, FileOfNoEventsLoadsAsASceneWithNone) {
  velktest::EventFileBuilder b(0, 0, 0);
  b.Trailer().right = 200;
  velktest::ScopedChdir cd(game.path());
  ASSERT_TRUE(LoadPackedEventFile(game.WriteEvents("empty", b)));
  EXPECT_EQ(EventCount, 0);
  EXPECT_EQ(SceneEventHeader.count, 0);
  EXPECT_EQ(SceneViewport.right, 200);
  // Only the zeroed scratch record.
  ASSERT_NE(ev::Record(0), nullptr);
  EXPECT_EQ(ev::Kind(0), 0);
  EXPECT_EQ(ev::Record(1), nullptr);
  EXPECT_EQ(QuitFlag, 0);
  EXPECT_TRUE(TakeBoxes().empty());
}

// The last three cases each break one rule and keep the others. The negative area still adds up
// (-1 + 1 + 4 = 4) and has a matching first ID of 0, so just its sign is wrong. In the last case
// the areas add up to 4, but the first ID is 3 instead of 1 + 1 = 2.
TEST_F(ReadersTest, PackedHeaderMustBeConsistent) {
  struct Case {
    const char* what;
    int32_t n, d, a, c, f;
  } cases[] = {
      {"negative count", -1, 0, 0, 0, 0},
      {"too many events", 32768, 0, 0, 32768, 0},
      {"areas do not add up", 4, 1, 1, 1, 2},
      {"negative area", 4, -1, 1, 4, 0},
      {"first character id off", 4, 1, 1, 2, 3},
  };
  for (const Case& k : cases) {
    Bytes evt;
    // The header is six numbers, with the character count written a second time at the end.
    for (int32_t v : {k.n, k.d, k.a, k.c, k.f, k.c}) {
      Bytes b = Le32(v);
      evt.insert(evt.end(), b.begin(), b.end());
    }
    // The cases with 4 events get all 4 records, so their refusal cannot come from a short file.
    // The two extreme counts get a single record instead of a body of that size.
    const int32_t recs = k.n > 0 && k.n <= 8 ? k.n : 1;
    evt.resize(evt.size() + static_cast<size_t>(recs) * kEventRecordSize + formats::EventFileTrailer::kSize, 0);
    DecodedEventFile out;
    EXPECT_EQ(DecodePackedEventFile(formats::PackEventBytes(evt), out), PackedResult::kBad) << k.what;
  }
  DecodedEventFile out;
  // A length just above the limit is refused from the four length bytes alone; the two-byte input
  // below is too short to hold even those.
  const Bytes hugeL = Le32(static_cast<int32_t>(formats::kMaxPackedLength + 1));
  EXPECT_EQ(DecodePackedEventFile(hugeL, out), PackedResult::kBad);
  EXPECT_EQ(DecodePackedEventFile(Bytes{1, 2}, out), PackedResult::kBad);
}

// A scene of 12 events with an include at ID 10 naming a source of 4.
class IncludeTest : public ReadersTest {
 protected:
  // Source event i holds the value 100 + i, so a copied record shows where it came from. The
  // include sits at ID 10 of a scene with IDs 0 to 11, which leaves room for two records.
  void Load(int32_t first, int32_t count) {
    velktest::EventFileBuilder src(0, 4, 0);
    for (int i = 0; i < 4; ++i) src.Set(i, velktest::ArrayEvent({float(100 + i)}));
    velktest::EventFileBuilder scene(0, 12, 0);
    scene.Set(10, velktest::IncludeEvent(first, count, ".\\src.evd"));
    cd_ = std::make_unique<velktest::ScopedChdir>(game.path());
    game.WriteEvents("src", src);
    ASSERT_TRUE(LoadPackedEventFile(game.WriteEvents("scene", scene)));
    ResolveIncludeEvents();
  }
  std::unique_ptr<velktest::ScopedChdir> cd_;
};

// Three records from ID 10 would reach ID 12, one past the end. The range is checked before
// copying, so even the two that would fit are not written.
TEST_F(IncludeTest, RangeBeyondTheSceneIsRefusedWithThePathFirst) {
  Load(0, 3);
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{".\\src.evd", kIncludeMsg}));
  EXPECT_EQ(ev::Kind(10), ev::kInclude);  // nothing of it copied
}

// The first copied record replaces the include itself, so source events 0 and 1 land at IDs 10 and
// 11.
TEST_F(IncludeTest, RangeInsideCopiesWholeRecords) {
  Load(0, 2);
  EXPECT_EQ(QuitFlag, 0);
  EXPECT_EQ(ev::Kind(10), ev::kArray);
  EXPECT_EQ(ArrayValue(10, 0), 100.0f);
  EXPECT_EQ(ArrayValue(11, 0), 101.0f);
}

// Two records fit the scene here, but the source ends at event 3 and the range asks for 3 and 4.
TEST_F(IncludeTest, RangeOutsideTheSourceIsRefused) {
  Load(3, 2);
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(TakeBoxes().size(), 2u);
}

// The pass over the scene moves forward by ID and does not look at a place twice. The include at
// ID 1 copies two further includes to IDs 1 and 2; the one at 1 stays an include, while the one at
// 2 is reached next and becomes the leaf array.
TEST_F(ReadersTest, IncludesInsideCopiedRangesResolveExceptAtTheirOwnPlace) {
  velktest::ScopedChdir cd(game.path());
  velktest::EventFileBuilder leaf(0, 1, 0);
  leaf.Set(0, velktest::ArrayEvent({42.0f}));
  game.WriteEvents("leaf", leaf);
  velktest::EventFileBuilder mid(0, 3, 0);
  mid.Set(0, velktest::IncludeEvent(0, 1, ".\\leaf.evd"));  // lands on the include's own place
  mid.Set(1, velktest::IncludeEvent(0, 1, ".\\leaf.evd"));  // lands one further on
  game.WriteEvents("mid", mid);
  velktest::EventFileBuilder scene(0, 4, 0);
  scene.Set(1, velktest::IncludeEvent(0, 2, ".\\mid.evd"));
  ASSERT_TRUE(LoadPackedEventFile(game.WriteEvents("scene", scene)));
  ResolveIncludeEvents();
  EXPECT_EQ(QuitFlag, 0);
  EXPECT_EQ(ev::Kind(1), ev::kInclude);  // copied to i: not examined again
  EXPECT_EQ(ev::Kind(2), ev::kArray);    // copied to i + 1: resolved in turn
  EXPECT_EQ(ArrayValue(2, 0), 42.0f);
}

// The name takes up all 128 bytes of the path field, so the reader must stop at the field's size.
// Reading on to a zero byte would append bytes of the next record, and the file would not be
// found.
TEST_F(ReadersTest, IncludePathFillingAllItsBytesHasNoTerminator) {
  velktest::ScopedChdir cd(game.path());
  const std::string name(128, 'p');
  velktest::EventFileBuilder src(0, 1, 0);
  src.Set(0, velktest::ArrayEvent({5.0f}));
  game.WriteBytes(name, src.Evd());
  velktest::EventFileBuilder scene(0, 2, 0);
  formats::EventRecord inc = velktest::IncludeEvent(0, 1, "x");
  std::memcpy(inc.block.bytes + formats::IncludeRecord::kPathOffset, name.data(), 128);
  inc.block.bytes[0] = 0;
  scene.Set(0, inc);
  scene.At(1) = velktest::ArrayEvent({1.0f});
  // The byte after the path is the next record's status: a non-zero byte there.
  ASSERT_TRUE(LoadPackedEventFile(game.WriteEvents("scene", scene)));
  ResolveIncludeEvents();
  EXPECT_EQ(QuitFlag, 0) << (TakeBoxes().empty() ? "" : "box shown");
  EXPECT_EQ(ArrayValue(0, 0), 5.0f);
}

// The layout is 32 header bytes, 3 x 2 = 6 cells, a 4-byte flag and the hit table. `r` is reused
// from one parse to the next, so the checks for 0 also show that old hits and cells are cleared.
// When the table is incomplete, the flag falls back to 0 as well.
TEST_F(ReadersTest, MapFileEdges) {
  formats::MapFile m = velktest::MakeMap(3, 2, 7);
  const Bytes full = formats::SerializeMapFile(m);
  MapRecord r;
  ASSERT_TRUE(ParseMapRecord(full, r));
  EXPECT_EQ(r.width, 3);
  EXPECT_EQ(r.cells, std::vector<uint8_t>(6, 7));
  EXPECT_EQ(r.hitFlag, 1);
  EXPECT_EQ(r.hits[1].type, m.hits[1].type);

  struct Case {
    const char* what;
    size_t keep;
    int32_t flag;
    size_t cellsNonZero;
  } cases[] = {
      {"ends right after the cells", 32 + 6, 0, 6},
      {"flag 1 with a short hit table", 32 + 6 + 4 + 100, 0, 6},
      {"cells cut short: the rest are 0", 32 + 4, 0, 4},
  };
  for (const Case& k : cases) {
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(k.keep));
    ASSERT_TRUE(ParseMapRecord(cut, r)) << k.what;
    EXPECT_EQ(r.hitFlag, k.flag) << k.what;
    EXPECT_EQ(r.hits[1].type, 0) << k.what;
    EXPECT_EQ(static_cast<size_t>(std::count(r.cells.begin(), r.cells.end(), 7)), k.cellsNonZero) << k.what;
  }
  // A flag other than 1 is kept as read with the table zero.
  Bytes odd = full;
  odd[32 + 6] = 2;
  ASSERT_TRUE(ParseMapRecord(odd, r));
  EXPECT_EQ(r.hitFlag, 2);
  EXPECT_EQ(r.hits[1].type, 0);
  // Dimensions no map can have are refused before allocating.
  Bytes huge = full;
  // The first dimension becomes 0x7FFFFFFF, the largest positive 32-bit value. The 10 bytes tried
  // next do not even fill the header.
  huge[0] = 0xFF, huge[1] = 0xFF, huge[2] = 0xFF, huge[3] = 0x7F;
  EXPECT_FALSE(ParseMapRecord(huge, r));
  EXPECT_FALSE(ParseMapRecord(Bytes(10, 0), r));
}

// The caller gets a usable record of width 0 with one cell instead of null; the failure is
// reported through QuitFlag and the box.
TEST_F(ReadersTest, MissingMapGivesAnEmptyRecordAndQuits) {
  velktest::ScopedChdir cd(game.path());
  auto rec = LoadMapRecord(".\\nope.map");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->width, 0);
  EXPECT_EQ(rec->cells.size(), 1u);
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"マップファイルが開けませんでした。\nアプリケーションを終了します。"});
}

// A text counts only once "%%" closes it, so the C in "A%%B%%C" is dropped. Pairs are matched from
// the left: "%%%" is one empty text with a stray % left over, and "%%%%" is two empty texts. A
// single % is ordinary text.
TEST_F(ReadersTest, MessageTextSeparators) {
  auto split = [](const std::string& s) { return SplitMessageText(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size())); };
  using V = std::vector<std::string>;
  EXPECT_EQ(split("A%%B%%C"), (V{"A", "B"}));
  EXPECT_EQ(split("%%%"), (V{""}));
  EXPECT_EQ(split("%%%%"), (V{"", ""}));
  EXPECT_EQ(split("no separator"), V{});
  EXPECT_EQ(split(""), V{});
  EXPECT_EQ(split("50% off%%"), (V{"50% off"}));
  // Release form: a marker byte, then every byte complemented.
  std::string rel = "\xFF";
  // 'A' (0x41) is stored as 0xBE, and the separators are complemented too, so decoding has to come
  // before splitting.
  for (char c : std::string("A%%B%%C")) rel.push_back(static_cast<char>(~c));
  EXPECT_EQ(split(rel), (V{"A", "B"}));
}

// The bytes 82 A0 are one Shift-JIS character and stay as they are in MessageTable, with no
// conversion to UTF-8. A missing file does not leave the earlier texts in place: the table is
// emptied and QuitFlag is set.
TEST_F(ReadersTest, MessageTextFileFromTheFolder) {
  velktest::ScopedChdir cd(game.path());
  const std::string path = game.WriteMessages("m.txt", {"\x82\xA0", "two"}, true);
  ReadTextFile(path);
  EXPECT_EQ(MessageTable, (std::vector<std::string>{"\x82\xA0", "two"}));
  ReadTextFile(".\\missing.txt");
  EXPECT_TRUE(MessageTable.empty());
  EXPECT_EQ(QuitFlag, 1);
}

// A list cut inside a row is accepted without that row and without setting QuitFlag. sceneRowsLast
// is an index, so with rows - 1 entries left it is rows - 2. A missing file, in contrast, empties
// the list and sets QuitFlag.
TEST_F(ReadersTest, SceneListKeepsOnlyRowsTheFileHolds) {
  game.Settings("T");
  game.Row(1, formats::kCodePackedEvents, ".\\a.evd");
  game.WriteSceneFile();
  Bytes file = velktest::ReadFile(game.Path("scene.scn"));
  ReadSceneList(game.Path("scene.scn"));
  const size_t rows = SceneRows.size();
  ASSERT_GE(rows, 2u);
  EXPECT_EQ(SceneRows.back().Text(), ".\\a.evd");
  // Drop half of the last row: the complete rows stay.
  file.resize(file.size() - 60);
  velktest::WriteFile(game.Path("cut.scn"), file);
  ReadSceneList(game.Path("cut.scn"));
  EXPECT_EQ(SceneRows.size(), rows - 1);
  EXPECT_EQ(sceneRowsLast, static_cast<int32_t>(rows) - 2);
  EXPECT_EQ(QuitFlag, 0);
  ReadSceneList(game.Path("none.scn"));
  EXPECT_TRUE(SceneRows.empty());
  EXPECT_EQ(QuitFlag, 1);
}

}  // namespace
