// Particle draw styles. Every pixel and line style is one template over the
// screen depth's primitives, so the 32-bit and 16-bit tables differ only in
// the primitives they call.

#include "runtime/core/particle_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/clock.h"
#include "host/core/random.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/particles.h"
#include "runtime/platform/flat.h"
#include "runtime/platform/primitives.h"
#include "runtime/platform/screen.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_types.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace CR = formats::CharRecord;
using script::TruncToInt32;

namespace {

// The names cross over here: the pen's PixelAdd goes to the in-place routine, while PixelShift
// goes to the one called PixelAdd32.
struct Prims32 {
  static void Pixel(int32_t x, int32_t y, int32_t c) { kaDraw::Pixel32(x, y, c); }
  static void PixelAdd(int32_t x, int32_t y, int32_t c) { kaDraw::PixelAddInPlace32(x, y, c); }
  static void PixelShift(int32_t x, int32_t y, int32_t c) { kaDraw::PixelAdd32(x, y, c); }
  static void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) { kaDraw::Line32(x1, y1, x2, y2, c, 1); }
  static void LineAdd(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) {
    kaDraw::LineAdd32(x1, y1, x2, y2, c);
  }
};

// Member names and signatures must match Prims32, since the templates below take either struct as
// P. Colours arrive in the same packed form as for 32 bits; nothing on this side narrows them.
struct Prims16 {
  static void Pixel(int32_t x, int32_t y, int32_t c) { kaDraw::Pixel16(x, y, c); }
  static void PixelAdd(int32_t x, int32_t y, int32_t c) { kaDraw::PixelAddInPlace16(x, y, c); }
  static void PixelShift(int32_t x, int32_t y, int32_t c) { kaDraw::PixelAdd16(x, y, c); }
  static void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) { kaDraw::Line16(x1, y1, x2, y2, c, 1); }
  static void LineAdd(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) {
    kaDraw::LineAdd16(x1, y1, x2, y2, c);
  }
};

// How a style writes: plain, additive or shifting pixels; plain or additive lines.
enum class Pen { Plain, Add, Shift };

// Red lands in the low byte, so Pack(1, 2, 3) is 0x030201. Red and green are cut to eight bits,
// but blue is only shifted, so its higher bits reach the top byte. The casts to unsigned keep the
// shifts defined for negative components.
int32_t Pack(int32_t r, int32_t g, int32_t b) {
  return static_cast<int32_t>((uint32_t(r) & 0xFFu) | ((uint32_t(g) & 0xFFu) << 8) | (uint32_t(b) << 16));
}

// Components stay fractional so that small trail steps add up; truncation happens only in
// Packed(). From 10 with a step of 0.5, successive points show 10, 10, 11.
struct Rgb {
  double r = 0, g = 0, b = 0;
  int32_t Packed() const { return Pack(TruncToInt32(r), TruncToInt32(g), TruncToInt32(b)); }
};

// A screen coordinate, truncated; points far off any screen (or not numbers)
// are held at +-2^30 so the small offsets the styles add cannot overflow.
int32_t ScreenCoord(double v) {
  constexpr double kFar = 1 << 30;
  // Written as a negated comparison because NaN fails every ordering test and so takes this
  // branch.
  if (!(v > -kFar)) return -(1 << 30);
  if (v > kFar) return 1 << 30;
  return TruncToInt32(v);
}

// What one particle's drawing needs, read once.
struct View {
  ParticleArray* a = nullptr;
  int32_t i = 0, d = 0, owner = 0;
  // A positive age means the particle is live. At zero or below only the remaining trail may be
  // drawn, and the styles work out its length from last + age.
  int32_t age = 0, life = 0, last = 0;  // last = the trail's oldest index (slot 2)
  float x = 0, y = 0, dir = 0;
  float ox = 0, oy = 0;  // D's origin

