#include "search.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>

#include "attack.h"
#include "board.h"
#include "evaluation.h"
#include "makemove.h"
#include "move.h"
#include "movegen.h"
#include "order.h"
#include "uci.h"

namespace quill {

namespace {

constexpr int64_t CHECK_INTERVAL_MASK = 1023;

// Every 1024 nodes: the deadline, then any input waiting.
void checkPoint(SearchInfo& info) {
    if ((info.nodes & CHECK_INTERVAL_MASK) != 0) return;
    if (info.timeSet == 1 && current_timestamp() > info.stopTime) info.stopped = 1;
    readInput(info);
}

// A single earlier occurrence since the last capture is a draw.
bool isRepetition(const Board& board) {
    for (int i = board.gamePly - board.movesSinceCapture; i < board.gamePly; ++i)
        if (board.undo[i].hashKey == board.hashKey) return true;
    return false;
}

void setPV(PVLine& pv, const Move& first, const PVLine& rest) {
    pv.moves[0] = first;
    const int count = rest.count < MAX_PV - 1 ? rest.count : MAX_PV - 1;
    for (int i = 0; i < count; ++i) pv.moves[i + 1] = rest.moves[i];
    pv.count = count + 1;
}

}  // namespace

int64_t count_nps(int64_t nodes, int64_t elapsed) { return elapsed == 0 ? 0 : nodes * 1000 / elapsed; }

int alphaBeta(int alpha, int beta, int depth, Board& board, SearchInfo& info, PVLine& pv) {
    PVLine line;
    line.count = 0;

    checkPoint(info);

    if (board.movesSinceCapture > 0 && isRepetition(board)) {
        pv.count = 0;
        return 0;
    }

    ++info.nodes;

    if (depth <= 0) {
        pv.count = 0;
        return qSearch(alpha, beta, board, info);
    }

    MoveList list;
    generateMoves(board, list);
    const bool inCheck = isAttacked(board, board.kingSquare[board.side], board.side ^ 1);
    sortMoves(list);

    int legal = 0;
    for (int i = 0; i < list.count; ++i) {
        const Move move = list.moves[i];
        if (!makeMove(board, move)) continue;
        const int score = -alphaBeta(-beta, -alpha, depth - 1, board, info, line);
        takeMove(board);
        if (info.stopped == 1) return 0;
        ++legal;
        if (score > alpha) {
            if (score >= beta) return beta;
            alpha = score;
            setPV(pv, move, line);
        }
    }

    if (legal > 0) return alpha;
    pv.count = 0;
    return inCheck ? board.ply - MATE_SCORE : 0;
}

int qSearch(int alpha, int beta, Board& board, SearchInfo& info) {
    checkPoint(info);
    ++info.nodes;

    const int standPat = evaluate(board);
    if (standPat >= beta) return beta;
    if (standPat > alpha) alpha = standPat;

    // Each capture takes a piece off the board, so a line of captures ends
    // well within the undo stack's reserve.
    assert(board.gamePly < MAX_GAME_PLY - 1);

    MoveList list;
    generateCaptures(board, list);
    for (int i = 0; i < list.count; ++i) {
        const Move move = list.moves[i];
        if (!makeMove(board, move)) continue;
        const int score = -qSearch(-beta, -alpha, board, info);
        takeMove(board);
        if (info.stopped == 1) return 0;
        if (score > alpha) {
            alpha = score;
            if (score >= beta) return beta;
        }
    }
    return alpha;
}

void search(Board& board, SearchInfo& info, PVLine& pv) {
    Move best{};
    for (int depth = 1; depth <= info.depth; ++depth) {
        const int score = alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, depth, board, info, pv);
        if (info.stopped == 1) break;
        best = pv.count > 0 ? pv.moves[0] : Move{};

        const int64_t nodes = info.nodes;
        const int64_t elapsed = current_timestamp() - info.startTime;
        const int64_t nps = count_nps(nodes, elapsed);
        const int64_t time = current_timestamp() - info.startTime;
        std::printf("info depth %d score cp %d nodes %" PRId64 " nps %" PRId64 " time %" PRId64 " ", depth, score,
                    nodes, nps, time);
        printPV(pv);
        std::printf("\n");
    }
    std::fputs("bestmove ", stdout);
    printMove(best);
    std::fputs("\n", stdout);
}

}  // namespace quill
