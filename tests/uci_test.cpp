#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "uci.h"

namespace quill {
namespace {

// The limits of a go command are a pure function of its text, the side to
// move and the clock reading, so every rule is checked here without a clock.
struct GoCase {
    const char* line;
    int side;
    int timeSet;
    int64_t planned;  // stopTime - startTime, when timeSet is 1
    int64_t hard;     // hardStopTime - startTime, likewise
    int depth;
    int64_t nodeLimit = NO_NODE_LIMIT;
    int mateMoves = 0;
};

void PrintTo(const GoCase& c, std::ostream* os) { *os << '"' << c.line << "\" side " << c.side; }

constexpr int64_t NOW = 1'000'000;

const GoCase goCases[] = {
    // time / movestogo + increment - 20, movestogo 40 when absent; the hard
    // limit is the clock less 20.
    {"go wtime 1000 btime 1000 movestogo 10", WHITE, 1, 80, 980, MAX_DEPTH},
    {"go wtime 100000 winc 1000", WHITE, 1, 100000 / 40 + 1000 - 20, 100000 - 20, MAX_DEPTH},
    {"go wtime 60000 btime 8000 movestogo 10", BLACK, 1, 780, 7980, MAX_DEPTH},
    // A move time replaces the clock. The increment is added to the plan, but
    // the move time itself less 20 bounds it.
    {"go movetime 500", WHITE, 1, 480, 480, MAX_DEPTH},
    {"go movetime 500 winc 100", WHITE, 1, 480, 480, MAX_DEPTH},
    {"go movetime 10000 winc 100", WHITE, 1, 9980, 9980, MAX_DEPTH},
    {"go movetime 40 winc 100", WHITE, 1, 20, 20, MAX_DEPTH},
    {"go wtime 100 movetime 500", WHITE, 1, 480, 480, MAX_DEPTH},
    // The other side's keywords are ignored.
    {"go movetime 500 winc 100", BLACK, 1, 480, 480, MAX_DEPTH},
    {"go wtime 1000", BLACK, 0, 0, 0, MAX_DEPTH},
    {"go btime 1000 binc 500", WHITE, 0, 0, 0, MAX_DEPTH},
    // No limits: depth 64, no deadline; unknown parameters change nothing.
    {"go", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go infinite", BLACK, 0, 0, 0, MAX_DEPTH},
    {"go ponder searchmoves e2e4", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go ponder wtime 4000", WHITE, 1, 4000 / 40 - 20, 4000 - 20, MAX_DEPTH},
    {"go depth 3", WHITE, 0, 0, 0, 3},
    {"go depth 100", WHITE, 0, 0, 0, MAX_DEPTH},
    // Of a repeated keyword the first counts.
    {"go depth 3 depth 5", WHITE, 0, 0, 0, 3},
    {"go movetime 100 movetime 900", WHITE, 1, 80, 80, MAX_DEPTH},
    // A value glued to its keyword loses its first character.
    {"go depth12", WHITE, 0, 0, 0, 2},
    {"go movetime1500", WHITE, 1, 500 - 20, 500 - 20, MAX_DEPTH},
    // Short budgets keep back half of themselves instead of 20 ms, so a short
    // clock or move time still plans a search (the plan ends a search only
    // once an iteration has completed; the hard limit ends it regardless).
    {"go wtime 100", WHITE, 1, 1, 80, MAX_DEPTH},
    {"go btime 100", BLACK, 1, 1, 80, MAX_DEPTH},
    {"go wtime 100 btime 100", WHITE, 1, 1, 80, MAX_DEPTH},
    {"go movetime 1", WHITE, 1, 1, 1, MAX_DEPTH},
    {"go movetime 5", WHITE, 1, 3, 3, MAX_DEPTH},
    {"go movetime 10", WHITE, 1, 5, 5, MAX_DEPTH},
    {"go movetime 20", WHITE, 1, 10, 10, MAX_DEPTH},
    {"go wtime 780", WHITE, 1, 19 - 9, 760, MAX_DEPTH},
    {"go wtime 790 btime 740", WHITE, 1, 19 - 9, 770, MAX_DEPTH},
    {"go wtime 15", WHITE, 1, 0, 15 - 7, MAX_DEPTH},
    {"go wtime 1000 movestogo 0", WHITE, 1, 25 - 12, 980, MAX_DEPTH},  // movestogo 0 counts as absent
    {"go wtime 0", WHITE, 1, 0, 0, MAX_DEPTH},
    {"go wtime 0 winc 100", WHITE, 1, 0, 0, MAX_DEPTH},
    // Never plan past the hard limit, however large the increment.
    {"go wtime 50 winc 1000", WHITE, 1, 30, 30, MAX_DEPTH},
    {"go wtime 15 winc 2000 btime 15 binc 2000", BLACK, 1, 8, 8, MAX_DEPTH},
    // Negative values: -1 means absent, others are taken as they are, and
    // keep nothing back; a deadline before the start stops the search at its
    // first check point.
    {"go movetime -1 depth 2", WHITE, 0, 0, 0, 2},
    {"go wtime -1", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go depth -1", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go depth -5", WHITE, 0, 0, 0, -5},
    {"go depth 0", WHITE, 0, 0, 0, 0},
    {"go wtime -1000", WHITE, 1, -1000, -1000, MAX_DEPTH},
    {"go movetime -5", WHITE, 1, -5, -5, MAX_DEPTH},
    {"go wtime 1000 movestogo -1", WHITE, 1, -1000, 980, MAX_DEPTH},
    {"go wtime 1000 winc -500", WHITE, 1, 25 - 500, 980, MAX_DEPTH},
    // Out-of-range numbers saturate instead of wrapping.
    {"go wtime 99999999999999999999 movestogo 1", WHITE, 1, int64_t{INT32_MAX} - 20, int64_t{INT32_MAX} - 20, MAX_DEPTH},
    {"go wtime 99999999999999999999 winc 99999999999999999999", WHITE, 1, int64_t{INT32_MAX} - 20,
     int64_t{INT32_MAX} - 20, MAX_DEPTH},
    {"go depth 99999999999999999999", WHITE, 0, 0, 0, MAX_DEPTH},
    // A node limit, alone or with the others.
    {"go nodes 20000", WHITE, 0, 0, 0, MAX_DEPTH, 20000},
    {"go nodes 1", BLACK, 0, 0, 0, MAX_DEPTH, 1},
    {"go depth 3 nodes 5000 movetime 100", WHITE, 1, 80, 80, 3, 5000},
    {"go nodes 99999999999999999999", WHITE, 0, 0, 0, MAX_DEPTH, INT32_MAX},
    // A mate search: mate in N is proven at depth 2N.
    {"go mate 1", WHITE, 0, 0, 0, 2, NO_NODE_LIMIT, 1},
    {"go mate 3", BLACK, 0, 0, 0, 6, NO_NODE_LIMIT, 3},
    {"go mate 3 depth 4", WHITE, 0, 0, 0, 4, NO_NODE_LIMIT, 3},
    {"go depth 10 mate 3", WHITE, 0, 0, 0, 6, NO_NODE_LIMIT, 3},
    {"go mate 40", WHITE, 0, 0, 0, MAX_DEPTH, NO_NODE_LIMIT, 40},
    {"go mate 99999999999999999999", WHITE, 0, 0, 0, MAX_DEPTH, NO_NODE_LIMIT, INT32_MAX},
    {"go nodes 1000 mate 3 searchmoves e2e4", WHITE, 0, 0, 0, 6, 1000, 3},
    // Counts that ask for nothing, exactly as if the keyword were absent.
    {"go nodes 0", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go nodes -5", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go nodes", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go mate 0", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go mate -1", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go mate", WHITE, 0, 0, 0, MAX_DEPTH},
    {"go nodes x mate y", WHITE, 0, 0, 0, MAX_DEPTH},
    // No keyword reaches into another: "searchmoves" is no "movestogo".
    {"go wtime 1000 searchmoves e2e4 d2d4", WHITE, 1, 25 - 12, 980, MAX_DEPTH},
    {"go movestogo 10 wtime 1000", WHITE, 1, 100 - 20, 980, MAX_DEPTH},
};

class GoLimits : public ::testing::TestWithParam<GoCase> {};

TEST_P(GoLimits, FollowTheGoRules) {
    const GoCase& c = GetParam();
    const SearchLimits limits = goLimits(c.line, c.side, NOW);
    EXPECT_EQ(limits.startTime, NOW);
    EXPECT_EQ(limits.timeSet, c.timeSet);
    if (c.timeSet == 1) {
        EXPECT_EQ(limits.stopTime - limits.startTime, c.planned);
        EXPECT_EQ(limits.hardStopTime - limits.startTime, c.hard);
    }
    EXPECT_EQ(limits.depth, c.depth);
    EXPECT_EQ(limits.nodeLimit, c.nodeLimit);
    EXPECT_EQ(limits.mateMoves, c.mateMoves);
}

INSTANTIATE_TEST_SUITE_P(Table, GoLimits, ::testing::ValuesIn(goCases));

TEST(GoLimitsCap, AFuzzerCapBoundsEveryDepth) {
    EXPECT_EQ(goLimits("go", WHITE, NOW, 2).depth, 2);
    EXPECT_EQ(goLimits("go depth 5", WHITE, NOW, 2).depth, 2);
    EXPECT_EQ(goLimits("go depth 1", WHITE, NOW, 2).depth, 1);
}

// The moves after "searchmoves": legal ones, up to the first token that is
// not, in the order the search tries them.
TEST(ReadSearchMoves, KeepsTheLegalMovesNamedUpToTheFirstOtherToken) {
    constexpr const char* PINNED = "position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1";
    constexpr const char* CASTLING = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    constexpr const char* PROMOTION = "position fen 8/P7/8/8/8/8/8/k6K w - - 0 1";
    const struct {
        const char* position;
        const char* go;
        std::vector<std::string> moves;
    } cases[] = {
        {"position startpos", "go searchmoves e2e4 d2d4", {"d2d4", "e2e4"}},
        {"position startpos", "go depth 3 searchmoves g1f3 b1c3 e2e4", {"e2e4", "b1c3", "g1f3"}},
        {"position startpos", "go searchmoves e2e4 e2e4", {"e2e4"}},
        {"position startpos", "go searchmoves\te2e4  d2d4\r", {"d2d4", "e2e4"}},
        // The list ends at the first token that is no legal move.
        {"position startpos", "go searchmoves e2e4 e2e5 d2d4", {"e2e4"}},
        {"position startpos", "go searchmoves e2e4 depth 3 d2d4", {"e2e4"}},
        {"position startpos", "go searchmoves e2e4x d2d4", {}},
        {"position startpos", "go searchmoves e7e5", {}},
        {"position startpos", "go searchmoves", {}},
        {"position startpos", "go searchmoves garbage", {}},
        {"position startpos", "go e2e4 d2d4", {}},
        {PINNED, "go searchmoves e2d3 e1d1", {}},
        {PINNED, "go searchmoves e1d1 e2d3", {"e1d1"}},
        {CASTLING, "go searchmoves e1g1 e1c1", {"e1g1", "e1c1"}},
        {PROMOTION, "go searchmoves a7a8n a7a8q", {"a7a8q", "a7a8n"}},
        {PROMOTION, "go searchmoves a7a8 a7a8q", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.go);
        auto board = std::make_unique<Board>();
        position(c.position, *board);
        const auto before = test::snapshot(*board);
        std::array<Move, MAX_MOVES> moves{};
        const int count = readSearchMoves(c.go, *board, moves);
        std::vector<std::string> read;
        for (int i = 0; i < count; ++i) read.push_back(test::moveText(moves[i]));
        EXPECT_EQ(read, c.moves);
        EXPECT_EQ(test::snapshot(*board), before) << "the board, piece lists included, is left as it was";
    }
}

}  // namespace
}  // namespace quill
