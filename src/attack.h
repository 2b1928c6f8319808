// Whether a side attacks a square.
#pragma once

#include "types.h"

namespace quill {

inline constexpr std::array<int32_t, 8> knightDir = {-8, -19, -21, -12, 8, 19, 21, 12};
inline constexpr std::array<int32_t, 4> rookDir = {-1, -10, 1, 10};
inline constexpr std::array<int32_t, 4> bishopDir = {-9, -11, 11, 9};
inline constexpr std::array<int32_t, 8> kingDir = {-1, -10, 1, 10, -9, -11, 11, 9};

// square must be a playing square; the piece standing on it does not count.
int isAttacked(const Board& board, int square, int side);

}  // namespace quill
