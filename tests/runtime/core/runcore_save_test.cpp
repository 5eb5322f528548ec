// Save and temp-state files: names, the round trip of records, particles,
// maps and hit tables, the section scan and refused files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "formats/save_file.h"
#include "host/core/error_text.h"
#include "host/core/files.h"
#include "host/core/sjis.h"
#include "runcore_helpers.h"
#include "runtime/core/save_file.h"
#include "tests/support/fixtures.h"
#include "tests/support/kill_during_write.h"

using namespace runcore;
using velktest::Bytes;

namespace {

// Seven records of 46 words, 184 bytes each, the record size the "SJ" check multiplies by 7. SetUp
// gives each word its own index, so a word read back from a section tells where it came from.
int32_t assign[7 * 46];
const int32_t* Assignments() { return assign; }

// Each test runs with a fresh temporary folder as the working directory, because the save names
// used here are relative. BuildScene sets the live globals, the tests save or serialise them,
// alter them and load again, and the checks compare against the values BuildScene put in.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntime();
    cd_ = std::make_unique<velktest::ScopedChdir>(dir_.path());
    for (int i = 0; i < 7 * 46; ++i) assign[i] = i;
    Platform.inputAssignRecords = &Assignments;
  }
  void TearDown() override {
    ResetRuntime();
    // The scoped change of directory ends here, while dir_ still exists; dir_ itself goes later,
    // with the fixture object.
    cd_.reset();
  }
  // Two particle events (3 particles, history 2 + 1) and three maps.
  void BuildScene() {
    // The three counts add up to five records, which is the 5 in every "5 * 1032" below. Ids 0 and
    // 1 are particle events and id 3 is the character.
    velktest::EventFileBuilder b(2, 0, 3);
    // The slot stores the history length minus one: 2 means three trail points per particle, 0 in
    // the next record means one.
    b.Set(0, velktest::ParticleEvent({{pslot::kCount, 3}, {pslot::kHistoryMinus1, 2}}));
    b.Set(1, velktest::ParticleEvent({{pslot::kCount, 2}, {pslot::kHistoryMinus1, 0}}));
    velktest::CharSpec c;
    c.x = 11;
    b.Set(3, velktest::CharacterEvent(c));
    // An unusual value, so that finding 321 in SceneViewport after a load shows that the trailer
    // was restored.
    b.Trailer().right = 321;
    InstallEvents(b.File());
    // Has to follow InstallEvents, since the arrays get their sizes from the installed records.
    AllocParticleArrays();
    for (int m = 0; m < 3; ++m) {
      auto r = std::make_unique<MapRecord>();
      r->width = 2 + m;
      r->height = 2;
      r->pictureId = m;
      // Map m is 2 + m wide and 2 high and is filled with m + 1, so the maps hold 4, 6 and 8 cells
      // of value 1, 2 and 3. Differing sizes make a reader that loses its place in the section
      // show up.
      r->cells.assign(static_cast<size_t>(r->width * r->height), static_cast<uint8_t>(m + 1));
      r->hitFlag = 1;
      r->hits[5] = ChipHit{m, 2, 3, 0.5f};
      MapTable.push_back(std::move(r));
    }
    CurrentScene = 4;
    GlobalVariableBlock[99] = 1234;
  }
  // Writes straight into record i and leaves the trail points alone. The event must already have
  // an array, because the result of ParticleArrayOf is used without a check.
  void Particle(int32_t id, int32_t i, float x, float y) {
    uint8_t* p = ParticleArrayOf(id)->Particle(i);
    namespace PR = formats::ParticleRecord;
    ev::StoreI32(p, PR::kAge, 5);
    ev::StoreF32(p, PR::kX, x);
    ev::StoreF32(p, PR::kY, y);
  }
  velktest::TempDir dir_;
  std::unique_ptr<velktest::ScopedChdir> cd_;
};

