// GCC 12 reports -Wrestrict inside libstdc++'s std::string, in memcpy calls
// it proves cannot overlap, once a string built from a literal and another
// string (or assigned a literal) is inlined at -O2 and above: GCC bug 105329,
// fixed in GCC 13. A function where it fires is bracketed with these two, so
// the false report goes and a real overlap anywhere else is still reported.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define VELK_GCC12_STRING_WARNING_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define VELK_GCC12_STRING_WARNING_ON _Pragma("GCC diagnostic pop")
#else
#define VELK_GCC12_STRING_WARNING_OFF
#define VELK_GCC12_STRING_WARNING_ON
#endif
