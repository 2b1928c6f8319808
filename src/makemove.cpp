#include "makemove.h"

#include <algorithm>
#include <cassert>

#include "attack.h"
#include "board.h"
#include "hash.h"

namespace quill {

namespace {

constexpr std::array<int32_t, BOARD_SQUARES> makeCastlePerm() {
    std::array<int32_t, BOARD_SQUARES> perm{};
    perm.fill(15);
    perm[A1] = 13;
    perm[E1] = 12;
    perm[H1] = 14;
    perm[A8] = 7;
    perm[E8] = 3;
    perm[H8] = 11;
    return perm;
}

void clearPiece(Board& board, int piece, int sq) {
    board.hashKey ^= pieceHash[piece][sq];
    board.squares[sq] = EMPTY;
    board.material[colourOf(piece)] -= piece_values[piece];
    auto& list = board.pieceList[piece];
    int& count = board.pieceCount[piece];
    for (int i = 0; i < count; ++i) {
        if (list[i] == sq) {
            list[i] = list[count - 1];
            --count;
            break;
        }
    }
}

void addPiece(Board& board, int piece, int sq) {
    board.hashKey ^= pieceHash[piece][sq];
    board.squares[sq] = piece;
    board.material[colourOf(piece)] += piece_values[piece];
    int& count = board.pieceCount[piece];
    if (count < MAX_PIECES_PER_CODE) board.pieceList[piece][count++] = sq;
}

void shiftPiece(Board& board, int piece, int from, int to) {
    board.hashKey ^= pieceHash[piece][from];
    board.squares[from] = EMPTY;
    board.hashKey ^= pieceHash[piece][to];
    board.squares[to] = piece;
    auto& list = board.pieceList[piece];
    for (int i = 0; i < board.pieceCount[piece]; ++i) {
        if (list[i] == from) {
            list[i] = to;
            break;
        }
    }
}

// Where the rook of a castling move starts and ends, by the king's target.
struct RookShift {
    int kingTo;
    int rookFrom;
    int rookTo;
};
constexpr std::array<RookShift, 4> rookShifts = {{
    {C1, A1, D1},
    {G1, H1, F1},
    {C8, A8, D8},
    {G8, H8, F8},
}};

const RookShift* rookShiftFor(int kingTo) {
    for (const RookShift& r : rookShifts)
        if (r.kingTo == kingTo) return &r;
    return nullptr;
}

void checkBoard([[maybe_unused]] const Board& board) { assert(boardIsConsistent(board)); }

}  // namespace

const std::array<int32_t, BOARD_SQUARES> castlePerm = makeCastlePerm();
const std::array<int32_t, PIECE_CODES> piece_values = {0,   100, 320, 330, 500, 900, 20000,
                                                       100, 320, 330, 500, 900, 20000};

int makeMove(Board& board, Move move) {
    assert(board.gamePly < MAX_GAME_PLY);
    const int from = move.from;
    const int to = move.to;
    const int mover = board.side;
    UndoRecord& record = board.undo[board.gamePly];

    record.hashKey = board.hashKey;

    if (move.isEnPassant) {
        const int victim = mover == WHITE ? to - 10 : to + 10;
        clearPiece(board, board.squares[victim], victim);
    } else if (move.isCastle) {
        if (const RookShift* r = rookShiftFor(to)) shiftPiece(board, board.squares[r->rookFrom], r->rookFrom, r->rookTo);
    }

    if (board.epSquare != NO_SQUARE) board.hashKey ^= pieceHash[EMPTY][board.epSquare];
    board.hashKey ^= castleHash[board.castleRights];

    record.move = move;
    record.movesSinceCapture = board.movesSinceCapture;
    record.epSquare = board.epSquare;
    record.castleRights = board.castleRights;

    board.castleRights &= castlePerm[from] & castlePerm[to];
    board.hashKey ^= castleHash[board.castleRights];

    ++board.movesSinceCapture;
    board.epSquare = NO_SQUARE;

    if (move.captured != EMPTY) {
        clearPiece(board, board.squares[to], to);
        board.movesSinceCapture = 0;
    }

    ++board.gamePly;
    ++board.ply;

    const int piece = board.squares[from];
    if (isPawn(piece) && move.isPawnStart) {
        board.epSquare = mover == WHITE ? from + 10 : from - 10;
        board.hashKey ^= pieceHash[EMPTY][board.epSquare];
    }

    shiftPiece(board, piece, from, to);

    if (move.promoted != EMPTY) {
        clearPiece(board, board.squares[to], to);
        addPiece(board, move.promoted, to);
    }

    if (isKing(board.squares[to])) board.kingSquare[mover] = to;

    board.side = mover ^ 1;
    board.hashKey ^= turnHash;

    checkBoard(board);

    if (isAttacked(board, board.kingSquare[mover], board.side)) {
        takeMove(board);
        return 0;
    }
    return 1;
}

void takeMove(Board& board) {
    assert(board.gamePly > 0);
    --board.gamePly;
    --board.ply;
    const UndoRecord& record = board.undo[board.gamePly];
    const Move& move = record.move;
    const int from = move.from;
    const int to = move.to;

    if (board.epSquare != NO_SQUARE) board.hashKey ^= pieceHash[EMPTY][board.epSquare];
    board.hashKey ^= castleHash[board.castleRights];

    board.castleRights = record.castleRights;
    board.movesSinceCapture = record.movesSinceCapture;
    board.epSquare = record.epSquare;

    if (board.epSquare != NO_SQUARE) board.hashKey ^= pieceHash[EMPTY][board.epSquare];
    board.hashKey ^= castleHash[board.castleRights];

    board.side ^= 1;
    board.hashKey ^= turnHash;

    if (move.isEnPassant) {
        if (board.side == BLACK)
            addPiece(board, W_PAWN, to + 10);
        else
            addPiece(board, B_PAWN, to - 10);
    } else if (move.isCastle) {
        if (const RookShift* r = rookShiftFor(to)) shiftPiece(board, board.squares[r->rookTo], r->rookTo, r->rookFrom);
    }

    const int piece = board.squares[to];
    shiftPiece(board, piece, to, from);
    if (isKing(piece)) board.kingSquare[board.side] = from;

    if (move.captured != EMPTY) addPiece(board, move.captured, to);

    if (move.promoted != EMPTY) {
        clearPiece(board, board.squares[from], from);
        addPiece(board, move.promoted < B_PAWN ? W_PAWN : B_PAWN, from);
    }

    checkBoard(board);
}

void trimUndoStack(Board& board) {
    const int keep = std::min(board.movesSinceCapture, MAX_GAME_PLY / 2);
    const int first = board.gamePly - keep;
    std::copy(board.undo.begin() + first, board.undo.begin() + board.gamePly, board.undo.begin());
    // A kept record may remember more moves since a capture than now lie below
    // it; taking it back must not leave the counter above gamePly.
    for (int i = 0; i < keep; ++i) board.undo[i].movesSinceCapture = std::min(board.undo[i].movesSinceCapture, i);
    board.gamePly = keep;
    board.movesSinceCapture = keep;
}

}  // namespace quill
