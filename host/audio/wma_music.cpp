// WMA music: the ASF container and the WMA codecs of libavformat and
// libavcodec, reading only through the player's reader.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/audio/music_decoder.h"
#include "host/core/files.h"

namespace host::detail {

namespace {

// The libraries are opened at the first WMA file rather than linked: they
// bring some hundred libraries (every codec's) whose loading would lengthen
// every start of a program, WMA or not.
#define VELK_AV_ENTRIES(X) \
  X(0, av_channel_layout_copy) \
  X(0, av_channel_layout_default) \
  X(0, av_channel_layout_uninit) \
  X(0, av_frame_alloc) \
  X(0, av_frame_free) \
  X(0, av_frame_unref) \
  X(0, av_free) \
  X(0, av_freep) \
  X(0, av_log_set_level) \
  X(0, av_malloc) \
  X(0, av_rescale_q) \
  X(0, av_strdup) \
  X(1, swr_alloc_set_opts2) \
  X(1, swr_convert) \
  X(1, swr_free) \
  X(1, swr_init) \
  X(2, av_packet_alloc) \
  X(2, av_packet_free) \
  X(2, av_packet_unref) \
  X(2, avcodec_alloc_context3) \
  X(2, avcodec_find_decoder) \
  X(2, avcodec_flush_buffers) \
  X(2, avcodec_free_context) \
  X(2, avcodec_open2) \
  X(2, avcodec_parameters_to_context) \
  X(2, avcodec_receive_frame) \
  X(2, avcodec_send_packet) \
  X(3, av_find_best_stream) \
  X(3, av_find_input_format) \
  X(3, av_read_frame) \
  X(3, av_seek_frame) \
  X(3, avformat_alloc_context) \
  X(3, avformat_close_input) \
  X(3, avformat_find_stream_info) \
  X(3, avformat_open_input) \
  X(3, avformat_seek_file) \
  X(3, avio_alloc_context) \
  X(3, avio_context_free)

struct AvApi {
#define VELK_AV_MEMBER(lib, name) decltype(&::name) name;
  VELK_AV_ENTRIES(VELK_AV_MEMBER)
#undef VELK_AV_MEMBER
};

// The entries, or nullptr when a library cannot be loaded (every entry or none).
const AvApi* LoadAv() {
  static const AvApi* api = []() -> const AvApi* {
    // Each library before those that need it.
    const char* names[] = {VELK_AVUTIL_SONAME, VELK_SWRESAMPLE_SONAME, VELK_AVCODEC_SONAME, VELK_AVFORMAT_SONAME};
    void* libs[4] = {};
    for (int i = 0; i < 4; ++i) {
      if (!(libs[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL))) {
        while (i-- > 0) dlclose(libs[i]);
        return nullptr;
      }
    }
    static AvApi a;
    bool all = true;
#define VELK_AV_BIND(lib, name)                                              \
  a.name = reinterpret_cast<decltype(&::name)>(dlsym(libs[lib], #name)); \
  all = all && a.name != nullptr;
    VELK_AV_ENTRIES(VELK_AV_BIND)
#undef VELK_AV_BIND
    if (!all) {
      for (void* l : libs) dlclose(l);
      return nullptr;
    }
    a.av_log_set_level(AV_LOG_QUIET);
    return &a;  // the libraries stay loaded for the process
  }();
  return api;
}
const AvApi& Av() { return *LoadAv(); }

constexpr size_t kIoBufferBytes = 32 << 10;
// How far one call into the demuxer may read before it counts as having
// reached the end: past any gap a stream holds between two packets (one
// packet of every other stream), short of a file's worth of padding or
// damage, which the demuxer would otherwise scan to its end in one call.
constexpr int64_t kMaxGapBytes = 1 << 20;
// A seek without an index searches the file: a few reads at each of a few
// dozen places.
constexpr int64_t kMaxSeekBytes = 4 << 20;
// How much of its end is read to measure a stream whose header does not
// state its play time.
constexpr int64_t kTailBytes = 64 << 10;
// The data packets follow the header object and the data object's own
// header (its identifier, size, file identifier, packet count, reserved).
constexpr int64_t kDataObjectHeaderBytes = 50;
// Packets read without a decoded sample before the stream counts as ended:
// a damaged file stops instead of being searched to its end in one mix.
constexpr int kMaxBarrenPackets = 512;

// A play time past any real file's (a year): a header that states more is
// not believed, and a measurement stops there.
constexpr int64_t kMaxFrames(int rate) { return int64_t(rate) * 365 * 86400; }

bool IsWmaCodec(AVCodecID id) {
  return id == AV_CODEC_ID_WMAV1 || id == AV_CODEC_ID_WMAV2 || id == AV_CODEC_ID_WMAPRO ||
         id == AV_CODEC_ID_WMALOSSLESS || id == AV_CODEC_ID_WMAVOICE;
}

class WmaMusic final : public MusicDecoder {
 public:
  explicit WmaMusic(const FileReader& file) : file_(file) {}
  ~WmaMusic() override {
    Av().swr_free(&swr_);
    Av().av_frame_free(&frame_);
    Av().av_packet_free(&packet_);
    Av().avcodec_free_context(&codec_);
    Av().avformat_close_input(&format_);
    if (io_) Av().av_freep(&io_->buffer);
    Av().avio_context_free(&io_);
  }

  bool Open() {
    const AVInputFormat* asf = Av().av_find_input_format("asf");
    auto* buffer = static_cast<unsigned char*>(Av().av_malloc(kIoBufferBytes));
    if (!asf || !buffer) return Av().av_free(buffer), false;
    io_ = Av().avio_alloc_context(buffer, int(kIoBufferBytes), 0, this, &ReadBytes, nullptr, &SeekTo);
    if (!io_) return Av().av_free(buffer), false;
    format_ = Av().avformat_alloc_context();
    if (!format_) return false;
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->format_whitelist = Av().av_strdup("asf");
    format_->codec_whitelist = Av().av_strdup("wmav1,wmav2,wmapro,wmalossless,wmavoice");
    // The stream has no name: nothing beside it is looked for. The header is
    // read whole (it may hold pictures); from the packets on, every call is
    // held to a bound.
    if (Av().avformat_open_input(&format_, "", asf, nullptr) < 0) return false;  // frees format_
    gapBytes_ = kMaxGapBytes + 2 * std::min<int64_t>(format_->packet_size, kMaxGapBytes);
    Arm(gapBytes_);
    if (Av().avformat_find_stream_info(format_, nullptr) < 0) return false;
    const int s = Av().av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s < 0) return false;
    stream_ = format_->streams[s];
    const AVCodecParameters* par = stream_->codecpar;
    if (!IsWmaCodec(par->codec_id)) return false;
    const AVCodec* decoder = Av().avcodec_find_decoder(par->codec_id);
    if (!decoder || !(codec_ = Av().avcodec_alloc_context3(decoder))) return false;
    if (Av().avcodec_parameters_to_context(codec_, par) < 0) return false;
    codec_->thread_count = 1;
    if (Av().avcodec_open2(codec_, decoder, nullptr) < 0) return false;
    if (codec_->sample_rate < 1 || codec_->sample_rate > 384000 || codec_->ch_layout.nb_channels < 1) return false;
    rate_ = codec_->sample_rate;
    channels_ = codec_->ch_layout.nb_channels == 1 ? 1 : 2;
    if (!(packet_ = Av().av_packet_alloc()) || !(frame_ = Av().av_frame_alloc())) return false;
    if (!MakeConverter(codec_->ch_layout, codec_->sample_fmt)) return false;
    start_ = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
    // Positions count from the first sample decoded, wherever the codec's
    // delay puts it; a file that decodes to nothing is refused.
    frames_ = INT64_MAX;
    if (!Seek(0) || !DecodeFrame()) return false;
    origin_ = firstSample_;
    // The header's play time, unless it is only guessed from the bit rate;
    // else the end of the last packets, when they are at the file's end;
    // else unknown until the stream has played to its end.
    const int64_t stated = stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0 &&
                                   format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE
                               ? Samples(stream_->duration)
                               : -1;
    if (stated >= 0 && stated <= kMaxFrames(rate_)) {
      frames_ = std::max<int64_t>(0, stated - origin_);
    } else {
      const int64_t end = EndOfTail();
      frames_ = end > origin_ && end - origin_ <= kMaxFrames(rate_) ? end - origin_ : INT64_MAX;
    }
    return Seek(0);
  }

  bool Seek(int64_t frame) override {
    frame = std::clamp<int64_t>(frame, 0, std::min(frames_, kMaxFrames(rate_)));  // a length unknown is no bound
    // After a seek the codec gives nothing for its first packets, as at the
    // start: the search goes back by as much, and further where the first
    // frame it gives still begins after the frame sought.
    for (int tries = 0;; ++tries) {
      const int64_t back = origin_ + (tries ? int64_t(rate_ / 10) << (tries - 1) : 0);
      if (!SeekNear(frame > 0 ? frame + origin_ - back : -1)) return false;
      target_ = frame;
      if (frame == 0 || tries == 3 || !DecodeFrame() || landed_ <= frame) return true;
    }
  }

  size_t Read(float* out, size_t frames) override {
    size_t done = 0;
    const size_t ch = size_t(channels_);
    while (done < frames) {
      if (pendingAt_ >= pending_.size() && !DecodeFrame()) break;
      const size_t n = std::min(frames - done, (pending_.size() - pendingAt_) / ch);
      std::memcpy(out + done * ch, &pending_[pendingAt_], n * ch * sizeof(float));
      pendingAt_ += n * ch;
      done += n;
    }
    return done;
  }

 private:
  bool MakeConverter(const AVChannelLayout& codecLayout, AVSampleFormat format) {
    AVChannelLayout in{}, out{};
    if (codecLayout.order == AV_CHANNEL_ORDER_UNSPEC) Av().av_channel_layout_default(&in, codecLayout.nb_channels);
    else if (Av().av_channel_layout_copy(&in, &codecLayout) < 0) return false;
    Av().av_channel_layout_default(&out, channels_);
    const bool ok = Av().swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, rate_, &in, format, rate_, 0, nullptr) == 0 &&
                    Av().swr_init(swr_) >= 0;
    Av().av_channel_layout_uninit(&in);
    Av().av_channel_layout_uninit(&out);
    return ok;
  }

  // Decodes the next frame into `pending_`, the samples before a seek's
  // target dropped; false at the end of the stream.
  bool DecodeFrame() {
    for (int barren = 0; !ended_ && ReceiveFrame(&flushed_, &barren, kMaxBarrenPackets);) {
      const bool taken = TakeFrame();
      Av().av_frame_unref(frame_);
      if (taken) return true;
    }
    ended_ = true;
    return false;
  }

  // The codec's next frame in `frame_`, fed the stream's packets as it asks
  // for them and drained at the file's end (`*flushed` then set); false at
  // the end, or once `*fed` (packets sent, frames it failed on) reaches
  // `limit`: a damaged file stops instead of being searched to its end.
  bool ReceiveFrame(bool* flushed, int* fed, int limit) {
    while (*fed < limit) {
      const int r = Av().avcodec_receive_frame(codec_, frame_);
      if (r == 0) return true;
      if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && *flushed)) return false;
      if (r != AVERROR(EAGAIN)) {
        ++*fed;  // a frame it could not decode
        if (*flushed) return false;
        continue;
      }
      if (!ReadPacket()) {
        // The end of the file: the decoder gives what it still holds.
        *flushed = true;
        Av().avcodec_send_packet(codec_, nullptr);
        continue;
      }
      if (packet_->stream_index == stream_->index) {
        ++*fed;
        Av().avcodec_send_packet(codec_, packet_);  // a damaged packet is passed over
      }
      Av().av_packet_unref(packet_);
    }
    return false;
  }

