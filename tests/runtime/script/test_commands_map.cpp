// Map commands run through the interpreter: the view rectangle of a map layer and the cells.

#include <memory>
#include <string>

#include "commands_scene.h"
#include "host/core/sjis.h"
#include "runtime/state/scene_tables.h"

namespace {

using namespace cmdtest;

constexpr int32_t kActiveMap = 30, kSleepMap = 31, kKillMap = 38, kMapChange = 52, kGetMapCid = 128,
                  kLetMapCid = 129, kChgMapCid = 196, kGetMapInfo = 216, kMapXyChange = 299;
// The event that SetUp turns into a map layer. The refusal test uses event 7 as one that is not.
constexpr int32_t kMapEvent = 3;
// Raw field positions, passed to the ev accessors in the same way as the CR names.
constexpr int kCellW = 200, kCellH = 204, kDwType = 136;

// One map in MapTable, one map layer event showing it, and the own event whose position the view
// commands test.
class MapCommands : public CommandScene {
 protected:
  void SetUp() override {
    CommandScene::SetUp();
    MapTable.clear();
    // 4 x 3 cells of 16 pixels, 10 x 8 cells shown: the view is 160 x 128.
    auto m = std::make_unique<MapRecord>();
    m->width = 4;
    m->height = 3;
    // Cells run row by row and each holds its index plus 1, so a value that is read back tells
    // which cell it came from.
    m->cells = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    m->chipSize = 16;
    m->displayAcross = 10;
    m->displayDown = 8;
    // Becomes entry 0, the map number that MakeMapEvent assigns by default.
    MapTable.push_back(std::move(m));
    MakeMapEvent(kMapEvent);
    // The view starts at the layer's position: 100 to 260 across and 50 to 178 down. The own
    // event's size widens it on the left and top only, giving 100 - 32 = 68 and 50 - 16 = 34.
    ev::SetF32(kMapEvent, CR::cXnpos, 100);
    ev::SetF32(kMapEvent, CR::cYnpos, 50);
    ev::SetI32(kOwn, kCellW, 32);
    ev::SetI32(kOwn, kCellH, 16);
    ev::SetStatus(kOwn, ev::kActive);
  }
  void TearDown() override {
    MapTable.clear();
    CommandScene::TearDown();
  }
  // Kind 12 is what the map commands accept as a map layer; the map number is an index into
  // MapTable.
  static void MakeMapEvent(int32_t e, int32_t map = 0) {
    ev::SetKind(e, 12);
    ev::SetI32(e, CR::MapNumber, map);
  }
  static std::vector<uint8_t>& Cells() { return MapTable[0]->cells; }
  static void Place(float x, float y) {
    ev::SetF32(kOwn, CR::cXnpos, x);
    ev::SetF32(kOwn, CR::cYnpos, y);
  }
  // Moves two fields away from their reset values, so that WasReset can tell a reset event from
  // one merely left alone.
  static void Displace() {
    ev::SetF32(kOwn, CR::cXadd, 3);
    ev::SetI32(kOwn, CR::cScrCnt, 7);
  }
  static bool WasReset() { return ev::F32(kOwn, CR::cXadd) == 0 && ev::I32(kOwn, CR::cScrCnt) == 1; }
  void Answer(int32_t v) { ev::SetI32(kOwn, CR::cRetVal, v); }
};

}  // namespace

