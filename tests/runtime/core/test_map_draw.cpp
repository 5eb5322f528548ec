// Map layers: the table by Direct3D mode, the cell walk and chip blits on a
// real (headless) kaDraw screen in 16 and 32 bit, the flat layers and the
// zoomed layer through recording flat operations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/map_draw.h"
#include "tests/runtime/platform/screen_fixture.h"

using namespace runcore;
using velk_test::ScreenFixture;

namespace {

// Sheet pixels run from 0x100 to 0x13F, so this value cannot be taken for a chip pixel. A check
// against it therefore tells an undrawn screen pixel from a drawn one.
constexpr uint32_t kBg = 0x7;

// x and y are the place on the screen, while l, t, r and b are the edges of the chip on the sheet.
// The tests tell chips apart by l: with 32-pixel chips, 16 to a row, chip 1 has l 32 and chip 2
// has l 64.
struct FlatCall {
  int32_t flat;
  float x, y, l, t, r, b;
};
struct QuadCall {
  int32_t flat;
  MapQuadVertex v[4];
};
// The recorders capture nothing, so they write to these globals. The records grow across calls
// until ResetRecords empties them, which a test must do itself when it checks several draws
// separately.
std::vector<FlatCall> flatCalls;
std::vector<QuadCall> quadCalls;
std::vector<int32_t> blendModes;
std::vector<float> alphas;
std::vector<std::pair<int32_t, int32_t>> filters;

void RecordFlat(int32_t flat, float x, float y, float l, float t, float r, float b) {
  flatCalls.push_back({flat, x, y, l, t, r, b});
}
// The four vertices are copied, so a record does not depend on the caller's array once the call
// has returned.
void RecordQuad(int32_t flat, const MapQuadVertex* v) {
  QuadCall q{flat, {}};
  for (int i = 0; i < 4; ++i) q.v[i] = v[i];
  quadCalls.push_back(q);
}
// Every flat gets the same 64 x 32 size. The expected texture coordinates below, with their
// divisors 64.5 and 32.5, depend on these two numbers.
bool TextureSize(int32_t, float* w, float* h) {
  *w = 64;
  *h = 32;
  return true;
}

// A map of the scene with one sheet picture; chips are cut from `sheet`.
void AddMap(int32_t w, int32_t h, std::vector<uint8_t> cells, int32_t k, int32_t perRow, int32_t outside,
            int32_t picture = 0) {
  // Maps are appended, so the first one added is map 0, the number the events here are given.
  // Cells are listed row by row: cell (c, r) is entry r * width + c.
  auto m = std::make_unique<MapRecord>();
  m->width = w;
  m->height = h;
  m->cells = std::move(cells);
  m->chipSize = k;
  m->chipsPerRow = perRow;
  m->outsideChip = outside;
  m->pictureId = picture;
  MapTable.push_back(std::move(m));
}

// A map-layer event drawing map `map` with method `code`.
void MapEvent(int32_t id, int32_t map, int32_t code) {
  ev::SetKind(id, ev::kMapLayer);
  ev::SetStatus(id, ev::kActive);
  ev::SetI32(id, CR::MapNumber, map);
  ev::SetI32(id, CR::dDrawFn, code);
  ev::SetI32(id, CR::Action, 99);  // no action method runs
  ev::SetF32(id, CR::dZoom, 100.0f);
}

// Empties the five records together. Tests compare whole vectors, so a leftover from an earlier
// draw would fail them.
void ResetRecords() {
  flatCalls.clear();
  quadCalls.clear();
  blendModes.clear();
  alphas.clear();
  filters.clear();
}

// Replaces the drawing operations with recorders, so a flat layer can be checked by its calls
// without a Direct3D device. FlatDraw is emptied first and then gets just the three operations set
// here.
void RecordingFlatOps() {
  FlatDraw = FlatDrawOps{};
  FlatDraw.setBlendMode = [](int32_t m) { blendModes.push_back(m); };
  FlatDraw.setFlatAlpha = [](int32_t, float a) { alphas.push_back(a); };
  FlatDraw.drawFlat = &RecordFlat;
  MapFlat.textureSize = &TextureSize;
  MapFlat.drawQuad = &RecordQuad;
  Platform.setTextureFilter = [](int32_t mn, int32_t mg) { filters.emplace_back(mn, mg); };
}

// The parameter is the colour depth given to Start. The tests draw real pixels from a small sheet
// to a 32 x 24 screen and compare raw values at both depths.
class MapDraw : public ScreenFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ResetRuntime();
    ResetRecords();
    FlatDraw = FlatDrawOps{};
    MapFlat = MapFlatOps{};
    ASSERT_EQ(Start(32, 24, GetParam()), 1);
    sheet_ = kaDraw::CreateObject(8, 8, 1);
    ASSERT_GT(sheet_, 0);
    // Each sheet pixel gets its own value, so one screen pixel shows which chip it came from and
    // which part of it. Sheet pixel (5, 1), for example, holds 0x100 + 13 = 0x10D.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) Obj(sheet_).PutRaw(x, y, P(x, y));
    pictureCount = 1;
    PictureObjectTable = {sheet_, 0};
    // Event 0 is the usual map layer. Events 1 and 2 are spare, for tests that need a second layer
    // or another kind of event.
    ev::Allocate(3);
    // 3 x 2 map of 4-pixel chips, two chips per sheet row: chip n is cut
    // from ((n % 2) * 4, (n / 2) * 4).
    AddMap(3, 2, {1, 0, 2, 3, 1, 0}, 4, 2, 2);
    MapEvent(0, 0, 0);
    Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, kBg);
  }
  // The operation tables are globals, so they are emptied here to keep one test's operations out
  // of the next.
  void TearDown() override {
    ResetRuntime();
    FlatDraw = FlatDrawOps{};
    MapFlat = MapFlatOps{};
    ScreenFixture::TearDown();
  }
  // Rebuilds both map 0 and event 0, since a test case may have spoiled the record or the map
  // number stored in the event.
  void FreshMap() {
    MapTable.clear();
    AddMap(3, 2, {1, 0, 2, 3, 1, 0}, 4, 2, 2);
    MapEvent(0, 0, 0);
  }
  static uint32_t P(int x, int y) { return 0x100u + uint32_t(y * 8 + x); }
  // Sheet pixel (dx, dy) of chip n.
  static uint32_t Chip(int n, int dx, int dy) { return P((n % 2) * 4 + dx, (n / 2) * 4 + dy); }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  static uint32_t At(int x, int y) { return Back().GetRaw(x, y); }

  // Column -1 at x 0 and row -1 at y 0: rect (4, 4)-(12, 8) gives 5 columns and 4 rows.
  static void DrawGrid(MapDrawRoutine f, int32_t id = 0) { f(id, 0, 0, -1, -1, 4, 4, 12, 8); }

  int32_t sheet_ = 0;
};

}  // namespace

