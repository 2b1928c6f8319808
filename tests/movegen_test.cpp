/*
 * Pins down what the move generators list for hand-made positions: which pseudo-legal moves, in
 * which order, with which scores and flags. The expected scores are 100 times the victim's type
 * plus 6 minus the mover's, counting from pawn 1 to king 6, so a pawn push gives 5 and a pawn
 * taking a rook 405. A sweep over many positions then ties generateCaptures to generateMoves, and
 * the closing tests crowd the list up to its limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "movegen.h"
#include "test_support.h"

namespace quill {
namespace {

using test::loadBoard;
using test::moveText;

// The texts keep list order, so comparing them also checks the order of generation. Entries from
// count onwards are not read and may hold anything.
std::vector<std::string> texts(const MoveList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i) out.push_back(moveText(list.moves[i]));
    return out;
}

std::vector<Move> movesFrom(const MoveList& list, int from) {
    std::vector<Move> out;
    for (int i = 0; i < list.count; ++i)
        if (list.moves[i].from == from) out.push_back(list.moves[i]);
    return out;
}

std::vector<std::string> castles(const MoveList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i)
        if (list.moves[i].isCastle) out.push_back(moveText(list.moves[i]));
    return out;
}

TEST(GenerateMoves, StartPositionOrderScoresAndFlags) {
    auto board = loadBoard(START_FEN);
    MoveList list;
    // A stale count must not survive: generateMoves has to start the list anew, not append to it.
    list.count = 99;
    generateMoves(*board, list);
    const std::vector<std::string> expected = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                               "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                               "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    EXPECT_EQ(texts(list), expected);
    for (int i = 0; i < list.count; ++i) {
        const Move& m = list.moves[i];
        // The first sixteen entries are pawn moves at 6 - 1 = 5, the last four knight moves at 6 -
        // 2 = 4.
        EXPECT_EQ(m.score, i < 16 ? 5 : 4) << moveText(m);
        // Each pawn lists its single push before the double one, so the odd indexes below 16 carry
        // the flag.
        EXPECT_EQ(m.isPawnStart, i < 16 && i % 2 == 1 ? 1 : 0) << moveText(m);
        EXPECT_EQ(m.captured, EMPTY);
        EXPECT_EQ(m.promoted, EMPTY);
        EXPECT_EQ(m.isEnPassant, 0);
        EXPECT_EQ(m.isCastle, 0);
    }
    generateCaptures(*board, list);
    EXPECT_EQ(list.count, 0);
}

TEST(GenerateMoves, BlockedPawnDoesNotPush) {
    MoveList list;
    // The knight on e3 stops the double push as well, since a pawn cannot jump.
    generateMoves(*loadBoard("4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1"), list);
    EXPECT_TRUE(movesFrom(list, 35).empty());
    // With only the square two ahead blocked, the single push remains.
    generateMoves(*loadBoard("4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1"), list);
    const auto pawn = movesFrom(list, 35);
    ASSERT_EQ(pawn.size(), 1u);
    EXPECT_EQ(moveText(pawn[0]), "e2e3");
}

TEST(GenerateMoves, PromotionsInQueenRookBishopKnightOrder) {
    auto board = loadBoard("k2r1r2/4P3/8/8/8/8/8/4K3 w - - 0 1");
    MoveList list;
    generateMoves(*board, list);
    const std::vector<std::string> expected = {"e7e8q", "e7e8r", "e7e8b", "e7e8n", "e7d8q", "e7d8r",
                                               "e7d8b", "e7d8n", "e7f8q", "e7f8r", "e7f8b", "e7f8n"};
    // Pawn moves come before king moves, so the first twelve entries are all promotions. Without
    // this guard begin() + 12 could pass the end.
    ASSERT_GE(list.count, 12);
    const std::vector<std::string> all = texts(list);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 12), expected);
    for (int i = 0; i < 12; ++i) {
        // The four pushes score like any pawn move, as promoting adds nothing; taking a rook gives
        // 400 + 5.
        EXPECT_EQ(list.moves[i].score, i < 4 ? 5 : 405);
        EXPECT_EQ(list.moves[i].captured, i < 4 ? EMPTY : B_ROOK);
    }
    EXPECT_EQ(list.moves[0].promoted, W_QUEEN);
    EXPECT_EQ(list.moves[3].promoted, W_KNIGHT);

    generateCaptures(*board, list);
    // Promoting by a plain push is no capture, so the first four expected moves drop out.
    EXPECT_EQ(texts(list), std::vector<std::string>(expected.begin() + 4, expected.end()));
}

TEST(GenerateMoves, BlackPromotionsUseBlackCodes) {
    MoveList list;
    generateMoves(*loadBoard("4k3/8/8/8/8/8/3p4/K7 b - - 0 1"), list);
    const auto pawn = movesFrom(list, 34);
    ASSERT_EQ(pawn.size(), 4u);
    EXPECT_EQ(pawn[0].promoted, B_QUEEN);
    EXPECT_EQ(pawn[1].promoted, B_ROOK);
    EXPECT_EQ(pawn[2].promoted, B_BISHOP);
    EXPECT_EQ(pawn[3].promoted, B_KNIGHT);
}

TEST(GenerateMoves, NoPromotionToAPieceWhoseListIsFull) {
    MoveList list;
    // White already has ten queens, so the queen promotion is left out while the other three stay.
    // Its own queens on d8 and f8 leave the pawn just the push to e8.
    generateMoves(*loadBoard("QQQQ1QQQ/QQQ1P3/8/8/8/8/8/K6k w - - 0 1"), list);
    const auto pawn = movesFrom(list, 85);
    std::vector<int> promoted;
    for (const Move& m : pawn) promoted.push_back(m.promoted);
    EXPECT_EQ(promoted, (std::vector<int>{W_ROOK, W_BISHOP, W_KNIGHT}));
}

TEST(GenerateMoves, EnPassantCapturesInPieceListOrder) {
    auto board = loadBoard("4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1");
    ASSERT_EQ(board->epSquare, 74);
    for (bool capturesOnly : {false, true}) {
        MoveList list;
        if (capturesOnly)
            generateCaptures(*board, list);
        else
            generateMoves(*board, list);
        std::vector<std::string> ep;
        for (int i = 0; i < list.count; ++i) {
            const Move& m = list.moves[i];
            if (!m.isEnPassant) continue;
            ep.push_back(moveText(m));
            // The taken pawn does not stand on the target square, so captured stays EMPTY and the
            // score equals that of a quiet pawn move. The flag is what marks the capture.
            EXPECT_EQ(m.captured, EMPTY);
            EXPECT_EQ(m.score, 5);
        }
        EXPECT_EQ(ep, (std::vector<std::string>{"c5d6", "e5d6"}));
    }
}

TEST(GenerateMoves, PawnCapturesTowardAFileFirstForWhiteAndHFileFirstForBlack) {
    MoveList list;
    // From d4 on 54, Black takes e3 on 45 before c3 on 43; below, White takes c5 on 63 before e5
    // on 65.
    generateCaptures(*loadBoard("4k3/8/8/8/3p4/2N1N3/8/4K3 b - - 0 1"), list);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"d4e3", "d4c3"}));
    EXPECT_EQ(list.moves[0].score, 205);
    generateCaptures(*loadBoard("4k3/8/8/2n1n3/3P4/8/8/4K3 w - - 0 1"), list);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"d4c5", "d4e5"}));
}

struct CastleCase {
    const char* what;
    const char* fen;
    // Expected texts in generation order, king side first; an empty list means that no castling
    // move may appear.
    std::vector<std::string> castles;
};

std::ostream& operator<<(std::ostream& out, const CastleCase& c) { return out << c.what; }

class Castling : public testing::TestWithParam<CastleCase> {};

TEST_P(Castling, ListedOnlyWhenItsConditionsHold) {
    const CastleCase& c = GetParam();
    MoveList list;
    generateMoves(*loadBoard(c.fen), list);
    EXPECT_EQ(castles(list), c.castles) << c.what;
    for (int i = 0; i < list.count; ++i) {
        if (!list.moves[i].isCastle) continue;
        // The king moves and takes nothing, so 6 - 6 = 0.
        EXPECT_EQ(list.moves[i].score, 0);
        EXPECT_EQ(list.moves[i].captured, EMPTY);
    }
}

// The king's own square and the one it crosses must not be attacked, while an attack on g1 or b1
// makes no difference. The squares between king and rook must be empty, b1 included.
INSTANTIATE_TEST_SUITE_P(
    Table, Castling,
    testing::Values(
        CastleCase{"both sides free", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}},
        CastleCase{"g1 attacked is not tested", "4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}},
        CastleCase{"f1 attacked", "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1c1"}},
        CastleCase{"e1 attacked", "4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", {}},
        CastleCase{"d1 attacked", "3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1"}},
        CastleCase{"b1 attacked is not tested", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}},
        CastleCase{"b1 occupied", "4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", {"e1g1"}},
        CastleCase{"g1 occupied", "4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", {"e1c1"}},
        CastleCase{"no rights", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {}},
        CastleCase{"black both sides", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {"e8g8", "e8c8"}},
        CastleCase{"black f8 attacked", "r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", {"e8c8"}},
        CastleCase{"black rights while white moves", "r3k2r/8/8/8/8/8/8/4K3 w kq - 0 1", {}}));

TEST(GenerateMoves, RookRaysStopAtOwnPiecesAndTakeEnemies) {
    // The pawn on a2 blocks the file at once, and the ray along the first rank ends with the
    // knight on e1, short of the king on f1. Quiet rook moves score 6 - 4 = 2, taking the knight
    // 200 + 2.
    auto board = loadBoard("4k3/8/8/8/8/8/P7/R3nK2 w - - 0 1");
    MoveList list;
    generateMoves(*board, list);
    const auto rook = movesFrom(list, A1);
    std::vector<std::string> seen;
    for (const Move& m : rook) seen.push_back(moveText(m));
    EXPECT_EQ(seen, (std::vector<std::string>{"a1b1", "a1c1", "a1d1", "a1e1"}));
    ASSERT_EQ(rook.size(), 4u);
    EXPECT_EQ(rook[0].score, 2);
    EXPECT_EQ(rook[3].score, 202);
    EXPECT_EQ(rook[3].captured, B_KNIGHT);
}

// Captures are the same walk as all moves: dropping the non-captures from the
// full list leaves exactly the capture list, in the same order.
TEST(GenerateCaptures, EqualsAllMovesFilteredToCaptures) {
    // Both totals are checked at the end, so the test cannot pass by visiting few positions or few
    // captures.
    int positions = 0;
    int captures = 0;
    test::forEachTestPosition(150, [&](Board& board) {
        MoveList all;
        MoveList caps;
        generateMoves(board, all);
        generateCaptures(board, caps);
        std::vector<std::string> filtered;
        // En passant moves have captured EMPTY, so the flag must be tested too or they would be
        // missing here.
        for (int i = 0; i < all.count; ++i)
            if (all.moves[i].captured != EMPTY || all.moves[i].isEnPassant) filtered.push_back(moveText(all.moves[i]));
        ASSERT_EQ(texts(caps), filtered);
        for (int i = 0; i < caps.count; ++i) {
            const Move& m = caps.moves[i];
            EXPECT_EQ(m.isCastle, 0);
            EXPECT_EQ(m.isPawnStart, 0);
        }
        ++positions;
        captures += caps.count;
    });
    EXPECT_GT(positions, 500);
    EXPECT_GT(captures, 1000);
}

// A crowded board: 237 pseudo-legal moves by an independent count, less the
// eight queen promotions that an eleventh queen would need. All are listed.
TEST(GenerateMoves, CrowdedPositionListsEveryMove) {
    auto board = loadBoard("r1rRr1k1/BP2QPBP/N1Q3Q1/Q6R/5Q1r/1Q5Q/R3Q3/BBQRK1QB w - - 0 1");
    MoveList list;
    generateMoves(*board, list);
    EXPECT_EQ(list.count, 237 - 8);
    // The count alone would not notice a move from a wrong square, so each origin must hold a
    // piece of the side to move.
    for (int i = 0; i < list.count; ++i) EXPECT_TRUE(isWhite(board->squares[list.moves[i].from]));
}

TEST(AddMove, AFullListTakesNoMore) {
    auto board = loadBoard("4k3/4P3/8/8/8/8/8/R3K3 w - - 0 1");
    MoveList list;
    list.count = 0;
    // The same rook move is repeated on purpose: addMove keeps duplicates, so this leaves exactly
    // two free slots.
    for (int i = 0; i < MAX_MOVES - 2; ++i) addMove(*board, list, A1, 22, EMPTY, EMPTY, 0, 0, 0);
    // A promotion needs four slots; only two are left.
    addPawnMove(*board, list, 85, 95, EMPTY, 0, 0, 0);
    EXPECT_EQ(list.count, MAX_MOVES);
    // Queen and rook come first in promotion order and take the last slots; bishop and knight are
    // dropped.
    EXPECT_EQ(list.moves[MAX_MOVES - 2].promoted, W_QUEEN);
    EXPECT_EQ(list.moves[MAX_MOVES - 1].promoted, W_ROOK);
    addMove(*board, list, A1, 23, EMPTY, EMPTY, 0, 0, 0);
    EXPECT_EQ(list.count, MAX_MOVES);
    // A move that finds no room must not overwrite the last entry either.
    EXPECT_EQ(list.moves[MAX_MOVES - 1].promoted, W_ROOK);
}

}  // namespace
}  // namespace quill