// The view is L 68 < x < R 260 and T 34 < y < B 178 for the own 32 x 16 event, margin 0.
TEST_F(MapCommands, ActiveMapWakesInsideAndAppliesTheLeaveActionOnlyWhileActive) {
  struct Case {
    const char* what;
    float x, y;
    int32_t status, margin, action, mask;
    int32_t wantStatus, wantAnswer;
    bool reset;
  } cases[] = {
      {"on the left edge: neither inside nor left", 68, 100, 400, 0, 1, 0, 400, 0, false},
      {"left by a little, kill", 67.5f, 100, 400, 0, 1, 0, 100, 0, false},
      {"left but asleep", 67.5f, 100, 300, 0, 1, 0, 300, 0, false},
      {"inside wakes a sleeper", 100, 100, 300, 0, 1, 0, 400, 1, false},
      {"margin widens the view", 60, 100, 300, 10, 1, 0, 400, 1, false},
      {"sleep", 300, 100, 400, 0, 2, 0, 300, 0, false},
      {"sleep and reset", 100, 20, 400, 0, 3, 0, 300, 0, true},
      {"unknown action changes nothing", 100, 200, 400, 0, 4, 0, 400, 0, false},
      {"no action", 100, 200, 400, 0, 0, 0, 400, 0, false},
      {"mask right only, event left", 20, 100, 400, 0, 1, 2, 400, 0, false},
      {"mask below, event below", 100, 179, 400, 0, 1, 4, 100, 0, false},
  };
  // Traced for 67.5: it lies left of 68, so action 1 kills (status 100), but only from status 400;
  // at 300 nothing happens. A margin of 10 moves the left edge to 58, so 60 is inside. Mask bits
  // name the sides that count, 0 meaning all four.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(c.x, c.y);
    Displace();
    ev::SetStatus(kOwn, c.status);
    // 77 is never expected, so each row proves that an answer was written, 0 included.
    Answer(77);
    RunLine({kActiveMap, kMapEvent, c.margin, c.action, c.mask});
    EXPECT_EQ(ev::Status(kOwn), c.wantStatus);
    EXPECT_EQ(RetVal(), c.wantAnswer);
    EXPECT_EQ(WasReset(), c.reset);
  }
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(MapCommands, SleepAndKillMapCountOnlyTheMaskedSides) {
  struct Case {
    const char* what;
    int32_t cmd;
    float x;
    int32_t reset, mask;
    int32_t wantStatus, wantAnswer;
  } cases[] = {
      {"right only, event left", kSleepMap, 20, 0, 2, 400, 0},
      {"all sides", kSleepMap, 20, 0, 0, 300, 1},
      {"inside", kSleepMap, 100, 1, 0, 400, 0},
      {"kill with reset", kKillMap, 20, 1, 8, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row before may have put the event to sleep or killed it, and these commands are tested
    // from the active state.
    ev::SetStatus(kOwn, ev::kActive);
    Place(c.x, 100);
    Displace();
    Answer(77);
    RunLine({c.cmd, kMapEvent, c.reset, 0, c.mask});
    EXPECT_EQ(ev::Status(kOwn), c.wantStatus);
    EXPECT_EQ(RetVal(), c.wantAnswer);
    // A reset needs both the request and an event outside on a masked side. The "inside" row asks
    // for one and must not get it.
    EXPECT_EQ(WasReset(), c.wantAnswer == 1 && c.reset != 0);
  }
}

TEST_F(MapCommands, ScreenRangeFlagShiftsTheViewByTheDrawOrigin) {
  // With the flag set, the view becomes 118 to 310 and 4 to 148. The point 80, 160 is then too far
  // left and too low.
  ev::SetI32(kMapEvent, CR::dDrawX1, 50);
  ev::SetI32(kMapEvent, CR::dDrawY1, -30);
  Place(80, 160);  // inside the plain view; left of and below the shifted one
  ev::SetStatus(kOwn, ev::kSleep);
  RunLine({kActiveMap, kMapEvent, 0, 1, 0});
  // The draw origin is already set but the flag is not, so the plain view still applies and the
  // sleeper wakes.
  EXPECT_EQ(RetVal(), 1);
  ev::SetI32(kMapEvent, kDwType, 1);
  RunLine({kActiveMap, kMapEvent, 0, 0, 0});
  EXPECT_EQ(RetVal(), 0);
  ev::SetStatus(kOwn, ev::kActive);
  // Mask 4 counts the lower side alone, so this isolates the vertical shift: 160 lies beyond 148
  // but within the plain 178.
  RunLine({kSleepMap, kMapEvent, 0, 0, 4});
  EXPECT_EQ(RetVal(), 1) << "below the shifted view";
}

TEST_F(MapCommands, EveryCommandRefusesAnEventThatIsNoMapLayer) {
  struct Case {
    const char* name;
    Line line;
  } cases[] = {
      {"active_map", {kActiveMap, 7}},
      {"sleep_map", {kSleepMap, 7}},
      {"kill_map", {kKillMap, 7}},
      {"map_change", {kMapChange, 7, I(0), 5}},
      {"get_mapcid", {kGetMapCid, I(0), 7, I(1), I(2)}},
      {"let_mapcid", {kLetMapCid, I(0), kMapEvent + 100000, I(1), I(2)}},
      {"chg_mapcid", {kChgMapCid, 0, I(0), I(1)}},  // 0: the own event, a character
      {"get_mapinfo", {kGetMapInfo, -1, I(0), I(1), I(2)}},
      {"map_xychange", {kMapXyChange, 7, I(0), 5}},
  };
  const std::vector<uint8_t> cells = Cells();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuitFlag = 0;
    Answer(77);
    // Left of the view, so a sleep or kill command that went on after the error would change the
    // status checked below.
    Place(20, 100);
    SetVar(I(0), 1);
    RunLine(c.line);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is Shift-JIS, while the literals compared with it are UTF-8.
    const std::string text = host::SjisToUtf8(boxes[0].textSjis);
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    EXPECT_NE(text.find("マップ描画イベントを指定してください。"), std::string::npos) << text;
    EXPECT_EQ(QuitFlag, 1);
    EXPECT_EQ(RetVal(), 77);
    EXPECT_EQ(ev::Status(kOwn), ev::kActive);
    EXPECT_EQ(Var(I(0)), 1.0f);
    EXPECT_EQ(Cells(), cells);
  }
  QuitFlag = 0;
}

