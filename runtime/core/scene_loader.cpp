/*
 * Replaces the running scene with the one numbered CurrentScene, a step per call of LoadSceneStep.
 * LoaderStage and the row counters keep the place between calls: old state is captured and torn
 * down, rows are counted, maps and events are read, picture usage is worked out, and the remaining
 * rows load one per call. Events come before pictures because their draw functions decide in which
 * forms each picture is loaded. LoadSceneStep returns 0 while work remains, 1 when the scene is
 * complete and -1 on failure. Captured event data outlives the teardown and waits for
 * RestoreCarryOver, which must run once the new events exist.
 */
#include "runtime/core/scene_loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/clock.h"
#include "host/core/random.h"
#include "runtime/core/frame_step.h"
#include "runtime/core/particles.h"
#include "runtime/core/scene_readers.h"
#include "runtime/core/startup.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/input.h"
#include "runtime/platform/music_slots.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/report.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace {

// Four word ranges of one event block, 12, 64, 64 and 32 words, 688 bytes together. Records are
// indexed by event ID, so an event that is not carried keeps its place with carried at 0.
struct CarryRecord {
  uint8_t carried = 0;
  std::array<uint8_t, 4 * 12> f{};
  std::array<uint8_t, 4 * 64> b{};
  std::array<uint8_t, 4 * 64> i{};
  std::array<uint8_t, 4 * 32> l{};
};

// Filled by CaptureCarryOver and emptied by FreeCarryOver. TeardownScene must leave these alone,
// as it runs between capture and restore.
std::vector<CarryRecord> carryRecords;
int32_t carryCount = 0;
// A whole event block with its ID; unlike carryRecords, the list holds only the arrays that are
// carried.
struct CarriedArray {
  int32_t id = 0;
  std::array<uint8_t, kEventBlockSize> block{};
};
std::vector<CarriedArray> carriedArrays;

bool IsParticleKind(int32_t k) { return k == ev::kParticle || k == ev::kParticleNoEmit; }

bool RowOfScene(size_t i) { return SceneRows[i].scene == CurrentScene; }

// Bits add up, so a picture used by several events is loaded in every form they need. A picture
// number out of range is ignored.
void AddUsage(int32_t picture, int32_t bits) {
  if (picture < 0 || picture >= static_cast<int32_t>(PictureUsageFlags.size())) return;
  PictureUsageFlags[static_cast<size_t>(picture)] |= bits;
}

// Chooses the forms of a picture that draw function m needs. Function 0 takes a texture when
// Direct3DSetting is 1 and an object otherwise, while 25 to 28 and 35 onwards, apart from 38 and
// 39, do not depend on the setting.
int32_t CharUsageBits(int32_t m) {
  const bool d3 = Direct3DSetting == 1;
  switch (m) {
    case 0: case 1: case 8: case 10: case 11: case 12: case 13: case 14: case 15: case 22: case 24: case 31:
    case 32: case 38: case 39:
      return d3 ? kUseTexture : kUseObject;
    case 25: case 26:
      return kUseObject;
    case 27: case 28:
      return kUseObject | kUseTexture;
    case 35: case 36: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48:
      return kUseTexture | kUseAlpha;
    case 37: case 40:
      return 0;
    default:
      // The | binds tighter than ?:, so without Direct3D both the object and the system copy are
      // asked for.
      return d3 ? kUseTexture : kUseObject | kUseSystemCopy;
  }
}

// Copy links: the source gets its lowest copy; each copy the next higher one.
void ChainCopies(int32_t source) {
  // Walking down from the highest ID lets each copy point to the one found before it. With source
  // 5 and copies 8, 12 and 20, the links become 20 to 0, 12 to 20, 8 to 12 and 5 to 8; 0 ends the
  // chain.
  int32_t found = 0;
  for (int32_t j = EventCount - 1; j >= 0; --j) {
    if (ev::Kind(j) != ev::kCharacter || ev::I32(j, CR::CopyLink) != source) continue;
    ev::SetI32(j, CR::CopyLink, found);
    found = j;
  }
  ev::SetI32(source, CR::CopyLink, found);
}