  // Must succeed before any other member is used, because the trail and position helpers rely on
  // `a`. The origin comes from the style event, not from the owner; the two ids can differ, and
  // Circle() reads its emitter from the owner.
  bool Load(int32_t ownerId, int32_t index, int32_t style) {
    a = ParticleArrayOf(ownerId);
    const uint8_t* p = a ? a->Particle(index) : nullptr;
    if (!p) return false;
    owner = ownerId;
    i = index;
    d = style;
    age = ev::LoadI32(p, particle::kAge);
    life = ev::LoadI32(p, particle::kLife);
    x = ev::LoadF32(p, particle::kX);
    y = ev::LoadF32(p, particle::kY);
    dir = ev::LoadF32(p, particle::kDirection);
    last = a->history - 1;
    ox = PSlotF(style, pslot::kOriginX);
    oy = PSlotF(style, pslot::kOriginY);
    return true;
  }
  // The sum is made in double and clamped afterwards, so a huge position plus the origin is still
  // caught by ScreenCoord().
  int32_t Sx(float v) const { return ScreenCoord(double(v) + ox); }
  int32_t Sy(float v) const { return ScreenCoord(double(v) + oy); }
  int32_t Px() const { return Sx(x); }
  int32_t Py() const { return Sy(y); }
  // Point 0 is the newest trail point and `last` the oldest. k is not checked here, so loops must
  // keep it inside the history.
  int32_t Tx(int32_t k) const { return Sx(a->Trail(i, k)[0]); }
  int32_t Ty(int32_t k) const { return Sy(a->Trail(i, k)[1]); }
  Rgb Colour1() const {
    return {double(PSlot(d, pslot::kColor1R)), double(PSlot(d, pslot::kColor1G)), double(PSlot(d, pslot::kColor1B))};
  }
  Rgb Colour2() const {
    return {double(PSlot(d, pslot::kColor2R)), double(PSlot(d, pslot::kColor2G)), double(PSlot(d, pslot::kColor2B))};
  }
  // The step leads from colour 2 at the oldest point towards the newest, so TrailLine() and
  // TrailDots() add it, while TrailLineReverse() starts at colour 1 and subtracts it.
  Rgb Step() const {
    return {PSlotF(d, pslot::kTrailColourStepR), PSlotF(d, pslot::kTrailColourStepG),
            PSlotF(d, pslot::kTrailColourStepB)};
  }
  // Colour 1 moved `at` life frames towards colour 2, each component truncated.
  Rgb LifeRgb(int32_t at) const {
    // The life step is subtracted, unlike the trail step. With red 200, a step of 1.5 and `at` 3,
    // the result is 195.5, truncated to 195.
    const Rgb c = Colour1();
    return {double(TruncToInt32(c.r - at * double(PSlotF(d, pslot::kLifeColourStepR)))),
            double(TruncToInt32(c.g - at * double(PSlotF(d, pslot::kLifeColourStepG)))),
            double(TruncToInt32(c.b - at * double(PSlotF(d, pslot::kLifeColourStepB))))};
  }
  int32_t LifeColour(int32_t at) const { return LifeRgb(at).Packed(); }
};

// The add and shift pens get a clear top byte, which also drops whatever Pack() let through from
// an oversized blue. The plain pen passes the colour on unchanged.
int32_t Mask(Pen pen, int32_t c) { return pen == Pen::Plain ? c : (c & 0x00FFFFFF); }

template <class P>
void Dot(Pen pen, int32_t x, int32_t y, int32_t c) {
  c = Mask(pen, c);
  if (pen == Pen::Add)
    P::PixelAdd(x, y, c);
  else if (pen == Pen::Shift)
    P::PixelShift(x, y, c);
  else
    P::Pixel(x, y, c);
}

template <class P>
void Seg(bool add, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) {
  if (add)
    P::LineAdd(x1, y1, x2, y2, c & 0x00FFFFFF);
  else
    P::Line(x1, y1, x2, y2, c);
}

// Segment k joins trail points k - 1 and k; thick segments are drawn five times.
template <class P>
void TrailSeg(const View& v, bool add, bool thick, int32_t k, int32_t c) {
  // The unshifted entry must stay last: a thin segment starts the loop at index 4 and draws just
  // that one, while a thick one draws the four shifted copies first and the centre on top.
  static constexpr int32_t kShift[5][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}};
  for (int32_t s = thick ? 0 : 4; s < 5; ++s)
    Seg<P>(add, v.Tx(k - 1) + kShift[s][0], v.Ty(k - 1) + kShift[s][1], v.Tx(k) + kShift[s][0], v.Ty(k) + kShift[s][1],
           c);
}

template <class P>
void HeadSeg(const View& v, bool add, bool thick, int32_t c) {
  // Joins the particle's current position to trail point 0, closing the gap that TrailSeg()
  // leaves, as its newest segment ends at that point. The shift order has the same rule as there.
  static constexpr int32_t kShift[5][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}};
  for (int32_t s = thick ? 0 : 4; s < 5; ++s)
    Seg<P>(add, v.Px() + kShift[s][0], v.Py() + kShift[s][1], v.Tx(0) + kShift[s][0], v.Ty(0) + kShift[s][1], c);
}

