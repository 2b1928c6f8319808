/*
 * Checks the position key and the move table that is indexed by it. The key tests load pairs of
 * positions that differ in one respect and XOR their keys, so whatever the two share cancels and
 * the table entries for the difference remain. The table tests share a fixture that allocates a
 * table on a start-position board before each test and frees it afterwards. Store and probe both
 * read board->hashKey, so a test picks its slot by setting that field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "board.h"
#include "hash.h"
#include "test_support.h"

namespace quill {
namespace {

using test::loadBoard;

TEST(PositionKey, SameTextGivesSameKeyAndMatchesFullComputation) {
    auto a = loadBoard(test::perftFens[1]);
    auto b = loadBoard(test::perftFens[1]);
    EXPECT_EQ(a->hashKey, b->hashKey);
    EXPECT_EQ(a->hashKey, generateHash(*a));
}

// Keys come from a fixed generator, so a position's key is the same on every
// run, platform and compiler. A changed value means the generator changed.
TEST(PositionKey, StartPositionKeyIsFixed) {
    auto board = loadBoard(START_FEN);
    EXPECT_EQ(board->hashKey, 0x0e901a20626862baULL);
}

TEST(PositionKey, RefillingTheTablesGivesTheSameKeys) {
    // Copied before the refill, since comparing the tables with themselves would prove nothing.
    const auto pieces = pieceHash;
    const auto turn = turnHash;
    const auto castles = castleHash;
    initZobrist();
    EXPECT_EQ(pieceHash, pieces);
    EXPECT_EQ(turnHash, turn);
    EXPECT_EQ(castleHash, castles);
}

TEST(PositionKey, AllKeysAreDistinctAndNonZero) {
    std::vector<uint64_t> keys;
    for (const auto& row : pieceHash) keys.insert(keys.end(), row.begin(), row.end());
    keys.push_back(turnHash);
    keys.insert(keys.end(), castleHash.begin(), castleHash.end());
    // XOR with a zero key changes nothing, and two equal keys cancel each other; either would let
    // different positions share a key.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0u), 0);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(PositionKey, SideToMoveDiffersByTurnKey) {
    auto white = loadBoard("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    auto black = loadBoard("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    EXPECT_EQ(white->hashKey ^ black->hashKey, turnHash);
}

TEST(PositionKey, CastleRightsDifferByTheirCombinedKeys) {
    auto all = loadBoard(START_FEN);
    auto none = loadBoard("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    auto some = loadBoard("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1");
    // The table holds one key per combination of rights, and having none has a key too, so
    // castleHash[0] does not drop out. King's side for white with queen's side for black is 1 | 8,
    // entry 9.
    EXPECT_EQ(all->hashKey ^ none->hashKey, castleHash[15] ^ castleHash[0]);
    EXPECT_EQ(some->hashKey ^ none->hashKey, castleHash[CASTLE_WK | CASTLE_BQ] ^ castleHash[0]);
}

TEST(PositionKey, EnPassantSquareDiffersByItsKey) {
    auto with = loadBoard("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    auto without = loadBoard("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    // Squares count ten to a rank from a1 = 21, so e3 is 21 + 4 + 20 = 45. Its key comes from the
    // EMPTY row, which no piece uses.
    ASSERT_EQ(with->epSquare, 45);
    EXPECT_EQ(with->hashKey ^ without->hashKey, pieceHash[EMPTY][45]);
}

TEST(PositionKey, EmptyBoardWithBlackToMoveIsTheCastleKeyOfNoRights) {
    auto board = loadBoard("8/8/8/8/8/8/8/8 b - - 0 1");
    // Black to move adds no turn key; it is white's key that carries it.
    EXPECT_EQ(board->hashKey, castleHash[0]);
}

class TranspositionTable : public testing::Test {
protected:
    void SetUp() override {
        initTTable(board->ttable);
        // A fatal failure here keeps the test body from running without a table.
        ASSERT_NE(board->ttable.entries, nullptr);
    }
    // Also runs after the test that frees the table itself, so a second free must be harmless.
    void TearDown() override { freeTTable(board->ttable); }

    // A different value in each field, so a partial or misplaced write shows.
    static Move sentinel() {
        Move m{};
        m.from = 1;
        m.to = 2;
        m.captured = 3;
        m.promoted = 4;
        m.isEnPassant = 5;
        m.isPawnStart = 6;
        m.isCastle = 7;
        m.score = 8;
        return m;
    }

    static bool isSentinel(const Move& m) {
        return m.from == 1 && m.to == 2 && m.captured == 3 && m.promoted == 4 && m.isEnPassant == 5 &&
               m.isPawnStart == 6 && m.isCastle == 7 && m.score == 8;
    }

    // Differs from the sentinel in every field, so a probe that copied too much would be caught.
    static Move storedMove() {
        Move m{};
        m.from = 35;
        m.to = 55;
        m.captured = W_QUEEN;
        m.promoted = B_ROOK;
        m.isEnPassant = 1;
        m.isPawnStart = 1;
        m.isCastle = 1;
        m.score = 12345;
        return m;
    }

    std::unique_ptr<Board> board = loadBoard(START_FEN);
};

TEST_F(TranspositionTable, HasTheFixedSlotCountAndStartsEmpty) {
    EXPECT_EQ(board->ttable.numEntries, 65534);
    Move m = sentinel();
    EXPECT_EQ(probeTT(*board, m), 0);
    EXPECT_TRUE(isSentinel(m)) << "a miss writes nothing";
}

TEST_F(TranspositionTable, ProbeAfterStoreCopiesOnlyTheSquares) {
    storeTT(*board, storedMove());
    Move m = sentinel();
    ASSERT_EQ(probeTT(*board, m), 1);
    EXPECT_EQ(m.from, 35);
    EXPECT_EQ(m.to, 55);
    EXPECT_EQ(m.captured, 3);
    EXPECT_EQ(m.promoted, 4);
    EXPECT_EQ(m.isEnPassant, 5);
    EXPECT_EQ(m.isPawnStart, 6);
    EXPECT_EQ(m.isCastle, 7);
    EXPECT_EQ(m.score, 8);
}

TEST_F(TranspositionTable, KeysEqualModuloSlotCountShareOneSlot) {
    const uint64_t first = board->hashKey;
    // The slot is the key modulo the count: keys 5 and 65539 would both land in slot 5. The full
    // key kept there tells them apart.
    const uint64_t second = first + static_cast<uint64_t>(board->ttable.numEntries);
    storeTT(*board, storedMove());
    board->hashKey = second;
    Move other{};
    other.from = 21;
    other.to = 98;
    storeTT(*board, other);

    Move m = sentinel();
    ASSERT_EQ(probeTT(*board, m), 1);
    EXPECT_EQ(m.from, 21);
    EXPECT_EQ(m.to, 98);

    board->hashKey = first;
    m = sentinel();
    EXPECT_EQ(probeTT(*board, m), 0) << "the second store replaced the first";
    EXPECT_TRUE(isSentinel(m));
}

TEST_F(TranspositionTable, ClearForgetsEveryStore) {
    storeTT(*board, storedMove());
    clearTTable(board->ttable);
    Move m = sentinel();
    EXPECT_EQ(probeTT(*board, m), 0);
    // Clearing keeps the allocation, unlike freeing, which sets the count to 0.
    EXPECT_EQ(board->ttable.numEntries, 65534);
}

TEST_F(TranspositionTable, ReinitialisingGivesAFreshClearedTable) {
    storeTT(*board, storedMove());
    // No free comes first, so initTTable must accept a table already in use.
    initTTable(board->ttable);
    EXPECT_EQ(board->ttable.numEntries, 65534);
    ASSERT_NE(board->ttable.entries, nullptr);
    Move m = sentinel();
    EXPECT_EQ(probeTT(*board, m), 0);
}

// A never-stored slot has key 0, so a position whose key is 0 finds it; the
// slot then holds the null move rather than stale memory.
TEST_F(TranspositionTable, ZeroKeyHitsAFreshSlotWithTheNullMove) {
    board->hashKey = 0;
    Move m = sentinel();
    // A hit alone does not prove there is a move, so callers must also test for the null move.
    ASSERT_EQ(probeTT(*board, m), 1);
    EXPECT_TRUE(isNullMove(m));
}

TEST_F(TranspositionTable, WithoutATableStoreAndProbeDoNothing) {
    freeTTable(board->ttable);
    EXPECT_EQ(board->ttable.entries, nullptr);
    // With a count of 0 the modulo would divide by zero, so store and probe must return before
    // working out a slot.
    EXPECT_EQ(board->ttable.numEntries, 0);
    storeTT(*board, storedMove());
    Move m = sentinel();
    EXPECT_EQ(probeTT(*board, m), 0);
    clearTTable(board->ttable);
}

}  // namespace
}  // namespace quill