// Compares the routine pointers for all ten method codes under the four combinations of the two
// flags. Codes 4 and 5 follow Use3D alone, while the other codes that change need the setting as
// well.
TEST(MapDrawTable, FollowsDirect3DAndItsSetting) {
  using namespace mapdraw;
  struct Case {
    int32_t use3d, setting;
    MapDrawRoutine want[10];
  } cases[] = {
      {0, 0, {KeyedLayer, DirectLayer, KeyedLayer, KeyedLayer, KeyedLayer, KeyedLayer, Empty, HalfAKeyed, HalfBKeyed,
              KeyedLayer}},
      {0, 1, {KeyedLayer, DirectLayer, KeyedLayer, KeyedLayer, KeyedLayer, KeyedLayer, Empty, HalfAKeyed, HalfBKeyed,
              KeyedLayer}},
      // Direct3D without the drawing setting: only the zoomed codes use it.
      {1, 0, {KeyedLayer, DirectLayer, KeyedLayer, KeyedLayer, ZoomSpBlend, ZoomSpAddBlend, Empty, HalfAKeyed,
              HalfBKeyed, KeyedLayer}},
      {1, 1, {FlatLayer, FlatLayerDirect, FlatLayer, FlatLayer, ZoomSpBlend, ZoomSpAddBlend, Empty, HalfAFlat,
              HalfBFlat, FlatLayer}},
  };
  for (const Case& c : cases) {
    ResetRuntime();
    // Both flags must be set before InitMapDrawFunc runs, because the table is filled from them at
    // that call.
    Use3D = c.use3d;
    Direct3DSetting = c.setting;
    InitMapDrawFunc();
    for (int32_t code = 0; code < kMapDrawSlots; ++code)
      EXPECT_EQ(MapDrawFunc[size_t(code)], c.want[code]) << "3D " << c.use3d << " setting " << c.setting << " code "
                                                         << code;
  }
  ResetRuntime();
}