// Styles 3, 12, 14 and their additive forms 26, 28, 29.
template <class P>
void TrailLine(const View& v, bool add, bool thick, bool lifeColour) {
  Rgb c = v.Colour2();
  const Rgb st = v.Step();
  // With a life colour the whole trail has a single colour. A dying particle uses its full life
  // here, which gives the end colour, because its age is no longer positive.
  const int32_t oneColour = lifeColour ? v.LifeColour(v.age > 0 ? v.age : v.life) : 0;
  // Hands out the current colour and steps afterwards, so the first segment drawn has colour 2
  // unchanged.
  auto next = [&] {
    const int32_t packed = lifeColour ? oneColour : c.Packed();
    c.r += st.r;
    c.g += st.g;
    c.b += st.b;
    return packed;
  };
  if (v.age > 0) {
    // A young particle has made only `age` steps, so the walk starts there rather than at the end
    // of the history. Going from old to new lets newer segments cover older ones. The head then
    // takes colour 1 itself, not the stepped colour.
    for (int32_t k = std::min(v.age, v.last); k >= 1; --k) TrailSeg<P>(v, add, thick, k, next());
    HeadSeg<P>(v, add, thick, lifeColour ? oneColour : v.Colour1().Packed());
  } else {
    // The dying trail keeps only its oldest segments, as many as age lies below zero: with last 9
    // and age -3, segments 9, 8 and 7 are drawn. At age 0 the loop does not run.
    for (int32_t k = v.last; k >= v.last + v.age + 1 && k >= 1; --k) TrailSeg<P>(v, add, thick, k, next());
  }
}

// Styles 5 and 13: reversed colours, the same for live and dying particles.
template <class P>
void TrailLineReverse(const View& v, bool thick) {
  const Rgb st = v.Step();
  Rgb c = v.Colour1();
  if (v.age > 0) HeadSeg<P>(v, false, thick, c.Packed());
  // Runs from new to old, so older segments cover newer ones. Segment 1 shares the head's colour
  // because the step follows the draw. The end is last - 1 whatever the age: with last 5, segments
  // 1 to 4 are drawn.
  for (int32_t k = 1; k <= v.last - 1; ++k) {
    TrailSeg<P>(v, false, thick, k, c.Packed());
    c.r -= st.r;
    c.g -= st.g;
    c.b -= st.b;
  }
}

// Trail dots, oldest first, in the running trail colour: k from `from` down to `to`.
template <class P>
void TrailDots(const View& v, Pen pen, int32_t from, int32_t to) {
  Rgb c = v.Colour2();
  const Rgb st = v.Step();
  // The test against zero protects the trail lookup when a dying particle's age lies further below
  // zero than the history is long, which makes `to` negative. With last 9 and age -3, `to` is 6
  // and four dots are drawn, one more than TrailLine() has segments.
  for (int32_t k = from; k >= to && k >= 0; --k) {
    Dot<P>(pen, v.Tx(k), v.Ty(k), c.Packed());
    c.r += st.r;
    c.g += st.g;
    c.b += st.b;
  }
}

// The plus of the grain styles: four neighbours then the centre.
template <class P>
void Plus(const View& v, Pen pen, int32_t c, bool xFirst) {
  const int32_t x = v.Px(), y = v.Py();
  // Both branches take the horizontal neighbours before the vertical ones; the flag only decides
  // whether the +1 or the -1 side goes first. The five points are distinct and share one colour.
  if (xFirst) {
    Dot<P>(pen, x + 1, y, c);
    Dot<P>(pen, x - 1, y, c);
    Dot<P>(pen, x, y + 1, c);
    Dot<P>(pen, x, y - 1, c);
  } else {
    Dot<P>(pen, x - 1, y, c);
    Dot<P>(pen, x + 1, y, c);
    Dot<P>(pen, x, y - 1, c);
    Dot<P>(pen, x, y + 1, c);
  }
  Dot<P>(pen, x, y, c);
}

constexpr int32_t kMaxCircleLines = 4096;

// Maps a non-negative random number to -1, 0 or 1.
int32_t RandomStep() { return host::rand() % 3 - 1; }

template <class P>
void Confetti(const View& v, Pen pen) {
  if (v.age <= 0) return;
  const int32_t c = v.LifeColour(v.age);
  const int32_t x = v.Px(), y = v.Py();
  Dot<P>(pen, x, y, c);
  int32_t dx = RandomStep(), dy = RandomStep();
  // The offset is a random walk: each dot starts from the one before, so the first lies within one
  // pixel of the particle on each axis and the fourth within four. The particle uses eight random
  // numbers per draw, x before y, and changing that count or order shifts every later draw from
  // the generator.
  for (int n = 0; n < 4; ++n) {
    if (n > 0) {
      dx += RandomStep();
      dy += RandomStep();
    }
    Dot<P>(pen, x + dx, y + dy, c);
  }
}

template <class P>
void Dust(const View& v, Pen pen) {
  if (v.age <= 0) return;
  const int32_t c = v.LifeColour(v.age);
  const int32_t x = v.Px(), y = v.Py();
  // Two dots fall in a window from -3 to 2 and the last one in a tighter window from -2 to 1. Both
  // windows reach one pixel further left and up than right and down, and no dot is fixed at the
  // particle itself.
  for (int n = 0; n < 2; ++n) {
    const int32_t dx = host::rand() % 6 - 3;
    const int32_t dy = host::rand() % 6 - 3;
    Dot<P>(pen, x + dx, y + dy, c);
  }
  const int32_t dx = host::rand() % 4 - 2;
  const int32_t dy = host::rand() % 4 - 2;
  Dot<P>(pen, x + dx, y + dy, c);
}

