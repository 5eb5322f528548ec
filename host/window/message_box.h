// The message box as a window of its own: drawn with the runtime's fonts
// (host/gdi, FreeType and fontconfig), so Japanese text reads on any desktop;
// centred on its owner or the screen and kept on the screen; answered with
// the keyboard (Enter, Esc, Tab, arrows, the buttons' letters) or the mouse.
// While it is open a request to end the program (SIGTERM, the session
// ending) closes it, and the request stays queued for the window's pump.
// Every program that links this library has it installed as the message
// box presenter (host/core/msgbox.h) before main starts.
//
// The layout, the picture and the keys are plain functions, so they are
// tested without a display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/msgbox.h"
#include "host/gdi/text.h"
#include "host/video/surface.h"
#include "host/window/window.h"

namespace host::msgbox {

// The box as a window; false from Show when no window can be opened.
MessageBoxPresenter& WindowPresenter();

// The face and size the box writes with; null when no installed face serves.
FontPtr BoxFont();

struct ButtonLayout {
  int id = 0;                // IDOK, IDCANCEL ...
  std::string labelSjis;
  int accessKey = 0;         // SDL scancode of the button's letter; 0 for none
  Rect rect;
};

struct Layout {
  int32_t width = 0, height = 0;   // client size
  Rect icon;                       // empty for a box without an icon
  Rect text;                       // the text's rectangle (cut to what the box shows)
  int32_t wrapWidth = 0;           // the width the lines wrap at
  std::string textSjis;            // line breaks as LF only
  int32_t stripTop = 0;            // the top of the button strip
  std::vector<ButtonLayout> buttons;
  int defaultIndex = 0;            // the button with the focus at first
};

// The button labels as the box shows them (Shift-JIS).
std::string ButtonLabel(int id);

// Lays out a box for text (Shift-JIS, lines ending in CR LF, CR or LF) on a
// screen of the given size: the text wraps so the box takes at most about
// two thirds of the screen's width, and what does not fit the screen's
// height is cut. The box is wide enough for a title bar to show the caption.
Layout LayOut(const Font& font, std::string_view textSjis, std::string_view captionSjis, uint32_t type,
              int32_t screenWidth, int32_t screenHeight);

// Draws the box into a surface of the layout's size. `focused` is the index
// of the button with the keyboard focus, `pressed` the one held down by the
// mouse (-1: none).
void Render(Surface& surface, const Font& font, const Layout& layout, uint32_t type, int focused, int pressed);

// Where the box's client area goes on the screen: centred on the owner's
// outer rectangle (or on `screen` without one), then moved so that the box
// with its frame lies inside `screen` (its top-left corner wins when the box
// is larger). `frame` is the frame's thickness on each side.
WindowRect PlaceBox(int32_t width, int32_t height, const WindowRect* owner, const WindowRect& screen,
                    const WindowRect& frame);

// Where the box's picture goes in a client area of the given size: centred
// at its own size, or scaled down to fit (keeping its shape) when the window
// manager gave the box less room than it asked for.
Rect PictureRect(int32_t clientWidth, int32_t clientHeight, int32_t pictureWidth, int32_t pictureHeight);

// A point of the client area in the picture's coordinates, for `shown` as
// PictureRect placed it; a point beside the picture gives (-1, -1).
void ClientToPicture(const Rect& shown, int32_t pictureWidth, int32_t pictureHeight, int32_t* x, int32_t* y);

// The keyboard and mouse of an open box.
class BoxInput {
 public:
  BoxInput(const Layout& layout, uint32_t type);

  int Focused() const { return focused_; }
  int Pressed() const { return pressed_; }
  // A key press (SDL scancode); the answer it gives, or 0 when the box stays
  // open. Enter and Space press the focused button; Esc answers Cancel (or
  // OK on a lone OK button) and nothing on Yes/No and Abort/Retry/Ignore;
  // Tab, Shift+Tab and the arrows move the focus; a button's letter presses
  // it.
  int Key(int sdlScancode, bool shift);
  // The window's close button: as Esc.
  int Close() const;
  // Mouse button 1 at client (x, y). A button answers when it is released
  // over the button it was pressed on.
  void MouseDown(int32_t x, int32_t y);
  int MouseUp(int32_t x, int32_t y);
  // Whether the picture changed since the last call.
  bool TakeRedraw();

 private:
  int ButtonAt(int32_t x, int32_t y) const;
  const Layout& layout_;
  uint32_t type_;
  int focused_ = 0;
  int pressed_ = -1;
  bool redraw_ = true;
};

}  // namespace host::msgbox
