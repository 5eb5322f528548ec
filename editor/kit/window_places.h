// Where windows go beside each other on the screen, worked out on plain
// rectangles (no widgets): the place for one window that covers the fewest
// of the other windows' controls, and the docking of several windows at once
// around a window that stays (the tool bar).
//
// A window's controls are what the author clicks, types into or drags the
// window by: its buttons, boxes, scroll bars, its title bar, and each row of
// a list (a list is made of rows over its whole area). Two windows conflict
// where one's frame lies over the other's controls, whichever is above:
// windows that are moved are not raised, so either may be the lower one.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <span>
#include <vector>

namespace editor::kit {

// The top left that brings a frame of that size wholly inside `area`: pulled
// back past the right and bottom edges, then past the left and top ones (a
// frame larger than the area keeps its top left corner in it).
QPoint InsideArea(QPoint frameTopLeft, QSize frame, const QRect& area);

// What a window placed among others must keep clear of, in screen
// rectangles: the other windows' controls and frames, rectangles to keep
// clear whenever that can be helped, and the window's own controls (relative
// to its frame's top left), which the other windows' frames must not cover.
struct Neighbours {
  std::span<const QRect> controls = {};
  std::span<const QRect> frames = {};
  std::span<const QRect> keepClear = {};
  std::span<const QRect> ownControls = {};
};

// How good a place is: covered controls first (the others' under this frame
// and this window's own under the others' frames; a rectangle to keep clear
// weighs more than any number of controls), overlapped windows second, the
// squared distance from where the window was wanted last.
struct PlaceCost {
  int64_t controls = 0;
  int frames = 0;
  int64_t distance = 0;
  bool operator<(const PlaceCost& o) const {
    if (controls != o.controls) return controls < o.controls;
    if (frames != o.frames) return frames < o.frames;
    return distance < o.distance;
  }
};

// The cost of a frame of `frame` size at `topLeft` (its distance left 0).
PlaceCost CostAt(QPoint topLeft, QSize frame, const Neighbours& around);

// The best place for a frame of `frame` size in `area`, near `wanted`
// (pulled inside the area first): over every position in the area, the one
// with the lowest cost. Exact: the positions are cut into cells on which
// every count is the same, and each cell is judged by its point nearest to
// where the window was wanted.
struct BestPlace {
  QPoint topLeft;
  PlaceCost cost;
};
BestPlace FindBestPlace(QSize frame, QPoint wanted, const QRect& area, const Neighbours& around);

// The same for a window whose height fits the room below its top (it
// scrolls): any frame height from `minHeight` to `maxHeight`. Its own
// controls in `around` are those at frame height `stretch.height`; the ones
// from `stretch.from` down (relative to the frame's top: the line below the
// scrolled area) follow its bottom edge, and one that starts above that line
// and ends below it (a scroll bar beside the scrolled area) grows and
// shrinks with the window. The place is
// the best one at the shortest, the tallest or the fitting height; there the
// window is as tall as the room below its top allows without covering more.
struct Stretch {
  int height = 0;  // the frame height the controls were taken at
  int from = -1;   // -1: nothing follows the bottom edge
};
std::vector<QRect> ControlsAtHeight(std::span<const QRect> controls, const Stretch& stretch, int height);
struct BestFittedPlace {
  QRect frame;
  PlaceCost cost;
};
BestFittedPlace FindBestFittedPlace(int width, int minHeight, int maxHeight, QPoint wanted, const QRect& area,
                                    const Neighbours& around, const Stretch& stretch = {});

// One window in a docking plan, in screen pixels.
struct DockWindow {
  QRect frame = {};                  // where it stands
  std::vector<QRect> controls = {};  // relative to the frame's top left
  bool docks = false;           // moved by the plan; the others stay
  QPoint wanted = {};           // where a docking window belongs (its frame's top left)
  int dockRightOf = -1;         // or: beside that window's right edge, wherever that goes
  int minHeight = 0;            // > 0: the frame height fits the room below its top,
  int maxHeight = 0;            //      from minHeight to maxHeight,
  int stretchFrom = -1;         //      its controls from there down following its bottom edge
  int ownedBy = -1;             // a window's own dialogs lie above it and do not count against it
  bool spared = false;          // its controls weigh more than any number of others' (PlaceCost)
};

// Docks the windows `order` names, in that order, among the others: each
// takes the best place (FindBestPlace) near where it belongs among the
// windows that stay and those already docked; one that finds no place free
// of controls stays where it is when that covers no more. Then, while one
// of them can reach a place that covers fewer controls with all the others
// where they ended, it moves there, and each that covers nothing moves to a
// free place nearer to where it belongs if there is one. So where the work
// area holds a place that covers no other window's controls for a window,
// it ends in one. Returns every window's frame.
std::vector<QRect> PlanDocking(const QRect& area, const std::vector<DockWindow>& windows, std::span<const int> order);

// The controls window `i` covers or has covered at `frames` (the other
// windows at theirs), counted as FindBestPlace counts them (a spared
// window's as rectangles to keep clear).
int64_t ConflictsOf(const std::vector<DockWindow>& windows, const std::vector<QRect>& frames, int i);

}  // namespace editor::kit
