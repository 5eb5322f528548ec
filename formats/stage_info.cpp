/*
 * Converts scene files between bytes and StageInfo rows, and a row's fixed-size value to and from
 * text, or to a number. Parsing checks the header, then loads as many rows as both the header and
 * the data allow; serializing writes the same layout back through the shared field table.
 */
#include "formats/stage_info.h"

#include <climits>
#include <cstring>

#include "formats/field_table.h"

namespace formats {

std::string StageInfo::Text() const {
  const char* p = reinterpret_cast<const char*>(value);
  return std::string(p, strnlen(p, kValueSize));
}

void StageInfo::SetText(std::string_view bytes) {
  // Clearing first keeps the tail of a longer old value from surviving behind a shorter new one.
  std::memset(value, 0, kValueSize);
  const size_t n = bytes.size() < kValueSize ? bytes.size() : kValueSize;
  if (n) std::memcpy(value, bytes.data(), n);
}

int32_t StageInfo::Number() const {
  size_t i = 0;
  while (i < kValueSize && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < kValueSize && (value[i] == '+' || value[i] == '-')) neg = value[i++] == '-';
  int64_t v = 0;
  for (; i < kValueSize && value[i] >= '0' && value[i] <= '9'; ++i) {
    v = v * 10 + (value[i] - '0');
    // Capping after each digit keeps v * 10 + 9 within int64_t however many digits follow. The cap
    // is 2147483648, one above INT32_MAX, so that -2147483648 still comes out exactly.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return int32_t(v);
}

namespace {
using StageInfoFields = FieldTable<&StageInfo::scene, &StageInfo::code, &StageInfo::value>;
static_assert(StageInfoFields::kSize == StageInfo::kSize);
}  // namespace

StageInfo StageInfo::Load(const uint8_t* p) { return StageInfoFields::Load(p); }
void StageInfo::Store(uint8_t* p) const { StageInfoFields::Store(*this, p); }

const char* SceneFileErrorText(SceneFileError e) {
  switch (e) {
    case SceneFileError::kNone: return "ok";
    case SceneFileError::kTooShort: return "scene file too short for its header";
    case SceneFileError::kBadCount: return "scene file row count is negative";
    case SceneFileError::kTruncated: return "scene file holds fewer rows than its header says";
  }
  return "unknown error";
}

SceneFileError ParseSceneFile(std::span<const uint8_t> bytes, std::vector<StageInfo>& rows) {
  rows.clear();
  if (bytes.size() < kSceneHeaderSize) return SceneFileError::kTooShort;
  const int32_t last = LoadI32(bytes.data());
  if (last < -1) return SceneFileError::kBadCount;
  // Widened before adding one, since a last index of INT32_MAX would overflow int32_t; -1 gives
  // zero rows.
  const size_t want = size_t(int64_t(last) + 1);
  const size_t have = (bytes.size() - kSceneHeaderSize) / StageInfo::kSize;
  // Bounding the count by the data keeps a huge header value from forcing a huge reserve. With 286
  // bytes and a last index of 4, want is 5 and have is 282 / 136 = 2, so two rows load and the
  // result is kTruncated.
  const size_t n = want < have ? want : have;
  rows.reserve(n);
  for (size_t k = 0; k < n; ++k)
    rows.push_back(StageInfo::Load(bytes.data() + kSceneHeaderSize + k * StageInfo::kSize));
  return have < want ? SceneFileError::kTruncated : SceneFileError::kNone;
}

std::vector<uint8_t> SerializeSceneFile(const std::vector<StageInfo>& rows) {
  std::vector<uint8_t> out(kSceneHeaderSize + rows.size() * StageInfo::kSize);
  StoreI32(out.data(), int32_t(rows.size()) - 1);
  for (size_t k = 0; k < rows.size(); ++k)
    rows[k].Store(out.data() + kSceneHeaderSize + k * StageInfo::kSize);
  return out;
}

}  // namespace formats
