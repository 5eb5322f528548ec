/*
 * Encodes 16-bit PCM to WMA version 2 in an ASF file, all in memory, with the FFmpeg libraries.
 * Sink plays the part of the output file: the muxer writes through it, and seeks through it if the
 * file is to have an index. MakeWma sends the encoder one frame at a time, moves the finished
 * packets to the muxer after each, and flushes both at the end. MakeBroadcastWma patches the
 * header of an unindexed file. A failed check throws std::runtime_error.
 */
#include "tests/host/audio/wma_writer/wma_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace velktest {

namespace {

struct Sink {
  std::vector<uint8_t> bytes;
  int64_t pos = 0;
  static int Write(void* user, uint8_t* data, int size) {
    auto& s = *static_cast<Sink*>(user);
    // Grows only when the write passes the end. After a seek back, bytes are overwritten in place
    // and those behind them stay.
    if (s.bytes.size() < size_t(s.pos) + size_t(size)) s.bytes.resize(size_t(s.pos) + size_t(size));
    std::memcpy(s.bytes.data() + s.pos, data, size_t(size));
    s.pos += size;
    return size;
  }
  static int64_t Seek(void* user, int64_t offset, int whence) {
    auto& s = *static_cast<Sink*>(user);
    // The force flag is mixed into whence and would spoil the comparisons below.
    whence &= ~AVSEEK_FORCE;
    // A question about the size, which must not move the position.
    if (whence == AVSEEK_SIZE) return int64_t(s.bytes.size());
    if (whence == SEEK_CUR) offset += s.pos;
    else if (whence == SEEK_END) offset += int64_t(s.bytes.size());
    if (offset < 0) return -1;
    s.pos = offset;
    return offset;
  }
};

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("MakeWma: ") + what);
}

}  // namespace

std::vector<uint8_t> MakeWma(int rate, int channels, const std::vector<int16_t>& interleaved, bool indexed) {
  av_log_set_level(AV_LOG_QUIET);
  Sink sink;
  const size_t ioSize = 4096;
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
  // Without a seek callback the output counts as a stream, so the muxer cannot return to the
  // header to complete it.
  AVIOContext* io = avio_alloc_context(ioBuffer, int(ioSize), 1, &sink, nullptr, &Sink::Write,
                                       indexed ? &Sink::Seek : nullptr);
  Check(io, "io");
  AVFormatContext* fmt = nullptr;
  Check(avformat_alloc_output_context2(&fmt, nullptr, "asf", nullptr) >= 0, "muxer");
  fmt->pb = io;
  // Marks the I/O context as the caller's, which is why it is freed by hand below.
  fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  Check(encoder, "encoder");
  AVCodecContext* enc = avcodec_alloc_context3(encoder);
  enc->sample_rate = rate;
  enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&enc->ch_layout, channels);
  enc->bit_rate = 128000;
  enc->time_base = AVRational{1, rate};
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(enc, encoder, nullptr) >= 0, "open encoder");
  AVStream* st = avformat_new_stream(fmt, nullptr);
  avcodec_parameters_from_context(st->codecpar, enc);
  // Only a wish: the muxer may choose another time base when it writes the header, so drain
  // rescales each packet.
  st->time_base = enc->time_base;
  Check(avformat_write_header(fmt, nullptr) >= 0, "header");

  AVPacket* pkt = av_packet_alloc();
  // One frame may yield no packet or several, so this takes them until the encoder has none ready.
  auto drain = [&] {
    while (avcodec_receive_packet(enc, pkt) == 0) {
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      av_interleaved_write_frame(fmt, pkt);
    }
  };
  AVFrame* frame = av_frame_alloc();
  const size_t total = interleaved.size() / size_t(channels);
  const int frameSize = enc->frame_size;
  for (size_t at = 0; at < total; at += size_t(frameSize)) {
    const int n = int(std::min<size_t>(size_t(frameSize), total - at));
    frame->nb_samples = frameSize;  // the last frame is padded with silence
    frame->format = enc->sample_fmt;
    frame->sample_rate = rate;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    Check(av_frame_get_buffer(frame, 0) >= 0, "frame");
    for (int c = 0; c < channels; ++c) {
      auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
      for (int i = 0; i < frameSize; ++i)
        plane[i] = i < n ? interleaved[(at + size_t(i)) * size_t(channels) + size_t(c)] / 32768.0f : 0.0f;
    }
    // Counted in samples, which fits the encoder's time base of 1 / rate.
    frame->pts = int64_t(at);
    Check(avcodec_send_frame(enc, frame) >= 0, "encode");
    av_frame_unref(frame);
    drain();
  }
  // A null frame makes the encoder give up what it still holds. Those packets must be written
  // before the trailer.
  avcodec_send_frame(enc, nullptr);
  drain();
  av_write_trailer(fmt);
  avio_flush(io);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&enc);
  avformat_free_context(fmt);
  // Freed through io, because the library may have replaced the buffer allocated above.
  av_freep(&io->buffer);
  avio_context_free(&io);
  return sink.bytes;
}

std::vector<uint8_t> MakeBroadcastWma(int rate, int channels, const std::vector<int16_t>& interleaved) {
  std::vector<uint8_t> wma = MakeWma(rate, channels, interleaved, false);
  static constexpr uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
  const auto at = std::search(wma.begin(), wma.end(), std::begin(kFileProperties), std::end(kFileProperties));
  // The flags start at 16 + 8 + 16 + 6 * 8 = 88 and take 4 bytes, so 92 must be there before
  // anything is patched.
  Check(at != wma.end() && wma.end() - at >= 92, "file properties");
  // The object's identifier, size and file identifier, then the 64-bit file
  // size, creation date, packet count, play time, send time and preroll,
  // then the 32-bit flags.
  for (const int field : {40, 56, 64, 72}) std::fill(at + field, at + field + 8, uint8_t(0));
  // The flags are little-endian, so their lowest bit is in the first byte; the others are kept.
  at[88] |= 1;  // broadcast
  return wma;
}

}  // namespace velktest