  // Moves to the packet holding the sample `at` (counted from the stream's
  // first time) or before it; at the start for a negative one, which needs
  // no search for the time of the first sample the codec gives.
  bool SeekNear(int64_t at) {
    int64_t ts = start_;
    if (at >= 0 && __builtin_add_overflow(start_, Av().av_rescale_q(at, AVRational{1, rate_}, stream_->time_base), &ts))
      ts = start_;
    Arm(kMaxSeekBytes);
    bool sought = Av().av_seek_frame(format_, stream_->index, ts, AVSEEK_FLAG_BACKWARD) >= 0;
    if (!sought && budget_ > 0) {  // the other search, unless the first ran out of bytes
      Arm(kMaxSeekBytes);
      sought = Av().avformat_seek_file(format_, stream_->index, INT64_MIN, ts, ts, 0) >= 0;
    }
    if (!sought) return false;
    Av().avcodec_flush_buffers(codec_);
    pending_.clear();
    pendingAt_ = 0;
    ended_ = flushed_ = false;
    target_ = 0;
    next_ = -1;  // taken from the first decoded frame's time
    return true;
  }

  // The next packet of any stream; false at the end. A read that goes a
  // gap's length past where it began without one finds the end there:
  // what follows is padding or damage, and later reads and seeks take the
  // file as ending where it began.
  bool ReadPacket() {
    const int64_t from = pos_;
    Arm(gapBytes_);
    if (Av().av_read_frame(format_, packet_) >= 0) return true;
    if (budget_ == 0) end_ = std::min(end_, from);
    return false;
  }

