#pragma once
// Tables of routines filled once by InitEngine. A slot whose routine does
// not exist holds nullptr and callers skip it (nothing is drawn or run).

#include <array>
#include <cstdint>

using EventRoutine = void (*)(int32_t id);
// Map draw routine: (event ID, chip offset X, Y, first column, first row, l, t, r, b).
using MapDrawRoutine = void (*)(int32_t id, int32_t chipOffX, int32_t chipOffY, int32_t firstCol, int32_t firstRow,
                                int32_t l, int32_t t, int32_t r, int32_t b);

inline constexpr int32_t kEventKindSlots = 17;
inline constexpr int32_t kCharActionSlots = 12;
inline constexpr int32_t kCharDrawSlots = 49;
inline constexpr int32_t kMapDrawSlots = 10;
inline constexpr int32_t kParticleMoveSlots = 14;
inline constexpr int32_t kParticleDrawSlots = 30;

inline std::array<EventRoutine, kEventKindSlots> EventKindFunc{};
inline std::array<EventRoutine, kCharActionSlots> CharActionFunc{};
inline std::array<EventRoutine, kCharDrawSlots> CharDrawFunc{};
inline std::array<MapDrawRoutine, kMapDrawSlots> MapDrawFunc{};
