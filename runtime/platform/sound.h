#pragma once
// kaSound: the runtime's sound objects. 70 objects of 1 to 10 identical
// buffers (duplicates) holding a whole sound each, loaded from WAV files
// ("WAVE" or the release form "QAVE"), Ogg Vorbis files decoded at load, or
// sound packs (whole, or streamed through a refilled buffer).
// Plays rotate through an object's duplicates so a sound can overlap itself.
// Everything does nothing while no sound device is open.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/wave_file.h"

namespace host {
class SoundBuffer;
}

namespace kaSound {

constexpr int kObjectCount = 70;
constexpr int kMaxDuplicates = 10;
constexpr int kNameChars = 30;

struct Duplicate {
  host::SoundBuffer* buffer = nullptr;
  int32_t volume = 0;     // hundredths of a decibel, as last set
  int32_t pan = 0;
  int32_t frequency = 0;  // Hz, as last set
  uint32_t pausePosition = 0;
};

// Streaming from a sound pack: where the data lies and how far the refill got.
struct StreamRecord {
  int32_t mark = 0;  // 1 for a pack stream
  std::string packPath;
  uint64_t dataStart = 0, dataEnd = 0, next = 0;  // offsets in the pack
  uint32_t writeHalf = 0;                          // the half refilled next
  uint32_t halfSize = 0;
  int32_t endCountdown = -1;  // -1 data left; n >= 0 refills of silence before the stop
};

struct SoundObject {
  int32_t inUse = 0;
  int32_t duplicateCount = 1;
  int32_t current = 0;       // duplicate the next rotating play uses
  int32_t echoCounter = -1;  // -1 cannot echo, 0 idle, n >= 1 repeat n running
  int32_t loopFlag = 0;
  int32_t baseFrequency = 0;
  int32_t fromPack = 0;
  int32_t oggMusic = 0;  // an Ogg Vorbis music object (refilled one-second buffer)
  char name[kNameChars + 1] = {};
  StreamRecord stream;
  float echoTimer = 0;
  float echoPan = 0;
  int32_t echoDirection = 1;
  Duplicate dup[kMaxDuplicates];
};

extern SoundObject SoundObjectTable[kObjectCount];
// 1 while a sound device is open.
extern int32_t SoundAvailable;
// 1 while every object is being loaded again into its own slot; the slot.
extern int32_t RebuildMode;
extern int32_t ObjectBeingLoaded;

// Opens the device: 1, or 0 when there is none (the run stays silent).
int32_t InitSound();
// Every object free: the state the screen start-up sets after InitSound.
void ResetObjectTable();
// Stops and releases every buffer and closes the device.
// `processEnding`: the engine's end, after which the process exits; a device
// with nothing left to play is then left to the exit instead of being drained.
void ReleaseSound(bool processEnding = false);

// Loads a sound (stored path under the executable's folder) into the first
// free object with abs(mix) duplicates; the object index, or -1.
int32_t LoadObject(const std::string& nameSjis, int32_t mix);
// Duplicate n >= 0 plays that one; -1, -2 and -3 the current one, which then
// advances (-2 first starts an echo on an object that can echo).
void Play(int32_t object, int32_t duplicate);
void PlayLoop(int32_t object, int32_t duplicate);
void Stop(int32_t object);
// Setters: duplicate -2 addresses the current duplicate, any other value all.
// Volumes scale by the runtime's effect-volume factor (SoundVolume); buffers
// stay audible while the window is not active under "-nostop" (NoStop).
void SetVolume(int32_t object, int32_t level, int32_t duplicate);
void ApplyMasterVolume(int32_t object, int32_t duplicate);
void SetPan(int32_t object, int32_t pan, int32_t duplicate);
// Current duplicate's frequency = base + 100 x steps, within 100..100000 Hz.
void SetFrequencyOffset(int32_t object, int32_t steps);
void FreeObject(int32_t object);

// Echo repeats after a play with -2 (interval in ms of frame time).
void StepEcho(int32_t object, float intervalMs, int32_t repeats, int32_t volumeStep);
void StepEchoPan(int32_t object, float intervalMs, int32_t repeats, int32_t volumeStep, int32_t panStep);
// Duplicate n >= 0, -2 the current one, other negatives all.
void PanRight(int32_t object, int32_t duplicate);
void PanLeft(int32_t object, int32_t duplicate);
void AddPan(int32_t object, int32_t value, int32_t duplicate);
void AddFrequency(int32_t object, int32_t value, int32_t duplicate);
// Pauses a playing duplicate at its position, or continues a stopped one from there.
void TogglePause(int32_t object, int32_t duplicate);
// Play cursor of duplicate 0 in bytes (0 for an object not in use).
uint32_t GetPlayPosition(int32_t object);
void SetPlayPosition(int32_t object, uint32_t bytes);
// The current duplicate's buffer, or null.
host::SoundBuffer* CurrentBuffer(int32_t object);

// A WAV file's format block (16 bytes, the extra count and the extra bytes)
// and its samples.
using WaveData = formats::WaveFile;
// 0 with the blocks filled, 1 on any failure (nothing kept).
int32_t ReadWaveFile(const std::string& hostPath, WaveData* out);
// The same for a file's bytes in memory.
int32_t ParseWave(const std::vector<uint8_t>& file, WaveData* out);

// The device's mixing format (rate codes 8, 11, 22 and 44 are kHz), then every object rebuilt.
void SelectFormat(int32_t channels, int32_t rate, int32_t bits);
// Opens the device again and rebuilds every object.
void Reinitialize();
// Releases the device, plays the file to its end, then brings everything back.
void PlaySystemSound(const std::string& nameSjis);
void Beep();

// Sound packs: entries of uint32 sample bytes, the upper-case file name
// (NUL-terminated), uint32 format bytes, the format block and the samples.
void SetPackFile(const std::string& nameSjis);
int32_t LoadPack(const std::string& nameSjis, int32_t mix);
// A long entry streamed through a four-second looping buffer (entries under five
// seconds load whole); `length` bytes of it, or all of it for 0 or more than it holds.
int32_t LoadStream(const std::string& nameSjis, int32_t length);
void ResetStream(int32_t object);
// Refills the half each playing stream's cursor has left.
void Streaming();
// Appends every "*.WAV" of the executable's folder (or of `folderSjis` in it) to the pack.
void BuildSoundPack(const std::string& folderSjis, const std::string& packSjis, int32_t fresh);
// The 44-byte header of a 16-bit PCM WAV file.
std::vector<uint8_t> BuildWaveHeader(int32_t channels, int32_t rate, uint32_t dataBytes);


namespace detail {
// Index of a usable object, or -1.
int32_t UsedObject(int32_t object);
// Creates one duplicate of `object` holding `bytes` in `format` (18-byte
// block form) and writes the report line; 0 or the failing result code.
int32_t CreateDuplicate(int32_t object, int32_t d, const uint8_t* format, const uint8_t* bytes, uint32_t size);
int32_t FirstFreeObject();
// The slot a load fills (the first free one, or the one being rebuilt); -1 after the report.
int32_t TargetObject(const char* func);
// Makes the object's duplicates from the sound; the object, or -1 after the report.
int32_t FillObject(int32_t object, int32_t mix, const WaveData& wave, const char* func);
// Stores the name (refusing one above 30 characters with `message`); the object or -1.
int32_t StoreName(int32_t object, const std::string& nameSjis, const char* func, const char* message);
void ReportCreated(int32_t object, uint32_t bytes);
int32_t SoundError(const char* func, const char* utf8Message, int32_t result);
}  // namespace detail

}  // namespace kaSound
