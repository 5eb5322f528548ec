/*
 * Computes the sample game's pictures pixel by pixel and its sounds sample by sample. Each sheet
 * starts as a transparent canvas and is filled frame by frame from a function that gives the
 * colour at frame-local coordinates. The sounds are sums of sines under envelopes, and the encoder
 * turns such mono samples into an Ogg Vorbis file in memory. No state is kept between calls and
 * nothing is random, so repeated calls draw and play the same.
 */
#include "examples/sample_media.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "examples/sample_game.h"

namespace sample {

namespace {

constexpr double kPi = 3.14159265358979323846;

Picture Blank(int w, int h) { return Picture{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0)}; }

void Put(Picture& p, int x, int y, uint32_t c) {
  if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = c;
}

// One chip of the sheet, drawn at chip-local (x, y); the centre stays the base colour.
uint32_t ChipPixel(int chip, int x, int y) {
  const uint32_t base = ChipColour(chip);
  if (x >= 6 && x <= 10 && y >= 6 && y <= 10) return base;
  // A fixed hash of the position scatters the specks, so every run draws the same ones; (1, 0)
  // gives 7, a dark speck on the cave floor.
  const int h = (x * 7 + y * 13 + x * y) % 17;
  switch (chip) {
    case kGrass: return h == 0 || h == 5 ? 0x2E702E : base;
    case kFlowers:
      if ((x == 3 && y == 3) || (x == 12 && y == 12)) return 0xF070B0;
      if ((x == 12 && y == 3) || (x == 3 && y == 12)) return 0xF8E850;
      return h == 0 ? 0x2E702E : base;
    case kSand: return h == 3 || h == 11 ? 0xC0A870 : base;
    case kWater: return (y == 3 || y == 12) && (x + y) % 6 < 3 ? 0x5888E0 : base;
    case kRock:
      if (x == 0 || y == 0) return 0x909098;
      if (x == 15 || y == 15 || (x == y && x > 2)) return 0x505058;
      return base;
    case kCaveFloor: return h == 7 ? 0x2A2430 : base;
    case kCrystal: {
      const int d = std::abs(x - 8) + std::abs(y - 8);
      return d >= 5 && d <= 6 ? 0x60E0E0 : base;
    }
    default: return 0;
  }
}

// The round face: disc of radius 15 around (16, 16), dark eyes at (11, 12)
// and (21, 12), a dark mouth through (16, 22); frame 1 opens the mouth,
// frame 3 closes the eyes to lines.
uint32_t FacePixel(int frame, int x, int y) {
  const int dx = x - 16, dy = y - 16;
  if (dx * dx + dy * dy > 225) return 0;
  constexpr uint32_t dark = 0x202020;
  if (frame == 3) {
    if ((dx >= -7 && dx <= -3) || (dx >= 3 && dx <= 7)) {
      if (dy == -4) return dark;
    }
  } else if ((dx == -5 || dx == 5) && (dy == -4 || dy == -5)) {
    return dark;
  }
  if (frame == 1) {
    // An ellipse reaching 3 pixels to each side and 2 up and down, centred on (16, 23). It is
    // tested before the lip line, so of that line only dx = -3 and 3 show.
    if (dx * dx * 4 + (dy - 7) * (dy - 7) * 9 <= 36) return 0xA02020;
    if (dy == 6 && dx > -4 && dx < 4) return dark;
  } else if (dy == 6 && dx > -6 && dx < 6) {
    return dark;
  }
  return kHeroFace;
}

// Coordinates are scaled so that the dome is the upper half of a unit circle around (16, 30),
// sampled at pixel centres. Rows 30 and 31 stay empty in both frames, which keeps the foot still
// while the dome squashes.
uint32_t SlimePixel(int frame, int x, int y) {
  // A dome; the second frame is flatter and wider.
  const double rx = frame == 0 ? 13.0 : 15.0, ry = frame == 0 ? 13.0 : 10.0;
  const double cx = 16.0, cy = 30.0;
  const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
  if (y + 0.5 > cy || u * u + v * v > 1.0) return 0;
  // The eyes sink with the dome: 30 - 7.15 gives row 22 in frame 0, 30 - 5.5 gives row 24 in frame
  // 1.
  const int eyeY = int(cy - ry * 0.55);
  if ((x == 11 || x == 12 || x == 20 || x == 21) && (y == eyeY || y == eyeY + 1)) return 0x102030;
  if (u < -0.3 && v < -0.5 && u * u + v * v < 0.75) return 0xA0F0D8;  // shine
  return kSlimeBody;
}

}  // namespace

Picture ChipSheet() {
  Picture p = Blank(kChip * kChipsPerRow, kChip);
  for (int chip = 1; chip < kChipsPerRow; ++chip)
    for (int y = 0; y < kChip; ++y)
      for (int x = 0; x < kChip; ++x) Put(p, chip * kChip + x, y, ChipPixel(chip, x, y));
  return p;
}

Picture HeroSheet() {
  Picture p = Blank(4 * kHeroSize, kHeroSize);
  for (int f = 0; f < 4; ++f)
    for (int y = 0; y < kHeroSize; ++y)
      for (int x = 0; x < kHeroSize; ++x) Put(p, f * kHeroSize + x, y, FacePixel(f, x, y));
  return p;
}

Picture SlimeSheet() {
  Picture p = Blank(64, 32);
  for (int f = 0; f < 2; ++f)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) Put(p, f * 32 + x, y, SlimePixel(f, x, y));
  return p;
}

