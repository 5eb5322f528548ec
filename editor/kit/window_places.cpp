#include "editor/kit/window_places.h"

#include <algorithm>
#include <climits>

namespace editor::kit {

namespace {

// A rectangle to keep clear weighs more than any number of controls.
constexpr int64_t kKeepClearWeight = int64_t(1) << 32;

// The top-left positions of a frame at which it meets something, as an
// inclusive range on each axis, and what meeting it costs.
struct Region {
  int x0, x1, y0, y1;
  int64_t controls;
  int frames;
};

// Where a frame of size `frame` meets rectangle `r`.
Region Meeting(const QRect& r, QSize frame, int64_t controls, int frames) {
  return {r.left() - frame.width() + 1, r.right(), r.top() - frame.height() + 1, r.bottom(), controls, frames};
}

std::vector<Region> RegionsOf(QSize frame, const Neighbours& n) {
  std::vector<Region> out;
  out.reserve(n.controls.size() + n.frames.size() * (1 + n.ownControls.size()) + n.keepClear.size());
  for (const QRect& c : n.keepClear)
    if (!c.isEmpty()) out.push_back(Meeting(c, frame, kKeepClearWeight, 0));
  for (const QRect& c : n.controls)
    if (!c.isEmpty()) out.push_back(Meeting(c, frame, 1, 0));
  for (const QRect& f : n.frames) {
    if (f.isEmpty()) continue;
    out.push_back(Meeting(f, frame, 0, 1));
    // This window's control `o` (at its offset in the frame) lies under f.
    for (const QRect& o : n.ownControls)
      if (!o.isEmpty()) out.push_back({f.left() - o.right(), f.right() - o.left(), f.top() - o.bottom(), f.bottom() - o.top(), 1, 0});
  }
  return out;
}

}  // namespace

QPoint InsideArea(QPoint frameTopLeft, QSize frame, const QRect& area) {
  if (area.isEmpty()) return frameTopLeft;
  int x = frameTopLeft.x(), y = frameTopLeft.y();
  if (x + frame.width() > area.right() + 1) x = area.right() + 1 - frame.width();
  if (y + frame.height() > area.bottom() + 1) y = area.bottom() + 1 - frame.height();
  return {std::max(x, area.left()), std::max(y, area.top())};
}

PlaceCost CostAt(QPoint p, QSize frame, const Neighbours& n) {
  PlaceCost c;
  for (const Region& r : RegionsOf(frame, n)) {
    if (p.x() < r.x0 || p.x() > r.x1 || p.y() < r.y0 || p.y() > r.y1) continue;
    c.controls += r.controls;
    c.frames += r.frames;
  }
  return c;
}

BestPlace FindBestPlace(QSize frame, QPoint wanted, const QRect& area, const Neighbours& n) {
  const QPoint start = InsideArea(wanted, frame, area);
  BestPlace best{start, CostAt(start, frame, n)};
  if ((best.cost.controls == 0 && best.cost.frames == 0) || area.isEmpty()) return best;
  // The positions that keep the frame in the area (its top left, where it is larger).
  const int ax0 = area.left(), ay0 = area.top();
  const int ax1 = std::max(ax0, area.right() + 1 - frame.width());
  const int ay1 = std::max(ay0, area.bottom() + 1 - frame.height());
  std::vector<Region> regions = RegionsOf(frame, n);
  // Clipped to those positions.
  std::erase_if(regions, [&](Region& r) {
    r.x0 = std::max(r.x0, ax0);
    r.x1 = std::min(r.x1, ax1);
    r.y0 = std::max(r.y0, ay0);
    r.y1 = std::min(r.y1, ay1);
    return r.x0 > r.x1 || r.y0 > r.y1;
  });
  // Every count is the same on each cell between consecutive cuts.
  std::vector<int> xs{ax0}, ys{ay0};
  for (const Region& r : regions) {
    xs.push_back(r.x0);
    if (r.x1 < ax1) xs.push_back(r.x1 + 1);
    ys.push_back(r.y0);
    if (r.y1 < ay1) ys.push_back(r.y1 + 1);
  }
  for (std::vector<int>* v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  const size_t nx = xs.size(), ny = ys.size(), stride = nx + 1;
  // Sums over the cells by differences at the regions' corners.
  std::vector<int64_t> controls((nx + 1) * (ny + 1), 0);
  std::vector<int> frames((nx + 1) * (ny + 1), 0);
  auto cell = [](const std::vector<int>& cuts, int v) { return size_t(std::upper_bound(cuts.begin(), cuts.end(), v) - cuts.begin()) - 1; };
  for (const Region& r : regions) {
    const size_t i0 = cell(xs, r.x0), i1 = cell(xs, r.x1) + 1, j0 = cell(ys, r.y0), j1 = cell(ys, r.y1) + 1;
    int64_t* c = controls.data();
    int* f = frames.data();
    c[j0 * stride + i0] += r.controls;
    c[j0 * stride + i1] -= r.controls;
    c[j1 * stride + i0] -= r.controls;
    c[j1 * stride + i1] += r.controls;
    f[j0 * stride + i0] += r.frames;
    f[j0 * stride + i1] -= r.frames;
    f[j1 * stride + i0] -= r.frames;
    f[j1 * stride + i1] += r.frames;
  }
  int64_t* c = controls.data();
  int* f = frames.data();
  for (size_t j = 0; j < ny; ++j) {
    for (size_t i = 0; i < nx; ++i) {
      const size_t k = j * stride + i;
      if (i > 0) {
        c[k] += c[k - 1];
        f[k] += f[k - 1];
      }
      if (j > 0) {
        c[k] += c[k - stride];
        f[k] += f[k - stride];
      }
      if (i > 0 && j > 0) {
        c[k] -= c[k - stride - 1];
        f[k] -= f[k - stride - 1];
      }
    }
  }
  // Each cell judged by its point nearest to the start.
  for (size_t j = 0; j < ny; ++j) {
    const int y0 = ys[j], y1 = j + 1 < ny ? ys[j + 1] - 1 : ay1;
    const int y = std::clamp(start.y(), y0, y1);
    const int64_t dy = y - start.y();
    for (size_t i = 0; i < nx; ++i) {
      const size_t k = j * stride + i;
      if (c[k] > best.cost.controls) continue;
      const int x0 = xs[i], x1 = i + 1 < nx ? xs[i + 1] - 1 : ax1;
      const int x = std::clamp(start.x(), x0, x1);
      const int64_t dx = x - start.x();
      const PlaceCost cost{c[k], f[k], dx * dx + dy * dy};
      if (cost < best.cost) best = {{x, y}, cost};
    }
  }
  return best;
}

std::vector<QRect> ControlsAtHeight(std::span<const QRect> controls, const Stretch& stretch, int height) {
  std::vector<QRect> out(controls.begin(), controls.end());
  const int by = height - stretch.height;
  if (stretch.from < 0 || by == 0) return out;
  for (QRect& c : out) {
    if (c.top() >= stretch.from)
      c.translate(0, by);
    else if (c.bottom() >= stretch.from)
      c.setBottom(std::max(c.top(), c.bottom() + by));
  }
  return out;
}

BestFittedPlace FindBestFittedPlace(int width, int minHeight, int maxHeight, QPoint wanted, const QRect& area,
                                    const Neighbours& n, const Stretch& stretch) {
  maxHeight = std::max(maxHeight, minHeight);
  auto at = [&](int h, std::vector<QRect>& own) {
    own = ControlsAtHeight(n.ownControls, stretch, h);
    Neighbours m = n;
    m.ownControls = own;
    return m;
  };
  // The heights worth trying: the shortest (it covers least), the tallest,
  // and the one that fills the room below where the window is wanted.
  std::vector<int> heights{minHeight, maxHeight};
  if (!area.isEmpty()) heights.push_back(std::clamp(area.bottom() + 1 - std::max(wanted.y(), area.top()), minHeight, maxHeight));
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  BestFittedPlace best{{}, {INT64_MAX, INT_MAX, INT64_MAX}};
  std::vector<QRect> own;
  for (auto h = heights.rbegin(); h != heights.rend(); ++h) {
    BestPlace p = FindBestPlace({width, *h}, wanted, area, at(*h, own));
    // Heights compared by the distance from where the window was wanted
    // (each search measures from that place pulled into the area).
    const int64_t dx = p.topLeft.x() - wanted.x(), dy = p.topLeft.y() - wanted.y();
    p.cost.distance = dx * dx + dy * dy;
    if (p.cost < best.cost) best = {QRect(p.topLeft, QSize(width, *h)), p.cost};
  }
  // As tall as the room below its top allows, or up to whatever it would
  // cover there that the shorter frame does not.
  const QPoint top = best.frame.topLeft();
  const int room = area.isEmpty() ? maxHeight : std::min(maxHeight, area.bottom() + 1 - top.y());
  if (room > best.frame.height()) {
    std::vector<int> stops{room};
    auto stopAt = [&](const QRect& r) {
      if (r.right() >= top.x() && r.left() < top.x() + width && r.top() - top.y() > best.frame.height())
        stops.push_back(std::min(room, r.top() - top.y()));
    };
    for (std::span<const QRect> rects : {n.controls, n.keepClear, n.frames})
      for (const QRect& r : rects) stopAt(r);
    std::sort(stops.begin(), stops.end(), std::greater<>());
    for (int h : stops) {
      const PlaceCost c = CostAt(top, {width, h}, at(h, own));
      if (c.controls <= best.cost.controls && c.frames <= best.cost.frames) {
        best.frame.setHeight(h);
        break;
      }
    }
  }
  return best;
}

namespace {

bool Related(const std::vector<DockWindow>& w, size_t i, size_t j) {
  return w[j].ownedBy == int(i) || w[i].ownedBy == int(j);
}

struct Around {
  std::vector<QRect> controls, frames, spared, own;
  // Window `w`'s own controls as they are at frame height `height`.
  Neighbours Of(const DockWindow& w, int height) {
    own = ControlsAtHeight(w.controls, {w.frame.height(), w.stretchFrom}, height);
    return {.controls = controls, .frames = frames, .keepClear = spared, .ownControls = own};
  }
};

// What window `i` is judged against: the windows `counts` lets in, where
// they stand in `frames`.
Around AroundOf(const std::vector<DockWindow>& w, const std::vector<QRect>& frames, size_t i,
                const std::vector<bool>& counts) {
  Around a;
  for (size_t j = 0; j < w.size(); ++j) {
    if (j == i || !counts[j] || Related(w, i, j)) continue;
    a.frames.push_back(frames[j]);
    for (const QRect& c : ControlsAtHeight(w[j].controls, {w[j].frame.height(), w[j].stretchFrom}, frames[j].height()))
      (w[j].spared ? a.spared : a.controls).push_back(c.translated(frames[j].topLeft()));
  }
  return a;
}

QPoint WantedOf(const std::vector<DockWindow>& w, const std::vector<QRect>& frames, size_t i) {
  const int to = w[i].dockRightOf;
  if (to >= 0 && size_t(to) < w.size()) return {frames[size_t(to)].right() + 1, frames[size_t(to)].top()};
  return w[i].wanted;
}

// The best frame for window `i` among the others.
BestFittedPlace PlaceOf(const std::vector<DockWindow>& w, const std::vector<QRect>& frames, size_t i,
                        const QRect& area, Around& around) {
  const DockWindow& d = w[i];
  const QPoint wanted = WantedOf(w, frames, i);
  if (d.minHeight > 0)
    return FindBestFittedPlace(frames[i].width(), d.minHeight, d.maxHeight, wanted, area, around.Of(d, d.frame.height()),
                               {d.frame.height(), d.stretchFrom});
  const BestPlace p = FindBestPlace(frames[i].size(), wanted, area, around.Of(d, d.frame.height()));
  return {QRect(p.topLeft, frames[i].size()), p.cost};
}

}  // namespace

int64_t ConflictsOf(const std::vector<DockWindow>& w, const std::vector<QRect>& frames, int i) {
  const std::vector<bool> all(w.size(), true);
  Around around = AroundOf(w, frames, size_t(i), all);
  const QRect& f = frames[size_t(i)];
  return CostAt(f.topLeft(), f.size(), around.Of(w[size_t(i)], f.height())).controls;
}

namespace {

// Docks the windows in the order `docking` gives.
std::vector<QRect> DockInOrder(const QRect& area, const std::vector<DockWindow>& w, const std::vector<size_t>& docking) {
  std::vector<QRect> frames;
  for (const DockWindow& d : w) frames.push_back(d.frame);
  // The windows that stay count from the start; a docking one once docked.
  std::vector<bool> counts(w.size());
  for (size_t i = 0; i < w.size(); ++i) counts[i] = !w[i].docks;
  for (size_t i : docking) {
    Around around = AroundOf(w, frames, i, counts);
    const BestFittedPlace best = PlaceOf(w, frames, i, area, around);
    // Crowded: it stays where it is unless that covers more.
    const bool stays = best.cost.controls > 0 &&
                       CostAt(frames[i].topLeft(), frames[i].size(), around.Of(w[i], frames[i].height())).controls <=
                           best.cost.controls &&
                       area.contains(frames[i]);
    if (!stays) frames[i] = best.frame;
    counts[i] = true;
  }
  // With everything where it went: a window that can cover fewer controls
  // moves; one beside a window that moved follows it where that costs no
  // more; one that covers nothing takes a free place nearer to where it
  // belongs. Each move lowers the conflicts or keeps them at none for the
  // window that moves, so this ends; the bound only guards it.
  const std::vector<bool> all(w.size(), true);
  // A window is judged again once something moved since it last was (the
  // last one docked has seen all the others).
  int moves = 0;
  std::vector<int> judgedAt(w.size(), -1);
  if (!docking.empty()) judgedAt[docking.back()] = 0;
  for (int round = 0; round < 16; ++round) {
    bool moved = false;
    std::vector<bool> movedNow(w.size(), false);
    for (size_t i : docking) {
      if (judgedAt[i] == moves) continue;
      judgedAt[i] = moves;
      Around around = AroundOf(w, frames, i, all);
      const PlaceCost here = CostAt(frames[i].topLeft(), frames[i].size(), around.Of(w[i], frames[i].height()));
      const BestFittedPlace best = PlaceOf(w, frames, i, area, around);
      const int to = w[i].dockRightOf;
      const bool follows = to >= 0 && size_t(to) < w.size() && movedNow[size_t(to)];
      bool take = best.cost.controls < here.controls || (follows && best.cost.controls <= here.controls);
      if (!take && best.cost.controls == 0 && here.controls == 0 && best.frame != frames[i]) {
        // Free either way: the nearer place, judged as the search judges.
        const QPoint wanted = WantedOf(w, frames, i);
        const QPoint start = InsideArea(wanted, frames[i].size(), area);
        const int64_t dx = frames[i].left() - start.x(), dy = frames[i].top() - start.y();
        const PlaceCost now{here.controls, here.frames, dx * dx + dy * dy};
        take = best.cost < now;
      }
      if (take && best.frame != frames[i]) {
        frames[i] = best.frame;
        movedNow[i] = moved = true;
        judgedAt[i] = ++moves;
      }
    }
    if (!moved) break;
  }
  return frames;
}

}  // namespace

std::vector<QRect> PlanDocking(const QRect& area, const std::vector<DockWindow>& w, std::span<const int> order) {
  std::vector<size_t> docking;
  for (int i : order)
    if (i >= 0 && size_t(i) < w.size() && w[size_t(i)].docks) docking.push_back(size_t(i));
  auto conflicts = [&](const std::vector<QRect>& frames) {
    int64_t n = 0;
    for (size_t i : docking) n += ConflictsOf(w, frames, int(i));
    return n;
  };
  auto distances = [&](const std::vector<QRect>& frames) {
    int64_t n = 0;
    for (size_t i : docking) {
      const QPoint d = frames[i].topLeft() - WantedOf(w, frames, i);
      n += int64_t(d.x()) * d.x() + int64_t(d.y()) * d.y();
    }
    return n;
  };
  std::vector<QRect> best = DockInOrder(area, w, docking);
  int64_t bestConflicts = conflicts(best);
  if (bestConflicts == 0) return best;
  // Where the windows in their order leave one crowded, another order may
  // leave room for all: the one covering fewest, then nearest to where they
  // belong (a window docked beside another still comes after it).
  int64_t bestDistance = distances(best);
  std::vector<size_t> other = docking;
  std::sort(other.begin(), other.end());
  do {
    bool keepsBeside = true;
    for (size_t k = 0; k < other.size(); ++k) {
      const int to = w[other[k]].dockRightOf;
      if (to >= 0 && std::find(other.begin() + long(k), other.end(), size_t(to)) != other.end()) keepsBeside = false;
    }
    if (!keepsBeside || other == docking) continue;
    std::vector<QRect> frames = DockInOrder(area, w, other);
    const int64_t c = conflicts(frames);
    const int64_t d = c <= bestConflicts ? distances(frames) : 0;
    if (c < bestConflicts || (c == bestConflicts && d < bestDistance)) {
      best = std::move(frames);
      bestConflicts = c;
      bestDistance = d;
    }
  } while (std::next_permutation(other.begin(), other.end()));
  return best;
}

}  // namespace editor::kit
