#include "attack.h"

namespace quill {

namespace {

bool slidingAttack(const Board& board, int square, int step, int ownSlider, int ownQueen) {
    int t = square + step;
    while (board.squares[t] == EMPTY) t += step;
    const int piece = board.squares[t];
    return piece == ownSlider || piece == ownQueen;
}

// Steps by square difference, for the differences two playing squares can
// have (-77 to 77). No difference fits two of the directions.
constexpr int MAX_DIFFERENCE = H8 - A1;

constexpr std::array<int32_t, 2 * MAX_DIFFERENCE + 1> makeLineSteps() {
    std::array<int32_t, 2 * MAX_DIFFERENCE + 1> steps{};
    for (int step : kingDir)
        for (int distance = 1; distance <= 7; ++distance) steps[step * distance + MAX_DIFFERENCE] = step;
    return steps;
}

constexpr std::array<int32_t, 2 * MAX_DIFFERENCE + 1> lineSteps = makeLineSteps();

constexpr bool everyLineHasItsOwnDifferences() {
    int filled = 0;
    for (int step : lineSteps) filled += step != 0;
    return filled == 8 * 7;
}
static_assert(everyLineHasItsOwnDifferences());

bool isOrthogonal(int step) { return step == 1 || step == -1 || step == 10 || step == -10; }

}  // namespace

int lineStep(int from, int to) { return lineSteps[to - from + MAX_DIFFERENCE]; }

bool opensLineToKing(const Board& board, int king, int from, int to, int attacker) {
    const int step = lineStep(king, from);
    if (step == 0) return false;
    // Walk out from the king as if the piece had moved: from is empty, to is not.
    int t = king + step;
    while (t != to && (t == from || board.squares[t] == EMPTY)) t += step;
    if (t == to) return false;
    const int piece = board.squares[t];
    const bool white = attacker == WHITE;
    if (piece == (white ? W_QUEEN : B_QUEEN)) return true;
    if (isOrthogonal(step)) return piece == (white ? W_ROOK : B_ROOK);
    return piece == (white ? W_BISHOP : B_BISHOP);
}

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