template <class P>
void Circle(const View& v, bool add) {
  if (v.age <= 0) return;
  // The line count comes from data; a circle needs no more than this.
  const int32_t n = std::min(PSlot(v.d, pslot::kCircleLines), kMaxCircleLines);
  if (n <= 0) return;
  const int32_t c = v.LifeColour(v.age);
  const double ex = PSlot(v.owner, pslot::kEmitX), ey = PSlot(v.owner, pslot::kEmitY);
  // The radius is the particle's distance from its owner's emitter, so the ring widens as the
  // particle flies outwards.
  const double rho = std::sqrt((v.x - ex) * (v.x - ex) + (v.y - ey) * (v.y - ey));
  // The origin is truncated before the emitter position is added, and the offsets are truncated
  // separately, so the centre stays on whole pixels and the ring does not wobble by fractions.
  const double cx = double(TruncToInt32(v.ox)) + PSlot(v.owner, pslot::kEmitX),
               cy = double(TruncToInt32(v.oy)) + PSlot(v.owner, pslot::kEmitY);
  int32_t a = TruncToInt32(v.dir);
  auto vx = [&](int32_t ang) { return ScreenCoord(cx + std::trunc(particle::Sin(ang) * rho)); };
  auto vy = [&](int32_t ang) { return ScreenCoord(cy + std::trunc(particle::NegCos(ang) * rho)); };
  int32_t px = vx(a), py = vy(a);
  const int32_t step = PSlot(v.d, pslot::kCircleStep);
  // Chains n chords, each starting where the previous one ended, beginning at the particle's own
  // direction. The figure closes only if n times the step makes whole turns: 8 lines need a step
  // of an eighth of a turn.
  for (int32_t k = 0; k < n; ++k) {
    // Added in 64 bits and then wrapped, because the step comes from data and a signed 32-bit
    // overflow would be undefined.
    a = particle::Wrap32(int64_t{a} + step);
    const int32_t nx = vx(a), ny = vy(a);
    Seg<P>(add, px, py, nx, ny, c);
    px = nx;
    py = ny;
  }
}

// Two different numbers meet here: the template's Style is the draw method and picks the case,
// while the run-time `style` is the id of the event whose slots supply colours, steps and origin.
template <class P, int Style>
void DrawStyle(int32_t owner, int32_t index, int32_t style) {
  View v;
  if (!v.Load(owner, index, style)) return;
  const bool live = v.age > 0;
  switch (Style) {
    case 1: Dot<P>(Pen::Plain, v.Px(), v.Py(), v.Colour1().Packed()); break;
    case 2:
      if (live) {
        // Covers the whole history at every live age, unlike style 23, which limits the start to
        // the particle's age.
        TrailDots<P>(v, Pen::Plain, v.last, 0);
        Dot<P>(Pen::Plain, v.Px(), v.Py(), v.Colour1().Packed());
      } else {
        TrailDots<P>(v, Pen::Plain, v.last, v.last + v.age);
      }
      break;
    case 3: TrailLine<P>(v, false, false, false); break;
    case 4: Confetti<P>(v, Pen::Plain); break;
    case 5: TrailLineReverse<P>(v, false); break;
    case 6:
      // The colour is drawn afresh on each call, so the particle flickers between its two colours
      // over its life.
      if (live) Dot<P>(Pen::Plain, v.Px(), v.Py(), (host::rand() < 16384 ? v.Colour2() : v.Colour1()).Packed());
      break;
    case 7:
    case 20:
    case 21:
      if (live)
        Dot<P>(Style == 7 ? Pen::Plain : Style == 20 ? Pen::Add : Pen::Shift, v.Px(), v.Py(), v.LifeColour(v.age));
      break;
    case 8:
      // On frames without the flag the trail and the four neighbours are left out: a live particle
      // shrinks to its centre dot and a dying one is not drawn.
      if (HalfFrameFlag != 0) {
        if (live) {
          TrailDots<P>(v, Pen::Plain, v.last, 0);
          Plus<P>(v, Pen::Plain, v.Colour1().Packed(), true);
        } else {
          TrailDots<P>(v, Pen::Plain, v.last, v.last + v.age);
        }
      } else if (live) {
        Dot<P>(Pen::Plain, v.Px(), v.Py(), v.Colour1().Packed());
      }
      break;
    case 9:
      if (!live) break;
      if (HalfFrameFlag != 0)
        Plus<P>(v, Pen::Plain, v.LifeColour(v.age), false);
      else
        Dot<P>(Pen::Plain, v.Px(), v.Py(), v.LifeColour(v.age));
      break;
    case 10: Dust<P>(v, Pen::Plain); break;
    case 11: Circle<P>(v, false); break;
    case 12: TrailLine<P>(v, false, true, false); break;
    case 13: TrailLineReverse<P>(v, true); break;
    case 14: TrailLine<P>(v, false, false, true); break;
    case 15:
      if (live) {
        // Makes a two by two block with the particle's position as its upper left pixel.
        const int32_t c = v.LifeColour(v.age), x = v.Px(), y = v.Py();
        Dot<P>(Pen::Plain, x, y, c);
        Dot<P>(Pen::Plain, x + 1, y, c);
        Dot<P>(Pen::Plain, x, y + 1, c);
        Dot<P>(Pen::Plain, x + 1, y + 1, c);
      }
      break;
    case 22: Confetti<P>(v, Pen::Add); break;
    case 23:
      if (live) {
        // Starting at the age keeps a young particle to the points it has passed: at age 3 with
        // last 9, dots 3 to 0 are drawn.
        TrailDots<P>(v, Pen::Add, std::min(v.age, v.last), 0);
        Plus<P>(v, Pen::Add, v.Colour1().Packed(), true);
      } else {
        TrailDots<P>(v, Pen::Add, v.last, v.last + v.age);
      }
      break;
    case 24:
      if (live) Plus<P>(v, Pen::Add, v.LifeColour(v.age), true);
      break;
    case 25: Dust<P>(v, Pen::Shift); break;
    case 26: TrailLine<P>(v, true, false, false); break;
    case 27: Circle<P>(v, true); break;
    case 28: TrailLine<P>(v, true, true, false); break;
    case 29: TrailLine<P>(v, true, false, true); break;
    default: break;
  }
}

