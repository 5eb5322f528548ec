// The staged scene loader: tick counts, picture usage, music classes, copy
// chains, carry-over and teardown, with a recording platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/core/random.h"
#include "runcore_helpers.h"
#include "runtime/core/frame_step.h"
#include "runtime/core/scene_readers.h"
#include "tests/support/fixtures.h"

using namespace runcore;

namespace {

// Runs the staged scene loader one tick at a time against a fake platform and checks what it
// loaded, freed and reported. The fixture points Platform at the fakes, which note their calls in
// the global `rec`. A test adds its rows to `game`, calls Finish to write the scene file and read
// it into SceneRows, then calls LoadScene, which ticks LoadSceneStep until a result other than 0.
// The object and texture fakes share one slot counter and the `live` set, so a slot still in
// `live` after a teardown is a leak, and freeing one that is not there fails the test.
struct Recorder {
  int32_t nextSlot = 1;
  std::vector<std::pair<std::string, int32_t>> objects;  // path, kind
  std::vector<std::string> textures;
  std::multiset<int32_t> live;                           // objects and textures not yet freed
  std::vector<std::string> texts;
  std::vector<std::string> sounds;
  std::vector<std::string> music;
  std::vector<int32_t> closedSlots;
  int32_t presents = 0;
  bool soundDevice = true;
};
Recorder rec;

// Slots count up from 1, so a 0 in the picture tables can be told apart from a loaded object.
// Textures draw from the same counter, so no object and texture share a number within a test.
int32_t FakeLoadObject(const std::string& p, int32_t kind) {
  rec.objects.push_back({p, kind});
  rec.live.insert(rec.nextSlot);
  return rec.nextSlot++;
}
// The fatal assertion returns from this function when the slot is unknown, so the erase below is
// not reached with the end iterator. It reports a second free of the same slot as well as the free
// of an entry that was never filled.
void FakeFree(int32_t slot) {
  auto it = rec.live.find(slot);
  ASSERT_NE(it, rec.live.end()) << "freed twice or never loaded: " << slot;
  rec.live.erase(it);
}
// Alpha is reported as 1 for each texture, whatever its file type. A 0 in PictureTextureTable for
// a picture that did load a texture therefore means that the loader did not keep the reported
// value.
int32_t FakeLoadTexture(const std::string& p, int32_t* alpha) {
  rec.textures.push_back(p);
  *alpha = 1;
  rec.live.insert(rec.nextSlot);
  return rec.nextSlot++;
}
bool FakeSoundAvailable() { return rec.soundDevice; }
// A path containing "bad" fails with -1, which lets a test choose a failing sound by its file
// name; others get 3.
int32_t FakeLoadSound(const std::string& p, int32_t) {
  rec.sounds.push_back(p);
  return p.find("bad") != std::string::npos ? -1 : 3;
}
void FakeFreeSound(int32_t) {}
// The stream number 77 differs from the returned 9, so a test can tell which of the two ends up in
// AudioTable's stream field.
int32_t FakeLoadOgg(const std::string& p, int32_t* stream) {
  rec.music.push_back("ogg:" + p);
  *stream = 77;
  return 9;
}
int32_t FakeOpenSlot(const std::string& p) {
  rec.music.push_back("slot:" + p);
  return 5;
}
void FakeCloseSlot(int32_t s) { rec.closedSlots.push_back(s); }
void FakeFreeStream(int32_t) {}
void FakeText(int32_t, int32_t, const std::string& t) { rec.texts.push_back(t); }
void FakePresent() { ++rec.presents; }

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntime();
    // The recorder is global, so it starts over here; otherwise slots and call lists of the
    // previous test would show up in this one.
    rec = Recorder{};
    Platform.loadObject = &FakeLoadObject;
    Platform.freeObject = &FakeFree;
    Platform.loadTexture = &FakeLoadTexture;
    Platform.soundAvailable = &FakeSoundAvailable;
    Platform.loadSound = &FakeLoadSound;
    Platform.freeSound = &FakeFreeSound;
    Platform.loadOgg = &FakeLoadOgg;
    Platform.freeOggStream = &FakeFreeStream;
    Platform.openMusicSlot = &FakeOpenSlot;
    Platform.closeMusicSlot = &FakeCloseSlot;
    Platform.drawDebugText = &FakeText;
    Platform.present = &FakePresent;
    // Rows name their files relative to the game folder, as in ".\\a.bmp", and REPORT.TXT is
    // looked for there too, so the tests run with that folder as the working directory.
    cd_ = std::make_unique<velktest::ScopedChdir>(game.path());
  }
  void TearDown() override {
    ResetRuntime();
    cd_.reset();
  }
  // Writes the scene file and reads it as start-up would.
  void Finish() {
    // Rows must be added before this call, since the loader works from SceneRows as read here. The
    // fatal assertion leaves this helper but not the calling test.
    game.WriteSceneFile();
    ReadSceneList(game.Path("scene.scn"));
    ASSERT_FALSE(SceneRows.empty());
  }
  // Runs the loader to its end; the results of each tick.
  std::vector<int32_t> LoadScene(int32_t scene, int maxTicks = 100) {
    // The first non-zero result is stored before the loop stops, so back() is the outcome (1 for
    // loaded, -1 for failed) and size() is the number of ticks. A loader that never finishes
    // leaves 0 at the back after maxTicks, which fails the expectations instead of hanging the
    // run.
    CurrentScene = scene;
    std::vector<int32_t> results;
    for (int i = 0; i < maxTicks; ++i) {
      results.push_back(LoadSceneStep());
      if (results.back() != 0) break;
    }
    return results;
  }
  velktest::GameFolder game;
  std::unique_ptr<velktest::ScopedChdir> cd_;
};