// SaveNameRows holds indexes into SceneRows, and a slot number selects one of those indexes.
// Numbers outside the list, 3 and -1 here, fall back to a name made from the number.
TEST_F(SaveTest, SlotNames) {
  for (const char* n : {".\\one.sav", ".\\two.sav", ".\\three.sav"}) {
    SceneRow r;
    std::strncpy(r.text.data(), n, r.text.size() - 1);
    // Taken before the push, so the size is the index the new row is about to get.
    SaveNameRows.push_back(static_cast<int32_t>(SceneRows.size()));
    SceneRows.push_back(r);
  }
  EXPECT_EQ(SaveSlotName(2), ".\\three.sav");
  EXPECT_EQ(SaveSlotName(3), "save3.dat");
  EXPECT_EQ(SaveSlotName(-1), "save-1.dat");
}

TEST_F(SaveTest, NamesLeavingTheGameFolderAreRefused) {
  // The second name goes down one folder and up two, so counting depth matters, not just a leading
  // "..". Both kinds of slash count as separators, and roots and drive letters are refused too.
  for (const char* bad : {"..\\x.dat", "a\\..\\..\\x.dat", "\\etc\\x", "/tmp/x", "C:\\x.dat", "..", "a/../../b"})
    EXPECT_FALSE(host::StoredPathStaysInside(bad)) << bad;
  // Two dots inside a longer name are no parent step. In the last name 0x5C is the second byte of
  // a Shift-JIS character and not a separator; the backslash after it is the real one.
  for (const char* ok : {"save1.dat", ".\\save\\a.dat", "a..b.dat", "\x83\x5C\\x.dat"})
    EXPECT_TRUE(host::StoredPathStaysInside(ok)) << ok;
  BuildScene();
  // A scene is loaded first, so the 0 comes from the name and not from having nothing to save.
  EXPECT_EQ(WriteSaveFile(std::string("..\\escape.dat")), 0);
  EXPECT_FALSE(velktest::FileExists(dir_ / "../escape.dat"));
}

TEST_F(SaveTest, RoundTripRestoresRecordsParticlesAndMaps) {
  BuildScene();
  Particle(0, 1, 7.0f, 8.0f);
  Particle(1, 0, -1.0f, 2.0f);
  // With no rows in SaveNameRows, slot 6 gives the numbered name save6.dat.
  SaveSlot = 6;
  ASSERT_EQ(WriteSaveFile(), 1);
  EXPECT_TRUE(velktest::FileExists(dir_ / "save6.dat"));
  EXPECT_FALSE(velktest::HasTempFiles(dir_.path()));
  const Bytes saved = velktest::ReadFile(dir_ / "save6.dat");
  // Scene word, globals, header, 5 records, trailer, then "SP" twice.
  EXPECT_EQ(ev::LoadI32(saved.data(), 0), 4);
  // The fixed part is 448 bytes plus the records: records start at 428 and the trailer takes the
  // 20 bytes after them. With five records the first section tag is at 448 + 5160 = 5608.
  EXPECT_EQ(saved[448 + 5 * 1032], 'S');
  EXPECT_EQ(saved[449 + 5 * 1032], 'P');

  // Change everything, then load over it.
  const Bytes before(EventArray, EventArray + 5 * kEventRecordSize);
  ev::SetI32(3, CR::cInitX, 99);
  GlobalVariableBlock[99] = 0;
  CurrentScene = 1;
  for (auto& m : MapTable) {
    std::fill(m->cells.begin(), m->cells.end(), 0);
    m->hitFlag = 0;
    m->hits[5] = ChipHit{};
  }
  Particle(0, 1, 0.0f, 0.0f);
  // Changed after saving: the file still holds 0 for this word, so a load that applied the "SJ"
  // section would overwrite the -5.
  assign[0] = -5;
  ASSERT_EQ(LoadSaveFile(), 1);
  EXPECT_EQ(Bytes(EventArray, EventArray + 5 * kEventRecordSize), before);
  EXPECT_EQ(GlobalVariableBlock[99], 1234);
  EXPECT_EQ(CurrentScene, 4);
  EXPECT_EQ(SceneViewport.right, 321);
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(MapTable[m]->cells, std::vector<uint8_t>(static_cast<size_t>((2 + m) * 2), static_cast<uint8_t>(m + 1)));
    EXPECT_EQ(MapTable[m]->hitFlag, 1);
    EXPECT_EQ(MapTable[m]->hits[5].type, m);
    EXPECT_FLOAT_EQ(MapTable[m]->hits[5].offset, 0.5f);
  }
  const ParticleArray* a = ParticleArrayOf(0);
  ASSERT_NE(a, nullptr);
  // Byte 4 of a particle record is its x, and skipping one kParticleSize reaches particle 1.
  EXPECT_FLOAT_EQ(ev::LoadF32(a->records.data() + kParticleSize, 4), 7.0f);
  // Trails collapse to each particle's position.
  EXPECT_EQ(a->trails[1], (std::vector<float>{7, 8, 7, 8, 7, 8}));
  EXPECT_EQ(ParticleArrayOf(1)->trails[0], (std::vector<float>{-1, 2}));
  EXPECT_EQ(assign[0], -5);  // input assignments are not applied
}

