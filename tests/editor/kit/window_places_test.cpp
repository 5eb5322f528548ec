// Placement on plain rectangles: the best-place search against a search of
// every position, and the docking of the event windows around the tool bar
// wherever the tool bar is put, against a search of every place for each
// window (windows of the sizes and with the controls the editor's windows
// have under a window manager that draws 20-pixel title bars).
#include "editor/kit/window_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace editor::kit;

// Every position's cost, one by one.
PlaceCost Slowly(QPoint p, QSize frame, const Neighbours& n) {
  const QRect r(p, frame);
  PlaceCost c;
  for (const QRect& k : n.keepClear) c.controls += r.intersects(k) ? int64_t(1) << 32 : 0;
  for (const QRect& k : n.controls) c.controls += r.intersects(k);
  for (const QRect& f : n.frames) {
    if (!r.intersects(f)) continue;
    ++c.frames;
    for (const QRect& o : n.ownControls) c.controls += o.translated(p).intersects(f);
  }
  return c;
}

TEST(FindBestPlace, FindsTheCheapestNearestPlaceOfAllPositions) {
  // Small screens with random windows, controls and own controls: the
  // search's answer costs what the best of every position costs, and is as
  // near to where it was wanted as the nearest of those.
  std::mt19937 rng(44);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto rect = [&](int w, int h) { return QRect(rnd(-10, w), rnd(-10, h), rnd(1, 40), rnd(1, 30)); };
  for (int round = 0; round < 300; ++round) {
    const QRect area(rnd(0, 5), rnd(0, 5), rnd(60, 140), rnd(40, 100));
    const QSize frame(rnd(10, 70), rnd(10, 60));
    std::vector<QRect> controls, frames, keepClear, own;
    for (int i = rnd(0, 8); i > 0; --i) controls.push_back(rect(area.width(), area.height()));
    for (int i = rnd(0, 3); i > 0; --i) frames.push_back(rect(area.width(), area.height()));
    if (rnd(0, 4) == 0) keepClear.push_back(rect(area.width(), area.height()));
    for (int i = rnd(0, 3); i > 0; --i) {
      const int x = rnd(0, frame.width() - 1), y = rnd(0, frame.height() - 1);
      own.emplace_back(x, y, rnd(1, frame.width() - x), rnd(1, frame.height() - y));  // inside the frame
    }
    const Neighbours n{.controls = controls, .frames = frames, .keepClear = keepClear, .ownControls = own};
    const QPoint wanted(rnd(-20, area.right() + 20), rnd(-20, area.bottom() + 20));
    const BestPlace got = FindBestPlace(frame, wanted, area, n);
    // Every position that keeps the frame in the area (its top left, where it is larger).
    const int x0 = area.left(), y0 = area.top();
    const int x1 = std::max(x0, area.right() + 1 - frame.width()), y1 = std::max(y0, area.bottom() + 1 - frame.height());
    const QPoint start(std::clamp(wanted.x(), x0, x1), std::clamp(wanted.y(), y0, y1));
    PlaceCost best{INT64_MAX, INT_MAX, INT64_MAX};
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        PlaceCost c = Slowly({x, y}, frame, n);
        c.distance = int64_t(x - start.x()) * (x - start.x()) + int64_t(y - start.y()) * (y - start.y());
        best = std::min(best, c);
      }
    const PlaceCost there = Slowly(got.topLeft, frame, n);
    ASSERT_EQ(there.controls, best.controls) << "round " << round;
    ASSERT_EQ(there.frames, best.frames) << "round " << round;
    ASSERT_EQ(got.cost.distance, best.distance) << "round " << round;
    ASSERT_TRUE(got.topLeft.x() >= x0 && got.topLeft.x() <= x1 && got.topLeft.y() >= y0 && got.topLeft.y() <= y1);
  }
}

