#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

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
    {"go nodes 1000 mate 3 searchmoves e2e4", WHITE, 0, 0, 0, MAX_DEPTH},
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
}

INSTANTIATE_TEST_SUITE_P(Table, GoLimits, ::testing::ValuesIn(goCases));

TEST(GoLimitsCap, AFuzzerCapBoundsEveryDepth) {
    EXPECT_EQ(goLimits("go", WHITE, NOW, 2).depth, 2);
    EXPECT_EQ(goLimits("go depth 5", WHITE, NOW, 2).depth, 2);
    EXPECT_EQ(goLimits("go depth 1", WHITE, NOW, 2).depth, 1);
}

}  // namespace
}  // namespace quill
