#pragma once
// The mixer's lock and source list, shared by the sound buffers and the media players.
#include <mutex>

namespace host {
class MediaPlayer;
namespace detail {
std::unique_lock<std::recursive_mutex> LockMixer();
void AddMediaPlayer(MediaPlayer* p);
void RemoveMediaPlayer(MediaPlayer* p);
int MediaPlayerCount();
}  // namespace detail
}  // namespace host