Picture Star() {
  Picture p = Blank(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Distances count from the line between pixels 15 and 16, from 1 beside it to 16 at the
      // edges, so the star is symmetric; dx < 3 makes a bar four pixels wide.
      const int dx = x < 16 ? 16 - x : x - 15, dy = y < 16 ? 16 - y : y - 15;
      Put(p, x, y, dx + dy < 14 || dx < 3 || dy < 3 ? kStarColour : 0);
    }
  return p;
}

Picture MessageText() { return Blank(kMsgW, kMsgH); }

Picture MessageFrame() {
  Picture p = Blank(kMsgW, kMsgH);
  for (int y = 0; y < kMsgH; ++y)
    for (int x = 0; x < kMsgW; ++x) {
      const int edge = std::min(std::min(x, y), std::min(kMsgW - 1 - x, kMsgH - 1 - y));
      // Rounded corners stay transparent.
      const int cx = std::min(x, kMsgW - 1 - x), cy = std::min(y, kMsgH - 1 - y);
      if (cx + cy < 3) continue;
      Put(p, x, y, edge < 2 ? 0xE0E0F0 : edge == 3 ? 0x5070B0 : kMsgGround);
    }
  return p;
}

Picture Cursor() {
  Picture p = Blank(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Rows widen from 1 pixel to 11 at rows 5 and 6, then narrow again, which puts the tip at x
      // = 10.
      const int half = y < 6 ? y : 11 - y;
      if (x <= half * 2) Put(p, x, y, 0xFFE040);
    }
  return p;
}

std::vector<int16_t> Bell() {
  const int n = kSampleRate * 3 / 10;
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kSampleRate;
    // Rises over the first 2.5 ms to avoid a click and decays to about 1.5 % by 0.3 s. The weights
    // of the partials sum to 1, so samples stay within 20000 and fit int16_t.
    const double env = std::exp(-t * 14.0) * std::min(1.0, t * 400.0);
    const double v = 0.6 * std::sin(2 * kPi * kBellHz * t) + 0.3 * std::sin(2 * kPi * kBellHz * 1.5 * t) +
                     0.1 * std::sin(2 * kPi * kBellHz * 2.0 * t);
    s[size_t(i)] = int16_t(std::lround(v * env * 20000.0));
  }
  return s;
}

std::vector<int16_t> Tune() {
  // Sixteen eighth notes at 120 beats a minute over a bass note per half bar;
  // every note starts and ends at zero, so the loop point is silent.
  static const int bass[4] = {48, 53, 48, 43};
  const int noteLen = kTuneNoteSamples;
  std::vector<double> mix(size_t(noteLen) * 16, 0.0);
  // Adds one note to the mix, so melody and bass can overlap; start + len must not pass the end of
  // the mix. The last bass note runs from 12 to 16 note lengths and ends exactly there. MIDI 69 is
  // 440 Hz and 12 steps double it, so 81 gives 880.
  auto note = [&](int midi, int start, int len, double level) {
    const double f = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    for (int i = 0; i < len; ++i) {
      const double t = double(i) / kSampleRate;
      const double attack = std::min(1.0, i / (0.01 * kSampleRate));
      const double release = std::min(1.0, (len - i) / (0.03 * kSampleRate));
      const double env = attack * release * std::exp(-t * 3.0);
      const double v = std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t);
      mix[size_t(start + i)] += v * env * level;
    }
  };
  for (int k = 0; k < 16; ++k) note(kTuneMelody[k], k * noteLen, noteLen, 0.35);
  for (int k = 0; k < 4; ++k) note(bass[k], k * 4 * noteLen, 4 * noteLen, 0.3);
  std::vector<int16_t> s(mix.size());
  // Each voice stays below 1.3 times its level, at most 0.455 + 0.39 = 0.845 together, so the
  // clamp only matters if the levels are raised.
  for (size_t i = 0; i < mix.size(); ++i) s[i] = int16_t(std::lround(std::clamp(mix[i], -1.0, 1.0) * 24000.0));
  return s;
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, int sampleRate) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, sampleRate, 0.3f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Velk sample tune");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x56656C6B);  // a fixed serial keeps the file the same on every build
  // A page points into the stream's own memory, which later calls reuse, so its bytes are copied
  // at once.
  auto append = [&out](const ogg_page& pg) {
    out.insert(out.end(), pg.header, pg.header + pg.header_len);
    out.insert(out.end(), pg.body, pg.body + pg.body_len);
  };
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  // The three headers go in in this order, and flushing them makes the audio start on a fresh
  // page, as Vorbis in Ogg requires.
  ogg_page pg;
  while (ogg_stream_flush(&os, &pg) != 0) append(pg);

  const size_t chunk = 1024;
  for (size_t at = 0;; at += chunk) {
    // The size test guards the unsigned subtraction. 2500 samples go in as 1024, 1024 and 452;
    // then a round with n = 0 tells the encoder that the input has ended, so it releases its last
    // blocks and marks the end of the stream.
    const size_t n = at < samples.size() ? std::min(chunk, samples.size() - at) : 0;
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i) buffer[0][i] = float(samples[at + i]) / 32768.0f;
      vorbis_analysis_wrote(&vd, int(n));
    }
    bool end = false;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &pg) != 0) {
          append(pg);
          if (ogg_page_eos(&pg)) end = true;
        }
      }
    }
    if (n == 0 || end) break;
  }
  while (ogg_stream_flush(&os, &pg) != 0) append(pg);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace sample
