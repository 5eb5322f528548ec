// Little-endian loads and stores for the on-disk layouts. Records keep their
// bytes exactly as stored; every typed access goes through these.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace formats {

template <class T>
concept LeScalar = std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> ||
                   std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t> ||
                   std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                   std::is_same_v<T, float>;

template <LeScalar T>
inline T LoadLE(const uint8_t* p) {
  if constexpr (sizeof(T) == 1) {
    return static_cast<T>(p[0]);
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  } else {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                 (uint32_t(p[3]) << 24);
    return std::bit_cast<T>(v);
  }
}

template <LeScalar T>
inline void StoreLE(uint8_t* p, T value) {
  if constexpr (sizeof(T) == 1) {
    p[0] = static_cast<uint8_t>(value);
  } else if constexpr (sizeof(T) == 2) {
    auto v = std::bit_cast<uint16_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  } else {
    auto v = std::bit_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
  }
}

inline int32_t LoadI32(const uint8_t* p) { return LoadLE<int32_t>(p); }
inline uint32_t LoadU32(const uint8_t* p) { return LoadLE<uint32_t>(p); }
inline int16_t LoadI16(const uint8_t* p) { return LoadLE<int16_t>(p); }
inline float LoadF32(const uint8_t* p) { return LoadLE<float>(p); }
inline void StoreI32(uint8_t* p, int32_t v) { StoreLE<int32_t>(p, v); }
inline void StoreU32(uint8_t* p, uint32_t v) { StoreLE<uint32_t>(p, v); }
inline void StoreI16(uint8_t* p, int16_t v) { StoreLE<int16_t>(p, v); }
inline void StoreF32(uint8_t* p, float v) { StoreLE<float>(p, v); }

// A typed field at a byte offset inside a fixed-size block.
template <LeScalar T>
struct Field {
  uint32_t offset;
};

// Fixed-size byte block with bounds-checked typed access: a field that does
// not fit reads as zero and is not written, so a bad offset cannot corrupt
// the neighbouring record.
template <size_t N>
struct ByteBlock {
  static constexpr size_t kSize = N;
  uint8_t bytes[N] = {};

  uint8_t* data() { return bytes; }
  const uint8_t* data() const { return bytes; }

  template <LeScalar T>
  T Get(Field<T> f) const {
    if (f.offset > N - sizeof(T)) return T{};
    return LoadLE<T>(bytes + f.offset);
  }
  template <LeScalar T>
  void Set(Field<T> f, T v) {
    if (f.offset > N - sizeof(T)) return;
    StoreLE<T>(bytes + f.offset, v);
  }
  int32_t I32(uint32_t off) const { return Get(Field<int32_t>{off}); }
  void SetI32(uint32_t off, int32_t v) { Set(Field<int32_t>{off}, v); }
  float F32(uint32_t off) const { return Get(Field<float>{off}); }
  void SetF32(uint32_t off, float v) { Set(Field<float>{off}, v); }
  int16_t I16(uint32_t off) const { return Get(Field<int16_t>{off}); }
  void SetI16(uint32_t off, int16_t v) { Set(Field<int16_t>{off}, v); }

  void Clear() { std::memset(bytes, 0, N); }
  bool operator==(const ByteBlock&) const = default;
};

}  // namespace formats
