#include "attack.h"

namespace quill {

namespace {

bool slidingAttack(const Board& board, int square, int step, int ownSlider, int ownQueen) {
    int t = square + step;
    while (board.squares[t] == EMPTY) t += step;
    const int piece = board.squares[t];
    return piece == ownSlider || piece == ownQueen;
}

}  // namespace

int isAttacked(const Board& board, int square, int side) {
    const auto& sq = board.squares;
    const bool white = side == WHITE;

    if (white) {
        if (sq[square - 11] == W_PAWN || sq[square - 9] == W_PAWN) return 1;
    } else {
        if (sq[square + 11] == B_PAWN || sq[square + 9] == B_PAWN) return 1;
    }

    const int knight = white ? W_KNIGHT : B_KNIGHT;
    for (int d : knightDir)
        if (sq[square + d] == knight) return 1;

    const int queen = white ? W_QUEEN : B_QUEEN;
    const int rook = white ? W_ROOK : B_ROOK;
    for (int d : rookDir)
        if (slidingAttack(board, square, d, rook, queen)) return 1;

    const int bishop = white ? W_BISHOP : B_BISHOP;
    for (int d : bishopDir)
        if (slidingAttack(board, square, d, bishop, queen)) return 1;

    const int king = white ? W_KING : B_KING;
    for (int d : kingDir)
        if (sq[square + d] == king) return 1;

    return 0;
}

}  // namespace quill