TEST_F(MapCommands, MapNumberPastTheScenesMapsDoesNothing) {
  // The table holds a single map, so 1 is the first number past its end. Unlike a wrong event,
  // this brings up no message box and does not quit.
  ev::SetI32(kMapEvent, CR::MapNumber, 1);
  const std::vector<uint8_t> cells = Cells();
  SetVar(I(0), 2);
  SetVar(I(1), 3);
  SetVar(I(2), 99);
  Script({{kMapChange, kMapEvent, I(0), 9},
          {kLetMapCid, I(2), kMapEvent, I(0), I(1)},
          {kChgMapCid, kMapEvent, I(0), I(2)},
          {kMapXyChange, kMapEvent, I(0), 9},
          {kGetMapInfo, kMapEvent, I(3), I(4), I(5)}});
  Answer(77);
  Run();
  EXPECT_EQ(Cells(), cells);
  EXPECT_EQ(RetVal(), 77);
  EXPECT_EQ(Var(I(3)), 0.0f);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(MapCommands, GetMapCidReadsTheCellUnderAPosition) {
  struct Case {
    float x, y;
    bool found;
    int32_t index;
  } cases[] = {
      {-5, 0, true, 0},     // -15..-1 still fall into column 0
      {-16, 0, false, 0},   // a negative column
      {0, -16, false, 0},
      {63.9f, 47.9f, true, 11},
      {64, 0, false, 0},    // past the width
      {0, 48, false, 0},    // past the height
      {17, 33, true, 9},
  };
  // Positions are divided by the chip size and the fraction is dropped towards zero, so -5 / 16
  // gives column 0 and -16 / 16 gives -1. For 63.9, 47.9 the cell is column 3, row 2: 2 * 4 + 3 =
  // 11.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    SetVar(F(0), c.x);
    SetVar(F(1), c.y);
    SetVar(I(5), -1);
    Answer(77);
    RunLine({kGetMapCid, I(5), kMapEvent, F(0), F(1)});
    EXPECT_EQ(Var(I(5)), c.found ? c.index : -1);
    // The variable receives the cell's index and cRetVal its content. Outside the map both keep
    // their preset values.
    EXPECT_EQ(RetVal(), c.found ? Cells()[size_t(c.index)] : 77);
  }
}

