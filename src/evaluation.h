// Static evaluation: material plus piece-square values, blended between
// middlegame and endgame tables by the pieces left on the board.
#pragma once

#include "types.h"

namespace quill {

// Rows 0..5: middlegame pawn..king; rows 6..11: endgame. Indexed by the
// 64-square index from the owner's side, rank 1 first.
extern const std::array<std::array<int32_t, 64>, 12> piece_square_table;
extern const std::array<int32_t, 64> mirror64;

// The piece-square values of a piece on a mailbox square, from white's point
// of view: a black piece's values are negated. Zero for EMPTY and off the board.
extern const std::array<std::array<TaperedScore, BOARD_SQUARES>, PIECE_CODES> pieceSquareScore;

// What each piece weighs in the evaluation's phase: minor pieces 1, rooks 2,
// queens 4. A board keeps their sum in phaseUnits.
inline constexpr std::array<int32_t, PIECE_CODES> piecePhaseUnits = {0, 0, 1, 1, 2, 4, 0, 0, 1, 1, 2, 4, 0};

// The board's piece-square sums recomputed from its squares. Make and
// take-back keep board.pieceSquare equal to it, so the evaluation reads the
// sums instead of walking the pieces.
TaperedScore pieceSquareSums(const Board& board);

int evaluate(const Board& board);
// What evaluate would return after the capture, without making it: for a
// capture that is neither en passant nor a promotion, by the side to move.
int evaluateAfterCapture(const Board& board, const Move& move);
int mg_eval(const Board& board);
int eg_eval(const Board& board);
int phase(const Board& board);

}  // namespace quill
