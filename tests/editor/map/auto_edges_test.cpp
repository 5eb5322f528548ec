/*
 * Checks how edge pieces are chosen and drawn around one chip. A table of what each piece of the
 * block depicts serves as the reference for FutidoriPiece over all 256 neighbour masks, in simple
 * and detailed mode. The map tests then click on a map, or call PutFutidoriChips directly, and
 * read back the cells: a cell's piece follows from which of its eight neighbours hold the chip,
 * and its number is the block's first chip plus the column plus 16 times the row.
 */
#include "editor/map/auto_edges.h"

#include <gtest/gtest.h>

#include <map>

#include "map_test_support.h"

namespace {

using editor::map::BlockPiece;
using editor::map::FutidoriPiece;
namespace m = editor::map;

constexpr uint8_t U = m::kNbUp, D = m::kNbDown, L = m::kNbLeft, R = m::kNbRight;
constexpr uint8_t UL = m::kNbUpLeft, UR = m::kNbUpRight, DL = m::kNbDownLeft, DR = m::kNbDownRight;
constexpr uint8_t kSides = U | D | L | R, kCorners = UL | UR | DL | DR;

// What a sheet author draws in each piece of the block: the sides that hold
// the chip (exactly), the corners that must and must not hold it; "only"
// pieces have no side and exactly the listed corners.
struct PieceRule {
  uint8_t sides, plus, minus;
  // When set, the corners must equal `plus` and `minus` is not looked at. Otherwise unlisted
  // corners are free: D | R with DR held fits piece (3, 0), but with UL held as well it fits (6,
  // 0).
  bool only;
};
// Keyed by column, then row. Rows 0 to 2 hold 24 pieces and rows 3 to 5 another 22, which gives
// the totals the mask test must reach: 24 in simple mode, 46 in detailed.
const std::map<std::pair<int, int>, PieceRule>& Layout() {
  static const std::map<std::pair<int, int>, PieceRule> k = {
      {{0, 0}, {0, DR, 0, true}},         {{1, 0}, {D, 0, 0, false}},
      {{2, 0}, {0, DL, 0, true}},         {{3, 0}, {D | R, 0, UL, false}},
      {{4, 0}, {D | L | R, 0, 0, false}}, {{5, 0}, {D | L, 0, UR, false}},
      {{6, 0}, {D | R, UL, 0, false}},    {{7, 0}, {D | L, UR, 0, false}},
      {{0, 1}, {R, 0, 0, false}},         {{1, 1}, {kSides, 0, 0, false}},
      {{2, 1}, {L, 0, 0, false}},         {{3, 1}, {U | D | R, 0, 0, false}},
      {{4, 1}, {0, kCorners, 0, true}},   {{5, 1}, {U | D | L, 0, 0, false}},
      {{6, 1}, {U | D, 0, 0, false}},     {{7, 1}, {L | R, 0, 0, false}},
      {{0, 2}, {0, UR, 0, true}},         {{1, 2}, {U, 0, 0, false}},
      {{2, 2}, {0, UL, 0, true}},         {{3, 2}, {U | R, 0, DL, false}},
      {{4, 2}, {U | L | R, 0, 0, false}}, {{5, 2}, {U | L, 0, DR, false}},
      {{6, 2}, {U | R, DL, 0, false}},    {{7, 2}, {U | L, DR, 0, false}},
      {{0, 3}, {L, DR, UR, false}},       {{1, 3}, {R, DL, UL, false}},
      {{2, 3}, {U, DR, DL, false}},       {{3, 3}, {U, DL | DR, 0, false}},
      {{4, 3}, {U, DL, DR, false}},       {{5, 3}, {0, UL | DR, 0, true}},
      {{6, 3}, {0, UR | DL | DR, 0, true}}, {{7, 3}, {0, UL | DL | DR, 0, true}},
      {{0, 4}, {L, UR | DR, 0, false}},   {{1, 4}, {R, UL | DL, 0, false}},
      {{2, 4}, {D, UR, UL, false}},       {{3, 4}, {D, UL | UR, 0, false}},
      {{4, 4}, {D, UL, UR, false}},       {{5, 4}, {0, UR | DL, 0, true}},
      {{6, 4}, {0, UL | UR | DR, 0, true}}, {{7, 4}, {0, UL | UR | DL, 0, true}},
      {{0, 5}, {L, UR, DR, false}},       {{1, 5}, {R, UL, DL, false}},
      {{2, 5}, {0, UL | UR, 0, true}},    {{3, 5}, {0, DL | DR, 0, true}},
      {{4, 5}, {0, UR | DR, 0, true}},    {{5, 5}, {0, UL | DL, 0, true}},
  };
  return k;
}

// In detailed mode the single-side pieces keep only the corners no piece of
// rows 3-5 takes.
uint8_t DetailedSingleSideForbidden(std::pair<int, int> p) {
  // These are the corners away from the held side. D with UR, for example, fits (1, 0) in simple
  // mode, but in detailed mode it belongs to (2, 4), D with UL to (4, 4), and D with both to (3,
  // 4).
  if (p == std::pair{1, 0}) return UL | UR;
  if (p == std::pair{0, 1}) return UL | DL;
  if (p == std::pair{2, 1}) return UR | DR;
  if (p == std::pair{1, 2}) return DL | DR;
  return 0;
}

TEST(FutidoriTable, EveryMaskGetsThePieceDrawnForIt) {
  for (bool detailed : {false, true}) {
    std::set<std::pair<int, int>> reached;
    for (int mask = 0; mask < 256; ++mask) {
      SCOPED_TRACE(testing::Message() << "mask " << mask << (detailed ? " detailed" : " simple"));
      const uint8_t sides = mask & kSides, corners = mask & kCorners;
      const auto piece = FutidoriPiece(uint8_t(mask), detailed);
      if (!piece) {
        // A missing piece is right only when no side holds the chip. Simple mode draws a single
        // corner or all four but has nothing for two or three; detailed mode leaves just the empty
        // mask without a piece.
        const int n = __builtin_popcount(corners);
        EXPECT_EQ(sides, 0);
        EXPECT_TRUE(n == 0 || (!detailed && (n == 2 || n == 3)));
        continue;
      }
      const std::pair<int, int> at{piece->column, piece->row};
      reached.insert(at);
      ASSERT_TRUE(Layout().count(at));
      if (!detailed) {
        EXPECT_LT(piece->row, 3);
      }
      const auto& rule = Layout().at(at);
      EXPECT_EQ(sides, rule.sides);
      if (rule.only) {
        EXPECT_EQ(corners, rule.plus);
      } else {
        EXPECT_EQ(corners & rule.plus, rule.plus);
        EXPECT_EQ(corners & rule.minus, 0);
        if (detailed) {
          EXPECT_EQ(corners & DetailedSingleSideForbidden(at), 0);
        }
      }
    }
    EXPECT_EQ(reached.size(), detailed ? 46u : 24u);
  }
}

class FutidoriMapTest : public edmaptest::MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    tools.futidori = true;
    tools.pen.firstChip = K;
    tools.pen.futidoriId = kBlock;
  }
  // Chip number of block piece (c, r) with 16 chips per sheet row.
  static int Piece(int c, int r) { return kBlock + c + r * 16; }
  // Piece (2, 1) is 32 + 2 + 16 = 50, and the last one, (5, 5), is 117, so the block stays below
  // 256 unless a test moves futidoriId.
  static constexpr int K = 1, kBlock = 32;
};