// Methods 4 and 5 name the picture even with the setting at 0, and other methods need the setting
// at 1. Method 6 names it too, although its table entry draws nothing. Every refusal is -1.
TEST_P(MapDraw, FlatRuleNamesTheMapsPictureForZoomedMethodsOrTheSetting) {
  // Two pictures are declared so that picture 1 is a valid number. Picture 2, used near the end,
  // is then the first one out of range.
  pictureCount = 2;
  MapTable[0]->pictureId = 1;
  struct Case {
    int32_t kind, method, setting, map;
    int32_t want;
  } cases[] = {
      {12, 4, 0, 0, 1}, {12, 5, 0, 0, 1}, {12, 0, 0, 0, -1}, {12, 0, 1, 0, 1}, {12, 6, 1, 0, 1},
      {11, 4, 1, 0, -1},  // not a map layer
      {12, 4, 1, 1, -1},  // no such map
  };
  for (const Case& c : cases) {
    ev::SetKind(0, c.kind);
    ev::SetI32(0, CR::dDrawFn, c.method);
    ev::SetI32(0, CR::MapNumber, c.map);
    Direct3DSetting = c.setting;
    EXPECT_EQ(MapLayerFlatPicture(0), c.want) << c.kind << " " << c.method << " " << c.setting << " " << c.map;
  }
  ev::SetKind(0, 12);
  ev::SetI32(0, CR::MapNumber, 0);
  MapTable[0]->pictureId = 2;  // past the scene's pictures
  EXPECT_EQ(MapLayerFlatPicture(0), -1);
  // Event 99 lies past the three allocated events and must give -1 like the other refusals.
  EXPECT_EQ(MapLayerFlatPicture(99), -1);
  Direct3DSetting = 0;
}

// Column c starts at x (c + 1) * 4 and row r at y (r + 1) * 4. Pixel (13, 6) is thus in cell (2,
// 0), which starts at (12, 4), at offset (1, 2) of chip 2.
TEST_P(MapDraw, KeyedLayerDrawsCellsOutsideChipAndSkipsChipZero) {
  // The key is the value of a single pixel of chip 1. As sheet values are unique, that pixel is
  // the one hole expected in the chip.
  Obj(sheet_).SetColorKey(Chip(1, 1, 1));
  DrawGrid(&mapdraw::KeyedLayer);
  EXPECT_EQ(At(4, 4), Chip(1, 0, 0));      // cell (0, 0)
  EXPECT_EQ(At(7, 7), Chip(1, 3, 3));
  EXPECT_EQ(At(5, 5), kBg) << "keyed pixel";
  EXPECT_EQ(At(9, 5), kBg) << "chip 0 is not drawn";
  EXPECT_EQ(At(13, 6), Chip(2, 1, 2));     // cell (2, 0)
  EXPECT_EQ(At(7, 11), Chip(3, 3, 3));     // cell (0, 1)
  EXPECT_EQ(At(8, 8), Chip(1, 0, 0));      // cell (1, 1)
  EXPECT_EQ(At(9, 9), kBg) << "the key of chip 1 in cell (1, 1) too";
  EXPECT_EQ(At(0, 0), Chip(2, 0, 0)) << "column -1, row -1 show the outside chip";
  EXPECT_EQ(At(16, 4), Chip(2, 0, 0)) << "column 3 is past the map";
  EXPECT_EQ(At(19, 15), Chip(2, 3, 3)) << "last column and row of the grid";
  // The rectangle gives (12 - 4) / 4 + 3 = 5 columns and (8 - 4) / 4 + 3 = 4 rows. Starting at -1,
  // the grid covers x 0 to 19 and y 0 to 15.
  EXPECT_EQ(At(20, 4), kBg) << "the grid ends after (r - l) / k + 3 columns";
  EXPECT_EQ(At(4, 16), kBg) << "and rows";
}

