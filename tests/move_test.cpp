/*
 * Checks move text in both directions: printing moves, and turning a coordinate token back into a
 * move on a given board. The printing tests build moves by hand and compare the captured output
 * exactly, blanks and newlines included. The parsing table loads a position for each row, so the
 * same kind of token is found or refused by what stands there. Squares count ranks in tens and
 * files in units from a1 at 21, so e2 is 35 and e4 is 55.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "board.h"
#include "move.h"
#include "test_support.h"

namespace quill {
namespace {

// Whatever is not passed stays zero, score and flags included. The arguments are narrowed to
// uint8_t, so squares and piece codes must fit in a byte.
Move makeRecord(int from, int to, int promoted = EMPTY) {
    Move m{};
    m.from = static_cast<uint8_t>(from);
    m.to = static_cast<uint8_t>(to);
    m.promoted = static_cast<uint8_t>(promoted);
    return m;
}

template <typename Print>
std::string captured(Print&& print) {
    // Google Test allows one capture of standard output at a time, so print must not start its
    // own.
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

TEST(PrintMove, CoordinateNotation) {
    // A zeroed move prints as 0000, castling as the king's own two-square step, and the promotion
    // letter is lower case for either colour.
    const struct {
        Move move;
        const char* text;
    } cases[] = {
        {Move{}, "0000"},
        {makeRecord(A1, H8), "a1h8"},
        {makeRecord(35, 55), "e2e4"},
        {makeRecord(E1, G1), "e1g1"},
        {makeRecord(34, 24, B_KNIGHT), "d2d1n"},
        {makeRecord(34, 24, B_QUEEN), "d2d1q"},
        {makeRecord(85, 95, W_QUEEN), "e7e8q"},
        {makeRecord(85, 94, W_ROOK), "e7d8r"},
        {makeRecord(85, 96, W_BISHOP), "e7f8b"},
        {makeRecord(34, 23, B_ROOK), "d2c1r"},
        {makeRecord(34, 25, B_BISHOP), "d2e1b"},
    };
    for (const auto& c : cases) EXPECT_EQ(captured([&] { printMove(c.move); }), c.text);
}

TEST(PrintPV, MovesEachFollowedByABlank) {
    PVLine pv;
    pv.count = 0;
    EXPECT_EQ(captured([&] { printPV(pv); }), "pv ");
    pv.moves[0] = makeRecord(35, 55);
    pv.moves[1] = makeRecord(85, 65);
    pv.count = 2;
    EXPECT_EQ(captured([&] { printPV(pv); }), "pv e2e4 e7e5 ");
}

TEST(PrintMoveList, NumberedMovesWithScores) {
    MoveList list;
    list.count = 0;
    EXPECT_EQ(captured([&] { printMoveList(list); }), "\nMove list: \n");
    list.moves[0] = makeRecord(35, 55);
    list.moves[0].score = 5;
    list.moves[1] = makeRecord(85, 96, W_QUEEN);
    list.moves[1].score = 405;
    list.count = 2;
    EXPECT_EQ(captured([&] { printMoveList(list); }), "\nMove list: \n1. e2e4 5\n2. e7f8q 405\n");
}

// Rows with found 0 stop after the token, since the remaining fields are compared only when a move
// is found.
struct ParseCase {
    const char* fen;
    std::string token;
    int found;
    int from = 0;
    int to = 0;
    int promoted = EMPTY;
    int captured = EMPTY;
    // A double push gives 10, castling 1 and en passant 100, so a mismatch shows which flag is
    // wrong.
    int flags = 0;  // enPassant * 100 + pawnStart * 10 + castle
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c) { return out << '"' << c.token << "\" in " << c.fen; }

class ParseMove : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseMove, Table) {
    const ParseCase& c = GetParam();
    auto board = test::loadBoard(c.fen);
    Move out{};
    // An unlikely marker: if parseMove set or cleared the score, the last check would show it.
    out.score = -17;
    ASSERT_EQ(parseMove(*board, c.token, out), c.found);
    if (!c.found) return;
    EXPECT_EQ(out.from, c.from);
    EXPECT_EQ(out.to, c.to);
    EXPECT_EQ(out.promoted, c.promoted);
    EXPECT_EQ(out.captured, c.captured);
    EXPECT_EQ(out.isEnPassant * 100 + out.isPawnStart * 10 + out.isCastle, c.flags);
    EXPECT_EQ(out.score, -17) << "the score is the caller's";
}

// The pawn on e7 has a free e8, so the fifth character alone decides whether e7e8 names a move.
const char* const promo = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
const char* const castle = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";

// Characters after the fourth count only for a promotion: e2e4x and e2e4q both give the plain
// push, while e7e8 needs a lower-case q, r, b or n. A leading blank, capital letters or a square
// off the board find nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseMove,
    testing::Values(
        ParseCase{START_FEN, "e2e4", 1, 35, 55, EMPTY, EMPTY, 10},
        ParseCase{START_FEN, "e2e3", 1, 35, 45},
        ParseCase{START_FEN, "g1f3", 1, G1, 46},
        ParseCase{START_FEN, "e2e4x", 1, 35, 55, EMPTY, EMPTY, 10},
        ParseCase{START_FEN, "e2e4q", 1, 35, 55, EMPTY, EMPTY, 10},
        ParseCase{START_FEN, "e2e4 e7e5", 1, 35, 55, EMPTY, EMPTY, 10},
        ParseCase{START_FEN, "e2e5", 0},
        ParseCase{START_FEN, "e1e2", 0},
        ParseCase{START_FEN, "e7e5", 0},
        ParseCase{START_FEN, "E2E4", 0},
        ParseCase{START_FEN, "e9e8", 0},
        ParseCase{START_FEN, "i2i4", 0},
        ParseCase{START_FEN, "e2", 0},
        ParseCase{START_FEN, "e2e", 0},
        ParseCase{START_FEN, "", 0},
        ParseCase{START_FEN, " e2e4", 0},
        ParseCase{promo, "e7e8q", 1, 85, 95, W_QUEEN},
        ParseCase{promo, "e7e8r", 1, 85, 95, W_ROOK},
        ParseCase{promo, "e7e8b", 1, 85, 95, W_BISHOP},
        ParseCase{promo, "e7e8n", 1, 85, 95, W_KNIGHT},
        ParseCase{promo, "e7e8", 0},
        ParseCase{promo, "e7e8 ", 0},
        ParseCase{promo, "e7e8Q", 0},
        ParseCase{promo, "e7e8k", 0},
        ParseCase{promo, "e7e8p", 0},
        ParseCase{"4k3/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1n", 1, 34, 24, B_KNIGHT},
        ParseCase{"4k3/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1q", 1, 34, 24, B_QUEEN},
        ParseCase{"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", 1, 85, 94, W_KNIGHT, B_ROOK},
        ParseCase{castle, "e1g1", 1, E1, G1, EMPTY, EMPTY, 1},
        ParseCase{castle, "e1h1", 0},
        ParseCase{"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1g1", 0},
        ParseCase{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1, 65, 74, EMPTY, EMPTY, 100},
        // Pseudo-legal is enough: the pinned knight's move is found.
        ParseCase{"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", 1, 35, 43}));

}  // namespace
}  // namespace quill
