// Whether a side attacks a square.
#pragma once

#include "types.h"

namespace quill {

inline constexpr std::array<int32_t, 8> knightDir = {-8, -19, -21, -12, 8, 19, 21, 12};
inline constexpr std::array<int32_t, 4> rookDir = {-1, -10, 1, 10};
inline constexpr std::array<int32_t, 4> bishopDir = {-9, -11, 11, 9};
inline constexpr std::array<int32_t, 8> kingDir = {-1, -10, 1, 10, -9, -11, 11, 9};

// square must be a playing square; the piece standing on it does not count.
// The piece lists must match the squares: they say where the attackers are.
int isAttacked(const Board& board, int square, int side);

// The step that leads from one square toward another if they could share a
// rank, file or diagonal, else 0. Only their difference is looked at, so a
// line that the step suggests must still be walked square by square.
int lineStep(int from, int to);

// Whether moving the piece on `from` to `to` lets a rook, bishop or queen of
// side `attacker` reach `king` along the line through `from`: the one way a
// move other than the king's own can expose its king, when the king is not
// in check already. It gives the same answer before the move as after it.
bool opensLineToKing(const Board& board, int king, int from, int to, int attacker);

// The pieces of `side` that stand alone between its king and a rook, bishop
// or queen of the other side on a line through the king: out of check, the
// only pieces whose moves (en passant aside) can expose the king. Writes
// their squares to pinned and returns how many there are.
int pinnedPieces(const Board& board, int side, std::array<int32_t, 8>& pinned);

}  // namespace quill