// Counts and history lengths come from the scene data, so allocation has to limit them. A refused
// array still exists but has count 0, which lets later code loop over it without a special case.
TEST_F(SaveTest, ParticleArraysAreBoundedBySize) {
  velktest::EventFileBuilder b(0, 0, 4);
  // Far too many trail points.
  b.Set(0, velktest::ParticleEvent({{pslot::kCount, 1 << 20}, {pslot::kHistoryMinus1, 1000}}));
  // A negative count gives an empty array; a history slot of -1, which would mean zero points, is
  // raised to one.
  b.Set(1, velktest::ParticleEvent({{pslot::kCount, -5}, {pslot::kHistoryMinus1, 3}}));
  b.Set(2, velktest::ParticleEvent({{pslot::kCount, 10}, {pslot::kHistoryMinus1, -1}}));
  b.Set(3, velktest::ParticleEvent({{pslot::kCount, 4}, {pslot::kHistoryMinus1, 1}}));
  InstallEvents(b.File());
  AllocParticleArrays();
  EXPECT_EQ(ParticleArrayOf(0)->count, 0);
  EXPECT_EQ(ParticleArrayOf(1)->count, 0);
  EXPECT_EQ(ParticleArrayOf(2)->count, 10);
  EXPECT_EQ(ParticleArrayOf(2)->history, 1);
  // History 1 + 1 gives two points of two floats each, and index 3 is the last of the four
  // particles.
  EXPECT_EQ(ParticleArrayOf(3)->trails.at(3).size(), 4u);
}

TEST_F(SaveTest, SectionScanEdges) {
  BuildScene();
  Bytes file = BuildSaveFile();
  const size_t fixed = 448 + 5 * 1032;

  // Ends right after the trailer: loads with 1.
  EXPECT_EQ(ApplySaveFile(Bytes(file.begin(), file.begin() + fixed)), 1);

  // Stray bytes and an unknown "SK" are skipped.
  Bytes stray(file.begin(), file.begin() + fixed);
  // The last stray byte is an 'S' directly before the real "SP", giving "SSP". A scan that moved
  // on by two bytes after an unknown pair would step over the start of the section.
  for (char b : {'x', 'S', 'K', '\0', 'S'}) stray.push_back(static_cast<uint8_t>(b));
  stray.insert(stray.end(), file.begin() + fixed, file.end());
  EXPECT_EQ(ApplySaveFile(stray), 1);

  // A section cut short fails before anything is restored.
  ev::SetI32(3, CR::cInitX, 55);
  // The fixed part is whole here and just the end of the last section is missing, so the sections
  // have to be checked before the records are copied.
  EXPECT_EQ(ApplySaveFile(Bytes(file.begin(), file.end() - 10)), 0);
  EXPECT_EQ(ev::I32(3, CR::cInitX), 55);
}

