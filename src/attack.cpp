#include "attack.h"

namespace quill {

namespace {

// What can cover the difference between two playing squares in one move,
// for every difference they can have (-77 to 77). No difference fits two
// lines, and a knight's jump or a king's step never wraps around the board
// edge onto a playing square, so those two are exact. A line step only
// suggests a line: the squares may be on opposite edges, and the walk along
// it, which the border ends, decides.
enum Coverage : uint8_t { KNIGHT_JUMP = 1, KING_STEP = 2, ORTHOGONAL_LINE = 4, DIAGONAL_LINE = 8 };
constexpr int ANY_LINE = ORTHOGONAL_LINE | DIAGONAL_LINE;

struct Reach {
    int32_t step = 0;  // the rank, file or diagonal step, or 0
    uint8_t coverage = 0;
};

constexpr int MAX_DIFFERENCE = H8 - A1;

constexpr bool isOrthogonal(int step) { return step == 1 || step == -1 || step == 10 || step == -10; }

constexpr std::array<Reach, 2 * MAX_DIFFERENCE + 1> makeReaches() {
    std::array<Reach, 2 * MAX_DIFFERENCE + 1> reaches{};
    for (int step : kingDir) {
        reaches[step + MAX_DIFFERENCE].coverage |= KING_STEP;
        for (int distance = 1; distance <= 7; ++distance) {
            Reach& r = reaches[step * distance + MAX_DIFFERENCE];
            r.step = step;
            r.coverage |= isOrthogonal(step) ? ORTHOGONAL_LINE : DIAGONAL_LINE;
        }
    }
    for (int jump : knightDir) reaches[jump + MAX_DIFFERENCE].coverage |= KNIGHT_JUMP;
    return reaches;
}

constexpr std::array<Reach, 2 * MAX_DIFFERENCE + 1> reaches = makeReaches();

constexpr bool everyLineHasItsOwnDifferences() {
    int lines = 0;
    int jumps = 0;
    for (const Reach& r : reaches) {
        lines += r.step != 0;
        jumps += (r.coverage & KNIGHT_JUMP) != 0;
        if ((r.coverage & KNIGHT_JUMP) && r.step != 0) return false;
    }
    return lines == 8 * 7 && jumps == 8;
}
static_assert(everyLineHasItsOwnDifferences());

// How each piece moves, by code.
constexpr std::array<uint8_t, PIECE_CODES> coverageOf = {
    0, 0, KNIGHT_JUMP, DIAGONAL_LINE, ORTHOGONAL_LINE, ANY_LINE, KING_STEP,
       0, KNIGHT_JUMP, DIAGONAL_LINE, ORTHOGONAL_LINE, ANY_LINE, KING_STEP,
};
// The attack test walks the codes from knight to king, the pin finder from
// bishop to queen.
static_assert(W_KING == W_KNIGHT + 4 && B_KING == B_KNIGHT + 4);
static_assert(W_QUEEN == W_BISHOP + 2 && B_QUEEN == B_BISHOP + 2);

const Reach& reach(int from, int to) { return reaches[to - from + MAX_DIFFERENCE]; }

// Whether every square strictly between the two, walking by step, is empty.
bool lineIsOpen(const Board& board, int from, int to, int step) {
    int t = from + step;
    while (t != to && board.squares[t] == EMPTY) t += step;
    return t == to;
}

// Whether the piece is a rook, bishop or queen of side attacker that moves
// along lines of this step.
bool slidesAlong(int piece, int step, int attacker) {
    const bool white = attacker == WHITE;
    if (piece == (white ? W_QUEEN : B_QUEEN)) return true;
    if (isOrthogonal(step)) return piece == (white ? W_ROOK : B_ROOK);
    return piece == (white ? W_BISHOP : B_BISHOP);
}

}  // namespace

int lineStep(int from, int to) { return reach(from, to).step; }

bool opensLineToKing(const Board& board, int king, int from, int to, int attacker) {
    const int step = lineStep(king, from);
    if (step == 0) return false;
    // Walk out from the king as if the piece had moved: from is empty, to is not.
    int t = king + step;
    while (t != to && (t == from || board.squares[t] == EMPTY)) t += step;
    if (t == to) return false;
    return slidesAlong(board.squares[t], step, attacker);
}

int pinnedPieces(const Board& board, int side, std::array<int32_t, 8>& pinned) {
    const auto& sq = board.squares;
    const int king = board.kingSquare[side];
    int count = 0;
    // Only an enemy slider on a line with the king can pin, and most are not:
    // the line is walked for those that are. Each line through the king holds
    // at most one pin, so there are at most eight.
    const int bishop = side == WHITE ? B_BISHOP : W_BISHOP;
    for (int piece = bishop; piece <= bishop + 2; ++piece) {
        for (int i = 0; i < board.pieceCount[piece]; ++i) {
            const int slider = board.pieceList[piece][i];
            const Reach& r = reach(king, slider);
            if ((r.coverage & coverageOf[piece] & ANY_LINE) == 0) continue;
            int t = king + r.step;
            while (sq[t] == EMPTY) t += r.step;
            if (t == slider || sq[t] == OFFBOARD || colourOf(sq[t]) != side) continue;
            const int shield = t;
            t += r.step;
            while (sq[t] == EMPTY) t += r.step;
            if (t == slider) pinned[count++] = shield;
        }
    }
    return count;
}

int isAttacked(const Board& board, int square, int side) {
    const auto& sq = board.squares;
    const bool white = side == WHITE;

    if (white) {
        if (sq[square - 11] == W_PAWN || sq[square - 9] == W_PAWN) return 1;
    } else {
        if (sq[square + 11] == B_PAWN || sq[square + 9] == B_PAWN) return 1;
    }

    // The other pieces are few: each one is asked whether it reaches the
    // square, instead of looking out from the square in every direction.
    const int knight = white ? W_KNIGHT : B_KNIGHT;
    for (int piece = knight; piece <= knight + 4; ++piece) {
        for (int i = 0; i < board.pieceCount[piece]; ++i) {
            const int from = board.pieceList[piece][i];
            const Reach& r = reach(from, square);
            const int covered = r.coverage & coverageOf[piece];
            if (covered == 0) continue;
            if ((covered & ANY_LINE) == 0 || lineIsOpen(board, from, square, r.step)) return 1;
        }
    }
    return 0;
}

}  // namespace quill