velktest::CharSpec Char(int32_t picture, int32_t method, int32_t status = formats::velkIS_ACTIVE) {
  velktest::CharSpec s;
  s.picture = picture;
  s.drawMethod = method;
  s.status = status;
  return s;
}

// One row takes 1 + 3 ticks. The second load shows that sLoadIf governs the progress text and not
// the number of ticks, and it can start at once because LoaderStage is back at 0.
TEST_F(LoaderTest, EventRowAloneTakesFourTicks) {
  velktest::EventFileBuilder ev(0, 0, 1);
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("s1", ev));
  Finish();
  sLoadIf = 1;
  EXPECT_EQ(LoadScene(1), (std::vector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(rec.texts, (std::vector<std::string>{"NowLoading...[0/1]", "Initialize...         "}));
  EXPECT_EQ(rec.presents, 1);
  EXPECT_EQ(LoaderStage, 0);
  EXPECT_EQ(EventCount, 1);

  rec.texts.clear();
  sLoadIf = 0;
  EXPECT_EQ(LoadScene(1).size(), 4u);
  EXPECT_TRUE(rec.texts.empty());
}

// Four of the five rows belong to scene 1, giving 4 + 3 = 7 ticks; the row of scene 2 costs none.
// FontRows holds an index into SceneRows rather than the name, hence the lookup in the last check.
TEST_F(LoaderTest, SceneOfRRowsTakesRPlusThreeTicks) {
  velktest::EventFileBuilder ev(0, 0, 1);
  game.Row(1, formats::kCodeBmp, game.WriteBmp("a.bmp", 8, 8));
  game.Row(2, formats::kCodeBmp, ".\\other.bmp");  // another scene's row
  game.Row(1, formats::kCodeSaveName, ".\\slot.dat");
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("s1", ev));
  game.Row(1, formats::kCodeFontName, "Face");
  Finish();
  EXPECT_EQ(LoadScene(1).size(), 4u + 3u);
  EXPECT_EQ(SaveNameRows.size(), 1u);
  EXPECT_EQ(SceneRows[static_cast<size_t>(FontRows.at(0))].Text(), "Face");
}

