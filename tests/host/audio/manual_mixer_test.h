// The sound device open with its mixer run by hand (every cursor exact), and
// no streamed source left alive once a case ends.
#pragma once

#include <gtest/gtest.h>

#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"

namespace velktest {

class ManualMixerTest : public testing::Test {
 protected:
  void SetUp() override {
    host::test::SetManualMixer(true);
    ASSERT_EQ(host::AudioOpen(), host::DS_OK);
  }
  void TearDown() override {
    host::AudioClose();
    host::test::SetManualMixer(false);
    EXPECT_EQ(host::test::LiveMediaPlayerCount(), 0);
  }
};

}  // namespace velktest
