#include "host/window/message_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/core/desktop.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "host/gdi/pixels.h"
#include "host/window/dialog_x11.h"
#include "host/window/true_origin.h"

namespace host {
namespace msgbox {
namespace {

// Colours as 0x00BBGGRR.
constexpr uint32_t kTextArea = 0xFFFFFF;
constexpr uint32_t kStrip = 0xF0F0F0;
constexpr uint32_t kStripLine = 0xDFDFDF;
constexpr uint32_t kButtonFace = 0xE1E1E1;
constexpr uint32_t kButtonPressed = 0xF7E4CC;
constexpr uint32_t kButtonEdge = 0xADADAD;
constexpr uint32_t kFocusEdge = 0xD77800;
constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kWarningYellow = 0x00C8FF;
constexpr uint32_t kErrorRed = 0x2828DC;
constexpr uint32_t kQuestionBlue = 0xC85A00;
constexpr uint32_t kWhite = 0xFFFFFF;

constexpr int32_t kPad = 16;          // around the text and the icon
constexpr int32_t kIconSize = 32;
constexpr int32_t kIconGap = 12;      // between icon and text
constexpr int32_t kButtonGap = 8;
constexpr int32_t kButtonMinWidth = 88;
constexpr int32_t kStripPad = 11;     // above and below the buttons
constexpr int32_t kMinWidth = 200;
// Beside the caption in a title bar: the window manager's icon and buttons.
constexpr int32_t kCaptionAllowance = 120;
// Room kept on the screen for a window manager's frame.
constexpr int32_t kFrameAllowance = 64;

std::string Sjis(const char* utf8) { return Utf8ToSjis(utf8); }

// CR LF and a lone CR become LF.
std::string NormalizeBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

int AccessKeyOf(int id) {
  switch (id) {
    case IDYES: return SDL_SCANCODE_Y;
    case IDNO: return SDL_SCANCODE_N;
    case IDABORT: return SDL_SCANCODE_A;
    case IDRETRY: return SDL_SCANCODE_R;
    case IDIGNORE: return SDL_SCANCODE_I;
    default: return 0;
  }
}

Rect Clip(Rect r, const Surface& s) {
  r.left = std::clamp(r.left, 0, s.Width());
  r.right = std::clamp(r.right, r.left, s.Width());
  r.top = std::clamp(r.top, 0, s.Height());
  r.bottom = std::clamp(r.bottom, r.top, s.Height());
  return r;
}

void Fill(Surface& s, Rect r, uint32_t colorRef) {
  r = Clip(r, s);
  if (r.Width() > 0 && r.Height() > 0) s.Blt(&r, nullptr, nullptr, kBltColorFill, ColorRefToPixel(s.Format(), colorRef));
}

void Frame(Surface& s, const Rect& r, int32_t thickness, uint32_t colorRef) {
  Fill(s, {r.left, r.top, r.right, r.top + thickness}, colorRef);
  Fill(s, {r.left, r.bottom - thickness, r.right, r.bottom}, colorRef);
  Fill(s, {r.left, r.top, r.left + thickness, r.bottom}, colorRef);
  Fill(s, {r.right - thickness, r.top, r.right, r.bottom}, colorRef);
}

void Blend(Surface& s, int32_t x, int32_t y, uint32_t colorRef, uint32_t coverage) {
  if (x < 0 || y < 0 || x >= s.Width() || y >= s.Height() || coverage == 0) return;
  const PixelFormat f = s.Format();
  const uint32_t d = PixelToColorRef(f, s.GetRaw(x, y));
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    const uint32_t dc = (d >> sh) & 0xFF, sc = (colorRef >> sh) & 0xFF;
    out |= ((dc * (255 - coverage) + sc * coverage + 127) / 255) << sh;
  }
  s.PutRaw(x, y, ColorRefToPixel(f, out));
}

// A shape in the icon's 32 x 32 cell, smoothed by 4 x 4 samples a pixel.
template <typename Inside>
void Shape(Surface& s, const Rect& cell, uint32_t colorRef, Inside inside) {
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      uint32_t hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
      Blend(s, cell.left + x, cell.top + y, colorRef, hits * 255 / 16);
    }
}

void DrawIcon(Surface& s, const Rect& cell, uint32_t type) {
  const uint32_t icon = type & MB_ICONMASK;
  const char* mark = nullptr;
  uint32_t markColor = kWhite;
  int32_t markDrop = 0;  // the mark sits lower in the triangle
  if (icon == MB_ICONWARNING) {
    Shape(s, cell, kWarningYellow, [](double x, double y) {
      // Apex (16, 2), base from (1, 30) to (31, 30).
      return y <= 30 && y >= 2 + std::abs(x - 16) * 28 / 15;
    });
    mark = "!";
    markColor = kInk;
    markDrop = 4;
  } else {
    const uint32_t disc = icon == MB_ICONERROR ? kErrorRed : kQuestionBlue;
    Shape(s, cell, disc, [](double x, double y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 15.0 * 15.0; });
    mark = icon == MB_ICONERROR ? "×" : icon == MB_ICONQUESTION ? "?" : "i";
  }
  LogFont lf;
  lf.height = -22;
  lf.weight = FW_BOLD;
  lf.charSet = SHIFTJIS_CHARSET;
  const std::string face = Sjis("ＭＳ Ｐゴシック");
  std::memcpy(lf.faceName, face.data(), std::min(face.size(), LF_FACESIZE - 1));
  FontPtr font = CreateFontIndirect(lf);
  if (!font) return;
  const std::string text = Sjis(mark);
  const TextSize size = GetTextExtent(*font, text);
  TextContext dc(&s);
  dc.SelectFont(font.get());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(markColor);
  dc.TextOut(cell.left + (kIconSize - size.cx) / 2, cell.top + (kIconSize - size.cy) / 2 + markDrop, text);
}

}  // namespace