// Runs after the event file is read and before any picture row, because LoadPictureRow loads only
// what these flags ask for.
void Stage4Usage() {
  const int32_t D = SceneEventHeader.drawSize, F = SceneEventHeader.firstChar;
  for (int32_t l = 0; l < EventCount; ++l) {
    const int32_t kind = ev::Kind(l);
    if (kind == ev::kCharacter) {
      // -1 marks a source whose chain is not built yet; ChainCopies overwrites it, with 0 if there
      // are no copies.
      if (ev::I32(l, CR::CopyLink) == -1) ChainCopies(l);
      // Characters stored in the data range, from drawSize up to but not including firstChar,
      // become data events.
      if (l >= D && l < F) ev::SetStatus(l, ev::kData);
      AddUsage(ev::I32(l, CR::dBMPID), CharUsageBits(ev::I32(l, CR::dDrawFn)));
    } else if (kind == ev::kMapLayer) {
      const MapRecord* map = MapAt(ev::I32(l, CR::MapNumber));
      if (!map) continue;
      const int32_t m = ev::I32(l, CR::dDrawFn);
      // Layers drawn by functions 4 and 5 need a texture with alpha whatever the Direct3D setting.
      AddUsage(map->pictureId, (m == 4 || m == 5) ? (kUseTexture | kUseAlpha)
                                                  : (Direct3DSetting == 1 ? kUseTexture : kUseObject));
    }
  }
}

int32_t LoadObject(const std::string& path, int32_t kind) {
  return Platform.loadObject(path, kind);
}

// Picture numbers follow the order of the scene's picture and texture rows, which share one count.
// A picture that no event uses loads nothing but still takes its number, so later numbers do not
// shift.
void LoadPictureRow(size_t row, bool texture3dt) {
  const int32_t p = picturesDone;
  if (p >= pictureCount) return;
  const std::string path = SceneRows[row].Text();
  const int32_t bits = PictureUsageFlags[static_cast<size_t>(p)];
  PictureTexture& tex = PictureTextureTable[static_cast<size_t>(p)];
  // Texture rows may load a texture without Direct3DSetting and may keep its alpha flag; picture
  // rows need the setting and end with alpha 0. Their objects also go to different memory, kind 1
  // against kind 2.
  if (texture3dt) {
    if ((bits & kUseTexture) && Use3D == 1) {
      tex.slot = Platform.loadTexture(path, &tex.alpha);
      // The alpha flag reported by the loader counts only if some event draws the picture with
      // alpha.
      if (!(bits & kUseAlpha)) tex.alpha = 0;
    }
    if (bits & kUseObject) PictureObjectTable[static_cast<size_t>(p)] = LoadObject(path, 1);
  } else {
    if (Direct3DSetting == 1 && (bits & kUseTexture) && Use3D == 1) {
      tex.slot = Platform.loadTexture(path, &tex.alpha);
      tex.alpha = 0;
    }
    if (bits & kUseObject) PictureObjectTable[static_cast<size_t>(p)] = LoadObject(path, 2);
  }
  // System copies fill the second half of the table: with 10 pictures, the copy of picture 3 is
  // entry 13.
  if (bits & kUseSystemCopy) PictureObjectTable[static_cast<size_t>(pictureCount + p)] = LoadObject(path, 1);
  tex.row = static_cast<int32_t>(row);
  ++picturesDone;
}

// The type is chosen by text found anywhere in the path, in all lower or all upper case, so
// "a.Ogg" is opened as a music slot. Type 2 entries open nothing here.
void LoadMusicRow(size_t row) {
  AudioEntry e;
  const std::string path = SceneRows[row].Text();
  // Only the stored copy is cut to 127 bytes; the platform calls get the full path.
  std::memcpy(e.path.data(), path.data(), std::min<size_t>(path.size(), 127));
  auto has = [&](const char* s) { return path.find(s) != std::string::npos; };
  if (has(".ptcop") || has(".pttune") || has(".PTCOP") || has(".PTTUNE")) {
    e.type = 2;
  } else if (has(".ogg") || has(".OGG")) {
    e.type = 3;
    e.object = Platform.loadOgg(path, &e.stream);
  } else {
    e.type = 1;
    e.slot = kAudioNoSlot;
    const int32_t slot = Platform.openMusicSlot(path);
    // openMusicSlot reports 128 when none is free, which becomes kAudioNoSlot.
    e.slot = static_cast<int16_t>(slot >= 0 && slot <= 127 ? slot : kAudioNoSlot);
    // Volume 0 to 1 maps to -10000 to 0: 0.5 gives -5000.
    if (e.slot >= 0 && e.slot <= 127)
      kaSound::SetMusicSlotVolume(e.slot, -10000 + static_cast<int32_t>(std::trunc(10000.0 * MusicVolume)));
  }
  // Added even when opening failed, so positions in the table keep matching the order of the music
  // rows.
  AudioTable.push_back(e);
}