TEST_F(MapCommands, CellWritesKeepTheLowEightBits) {
  SetVar(F(0), 300.7f);
  SetVar(F(1), 20);
  SetVar(F(2), 5);
  // Position 20, 5 is column 1, row 0. 300.7 becomes 300, and 300 - 256 = 44 is stored.
  RunLine({kLetMapCid, F(0), kMapEvent, F(1), F(2)});
  EXPECT_EQ(Cells()[1], 44);

  SetVar(I(0), 5);  // cell index
  RunLine({kMapChange, kMapEvent, I(0), 33, 0});
  EXPECT_EQ(Cells()[5], 33);
  SetVar(I(1), -1);
  // The variable replaces the 33 in a3, and the low eight bits of -1 are 255.
  RunLine({kMapChange, kMapEvent, I(0), 33, I(1)});
  EXPECT_EQ(Cells()[5], 255);
  const std::vector<uint8_t> cells = Cells();
  // 12 is the first index past the twelve cells.
  for (int32_t index : {-1, 12, 1000000}) {
    SetVar(I(0), float(index));
    RunLine({kMapChange, kMapEvent, I(0), 9, 0});
  }
  EXPECT_EQ(Cells(), cells) << "indices outside the map write nothing";
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(MapCommands, MapXyChangeReadsThenWritesOnlyANonNegativeChip) {
  SetVar(I(0), 2);  // column
  SetVar(I(1), 1);  // row: the slot after the column's
  // Column 2, row 1 is cell 1 * 4 + 2 = 6, which holds 7. A chip of -1 makes this a pure read.
  RunLine({kMapXyChange, kMapEvent, I(0), -1, 0});
  EXPECT_EQ(RetVal(), 7);
  EXPECT_EQ(Cells()[6], 7);
  RunLine({kMapXyChange, kMapEvent, I(0), 40, 0});
  EXPECT_EQ(RetVal(), 7);
  EXPECT_EQ(Cells()[6], 40);
  SetVar(I(9), 258);
  // The answer is the content before the write, here the 40 from the previous command. The
  // variable's 258 wins over a3 and is stored as 2.
  RunLine({kMapXyChange, kMapEvent, I(0), 40, I(9)});
  EXPECT_EQ(RetVal(), 40);
  EXPECT_EQ(Cells()[6], 2);

  const std::vector<uint8_t> cells = Cells();
  // Column and row have to be checked separately: 4, 0 would give index 4, a valid cell at the
  // start of the next row.
  for (auto [c, r] : {std::pair{4, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
    SetVar(I(0), float(c));
    SetVar(I(1), float(r));
    Answer(77);
    RunLine({kMapXyChange, kMapEvent, I(0), 1, 0});
    EXPECT_EQ(RetVal(), 77) << c << "," << r;
  }
  EXPECT_EQ(Cells(), cells);
}

TEST_F(MapCommands, ChgMapCidReplacesEveryMatchOnTheOwnMap) {
  Cells() = {1, 2, 1, 4, 1, 6, 7, 8, 9, 10, 11, 1};
  MakeMapEvent(kOwn);  // the map layer runs the script itself: 0 names it
  SetVar(I(0), 1);
  SetVar(I(1), 259);   // stored as 3
  RunLine({kChgMapCid, 0, I(0), I(1)});
  EXPECT_EQ(Cells(), (std::vector<uint8_t>{3, 2, 3, 4, 3, 6, 7, 8, 9, 10, 11, 3}));
  SetVar(I(0), 259);   // the whole number is compared: it matches no cell
  // The low byte of 259 is 3, which four cells hold by now. Comparing bytes would turn them into
  // 0.
  SetVar(I(1), 0);
  RunLine({kChgMapCid, kMapEvent, I(0), I(1)});
  EXPECT_EQ(Cells(), (std::vector<uint8_t>{3, 2, 3, 4, 3, 6, 7, 8, 9, 10, 11, 3}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MapCommands, GetMapInfoSkipsSlotZero) {
  SetVar(I(0), -1);
  SetVar(I(1), -1);
  // a2 receives the width, a3 the height and a4 the chip size. A 0 skips that value without
  // shifting the ones after it.
  RunLine({kGetMapInfo, kMapEvent, I(0), 0, I(1)});
  EXPECT_EQ(Var(I(0)), 4.0f);
  EXPECT_EQ(Var(I(1)), 16.0f);
  RunLine({kGetMapInfo, kMapEvent, I(0), I(1), 0});
  EXPECT_EQ(Var(I(1)), 3.0f);
}