TEST_F(SaveTest, SectionHelpersWriteAndReadOneSectionAtATime) {
  BuildScene();
  Particle(0, 1, 7.0f, 8.0f);

  // "SP": one section per particle event; each read takes one and applies it.
  Bytes sp;
  EXPECT_EQ(WriteParticleSections(sp), 0);
  // Two sections, each a 2-byte tag and an 8-byte header, followed by 3 + 2 particle records.
  // Trail points are not stored.
  ASSERT_EQ(sp.size(), 2 * (2 + 8) + 5 * size_t{kParticleSize});
  EXPECT_EQ(sp[0], 'S');
  EXPECT_EQ(sp[1], 'P');
  Particle(0, 1, 0.0f, 0.0f);
  // The readers expect the position just behind the tag, which the caller has already consumed,
  // and leave it at the end of the section.
  size_t pos = 2;
  EXPECT_EQ(ReadParticleSection(sp, &pos), 0);
  EXPECT_EQ(pos, 2 + 8 + 3 * size_t{kParticleSize});
  EXPECT_FLOAT_EQ(ev::LoadF32(ParticleArrayOf(0)->Particle(1), 4), 7.0f);
  pos += 2;
  EXPECT_EQ(ReadParticleSection(sp, &pos), 0);
  EXPECT_EQ(pos, sp.size());

  // "SN" and the cells-only "SM".
  Bytes sn;
  EXPECT_EQ(WriteMapSection(sn), 0);
  Bytes sm{'S', 'M'};
  // Builds "SM" from "SN" by copying each map's 32-byte header and cells and leaving out the
  // 4-byte flag and 4096-byte table. For map 0 that keeps bytes 2 to 37 and jumps to 4138. One
  // section holds all the maps.
  size_t at = 2;
  for (const auto& m : MapTable) {
    const size_t cells = 32 + m->cells.size();
    sm.insert(sm.end(), sn.begin() + long(at), sn.begin() + long(at + cells));
    at += cells + 4 + 4096;
  }
  // Ending exactly at the size confirms the assumed layout before the pieces are used.
  ASSERT_EQ(at, sn.size());
  auto clear = [] {
    for (auto& m : MapTable) {
      std::fill(m->cells.begin(), m->cells.end(), 0);
      m->hitFlag = 0;
    }
  };
  clear();
  pos = 2;
  EXPECT_EQ(ReadMapSection(sn, &pos), 0);
  EXPECT_EQ(pos, sn.size());
  EXPECT_EQ(MapTable[2]->cells[0], 3);
  EXPECT_EQ(MapTable[2]->hitFlag, 1);
  clear();
  pos = 2;
  EXPECT_EQ(ReadMapCellSection(sm, &pos), 0);
  EXPECT_EQ(pos, sm.size());
  EXPECT_EQ(MapTable[2]->cells[0], 3);
  EXPECT_EQ(MapTable[2]->hitFlag, 0);  // "SM" carries no hit table
  // Cut short: -1, and the map whose table was cut loses its hit flag.
  pos = 2;
  EXPECT_EQ(ReadMapSection(std::span<const uint8_t>(sn).first(sn.size() - 10), &pos), -1);
  EXPECT_EQ(MapTable[2]->hitFlag, 0);

  // "SJ": written from the input records, skipped when read.
  Bytes sj;
  EXPECT_EQ(WriteInputSection(sj), 0);
  ASSERT_EQ(sj.size(), 2 + 7 * 184u);
  // The second word of the first record, which SetUp filled with its index 1.
  EXPECT_EQ(ev::LoadI32(sj.data(), 2 + 4), 1);
  pos = 2;
  EXPECT_EQ(SkipInputSection(sj, &pos), 0);
  EXPECT_EQ(pos, sj.size());
  pos = 2;
  EXPECT_EQ(SkipInputSection(std::span<const uint8_t>(sj).first(100), &pos), -1);
}