void DrawNothing(int32_t, int32_t, int32_t) {}

template <class P, size_t... S>
void FillWith(std::index_sequence<S...>) {
  // Expands to one DrawStyle instance per table index, so the index becomes the Style. Indexes
  // without a case fall to its default and draw nothing. The assignments below must follow,
  // because this line overwrites the whole table.
  ParticleDrawFunc = {&DrawStyle<P, int(S)>...};
  ParticleDrawFunc[0] = &DrawNothing;
  ParticleDrawFunc[16] = &ParticleDrawCharacter;
  ParticleDrawFunc[17] = &ParticleDrawCharacterTrail;
  ParticleDrawFunc[18] = &ParticleDrawCharacterAnim;
  ParticleDrawFunc[19] = &ParticleDrawCharacterTrailAnim;
}

// ---- Character styles ----

int32_t CI(int32_t c, int32_t off) { return ev::I32(c, off); }

// Frame of the draw character's animation for `at` frames, or -1 without one.
// `spread` runs the animation once over the particle's life.
int32_t AnimFrame(int32_t c, int32_t at, int32_t life, bool spread) {
  // The field holds the id of the event with the animation data; 0 stands for no animation and
  // makes SourceRect() use the character's own picture.
  const int32_t anim = CI(c, CR::AnimEvent.offset);
  if (anim == 0) return -1;
  // Frames of the first pattern: its last frame + 1.
  const int64_t n = int64_t{ev::I32(anim, int32_t(formats::AnimDataBlock::LastFrameOffset(0)))} + 1;
  if (n <= 0) return -1;
  if (spread) {
    // Dividing by life + 1 keeps the result below n up to the last frame of life. With 4 frames
    // and a life of 19, age 10 gives 40 / 20 = 2 and age 19 gives 76 / 20 = 3. A life of -1 would
    // divide by zero, hence the test.
    const int64_t f = int64_t{life} + 1 != 0 ? int64_t{at} * n / (int64_t{life} + 1) : 0;
    return particle::Wrap32(f);
  }
  // Each frame is held for cAnimSp + 1 steps, so 2 means three steps and age 7 is at 7 / 3 = 2,
  // which wraps to frame 0 in a two-frame pattern.
  const int64_t speed = int64_t{CI(c, CR::cAnimSp.offset)} + 1;
  const int64_t f = speed != 0 ? at / speed : 0;
  // The second modulo keeps a negative `at` inside the pattern: -1 with 4 frames becomes 3 and not
  // -1, which SourceRect() would take as no animation.
  return static_cast<int32_t>(((f % n) + n) % n);
}

