/*
 * Builds the inputs of tests in memory and puts them on disk: event records and event files,
 * pictures, sounds, maps and the scene file. The record functions fill one EventRecord each,
 * EventFileBuilder gathers records by id and serializes them, and the Make functions return
 * complete file images as bytes. GameFolder ties these together: its Write methods pass such bytes
 * to WriteFile and return the path in its stored, backslashed form. TempDir and ScopedChdir undo
 * their work when destroyed. Failures of file access are mostly reported to googletest rather than
 * thrown.
 */
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "formats/packed_event.h"
#include "formats/release_copy.h"

namespace velktest {

namespace fs = std::filesystem;
using namespace formats;

namespace {

// Slashes are converted before the prefix is stripped, so that ".\gfx\a.bmp" also loses its start
// and becomes "gfx/a.bmp".
std::string Relative(std::string_view relative) {
  std::string r(relative);
  for (char& c : r)
    if (c == '\\') c = '/';
  while (r.rfind("./", 0) == 0) r.erase(0, 2);
  return r;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velktest-XXXXXX";
  // mkdtemp replaces the X's inside tmpl itself, so path_ must be copied from it afterwards.
  if (!mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "cannot create a temporary folder";
  }
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With the error code a failed removal is ignored instead of throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view relative) const { return path_ + "/" + Relative(relative); }

ScopedChdir::ScopedChdir(const std::string& dir) {
  char buf[4096];
  // If the current folder cannot be read, old_ stays empty and the destructor does not try to
  // return. The working directory belongs to the whole process, so other threads see the change
  // too.
  if (getcwd(buf, sizeof buf)) old_ = buf;
  if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
}

ScopedChdir::~ScopedChdir() {
  if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_;
}

void WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::error_code ec;
  // An error here is not checked, since the fopen that follows fails and reports it.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    ADD_FAILURE() << "cannot create " << path;
    return;
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    ADD_FAILURE() << "cannot write " << path;
  std::fclose(f);
}

void WriteFile(const std::string& path, std::string_view text) {
  WriteFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Bytes ReadFile(const std::string& path) {
  Bytes out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives the same empty result as an empty file; FileExists tells a
  // missing one apart.
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// ---- events

EventRecord CharacterEvent(const CharSpec& s) {
  namespace C = CharRecord;
  EventRecord r;
  r.setStatus(s.status);
  r.setKind(s.kind);
  auto& b = r.block;
  // The position is stored three times, as integers in the cInit fields and as floats in the two
  // sets after them, so that all three agree at the start.
  b.Set(C::cInitX, s.x);
  b.Set(C::cInitY, s.y);
  b.Set(C::cInitZ, s.z);
  b.Set(C::cXpos, float(s.x));
  b.Set(C::cYpos, float(s.y));
  b.Set(C::cZpos, float(s.z));
  b.Set(C::cXnpos, float(s.x));
  b.Set(C::cYnpos, float(s.y));
  b.Set(C::cZnpos, float(s.z));
  b.Set(C::dLayer, s.layer);
  b.Set(C::dBMPID, s.picture);
  b.Set(C::dDrawFn, s.drawMethod);
  b.Set(C::Action, s.action);
  b.Set(C::ScriptEvent, s.scriptEvent);
  b.Set(C::cPthEvt, s.pathEvent);
  b.Set(C::AnimEvent, s.animEvent);
  b.Set(C::PicRight, s.width);
  b.Set(C::PicBottom, s.height);
  // The picture is a single cell: picture, cell, drawn rectangle, display size and hit box all
  // take the same width and height, so a change to one usually has to be made to the others.
  b.Set(C::CellsPerRow, 1);
  b.Set(C::CellWidth, s.width);
  b.Set(C::CellHeight, s.height);
  b.Set(C::dDrawX2, s.width);
  b.Set(C::dDrawY2, s.height);
  b.Set(C::dSXsize, float(s.width));
  b.Set(C::dSYsize, float(s.height));
  b.Set(C::dZoom, 100.0f);
  b.Set(C::dBlend, 100);
  b.Set(C::cHitX2, s.width);
  b.Set(C::cHitY2, s.height);
  // Longer text is cut at kTextSize, and no terminator is added to text that fills the area.
  std::memcpy(b.bytes + C::kTextOffset, s.text.data(),
              s.text.size() < C::kTextSize ? s.text.size() : C::kTextSize);
  return r;
}

EventRecord ScriptEvent(const std::vector<ScriptLine>& lines) {
  EventRecord r;
  r.setStatus(velkIS_DATA);
  r.setKind(kKindScriptData);
  // Lines beyond kLines are dropped without a test failure; the points, patterns and values in the
  // functions below are limited in the same way.
  for (size_t n = 0; n < lines.size() && n < size_t(ScriptDataBlock::kLines); ++n)
    ScriptDataBlock::SetLine(r.block, int(n), lines[n]);
  return r;
}

EventRecord PathEvent(float initialSpeed, const std::vector<PathPoint>& points, bool loop) {
  EventRecord r;
  r.setStatus(velkIS_DATA);
  r.setKind(kKindPathData);
  r.block.Set(PathDataBlock::InitialSpeed, initialSpeed);
  r.block.Set(PathDataBlock::Loop, loop ? 1 : 0);
  for (size_t n = 0; n < points.size() && n < size_t(PathDataBlock::kPoints); ++n)
    PathDataBlock::SetPoint(r.block, int(n), points[n]);
  return r;
}

EventRecord AnimEvent(const std::vector<int32_t>& lastFrames) {
  EventRecord r;
  r.setStatus(velkIS_DATA);
  r.setKind(kKindAnimData);
  // The word holds the number of the last pattern, counted from 0: three entries store 2. An empty
  // list stores 0, just as a single entry does.
  AnimDataBlock::SetWord(r.block, AnimDataBlock::kPatternCountWord,
                         lastFrames.empty() ? 0 : int32_t(lastFrames.size()) - 1);
  for (size_t k = 0; k < lastFrames.size() && k < size_t(AnimDataBlock::kMaxPatterns); ++k)
    AnimDataBlock::SetLastFrame(r.block, int(k), lastFrames[k]);
  return r;
}

EventRecord ArrayEvent(const std::vector<float>& values, bool carry) {
  EventRecord r;
  // Carrying changes only the status; the values are laid out alike in both cases.
  r.setStatus(carry ? velkIS_DATA_CARRY : velkIS_DATA);
  r.setKind(kKindArrayData);
  for (size_t n = 0; n < values.size() && n < size_t(ArrayDataBlock::kValues); ++n)
    ArrayDataBlock::Set(r.block, int(n), values[n]);
  return r;
}

EventRecord IncludeEvent(int32_t firstSourceId, int32_t count, std::string_view storedPath) {
  EventRecord r;
  r.setStatus(velkIS_DATA);
  r.setKind(kKindInclude);
  r.block.Set(IncludeRecord::FirstSourceId, firstSourceId);
  r.block.Set(IncludeRecord::Count, count);
  IncludeRecord::SetPath(r.block, storedPath);
  return r;
}

EventRecord ParticleEvent(const std::map<int, int32_t>& slots) {
  EventRecord r;
  r.setStatus(velkIS_ACTIVE);
  r.setKind(kKindParticleDraw);
  for (auto [slot, value] : slots) ParticleDataBlock::SetSlot(r.block, slot, value);
  return r;
}

EventFileBuilder::EventFileBuilder(int32_t drawArea, int32_t dataArea, int32_t charArea) {
  const int32_t n = drawArea + dataArea + charArea;
  // The total comes first, and the fifth value is the sum of the draw and data areas: areas of 10,
  // 20 and 30 give 60 records and 30 in that place.
  file_.header = {n, drawArea, dataArea, charArea, drawArea + dataArea, charArea};
  // A negative total becomes an empty file here; cast to size_t directly it would ask for a huge
  // one.
  file_.records.resize(size_t(n > 0 ? n : 0));
  // Ids that a test never sets stay dead in the written file.
  for (auto& r : file_.records) r.setStatus(velkIS_DEAD);
  file_.trailer = {0, 0, 640, 480, 0, 0, 0, 0};
}

EventFileBuilder& EventFileBuilder::Set(int32_t id, const EventRecord& record) {
  if (id < 0 || size_t(id) >= file_.records.size()) {
    // A wrong id fails the test but still returns the builder, so a chain of calls runs on.
    ADD_FAILURE() << "event " << id << " outside the file";
    return *this;
  }
  file_.records[size_t(id)] = record;
  return *this;
}

EventRecord& EventFileBuilder::At(int32_t id) {
  if (id < 0 || size_t(id) >= file_.records.size()) {
    ADD_FAILURE() << "event " << id << " outside the file";
    // Static, so that the returned reference stays valid after the call. Writes to it never reach
    // the file, and calls with a wrong id share the one record.
    static EventRecord scratch;
    return scratch;
  }
  return file_.records[size_t(id)];
}

Bytes EventFileBuilder::Evt() const { return SerializeEventFile(file_); }
// Packs the very bytes that Evt returns, so both forms hold the same records.
Bytes EventFileBuilder::Evd() const { return PackEventBytes(Evt()); }

// ---- pictures and sounds

Bytes MakeBmp(int width, int height, const PixelFn& pixel) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  const size_t imageSize = stride * size_t(height);
  // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
  // row padding and the header fields not stored below, such as compression.
  Bytes b(54 + imageSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  StoreU32(b.data() + 2, uint32_t(b.size()));
  StoreU32(b.data() + 10, 54);
  StoreU32(b.data() + 14, 40);
  StoreI32(b.data() + 18, width);
  StoreI32(b.data() + 22, height);
  StoreLE<uint16_t>(b.data() + 26, 1);
  StoreLE<uint16_t>(b.data() + 28, 24);
  StoreU32(b.data() + 34, uint32_t(imageSize));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.data() + 54 + size_t(height - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < width; ++x) {
      // Colours are 0xRRGGBB, stored blue first. Without a pixel function the picture is a
      // checkerboard of 4-pixel squares, red at (0, 0) and blue at (4, 0).
      const uint32_t c = pixel ? pixel(x, y) : (((x / 4 + y / 4) & 1) ? 0x0000FF : 0xFF0000);
      row[x * 3 + 0] = uint8_t(c);
      row[x * 3 + 1] = uint8_t(c >> 8);
      row[x * 3 + 2] = uint8_t(c >> 16);
    }
  }
  return b;
}

Bytes MakePng(int width, int height, const PixelFn& pixel) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Here the top byte is alpha, unlike in MakeBmp: a function that returns plain 0xRRGGBB
      // gives a fully transparent picture. The default is opaque green with one transparent pixel
      // at the top left.
      const uint32_t c = pixel ? pixel(x, y) : (x == 0 && y == 0 ? 0x00000000u : 0xFF00FF00u);
      uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
      p[3] = uint8_t(c >> 24);
    }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes, and the final
  // resize trims to what it used.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << "libpng: " << image.message;
    return {};
  }
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << "libpng: " << image.message;
    return {};
  }
  out.resize(size);
  return out;
}

