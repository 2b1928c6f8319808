#include "attack.h"

namespace quill {

namespace {

// What can cover the difference between two playing squares in one move,
// for every difference they can have (-77 to 77). No difference fits two
// lines, and a knight's jump or a king's step never wraps around the board
// edge onto a playing square, so those two are exact. A line step only
// suggests a line: the squares may be on opposite edges, and the walk along
// it, which the border ends, decides.
struct Reach {
    int32_t step = 0;  // the rank, file or diagonal step, or 0
    bool knight = false;
    bool king = false;
};

constexpr int MAX_DIFFERENCE = H8 - A1;

constexpr std::array<Reach, 2 * MAX_DIFFERENCE + 1> makeReaches() {
    std::array<Reach, 2 * MAX_DIFFERENCE + 1> reaches{};
    for (int step : kingDir) {
        reaches[step + MAX_DIFFERENCE].king = true;
        for (int distance = 1; distance <= 7; ++distance) reaches[step * distance + MAX_DIFFERENCE].step = step;
    }
    for (int jump : knightDir) reaches[jump + MAX_DIFFERENCE].knight = true;
    return reaches;
}

constexpr std::array<Reach, 2 * MAX_DIFFERENCE + 1> reaches = makeReaches();

constexpr bool everyLineHasItsOwnDifferences() {
    int lines = 0;
    int jumps = 0;
    for (const Reach& r : reaches) {
        lines += r.step != 0;
        jumps += r.knight;
        if (r.knight && r.step != 0) return false;
    }
    return lines == 8 * 7 && jumps == 8;
}
static_assert(everyLineHasItsOwnDifferences());

const Reach& reach(int from, int to) { return reaches[to - from + MAX_DIFFERENCE]; }

bool isOrthogonal(int step) { return step == 1 || step == -1 || step == 10 || step == -10; }

// Whether every square strictly between the two, walking by step, is empty.
bool lineIsOpen(const Board& board, int from, int to, int step) {
    int t = from + step;
    while (t != to && board.squares[t] == EMPTY) t += step;
    return t == to;
}

// Whether any piece of the given code passes the test.
template <typename Test>
bool anyPiece(const Board& board, int piece, Test&& test) {
    for (int i = 0; i < board.pieceCount[piece]; ++i)
        if (test(board.pieceList[piece][i])) return true;
    return false;
}

}  // namespace

int lineStep(int from, int to) { return reach(from, to).step; }

namespace {

// Whether the piece is a rook, bishop or queen of side attacker that moves
// along lines of this step.
bool slidesAlong(int piece, int step, int attacker) {
    const bool white = attacker == WHITE;
    if (piece == (white ? W_QUEEN : B_QUEEN)) return true;
    if (isOrthogonal(step)) return piece == (white ? W_ROOK : B_ROOK);
    return piece == (white ? W_BISHOP : B_BISHOP);
}

}  // namespace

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
    const int king = board.kingSquare[side];
    int count = 0;
    for (int step : kingDir) {
        int t = king + step;
        while (board.squares[t] == EMPTY) t += step;
        const int shield = board.squares[t];
        if (shield == OFFBOARD || colourOf(shield) != side) continue;
        const int shieldSquare = t;
        t += step;
        while (board.squares[t] == EMPTY) t += step;
        if (slidesAlong(board.squares[t], step, side ^ 1)) pinned[count++] = shieldSquare;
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
    const auto jumps = [&](int from) { return reach(from, square).knight; };
    if (anyPiece(board, white ? W_KNIGHT : B_KNIGHT, jumps)) return 1;

    const auto slides = [&](int from, bool orthogonal, bool diagonal) {
        const int step = reach(from, square).step;
        if (step == 0 || !(isOrthogonal(step) ? orthogonal : diagonal)) return false;
        return lineIsOpen(board, from, square, step);
    };
    if (anyPiece(board, white ? W_ROOK : B_ROOK, [&](int from) { return slides(from, true, false); })) return 1;
    if (anyPiece(board, white ? W_BISHOP : B_BISHOP, [&](int from) { return slides(from, false, true); })) return 1;
    if (anyPiece(board, white ? W_QUEEN : B_QUEEN, [&](int from) { return slides(from, true, true); })) return 1;

    const auto steps = [&](int from) { return reach(from, square).king; };
    return anyPiece(board, white ? W_KING : B_KING, steps) ? 1 : 0;
}

}  // namespace quill