TEST_F(FutidoriMapTest, LoneChipIsFramedInEitherMode) {
  for (int proc : {0, 1}) {
    NewMap(12, 5);
    tools.pen.futidoriProc = proc;
    Click(edmaptest::kLeft, 5, 2);
    // Each neighbour sees the chip in one direction, so its mask has a single bit and both modes
    // agree: (4, 1) has it down right and gets piece (0, 0).
    const std::map<edmaptest::Cell, int> want = {
        {{4, 1}, Piece(0, 0)}, {{5, 1}, Piece(1, 0)}, {{6, 1}, Piece(2, 0)},
        {{4, 2}, Piece(0, 1)}, {{5, 2}, K},           {{6, 2}, Piece(2, 1)},
        {{4, 3}, Piece(0, 2)}, {{5, 3}, Piece(1, 2)}, {{6, 3}, Piece(2, 2)}};
    EXPECT_EQ(Used().size(), want.size());
    for (const auto& [cell, chip] : want) EXPECT_EQ(At(cell.first, cell.second), chip);
  }
}

TEST_F(FutidoriMapTest, FrameIsCutAtTheMapCorner) {
  Click(edmaptest::kLeft, 0, 0);
  EXPECT_EQ(Used(), (std::set<edmaptest::Cell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(At(1, 0), Piece(2, 1));
  EXPECT_EQ(At(0, 1), Piece(1, 2));
  EXPECT_EQ(At(1, 1), Piece(2, 2));
}

TEST_F(FutidoriMapTest, ErasingALoneChipClearsItsFrame) {
  Click(edmaptest::kLeft, 5, 2);
  Click(edmaptest::kMiddle, 5, 2);
  EXPECT_TRUE(Used().empty());
}

TEST_F(FutidoriMapTest, ErasingAtARegionsEdgeLeavesTheEdgePiece) {
  for (int y = 1; y <= 3; ++y)
    for (int x = 3; x <= 5; ++x) Put(x, y, K);
  Click(edmaptest::kMiddle, 5, 2);
  EXPECT_EQ(At(5, 2), Piece(5, 1));  // up, down and left hold K
}

TEST_F(FutidoriMapTest, DiagonalPairDependsOnTheMode) {
  for (auto [proc, want] : {std::pair{0, 0}, std::pair{1, Piece(5, 3)}}) {
    NewMap(12, 5);
    tools.pen.futidoriProc = proc;
    Put(4, 1, K);
    Put(6, 3, K);
    m::FutidoriSettings f{true, K, kBlock, proc};
    // The call is for (4, 1) alone; (5, 2) lies next to it and sees chips up left and down right.
    // Two corners have no piece in simple mode, while detailed mode has (5, 3).
    m::PutFutidoriChips(S(), f, 4, 1);
    EXPECT_EQ(At(5, 2), want) << "proc " << proc;
  }
}

TEST_F(FutidoriMapTest, OtherChipsInTheAreaAreOverwritten) {
  Put(4, 1, 7);
  Put(6, 3, 200);
  Click(edmaptest::kLeft, 5, 2);
  EXPECT_EQ(At(4, 1), Piece(0, 0));
  EXPECT_EQ(At(6, 3), Piece(2, 2));
}

TEST_F(FutidoriMapTest, PiecesPastChip255KeepTheCell) {
  tools.pen.futidoriId = 250;
  // 266 cut to eight bits would be 10, so a 9 still standing here shows that the write was
  // skipped.
  Put(4, 2, 9);
  Click(edmaptest::kLeft, 5, 2);
  EXPECT_EQ(At(4, 1), 250);
  EXPECT_EQ(At(6, 1), 252);
  EXPECT_EQ(At(4, 2), 9);   // piece (0, 1) would be 266
  EXPECT_EQ(At(6, 3), 0);   // piece (2, 2) would be 284
}

TEST_F(FutidoriMapTest, NothingHappensUnticked) {
  tools.futidori = false;
  Click(edmaptest::kLeft, 5, 2);
  EXPECT_EQ(Used(), (std::set<edmaptest::Cell>{{5, 2}}));
}

TEST_F(FutidoriMapTest, PickedEmptyChipDrawsZeroAndDecoratesNothing) {
  Put(3, 3, 44);
  Down(edmaptest::kRight, 5, 2);  // the cell holds 0
  EXPECT_EQ(tools.pen.firstChip, 0);
  Put(5, 2, 12);
  // A frame around (5, 2) would fill columns 4 to 6 of rows 1 to 3; (3, 3) lies outside it and
  // must be the one used cell left.
  Click(edmaptest::kLeft, 5, 2);
  EXPECT_EQ(At(5, 2), 0);
  EXPECT_EQ(Used(), (std::set<edmaptest::Cell>{{3, 3}}));
}

}  // namespace
