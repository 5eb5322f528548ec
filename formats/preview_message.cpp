#include "formats/preview_message.h"

#include <climits>
#include <cstring>

namespace formats {

std::vector<uint8_t> PreviewEventUpdatePayload::Encode() const {
  std::vector<uint8_t> out(kSize);
  StoreI32(out.data(), scene);
  StoreI32(out.data() + 4, eventId);
  StoreI32(out.data() + 8, status);
  StoreI32(out.data() + 12, kind);
  std::memcpy(out.data() + kBlockOffset, block.bytes, EventDataBlock::kSize);
  return out;
}

std::optional<PreviewEventUpdatePayload> PreviewEventUpdatePayload::Decode(std::span<const uint8_t> data) {
  if (data.size() != kSize) return std::nullopt;
  PreviewEventUpdatePayload p;
  p.scene = LoadI32(data.data());
  p.eventId = LoadI32(data.data() + 4);
  p.status = LoadI32(data.data() + 8);
  p.kind = LoadI32(data.data() + 12);
  std::memcpy(p.block.bytes, data.data() + kBlockOffset, EventDataBlock::kSize);
  return p;
}

std::vector<uint8_t> EncodeSceneJump(int32_t scene) {
  std::string s = std::to_string(scene);
  std::vector<uint8_t> out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

std::optional<int32_t> DecodeSceneJump(std::span<const uint8_t> data) {
  size_t i = 0;
  while (i < data.size() && (data[i] == ' ' || (data[i] >= '\t' && data[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < data.size() && (data[i] == '+' || data[i] == '-')) neg = data[i++] == '-';
  if (i >= data.size() || data[i] < '0' || data[i] > '9') return std::nullopt;
  int64_t v = 0;
  for (; i < data.size() && data[i] >= '0' && data[i] <= '9'; ++i) {
    v = v * 10 + (data[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return int32_t(v);
}

}  // namespace formats
