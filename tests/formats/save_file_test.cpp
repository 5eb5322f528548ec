/*
 * Builds one small save image and checks it twice: byte by byte at literal offsets, then through
 * the section cursor. A fixed part of scene number, globals, header, event records and trailer
 * comes first; tagged particle, map and input sections follow it. The byte test catches a layout
 * change that writer and reader share, which a round trip alone would miss. Two further tests
 * cover the limits on map size and the cursor's handling of short data.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "formats/save_file.h"

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;
namespace sf = SaveFile;

// A small save: one particle event with one particle, one 2 x 1 map, the
// input assignments.
Bytes SmallSave() {
  // Sizes the fixed part for one event record, 1480 bytes, all zero, so a field not stored below
  // reads back as 0. The sections are then appended in the order in which the cursor test reads
  // them.
  Bytes out(sf::SectionsOffset(1));
  StoreI32(out.data() + sf::kSceneOffset, 3);
  StoreI32(out.data() + sf::kGlobalsOffset, 7);
  StoreI32(out.data() + sf::kGlobalsOffset + 99 * 4, -1);
  sf::Header{1, 1, 0, 0, 1, 0}.Store(out.data() + sf::kHeaderOffset);
  EventRecord rec;
  rec.setStatus(velkIS_ACTIVE);
  rec.setKind(kKindParticleDraw);
  std::memcpy(out.data() + sf::kRecordsOffset, rec.data(), EventRecord::kSize);
  // The trailer ends exactly where the sections begin, so its place is counted back from there.
  sf::Trailer{1, 2, 3, 4, 1, 0x10, 0x20, 0x30}.Store(out.data() + sf::SectionsOffset(1) - sf::Trailer::kSize);
  // Appending can reallocate the vector, so the particle is reached by offset, with out.data()
  // taken again for each store.
  const size_t at = sf::AppendParticleSection(out, 0, 1);
  StoreI32(out.data() + at + ParticleRecord::kAge, 5);
  StoreF32(out.data() + at + ParticleRecord::kX, 1.5f);
  sf::AppendTag(out, sf::kMapTag);
  std::array<ChipHit, kChipHitCount> hits{};
  hits[1] = ChipHit{kChipHitRect, 2, 3, 0.5f};
  const uint8_t cells[] = {9, 8};
  // The 2 x 1 header calls for exactly the two cells passed; the 1 after them is the flag stored
  // between the cells and the hit table.
  sf::AppendMapEntry(out, MapHeader{2, 1, 16, 4, 8, 0, 20, 15}, cells, 1, hits);
  Bytes input(sf::kInputSectionBodySize, 0);
  input[0] = 0xAB;
  sf::AppendInputSection(out, input);
  return out;
}

// Pins the file image: the positions are written as numbers on purpose, so
// that a change of the layout's names cannot move a byte unnoticed.
TEST(SaveFileLayout, SmallSaveHasItsBytesWhereTheRuntimeWritesThem) {
  const Bytes f = SmallSave();
  const size_t sections = 428 + 1032 + 20;
  // A 32-byte header, two cells, a 4-byte flag and 256 hit entries of 16 bytes: 4134 bytes after
  // the tag.
  const size_t mapEntry = 32 + 2 + 4 + 256 * 16;
  ASSERT_EQ(f.size(), sections + (2 + 8 + 56) + (2 + mapEntry) + (2 + 1288));
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{3, 0, 0, 0, 7, 0, 0, 0}));
  // The last global, index 99, lies at 4 + 99 * 4 = 400, so the header starts right behind it at
  // 404.
  EXPECT_EQ(Bytes(f.begin() + 400, f.begin() + 408), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
  EXPECT_EQ(LoadI32(f.data() + 420), 1);             // first character
  EXPECT_EQ(LoadI32(f.data() + 428), 400);           // record status
  EXPECT_EQ(LoadI32(f.data() + 428 + 1028), 15);     // record kind
  EXPECT_EQ(Bytes(f.begin() + sections - 20, f.begin() + sections),
            (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0x10, 0x20, 0x30}));
  // "SP", event 0, one particle: age 5, x 1.5, trail word 0.
  EXPECT_EQ(Bytes(f.begin() + sections, f.begin() + sections + 14),
            (Bytes{'S', 'P', 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}));
  // 1.5f is 0x3FC00000, stored low byte first.
  EXPECT_EQ(Bytes(f.begin() + sections + 14, f.begin() + sections + 18), (Bytes{0, 0, 0xC0, 0x3F}));
  // Skips the whole particle section: 2 tag bytes, 8 of head and 56 of particle.
  const size_t sn = sections + 66;
  EXPECT_EQ(Bytes(f.begin() + sn, f.begin() + sn + 6), (Bytes{'S', 'N', 2, 0, 0, 0}));
  EXPECT_EQ(Bytes(f.begin() + sn + 34, f.begin() + sn + 40), (Bytes{9, 8, 1, 0, 0, 0}));
  // Hit entry 1 lies 16 bytes into the table, which starts at sn + 40 after the tag, header, cells
  // and flag.
  EXPECT_EQ(Bytes(f.begin() + sn + 40 + 16, f.begin() + sn + 40 + 32),
            (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0x3F}));
  const size_t sj = sn + 2 + mapEntry;
  EXPECT_EQ(Bytes(f.begin() + sj, f.begin() + sj + 3), (Bytes{'S', 'J', 0xAB}));
}

TEST(SaveFileLayout, SmallSaveReadsBackThroughTheSectionCursor) {
  const Bytes f = SmallSave();
  EXPECT_EQ(sf::Header::Load(f.data() + sf::kHeaderOffset), (sf::Header{1, 1, 0, 0, 1, 0}));
  EXPECT_EQ(sf::Trailer::Load(f.data() + sf::SectionsOffset(1) - sf::Trailer::kSize),
            (sf::Trailer{1, 2, 3, 4, 1, 0x10, 0x20, 0x30}));

  // Starts just past the trailer. Each read moves the cursor on, so the order below is the file's
  // order, and a wrong size in one section would make the next tag check fail.
  sf::Cursor r(f, sf::SectionsOffset(1));
  ASSERT_EQ(r.Byte(), sf::kSectionMark);
  ASSERT_EQ(r.Byte(), sf::kParticleTag);
  const auto head = sf::ParticleSectionHead::Load(r.Take(sf::ParticleSectionHead::kSize));
  EXPECT_EQ(head.eventId, 0);
  ASSERT_EQ(head.count, 1);
  const uint8_t* p = r.Take(ParticleRecord::kSize);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(LoadI32(p + ParticleRecord::kAge), 5);
  EXPECT_EQ(LoadF32(p + ParticleRecord::kX), 1.5f);

  ASSERT_EQ(r.Byte(), sf::kSectionMark);
  ASSERT_EQ(r.Byte(), sf::kMapTag);
  const MapHeader m = MapHeader::Load(r.Take(MapHeader::kSize));
  EXPECT_EQ(m, (MapHeader{2, 1, 16, 4, 8, 0, 20, 15}));
  ASSERT_EQ(sf::MapEntryCells(m), 2);
  const uint8_t* cells = r.Take(2);
  EXPECT_EQ(Bytes(cells, cells + 2), (Bytes{9, 8}));
  int32_t flag = 0;
  ASSERT_TRUE(r.I32(flag));
  EXPECT_EQ(flag, 1);
  const uint8_t* t = r.Take(kHitTableSize);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ChipHit::Load(t + ChipHit::kSize), (ChipHit{kChipHitRect, 2, 3, 0.5f}));

  ASSERT_EQ(r.Byte(), sf::kSectionMark);
  ASSERT_EQ(r.Byte(), sf::kInputTag);
  ASSERT_NE(r.Take(sf::kInputSectionBodySize), nullptr);
  // Nothing may follow the input section, and taking one more byte gives null.
  EXPECT_TRUE(r.End());
  EXPECT_EQ(r.Take(1), nullptr);
}

// A side of zero or less gives 0 cells, while -1 marks a map that is too large. A side of
// kMaxMapSide is accepted with a height of 1024 but not with another kMaxMapSide, so the area is
// limited as well as each side.
TEST(SaveFileLayout, MapEntryCellsRefusesHeadersNoGameMapHas) {
  struct Case {
    int32_t w, h;
    int64_t cells;
  } cases[] = {{0, 5, 0}, {-1, 5, 0}, {3, 4, 12}, {kMaxMapSide + 1, 1, -1}, {kMaxMapSide, kMaxMapSide, -1},
               {kMaxMapSide, 1024, int64_t{kMaxMapSide} * 1024}};
  for (const Case& c : cases) {
    MapHeader h;
    h.width = c.w;
    h.height = c.h;
    EXPECT_EQ(sf::MapEntryCells(h), c.cells) << c.w << " x " << c.h;
  }
}

TEST(SaveFileLayout, CursorTakesNothingWhenTooFewBytesAreLeft) {
  const Bytes d{1, 0, 0, 0, 2, 0};
  sf::Cursor r(d);
  int32_t v = 0;
  ASSERT_TRUE(r.I32(v));
  EXPECT_EQ(v, 1);
  // Two of the six bytes are left, too few for an int32, yet still there for the Take(2) below.
  EXPECT_FALSE(r.I32(v));
  EXPECT_EQ(r.Pos(), 4u);  // a short read leaves the cursor where it was
  EXPECT_NE(r.Take(2), nullptr);
  EXPECT_TRUE(r.End());
  // A start beyond the data is pulled back to its end, here from 99 to 6.
  EXPECT_EQ(sf::Cursor(d, 99).Pos(), d.size());
}

}  // namespace
}  // namespace formats
