// Small helpers every editor window uses: keeping a window on the screen,
// control-array texts, and Shift-JIS byte lengths of box texts.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/kit/window_places.h"

namespace editor::kit {

// Windows are placed by their frames (title bar and borders included) inside
// the work area: the screen less the panels the window manager reserves. A
// window manager frames a window some time after it is shown, so each
// placement below is made again whenever the window's frame changes, for a
// while after it is shown.

// The work area of the window's screen (the primary screen's for null), as
// large as the project's desktop size once that is set.
QRect WorkArea(const QWidget* form = nullptr);

// Moves a window's frame back inside the work area (KeepInsideArea), again as
// the window gets its final size and frame.
void KeepFormOnScreen(QWidget* form);
// Centres a window on its owner, or on the work area when `owner` is null;
// once more when it is first shown, when its size is final.
void CentreForm(QWidget* form, QWidget* owner);
// Places a window against `anchor`'s frame (its left edge under the
// anchor's bottom edge, or its top edge beside the anchor's right edge),
// kept in the work area; again as the frames become known. A null anchor
// only keeps the window on screen.
enum class DockSide { kBelow, kRight };
void DockFormOnScreen(QWidget* form, QWidget* anchor, DockSide side);
// Moves a window's frame to `frameTopLeft`, kept in the work area: the
// docking moves of windows that may already be shown.
void MoveFormOnScreen(QWidget* form, QPoint frameTopLeft);
// The same with the frame's height too (a window whose height fits the room
// below its top).
void MoveFormOnScreen(QWidget* form, const QRect& frame);
// Puts a window's frame where a docking plan put it (its height too), for
// the place it belongs at `wanted`: docked again for that same place
// (DockBesideOthers), it stays while it stands where it was put, as the plan
// already weighed the windows around it.
void PlaceDocked(QWidget* form, const QRect& frame, QPoint wanted);
// The frame height a window fitted to the room below its top had when it was
// first docked (with `fitHeight`); its frame height now if it never was.
int DockedFrameHeight(const QWidget* form);
// The rule in twips: the new top/left for a window of that extent.
int32_t KeepInside(int32_t pos, int32_t extent, int32_t desktop);

// Where a frame of `frame` size goes near `wanted` in `area` among the
// `around` windows (FindBestPlace): the place with the fewest controls
// covered (none, where the screen has room), among those the one overlapping
// the fewest other windows, among those the nearest to `wanted` (kept in the
// area).
struct FreePlace {
  QPoint topLeft;
  int covered = 0;  // how many controls are covered there
};
FreePlace FindFreePlace(QSize frame, QPoint wanted, const QRect& area, const Neighbours& around);
// How many controls a frame covers at that place.
int CoveredAt(QPoint frameTopLeft, QSize frame, const Neighbours& around);

// A window's controls, relative to its frame's top left: its title bar (the
// author moves the window by it) and the buttons, boxes, lists and scroll
// bars on it, each row of a list on its own (a list's scroll bar counts as
// the list).
std::vector<QRect> ControlsOf(const QWidget* form);

// The other shown editor windows: those other than `form`, the windows it
// owns and those in `moving`, with the screen rectangles of their controls
// (buttons, boxes, lists, scroll bars, and the title bar they are moved by);
// and `form`'s own controls, relative to its frame's top left.
struct Surroundings {
  std::vector<QRect> frames;
  std::vector<QRect> controls;
  std::vector<QRect> ownControls;
};
Surroundings WindowsAround(const QWidget* form, std::span<QWidget* const> moving = {});

// Docks a window that stands beside others: its frame at `frameTopLeft` when
// that lies in the work area and covers no other window's controls; else at
// the nearest place that covers none; where there is none, a window already
// shown stays where it is and one being opened takes the place that covers
// the fewest. The windows in `moving` are being docked too: their controls
// do not count. With `fitHeight` the window's height fits the room below its
// top wherever it goes (not below its minimum height, not above the height
// it had when it was first docked). A `partner` (the window it docks to) is
// not covered at all where that can be helped. The window's own controls are
// kept from under the other windows too when it is already shown (it is
// moved, not raised) or with `ownControlsClear`; a window that opens lies
// above the others.
void DockBesideOthers(QWidget* form, QPoint frameTopLeft, std::span<QWidget* const> moving = {},
                      bool fitHeight = false, QWidget* partner = nullptr, bool ownControlsClear = false);
// Opens a window that would cover its neighbours: where the author last moved
// it in this run (`key` names the window), else against `anchor` (or at
// `frameTopLeft` for a null anchor) when that covers no other window's
// controls, else at the nearest place that covers none, else where it covers
// the fewest. A window that docks a `companion` of that frame size at its
// right edge is placed with room for it.
void OpenClearOfOthers(QWidget* form, const char* key, QWidget* anchor, DockSide side, QPoint frameTopLeft = {},
                       QSize companion = {});
// From now on every window shown without a placement of its own is kept
// inside the work area too, once framed (the dialogs the windows open).
void KeepWindowsOnScreen();
// Where the author last moved the window `key` names, if the author did.
std::optional<QPoint> RememberedPlace(const char* key);
void ForgetPlaces();

void SetControlArrayText(std::span<QLineEdit* const> controls, const QString& text);
// text2 for members whose text colour is RGB(0, 192, 192), text1 for others.
void SetControlArrayTextByColor(std::span<QLineEdit* const> controls, const QString& text1,
                                const QString& text2);

// The part before the first NUL; the whole text when it has none.
std::string CutAtNul(std::string_view text);
QString CutAtNul(const QString& text);

// Focus, then select the whole text; nothing happens for a missing box.
void FocusAndSelectAll(QLineEdit* box);
void SelectAllText(QLineEdit* box);

// Fills `bytes` with `fill`, then copies the text's Shift-JIS bytes (as many
// as fit; a double-byte character may be cut). No NUL is added.
void StringToByteArray(const QString& text, std::span<uint8_t> bytes, uint8_t fill);
int32_t AnsiByteLength(const QString& text);
// The first n Shift-JIS bytes of the text as text. A double-byte character
// whose second byte falls beyond n is dropped whole rather than left as a
// stray lead byte.
QString LeftAnsiBytes(const QString& text, int32_t n);

}  // namespace editor::kit