TEST(FindBestPlace, ARowOfAListCountsAsOneControlOfMany) {
  // A list cut into its rows: a frame that covers every row of it is worse
  // than one that covers two buttons, and the search takes the buttons.
  const QRect area(0, 0, 400, 300);
  std::vector<QRect> controls{{200, 0, 40, 20}, {250, 0, 40, 20}};
  for (int y = 40; y < 300; y += 13) controls.emplace_back(0, y, 190, 13);
  const BestPlace p = FindBestPlace({190, 290}, {0, 40}, area, {.controls = controls});
  EXPECT_EQ(p.cost.controls, 2);
  EXPECT_GE(p.topLeft.x(), 190);
}

// The editor's windows as a window manager frames them (1-pixel borders,
// 20-pixel title bars), controls relative to the frame's top left.
QRect Title(int width) { return {0, 0, width, 20}; }

std::vector<QRect> ToolBarControls() {
  return {Title(275),         {5, 24, 70, 22},  {77, 24, 77, 22},  {156, 24, 68, 22}, {226, 24, 44, 22},
          {5, 48, 46, 22},    {53, 48, 35, 22}, {90, 48, 35, 22},  {127, 48, 66, 22}, {195, 48, 35, 22},
          {232, 48, 38, 22},  {79, 72, 28, 22}, {109, 72, 161, 22}};
}

std::vector<QRect> EventListControls() {
  std::vector<QRect> c{Title(267), {5, 24, 209, 22}, {223, 24, 25, 22}};
  for (int y = 50; y < 50 + 441; y += 13) c.emplace_back(13, y, 234, std::min(13, 50 + 441 - y));
  return c;
}

std::vector<QRect> EventFileControls() {
  return {Title(747),          {5, 24, 89, 21},   {94, 24, 17, 21},   {113, 24, 66, 21},  {511, 24, 60, 21},
          {571, 24, 60, 21},   {5, 48, 89, 21},   {94, 48, 86, 21},   {5, 72, 58, 21},    {63, 72, 58, 21},
          {121, 72, 60, 21},   {631, 24, 112, 21}, {185, 46, 553, 14}, {334, 80, 233, 26}, {574, 80, 160, 26}};
}

// The placement view at frame height `height`: its canvas (not a control)
// starts 120 pixels down and ends 45 above the frame's bottom; the scroll
// bars follow its size.
std::vector<QRect> ViewControls(int height) {
  const int canvas = height - 165;
  return {Title(674),          {9, 28, 90, 24},   {103, 28, 70, 24},  {177, 28, 96, 24},  {277, 28, 48, 24},
          {105, 74, 56, 20},   {345, 23, 64, 18}, {409, 23, 150, 18}, {561, 23, 100, 18}, {345, 41, 40, 18},
          {389, 41, 120, 18},  {345, 59, 90, 18}, {525, 57, 80, 20},  {129, 98, 84, 18},  {215, 96, 56, 20},
          {9, 120 + canvas, 640, 16},             {649, 120, 16, canvas}};
}

std::vector<QRect> PathEditorControls() {
  return {Title(212),         {85, 40, 80, 20},   {85, 62, 80, 20},   {85, 84, 80, 20},  {11, 106, 100, 18},
          {11, 166, 190, 16}, {55, 206, 146, 22}, {11, 324, 60, 24},  {77, 324, 36, 24}, {117, 324, 36, 24},
          {157, 324, 36, 24}, {5, 382, 100, 24},  {107, 382, 100, 24}};
}

enum { kToolBar, kList, kEvents, kView, kPath };

// The tool bar at `at`, the others where they stood (`before`), docking.
std::vector<DockWindow> Windows(QPoint at, const std::vector<QRect>& before, int viewHeight) {
  std::vector<DockWindow> w(5);
  const QRect tb(at, QSize(275, 99));
  w[kToolBar] = {.frame = tb, .controls = ToolBarControls(), .spared = true};
  w[kList] = {.frame = before[kList], .controls = EventListControls(), .docks = true, .wanted = {tb.left(), tb.bottom() + 1}};
  w[kEvents] = {.frame = before[kEvents], .controls = EventFileControls(), .docks = true, .wanted = {tb.right() + 1, tb.top()}};
  w[kView] = {.frame = before[kView],
              .controls = ViewControls(before[kView].height()),
              .docks = true,
              .wanted = {tb.right() + 1, tb.bottom() + 1},
              .minHeight = 405,
              .maxHeight = viewHeight,
              .stretchFrom = before[kView].height() - 45};  // below the canvas
  w[kPath] = {.frame = before[kPath], .controls = PathEditorControls(), .docks = true, .dockRightOf = kView};
  return w;
}

