// Loads arbitrary bytes as FEN text, then walks the move tree a few plies
// deep, checking after every make and take-back that the incremental state
// matches a full recomputation and that take-back restores everything.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "attack.h"
#include "board.h"
#include "hash.h"
#include "makemove.h"
#include "move.h"
#include "movegen.h"
#include "position_state.h"
#include "types.h"

using namespace quill;
using test::PositionState;
using test::snapshot;

// A violated property aborts, so libFuzzer reports it with the input.
#define FUZZ_CHECK(cond)                                                                    \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

namespace {

// Plies walked below the loaded position, and a bound on the makes per input
// so that positions with dozens of queens stay quick.
constexpr int WALK_DEPTH = 3;
constexpr int MAKE_BUDGET = 600;

bool ownPiece(int piece, int side) {
    return piece >= W_PAWN && piece <= B_KING && colourOf(piece) == side;
}

// Properties of a freshly loaded board, whatever the text was.
void checkLoaded(const Board& b) {
    FUZZ_CHECK(boardIsConsistent(b));
    for (int p = 0; p < PIECE_CODES; ++p) FUZZ_CHECK(b.pieceCount[p] >= 0 && b.pieceCount[p] <= MAX_PIECES_PER_CODE);
    FUZZ_CHECK(b.ply == 0 && b.gamePly == 0 && b.movesSinceCapture == 0);

    // An en-passant square only where the opponent can just have double-stepped.
    if (b.epSquare != NO_SQUARE) {
        const int ep = b.epSquare;
        FUZZ_CHECK(isPlayingSquare(ep));
        FUZZ_CHECK(b.squares[ep] == EMPTY);
        if (b.side == WHITE) {
            FUZZ_CHECK(rankOf(ep) == 5 && b.squares[ep - 10] == B_PAWN && b.squares[ep + 10] == EMPTY);
        } else {
            FUZZ_CHECK(rankOf(ep) == 2 && b.squares[ep + 10] == W_PAWN && b.squares[ep - 10] == EMPTY);
        }
    }

    // A castle right only with its king and rook at home.
    const auto& sq = b.squares;
    if (b.castleRights & CASTLE_WK) FUZZ_CHECK(sq[E1] == W_KING && sq[H1] == W_ROOK);
    if (b.castleRights & CASTLE_WQ) FUZZ_CHECK(sq[E1] == W_KING && sq[A1] == W_ROOK);
    if (b.castleRights & CASTLE_BK) FUZZ_CHECK(sq[E8] == B_KING && sq[H8] == B_ROOK);
    if (b.castleRights & CASTLE_BQ) FUZZ_CHECK(sq[E8] == B_KING && sq[A8] == B_ROOK);
}

bool isCapture(const Move& m) { return m.captured != EMPTY || m.isEnPassant; }

bool sameMove(const Move& a, const Move& b) {
    return a.from == b.from && a.to == b.to && a.captured == b.captured && a.promoted == b.promoted &&
           a.isEnPassant == b.isEnPassant && a.isPawnStart == b.isPawnStart && a.isCastle == b.isCastle &&
           a.score == b.score;
}

// Every generated move must describe the board it came from.
void checkGenerated(const Board& b, const MoveList& moves) {
    FUZZ_CHECK(moves.count >= 0 && moves.count <= MAX_MOVES);
    const int us = b.side;
    for (int i = 0; i < moves.count; ++i) {
        const Move& m = moves.moves[i];
        FUZZ_CHECK(isPlayingSquare(m.from) && isPlayingSquare(m.to) && m.from != m.to);
        const int piece = b.squares[m.from];
        FUZZ_CHECK(ownPiece(piece, us));
        if (m.isEnPassant) {
            FUZZ_CHECK(isPawn(piece) && m.to == b.epSquare && b.squares[m.to] == EMPTY && m.captured == EMPTY);
        } else {
            FUZZ_CHECK(m.captured == b.squares[m.to]);
            FUZZ_CHECK(m.captured == EMPTY || ownPiece(m.captured, us ^ 1));
        }
        if (m.promoted != EMPTY) {
            FUZZ_CHECK(isPawn(piece) && ownPiece(m.promoted, us) && !isPawn(m.promoted) && !isKing(m.promoted));
            FUZZ_CHECK(rankOf(m.to) == (us == WHITE ? 7 : 0));
        } else if (isPawn(piece)) {
            FUZZ_CHECK(rankOf(m.to) != (us == WHITE ? 7 : 0));
        }
        if (m.isCastle) {
            FUZZ_CHECK(isKing(piece) && m.from == (us == WHITE ? E1 : E8));
            FUZZ_CHECK(m.to == m.from + 2 || m.to == m.from - 2);
        }
        if (m.isPawnStart) FUZZ_CHECK(isPawn(piece) && (m.to - m.from == 20 || m.from - m.to == 20));
    }
}

// The capture generator must list exactly the captures of the full
// generator, in the same order. A full list (256 moves) may have dropped
// some at its end, so then only a prefix can be compared.
void checkCaptures(const MoveList& moves, const MoveList& captures) {
    int n = 0;
    for (int i = 0; i < moves.count; ++i) {
        if (!isCapture(moves.moves[i])) continue;
        FUZZ_CHECK(n < captures.count && sameMove(moves.moves[i], captures.moves[n]));
        ++n;
    }
    if (moves.count < MAX_MOVES) FUZZ_CHECK(n == captures.count);
    for (int i = 0; i < captures.count; ++i) FUZZ_CHECK(isCapture(captures.moves[i]));
}

// Coordinate notation written independently of the engine's printer.
std::string moveText(const Move& m) {
    std::string text;
    text += static_cast<char>('a' + fileOf(m.from));
    text += static_cast<char>('1' + rankOf(m.from));
    text += static_cast<char>('a' + fileOf(m.to));
    text += static_cast<char>('1' + rankOf(m.to));
    if (m.promoted != EMPTY) text += "nbrq"[(m.promoted - W_KNIGHT) % 6];
    return text;
}

// Every generated move, written as a GUI would write it, must parse back to
// itself: the position command relies on it.
void checkNotation(const Board& b, const MoveList& moves) {
    for (int i = 0; i < moves.count; ++i) {
        const Move& m = moves.moves[i];
        Move parsed{};
        FUZZ_CHECK(parseMove(b, moveText(m), parsed) == 1);
        parsed.score = m.score;
        FUZZ_CHECK(sameMove(parsed, m));
    }
}

int budget = 0;

void walk(Board& b, int depth) {
    MoveList moves;
    MoveList captures;
    generateMoves(b, moves);
    generateCaptures(b, captures);
    checkGenerated(b, moves);
    checkCaptures(moves, captures);
    if (depth == 0) return;

    const int mover = b.side;
    for (int i = 0; i < moves.count; ++i) {
        if (--budget < 0) return;
        const PositionState before = snapshot(b);
        if (makeMove(b, moves.moves[i])) {
            FUZZ_CHECK(boardIsConsistent(b));
            FUZZ_CHECK(b.side == (mover ^ 1) && b.gamePly == before.gamePly + 1 && b.ply == before.ply + 1);
            FUZZ_CHECK(!isAttacked(b, b.kingSquare[mover], b.side));
            // A move that takes a king (possible only from an illegal setup)
            // leaves a side without one: nothing can be made from there.
            if (hasOneKingEach(b)) walk(b, depth - 1);
            takeMove(b);
        }
        // The snapshot covers all that the consistency check recomputes.
        FUZZ_CHECK(snapshot(b) == before);
    }
}

Board board;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The loader reports bad text on stdout; the fuzzer's own output is on stderr.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    initZobrist();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view fen(reinterpret_cast<const char*>(data), size);
    parseFEN(fen, board);
    checkLoaded(board);
    if (!hasOneKingEach(board)) return 0;
    budget = MAKE_BUDGET;
    const PositionState loaded = snapshot(board);
    MoveList moves;
    generateMoves(board, moves);
    checkNotation(board, moves);
    walk(board, WALK_DEPTH);
    FUZZ_CHECK(snapshot(board) == loaded);
    return 0;
}
