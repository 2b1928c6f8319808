#include "evaluation.h"

#include <cstddef>

#include "makemove.h"

namespace quill {

namespace {

constexpr std::array<int32_t, 64> makeMirror64() {
    std::array<int32_t, 64> m{};
    for (int i = 0; i < 64; ++i) m[i] = (7 - i / 8) * 8 + i % 8;
    return m;
}

}  // namespace

constexpr std::array<int32_t, 64> mirror64 = makeMirror64();

constexpr std::array<std::array<int32_t, 64>, 12> piece_square_table = {{
    // middlegame pawn
    {
           0,    0,    0,    0,    0,    0,    0,    0,
          -1,   -7,  -11,  -35,  -13,    5,    3,   -5,
           1,    1,   -6,  -19,   -6,   -7,   -4,   10,
           1,   14,    8,    4,    5,    4,   10,    7,
           9,   30,   23,   31,   31,   23,   17,   11,
          21,   54,   72,   56,   77,   95,   71,   11,
         118,  121,  173,  168,  107,   82,  -16,   22,
           0,    0,    0,    0,    0,    0,    0,    0,
    },
    // middlegame knight
    {
         -99,  -30,  -66,  -64,  -29,  -19,  -61,  -81,
         -56,  -31,  -28,   -1,   -7,  -20,  -42,  -11,
         -38,  -16,    0,   14,    8,    3,    3,  -42,
         -14,    0,    2,    3,   19,   12,   33,   -7,
         -14,   -4,   25,   33,   10,   33,   14,   43,
         -22,   18,   60,   64,  124,  143,   55,    6,
         -34,   24,   54,   74,   60,  122,    2,   29,
         -60,    0,    0,    0,    0,    0,    0,    0,
    },
    // middlegame bishop
    {
          -7,   12,   -8,  -37,  -31,   -8,  -45,  -67,
          15,    5,   13,  -10,    1,    2,    0,   15,
           5,   12,   14,   13,   10,   -1,    3,    4,
           1,    5,   23,   32,   21,    8,   17,    4,
          -1,   16,   29,   27,   37,   27,   17,    4,
           7,   27,   20,   56,   91,  108,   53,   44,
         -24,  -23,   30,   58,   65,   61,   69,   11,
           0,    0,    0,    0,    0,    0,    0,    0,
    },
    // middlegame rook
    {
          -2,   -1,    3,    1,    2,    1,    4,   -8,
         -26,   -6,    2,   -2,    2,  -10,   -1,  -29,
         -16,    0,    3,   -3,    8,   -1,   12,    3,
          -9,   -5,    8,   14,   18,  -17,   13,  -13,
          19,   33,   46,   57,   53,   39,   53,   16,
          24,   83,   54,   75,  134,  144,   85,   75,
          46,   33,   64,   62,   91,   89,   70,  104,
          84,    0,    0,   37,  124,    0,    0,  153,
    },
    // middlegame queen
    {
           1,  -10,  -11,    3,  -15,  -51,  -83,  -13,
          -7,    3,    2,    5,   -1,  -10,   -7,   -2,
         -11,    0,   12,    2,    8,   11,    7,   -6,
          -9,    5,    7,    9,   18,   17,   26,    4,
          -6,    0,   15,   25,   32,    9,   26,   12,
         -16,   10,   13,   25,   37,   30,   15,   26,
           1,   11,   35,    0,   16,   55,   39,   57,
         -13,    6,  -42,    0,   29,    0,    0,  102,
    },
    // middlegame king
    {
           0,    0,    0,   -9,    0,   -9,   25,    0,
          -9,   -9,   -9,   -9,   -9,   -9,   -9,   -9,
          -9,   -9,   -9,   -9,   -9,   -9,   -9,   -9,
          -9,   -9,   -9,   -9,   -9,   -9,   -9,   -9,
          -9,   -9,   -9,   -9,   -9,   -9,   -9,   -9,
          -9,   -9,   -9,   -9,   -9,   -9,   -9,   -9,
          -9,   -9,   -9,   -9,   -9,   -9,   -9,   -9,
          -9,   -9,   -9,   -9,   -9,   -9,   -9,   -9,
    },
    // endgame pawn
    {
           0,    0,    0,    0,    0,    0,    0,    0,
         -17,  -17,  -17,  -17,  -17,  -17,  -17,  -17,
         -11,  -11,  -11,  -11,  -11,  -11,  -11,  -11,
          -7,   -7,   -7,   -7,   -7,   -7,   -7,   -7,
          16,   16,   16,   16,   16,   16,   16,   16,
          55,   55,   55,   55,   55,   55,   55,   55,
          82,   82,   82,   82,   82,   82,   82,   82,
           0,    0,    0,    0,    0,    0,    0,    0,
    },
    // endgame knight
    {
         -99,  -99,  -94,  -88,  -88,  -94,  -99,  -99,
         -81,  -62,  -49,  -43,  -43,  -49,  -62,  -81,
         -46,  -27,  -15,   -9,   -9,  -15,  -27,  -46,
         -22,   -3,   10,   16,   16,   10,   -3,  -22,
          -7,   12,   25,   31,   31,   25,   12,   -7,
          -2,   17,   30,   36,   36,   30,   17,   -2,
          -7,   12,   25,   31,   31,   25,   12,   -7,
         -21,   -3,   10,   16,   16,   10,   -3,  -21,
    },
    // endgame bishop
    {
         -27,  -21,  -17,  -15,  -15,  -17,  -21,  -27,
         -10,   -4,    0,    2,    2,    0,   -4,  -10,
           2,    8,   12,   14,   14,   12,    8,    2,
          11,   17,   21,   23,   23,   21,   17,   11,
          14,   20,   24,   26,   26,   24,   20,   14,
          13,   19,   23,   25,   25,   23,   19,   13,
           8,   14,   18,   20,   20,   18,   14,    8,
          -2,    4,    8,   10,   10,    8,    4,   -2,
    },
    // endgame rook
    {
         -32,  -31,  -30,  -29,  -29,  -30,  -31,  -32,
         -27,  -25,  -24,  -24,  -24,  -24,  -25,  -27,
         -15,  -13,  -12,  -12,  -12,  -12,  -13,  -15,
           1,    2,    3,    4,    4,    3,    2,    1,
          15,   17,   18,   18,   18,   18,   17,   15,
          25,   27,   28,   28,   28,   28,   27,   25,
          27,   28,   29,   30,   30,   29,   28,   27,
          16,   17,   18,   19,   19,   18,   17,   16,
    },
    // endgame queen
    {
         -61,  -55,  -52,  -50,  -50,  -52,  -55,  -61,
         -31,  -26,  -22,  -21,  -21,  -22,  -26,  -31,
          -8,   -3,    1,    3,    3,    1,   -3,   -8,
           9,   14,   17,   19,   19,   17,   14,    9,
          19,   24,   28,   30,   30,   28,   24,   19,
          23,   28,   32,   34,   34,   32,   28,   23,
          21,   26,   30,   31,   31,   30,   26,   21,
          12,   17,   21,   23,   23,   21,   17,   12,
    },
    // endgame king
    {
         -34,  -30,  -28,  -27,  -27,  -28,  -30,  -34,
         -17,  -13,  -11,  -10,  -10,  -11,  -13,  -17,
          -2,    2,    4,    5,    5,    4,    2,   -2,
          11,   15,   17,   18,   18,   17,   15,   11,
          22,   26,   28,   29,   29,   28,   26,   22,
          31,   34,   37,   38,   38,   37,   34,   31,
          38,   41,   44,   45,   45,   44,   41,   38,
          42,   46,   48,   50,   50,   48,   46,   42,
    },
}};

namespace {

constexpr std::array<std::array<TaperedScore, BOARD_SQUARES>, PIECE_CODES> makePieceSquareScore() {
    std::array<std::array<TaperedScore, BOARD_SQUARES>, PIECE_CODES> table{};
    for (int piece = W_PAWN; piece <= B_KING; ++piece) {
        const bool white = isWhite(piece);
        const int row = white ? piece - W_PAWN : piece - B_PAWN;
        for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
            if (!isPlayingSquare(sq)) continue;
            const int index = white ? sq64(sq) : mirror64[sq64(sq)];
            const int sign = white ? 1 : -1;
            table[piece][sq] = {sign * piece_square_table[row][index], sign * piece_square_table[row + 6][index]};
        }
    }
    return table;
}

// Material plus one set of piece-square sums, from the side to move's point of view.
int sideToMoveScore(const Board& board, int pieceSquare) {
    const int s = board.material[WHITE] - board.material[BLACK] + pieceSquare;
    return board.side == WHITE ? s : -s;
}

// Not clamped: promotions can push it below 0, weighting the middlegame more.
constexpr int phaseFormula(int units) { return (256 * (24 - units) + 12) / 24; }

// Ten pieces of each kind and side at most: the most units a board can hold.
constexpr int MAX_PHASE_UNITS = 2 * MAX_PIECES_PER_CODE * (1 + 1 + 2 + 4);

constexpr std::array<int32_t, MAX_PHASE_UNITS + 1> makePhases() {
    std::array<int32_t, MAX_PHASE_UNITS + 1> phases{};
    for (int units = 0; units <= MAX_PHASE_UNITS; ++units) phases[units] = phaseFormula(units);
    return phases;
}

constexpr std::array<int32_t, MAX_PHASE_UNITS + 1> phases = makePhases();

int phaseOf(int units) {
    // The table covers every board that keeps to the piece limits; the
    // formula stays out of the search's way.
    if (units >= 0 && units <= MAX_PHASE_UNITS) [[likely]]
        return phases[static_cast<std::size_t>(units)];
    return phaseFormula(units);
}

// Division truncates toward zero, so the score is exactly antisymmetric in the side to move.
int blend(int mg, int eg, int p) { return ((256 - p) * mg + p * eg) / 256; }

}  // namespace