  // The sample index (from the stream's first time) just past the last
  // sample the file's last packets decode to; -1 when they give none. Reads
  // no more than the tail of the file.
  int64_t EndOfTail() {
    uint8_t field[8] = {};
    if (file_.ReadUpTo(16, field, sizeof field) != sizeof field) return -1;
    uint64_t headerBytes = 0;
    for (int i = 7; i >= 0; --i) headerBytes = headerBytes << 8 | field[i];
    const int64_t size = FileBytes();
    if (headerBytes > uint64_t(size)) return -1;
    const int64_t data = int64_t(headerBytes) + kDataObjectHeaderBytes;
    int64_t at = data;
    if (size - data > kTailBytes) {
      // A packet's start, where the demuxer finds its place.
      const int64_t packet = format_->packet_size;
      if (packet <= 0) return -1;
      at = data + (size - kTailBytes - data) / packet * packet;
    }
    if (!Seek(0)) return -1;  // resets the demuxer's place within a packet
    Arm(gapBytes_);
    if (Av().av_seek_frame(format_, -1, at, AVSEEK_FLAG_BYTE) < 0) return -1;
    Av().avcodec_flush_buffers(codec_);
    int64_t end = -1;
    bool flushed = false;
    // Bounded by the bytes read, and by a count for a decoder that keeps
    // giving errors.
    for (int fed = 0; ReceiveFrame(&flushed, &fed, 8 * kMaxBarrenPackets);) {
      const int64_t pts = frame_->best_effort_timestamp;
      int64_t since = 0;
      if (pts != AV_NOPTS_VALUE && !__builtin_sub_overflow(pts, start_, &since) && frame_->nb_samples > 0) {
        const int64_t first = Samples(since);
        if (first >= 0 && first <= 2 * kMaxFrames(rate_)) end = std::max(end, first + frame_->nb_samples);
      }
      Av().av_frame_unref(frame_);
    }
    return end;
  }

