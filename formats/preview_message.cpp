/*
 * Turns scene jumps and event updates into message bytes and back. The event update passes through
 * one field table in both directions, so Encode and Decode share a single layout, while the scene
 * jump travels as decimal text. Both decoders answer bad input with an empty optional, not with a
 * partly filled value.
 */
#include "formats/preview_message.h"

#include <climits>
#include <cstring>

#include "formats/field_table.h"

namespace formats {

namespace {
using PayloadFields =
    FieldTable<&PreviewEventUpdatePayload::scene, &PreviewEventUpdatePayload::eventId,
               &PreviewEventUpdatePayload::status, &PreviewEventUpdatePayload::kind, &PreviewEventUpdatePayload::block>;
static_assert(PayloadFields::kSize == PreviewEventUpdatePayload::kSize);
}  // namespace

std::vector<uint8_t> PreviewEventUpdatePayload::Encode() const {
  std::vector<uint8_t> out(kSize);
  PayloadFields::Store(*this, out.data());
  return out;
}

std::optional<PreviewEventUpdatePayload> PreviewEventUpdatePayload::Decode(std::span<const uint8_t> data) {
  if (data.size() != kSize) return std::nullopt;
  return PayloadFields::Load(data.data());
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
    // Holding v at 2^31 after each digit keeps v * 10 inside int64 however long the number is, yet
    // still lets -2147483648 through. "2147483648" ends as 2147483647 at the last check.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return int32_t(v);
}

}  // namespace formats
