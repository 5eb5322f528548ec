#pragma once
// Ogg Vorbis music objects: a kaSound object with one looping buffer of one
// second of 16-bit PCM, refilled half by half from an open decoder each time
// the play command runs. Stream records are handles (1 and up; 0 = none) into
// a side table, so scene tables hold no addresses.
#include <cstdint>
#include <string>

namespace kaSound {

// Loads the music's first second; the object index or -1. `stream` receives
// the record's handle as soon as it exists (also when the file then does not
// open), or 0 when the record was closed again.
int32_t LoadObjectOgg(const std::string& nameSjis, int32_t* stream);
// Starts the buffer looping when it is not playing, then refills the half the
// play cursor has left.
void PlayOgg(int32_t object, int32_t stream, int32_t loop);
// Fills `bytes` bytes with decoded PCM (the rest silent); the bytes decoded.
uint32_t ReadOggPcm(int32_t stream, uint8_t* destination, uint32_t bytes, int32_t loop);
// Stops the music and makes it start again from its beginning.
void StopOgg(int32_t object, int32_t stream);
// Closes the decoder and frees the record; 0 and unknown handles are ignored.
void FreeOggStream(int32_t stream);
// Seeks the stream to `seconds` (the rewinds of the play and stop steps).
void SeekOgg(int32_t stream, double seconds);

namespace detail {
// The record's half size and next-half marker, for tests.
uint32_t OggHalfSize(int32_t stream);
int32_t OggNextHalf(int32_t stream);
int OggStreamCount();
}  // namespace detail

}  // namespace kaSound