  bool TakeFrame() {
    const int n = frame_->nb_samples;
    if (n <= 0 || frame_->format != codec_->sample_fmt || frame_->ch_layout.nb_channels != codec_->ch_layout.nb_channels ||
        frame_->sample_rate != rate_)
      return false;
    if (next_ < 0) {
      const int64_t pts = frame_->best_effort_timestamp;
      int64_t since = 0;
      // A time far out (a damaged packet) counts as the start.
      firstSample_ = pts == AV_NOPTS_VALUE || __builtin_sub_overflow(pts, start_, &since) ? origin_ + target_
                                                                                       : Samples(since);
      if (firstSample_ < 0 || firstSample_ > 2 * kMaxFrames(rate_)) firstSample_ = origin_ + target_;
      next_ = std::max<int64_t>(0, firstSample_ - origin_);
      // The container's times are whole milliseconds, and the codec's frames
      // lie on a grid of their length from the first: a time within a
      // millisecond of that grid is put on it.
      const int64_t onGrid = (next_ + n / 2) / n * n;
      if (std::abs(next_ - onGrid) <= rate_ / 1000 + 1) next_ = onGrid;
      landed_ = next_;
    }
    const int64_t first = next_;
    next_ += n;
    if (next_ <= target_) return false;  // before the position sought
    const size_t ch = size_t(channels_);
    pending_.resize(size_t(n) * ch);
    uint8_t* dest = reinterpret_cast<uint8_t*>(pending_.data());
    const int got = Av().swr_convert(swr_, &dest, n, const_cast<const uint8_t**>(frame_->extended_data), n);
    if (got <= 0) {
      pending_.clear();
      return false;
    }
    pending_.resize(size_t(got) * ch);
    pendingAt_ = first < target_ ? size_t(std::min<int64_t>(target_ - first, got)) * ch : 0;
    target_ = 0;
    return pendingAt_ < pending_.size();
  }

