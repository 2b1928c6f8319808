// The whole position state that make and take-back must restore, shared by
// the unit tests and the fuzz targets (so it needs no test framework).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "types.h"

namespace quill::test {

// Everything make and take-back must restore. Piece lists are kept as sets
// because a capture legitimately reorders its list on the way back.
struct PositionState {
    std::array<int32_t, BOARD_SQUARES> squares{};
    std::array<int32_t, PIECE_CODES> pieceCount{};
    std::array<std::array<int32_t, MAX_PIECES_PER_CODE>, PIECE_CODES> pieceSets{};
    std::array<int32_t, 2> kingSquare{};
    std::array<int32_t, 2> material{};
    TaperedScore pieceSquare{};
    int32_t phaseUnits = 0;
    int32_t side = 0;
    int32_t castleRights = 0;
    int32_t epSquare = 0;
    int32_t movesSinceCapture = 0;
    int32_t ply = 0;
    int32_t gamePly = 0;
    uint64_t hashKey = 0;

    bool operator==(const PositionState&) const = default;
};

inline PositionState snapshot(const Board& board) {
    PositionState s;
    s.squares = board.squares;
    s.pieceCount = board.pieceCount;
    for (int p = 0; p < PIECE_CODES; ++p) {
        const int n = std::clamp(board.pieceCount[p], 0, MAX_PIECES_PER_CODE);
        s.pieceSets[p].fill(-1);
        std::copy_n(board.pieceList[p].begin(), n, s.pieceSets[p].begin());
        std::sort(s.pieceSets[p].begin(), s.pieceSets[p].begin() + n);
    }
    s.kingSquare = board.kingSquare;
    s.material = board.material;
    s.pieceSquare = board.pieceSquare;
    s.phaseUnits = board.phaseUnits;
    s.side = board.side;
    s.castleRights = board.castleRights;
    s.epSquare = board.epSquare;
    s.movesSinceCapture = board.movesSinceCapture;
    s.ply = board.ply;
    s.gamePly = board.gamePly;
    s.hashKey = board.hashKey;
    return s;
}

}  // namespace quill::test