// The direct copy ignores the colour key, so the keyed pixel arrives on the screen. Outside chip 0
// follows the same rule as chip 0 in a cell: the background stays.
TEST_P(MapDraw, DirectLayerCopiesKeyColourAndOutsideChipZeroDrawsNothing) {
  Obj(sheet_).SetColorKey(Chip(1, 1, 1));
  MapTable[0]->outsideChip = 0;
  DrawGrid(&mapdraw::DirectLayer);
  EXPECT_EQ(At(5, 5), Chip(1, 1, 1));
  EXPECT_EQ(At(0, 0), kBg);
  EXPECT_EQ(At(16, 4), kBg);
  EXPECT_EQ(At(4, 12), kBg) << "row 2 is past the map";
  EXPECT_EQ(At(12, 4), Chip(2, 0, 0));
}

TEST_P(MapDraw, ChipOffsetsShiftTheGrid) {
  // The offsets are subtracted: column 0 moves from x 4 to 1 and row 0 from y 4 to 3. Column -1
  // and row -1 then start at (-3, -1), so screen pixel (0, 0) shows offset (3, 1) of the outside
  // chip.
  mapdraw::KeyedLayer(0, 3, 1, -1, -1, 4, 4, 12, 8);
  // Column 0 now starts at x 1, row 0 at y 3.
  EXPECT_EQ(At(1, 3), Chip(1, 0, 0));
  EXPECT_EQ(At(4, 6), Chip(1, 3, 3));
  EXPECT_EQ(At(0, 0), Chip(2, 3, 1)) << "the outside chip cut by the screen edge";
}

// Each case spoils one value of a good map, and both layer routines must then leave the whole
// screen alone. Chip size and chips per row are divisors in the walk, so zero has to be refused
// before it is used.
TEST_P(MapDraw, BadMapDataDrawsNothing) {
  struct Case {
    const char* what;
    void (*spoil)();
  } cases[] = {
      {"map number past the maps", [] { ev::SetI32(0, CR::MapNumber, 1); }},
      {"negative map number", [] { ev::SetI32(0, CR::MapNumber, -1); }},
      {"picture past the scene", [] { MapTable[0]->pictureId = 1; }},
      {"negative picture", [] { MapTable[0]->pictureId = -1; }},
      {"chip size 0", [] { MapTable[0]->chipSize = 0; }},
      {"negative chip size", [] { MapTable[0]->chipSize = -4; }},
      {"no chips per row", [] { MapTable[0]->chipsPerRow = 0; }},
  };
  for (const Case& c : cases) {
    // The map is renewed before each case so that faults do not add up. The screen is not
    // refilled, so a case that draws something also makes the later ones fail.
    FreshMap();
    c.spoil();
    DrawGrid(&mapdraw::KeyedLayer);
    DrawGrid(&mapdraw::DirectLayer);
    bool untouched = true;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) untouched = untouched && At(x, y) == kBg;
    EXPECT_TRUE(untouched) << c.what;
  }
}

TEST_P(MapDraw, OutsideChipThatIsNoChipAndShortCellsAreNotDrawn) {
  // An empty record as a failed read leaves it: no cells, outside chip 0.
  MapTable[0]->width = 3;
  MapTable[0]->height = 2;
  // The record claims 3 x 2 cells but holds one. Cell (2, 0) would read entry 2, so the buffer's
  // real length has to limit the walk as well as width and height.
  MapTable[0]->cells = {1};
  // With two chips per row, chip 300 would be cut from y 150 * 4 = 600 on a sheet 8 pixels high.
  MapTable[0]->outsideChip = 300;
  DrawGrid(&mapdraw::DirectLayer);
  EXPECT_EQ(At(4, 4), Chip(1, 0, 0));
  EXPECT_EQ(At(12, 4), kBg) << "cell past the buffer";
  EXPECT_EQ(At(0, 0), kBg) << "outside chip 300";
}

// Both half layers are drawn in every pass, and HalfFrameFlag decides which one reaches the
// screen: A when it is 1, B when it is 0.
TEST_P(MapDraw, HalfLayersAlternateThroughTheEventRoutine) {
  MapEvent(1, 0, mapdraw::kHalfA);
  MapEvent(2, 0, mapdraw::kHalfB);
  ev::SetF32(2, CR::cXnpos, -16.0f);  // layer B sits 16 pixels right of A
  SceneViewport = SceneRect{0, 0, 32, 24};
  Use3D = 0;
  Direct3DSetting = 0;
  InitMapDrawFunc();
  // The order 1, 0, 1 checks the change in both directions. The screen is refilled each time,
  // since otherwise the layer of the previous pass would still show.
  for (int32_t half : {1, 0, 1}) {
    Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, kBg);
    HalfFrameFlag = half;
    DrawMapEvent(1);
    DrawMapEvent(2);
    // The corner of chip 1 marks where each layer's cell (0, 0) begins. The other layer may put
    // outside chip 2 at the same place, but its pixels have other values, so the two checks stay
    // independent.
    const bool a = At(0, 0) == Chip(1, 0, 0);
    const bool b = At(16, 0) == Chip(1, 0, 0);
    EXPECT_EQ(a, half != 0) << half;
    EXPECT_EQ(b, half == 0) << half;
  }
  HalfFrameFlag = 0;
}