void LoadSoundRow(size_t row) {
  // Without a sound device the scene runs silent: the entry is -1 and the run goes on.
  if (!Platform.soundAvailable()) {
    SoundTable.push_back(-1);
    return;
  }
  // With a device present a failed load is fatal: the entry is still added, but QuitFlag is set.
  const int32_t obj = Platform.loadSound(SceneRows[row].Text(), 1);
  SoundTable.push_back(obj);
  if (obj == -1) QuitFlag = 1;
}

void DrawProgress(const std::string& text) {
  Platform.drawDebugText(4, GameHeight - 13, text);
}

// Only counts rows and sizes the tables; nothing is loaded yet. A scene without an event file row
// cannot run and gives -1.
int32_t Stage2() {
  if (SceneRows.empty()) return -1;
  int32_t sounds = 0, music = 0, maps = 0;
  bool hasEvents = false;
  for (size_t i = 0; i < SceneRows.size(); ++i) {
    if (!RowOfScene(i)) continue;
    ++rowsTotal;
    switch (SceneRows[i].code) {
      case kCodePicture: case kCodeTexture: ++pictureCount; break;
      case kCodeSound: ++sounds; break;
      case kCodeMusic: ++music; break;
      case kCodeMap: ++maps; break;
      case kCodeEventFile: hasEvents = true; break;
      default: break;
    }
  }
  if (!hasEvents) return -1;
  if (pictureCount >= 1) {
    // Twice the picture count, because the system copies take the second half.
    PictureObjectTable.assign(2 * static_cast<size_t>(pictureCount), 0);
    PictureTextureTable.assign(2 * static_cast<size_t>(pictureCount), PictureTexture{});
    PictureUsageFlags.assign(static_cast<size_t>(pictureCount), 0);
  }
  SoundTable.reserve(static_cast<size_t>(sounds));
  AudioTable.reserve(static_cast<size_t>(music));
  MapTable.reserve(static_cast<size_t>(maps));
  LoaderStage = 3;
  return 0;
}

// Handles all map and event file rows in one call. Maps are appended in row order, which gives
// them their map numbers.
int32_t Stage3() {
  int32_t result = 0;
  for (size_t i = 0; i < SceneRows.size(); ++i) {
    if (!RowOfScene(i)) continue;
    if (SceneRows[i].code == kCodeMap) {
      MapTable.push_back(LoadMapRecord(SceneRows[i].Text()));
    } else if (SceneRows[i].code == kCodeEventFile) {
      if (LoadPackedEventFile(SceneRows[i].Text())) ResolveIncludeEvents();
      if (QuitFlag) {
        result = -1;
        std::vector<int32_t>().swap(PictureUsageFlags);
      } else {
        // Particle arrays are built only after the included events are resolved, when the event
        // records are in place.
        AllocParticleArrays();
      }
    }
  }
  // An event file row that failed leaves no array to run.
  if (result == 0 && !EventArray) result = -1;
  // Set on failure too; without an EventArray, stage 4 then returns -1 again.
  LoaderStage = 4;
  return result;
}

// Loads at most one row per call, so a scene takes about as many calls as it has rows.
int32_t Stage5() {
  size_t row = SceneRows.size();
  for (size_t i = static_cast<size_t>(std::max(0, nextRow)); i < SceneRows.size(); ++i)
    if (RowOfScene(i)) {
      row = i;
      break;
    }
  if (row == SceneRows.size()) {  // no rows left: the scene is complete
    LoaderStage = 6;
    return 0;
  }
  // Moved on before the row is handled, so the next call searches from the row after it.
  nextRow = static_cast<int32_t>(row) + 1;
  if (sLoadIf != 0) {
    char buf[64];
    // Shows the rows finished before this one: the first of 12 rows reads [0/12].
    std::snprintf(buf, sizeof buf, "NowLoading...[%d/%d]", rowsDone, rowsTotal);
    DrawProgress(buf);
  }
  switch (SceneRows[row].code) {
    case kCodeTexture: LoadPictureRow(row, true); break;
    case kCodePicture: LoadPictureRow(row, false); break;
    case kCodeSound: LoadSoundRow(row); break;
    case kCodeMusic: LoadMusicRow(row); break;
    case kCodeMessageText: ReadTextFile(SceneRows[row].Text()); break;
    case kCodeSaveName: SaveNameRows.push_back(static_cast<int32_t>(row)); break;
    case kCodeFontName: FontRows.push_back(static_cast<int32_t>(row)); break;
    // Map and event file rows also end here. Stage3 has handled them, but rowsTotal includes them,
    // so they must count as done.
    default: break;
  }
  ++rowsDone;
  // The last row moves to stage 6 at once, without another call to find that no rows are left.
  if (rowsDone >= rowsTotal) LoaderStage = 6;
  return 0;
}

}  // namespace

