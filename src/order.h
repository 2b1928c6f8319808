// Move-ordering scores.
#pragma once

#include "types.h"

namespace quill {

inline constexpr std::array<int32_t, PIECE_CODES> scores = {0,   100, 200, 300, 400, 500, 600,
                                                            100, 200, 300, 400, 500, 600};

// Most valuable victim, least valuable attacker: 100 x victim type + 6 - attacker type.
constexpr int mvvlva(int victim, int attacker) { return scores[victim] + scores[attacker] / -100 + 6; }

// -1 when a scores higher, 1 when lower, 0 when equal: ascending order is best first.
int compareMoves(const Move& a, const Move& b);

// Sorts best first. Stable and allocation-free, so equal scores keep the order
// of generation and every search is the same on every platform.
void sortMoves(MoveList& list);

int moveScore(const Board& board, const Move& move);

}  // namespace quill