// The same scene is loaded under three settings to show that the draw methods of a picture's users
// decide how it is loaded. Picture 3 (method 2) is an object of kind 2 and then kind 1 while
// Direct3DSetting is 0, but a texture when it is 1. Picture 4 (method 27) keeps its kind 2 object
// in all three cases and gains a texture in the last.
TEST_F(LoaderTest, PictureUsageByDrawMethod) {
  // Pictures: 0 BMP used by 37 and 40 only; 1 3DT used by 35; 2 BMP used by 35;
  // 3 BMP used by 2 (software); 4 BMP used by 27.
  velktest::EventFileBuilder ev(0, 0, 6);
  ev.Set(0, velktest::CharacterEvent(Char(0, 37)));
  ev.Set(1, velktest::CharacterEvent(Char(0, 40)));
  ev.Set(2, velktest::CharacterEvent(Char(1, 35)));
  ev.Set(3, velktest::CharacterEvent(Char(2, 35)));
  ev.Set(4, velktest::CharacterEvent(Char(3, 2)));
  ev.Set(5, velktest::CharacterEvent(Char(4, 27)));
  // Picture numbers follow the order of the picture rows, whichever code they have: the 3DT row
  // between the BMP rows takes number 1, and the next BMP is number 2.
  game.Row(1, formats::kCodeBmp, ".\\p0.bmp");
  game.Row(1, formats::kCode3dt, ".\\p1.png");
  game.Row(1, formats::kCodeBmp, ".\\p2.bmp");
  game.Row(1, formats::kCodeBmp, ".\\p3.bmp");
  game.Row(1, formats::kCodeBmp, ".\\p4.bmp");
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("s1", ev));
  Finish();

  struct Case {
    int32_t d3dSetting, use3d;
    std::vector<std::pair<std::string, int32_t>> objects;
    std::vector<std::string> textures;
    std::vector<int32_t> alpha;  // per picture
  } cases[] = {
      {0, 0, {{".\\p3.bmp", 2}, {".\\p3.bmp", 1}, {".\\p4.bmp", 2}}, {}, {0, 0, 0, 0, 0}},
      {0, 1, {{".\\p3.bmp", 2}, {".\\p3.bmp", 1}, {".\\p4.bmp", 2}}, {".\\p1.png"}, {0, 1, 0, 0, 0}},
      {1, 1, {{".\\p4.bmp", 2}}, {".\\p1.png", ".\\p2.bmp", ".\\p3.bmp", ".\\p4.bmp"}, {0, 1, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    // `live` is deliberately not cleared with the lists: the next load frees the slots of the
    // previous case, and FakeFree would fail if they were gone from the set.
    rec.objects.clear();
    rec.textures.clear();
    Direct3DSetting = k.d3dSetting;
    Use3D = k.use3d;
    ASSERT_EQ(LoadScene(1).back(), 1);
    EXPECT_EQ(rec.objects, k.objects) << k.d3dSetting << k.use3d;
    EXPECT_EQ(rec.textures, k.textures) << k.d3dSetting << k.use3d;
    for (size_t p = 0; p < k.alpha.size(); ++p)
      EXPECT_EQ(PictureTextureTable[p].alpha, k.alpha[p]) << "picture " << p;
    // Picture 0 has a row, but methods 37 and 40 load nothing for it. Its table entries still
    // exist and stay 0, so the pictures after it keep their numbers.
    EXPECT_EQ(PictureObjectTable[0], 0);
    EXPECT_EQ(PictureTextureTable[0].slot, 0);
    EXPECT_TRUE(PictureUsageFlags.empty());
  }
}

// Music rows are sorted by path. ".Ogg" is not taken as ".ogg" and goes to a music slot as type 1,
// while "PTTUNE" in capitals still gives type 2. In "d.ptcop.ogg" the ptcop part outweighs the
// ending, so it is type 2 as well. Type 2 rows get an AudioTable entry, but neither music fake is
// called for them. A failed sound sets QuitFlag, yet the load itself still ends with 1.
TEST_F(LoaderTest, MusicRowsByPathAndSoundFailures) {
  velktest::EventFileBuilder ev(0, 0, 1);
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("s1", ev));
  game.Row(1, formats::kCodeMusic, ".\\a.Ogg");
  game.Row(1, formats::kCodeMusic, ".\\b.PTTUNE");
  game.Row(1, formats::kCodeMusic, ".\\c.ogg");
  game.Row(1, formats::kCodeMusic, ".\\d.ptcop.ogg");
  game.Row(1, formats::kCodeSound, ".\\bad.wav");
  Finish();
  EXPECT_EQ(LoadScene(1).back(), 1);
  ASSERT_EQ(AudioTable.size(), 4u);
  EXPECT_EQ(AudioTable[0].type, 1);
  EXPECT_EQ(AudioTable[0].slot, 5);
  EXPECT_EQ(AudioTable[1].type, 2);
  EXPECT_EQ(AudioTable[2].type, 3);
  EXPECT_EQ(AudioTable[2].stream, 77);
  EXPECT_EQ(AudioTable[3].type, 2);
  EXPECT_EQ(rec.music, (std::vector<std::string>{"slot:.\\a.Ogg", "ogg:.\\c.ogg"}));
  EXPECT_EQ(SoundTable, std::vector<int32_t>{-1});
  EXPECT_EQ(QuitFlag, 1);  // a failed sound ends the run

  // Without a sound device the scene runs silent instead.
  QuitFlag = 0;
  rec.soundDevice = false;
  rec.sounds.clear();
  EXPECT_EQ(LoadScene(1).back(), 1);
  EXPECT_EQ(SoundTable, std::vector<int32_t>{-1});
  EXPECT_TRUE(rec.sounds.empty());
  EXPECT_EQ(QuitFlag, 0);
  TeardownScene();
  // Each of the two loads opened slot 5 for ".\\a.Ogg". The second load closed the slot of the
  // first, and the teardown closed the remaining one.
  EXPECT_EQ(rec.closedSlots, (std::vector<int32_t>{5, 5}));
}