FontPtr BoxFont() {
  LogFont lf;
  lf.height = -16;
  lf.weight = FW_NORMAL;
  lf.charSet = SHIFTJIS_CHARSET;
  const std::string face = Sjis("ＭＳ Ｐゴシック");
  std::memcpy(lf.faceName, face.data(), std::min(face.size(), LF_FACESIZE - 1));
  return CreateFontIndirect(lf);
}

std::string ButtonLabel(int id) {
  switch (id) {
    case IDCANCEL: return Sjis("キャンセル");
    case IDABORT: return Sjis("中止(A)");
    case IDRETRY: return Sjis("再試行(R)");
    case IDIGNORE: return Sjis("無視(I)");
    case IDYES: return Sjis("はい(Y)");
    case IDNO: return Sjis("いいえ(N)");
    default: return "OK";
  }
}

Layout LayOut(const Font& font, std::string_view textSjis, std::string_view captionSjis, uint32_t type,
              int32_t screenWidth, int32_t screenHeight) {
  Layout l;
  l.textSjis = NormalizeBreaks(textSjis);
  const int32_t lineH = GetTextMetrics(font).height;
  const uint32_t icon = type & MB_ICONMASK;
  const bool hasIcon = icon == MB_ICONERROR || icon == MB_ICONQUESTION || icon == MB_ICONWARNING ||
                       icon == MB_ICONINFORMATION;
  const int32_t textLeft = kPad + (hasIcon ? kIconSize + kIconGap : 0);
  const int32_t widest = screenWidth > 0 ? std::max(kMinWidth, screenWidth * 2 / 3) : 640;
  l.wrapWidth = std::max<int32_t>(80, widest - textLeft - kPad);

  TextContext measure(nullptr);
  measure.SelectFont(&font);
  Rect text{0, 0, l.wrapWidth, 0};
  measure.DrawText(l.textSjis, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  const int32_t textW = text.Width(), textH = std::max(text.Height(), lineH);

  // The buttons, right-aligned in the strip.
  const int32_t buttonH = lineH + 12;
  int32_t buttonsW = 0;
  for (int id : MessageBoxButtons(type)) {
    ButtonLayout b;
    b.id = id;
    b.labelSjis = ButtonLabel(id);
    b.accessKey = AccessKeyOf(id);
    const int32_t w = std::max(kButtonMinWidth, GetTextExtent(font, b.labelSjis).cx + 24);
    b.rect = {0, 0, w, buttonH};
    buttonsW += w + (l.buttons.empty() ? 0 : kButtonGap);
    l.buttons.push_back(b);
  }
  const int def = DefaultMessageBoxAnswer(type);
  for (size_t i = 0; i < l.buttons.size(); ++i)
    if (l.buttons[i].id == def) l.defaultIndex = int(i);

  const int32_t captionW = GetTextExtent(font, captionSjis).cx + kCaptionAllowance;
  l.width = std::max({textLeft + textW + kPad, buttonsW + 2 * kPad, captionW, kMinWidth});
  if (screenWidth > 0) l.width = std::min(l.width, screenWidth);
  const int32_t stripH = buttonH + 2 * kStripPad;
  int32_t bodyH = std::max(hasIcon ? kIconSize : 0, textH) + 2 * kPad;
  if (screenHeight > 0) bodyH = std::max(std::min(bodyH, screenHeight - kFrameAllowance - stripH), lineH + 2 * kPad);
  l.stripTop = bodyH;
  l.height = bodyH + stripH;

  // Text shorter than the icon is centred on it.
  const int32_t textTop = kPad + (hasIcon && textH < kIconSize ? (kIconSize - textH) / 2 : 0);
  l.text = {textLeft, textTop, textLeft + textW, std::min(textTop + textH, bodyH - kPad)};
  if (hasIcon) l.icon = {kPad, kPad, kPad + kIconSize, kPad + kIconSize};

  int32_t x = l.width - kPad - buttonsW;
  for (ButtonLayout& b : l.buttons) {
    const int32_t w = b.rect.Width();
    b.rect = {x, l.stripTop + kStripPad, x + w, l.stripTop + kStripPad + buttonH};
    x += w + kButtonGap;
  }
  return l;
}

void Render(Surface& s, const Font& font, const Layout& l, uint32_t type, int focused, int pressed) {
  Fill(s, {0, 0, s.Width(), l.stripTop}, kTextArea);
  if (l.icon.Width() > 0) DrawIcon(s, l.icon, type);
  TextContext dc(&s);
  dc.SelectFont(&font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kInk);
  Rect text{l.text.left, l.text.top, l.text.left + l.wrapWidth, l.text.bottom};
  dc.DrawText(l.textSjis, &text, DT_WORDBREAK | DT_NOPREFIX);
  // The strip covers lines cut at the bottom.
  Fill(s, {0, l.stripTop, s.Width(), s.Height()}, kStrip);
  Fill(s, {0, l.stripTop, s.Width(), l.stripTop + 1}, kStripLine);
  const int32_t lineH = GetTextMetrics(font).height;
  for (size_t i = 0; i < l.buttons.size(); ++i) {
    const ButtonLayout& b = l.buttons[i];
    Fill(s, b.rect, int(i) == pressed ? kButtonPressed : kButtonFace);
    if (int(i) == focused)
      Frame(s, b.rect, 2, kFocusEdge);
    else
      Frame(s, b.rect, 1, kButtonEdge);
    const int32_t w = GetTextExtent(font, b.labelSjis).cx;
    dc.TextOut(b.rect.left + (b.rect.Width() - w) / 2, b.rect.top + (b.rect.Height() - lineH) / 2, b.labelSjis);
  }
}

WindowRect PlaceBox(int32_t width, int32_t height, const WindowRect* owner, const WindowRect& screen,
                    const WindowRect& frame) {
  const int64_t outerW = int64_t(width) + frame.left + frame.right;
  const int64_t outerH = int64_t(height) + frame.top + frame.bottom;
  const WindowRect& around = owner ? *owner : screen;
  int64_t left = (int64_t(around.left) + around.right) / 2 - outerW / 2;
  int64_t top = (int64_t(around.top) + around.bottom) / 2 - outerH / 2;
  left = std::max<int64_t>(std::min<int64_t>(left, int64_t(screen.right) - outerW), screen.left);
  top = std::max<int64_t>(std::min<int64_t>(top, int64_t(screen.bottom) - outerH), screen.top);
  const int32_t x = int32_t(left + frame.left), y = int32_t(top + frame.top);
  return {x, y, x + width, y + height};
}

Rect PictureRect(int32_t clientWidth, int32_t clientHeight, int32_t pictureWidth, int32_t pictureHeight) {
  if (clientWidth <= 0 || clientHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
  int64_t w = pictureWidth, h = pictureHeight;
  if (w > clientWidth || h > clientHeight) {
    if (int64_t(clientWidth) * pictureHeight <= int64_t(clientHeight) * pictureWidth) {
      w = clientWidth;
      h = std::max<int64_t>(1, int64_t(pictureHeight) * clientWidth / pictureWidth);
    } else {
      h = clientHeight;
      w = std::max<int64_t>(1, int64_t(pictureWidth) * clientHeight / pictureHeight);
    }
  }
  const int32_t left = int32_t((clientWidth - w) / 2), top = int32_t((clientHeight - h) / 2);
  return {left, top, left + int32_t(w), top + int32_t(h)};
}

void ClientToPicture(const Rect& shown, int32_t pictureWidth, int32_t pictureHeight, int32_t* x, int32_t* y) {
  if (shown.Width() <= 0 || shown.Height() <= 0 || *x < shown.left || *y < shown.top || *x >= shown.right ||
      *y >= shown.bottom) {
    *x = *y = -1;
    return;
  }
  *x = int32_t(int64_t(*x - shown.left) * pictureWidth / shown.Width());
  *y = int32_t(int64_t(*y - shown.top) * pictureHeight / shown.Height());
}

BoxInput::BoxInput(const Layout& layout, uint32_t type) : layout_(layout), type_(type), focused_(layout.defaultIndex) {}

int BoxInput::Key(int sdlScancode, bool shift) {
  const int n = int(layout_.buttons.size());
  if (n == 0) return 0;
  auto move = [&](int step) {
    focused_ = (focused_ + step + n) % n;
    redraw_ = true;
    return 0;
  };
  switch (sdlScancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_SPACE: return layout_.buttons[size_t(focused_)].id;
    case SDL_SCANCODE_ESCAPE: return MessageBoxEscapeAnswer(type_);
    case SDL_SCANCODE_TAB: return move(shift ? -1 : 1);
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_UP: return move(-1);
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_DOWN: return move(1);
    default: break;
  }
  for (const ButtonLayout& b : layout_.buttons)
    if (b.accessKey != 0 && b.accessKey == sdlScancode) return b.id;
  return 0;
}

int BoxInput::Close() const { return MessageBoxEscapeAnswer(type_); }

int BoxInput::ButtonAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < layout_.buttons.size(); ++i) {
    const Rect& r = layout_.buttons[i].rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return int(i);
  }
  return -1;
}