// The fewest controls window `i` can cover or have covered anywhere in the
// area with the others where `frames` puts them: every position at every
// height it may take, counted on a grid of the positions.
int64_t FewestAnywhere(const std::vector<DockWindow>& w, const std::vector<QRect>& frames, int i, const QRect& area) {
  const DockWindow& d = w[size_t(i)];
  std::vector<int> heights{frames[size_t(i)].height()};
  if (d.minHeight > 0)
    for (int h = d.minHeight; h <= d.maxHeight; h += 40) heights.push_back(h);
  int64_t fewest = INT64_MAX;
  for (int h : heights) {
    const int width = frames[size_t(i)].width();
    const int nx = area.width() - width + 1, ny = area.height() - h + 1;
    if (nx <= 0 || ny <= 0) continue;
    // How many rectangles make each top-left position cost one more.
    const size_t stride = size_t(nx) + 1;
    std::vector<int64_t> cells(stride * size_t(ny + 1), 0);
    int64_t* grid = cells.data();
    int64_t weight = 1;  // a spared window's controls weigh more than all others
    auto add = [&](int x0, int x1, int y0, int y1) {  // positions, inclusive, area-relative
      x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, nx - 1), y1 = std::min(y1, ny - 1);
      if (x0 > x1 || y0 > y1) return;
      grid[size_t(y0) * stride + size_t(x0)] += weight;
      grid[size_t(y0) * stride + size_t(x1) + 1] -= weight;
      grid[size_t(y1 + 1) * stride + size_t(x0)] -= weight;
      grid[size_t(y1 + 1) * stride + size_t(x1) + 1] += weight;
    };
    const std::vector<QRect> own = ControlsAtHeight(d.controls, {d.frame.height(), d.stretchFrom}, h);
    for (size_t j = 0; j < w.size(); ++j) {
      if (int(j) == i) continue;
      const QRect f = frames[j].translated(-area.topLeft());
      weight = w[j].spared ? int64_t(1) << 32 : 1;
      for (const QRect& c0 : ControlsAtHeight(w[j].controls, {w[j].frame.height(), w[j].stretchFrom}, frames[j].height())) {
        const QRect c = c0.translated(frames[j].topLeft() - area.topLeft());
        add(c.left() - width + 1, c.right(), c.top() - h + 1, c.bottom());
      }
      weight = 1;
      for (const QRect& o : own) add(f.left() - o.right(), f.right() - o.left(), f.top() - o.bottom(), f.bottom() - o.top());
    }
    // Running sums along the rows, then down the columns.
    for (int y = 0; y < ny; ++y) {
      int64_t* row = grid + size_t(y) * stride;
      for (int x = 1; x < nx; ++x) row[x] += row[x - 1];
    }
    for (int y = 1; y < ny; ++y) {
      int64_t* row = grid + size_t(y) * stride;
      const int64_t* up = row - stride;
      for (int x = 0; x < nx; ++x) row[x] += up[x];
    }
    int64_t least = INT64_MAX;
    for (int y = 0; y < ny; ++y) {
      const int64_t* row = grid + size_t(y) * stride;
      for (int x = 0; x < nx; ++x) least = row[x] < least ? row[x] : least;
    }
    fewest = std::min(fewest, least);
  }
  return fewest;
}

struct Screen {
  const char* name;
  QRect area;      // the screen less a 40-pixel panel at the bottom
  int viewHeight;  // the view's frame as first docked: canvas as tall as the game's screen
};

