// Shared helpers for the unit tests: key tables, board loading, snapshots of
// the whole position state and deterministic random playouts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board.h"
#include "hash.h"
#include "makemove.h"
#include "movegen.h"
#include "position_state.h"
#include "types.h"

namespace quill::test {

// Key tables are filled once per test process, before any test loads a board.
class KeysEnvironment : public ::testing::Environment {
public:
    void SetUp() override { initZobrist(); }
};
inline ::testing::Environment* const keysEnvironment =
    ::testing::AddGlobalTestEnvironment(new KeysEnvironment);

// The standard perft suite: wide coverage of castling, en passant, promotion
// and pins.
inline const std::vector<std::string> perftFens = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Boards are about 40 KB: keep them off the stack.
inline std::unique_ptr<Board> loadBoard(std::string_view fen) {
    auto board = std::make_unique<Board>();
    parseFEN(fen, *board);
    return board;
}

// Names the fields that differ, so a failure says what was not restored.
inline std::string describeDifference(const PositionState& a, const PositionState& b) {
    std::ostringstream out;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (a.squares[sq] != b.squares[sq])
            out << "square " << sq << ": " << a.squares[sq] << " vs " << b.squares[sq] << "; ";
    for (int p = 0; p < PIECE_CODES; ++p) {
        if (a.pieceCount[p] != b.pieceCount[p])
            out << "count[" << p << "]: " << a.pieceCount[p] << " vs " << b.pieceCount[p] << "; ";
        if (a.pieceSets[p] != b.pieceSets[p]) out << "piece list " << p << " differs; ";
    }
    if (a.kingSquare != b.kingSquare) out << "king squares differ; ";
    if (a.material != b.material) out << "material differs; ";
    if (a.pieceSquare != b.pieceSquare) out << "piece-square sums differ; ";
    if (a.phaseUnits != b.phaseUnits) out << "phase units differ; ";
    if (a.side != b.side) out << "side " << a.side << " vs " << b.side << "; ";
    if (a.castleRights != b.castleRights) out << "castle " << a.castleRights << " vs " << b.castleRights << "; ";
    if (a.epSquare != b.epSquare) out << "ep " << a.epSquare << " vs " << b.epSquare << "; ";
    if (a.movesSinceCapture != b.movesSinceCapture) out << "movesSinceCapture differs; ";
    if (a.ply != b.ply) out << "ply " << a.ply << " vs " << b.ply << "; ";
    if (a.gamePly != b.gamePly) out << "gamePly " << a.gamePly << " vs " << b.gamePly << "; ";
    if (a.hashKey != b.hashKey) out << "key differs; ";
    return out.str();
}

inline std::string moveText(const Move& m) {
    if (isNullMove(m)) return "0000";
    auto square = [](int sq) {
        return std::string{static_cast<char>('a' + fileOf(sq)), static_cast<char>('1' + rankOf(sq))};
    };
    std::string text = square(m.from) + square(m.to);
    if (m.promoted != EMPTY) text += ".pnbrq"[m.promoted % 6];
    return text;
}

// The legal moves of the position, in generation order.
inline std::vector<Move> legalMoves(Board& board) {
    MoveList list;
    generateMoves(board, list);
    std::vector<Move> legal;
    for (int i = 0; i < list.count; ++i) {
        if (makeMove(board, list.moves[i])) {
            legal.push_back(list.moves[i]);
            takeMove(board);
        }
    }
    return legal;
}

// Plays up to `plies` uniformly chosen legal moves from the board's position,
// calling visit(board) on every position reached, the first included. Stops
// early at mate or stalemate. The moves stay made.
template <typename Visit>
void playout(Board& board, std::mt19937& rng, int plies, Visit&& visit) {
    visit(board);
    for (int i = 0; i < plies; ++i) {
        const std::vector<Move> legal = legalMoves(board);
        if (legal.empty()) return;
        // A plain remainder, unlike the library's distributions, picks the
        // same moves with every standard library.
        makeMove(board, legal[rng() % legal.size()]);
        visit(board);
    }
}

// Calls visit(board) on every perft position and on every position of a fixed
// pseudo-random playout from each of them.
template <typename Visit>
void forEachTestPosition(int pliesPerPlayout, Visit&& visit) {
    std::mt19937 rng(20240611);
    auto board = std::make_unique<Board>();
    for (const std::string& fen : perftFens) {
        parseFEN(fen, *board);
        playout(*board, rng, pliesPerPlayout, visit);
    }
}

}  // namespace quill::test
