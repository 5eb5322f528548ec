/*
 * Puts a 44-byte PCM header before eight sample bytes and parses the result. Byte 8, the first
 * letter of the form type, may be W or Q; with X the parse fails and leaves the caller's samples
 * as they were.
 */
#include "formats/wave_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/le.h"

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(WaveFile, PcmHeaderReadsBackInBothForms) {
  const Bytes samples = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes file = PcmWaveHeader(2, 22050, uint32_t(samples.size()));
  ASSERT_EQ(file.size(), 44u);
  file.insert(file.end(), samples.begin(), samples.end());
  for (char first : {'W', 'Q'}) {
    file[8] = uint8_t(first);
    WaveFile w;
    ASSERT_TRUE(ParseWaveFile(file, &w)) << first;
    EXPECT_EQ(w.samples, samples);
    EXPECT_EQ(w.format, PcmWaveFormat(2, 22050));
    // Two channels of 16-bit samples make 4 bytes a frame.
    EXPECT_EQ(LoadLE<uint32_t>(&w.format[8]), 22050u * 4);  // bytes per second
  }
  file[8] = 'X';
  WaveFile untouched;
  untouched.samples = {9};
  EXPECT_FALSE(ParseWaveFile(file, &untouched));
  EXPECT_EQ(untouched.samples, Bytes{9});
}

}  // namespace
}  // namespace formats