TEST_P(MapDraw, MethodsTwoThreeAndNineDrawAsLayerAndSixDrawsNothing) {
  Use3D = 0;
  InitMapDrawFunc();
  Obj(sheet_).SetColorKey(Chip(1, 1, 1));
  SceneViewport = SceneRect{0, 0, 32, 24};
  std::vector<uint32_t> want;
  // Code 0 has to come first, because its screen becomes the reference for codes 2, 3 and 9.
  for (int32_t code : {0, 2, 3, 9, 6}) {
    Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, kBg);
    ev::SetI32(0, CR::dDrawFn, code);
    DrawMapEvent(0);
    std::vector<uint32_t> got;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) got.push_back(At(x, y));
    if (code == 0) {
      want = got;
      EXPECT_EQ(At(0, 0), Chip(1, 0, 0));
      // The keyed pixel of chip 1 shows the background, so the reference picture is known to be a
      // keyed draw before the other codes are compared with it.
      EXPECT_EQ(At(1, 1), kBg);
    } else if (code == 6) {
      EXPECT_EQ(got, std::vector<uint32_t>(got.size(), kBg));
    } else {
      EXPECT_EQ(got, want) << code;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, MapDraw, ::testing::Values(16, 32));

// ---- flat and zoomed layers (Direct3D through recording operations) ----

namespace {

// The flat tests check recorded calls and not pixels, so the screen can have the larger size of
// 800 x 600 at one depth.
class MapDrawFlat : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ResetRuntime();
    ResetRecords();
    ASSERT_EQ(Start(800, 600, 32), 1);
    RecordingFlatOps();
    ev::Allocate(2);
    // Event 0 has flat 5 and event 1 has none. The picture's object is 0 too, and the flat layers
    // still draw, because their image comes from the event's flat.
    EventFlatTable = {5, 0};
    pictureCount = 1;
    PictureObjectTable = {0, 0};
  }
  void TearDown() override {
    ResetRuntime();
    FlatDraw = FlatDrawOps{};
    MapFlat = MapFlatOps{};
    ScreenFixture::TearDown();
  }
};

}  // namespace

