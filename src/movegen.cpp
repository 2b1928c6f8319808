#include "movegen.h"

#include "attack.h"
#include "order.h"

namespace quill {

namespace {

// Whose piece a square holds, looked up so that the test costs no branch:
// the end of a ray or a jump's target is different every time.
constexpr int NO_SIDE = 2;

constexpr std::array<int8_t, OFFBOARD + 1> makeOwners() {
    std::array<int8_t, OFFBOARD + 1> owners{};
    owners.fill(NO_SIDE);
    for (int piece = W_PAWN; piece <= B_KING; ++piece) owners[piece] = static_cast<int8_t>(colourOf(piece));
    return owners;
}

constexpr std::array<int8_t, OFFBOARD + 1> owners = makeOwners();

bool isEnemy(int piece, int side) { return owners[piece] == (side ^ 1); }

// mvvlva of every victim and mover, so that scoring a move is one lookup.
constexpr std::array<std::array<int32_t, PIECE_CODES>, PIECE_CODES> makeMoveScores() {
    std::array<std::array<int32_t, PIECE_CODES>, PIECE_CODES> table{};
    for (int victim = 0; victim < PIECE_CODES; ++victim)
        for (int mover = 0; mover < PIECE_CODES; ++mover) table[victim][mover] = mvvlva(victim, mover);
    return table;
}

constexpr std::array<std::array<int32_t, PIECE_CODES>, PIECE_CODES> moveScores = makeMoveScores();

// addMove for a caller that knows the moving piece.
void pushMove(MoveList& list, int mover, int from, int to, int captured, int promoted = EMPTY, int isEnPassant = 0,
              int isPawnStart = 0, int isCastle = 0) {
    if (list.count >= MAX_MOVES) return;
    Move& m = list.moves[list.count++];
    m.from = static_cast<uint8_t>(from);
    m.to = static_cast<uint8_t>(to);
    m.captured = static_cast<uint8_t>(captured);
    m.promoted = static_cast<uint8_t>(promoted);
    m.isEnPassant = static_cast<uint8_t>(isEnPassant);
    m.isPawnStart = static_cast<uint8_t>(isPawnStart);
    m.isCastle = static_cast<uint8_t>(isCastle);
    m.score = moveScores[captured][mover];
}

// addPawnMove for a caller that knows the pawn and whether it promotes.
void pushPawnMove(const Board& board, MoveList& list, int pawn, bool promotes, int from, int to, int captured,
                  int isEnPassant = 0, int isPawnStart = 0, int isCastle = 0) {
    if (!promotes) {
        pushMove(list, pawn, from, to, captured, EMPTY, isEnPassant, isPawnStart, isCastle);
        return;
    }
    const int queen = pawn == W_PAWN ? W_QUEEN : B_QUEEN;
    for (int promoted : {queen, queen - 1, queen - 2, queen - 3}) {
        // Only a malformed setup can hold ten pieces of a kind; one more
        // would not fit in its piece list.
        if (board.pieceCount[promoted] >= MAX_PIECES_PER_CODE) continue;
        pushMove(list, pawn, from, to, captured, promoted, isEnPassant, isPawnStart, isCastle);
    }
}

bool isBeforeLastRank(int pawn, int sq) {
    return (pawn == W_PAWN && rankOf(sq) == 6) || (pawn == B_PAWN && rankOf(sq) == 1);
}

// Pushes, captures and en passant of every pawn of the side to move.
template <bool capturesOnly>
void generatePawnMoves(const Board& board, MoveList& list) {
    const int side = board.side;
    const int pawn = side == WHITE ? W_PAWN : B_PAWN;
    const int forward = side == WHITE ? 10 : -10;
    // White captures toward the a-file first, black toward the h-file first.
    const int captureDirs[2] = {side == WHITE ? 9 : -9, side == WHITE ? 11 : -11};
    const int startRank = side == WHITE ? 1 : 6;
    const auto& sq = board.squares;

    for (int i = 0; i < board.pieceCount[pawn]; ++i) {
        const int s = board.pieceList[pawn][i];
        const bool promotes = isBeforeLastRank(pawn, s);
        if (!capturesOnly && sq[s + forward] == EMPTY) {
            pushPawnMove(board, list, pawn, promotes, s, s + forward, EMPTY);
            if (rankOf(s) == startRank && sq[s + 2 * forward] == EMPTY)
                pushMove(list, pawn, s, s + 2 * forward, EMPTY, EMPTY, 0, 1);
        }
        for (int d : captureDirs)
            if (isEnemy(sq[s + d], side)) pushPawnMove(board, list, pawn, promotes, s, s + d, sq[s + d]);
        if (board.epSquare != NO_SQUARE)
            for (int d : captureDirs)
                if (s + d == board.epSquare) pushMove(list, pawn, s, s + d, EMPTY, EMPTY, 1);
    }
}

struct CastleRule {
    int bit;
    int side;
    std::array<int, 3> mustBeEmpty;  // 0 ends the list
    int passes;                      // must not be attacked, nor may the king's square
    int from;
    int to;
};

// King side before queen side.
constexpr std::array<CastleRule, 4> castleRules = {{
    {CASTLE_WK, WHITE, {F1, G1, 0}, F1, E1, G1},
    {CASTLE_WQ, WHITE, {D1, C1, B1}, D1, E1, C1},
    {CASTLE_BK, BLACK, {F8, G8, 0}, F8, E8, G8},
    {CASTLE_BQ, BLACK, {D8, C8, B8}, D8, E8, C8},
}};

void generateCastling(const Board& board, MoveList& list) {
    const int enemy = board.side ^ 1;
    // Both castlings ask whether the king's square is attacked: ask once.
    int kingAttacked = -1;
    for (const CastleRule& rule : castleRules) {
        if (rule.side != board.side || !(board.castleRights & rule.bit)) continue;
        bool allowed = true;
        for (int sq : rule.mustBeEmpty)
            if (sq != 0 && board.squares[sq] != EMPTY) allowed = false;
        if (!allowed) continue;
        if (kingAttacked < 0) kingAttacked = isAttacked(board, rule.from, enemy);
        if (!kingAttacked && !isAttacked(board, rule.passes, enemy))
            pushMove(list, board.squares[rule.from], rule.from, rule.to, EMPTY, EMPTY, 0, 0, 1);
    }
}

// The direction counts are compile-time constants below, so that each
// piece's rays and jumps are laid out one after another instead of counted
// off in a loop whose end the processor keeps mispredicting.
static_assert(numDirs[W_BISHOP] == 4 && numDirs[B_BISHOP] == 4 && numDirs[W_ROOK] == 4 && numDirs[B_ROOK] == 4);
static_assert(numDirs[W_QUEEN] == 8 && numDirs[B_QUEEN] == 8);
static_assert(numDirs[W_KNIGHT] == 8 && numDirs[B_KNIGHT] == 8 && numDirs[W_KING] == 8 && numDirs[B_KING] == 8);

template <bool capturesOnly, int Directions>
void addSliderMoves(const Board& board, MoveList& list, int piece) {
    const auto& dirs = pieceDirs[piece];
    for (int i = 0; i < board.pieceCount[piece]; ++i) {
        const int s = board.pieceList[piece][i];
        for (int d = 0; d < Directions; ++d) {
            const int step = dirs[d];
            int t = s + step;
            for (; board.squares[t] == EMPTY; t += step)
                if (!capturesOnly) pushMove(list, piece, s, t, EMPTY);
            if (isEnemy(board.squares[t], board.side)) pushMove(list, piece, s, t, board.squares[t]);
        }
    }
}

template <bool capturesOnly>
void generateSliderMoves(const Board& board, MoveList& list) {
    // The side's part of sliderPieces: bishop, rook, queen.
    const int first = board.side * 4;
    addSliderMoves<capturesOnly, 4>(board, list, sliderPieces[first]);
    addSliderMoves<capturesOnly, 4>(board, list, sliderPieces[first + 1]);
    addSliderMoves<capturesOnly, 8>(board, list, sliderPieces[first + 2]);
}

template <bool capturesOnly>
void addStepperMoves(const Board& board, MoveList& list, int piece) {
    const auto& dirs = pieceDirs[piece];
    for (int i = 0; i < board.pieceCount[piece]; ++i) {
        const int s = board.pieceList[piece][i];
        for (int d = 0; d < 8; ++d) {
            const int t = s + dirs[d];
            const int target = board.squares[t];
            if (isEnemy(target, board.side))
                pushMove(list, piece, s, t, target);
            else if (!capturesOnly && target == EMPTY)
                pushMove(list, piece, s, t, EMPTY);
        }
    }
}

template <bool capturesOnly>
void generateStepperMoves(const Board& board, MoveList& list) {
    // The side's part of nonSliderPieces: knight, king.
    const int first = board.side * 3;
    addStepperMoves<capturesOnly>(board, list, nonSliderPieces[first]);
    addStepperMoves<capturesOnly>(board, list, nonSliderPieces[first + 1]);
}

}  // namespace

void addMove(const Board& board, MoveList& list, int from, int to, int captured, int promoted,
             int isEnPassant, int isPawnStart, int isCastle) {
    pushMove(list, board.squares[from], from, to, captured, promoted, isEnPassant, isPawnStart, isCastle);
}

void addPawnMove(const Board& board, MoveList& list, int from, int to, int captured, int isEnPassant,
                 int isPawnStart, int isCastle) {
    const int pawn = board.squares[from];
    pushPawnMove(board, list, pawn, isBeforeLastRank(pawn, from), from, to, captured, isEnPassant, isPawnStart,
                 isCastle);
}

void generateMoves(const Board& board, MoveList& list) {
    list.count = 0;
    generatePawnMoves<false>(board, list);
    generateCastling(board, list);
    generateSliderMoves<false>(board, list);
    generateStepperMoves<false>(board, list);
}

void generateCaptures(const Board& board, MoveList& list) {
    list.count = 0;
    generatePawnMoves<true>(board, list);
    generateSliderMoves<true>(board, list);
    generateStepperMoves<true>(board, list);
}

}  // namespace quill