TEST_F(SaveTest, MismatchedParticlesAndMapsKeepTheLiveState) {
  BuildScene();
  Particle(0, 0, 3.0f, 3.0f);
  Bytes file = BuildSaveFile();
  // The saved record says 4 particles while its section holds 3; the live
  // map has another picture.
  ev::StoreI32(file.data(), 428 + 4 + 4, 4);
  MapTable[1]->pictureId = 9;
  std::fill(MapTable[1]->cells.begin(), MapTable[1]->cells.end(), 0xEE);
  MapTable[1]->hitFlag = 0;
  // A mismatch in one section is no reason to refuse the file; the load still reports 1.
  ASSERT_EQ(ApplySaveFile(file), 1);
  // The array is rebuilt from the restored record, so it has 4 particles and the 3 saved ones no
  // longer fit it.
  EXPECT_EQ(ParticleArrayOf(0)->count, 4);
  EXPECT_FLOAT_EQ(ev::LoadF32(ParticleArrayOf(0)->records.data(), 4), 0.0f);  // fresh, empty
  EXPECT_EQ(MapTable[1]->cells[0], 0xEE);
  EXPECT_EQ(MapTable[1]->hitFlag, 1);  // flag and table taken anyway
  EXPECT_EQ(MapTable[1]->hits[5].type, 1);
}

TEST_F(SaveTest, RefusedFilesChangeNothing) {
  namespace SF = formats::SaveFile;
  BuildScene();
  const Bytes file = BuildSaveFile();
  // Live values that differ from the saved ones, so that even a partial restore would be noticed
  // in the checks below.
  ev::SetI32(3, CR::cInitX, 55);
  GlobalVariableBlock[0] = 8;
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"cut inside the records", Bytes(file.begin(), file.begin() + SF::kRecordsOffset + 600)},
      {"cut inside the trailer", Bytes(file.begin(), file.begin() + SF::SectionsOffset(5) - 3)},
      {"globals only", Bytes(file.begin(), file.begin() + SF::kHeaderOffset)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ApplySaveFile(k.bytes), 0) << k.what;
    EXPECT_EQ(ev::I32(3, CR::cInitX), 55) << k.what;
    EXPECT_EQ(GlobalVariableBlock[0], 8) << k.what;
  }
  // More saved events than the loaded scene holds.
  Bytes more = file;
  // Offset 404 is the first header word, the number of events: 6 against the 5 that are loaded.
  ev::StoreI32(more.data(), 404, 6);
  EXPECT_EQ(ApplySaveFile(more), 0);
  // A header whose areas do not add up.
  Bytes areas = file;
  // The next header word is the size of the first area. With 4 in place of 2 the areas hold 4 + 0
  // + 3 = 7 events, while the total still says 5.
  ev::StoreI32(areas.data(), 408, 4);
  EXPECT_EQ(ApplySaveFile(areas), 0);
  EXPECT_EQ(LoadSaveFile(std::string("missing.dat")), 0);
}

