/*
 * Checks how captures are scored, how moves are compared and sorted, and the score that ranks a
 * move against killers and history. mvvlva gives a base of 100 times the victim's type plus 6
 * minus the attacker's. moveScore adds 1000000 to that for a capture, gives 900000 or 800000 for a
 * match in the first or second killer slot, and otherwise adds the history count to the base.
 */
#include <gtest/gtest.h>

#include <vector>

#include "movegen.h"
#include "order.h"
#include "test_support.h"

namespace quill {
namespace {

Move withScore(int score) {
    Move m{};
    m.score = score;
    return m;
}

TEST(Mvvlva, KnownValues) {
    // Queen taken by pawn is 500 + 6 - 1 = 505, pawn taken by queen 100 + 6 - 5 = 101. Without a
    // victim the attacker's part is left: 0 for a king, 5 for a pawn.
    EXPECT_EQ(mvvlva(B_QUEEN, W_PAWN), 505);
    EXPECT_EQ(mvvlva(W_PAWN, B_QUEEN), 101);
    EXPECT_EQ(mvvlva(EMPTY, W_KING), 0);
    EXPECT_EQ(mvvlva(EMPTY, B_KING), 0);
    EXPECT_EQ(mvvlva(EMPTY, W_PAWN), 5);
    EXPECT_EQ(mvvlva(B_KING, W_PAWN), 605);
    EXPECT_EQ(mvvlva(EMPTY, EMPTY), 6);
}

// Colour plays no part, every capture outranks every quiet move, a more
// valuable victim always wins and, for one victim, the cheaper attacker.
TEST(Mvvlva, OrdersVictimsThenAttackers) {
    // Black codes lie six above the white ones, so this folds both colours onto one type.
    const auto type = [](int piece) { return piece > W_KING ? piece - 6 : piece; };
    for (int v = EMPTY; v <= B_KING; ++v) {
        for (int a = W_PAWN; a <= B_KING; ++a) {
            const int other = a > W_KING ? a - 6 : a + 6;
            EXPECT_EQ(mvvlva(v, a), mvvlva(v, other));
            if (v != EMPTY) {
                const int vOther = v > W_KING ? v - 6 : v + 6;
                EXPECT_EQ(mvvlva(v, a), mvvlva(vOther, a));
                for (int quietMover = W_PAWN; quietMover <= B_KING; ++quietMover)
                    EXPECT_GT(mvvlva(v, a), mvvlva(EMPTY, quietMover));
            }
            // White codes are enough for the second pair, as the checks above cover the colour
            // swap. King takes knight, at 200, must still beat pawn takes pawn, at 105.
            for (int v2 = W_PAWN; v2 <= W_KING; ++v2)
                for (int a2 = W_PAWN; a2 <= W_KING; ++a2) {
                    const bool better = type(v) > type(v2) || (type(v) == type(v2) && type(a) < type(a2));
                    if (better) {
                        EXPECT_GT(mvvlva(v, a), mvvlva(v2, a2));
                    }
                }
        }
    }
}

TEST(CompareMoves, HigherScoreSortsFirst) {
    EXPECT_EQ(compareMoves(withScore(5), withScore(5)), 0);
    // -1 means that the first move goes earlier, which makes the order descending.
    EXPECT_EQ(compareMoves(withScore(505), withScore(5)), -1);
    EXPECT_EQ(compareMoves(withScore(5), withScore(505)), 1);
    EXPECT_EQ(compareMoves(withScore(-3), withScore(0)), 1);
}

// Equal scores keep generation order, so every search orders moves the same
// way on every platform.
TEST(SortMoves, BestFirstAndStable) {
    // Squares and promotion identify a move within one list.
    const auto indexIn = [](const MoveList& list, const Move& m) {
        for (int i = 0; i < list.count; ++i)
            if (sameSquares(list.moves[i], m) && list.moves[i].promoted == m.promoted) return i;
        return -1;
    };
    int sorted = 0;
    test::forEachTestPosition(40, [&](Board& board) {
        MoveList generated;
        generateMoves(board, generated);
        MoveList list = generated;
        sortMoves(list);
        ASSERT_EQ(list.count, generated.count);
        // With equal counts, meeting no generated index twice proves that sorting neither lost nor
        // repeated a move.
        std::vector<bool> seen(static_cast<size_t>(list.count), false);
        for (int i = 0; i < list.count; ++i) {
            const int at = indexIn(generated, list.moves[i]);
            ASSERT_GE(at, 0);
            ASSERT_FALSE(seen[static_cast<size_t>(at)]);
            seen[static_cast<size_t>(at)] = true;
            if (i == 0) continue;
            const Move& prev = list.moves[i - 1];
            ASSERT_GE(prev.score, list.moves[i].score);
            if (prev.score == list.moves[i].score) {
                ASSERT_LT(indexIn(generated, prev), at) << "ties keep generation order";
            }
        }
        ++sorted;
    });
    EXPECT_GT(sorted, 100);
}

TEST(SortMoves, EmptyAndSingleLists) {
    MoveList list;
    list.count = 0;
    sortMoves(list);
    EXPECT_EQ(list.count, 0);
    list.moves[0] = withScore(7);
    list.count = 1;
    sortMoves(list);
    EXPECT_EQ(list.moves[0].score, 7);
}

// Google Test builds a new fixture for each test, so killers, history and ply set in one do not
// reach the next.
class MoveScore : public testing::Test {
protected:
    // White pawn e5 can take d5 en passant or the knight on f6.
    std::unique_ptr<Board> board = test::loadBoard("4k3/8/5n2/3pP3/8/8/8/4K3 w - d6 0 1");