// Source rectangle for frame f (or the character's own without animation).
void SourceRect(int32_t c, int32_t f) {
  if (f < 0) {
    ev::SetI32(c, CR::dDrawX1.offset, CI(c, CR::PicLeft.offset));
    ev::SetI32(c, CR::dDrawY1.offset, CI(c, CR::cAnimY.offset));
    ev::SetI32(c, CR::dDrawX2.offset, CI(c, CR::PicRight.offset));
    ev::SetI32(c, CR::dDrawY2.offset, CI(c, CR::PicBottom.offset));
    return;
  }
  // Wide arithmetic: the cell sizes come from data.
  const int64_t per = CI(c, CR::CellsPerRow.offset);
  const int64_t w = CI(c, CR::CellWidth.offset), h = CI(c, CR::CellHeight.offset);
  // Cells run left to right, then down. With 5 cells per row of 32 by 48, frame 7 is column 2, row
  // 1, giving 64 to 96 across and 48 to 96 down, plus cAnimY. A row length of 0 falls back to the
  // first cell.
  const int64_t col = per != 0 ? f % per : 0, row = per != 0 ? f / per : 0;
  const int64_t left = col * w, top = CI(c, CR::cAnimY.offset) + row * h;
  ev::SetI32(c, CR::dDrawX1.offset, particle::Wrap32(left));
  ev::SetI32(c, CR::dDrawY1.offset, particle::Wrap32(top));
  ev::SetI32(c, CR::dDrawX2.offset, particle::Wrap32(left + w));
  ev::SetI32(c, CR::dDrawY2.offset, particle::Wrap32(top + h));
}

// Negative positions are moved down by almost one so that truncation towards zero then acts like
// rounding down: -0.5 becomes -1.499 and truncates to -1, while -2 still gives -2.
float DrawnPos(double v) { return static_cast<float>(v < 0 ? v - 0.999 : v); }

void FlatColour(int32_t c, int32_t owner, const Rgb& colour) {
  if (c < 0 || static_cast<size_t>(c) >= EventFlatTable.size() || EventFlatTable[static_cast<size_t>(c)] == 0) return;
  // White is set explicitly when the owner does not ask for colour, since the flat belongs to the
  // character and would otherwise keep the tint of an earlier draw.
  if (PSlot(owner, pslot::kColor3D)) {
    ka4D::SetFlatColor(EventFlatTable[static_cast<size_t>(c)], static_cast<float>(colour.r / 255),
                       static_cast<float>(colour.g / 255), static_cast<float>(colour.b / 255));
  } else {
    ka4D::SetFlatColor(EventFlatTable[static_cast<size_t>(c)], 1.0f, 1.0f, 1.0f);
  }
}

void TimedCharDraw(int32_t c) {
  // The function number is read once, before the call, so the time is booked to the routine that
  // was started even if the draw changes the field. A number outside the statistics table is still
  // passed on, only not counted.
  const int32_t fn = CI(c, CR::dDrawFn.offset);
  const int64_t t0 = host::CycleCounter();
  CallCharDraw(fn, c);
  const int64_t t1 = host::CycleCounter();
  if (fn >= 0 && fn < static_cast<int32_t>(CharDrawStats.size())) {
    CharDrawStats[static_cast<size_t>(fn)].ticks += static_cast<uint64_t>(t1 - t0);
    CharDrawStats[static_cast<size_t>(fn)].count += 1;
  }
}

// Places C at (px, py) relative to D's origin with the particle's size.
void Place(int32_t c, const View& v, float px, float py, float w, float h) {
  ev::SetF32(c, CR::dSXsize.offset, w);
  ev::SetF32(c, CR::dSYsize.offset, h);
  // Subtracting the character's centre puts that centre, rather than its upper left corner, on the
  // given point.
  ev::SetF32(c, CR::dXdwpos.offset, DrawnPos(double(px) + v.ox - CI(c, CR::cCentX.offset)));
  ev::SetF32(c, CR::dYdwpos.offset, DrawnPos(double(py) + v.oy - CI(c, CR::cCentY.offset)));
}