  // A time in the stream's units as a count of samples.
  int64_t Samples(int64_t t) const { return Av().av_rescale_q(t, stream_->time_base, AVRational{1, rate_}); }

  // The bytes the demuxer sees: the file up to where its packets were found
  // to end.
  int64_t FileBytes() const { return std::min(int64_t(std::min<uint64_t>(file_.Size(), INT64_MAX)), end_); }
  // The next call into the demuxer reads at most `bytes`.
  void Arm(int64_t bytes) { budget_ = bytes; }

  static int ReadBytes(void* user, uint8_t* out, int size) {
    auto& m = *static_cast<WmaMusic*>(user);
    if (size <= 0) return 0;
    const int64_t left = std::min(m.FileBytes() - m.pos_, m.budget_);
    if (left <= 0) return AVERROR_EOF;
    const size_t n = m.file_.ReadUpTo(uint64_t(m.pos_), out, size_t(std::min<int64_t>(size, left)));
    if (n == 0) return AVERROR_EOF;
    m.pos_ += int64_t(n);
    m.budget_ -= int64_t(n);
    return int(n);
  }
  static int64_t SeekTo(void* user, int64_t offset, int whence) {
    auto& m = *static_cast<WmaMusic*>(user);
    const int64_t size = m.FileBytes();
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return size;
    int64_t base = 0;
    if (whence == SEEK_CUR) base = m.pos_;
    else if (whence == SEEK_END) base = size;
    else if (whence != SEEK_SET) return -1;
    if (offset < 0 ? base + offset < 0 : offset > size - base) return -1;  // within the file
    m.pos_ = base + offset;
    return m.pos_;
  }

  const FileReader& file_;
  int64_t pos_ = 0;
  int64_t end_ = INT64_MAX;     // where the packets were found to end
  int64_t budget_ = INT64_MAX;  // what the current call into the demuxer may still read
  int64_t gapBytes_ = kMaxGapBytes;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int64_t start_ = 0;        // the stream's first time
  int64_t origin_ = 0;       // the sample index (from that time) of the first sample decoded
  int64_t firstSample_ = 0;  // the sample index of the first frame decoded since the last seek
  int64_t landed_ = 0;       // that frame's position
  std::vector<float> pending_;  // decoded frames not yet read
  size_t pendingAt_ = 0;
  int64_t next_ = -1;   // the frame index of the next decoded sample
  int64_t target_ = 0;  // samples before it are dropped (after a seek)
  bool flushed_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<MusicDecoder> OpenWmaMusic(const FileReader& file) {
  if (!LoadAv()) return nullptr;
  auto m = std::make_unique<WmaMusic>(file);
  if (!m->Open()) return nullptr;
  return m;
}

}  // namespace host::detail