    // The score stays 0 and no mover is given, so moveScore has to work out the base from the
    // piece on the from square.
    Move move(int from, int to, int captured) {
        Move m{};
        m.from = static_cast<uint8_t>(from);
        m.to = static_cast<uint8_t>(to);
        m.captured = static_cast<uint8_t>(captured);
        return m;
    }
};

TEST_F(MoveScore, CaptureOutranksKillers) {
    const Move capture = move(65, 76, B_KNIGHT);
    // The capture sits in both killer slots, yet must score as a capture: 200 + 5 + 1000000, not
    // 900000.
    board->killers[0][0] = capture;
    board->killers[1][0] = capture;
    EXPECT_EQ(moveScore(*board, capture), 205 + 1000000);
}

TEST_F(MoveScore, KillersMatchOnSquaresOnly) {
    Move quiet = move(E1, 34, EMPTY);
    Move killer = quiet;
    // Promotion and score now differ from the quiet move, yet the killer must still match. While
    // both slots match, the first one wins.
    killer.promoted = W_QUEEN;
    killer.score = 77;
    board->killers[0][0] = killer;
    board->killers[1][0] = killer;
    EXPECT_EQ(moveScore(*board, quiet), 900000);
    // A zeroed move has from and to 0, which match no real move, so this empties the slot.
    board->killers[0][0] = Move{};
    EXPECT_EQ(moveScore(*board, quiet), 800000);
    board->killers[1][0] = Move{};
    // History is indexed by moving piece and target square. A quiet king move has base 0, which
    // leaves 42.
    board->historyScore[W_KING][34] = 42;
    EXPECT_EQ(moveScore(*board, quiet), 0 + 42);
}

TEST_F(MoveScore, KillersAreReadAtTheCurrentPly) {
    const Move quiet = move(E1, 34, EMPTY);
    // The second index is the ply, so this killer stays unseen at ply 0 and counts once ply is 3.
    board->killers[0][3] = quiet;
    EXPECT_EQ(moveScore(*board, quiet), 0);
    board->ply = 3;
    EXPECT_EQ(moveScore(*board, quiet), 900000);
}

TEST_F(MoveScore, EnPassantGoesThroughHistory) {
    Move ep = move(65, 74, EMPTY);
    ep.isEnPassant = 1;
    board->historyScore[W_PAWN][74] = 1000;
    // captured is EMPTY here, so the move gets no capture bonus: base 5 plus history 1000 makes
    // 1005.
    EXPECT_EQ(moveScore(*board, ep), 5 + 1000);
}

// The quiescence search goes deeper than the killer table; no killer is read
// there.
TEST_F(MoveScore, PlyBeyondKillerTableReadsNoKiller) {
    const Move quiet = move(E1, 34, EMPTY);
    board->ply = MAX_DEPTH + 10;
    EXPECT_EQ(moveScore(*board, quiet), 0);
}

}  // namespace
}  // namespace quill