// In the file, 12, 25 and 40 each name event 5 as their source. Loading turns these links into one
// list in ascending ID order, 5 to 12 to 25 to 40, with 0 at the end. The areas hold 1, 2 and 40
// events, so characters start at ID 3 and event 1 lies in the data area, where its active status
// becomes kData.
TEST_F(LoaderTest, CopyChainsAndDataAreaCharacters) {
  velktest::EventFileBuilder ev(1, 2, 40);
  auto copyOf = [](int32_t link) {
    formats::EventRecord r = velktest::CharacterEvent(velktest::CharSpec{});
    formats::StoreI32(r.block.bytes + CR::CopyLink.offset, link);
    return r;
  };
  ev.Set(5, copyOf(-1));
  for (int32_t id : {40, 12, 25}) ev.Set(id, copyOf(5));
  ev.Set(1, velktest::CharacterEvent(velktest::CharSpec{}));  // in the data area
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("s1", ev));
  Finish();
  ASSERT_EQ(LoadScene(1).back(), 1);
  EXPECT_EQ(ev::I32(5, CR::CopyLink), 12);
  EXPECT_EQ(ev::I32(12, CR::CopyLink), 25);
  EXPECT_EQ(ev::I32(25, CR::CopyLink), 40);
  EXPECT_EQ(ev::I32(40, CR::CopyLink), 0);
  EXPECT_EQ(ev::Status(1), ev::kData);
}