int32_t LoadSceneStep() {
  switch (LoaderStage) {
    case 0:
      // Must come before TeardownScene, which frees the event blocks being copied. Starting at
      // stage 1 skips the capture.
      CaptureCarryOver();
      [[fallthrough]];
    case 1:
      TeardownScene();
      pictureCount = picturesDone = 0;
      rowsTotal = rowsDone = nextRow = 0;
      [[fallthrough]];
    case 2:
      LoaderStage = 2;
      return Stage2();
    case 3:
      return Stage3();
    case 4:
      if (!EventArray) return -1;
      Stage4Usage();
      LoaderStage = 5;
      [[fallthrough]];
    case 5:
      return Stage5();
    case 6:
      // The usage flags served only the picture rows, which are all done.
      std::vector<int32_t>().swap(PictureUsageFlags);
      if (sLoadIf != 0) {
        DrawProgress("Initialize...         ");
        Platform.present();
      }
      // Back to 0, so the next call begins a new scene change.
      LoaderStage = 0;
      return 1;
    default:
      return 0;
  }
}

// With no events loaded it returns before FreeCarryOver, so an earlier capture is kept.
void CaptureCarryOver() {
  if (!EventArray) return;
  FreeCarryOver();
  carryCount = EventCount;
  carryRecords.assign(static_cast<size_t>(carryCount), CarryRecord{});
  for (int32_t i = 0; i < EventCount; ++i) {
    const int32_t status = ev::Status(i), kind = ev::Kind(i);
    const uint8_t* b = ev::Block(i);
    // Carries events at kSleep status or above whose cDataCp is not zero. Particle events are left
    // out because their blocks are used differently.
    if (status >= ev::kSleep && !IsParticleKind(kind) && ev::LoadI32(b, CR::cDataCp) != 0) {
      CarryRecord& r = carryRecords[static_cast<size_t>(i)];
      std::memcpy(r.f.data(), b + CR::f(0).offset, r.f.size());
      std::memcpy(r.b.data(), b + CR::b(0).offset, r.b.size());
      std::memcpy(r.i.data(), b + CR::i(0).offset, r.i.size());
      std::memcpy(r.l.data(), b + CR::l(0).offset, r.l.size());
      r.carried = 1;
    }
    // Carried arrays are chosen by status alone and copied whole.
    if (kind == ev::kArray && status == ev::kCarriedArray) {
      CarriedArray a;
      a.id = i;
      std::memcpy(a.block.data(), b, kEventBlockSize);
      carriedArrays.push_back(a);
    }
  }
}

// Events are matched by ID only, up to the smaller count: 30 captured against 20 new events
// restores IDs 0 to 19 at most. The new event must itself be at kSleep or above and no particle
// event, or its values stay as loaded.
void RestoreCarryOver() {
  for (int32_t i = 0; i < carryCount && i < EventCount; ++i) {
    const CarryRecord& r = carryRecords[static_cast<size_t>(i)];
    if (!r.carried || ev::Status(i) < ev::kSleep || IsParticleKind(ev::Kind(i))) continue;
    uint8_t* b = ev::Block(i);
    std::memcpy(b + CR::f(0).offset, r.f.data(), r.f.size());
    std::memcpy(b + CR::b(0).offset, r.b.data(), r.b.size());
    std::memcpy(b + CR::i(0).offset, r.i.data(), r.i.size());
    std::memcpy(b + CR::l(0).offset, r.l.data(), r.l.size());
  }
  for (const CarriedArray& a : carriedArrays)
    if (a.id < EventCount && ev::Kind(a.id) == ev::kArray) std::memcpy(ev::Block(a.id), a.block.data(), kEventBlockSize);
  // The capture is used up, so a second call changes nothing.
  FreeCarryOver();
}

