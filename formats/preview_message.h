// Payloads of the editor-to-preview messages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/event_record.h"

namespace formats {

enum PreviewMessageId : uint32_t {
  PreviewSceneJump = 100000,    // scene number as zero-terminated decimal text
  PreviewEventUpdate = 101000,  // exactly 1040 bytes
  PreviewClose = 199999,        // any non-empty data
};

// int32 scene, event ID, status and kind, then the event's block.
struct PreviewEventUpdatePayload {
  static constexpr size_t kSize = 1040;
  static constexpr size_t kBlockOffset = 16;
  int32_t scene = 0;
  int32_t eventId = 0;
  int32_t status = 0;
  int32_t kind = 0;
  EventDataBlock block;

  std::vector<uint8_t> Encode() const;
  // Empty when the payload is not exactly 1040 bytes.
  static std::optional<PreviewEventUpdatePayload> Decode(std::span<const uint8_t> data);
};

// "123" plus its terminating zero.
std::vector<uint8_t> EncodeSceneJump(int32_t scene);
// Reads the leading decimal number of the text (atoi rules), never past the
// data; empty when the data holds no digits.
std::optional<int32_t> DecodeSceneJump(std::span<const uint8_t> data);

}  // namespace formats