// Values are kept when scene 1 is left and put back by RestoreCarryOver, which runs after each
// load. They go to the event with the same ID in scene 2. A sleeping target (30) takes them, a
// dead one (31) does not, and array data goes only into another array: event 1 is a script there
// and stays as loaded.
TEST_F(LoaderTest, CarryOverByEventId) {
  velktest::EventFileBuilder one(0, 2, 40);
  velktest::CharSpec carried;
  one.Set(30, velktest::CharacterEvent(carried));
  formats::StoreI32(one.At(30).block.bytes + CR::cDataCp.offset, 1);
  formats::StoreI32(one.At(30).block.bytes + CR::b(1).offset, 1234);
  formats::StoreF32(one.At(30).block.bytes + CR::f(0).offset, 2.5f);
  formats::StoreI32(one.At(30).block.bytes + CR::l(31).offset, -7);
  one.Set(31, velktest::CharacterEvent(carried));  // carry flag set, but the next one is asleep? no: dead
  formats::StoreI32(one.At(31).block.bytes + CR::cDataCp.offset, 1);
  formats::StoreI32(one.At(31).block.bytes + CR::b(0).offset, 99);
  one.Set(0, velktest::ArrayEvent({3.0f, 4.0f}, true));
  one.Set(1, velktest::ArrayEvent({5.0f}, true));

  velktest::EventFileBuilder two(0, 2, 40);
  two.Set(30, velktest::CharacterEvent(Char(0, 0, formats::velkIS_SLEEP)));
  two.Set(31, velktest::CharacterEvent(Char(0, 0, formats::velkIS_DEAD)));
  // The target array is empty in its own file, so the 3 and 4 checked below can only come from
  // scene 1.
  two.Set(0, velktest::ArrayEvent({}));
  two.Set(1, velktest::ScriptEvent({}));  // not an array: keeps its block
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("s1", one));
  game.Row(2, formats::kCodePackedEvents, game.WriteEvents("s2", two));
  Finish();
  ASSERT_EQ(LoadScene(1).back(), 1);
  RestoreCarryOver();
  ASSERT_EQ(LoadScene(2).back(), 1);
  RestoreCarryOver();
  EXPECT_EQ(ev::I32(30, CR::b(1)), 1234);
  EXPECT_FLOAT_EQ(ev::F32(30, CR::f(0)), 2.5f);
  EXPECT_EQ(ev::I32(30, CR::l(31)), -7);
  EXPECT_EQ(ev::I32(31, CR::b(0)), 0);
  EXPECT_FLOAT_EQ(ArrayValue(0, 0), 3.0f);
  EXPECT_FLOAT_EQ(ArrayValue(0, 1), 4.0f);
  EXPECT_EQ(ev::Status(0), formats::velkIS_DATA);
  EXPECT_EQ(ev::Kind(1), ev::kScript);
  EXPECT_EQ(ev::I32(1, 0), 0);  // the script block's first word
}

// No teardown is called between the two loads: starting scene 2 has to free what scene 1 held.
// Scene 2 has just an event row, so nothing refills the map, message and picture tables and they
// must end up empty.
TEST_F(LoaderTest, SecondSceneFreesEverythingOfTheFirst) {
  velktest::EventFileBuilder lib(0, 1, 0);
  lib.Set(0, velktest::ArrayEvent({6.0f}));
  game.WriteEvents("lib", lib);
  velktest::EventFileBuilder ev(0, 2, 1);
  ev.Set(0, velktest::ScriptEvent({}));
  ev.Set(1, velktest::IncludeEvent(0, 1, ".\\lib.evd"));
  ev.Set(2, velktest::CharacterEvent(Char(0, 2)));
  game.Row(1, formats::kCodeBmp, ".\\a.bmp");
  game.Row(1, formats::kCodeMap, game.WriteMap("m.map", velktest::MakeMap(4, 4)));
  game.Row(1, formats::kCodeMessageText, game.WriteMessages("t.txt", {"hi"}));
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("s1", ev));
  game.Row(2, formats::kCodePackedEvents, game.WriteEvents("s2", velktest::EventFileBuilder(0, 0, 1)));
  Finish();
  ASSERT_EQ(LoadScene(1).back(), 1);
  EXPECT_EQ(rec.live.size(), 2u);  // object and system copy
  EXPECT_EQ(MapTable.size(), 1u);
  EXPECT_EQ(MessageTable, std::vector<std::string>{"hi"});
  EXPECT_EQ(ev::Kind(0), ev::kScript);
  EXPECT_EQ(ev::Kind(1), ev::kArray);  // the include was resolved
  EXPECT_FLOAT_EQ(ArrayValue(1, 0), 6.0f);
  EXPECT_EQ(PictureObjectTable.size(), 2u);
  ASSERT_EQ(LoadScene(2).back(), 1);
  EXPECT_TRUE(rec.live.empty());
  EXPECT_TRUE(MapTable.empty());
  EXPECT_TRUE(MessageTable.empty());
  EXPECT_TRUE(PictureObjectTable.empty());
}