void FreeCarryOver() {
  // Swapping with an empty vector gives the memory back; clear() would keep it.
  std::vector<CarryRecord>().swap(carryRecords);
  std::vector<CarriedArray>().swap(carriedArrays);
  carryCount = 0;
}

void ReportDrawStats() {
  const int64_t freq = host::CycleCounterFrequency();
  // Without a usable frequency the divisor is 1, and the figures are plain ticks. At 10,000,000
  // ticks a second, 3,000,000 ticks over 100 draws print as 0.300 seconds and 0.003000 each.
  const double f = freq > 0 ? double(freq) : 1.0;
  for (size_t m = 0; m < CharDrawStats.size(); ++m) {
    const DrawStat& s = CharDrawStats[m];
    // Skips functions that were not used and avoids dividing by zero.
    if (s.count <= 0) continue;
    const double sec = double(s.ticks) / f;
    ReportPrintf("CharDrawFunc[%d]:%.3lfsec / %dcnt = %.6lf \n", static_cast<int>(m), sec, s.count, sec / s.count);
  }
  for (size_t m = 0; m < ParticleDrawStats.size(); ++m) {
    const DrawStat& s = ParticleDrawStats[m];
    if (s.count <= 0) continue;
    const double sec = double(s.ticks) / f;
    ReportPrintf("Particle DrawFunc[%d]:%.3lfsec / %dcnt = %.6lf \n", static_cast<int>(m), sec, s.count,
               sec / s.count);
  }
}

// Releases what the tables hold, then empties each table, so no handle is released a second time
// by a later call. It also resets input, the random sequence and the half-frame flag for the next
// scene.
void TeardownScene() {
  auto release = [](int32_t h) {
    if (h != 0) ka4D::ReleasePrimitive(h);
  };
  for (int32_t h : EventFlatTable) release(h);
  std::vector<int32_t>().swap(EventFlatTable);
  auto freeObj = [](int32_t slot) {
    if (slot != 0) Platform.freeObject(slot);
  };
  // Every non-zero slot is freed: after a load that stopped part way, the
  // system copies of the loaded pictures lie beyond 2 * picturesDone.
  for (const PictureTexture& t : PictureTextureTable) freeObj(t.slot);
  std::vector<PictureTexture>().swap(PictureTextureTable);
  for (int32_t slot : PictureObjectTable) freeObj(slot);
  std::vector<int32_t>().swap(PictureObjectTable);
  std::vector<int32_t>().swap(PictureUsageFlags);
  // Type 1 owns a music slot, type 3 a stream and a sound object. Type 2 holds no handle here; its
  // tune is stopped through the library further down.
  for (const AudioEntry& e : AudioTable) {
    if (e.type == 1 && e.slot >= 0 && e.slot <= 127) {
      Platform.closeMusicSlot(e.slot);
    } else if (e.type == 3) {
      if (e.stream != 0) Platform.freeOggStream(e.stream);
      Platform.freeSound(e.object);
    }
  }
  std::vector<AudioEntry>().swap(AudioTable);
  for (int32_t s : SoundTable)
    if (s != -1) Platform.freeSound(s);
  std::vector<int32_t>().swap(SoundTable);
  std::vector<std::unique_ptr<MapRecord>>().swap(MapTable);
  if (EventArray) {
    // The particle arrays belong to events, so they go while the event array still exists.
    FreeParticleArrays();
    ev::Free();
  }
  SceneEventHeader = SceneHeader{};
  FreeTextTable();
  std::vector<int32_t>().swap(SaveNameRows);
  std::vector<int32_t>().swap(FontRows);
  if (Platform.tuneLibraryLoaded()) {
    StopTune();
    ReleaseTune();
  }
  // A key held across the change starts the new scene released.
  std::fill(std::begin(GameKeys), std::end(GameKeys), 0);
  InputChangeLast = 0;
  kaSystem::ClearInputAssignments();
  // Seeding again with RandomSeed starts each scene at the same point of the random sequence while
  // the seed is unchanged.
  host::srand(static_cast<uint32_t>(RandomSeed));
  HalfFrameFlag = 1;
  ReportDrawStats();
}

void FreeSceneList() {
  // SaveNameRows and FontRows hold positions in this list. Once it is empty, SaveSlotName finds
  // its rows out of range and falls back to the numbered name.
  std::vector<SceneRow>().swap(SceneRows);
  sceneRowsLast = -1;
}