Bytes MakeWav(int sampleRate, int channels, const std::vector<int16_t>& samples) {
  // No samples means a default square wave of 2205 frames that changes sign every 50. Dividing by
  // the channel count gives all channels of a frame the same value.
  std::vector<int16_t> data = samples;
  if (data.empty())
    for (int i = 0; i < 2205 * channels; ++i) data.push_back(((i / channels) / 50) & 1 ? 8000 : -8000);
  const uint32_t dataBytes = uint32_t(data.size() * 2);
  Bytes b(44 + dataBytes);
  std::memcpy(b.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 36 more of header, then the data.
  StoreU32(b.data() + 4, 36 + dataBytes);
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  StoreU32(b.data() + 16, 16);
  StoreLE<uint16_t>(b.data() + 20, 1);  // PCM
  StoreLE<uint16_t>(b.data() + 22, uint16_t(channels));
  StoreU32(b.data() + 24, uint32_t(sampleRate));
  StoreU32(b.data() + 28, uint32_t(sampleRate * channels * 2));
  StoreLE<uint16_t>(b.data() + 32, uint16_t(channels * 2));
  StoreLE<uint16_t>(b.data() + 34, 16);
  std::memcpy(b.data() + 36, "data", 4);
  StoreU32(b.data() + 40, dataBytes);
  for (size_t i = 0; i < data.size(); ++i) StoreI16(b.data() + 44 + 2 * i, data[i]);
  return b;
}

Bytes MakeMidi(int notes, int ticksPerNote, uint32_t usPerQuarter, uint32_t laterUsPerQuarter, int division,
               int silentNotes, int restTicks) {
  Bytes t;
  t.reserve(32 + 12 * size_t(std::max(notes, 0)));
  // MIDI lengths are written in groups of seven bits, highest first, with 0x80 on all but the
  // last: 480 becomes 0x83 0x60. The four parts hold values below 2^28.
  auto varLen = [&](uint32_t v) {
    uint8_t parts[4];
    int n = 0;
    do parts[n++] = uint8_t(v & 0x7F), v >>= 7;
    while (v);
    while (n-- > 0) t.push_back(uint8_t(parts[n] | (n ? 0x80 : 0)));
  };
  auto tempo = [&](uint32_t us) {
    varLen(0);
    // The tempo is a three-byte big-endian number: 500000 is 07 A1 20.
    t.insert(t.end(), {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
  };
  tempo(usPerQuarter);
  t.insert(t.end(), {0x00, 0xC0, 0x00});  // piano
  for (int i = 0; i < notes; ++i) {
    // The change comes before the note in the middle, with no delay of its own: of 8 notes, the
    // fifth is the first at the new tempo. Zero means no change.
    if (laterUsPerQuarter && i == notes / 2) tempo(laterUsPerQuarter);
    const uint8_t key = uint8_t(60 + (i % 12));
    t.insert(t.end(), {0x00, 0x90, key, uint8_t(i < silentNotes ? 0 : 127)});  // velocity 0: no note
    // The length of the note is the delay before its note-off; the next note-on has delay 0, so
    // notes follow without gaps.
    varLen(uint32_t(ticksPerNote));
    t.insert(t.end(), {0x80, key, 0});
  }
  // The rest is the delay before the end-of-track event, which keeps the track running after the
  // last note.
  varLen(uint32_t(restTicks));
  t.insert(t.end(), {0xFF, 0x2F, 0x00});
  return MidiOfOneTrack(t, division);
}

Bytes MidiOfOneTrack(const Bytes& track, int division) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(division >> 8), uint8_t(division), 'M', 'T', 'r', 'k'};
  // The track length is big-endian as well: 300 bytes are stored as 0, 0, 1, 44.
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(track.size() >> shift));
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

MapFile MakeMap(int32_t width, int32_t height, uint8_t fill, int32_t chipSize, int32_t pictureId) {
  MapFile m;
  // The last two values are how many chips fit in 640 by 480: 20 and 15 for a size of 32. A size
  // of 0 or less counts as 16 in these divisions only, and is itself stored as given.
  m.header = {width, height, chipSize, pictureId, 16, 0, 640 / (chipSize > 0 ? chipSize : 16),
              480 / (chipSize > 0 ? chipSize : 16)};
  m.cells.assign(size_t(width) * size_t(height), fill);
  m.hasHitTable = true;
  m.hits[1] = {kChipHitRect, 0, 0, 0.0f};
  return m;
}

// ---- the game folder

std::string StoredPath(std::string_view relative) {
  // Going through Relative first keeps the prefix from doubling: "gfx/a.bmp" and ".\gfx\a.bmp"
  // give the same result.
  std::string r = Relative(relative);
  for (char& c : r)
    if (c == '/') c = '\\';
  return ".\\" + r;
}

GameFolder& GameFolder::Row(int32_t scene, int32_t code, std::string_view valueSjis) {
  StageInfo s;
  s.scene = scene;
  s.code = code;
  s.SetText(valueSjis);
  // Rows are kept in call order and repeats are not merged; they reach the disk only with
  // WriteSceneFile.
  rows_.push_back(s);
  return *this;
}

GameFolder& GameFolder::Settings(std::string_view titleSjis, int width, int height) {
  Row(0, kCodeGameTitle, titleSjis);
  Row(0, kCodeScreenWidth, std::to_string(width));
  Row(0, kCodeScreenHeight, std::to_string(height));
  Row(0, kCodeStartMode, "2");
  Row(0, kCodeAngleSteps, "256");
  return *this;
}

void GameFolder::WriteSceneFile(std::string_view name) const {
  WriteFile(Path(name), SerializeSceneFile(rows_));
}

std::string GameFolder::WriteBytes(std::string_view name, std::span<const uint8_t> bytes) {
  WriteFile(Path(name), bytes);
  return StoredPath(name);
}

std::string GameFolder::WriteEvents(std::string_view stem, const EventFileBuilder& events) {
  const std::string s(stem);
  WriteBytes(s + ".evt", events.Evt());
  // Both forms are written, but the returned path names the .evd one.
  return WriteBytes(s + ".evd", events.Evd());
}

std::string GameFolder::WriteMap(std::string_view name, const MapFile& map) {
  return WriteBytes(name, SerializeMapFile(map));
}

std::string GameFolder::WriteMessages(std::string_view name, const std::vector<std::string>& messages,
                                      bool release) {
  std::string text;
  // Each message is ended by the mark, the last one too: "Hi" and "Bye" become "Hi%%Bye%%".
  for (const auto& m : messages) text += m + "%%";
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  if (release) return WriteBytes(name, MakeReleaseText({p, text.size()}));
  return WriteBytes(name, {p, text.size()});
}

std::string GameFolder::WriteBmp(std::string_view name, int width, int height, const PixelFn& pixel) {
  return WriteBytes(name, MakeBmp(width, height, pixel));
}

std::string GameFolder::WritePng(std::string_view name, int width, int height, const PixelFn& pixel) {
  return WriteBytes(name, MakePng(width, height, pixel));
}

std::string GameFolder::WriteWav(std::string_view name, int sampleRate, int channels,
                                 const std::vector<int16_t>& samples) {
  return WriteBytes(name, MakeWav(sampleRate, channels, samples));
}

}  // namespace velktest