// Four rows would need 7 ticks, so stopping after 4 leaves the second and third pictures unloaded.
// Teardown must free the two slots of the first picture and skip the unfilled entries of the
// others, as FakeFree fails on a slot that was never handed out.
TEST_F(LoaderTest, TeardownPartWayThroughTheRowsFreesEveryObject) {
  velktest::EventFileBuilder ev(0, 0, 3);
  for (int32_t p = 0; p < 3; ++p) ev.Set(p, velktest::CharacterEvent(Char(p, 2)));  // object and system copy
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("s1", ev));
  for (const char* n : {".\\a.bmp", ".\\b.bmp", ".\\c.bmp"}) game.Row(1, formats::kCodeBmp, n);
  Finish();
  CurrentScene = 1;
  for (int tick = 0; tick < 4; ++tick) ASSERT_EQ(LoadSceneStep(), 0);  // the first picture row is done
  EXPECT_EQ(picturesDone, 1);
  EXPECT_EQ(rec.live.size(), 2u);
  TeardownScene();
  EXPECT_TRUE(rec.live.empty());
}

// Scene 1 fails on its first tick because it has no event row, scene 2 on its unreadable event
// file, and scene 3 on its missing map after the picture row before it.
TEST_F(LoaderTest, FailuresEndTheLoad) {
  velktest::EventFileBuilder ev(0, 0, 1);
  game.Row(1, formats::kCodeBmp, ".\\a.bmp");                // no event row
  game.Row(2, formats::kCodePackedEvents, ".\\missing.evd");  // unreadable
  game.Row(3, formats::kCodeBmp, ".\\a.bmp");
  game.Row(3, formats::kCodeMap, ".\\missing.map");
  game.Row(3, formats::kCodePackedEvents, game.WriteEvents("s3", ev));
  Finish();
  EXPECT_EQ(LoadScene(1), std::vector<int32_t>{-1});
  EXPECT_EQ(LoadScene(2).back(), -1);
  EXPECT_EQ(QuitFlag, 1);
  TakeBoxes();
  // A partial load is torn down completely.
  QuitFlag = 0;
  // Stage and QuitFlag are cleared by hand so that scene 3 begins at the first stage and fails
  // through its own map row, not through what scene 2 left behind.
  LoaderStage = 0;
  EXPECT_EQ(LoadScene(3).back(), -1);  // the map row set QuitFlag
  // The failed map still adds its empty record to the table, so teardown has an entry to remove
  // here. SceneRows survives the teardown because the rows cover all scenes and the next load
  // reads them again.
  EXPECT_EQ(MapTable.size(), 1u);
  TeardownScene();
  EXPECT_TRUE(rec.live.empty());
  EXPECT_EQ(EventArray, nullptr);
  EXPECT_TRUE(SceneRows.size() > 0);
  LoaderStage = 0;
  SceneRows.clear();
  EXPECT_EQ(LoadScene(3), std::vector<int32_t>{-1});  // no rows at all
}

TEST_F(LoaderTest, TeardownWithNothingLoadedStillResetsAndReports) {
  CharDrawStats[3] = DrawStat{500, 2};
  HalfFrameFlag = 0;
  RandomSeed = 77;
  // Seeding with 5 puts the generator in a different state first. The number drawn after the
  // teardown matches the first one after srand(77) only because the teardown seeds from
  // RandomSeed.
  host::srand(5);
  for (int32_t& k : GameKeys) k = 1;  // held across the change
  TeardownScene();
  EXPECT_EQ(HalfFrameFlag, 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(GameKeys[i], 0) << i;
  const int first = host::rand();
  host::srand(77);
  EXPECT_EQ(first, host::rand());
  const velktest::Bytes report = velktest::ReadFile(game.Path("REPORT.TXT"));
  const std::string text(report.begin(), report.end());
  // The report names routine 3 with its count of 2 and leaves out routine 4, which has no recorded
  // draws.
  EXPECT_NE(text.find("CharDrawFunc[3]:"), std::string::npos);
  EXPECT_NE(text.find("2cnt"), std::string::npos);
  EXPECT_EQ(text.find("CharDrawFunc[4]"), std::string::npos);
}

}  // namespace