// Styles 16 and 18 (the particle itself; `spread` is 18's animation).
void CharacterAtParticle(const View& v, int32_t c, int32_t frame, bool storeFrame, const Rgb& colour3D, bool curves,
                         int32_t blendOverride, int32_t zoomOverride) {
  const uint8_t* p = v.a->Particle(v.i);
  SourceRect(c, frame);
  if (storeFrame && frame >= 0) ev::SetI16(c, CR::cNowFrm.offset, static_cast<int16_t>(frame));
  Place(c, v, v.x, v.y, ev::LoadF32(p, particle::kWidth), ev::LoadF32(p, particle::kHeight));
  const int32_t flags = PSlot(v.d, pslot::kAngleFlags);
  int32_t a = 0;
  // Bit 1 turns the character to the particle's direction, and bit 4, which counts only together
  // with it, uses the movement since the newest trail point instead. Bit 2 adds a spin and works
  // with or without the others.
  if (flags & 1) {
    a = TruncToInt32(v.dir);
    if (flags & 4) {
      const float* t0 = v.a->Trail(v.i, 0);
      a = VectorToAngle(v.x - t0[0], v.y - t0[1], TruncToInt32(v.dir));
    }
  }
  ev::SetI32(c, CR::dAngle.offset, a);
  ev::SetI32(c, CR::PrevAngle.offset, a);
  if (flags & 2) {
    // The increment is in hundredths of an angle unit. With 150, base angle 0 and age 3, the spin
    // is 4.5, stored as 4, and the previous angle is 4 - 1.5, stored as 2.
    const double inc = PSlot(v.d, pslot::kAngleIncrement) * 0.01;
    const int32_t angle = particle::Wrap32(int64_t{a} + TruncToInt32(v.age * inc));
    ev::SetI32(c, CR::dAngle.offset, angle);
    ev::SetI32(c, CR::PrevAngle.offset, TruncToInt32(angle - inc));
  }
  if (curves) {
    if (PSlot(v.d, pslot::kBlendCurveOn)) ParticleCurveInt(c, v.owner, v.i, v.d);
    if (PSlot(v.d, pslot::kZoomCurveOn)) {
      ParticleCurveFloat(c, v.owner, v.i, v.d);
      // Reads dZoom back after ParticleCurveFloat() has run, so the two lines must keep this
      // order. Without a zoom curve, previous and current zoom are made equal, which means no
      // change of size.
      ev::SetF32(c, CR::PrevZoom.offset, ev::F32(c, CR::dZoom.offset) - PSlotF(v.d, pslot::kZoomLifeStep));
    } else {
      ev::SetF32(c, CR::PrevZoom.offset, ev::F32(c, CR::dZoom.offset));
    }
  } else {
    if (blendOverride != INT32_MIN) ev::SetI32(c, CR::dBlend.offset, blendOverride);
    if (zoomOverride != INT32_MIN) {
      ev::SetF32(c, CR::dZoom.offset, static_cast<float>(zoomOverride));
      ev::SetF32(c, CR::PrevZoom.offset, static_cast<float>(zoomOverride) - PSlotF(v.d, pslot::kZoomLifeStep));
    } else {
      ev::SetF32(c, CR::PrevZoom.offset, ev::F32(c, CR::dZoom.offset));
    }
  }
  ev::SetI32(c, CR::dMBdiv.offset, PSlot(v.owner, pslot::kDrawCharMBdiv));
  ev::SetF32(c, CR::cXnpos.offset, v.x);
  ev::SetF32(c, CR::cYnpos.offset, v.y);
  // The newest trail point serves as the previous position and the particle's own as the current
  // one, the same pairing that the trail elements use.
  const float* t0 = v.a->Trail(v.i, 0);
  ev::SetF32(c, CR::cXpos.offset, t0[0]);
  ev::SetF32(c, CR::cYpos.offset, t0[1]);
  FlatColour(c, v.owner, colour3D);
  TimedCharDraw(c);
}

// Styles 16 and 18.
void CharacterStyle(int32_t owner, int32_t index, int32_t style, bool spread) {
  View v;
  if (!v.Load(owner, index, style) || v.age <= 0) return;
  const int32_t c = PSlot(style, pslot::kDrawChar);
  if (c <= 0 || c >= EventCount) return;
  // The character serves every particle of the style, so a blend or zoom left by one would become
  // the starting value of the next. Only these two are put back; angle, size, position and source
  // rectangle keep the values of the last particle drawn.
  const int32_t blend = CI(c, CR::dBlend.offset);
  const float zoom = ev::F32(c, CR::dZoom.offset);
  const Rgb colour = v.LifeRgb(v.age);
  CharacterAtParticle(v, c, AnimFrame(c, v.age, v.life, spread), spread, colour, true, INT32_MIN, INT32_MIN);
  ev::SetI32(c, CR::dBlend.offset, blend);
  ev::SetF32(c, CR::dZoom.offset, zoom);
}

