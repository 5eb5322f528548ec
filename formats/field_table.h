// Records stored as their fields one after another, little endian and
// without gaps. A record's field table names each member once, in stored
// order; the reader and the writer are both made from it, and the table's
// size is checked against the record's stored size.
//
//   using Fields = FieldTable<&MapHeader::width, &MapHeader::height, ...>;
//   static_assert(Fields::kSize == MapHeader::kSize);
//   MapHeader h = Fields::Load(p);  Fields::Store(h, p);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "formats/le.h"

namespace formats {

namespace field_detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Record = C;
  using Type = T;
};

template <auto M>
using MemberType = typename MemberOf<decltype(M)>::Type;
template <auto M>
using RecordOf = typename MemberOf<decltype(M)>::Record;

template <auto First, auto...>
inline constexpr auto kFirst = First;

// Raw bytes kept as stored: a byte array, or a byte block (ByteBlock and
// the blocks built on it) with no bytes beside its own.
template <class T>
concept RawBytes = (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, uint8_t>) ||
                   (std::is_trivially_copyable_v<T> && requires { T::kSize; } && sizeof(T) == T::kSize);

// A field is a little-endian scalar or raw bytes.
template <class T>
inline constexpr bool kStorable = LeScalar<T> || RawBytes<T>;

template <class T>
void LoadField(const uint8_t* p, T& v) {
  if constexpr (RawBytes<T>) std::memcpy(&v, p, sizeof(T));
  else v = LoadLE<T>(p);
}

template <class T>
void StoreField(uint8_t* p, const T& v) {
  if constexpr (RawBytes<T>) std::memcpy(p, &v, sizeof(T));
  else StoreLE<T>(p, v);
}

}  // namespace field_detail

template <auto... Members>
struct FieldTable {
  static_assert(sizeof...(Members) > 0, "a record has at least one field");
  using Record = field_detail::RecordOf<field_detail::kFirst<Members...>>;
  static_assert((std::is_same_v<Record, field_detail::RecordOf<Members>> && ...),
                "every field belongs to the same record");
  static_assert((field_detail::kStorable<field_detail::MemberType<Members>> && ...),
                "fields are little-endian scalars or raw bytes");

  // Bytes of the stored form.
  static constexpr size_t kSize = (sizeof(field_detail::MemberType<Members>) + ...);

  static Record Load(const uint8_t* p) {
    Record r{};
    size_t at = 0;
    ((field_detail::LoadField(p + at, r.*Members), at += sizeof(field_detail::MemberType<Members>)), ...);
    return r;
  }

  static void Store(const Record& r, uint8_t* p) {
    size_t at = 0;
    ((field_detail::StoreField(p + at, r.*Members), at += sizeof(field_detail::MemberType<Members>)), ...);
  }
};

}  // namespace formats