constexpr std::array<std::array<TaperedScore, BOARD_SQUARES>, PIECE_CODES> pieceSquareScore = makePieceSquareScore();

TaperedScore pieceSquareSums(const Board& board) {
    TaperedScore sum;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const int piece = board.squares[sq];
        if (piece >= W_PAWN && piece <= B_KING) sum += pieceSquareScore[piece][sq];
    }
    return sum;
}

int mg_eval(const Board& board) { return sideToMoveScore(board, board.pieceSquare.mg()); }

int eg_eval(const Board& board) { return sideToMoveScore(board, board.pieceSquare.eg()); }

int phase(const Board& board) { return phaseOf(board.phaseUnits); }

int evaluate(const Board& board) { return blend(mg_eval(board), eg_eval(board), phase(board)); }

int evaluateAfterCapture(const Board& board, const Move& move) {
    const int piece = board.squares[move.from];
    const int victim = board.squares[move.to];
    TaperedScore sums = board.pieceSquare;
    sums -= pieceSquareScore[victim][move.to];
    sums -= pieceSquareScore[piece][move.from];
    sums += pieceSquareScore[piece][move.to];
    const int lost = isWhite(victim) ? piece_values[victim] : -piece_values[victim];
    const int material = board.material[WHITE] - board.material[BLACK] - lost;
    // From the view of the side that moves after the capture.
    const int sign = board.side == WHITE ? -1 : 1;
    return blend(sign * (material + sums.mg()), sign * (material + sums.eg()),
                 phaseOf(board.phaseUnits - piecePhaseUnits[victim]));
}

}  // namespace quill