// Styles 17 and 19: the character at trail points, then at the particle.
void CharacterTrailStyle(int32_t owner, int32_t index, int32_t style, bool spread) {
  View v;
  if (!v.Load(owner, index, style) || v.age == 0) return;
  const int32_t c = PSlot(style, pslot::kDrawChar);
  if (c <= 0 || c >= EventCount) return;
  const int32_t d = style;
  // Besides being restored at the end, these are the values each trail element gets when its blend
  // or zoom curve is off.
  const int32_t blend = CI(c, CR::dBlend.offset);
  const float zoom = ev::F32(c, CR::dZoom.offset);
  const uint8_t* p = v.a->Particle(v.i);
  const float w = ev::LoadF32(p, particle::kWidth), h = ev::LoadF32(p, particle::kHeight);
  const bool live = v.age > 0;
  // All elements share one frame. A dying particle takes the frame of its full life, so the spread
  // animation rests on its last picture while the trail runs out.
  const int32_t frame = AnimFrame(c, live ? v.age : v.life, v.life, spread);
  const int32_t flags = PSlot(d, pslot::kAngleFlags);
  const double inc = PSlot(d, pslot::kAngleIncrement) * 0.01;
  double runBlend = PSlot(d, pslot::kBlend2), runZoom = PSlot(d, pslot::kZoom2);
  Rgb colour = v.Colour2();
  const Rgb st = v.Step();

  // One trail element: C drawn at point k, turned by the step from point
  // `from` to point `to` (which also become its previous and current position).
  auto element = [&](int32_t k, int32_t from, int32_t to) {
    const float* pk = v.a->Trail(v.i, k);
    const float* pt = v.a->Trail(v.i, to);
    const float* pf = v.a->Trail(v.i, from);
    SourceRect(c, frame);
    if (spread && frame >= 0) ev::SetI16(c, CR::cNowFrm.offset, static_cast<int16_t>(frame));
    Place(c, v, pk[0], pk[1], w, h);
    int32_t a = 0;
    if (flags & 1) a = VectorToAngle(pt[0] - pf[0], pt[1] - pf[1], CI(c, CR::dAngle.offset));
    // Point k was passed k + 1 frames ago, so a live element is turned as far as the particle was
    // then: at age 10, point 0 has 9 increments and point 4 has 5.
    if (flags & 2) a = particle::Wrap32(int64_t{a} + TruncToInt32((double(v.age) - k - 1) * inc));
    ev::SetI32(c, CR::dAngle.offset, a);
    ev::SetI32(c, CR::PrevAngle.offset, a);
    ev::SetI32(c, CR::dBlend.offset, PSlot(d, pslot::kBlendCurveOn) ? TruncToInt32(runBlend) : blend);
    if (PSlot(d, pslot::kZoomCurveOn)) {
      ev::SetF32(c, CR::dZoom.offset, static_cast<float>(runZoom));
      ev::SetF32(c, CR::PrevZoom.offset, static_cast<float>(runZoom - PSlot(d, pslot::kZoomLifeStep)));
    } else {
      ev::SetF32(c, CR::dZoom.offset, zoom);
      ev::SetF32(c, CR::PrevZoom.offset, zoom);
    }
    ev::SetI32(c, CR::dMBdiv.offset, PSlot(owner, pslot::kDrawCharMBdiv));
    ev::SetF32(c, CR::cXpos.offset, pf[0]);
    ev::SetF32(c, CR::cYpos.offset, pf[1]);
    ev::SetF32(c, CR::cXnpos.offset, pt[0]);
    ev::SetF32(c, CR::cYnpos.offset, pt[1]);
    FlatColour(c, owner, colour);
    TimedCharDraw(c);
    // Stepped after the draw, so the oldest element shows the second blend, zoom and colour
    // unchanged.
    runBlend += PSlot(d, pslot::kBlendTrailStep);
    runZoom += PSlot(d, pslot::kZoomTrailStep);
    colour.r += st.r;
    colour.g += st.g;
    colour.b += st.b;
  };

  if (live) {
    // Each element needs point k + 1 as its previous position, which is why the start is limited
    // to last - 1: with last 7 the walk begins at 6 and reads point 7. The particle itself is
    // drawn afterwards, on top, with the first blend and zoom and the colour reached by the steps.
    for (int32_t k = std::min(v.age, v.last - 1); k >= 0; --k) element(k, k + 1, k);
    CharacterAtParticle(v, c, frame, spread, colour, false,
                        PSlot(d, pslot::kBlendCurveOn) ? PSlot(d, pslot::kBlend1) : INT32_MIN,
                        PSlot(d, pslot::kZoomCurveOn) ? PSlot(d, pslot::kZoom1) : INT32_MIN);
  } else {
    // Here the character stands at the older end of each step and faces the newer one. With last 7
    // and age -2, points 7 and 6 are drawn.
    for (int32_t k = v.last; k >= v.last + v.age + 1 && k >= 1; --k) element(k, k, k - 1);
  }
  ev::SetI32(c, CR::dBlend.offset, blend);
  ev::SetF32(c, CR::dZoom.offset, zoom);
}

}  // namespace

void ParticleDrawCharacter(int32_t owner, int32_t index, int32_t style) { CharacterStyle(owner, index, style, false); }
void ParticleDrawCharacterAnim(int32_t owner, int32_t index, int32_t style) {
  CharacterStyle(owner, index, style, true);
}
void ParticleDrawCharacterTrail(int32_t owner, int32_t index, int32_t style) {
  CharacterTrailStyle(owner, index, style, false);
}
void ParticleDrawCharacterTrailAnim(int32_t owner, int32_t index, int32_t style) {
  CharacterTrailStyle(owner, index, style, true);
}

// Gives every slot a callable function, so callers need no null test while no screen depth has
// been chosen.
void InitParticleDrawFuncNone() { ParticleDrawFunc.fill(&DrawNothing); }
void InitParticleDrawFunc32() { FillWith<Prims32>(std::make_index_sequence<kParticleDrawMethods>{}); }
void InitParticleDrawFunc16() { FillWith<Prims16>(std::make_index_sequence<kParticleDrawMethods>{}); }
