// The display: an SDL window showing the primary surface, display modes,
// vertical-blank and scan-line stand-ins derived from the clock, and frame
// capture for tests. Headless (SDL's dummy driver) when there is no display.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/video/surface.h"

struct SDL_Window;
struct SDL_Rect;
struct SDL_Surface;

namespace host {

struct DisplayMode {
  int32_t width = 0, height = 0, bitCount = 0;
};

// Where a picture stands in a window that shows it scaled with its shape
// kept, centred between black bars, and points mapped between the two.
struct PictureFit {
  int32_t pictureWidth = 1, pictureHeight = 1;
  int32_t left = 0, top = 0, width = 1, height = 1;  // the shown picture, in the window

  // As large as the window allows; a picture of the window's size fills it.
  static PictureFit Of(int32_t pictureWidth, int32_t pictureHeight, int32_t windowWidth,
                       int32_t windowHeight);
  // A window pixel to the picture pixel shown there (beyond the picture's
  // edges for a pixel of a bar).
  void ToPicture(int32_t* x, int32_t* y) const;
  // A picture pixel to the first window pixel that shows it. The corners of
  // a picture rectangle (right and bottom exclusive) give exactly the window
  // pixels that show it.
  void ToWindow(int32_t* x, int32_t* y) const;
};

class Display {
 public:
  static Display& Get();

  // Binds the display to the runtime's window (or creates a hidden one when
  // `window` is null) with the given client size.
  int32_t Open(SDL_Window* window, int32_t clientWidth, int32_t clientHeight);
  bool IsOpen() const { return open_; }
  // Releases the primary surface and the window we created; restores the mode.
  void Close();

  int32_t SetCooperativeLevel(bool fullScreen);
  bool FullScreen() const { return fullScreen_; }
  int32_t SetDisplayMode(int32_t width, int32_t height, int32_t bitCount, int32_t refreshHz);
  int32_t RestoreDisplayMode();
  DisplayMode CurrentMode() const { return mode_; }

  // The primary surface: the window's client area (window modes) or the
  // display mode (full screen). Created by CreatePrimary, owned here.
  int32_t CreatePrimary();
  Surface* Primary() { return primary_.get(); }
  void ReleasePrimary() { primary_.reset(); }
  // Maps the pages of `back` and, in a window, of the window's own pixels,
  // both of which the first present writes (see Prefault). The window's
  // pixels are made here for that.
  void PrefaultFrame(Surface& back);

  // Client origin in desktop coordinates; display rectangles are given in them.
  std::pair<int32_t, int32_t> ClientOrigin() const;

  // Shows src (of `back`) stretched onto dst (desktop coordinates) of the
  // primary surface, as the window shows the primary: in one pass from the
  // back buffer into the window's pixels. The primary surface's own pixels
  // are not written. kSurfaceLost when either surface is lost.
  int32_t Present(Surface& back, const Rect& src, const Rect& dst);
  // Present for an expose: the whole window goes to the screen again, the
  // bars beside the picture painted black, not only the picture.
  int32_t Repaint(Surface& back, const Rect& src, const Rect& dst);

  // Makes the primary surface, the one GDI draws on, the picture shown, so a
  // box opened next appears over what the player last saw. DDERR_NOTFOUND
  // while there is no primary surface.
  int32_t FlipToGDISurface();

  // How the primary surface stands in the window: in full screen the mode is
  // shown scaled onto the whole desktop; in window modes one to one, unless
  // the window manager forced another client size: then scaled onto it with
  // its shape kept, between black bars, as in full screen.
  PictureFit Fit() const;
  // A point of the window (full screen: the whole desktop) in the pixels of
  // the shown picture, and back; unchanged in a window of the size asked for.
  void WindowToPicture(int32_t* x, int32_t* y) const { Fit().ToPicture(x, y); }
  void PictureToWindow(int32_t* x, int32_t* y) const { Fit().ToWindow(x, y); }

  // Waits for the start of the next vertical blank (60 Hz from the clock).
  int32_t WaitForVerticalBlank();
  // The beam's line now, 0 .. desktop height + 44.
  int32_t GetScanLine(uint32_t* line);

 private:
  Display() = default;
  // The back buffer's `src` on `dst` of the primary surface, as the window shows it.
  void ShowFrame(Surface& back, const Rect& src, const Rect& dst);
  // Makes `back` live in the window's pixels where the window shows it one
  // to one in its own format; false where it cannot.
  bool Lend(Surface& back, const Rect& src, const Rect& dst, SDL_Surface* ws);
  // A back buffer living in the window's pixels moves back into its own.
  void ReturnLent();

  bool open_ = false;
  bool ownWindow_ = false;
  bool fullScreen_ = false;
  SDL_Window* window_ = nullptr;
  int32_t clientWidth_ = 0, clientHeight_ = 0;
  DisplayMode mode_;
  std::unique_ptr<Surface> primary_;
};

// Desktop figures (host::GetDesktopMode, with sane values when it has none).
int32_t DesktopWidth();
int32_t DesktopHeight();
int32_t DesktopDepth();

// The DwmFlush stand-in: waits for the next vertical blank; 0 on success.
int32_t DwmFlush();

namespace test {
void RefuseDisplayMode(int32_t width, int32_t height, int32_t bitCount);
void ClearDisplayModeRefusals();
// Every set mode attempted so far, in order.
const std::vector<DisplayMode>& DisplayModeAttempts();
void SetScanLineFails(bool fail);
// The next scan-line reads answer these, in order, before the clock does.
void ScriptScanLines(const std::vector<uint32_t>& lines);
void SetVerticalBlankFails(bool fail);
// Keeps a copy of each presented picture from now on (off by default and
// after ResetDisplay: presenting makes no copy unless a test asks).
void CaptureFrames(bool on);
// The last picture presented while capturing (X8R8G8B8 values, row by row,
// primary-sized) and how many presents happened.
const std::vector<uint32_t>& CapturedFrame();
int32_t CapturedWidth();
int32_t CapturedHeight();
int32_t PresentCount();
void ResetDisplay();
}  // namespace test

}  // namespace host
