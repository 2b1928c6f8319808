#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "attack.h"
#include "test_support.h"

namespace quill {
namespace {

struct AttackCase {
    const char* what;
    const char* fen;
    int square;
    int side;
    int attacked;
};

std::ostream& operator<<(std::ostream& out, const AttackCase& c) { return out << c.what; }

class IsAttacked : public testing::TestWithParam<AttackCase> {};

TEST_P(IsAttacked, Table) {
    const AttackCase& c = GetParam();
    auto board = test::loadBoard(c.fen);
    EXPECT_EQ(isAttacked(*board, c.square, c.side), c.attacked) << c.what;
}

constexpr int C3 = 43, D3 = 44, E3 = 45, F3 = 46, E4 = 55, D5 = 64, F5 = 66, E6 = 75;
constexpr int A2 = 31, D2 = 34, H3 = 48, A4 = 51, D8 = 94, G7 = 87, E5 = 65, G4 = 57;

INSTANTIATE_TEST_SUITE_P(
    Table, IsAttacked,
    testing::Values(
        AttackCase{"start: e3 by white pawns", START_FEN, E3, WHITE, 1},
        AttackCase{"start: f3 by pawns and knight", START_FEN, F3, WHITE, 1},
        AttackCase{"start: e4 not by white", START_FEN, E4, WHITE, 0},
        AttackCase{"start: e4 not by black", START_FEN, E4, BLACK, 0},
        AttackCase{"start: e6 by black", START_FEN, E6, BLACK, 1},
        AttackCase{"start: e3 not by black", START_FEN, E3, BLACK, 0},

        AttackCase{"black pawn d4 attacks e3", "4k3/8/8/8/3p4/8/8/4K3 w - - 0 1", E3, BLACK, 1},
        AttackCase{"black pawn d4 attacks c3", "4k3/8/8/8/3p4/8/8/4K3 w - - 0 1", C3, BLACK, 1},
        AttackCase{"black pawn d4 not straight ahead", "4k3/8/8/8/3p4/8/8/4K3 w - - 0 1", D3, BLACK, 0},
        AttackCase{"black pawn e4 not e3", "4k3/8/8/8/4p3/8/8/4K3 w - - 0 1", E3, BLACK, 0},
        AttackCase{"black pawn d4 not for white", "4k3/8/8/8/3p4/8/8/4K3 w - - 0 1", E3, WHITE, 0},
        AttackCase{"white pawn e4 attacks d5", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", D5, WHITE, 1},
        AttackCase{"white pawn e4 attacks f5", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", F5, WHITE, 1},
        AttackCase{"white pawn e4 not backwards", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", D3, WHITE, 0},

        AttackCase{"rook a1 along empty rank", "4k3/8/8/8/8/8/7K/R7 w - - 0 1", E1, WHITE, 1},
        AttackCase{"white knight c1 blocks rook", "4k3/8/8/8/8/8/7K/R1N5 w - - 0 1", E1, WHITE, 0},
        AttackCase{"black knight c1 blocks rook", "4k3/8/8/8/8/8/7K/R1n5 w - - 0 1", E1, WHITE, 0},
        AttackCase{"rook h1 does not wrap to a2", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", A2, WHITE, 0},

        AttackCase{"queen d4 along file", "4k3/8/8/8/3Q4/8/8/K7 w - - 0 1", D8, WHITE, 1},
        AttackCase{"queen d4 along rank", "4k3/8/8/8/3Q4/8/8/K7 w - - 0 1", A4, WHITE, 1},
        AttackCase{"queen d4 along diagonal", "4k3/8/8/8/3Q4/8/8/K7 w - - 0 1", G7, WHITE, 1},
        AttackCase{"queen d4 not a knight jump", "4k3/8/8/8/3Q4/8/8/K7 w - - 0 1", E6, WHITE, 0},
        AttackCase{"rook d4 not diagonally", "4k3/8/8/8/3R4/8/8/K7 w - - 0 1", G7, WHITE, 0},
        AttackCase{"rook d4 along file", "4k3/8/8/8/3R4/8/8/K7 w - - 0 1", D8, WHITE, 1},
        AttackCase{"bishop d4 not along file", "4k3/8/8/8/3B4/8/8/K7 w - - 0 1", D8, WHITE, 0},
        AttackCase{"bishop d4 diagonally", "4k3/8/8/8/3B4/8/8/K7 w - - 0 1", G7, WHITE, 1},
        AttackCase{"black bishop b7 to h1", "4k3/1b6/8/8/8/8/8/K7 b - - 0 1", H1, BLACK, 1},
        AttackCase{"black bishop b7 blocked by d5", "4k3/1b6/8/3P4/8/8/8/K7 b - - 0 1", H1, BLACK, 0},
        AttackCase{"black queen a8 down the file", "q3k3/8/8/8/8/8/8/4K3 b - - 0 1", A1, BLACK, 1},

        AttackCase{"own piece on the square does not count", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", A1, WHITE, 0},
        AttackCase{"defended piece is attacked", "R3k3/8/8/8/8/8/8/R3K3 w - - 0 1", A1, WHITE, 1},
        AttackCase{"enemy piece on the square is attacked", "4k3/8/8/8/8/8/7K/r6R w - - 0 1", A1, WHITE, 1},

        AttackCase{"king next to the square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", D2, WHITE, 1},
        AttackCase{"king two squares away", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", E3, WHITE, 0},
        AttackCase{"black king next to e7", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 85, BLACK, 1},

        AttackCase{"white knight g1 for white", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", H3, WHITE, 1},
        AttackCase{"white knight g1 not for black", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", H3, BLACK, 0},
        AttackCase{"black knight f7 attacks e5", "4k3/5n2/8/8/8/8/8/4K3 w - - 0 1", E5, BLACK, 1},
        AttackCase{"knight a4 does not wrap to h-file", "4k3/8/8/8/N7/8/8/4K3 w - - 0 1", G4, WHITE, 0}));

TEST(LineStep, LeadsAlongRanksFilesAndDiagonalsOnly) {
    const struct {
        int from;
        int to;
        int step;
    } cases[] = {
        {A1, H8, 11}, {H8, A1, -11}, {H1, A8, 9}, {A8, H1, -9}, {E1, E8, 10}, {E8, E1, -10},
        {A1, H1, 1},  {H1, A1, -1},  {E1, F1, 1}, {A1, 42, 0},  {E1, 46, 0},  {E1, E1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(lineStep(c.from, c.to), c.step) << c.from << " to " << c.to;
}

struct LineCase {
    const char* what;
    const char* fen;
    int from;
    int to;
    bool opens;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.what; }

class OpensLineToKing : public testing::TestWithParam<LineCase> {};

TEST_P(OpensLineToKing, Table) {
    const LineCase& c = GetParam();
    auto board = test::loadBoard(c.fen);
    const int mover = board->side;
    EXPECT_EQ(opensLineToKing(*board, board->kingSquare[mover], c.from, c.to, mover ^ 1), c.opens) << c.what;
}

constexpr int E2 = 35, C2 = 33, E7 = 85;

INSTANTIATE_TEST_SUITE_P(
    Table, OpensLineToKing,
    testing::Values(
        LineCase{"knight leaves a file pin", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", E2, C3, true},
        LineCase{"rook moves along its pin", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", E2, E5, false},
        LineCase{"rook takes the pinner", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", E2, E7, false},
        LineCase{"second piece still shields", "4k3/4r3/8/8/4P3/8/4N3/4K3 w - - 0 1", E2, C3, false},
        LineCase{"knight leaves a bishop's diagonal", "4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1", D2, F3, true},
        LineCase{"a rook does not pin on a diagonal", "4k3/8/8/r7/8/8/3N4/4K3 w - - 0 1", D2, F3, false},
        LineCase{"a queen pins on a diagonal", "4k3/8/8/q7/8/8/3N4/4K3 w - - 0 1", D2, F3, true},
        LineCase{"a bishop does not pin on a file", "4k3/4b3/8/8/8/8/4N3/4K3 w - - 0 1", E2, C3, false},
        LineCase{"own slider behind does not count", "4k3/8/8/B7/8/8/3N4/4K3 w - - 0 1", D2, F3, false},
        LineCase{"no line from the king", "4k3/8/8/8/8/8/2N4r/4K3 w - - 0 1", C2, A2 + 10, false},
        LineCase{"the rank ends at the border", "4k3/8/8/8/8/8/Nr6/7K w - - 0 1", A2, C3, false},
        LineCase{"black knight pinned by a white rook", "4k3/4n3/8/8/8/8/8/4RK2 b - - 0 1", E7, G7 - 10, true}));

// The plain definitions, looking out from the square along every line and
// jump on the mailbox, independent of the bit sets the engine keeps.
int attackedByWalking(const Board& board, int square, int side) {
    const auto& sq = board.squares;
    const int pawn = side == WHITE ? W_PAWN : B_PAWN;
    const int behind = side == WHITE ? -10 : 10;
    if (sq[square + behind - 1] == pawn || sq[square + behind + 1] == pawn) return 1;
    const int offset = side == WHITE ? 0 : B_PAWN - W_PAWN;
    for (int jump : knightDir)
        if (sq[square + jump] == W_KNIGHT + offset) return 1;
    for (int step : kingDir) {
        if (sq[square + step] == W_KING + offset) return 1;
        int t = square + step;
        while (sq[t] == EMPTY) t += step;
        const int slider = std::find(rookDir.begin(), rookDir.end(), step) != rookDir.end() ? W_ROOK : W_BISHOP;
        if (sq[t] == slider + offset || sq[t] == W_QUEEN + offset) return 1;
    }
    return 0;
}

std::vector<int> pinnedByWalking(const Board& board, int side) {
    std::vector<int> pinned;
    const int king = board.kingSquare[side];
    const int offset = side == WHITE ? B_PAWN - W_PAWN : 0;
    for (int step : kingDir) {
        int t = king + step;
        while (board.squares[t] == EMPTY) t += step;
        if (board.squares[t] == OFFBOARD || colourOf(board.squares[t]) != side) continue;
        const int shield = t;
        for (t += step; board.squares[t] == EMPTY; t += step) {
        }
        const int slider = std::find(rookDir.begin(), rookDir.end(), step) != rookDir.end() ? W_ROOK : W_BISHOP;
        if (board.squares[t] == slider + offset || board.squares[t] == W_QUEEN + offset) pinned.push_back(shield);
    }
    std::sort(pinned.begin(), pinned.end());
    return pinned;
}

TEST(AttackProperty, EverySquareAndPinAgreesWithAWalkOverTheBoard) {
    int positions = 0;
    int attacked = 0;
    int pins = 0;
    test::forEachTestPosition(150, [&](Board& board) {
        for (int square = A1; square <= H8; ++square) {
            if (!isPlayingSquare(square)) continue;
            for (int side : {WHITE, BLACK}) {
                const int expected = attackedByWalking(board, square, side);
                ASSERT_EQ(isAttacked(board, square, side), expected) << square << " by " << side;
                attacked += expected;
            }
        }
        for (int side : {WHITE, BLACK}) {
            std::array<int32_t, 8> found{};
            bool checked = false;
            const int count = pinsAndLineChecks(board, side, found, checked);
            std::vector<int> got(found.begin(), found.begin() + count);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, pinnedByWalking(board, side)) << "side " << side;
            pins += count;
        }
        ++positions;
    });
    EXPECT_GT(positions, 500);
    EXPECT_GT(attacked, 10000);
    EXPECT_GT(pins, 50);
}

}  // namespace
}  // namespace quill