// The grid is 640 / 32 + 3 = 23 columns by 480 / 32 + 3 = 18 rows, three more each way than the
// map has. Those extra cells are where the outside chip appears.
TEST_F(MapDrawFlat, TwentyByFifteenMapOverhangsTheRectangle) {
  std::vector<uint8_t> cells(20 * 15, 1);
  AddMap(20, 15, cells, 32, 16, 2);
  MapEvent(0, 0, 0);
  mapdraw::FlatLayer(0, 0, 0, -1, -1, 0, 0, 640, 480);
  ASSERT_EQ(flatCalls.size(), 23u * 18u);
  // Blend mode, alpha and filter are recorded once for the whole layer, not once per chip.
  EXPECT_EQ(blendModes, std::vector<int32_t>{1});
  EXPECT_EQ(alphas, std::vector<float>{1.0f});
  EXPECT_EQ(filters, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
  int inside = 0, outside = 0;
  for (const FlatCall& c : flatCalls) {
    EXPECT_EQ(c.flat, 5);
    (c.l == 32.0f ? inside : outside) += 1;
  }
  EXPECT_EQ(inside, 20 * 15);
  EXPECT_EQ(outside, 23 * 18 - 20 * 15) << "cells beyond the map show the outside chip";
  EXPECT_EQ(flatCalls.front().x, -32.0f);
  EXPECT_EQ(flatCalls.front().y, -32.0f);
  // The last column is -1 + 22 = 21, at x 21 * 32 = 672, and the last row is -1 + 17 = 16, at y
  // 512.
  EXPECT_EQ(flatCalls.back().x, 672.0f);
  EXPECT_EQ(flatCalls.back().y, 512.0f);

  // Just the flat calls are cleared here. The other records now hold entries from two draws and
  // are not compared again.
  flatCalls.clear();
  MapTable[0]->outsideChip = 0;
  mapdraw::FlatLayer(0, 0, 0, -1, -1, 0, 0, 640, 480);
  EXPECT_EQ(flatCalls.size(), 20u * 15u);
}

// Chip 37 with 16 chips per row is column 5, row 2, so its source starts at (160, 64). The empty
// rectangle still gives a 3 x 3 grid, of which cell (0, 0) is the one inside the map.
TEST_F(MapDrawFlat, ChipSourceRectangleOnTheSheet) {
  AddMap(1, 1, {37}, 32, 16, 0);
  MapEvent(0, 0, 1);
  mapdraw::FlatLayerDirect(0, 0, 0, -1, -1, 0, 0, 0, 0);
  ASSERT_EQ(flatCalls.size(), 1u);
  const FlatCall& c = flatCalls[0];
  EXPECT_EQ((std::vector<float>{c.l, c.t, c.r, c.b}), (std::vector<float>{160, 64, 192, 96}));
  EXPECT_EQ(c.x, 0.0f);
  EXPECT_EQ(c.y, 0.0f);
  EXPECT_EQ(blendModes, std::vector<int32_t>{0});
}

// Event 1 has flat 0. The four routines must return before they set even a blend mode, so that no
// drawing state changes for a layer that is not drawn.
TEST_F(MapDrawFlat, LayersWithoutAFlatDrawNothing) {
  AddMap(2, 2, {1, 1, 1, 1}, 16, 4, 1);
  MapEvent(1, 0, 0);
  ev::SetF32(1, CR::dZoom, 100.0f);
  mapdraw::FlatLayer(1, 0, 0, -1, -1, 0, 0, 64, 64);
  mapdraw::FlatLayerDirect(1, 0, 0, -1, -1, 0, 0, 64, 64);
  mapdraw::ZoomSpBlend(1, 0, 0, -1, -1, 0, 0, 64, 64);
  mapdraw::ZoomSpAddBlend(1, 0, 0, -1, -1, 0, 0, 64, 64);
  EXPECT_TRUE(flatCalls.empty());
  EXPECT_TRUE(quadCalls.empty());
  EXPECT_TRUE(blendModes.empty());
  // Event 0 had a flat until now. With an empty table its number is out of range, so the table's
  // length must be checked before the lookup.
  EventFlatTable.clear();  // no table at all (no Direct3D)
  mapdraw::FlatLayer(0, 0, 0, -1, -1, 0, 0, 64, 64);
  EXPECT_TRUE(flatCalls.empty());
}

TEST_F(MapDrawFlat, ZoomAtHundredDrawsChipsInPlaceWithHalfAlpha) {
  // 2 x 1 map of 4-pixel chips; the sheet texture is 64 x 32.
  AddMap(2, 1, {1, 3}, 4, 2, 0);
  MapEvent(0, 0, 4);
  ev::SetI32(0, CR::dBlend, 50);
  // The centre lies far outside the 8 x 4 rectangle. At zoom 100 it must not move the chips, and
  // the expected corners are the unzoomed ones.
  ev::SetI32(0, CR::cCentX, 100);
  ev::SetI32(0, CR::cCentY, 100);
  mapdraw::ZoomSpBlend(0, 0, 0, -1, -1, 0, 0, 8, 4);
  EXPECT_EQ(filters, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
  EXPECT_EQ(MinFilterState, 1);
  EXPECT_EQ(MagFilterState, 1);
  EXPECT_EQ(blendModes, std::vector<int32_t>{1});
  EXPECT_EQ(alphas, std::vector<float>{0.5f});
  ASSERT_EQ(quadCalls.size(), 2u);
  // Chip 1 of cell (0, 0) at (0, 0); insets 0: u from (4 + 0.5) / 64.5 to (8 + 0.5) / 64.5.
  const MapQuadVertex* v = quadCalls[0].v;
  // A texture coordinate is (sheet pixel + 0.5) / (texture size + 0.5).
  const float u0 = 4.5f / 64.5f, u1 = 8.5f / 64.5f, v0 = 0.5f / 32.5f, v1 = 4.5f / 32.5f;
  // The vertices come in the order bottom left, top left, bottom right, top right. Index 1 is
  // therefore the corner where the chip starts, which later checks use.
  const float want[4][4] = {{0, 4, u0, v1}, {0, 0, u0, v0}, {4, 4, u1, v1}, {4, 0, u1, v0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].u, want[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].v, want[i][3]) << i;
  }
  EXPECT_FLOAT_EQ(quadCalls[1].v[1].x, 4.0f);
  EXPECT_FLOAT_EQ(quadCalls[1].v[1].u, 4.5f / 64.5f);  // chip 3 starts at (4, 4)
  EXPECT_FLOAT_EQ(quadCalls[1].v[1].v, 4.5f / 32.5f);
}

// The sign of dBlend picks the mode and its size divided by 100 gives the alpha: -30 under method
// 4 is mode 6 at 0.3. Zero counts as not negative, so method 5 draws in mode 2 with alpha 0.
TEST_F(MapDrawFlat, ZoomedBlendModesBySignOfBlend) {
  AddMap(1, 1, {1}, 4, 2, 0);
  struct Case {
    int32_t code, blend, mode;
    float alpha;
  } cases[] = {{4, 50, 1, 0.5f}, {4, -30, 6, 0.3f}, {5, 0, 2, 0.0f}, {5, -100, 3, 1.0f}};
  for (const Case& c : cases) {
    ResetRecords();
    MapEvent(0, 0, c.code);
    ev::SetI32(0, CR::dBlend, c.blend);
    (c.code == 4 ? mapdraw::ZoomSpBlend : mapdraw::ZoomSpAddBlend)(0, 0, 0, -1, -1, 0, 0, 8, 8);
    EXPECT_EQ(blendModes, std::vector<int32_t>{c.mode}) << c.code << " " << c.blend;
    ASSERT_EQ(alphas.size(), 1u);
    EXPECT_FLOAT_EQ(alphas[0], c.alpha);
  }
}

TEST_F(MapDrawFlat, ZoomTwiceAboutTheCentreWidensTheGridAndInsetsTheTexture) {
  // 8 x 8 map of 4-pixel chips numbered by column; centre (8, 8), zoom 200.
  std::vector<uint8_t> cells(64);
  // Each column has its own chip number, so the texture coordinate of a quad shows which map
  // column it came from.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) cells[size_t(r * 8 + c)] = uint8_t(c + 1);
  AddMap(8, 8, cells, 4, 16, 0);
  MapEvent(0, 0, 5);
  ev::SetF32(0, CR::dZoom, 200.0f);
  ev::SetI32(0, CR::cCentX, 8);
  ev::SetI32(0, CR::cCentY, 8);
  ev::SetI32(0, CR::dWaveWt, 1);
  mapdraw::ZoomSpAddBlend(0, 0, 0, -1, -1, 0, 0, 16, 16);
  EXPECT_EQ(filters, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
  // a = (8 - 16) / 8 = -1: the grid starts one column later, at unzoomed x 0,
  // and runs trunc(16 / 8) + 4 = 6 columns and rows.
  ASSERT_EQ(quadCalls.size(), 36u);
  const MapQuadVertex* first = quadCalls[0].v;
  // A point is moved by (p - centre) * 2 + centre. Unzoomed x 0 becomes (0 - 8) * 2 + 8 = -8, and
  // the chip's right edge at 4 becomes 0, so the chip is 8 pixels wide.
  EXPECT_FLOAT_EQ(first[1].x, -8.0f);
  EXPECT_FLOAT_EQ(first[1].y, -8.0f);
  EXPECT_FLOAT_EQ(first[3].x, 0.0f);
  EXPECT_FLOAT_EQ(first[0].y, 0.0f);
  // Chip 1 at (4, 0): inset 0.5 at the near edge, -0.9 at the far edge.
  EXPECT_FLOAT_EQ(first[1].u, (4 + 0.5f + 0.5f) / 64.5f);
  EXPECT_FLOAT_EQ(first[3].u, (4 + 4 - 0.9f + 0.5f) / 64.5f);
  EXPECT_FLOAT_EQ(first[0].v, (0 + 4 - 0.9f + 0.5f) / 32.5f);
  // The map's cell (1, 0), unzoomed at x 4, lands at the screen's left edge.
  EXPECT_FLOAT_EQ(quadCalls[1].v[1].x, 0.0f);
  EXPECT_FLOAT_EQ(quadCalls[1].v[1].u, (8 + 0.5f + 0.5f) / 64.5f);
  // The last quad is column 5. Its right edge is 24 unzoomed and lands at (24 - 8) * 2 + 8 = 40.
  EXPECT_FLOAT_EQ(quadCalls[35].v[2].x, 40.0f);
}

// The zoom divides the rectangle when the grid is sized, so zero, negative, infinite and NaN
// values must be refused beforehand. Outside chip 1 makes cells beyond the map drawable, so an
// empty record cannot come from the map's small size.
TEST_F(MapDrawFlat, ZoomOfZeroOrNoNumberDrawsNothing) {
  AddMap(1, 1, {1}, 4, 2, 1);
  MapEvent(0, 0, 4);
  for (float zoom : {0.0f, -50.0f, NAN, INFINITY}) {
    ev::SetF32(0, CR::dZoom, zoom);
    mapdraw::ZoomSpBlend(0, 0, 0, -1, -1, 0, 0, 640, 480);
  }
  EXPECT_TRUE(quadCalls.empty());
}

// The walk has to be cut to the screen before the cells are counted. The limit is 800 / 8 + 4 =
// 104 columns and 600 / 8 + 4 = 79 rows, and x may pass either screen edge by less than three
// 8-pixel chips.
TEST_F(MapDrawFlat, HugeRectangleCostsOnlyTheScreen) {
  AddMap(1, 1, {1}, 8, 2, 1);
  MapEvent(0, 0, 0);
  mapdraw::FlatLayer(0, 0, 0, -1, -1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_LE(flatCalls.size(), 104u * 79u);
  EXPECT_FALSE(flatCalls.empty());
  for (const FlatCall& c : flatCalls) {
    ASSERT_GT(c.x, -24.0f);
    ASSERT_LT(c.x, 824.0f);
  }
}

// Clip edges and draw offsets come from game files and preview updates: any
// int32 values, summed with the screen offset, must neither overflow nor
// draw outside the rectangle they name.
TEST_P(MapDraw, ClipEdgesAndOffsetsOfAnySizeNeverOverflow) {
  Use3D = 0;
  Direct3DSetting = 0;
  InitMapDrawFunc();
  SceneViewport = SceneRect{0, 0, 32, 24};
  struct Case {
    int32_t x1, y1, x2, y2, offset, screenOffset;
    bool offScreen;
  };
  const Case cases[] = {
      {2147483000, 0, INT32_MAX, 24, 1000, 0, true},  // the right edge wraps past INT32_MAX
      {INT32_MIN, INT32_MIN, -5, -5, -1000, 0, true},
      {0, 0, 32, 24, INT32_MAX, INT32_MAX, true},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, false},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, false},
  };
  // Event 1 is an ordinary layer given the same numbers, so DrawCharacters is tested with the same
  // edges and offsets as DrawMapEvent.
  ev::SetKind(1, ev::kLayer);
  ev::SetStatus(1, ev::kActive);
  ev::SetI32(1, CR::Action, 99);
  ev::SetF32(1, CR::dZoom, 100.0f);
  for (const Case& c : cases) {
    Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, kBg);
    ScreenOffsetX = ScreenOffsetY = c.screenOffset;
    for (int32_t id : {0, 1}) {
      ev::SetI32(id, CR::dDwType, 1);
      ev::SetI32(id, CR::dDrawX1, c.x1);
      ev::SetI32(id, CR::dDrawY1, c.y1);
      ev::SetI32(id, CR::dDrawX2, c.x2);
      ev::SetI32(id, CR::dDrawY2, c.y2);
      ev::SetI32(id, CR::LayerOffsetX, c.offset);
      ev::SetI32(id, CR::LayerOffsetY, c.offset);
    }
    ev::SetF32(0, CR::cXnpos, float(c.x1));
    DrawMapEvent(0);
    DrawCharacters(1);
    // The pixels are sampled every fifth step when the rectangle lies off the screen. The cases
    // that cover the screen have no expected picture and only have to finish.
    if (c.offScreen) {
      for (int y = 0; y < 24; y += 5)
        for (int x = 0; x < 32; x += 5) ASSERT_EQ(At(x, y), kBg) << c.x1 << " " << c.offset;
    }
  }
  // The screen offsets are globals that other draws add in, so they go back to 0.
  ScreenOffsetX = ScreenOffsetY = 0;
}
