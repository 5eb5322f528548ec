// Small helpers every editor window uses: keeping a window on the screen,
// control-array texts, and Shift-JIS byte lengths of box texts.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace editor::kit {

// Moves a window back inside the desktop (gDesktopWidth/Height, twips): a
// window beyond the right or bottom edge is pulled in, never past the top
// left corner; one above or left of the screen stays where it is. The rule
// runs again as the window gets its final size (shown, resized, framed),
// until it is first painted.
void KeepFormOnScreen(QWidget* form);
// Centres a window on its owner, or on the screen when `owner` is null; once
// more when it is first shown, when its size is final.
void CentreForm(QWidget* form, QWidget* owner);
// Places a window against `anchor`'s frame (its left edge under the
// anchor's bottom edge, or its top edge beside the anchor's right edge),
// then KeepFormOnScreen; both again as the frames become known, until the
// window is first painted. A null anchor only keeps the window on screen.
enum class DockSide { kBelow, kRight };
void DockFormOnScreen(QWidget* form, QWidget* anchor, DockSide side);
// Moves a window's frame to `frameTopLeft`, then KeepFormOnScreen: the docking
// moves of windows that may already be shown (a shown window is moved once,
// one still to be shown as KeepFormOnScreen does).
void MoveFormOnScreen(QWidget* form, QPoint frameTopLeft);
// The rule in twips: the new top/left for a window of that extent.
int32_t KeepInside(int32_t pos, int32_t extent, int32_t desktop);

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