TEST_F(SaveTest, FailedWriteKeepsTheOldFile) {
  BuildScene();
  ASSERT_EQ(WriteSaveFile(std::string("keep.dat")), 1);
  const Bytes old = velktest::ReadFile(dir_ / "keep.dat");
  GlobalVariableBlock[1] = 5;
  {
    // A full disk fails the write.
    velktest::FileSizeLimit full(100);
    EXPECT_EQ(WriteSaveFile(std::string("keep.dat")), 0);
  }
  EXPECT_EQ(velktest::ReadFile(dir_ / "keep.dat"), old);
  EXPECT_EQ(WriteSaveFile(std::string("nofolder\\x.dat")), 0);
  // Each failure is one line of the log, naming the file and the reason.
  const Bytes report = velktest::ReadFile(dir_ / "REPORT.TXT");
  const std::string text(report.begin(), report.end());
  const size_t first = text.find("\r\n");
  ASSERT_NE(first, std::string::npos) << text;
  // The second line end found must be the last two bytes of the log, so there are exactly two
  // lines for two failures.
  EXPECT_EQ(text.find("\r\n", first + 2), text.size() - 2) << text;
  // The log is Shift-JIS, so the system's message has to be converted before it can be searched
  // for.
  const auto reason = [](int err) { return host::Utf8ToSjis(host::ErrorText(err)); };
  EXPECT_NE(text.find("keep.dat (" + reason(EFBIG) + ")"), std::string::npos) << text;
  EXPECT_NE(text.find("nofolder\\x.dat (" + reason(ENOENT) + ")"), std::string::npos) << text;
}

TEST_F(SaveTest, ALinkedFolderLeadingOutOfTheGameReceivesNothing) {
  velktest::TempDir outside;
  ASSERT_EQ(::symlink(outside.path().c_str(), (dir_ / "out").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "victim.dat").c_str(), (dir_ / "link.dat").c_str()), 0);
  velktest::WriteFile(outside / "victim.dat", "not the game's");
  BuildScene();
  // The first two names go through the link, the second in another letter case. The third puts a
  // slash after a Shift-JIS lead byte; a slash is no valid second byte, so it still separates
  // folders.
  for (const char* name : {".\\out\\evil5.dat", "OUT\\evil5.dat", "\x81/../evil8.dat"})
    EXPECT_EQ(WriteSaveFile(std::string(name)), 0) << name;
  // victim.dat is the single entry allowed in the outside folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), {}), 1);
  // A save that is itself a link is replaced; what it pointed at is kept.
  EXPECT_EQ(WriteSaveFile(std::string("link.dat")), 1);
  const Bytes kept = velktest::ReadFile(outside / "victim.dat");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "not the game's");
}

}  // namespace

namespace {

// Empty particle arrays and maps without cells have no storage to copy from.
TEST_F(SaveTest, EmptyParticleArrayAndEmptyMapSaveAndLoad) {
  velktest::EventFileBuilder b(0, 0, 1);
  b.Set(0, velktest::ParticleEvent({{pslot::kCount, 0}, {pslot::kHistoryMinus1, 1}}));
  InstallEvents(b.File());
  AllocParticleArrays();
  ASSERT_EQ(ParticleArrayOf(0)->count, 0);
  MapTable.push_back(std::make_unique<MapRecord>());
  ASSERT_EQ(WriteSaveFile(std::string("empty.dat")), 1);
  EXPECT_EQ(LoadSaveFile(std::string("empty.dat")), 1);
  EXPECT_EQ(ParticleArrayOf(0)->count, 0);
}

TEST_F(SaveTest, KilledWhileSavingLeavesTheOldOrTheNewFile) {
  BuildScene();
  // The two complete files that may be found after a kill; they are saved from scenes that differ
  // in one global.
  std::string expect[2];
  for (int k = 0; k < 2; ++k) {
    GlobalVariableBlock[7] = k;
    ASSERT_EQ(WriteSaveFile(std::string("slot.dat")), 1);
    const Bytes b = velktest::ReadFile(dir_ / "slot.dat");
    expect[k].assign(b.begin(), b.end());
  }
  // The callback repeats the same two saves, so what is left on disk must equal expect[0] or
  // expect[1]. Anything else counts as torn.
  const auto report = velktest::KillDuringWrite(dir_ / "slot.dat", expect, [](int k) {
    GlobalVariableBlock[7] = k;
    WriteSaveFile(std::string("slot.dat"));
  }, 30, 3000);
  EXPECT_EQ(report.torn, 0) << report.lastTorn;
}

}  // namespace
