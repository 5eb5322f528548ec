#pragma once
// The mixer's lock and its list of streamed sources (media players, MIDI
// sequences), shared with the sound buffers' mixing.
#include <cstdint>
#include <mutex>

namespace host::detail {

// Something the device's callback mixes into its output (interleaved stereo
// at the mix rate, 16-bit range in 32-bit sums). Called with the lock held.
class MixSource {
 public:
  virtual ~MixSource() = default;
  virtual void MixInto(int32_t* out, uint32_t frames) = 0;
};

std::unique_lock<std::recursive_mutex> LockMixer();
void AddSource(MixSource* s);
void RemoveSource(MixSource* s);
int SourceCount();

}  // namespace host::detail
