// Pseudo-legal move generation. Order of generation is part of the engine's
// behaviour: pawns, castling, sliders, then knights and king, each in piece-list
// order.
#pragma once

#include "makemove.h"
#include "types.h"

namespace quill {

inline constexpr std::array<std::array<int32_t, 8>, PIECE_CODES> pieceDirs = {{
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {-8, -19, -21, -12, 8, 19, 21, 12},
    {-9, -11, 11, 9, 0, 0, 0, 0},
    {-1, -10, 1, 10, 0, 0, 0, 0},
    {-1, -10, 1, 10, -9, -11, 11, 9},
    {-1, -10, 1, 10, -9, -11, 11, 9},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {-8, -19, -21, -12, 8, 19, 21, 12},
    {-9, -11, 11, 9, 0, 0, 0, 0},
    {-1, -10, 1, 10, 0, 0, 0, 0},
    {-1, -10, 1, 10, -9, -11, 11, 9},
    {-1, -10, 1, 10, -9, -11, 11, 9},
}};
inline constexpr std::array<int32_t, PIECE_CODES> numDirs = {0, 0, 8, 4, 4, 8, 8, 0, 8, 4, 4, 8, 8};
inline constexpr std::array<int32_t, 8> sliderPieces = {W_BISHOP, W_ROOK, W_QUEEN, 0,
                                                        B_BISHOP, B_ROOK, B_QUEEN, 0};
inline constexpr std::array<int32_t, 6> nonSliderPieces = {W_KNIGHT, W_KING, 0, B_KNIGHT, B_KING, 0};

void generateMoves(const Board& board, MoveList& list);
void generateCaptures(const Board& board, MoveList& list);

// How many of generateMoves' moves makeMove would keep, counted from the bit
// sets without writing a list: a piece's targets are counted together, and
// only king moves and en passant are tested one by one. safety is
// kingSafety(board).
uint64_t countLegalMoves(const Board& board, const KingSafety& safety);

// Both append to the list; a full list takes no more moves, so it never
// overflows whatever the position.
void addMove(const Board& board, MoveList& list, int from, int to, int captured, int promoted,
             int isEnPassant, int isPawnStart, int isCastle);
void addPawnMove(const Board& board, MoveList& list, int from, int to, int captured, int isEnPassant,
                 int isPawnStart, int isCastle);

}  // namespace quill
