// Position keys and the transposition table.
#pragma once

#include "types.h"

namespace quill {

extern std::array<std::array<uint64_t, BOARD_SQUARES>, PIECE_CODES> pieceHash;
extern uint64_t turnHash;
extern std::array<uint64_t, 16> castleHash;

// Fills the key tables. The sequence is fixed, so keys are the same on every
// run, platform and compiler.
void initZobrist();
uint64_t generateHash(const Board& board);

inline constexpr int32_t TTSize = 2 * 1024 * 1024;

// Replaces any slot array by a new one that is already cleared.
void initTTable(TTable& table);
void clearTTable(TTable& table);
void freeTTable(TTable& table);
void storeTT(Board& board, const Move& move);
int probeTT(const Board& board, Move& move);

}  // namespace quill
