#include "order.h"

namespace quill {

int compareMoves(const Move& a, const Move& b) {
    if (a.score > b.score) return -1;
    if (a.score < b.score) return 1;
    return 0;
}

void sortMoves(MoveList& list) {
    for (int i = 1; i < list.count; ++i) {
        const Move move = list.moves[i];
        int j = i;
        for (; j > 0 && compareMoves(move, list.moves[j - 1]) < 0; --j) list.moves[j] = list.moves[j - 1];
        list.moves[j] = move;
    }
}

int moveScore(const Board& board, const Move& move) {
    const int mover = board.squares[move.from];
    const int base = mvvlva(move.captured, mover);
    if (move.captured != EMPTY) return base + 1000000;
    // Killer slots exist only for the plies of the full-width search.
    if (board.ply >= 0 && board.ply < MAX_DEPTH) {
        if (sameSquares(move, board.killers[0][board.ply])) return 900000;
        if (sameSquares(move, board.killers[1][board.ply])) return 800000;
    }
    return base + board.historyScore[mover][move.to];
}

}  // namespace quill