TEST(PlanDocking, EveryDockedWindowCoversNothingWhereTheWorkAreaHasRoomWhereverTheToolBarGoes) {
  const Screen screens[] = {{"1024x768, game 640x480", {0, 0, 1024, 728}, 645},
                            {"1024x768, game 320x240", {0, 0, 1024, 728}, 405},
                            {"1366x768, game 640x480", {0, 0, 1366, 728}, 645},
                            {"1366x768, game 320x240", {0, 0, 1366, 728}, 405}};
  const int order[] = {kList, kEvents, kView, kPath};
  const char* const names[] = {"tool bar", "event list", "event file window", "placement view", "path editor"};
  for (const Screen& screen : screens) {
    const QRect area = screen.area;
    // Docked around the tool bar at the top left first, as the editor opens them.
    std::vector<QRect> start{QRect(0, 0, 275, 99), QRect(0, 99, 267, 504), QRect(275, 0, 747, 117),
                             QRect(275, 117, 674, screen.viewHeight), QRect(949, 117, 212, 441)};
    std::vector<QRect> home = PlanDocking(area, Windows({0, 0}, start, screen.viewHeight), order);
    // The tool bar dragged over the work area: a grid of places, and the
    // places of the reports.
    std::vector<QPoint> places{{301, 300}, {601, 200}, {901, 400}, {150, 100}, {250, 300}};
    for (int row = 0; row <= 3; ++row)
      for (int column = 0; column <= 4; ++column)
        places.emplace_back((area.width() - 275) * column / 4, (area.height() - 99) * row / 3);
    for (const QPoint at : places) {
      const std::vector<DockWindow> w = Windows(at, home, screen.viewHeight);
      const std::vector<QRect> got = PlanDocking(area, w, order);
      ASSERT_EQ(got[kToolBar], w[kToolBar].frame);
      for (int i : order) {
        const std::string where = std::string(screen.name) + ", tool bar at " + std::to_string(at.x()) + "," +
                                  std::to_string(at.y()) + ": " + names[i];
        EXPECT_TRUE(area.contains(got[size_t(i)])) << where;
        if (i == kView) {
          EXPECT_GE(got[size_t(i)].height(), 405) << where;
          EXPECT_LE(got[size_t(i)].height(), screen.viewHeight) << where;
        }
        const int64_t covers = ConflictsOf(w, got, i);
        if (covers == 0) continue;
        EXPECT_EQ(covers, FewestAnywhere(w, got, i, area)) << where << " covers " << covers;
      }
    }
  }
}

TEST(PlanDocking, TheMiddleOfAWideScreenLeavesNoWindowOverAnother) {
  // The tool bar dragged to the middle of a wide screen with a panel: in the
  // order they dock the windows crowd each other there, in another order
  // each finds a place covering nothing (above and beside the tool bar).
  const QRect area(0, 0, 1366, 728);
  const int order[] = {kList, kEvents, kView, kPath};
  for (const int viewHeight : {405, 645}) {
    const std::vector<QRect> before{QRect(0, 0, 275, 99), QRect(0, 99, 267, 504), QRect(275, 0, 747, 117),
                                    QRect(275, 117, 674, viewHeight), QRect(949, 117, 212, 441)};
    const std::vector<DockWindow> w = Windows({601, 200}, before, viewHeight);
    const std::vector<QRect> got = PlanDocking(area, w, order);
    for (int i : order) EXPECT_EQ(ConflictsOf(w, got, i), 0) << "view " << viewHeight << " window " << i;
  }
}

TEST(PlanDocking, WhereTheToolBarLeavesRoomTheWindowsDockWhereTheyBelong) {
  const QRect area(0, 0, 1366, 728);
  const int order[] = {kList, kEvents, kView, kPath};
  const std::vector<QRect> before{QRect(0, 0, 275, 99), QRect(500, 300, 267, 504), QRect(10, 400, 747, 117),
                                  QRect(300, 200, 674, 405), QRect(0, 0, 212, 441)};
  const std::vector<DockWindow> w = Windows({0, 0}, before, 405);
  const std::vector<QRect> got = PlanDocking(area, w, order);
  EXPECT_EQ(got[kList].topLeft(), QPoint(0, 99));
  EXPECT_EQ(got[kEvents].topLeft(), QPoint(275, 0));
  // The view below the event file window, which stands where it belongs.
  EXPECT_EQ(got[kView].topLeft(), QPoint(275, 117));
  EXPECT_EQ(got[kPath].topLeft(), QPoint(got[kView].right() + 1, got[kView].top()));
}

}  // namespace