void BoxInput::MouseDown(int32_t x, int32_t y) {
  const int i = ButtonAt(x, y);
  if (i < 0) return;
  pressed_ = focused_ = i;
  redraw_ = true;
}

int BoxInput::MouseUp(int32_t x, int32_t y) {
  if (pressed_ < 0) return 0;
  const int was = pressed_;
  pressed_ = -1;
  redraw_ = true;
  return ButtonAt(x, y) == was ? layout_.buttons[size_t(was)].id : 0;
}

bool BoxInput::TakeRedraw() {
  const bool r = redraw_;
  redraw_ = false;
  return r;
}

namespace {

// A hint set for as long as the box is open, then put back.
class ScopedHint {
 public:
  ScopedHint(const char* name, const char* value) : name_(name) {
    if (const char* old = SDL_GetHint(name)) old_ = old;
    SDL_SetHint(name, value);
  }
  ~ScopedHint() { SDL_SetHint(name_, old_ ? old_->c_str() : nullptr); }
  ScopedHint(const ScopedHint&) = delete;
  ScopedHint& operator=(const ScopedHint&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

uint32_t WindowIdOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

// Takes the box's own events and a quit request out of SDL's queue; the
// rest stays there for the window's pump after the box.
// The owner takes no input while its box is open: a key pressed in it
// answers the box, and a click on it only brings the box back. Its
// activation, restore and close button bring the box back too (and stay
// queued, as does its expose).
struct Taken {
  uint32_t boxId = 0;
  uint32_t ownerId = 0;
  bool ownerExposed = false;
  bool bringBack = false;
  std::vector<SDL_Event> events;
};

int TakeBoxEvents(void* data, SDL_Event* e) {
  Taken& taken = *static_cast<Taken*>(data);
  if (e->type == SDL_QUIT || (taken.boxId != 0 && WindowIdOf(*e) == taken.boxId)) {
    taken.events.push_back(*e);
    return 0;
  }
  if (taken.ownerId == 0 || WindowIdOf(*e) != taken.ownerId) return 1;
  switch (e->type) {
    case SDL_KEYDOWN:
      taken.events.push_back(*e);
      return 0;
    case SDL_MOUSEBUTTONDOWN:
      taken.bringBack = true;
      return 0;
    case SDL_WINDOWEVENT:
      switch (e->window.event) {
        case SDL_WINDOWEVENT_EXPOSED: taken.ownerExposed = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_CLOSE: taken.bringBack = true; break;
        default: break;
      }
      return 1;
    default:
      return 1;
  }
}

// Copies the picture to the window where PictureRect puts it, in the strip's
// grey around it; returns that place.
Rect Present(SDL_Window* window, const Surface& picture) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return {};
  const Rect at = PictureRect(target->w, target->h, picture.Width(), picture.Height());
  if (at.Width() <= 0) return at;
  if (at.Width() != target->w || at.Height() != target->h)
    SDL_FillRect(target, nullptr,
                 SDL_MapRGB(target->format, kStrip & 0xFF, (kStrip >> 8) & 0xFF, (kStrip >> 16) & 0xFF));
  if (at.Width() == picture.Width() && at.Height() == picture.Height()) {
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    uint8_t* corner = static_cast<uint8_t*>(target->pixels) + ptrdiff_t(at.top) * target->pitch +
                      ptrdiff_t(at.left) * target->format->BytesPerPixel;
    SDL_ConvertPixels(at.Width(), at.Height(), SDL_PIXELFORMAT_RGB888, picture.Row(0), picture.Pitch(),
                      target->format->format, corner, target->pitch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  } else if (SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
                 const_cast<void*>(static_cast<const void*>(picture.Row(0))), picture.Width(), picture.Height(), 32,
                 int(picture.Pitch()), SDL_PIXELFORMAT_RGB888)) {
    SDL_Rect to{at.left, at.top, at.Width(), at.Height()};
    SDL_BlitScaled(source, nullptr, target, &to);
    SDL_FreeSurface(source);
  }
  SDL_UpdateWindowSurface(window);
  return at;
}

WindowRect OuterRectOf(SDL_Window* window) {
  int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
  // SDL's idea of the place is stale after a window manager moved the
  // window while it sized it (matchbox filling the screen with it).
  if (!detail::TrueClientOrigin(window, &x, &y)) SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  return {x - left, y - top, x + w + right, y + h + bottom};
}

// Shows the box and waits for an answer; false when it cannot be shown.
bool ShowBoxWindow(std::string_view textSjis, std::string_view captionSjis, uint32_t type, int* answer) {
  FontPtr font = BoxFont();
  if (!font) return false;
  // Started for the box; it stays started after a quit request, which then
  // waits in its queue for the window's pump.
  if (!StartVideo()) return false;

  SDL_Window* owner = SDL_GetWindowFromID(MessageBoxOwnerId());
  const Uint32 ownerFlags = owner ? SDL_GetWindowFlags(owner) : 0;
  const bool ownerShown = owner && (ownerFlags & SDL_WINDOW_SHOWN) && !(ownerFlags & SDL_WINDOW_MINIMIZED);
  int display = owner ? SDL_GetWindowDisplayIndex(owner) : 0;
  if (display < 0) display = 0;
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
    SDL_GetDisplayBounds(display, &bounds);
  const WindowRect screen{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};

  const Layout layout = LayOut(*font, textSjis, captionSjis, type, bounds.w, bounds.h);
  BoxInput input(layout, type);
  WindowRect ownerRect;
  if (ownerShown) ownerRect = OuterRectOf(owner);
  WindowRect place = PlaceBox(layout.width, layout.height, ownerShown ? &ownerRect : nullptr, screen, {});

  // While the box is open: a full-screen owner is not minimised when the
  // box takes the focus, and closing the box is no request to end the
  // program when it is the only window.
  ScopedHint keepOwner(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  ScopedHint closeIsNoQuit(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The picture is copied to the window as it is: no 3D renderer behind it.
  ScopedHint plainSurface(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The click that gives the box the focus also presses its button.
  ScopedHint clickThrough(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

  // A taskbar entry of its own, so that a box a window manager minimised
  // anyway can be found again.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!ownerShown || (type & (MB_SYSTEMMODAL | MB_TOPMOST))) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  const std::string caption = SjisToUtf8(captionSjis);
  SDL_Window* box = SDL_CreateWindow(caption.c_str(), place.left, place.top, layout.width, layout.height, flags);
  if (!box) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (owner) SDL_SetWindowModalFor(box, owner);
  detail::MarkAsDialog(box, owner != nullptr);
  const bool ownerHadFocus = owner && SDL_GetKeyboardFocus() == owner;

  // The pointer must reach the buttons: shown, free, and not in relative mode.
  const int cursorShown = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(SDL_ENABLE);
  const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
  if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
  WindowRect clip;
  const bool clipped = CursorClipped(&clip);
  if (clipped) ClipCursor(nullptr);

  Surface picture(layout.width, layout.height, PixelFormat::X8R8G8B8, MemoryKind::System);
  Render(picture, *font, layout, type, input.Focused(), input.Pressed());
  SDL_ShowWindow(box);
  // A window manager frames the box a moment after it is shown: whenever the
  // frame's size becomes known or changes, the box is placed again so that
  // its frame lies on the screen too.
  WindowRect placedFrame{};
  auto placeForFrame = [&] {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(box, &top, &left, &bottom, &right) != 0) return;
    const WindowRect frame{left, top, right, bottom};
    if (frame.left == placedFrame.left && frame.top == placedFrame.top && frame.right == placedFrame.right &&
        frame.bottom == placedFrame.bottom)
      return;
    placedFrame = frame;
    const WindowRect at = PlaceBox(layout.width, layout.height, ownerShown ? &ownerRect : nullptr, screen, frame);
    SDL_SetWindowPosition(box, at.left, at.top);
  };
  placeForFrame();
  SDL_RaiseWindow(box);
  SDL_SetWindowInputFocus(box);
  Rect shown = Present(box, picture);
  // Mouse positions in the picture's coordinates, wherever it is shown.
  auto inPicture = [&](int32_t* x, int32_t* y) { ClientToPicture(shown, layout.width, layout.height, x, y); };

  Taken taken;
  taken.boxId = SDL_GetWindowID(box);
  taken.ownerId = owner ? SDL_GetWindowID(owner) : 0;
  bool quit = false;
  int chosen = 0;
  while (chosen == 0) {
    SDL_PumpEvents();
    taken.events.clear();
    SDL_FilterEvents(&TakeBoxEvents, &taken);
    bool expose = false;
    for (const SDL_Event& e : taken.events) {
      int a = 0;
      switch (e.type) {
        case SDL_QUIT:
          quit = true;
          a = MessageBoxQuitAnswer(type);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) a = input.Close();
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
              e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            expose = true;
          break;
        case SDL_KEYDOWN:
          // A key held since before the box opened does not answer it.
          if (!e.key.repeat) a = input.Key(e.key.keysym.scancode, (e.key.keysym.mod & KMOD_SHIFT) != 0);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          if (e.button.button != SDL_BUTTON_LEFT) break;
          int32_t x = e.button.x, y = e.button.y;
          inPicture(&x, &y);
          if (e.type == SDL_MOUSEBUTTONDOWN)
            input.MouseDown(x, y);
          else
            a = input.MouseUp(x, y);
          break;
        }
        default:
          break;
      }
      if (a != 0 && chosen == 0) chosen = a;
    }
    if (chosen != 0) break;
    placeForFrame();
    if (taken.bringBack) {
      taken.bringBack = false;
      detail::BringBoxBack(box);
    }
    // The owner shows its last picture again where the box (or anything
    // else) uncovered it; its own repaint follows once the box is closed.
    if (taken.ownerExposed) {
      taken.ownerExposed = false;
      SDL_UpdateWindowSurface(owner);  // fails harmlessly for an owner that draws otherwise
    }
    if (input.TakeRedraw()) Render(picture, *font, layout, type, input.Focused(), input.Pressed()), expose = true;
    if (expose) shown = Present(box, picture);
    SDL_Delay(10);
  }

  // The keyboard goes back to the owner when the box had it: without a
  // window manager nobody else would give it back.
  const bool boxHadFocus = SDL_GetKeyboardFocus() == box;
  SDL_DestroyWindow(box);
  if (clipped) ClipCursor(&clip);
  if (relative) SDL_SetRelativeMouseMode(SDL_TRUE);
  SDL_ShowCursor(cursorShown);
  if ((ownerHadFocus || boxHadFocus) && ownerShown) {
    SDL_RaiseWindow(owner);
    SDL_SetWindowInputFocus(owner);
  }
  if (quit) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  } else {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  *answer = chosen;
  return true;
}

class WindowBoxPresenter final : public MessageBoxPresenter {
 public:
  bool Show(std::string_view textSjis, std::string_view captionSjis, uint32_t type, int* answer) override {
    return ShowBoxWindow(textSjis, captionSjis, type, answer);
  }
};

}  // namespace

MessageBoxPresenter& WindowPresenter() {
  static WindowBoxPresenter presenter;
  return presenter;
}

}  // namespace msgbox
}  // namespace host
