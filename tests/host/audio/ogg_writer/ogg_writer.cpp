/*
 * Encodes 16-bit PCM to an Ogg Vorbis file held in a byte vector, and makes the sine tones to feed
 * it. Analysis cuts the PCM into blocks, the bitrate stage turns blocks into packets, and the Ogg
 * stream gathers packets into pages, which are appended to the result as they fill. The library
 * states are cleared in the reverse order of their setup.
 */
#include "tests/host/audio/ogg_writer/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace velktest {

namespace {
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}
}  // namespace

std::vector<uint8_t> MakeOgg(int rate, int channels, const std::vector<int16_t>& interleaved) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // 0.4 is a quality on the encoder's scale of -0.1 to 1. A rate or channel count it has no mode
  // for ends the test program.
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) std::abort();
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  std::vector<uint8_t> out;
  // Flushing ends the page after the three headers, so that audio starts on a fresh page, as
  // Vorbis in Ogg requires.
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) Append(out, page);

  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // 22050 frames go in as 21 chunks of 1024, one of 546, and then a chunk of 0 that marks the
    // end.
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      // Zero frames tells the encoder that the input is over, so it can mark its last packet as
      // the end of the stream.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buf[c][i] = interleaved[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &page)) {
          Append(out, page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    if (n == 0) {
      while (ogg_stream_flush(&os, &page)) {
        Append(out, page);
        if (ogg_page_eos(&page)) eos = true;
      }
      // Set whatever the pages said, so the loop cannot run on once the input has ended.
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<int16_t> Tone(int rate, int channels, int frames, double hz) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[static_cast<size_t>(i * channels + c)] =
          static_cast<int16_t>(std::lrint(16000.0 * std::sin(2.0 * M_PI * hz * i / rate)));
  return s;
}

}  // namespace velktest
