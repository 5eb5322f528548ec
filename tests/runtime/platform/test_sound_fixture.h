// Sound objects over the hand-run mixer, in a scratch folder that is also the
// folder sounds are opened from; warning boxes are recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/audio/sound_buffer.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/music_ogg.h"
#include "runtime/platform/sound.h"
#include "tests/host/core/temp_folder.h"
#include "tests/support/fixtures.h"

namespace velktest {

// Holds the current test's folder outside the fixture object, because the lambda given to
// AssetFolder captures nothing. The value ends in a slash, so a name can be appended directly.
inline std::string& SoundRoot() {
  static std::string root;
  return root;
}

class SoundFixture : public testing::Test {
 protected:
  void SetUp() override {
    SoundRoot() = dir_.path() + "/";
    kaDraw::AssetFolder = [] { return SoundRoot(); };
    host::test::CaptureMessageBoxes(true);
    // With the mixer run by hand, cursors move only when a test calls Mix.
    host::test::SetManualMixer(true);
    ASSERT_EQ(kaSound::InitSound(), 1);
    kaSound::ResetObjectTable();
  }
  void TearDown() override {
    // Objects are freed before the sound system is released, and the count at the end then catches
    // any buffer still alive.
    kaSound::ResetObjectTable();
    kaSound::ReleaseSound();
    host::test::SetManualMixer(false);
    // Drops boxes no test has taken, so they do not turn up in the next one.
    host::test::TakeMessageBoxCalls();
    host::test::CaptureMessageBoxes(false);
    kaDraw::AssetFolder = &kaDraw::ExecutableFolder;
    EXPECT_EQ(host::test::LiveBufferCount(), 0);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFile(dir_.path() + "/" + name, bytes);
    return name;
  }
  // Texts of the warning boxes since the last call, as UTF-8.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& c : host::test::TakeMessageBoxCalls()) out.push_back(host::SjisToUtf8(c.textSjis));
    return out;
  }
  static std::vector<uint8_t> Contents(host::SoundBuffer* b) {
    void* p1;
    void* p2;
    uint32_t n1, n2;
    std::vector<uint8_t> out;
    // Locking the whole buffer from offset 0 gives a single piece, so only the first is copied. A
    // failed lock gives an empty result.
    if (b->Lock(0, b->Size(), &p1, &n1, &p2, &n2) != 0) return out;
    out.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
    b->Unlock(p1, n1, p2, n2);
    return out;
  }
  static bool Playing(host::SoundBuffer* b) {
    uint32_t s = 0;
    b->GetStatus(&s);
    return (s & host::DSBSTATUS_PLAYING) != 0;
  }
  // The play position in bytes, not frames.
  static uint32_t Cursor(host::SoundBuffer* b) {
    uint32_t p = 0;
    b->GetCurrentPosition(&p, nullptr);
    return p;
  }

  TempFolder dir_{true};
};

}  // namespace velktest
