// The real engine binary driven through pipes, as a GUI drives it. Moves the
// engine writes are checked against positions built here with the engine's
// own rules library.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "search.h"

#include "engine_checks.h"
#include "engine_process.h"

namespace quill::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(engine.startError(), ""); }

    void TearDown() override {
        // Every engine must leave cleanly; a sanitized engine also reports
        // leaks and errors at exit through its status.
        if (!exitChecked && engine.startError().empty()) {
            engine.send("quit");
            EXPECT_EQ(engine.waitExit(scaled(5s)), std::optional<int>(0)) << "engine did not quit cleanly";
        }
        if (HasFailure()) printTranscriptTail(engine, 8000);
    }

    std::string next(Millis timeout = scaled(3s)) {
        auto line = engine.readLine(timeout);
        return line ? *line : "(nothing)";
    }

    // The reply to isready is the very next line: nothing was written before it.
    void expectReady() {
        engine.send("isready");
        EXPECT_EQ(next(), "readyok");
    }

    SearchResult readSearch(Millis timeout) { return quill::test::readSearch(engine, timeout); }

    SearchResult search(const std::string& go, Millis timeout = scaled(10s)) {
        engine.send(go);
        return readSearch(timeout);
    }

    // Starts an endless search once the engine is up, and lets it run on for
    // a while after its first iteration.
    void startEndlessSearch() {
        expectReady();
        engine.send("position startpos");
        engine.send("go infinite");
        const auto first = parseInfo(next(scaled(3s)));
        ASSERT_TRUE(first.has_value());
        firstInfo = *first;
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(engine.running());
    }

    // A stopped search answers with the best move of its last completed
    // iteration. Returns the time that the answer took.
    Millis expectStoppedSearchAnswer() {
        auto result = readSearch(scaled(2s));
        EXPECT_TRUE(result.bestmove.has_value());
        if (!result.bestmove) return result.elapsed;
        EXPECT_TRUE(result.unexpected.empty());
        const Info& last = result.infos.empty() ? firstInfo : result.infos.back();
        EXPECT_FALSE(last.pv.empty());
        if (!last.pv.empty()) {
            EXPECT_EQ(*result.bestmove, last.pv.front());
        }
        EXPECT_TRUE(Game().isLegal(*result.bestmove)) << *result.bestmove;
        return result.elapsed;
    }

    EngineProcess engine;
    bool exitChecked = false;
    Info firstInfo;
};

// ---- protocol --------------------------------------------------------------

TEST_F(EngineTest, IdentifiesItselfAndAnswersIsreadyAtAnyTime) {
    expectReady();  // before uci
    engine.send("uci");
    for (const char* expected : {"id name Quill", "id version 0.1 RX", "id author Quillwright", "uciok"})
        EXPECT_EQ(next(), expected);
    expectReady();
}

TEST_F(EngineTest, CommandsWithoutReplyWriteNothing) {
    const std::vector<std::string> silent = {
        "ucinewgame", "stop", "stopping", "hello", " quit", "QUIT", "Uci", " isready", "", "\t", "\r",
        "position startpos", "position startpos moves e2e4", "stop",
    };
    for (const auto& line : silent) {
        SCOPED_TRACE("line: \"" + line + "\"");
        engine.send(line);
        expectReady();
    }
    ASSERT_TRUE(engine.running());

    // A stop read outside a search does not spill into the next search.
    const auto result = search("go depth 1");
    ASSERT_EQ(result.infos.size(), 1u);
    ASSERT_TRUE(result.bestmove.has_value());
    Game game;
    ASSERT_TRUE(game.play("e2e4"));
    EXPECT_TRUE(game.isLegal(*result.bestmove)) << *result.bestmove;
}

TEST_F(EngineTest, QuitEndsTheProcessWithStatusZero) {
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(scaled(5s)), std::optional<int>(0));
    EXPECT_FALSE(engine.readLine(scaled(1s)).has_value());
    EXPECT_TRUE(engine.outputClosed());
    exitChecked = true;
}

TEST_F(EngineTest, EndOfInputEndsTheProcessWithStatusZero) {
    expectReady();
    engine.closeInput();
    // Promptly: an engine that spins on the closed input never gets here.
    EXPECT_EQ(engine.waitExit(scaled(2s)), std::optional<int>(0));
    exitChecked = true;
}

TEST_F(EngineTest, WindowsLineEndingsAreTolerated) {
    engine.send("isready\r");
    EXPECT_EQ(next(), "readyok");
    // The carriage return sticks to the last move token, which still counts.
    engine.send("position startpos moves e2e4 e7e5\r");
    const auto result = search("go depth 1\r");
    ASSERT_TRUE(result.bestmove.has_value());
    Game game;
    ASSERT_TRUE(game.play("e2e4") && game.play("e7e5"));
    EXPECT_TRUE(game.isLegal(*result.bestmove)) << *result.bestmove;
}

// ---- what a finished search reports ----------------------------------------

struct SearchCase {
    const char* name;
    std::string fen;    // empty: the start position
    std::string moves;  // the position command's moves list
    std::string go;
    size_t iterations;            // info lines, depth 1 upward
    std::optional<int> score;     // the score of every iteration from scoreFrom on
    int scoreFrom;
    std::string bestmove;         // empty: any legal move
    int64_t nodesPerIteration;    // nodes == this * depth; -1 unchecked
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

std::string repeated(const std::string& moves, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (i == 0 ? "" : " ") + moves;
    return out;
}

const SearchCase searchCases[] = {
    // Twenty root moves, each an alphaBeta node and a quiescence node, plus the root.
    {"StartDepthOne", "", "", "go depth 1", 1, std::nullopt, 1, "", 41},
    {"Checkmated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "", "go depth 3", 3, -99999, 1,
     "0000", 1},
    {"DepthCappedAt64", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "", "go depth 100", 64,
     -99999, 1, "0000", 1},
    {"Stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", "go depth 3", 3, 0, 1, "0000", 1},
    // Seen only from depth 2: at depth 1 the mated side is never asked to move.
    {"MateInOne", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "go depth 3", 3, 99998, 2, "a1a8", -1},
    {"RepetitionAtRoot", "", "g1f3 g8f6 f3g1 f6g8", "go depth 2", 2, 0, 1, "0000", 0},
    // Longer without a capture than the undo stack holds: the recent past still repeats.
    {"RepetitionAfterLongShuffle", "", repeated("g1f3 g8f6 f3g1 f6g8", 300), "go depth 2", 2, 0, 1, "0000", 0},
    {"WhitePromotes", "8/P7/8/8/8/8/8/k6K w - - 0 1", "", "go depth 4", 4, std::nullopt, 1, "a7a8q", -1},
    {"BlackPromotes", "K7/8/8/8/8/8/p7/7k b - - 0 1", "", "go depth 4", 4, std::nullopt, 1, "a2a1q", -1},
};

class SearchOutcome : public EngineTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchOutcome, ReportsEveryIterationAndTheBestMove) {
    const SearchCase& c = GetParam();
    engine.send(positionCommand(c.fen, c.moves));
    const auto result = search(c.go);
    ASSERT_TRUE(result.bestmove.has_value());
    EXPECT_TRUE(result.unexpected.empty());
    ASSERT_EQ(result.infos.size(), c.iterations);

    int64_t lastNodes = 0;
    for (size_t i = 0; i < result.infos.size(); ++i) {
        const Info& info = result.infos[i];
        SCOPED_TRACE("depth " + std::to_string(info.depth));
        EXPECT_EQ(info.depth, static_cast<int>(i) + 1);
        EXPECT_GE(info.nodes, lastNodes) << "nodes count from the start of go";
        lastNodes = info.nodes;
        if (c.nodesPerIteration >= 0) {
            EXPECT_EQ(info.nodes, c.nodesPerIteration * info.depth);
        }
        if (c.score) {
            if (info.depth >= c.scoreFrom) {
                EXPECT_EQ(info.score, *c.score);
            } else {
                EXPECT_NE(info.score, *c.score);
            }
        }
        // A null best move goes with an empty line, any other is the line's first move.
        if (c.bestmove == "0000") {
            EXPECT_TRUE(info.pv.empty());
        } else {
            ASSERT_FALSE(info.pv.empty());
        }
    }
    const Info& last = result.infos.back();
    if (c.bestmove == "0000") {
        EXPECT_EQ(*result.bestmove, "0000");
    } else {
        EXPECT_EQ(*result.bestmove, last.pv.front());
        Game game(c.fen.empty() ? START_FEN : c.fen);
        for (const auto& move : words(c.moves)) ASSERT_TRUE(game.play(move));
        EXPECT_TRUE(game.isLegal(*result.bestmove)) << *result.bestmove;
        if (!c.bestmove.empty()) {
            EXPECT_EQ(*result.bestmove, c.bestmove);
        }
    }
    expectReady();  // and nothing after the bestmove line
}

INSTANTIATE_TEST_SUITE_P(Positions, SearchOutcome, ::testing::ValuesIn(searchCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A game far longer than the undo stack, on a line far longer than any fixed
// input buffer: the engine must search the position after the last move.
TEST_F(EngineTest, LongGameIsAppliedInFull) {
    constexpr size_t plies = 1250;
    std::vector<std::string> moves;
    std::unique_ptr<Game> game;
    for (uint32_t seed = 1; seed < 200 && moves.size() < plies; ++seed) {
        std::mt19937 random(seed);
        game = std::make_unique<Game>();
        moves.clear();
        while (moves.size() < plies) {
            const auto legal = game->legalMoves();
            if (legal.empty()) break;
            moves.push_back(legal[random() % legal.size()]);
            ASSERT_TRUE(game->play(moves.back()));
        }
    }
    ASSERT_EQ(moves.size(), plies) << "no random game lasted long enough";

    std::string line = "position startpos moves";
    for (const auto& move : moves) line += " " + move;
    ASSERT_GT(line.size(), 2400u);
    engine.send(line);
    const auto result = search("go depth 2");
    ASSERT_TRUE(result.bestmove.has_value());
    ASSERT_EQ(result.infos.size(), 2u);
    EXPECT_TRUE(game->isLegal(*result.bestmove)) << *result.bestmove;

    // The same search run here on the same position, history included, finds
    // the same scores, node counts and lines.
    SearchInfo info{};
    PVLine pv;
    pv.count = 0;
    for (const Info& reported : result.infos) {
        SCOPED_TRACE("depth " + std::to_string(reported.depth));
        const int score = alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, reported.depth, game->board(), info, pv);
        std::vector<std::string> line64;
        for (int i = 0; i < pv.count; ++i) line64.push_back(moveText(pv.moves[i]));
        EXPECT_EQ(reported.score, score);
        EXPECT_EQ(reported.nodes, info.nodes);
        EXPECT_EQ(reported.pv, line64);
    }
}

// ---- stopping a search -----------------------------------------------------

TEST_F(EngineTest, StopEndsAnEndlessSearchPromptly) {
    startEndlessSearch();
    engine.send("stop");
    EXPECT_LE(expectStoppedSearchAnswer().count(), scaled(100ms).count());
    expectReady();
}

TEST_F(EngineTest, IsreadyDuringASearchStopsItAndIsConsumed) {
    startEndlessSearch();
    engine.send("isready");
    expectStoppedSearchAnswer();
    // Were the isready still pending, its readyok would come before these.
    engine.send("uci");
    EXPECT_EQ(next(), "id name Quill");
    for (int i = 0; i < 3; ++i) next();
    expectReady();
}

TEST_F(EngineTest, QuitDuringASearchOnlyStopsIt) {
    startEndlessSearch();
    engine.send("quit");
    expectStoppedSearchAnswer();
    expectReady();
    EXPECT_TRUE(engine.running());
}

TEST_F(EngineTest, EndOfInputDuringASearchAnswersThenExits) {
    startEndlessSearch();
    engine.closeInput();
    expectStoppedSearchAnswer();
    EXPECT_EQ(engine.waitExit(scaled(2s)), std::optional<int>(0));
    exitChecked = true;
}

// The engine's next writes fail; it must neither die of them nor keep running.
TEST_F(EngineTest, GuiGoingAwayDuringASearchEndsTheEngineCleanly) {
    startEndlessSearch();
    engine.closeOutput();
    engine.closeInput();
    EXPECT_EQ(engine.waitExit(scaled(2s)), std::optional<int>(0));
    exitChecked = true;
}

TEST_F(EngineTest, DepthAboveTheCapStillSearchesUntilStopped) {
    expectReady();
    engine.send("position startpos");
    engine.send("go depth 100");
    std::this_thread::sleep_for(200ms);
    engine.send("stop");
    expectStoppedSearchAnswer();
    expectReady();
}

// ---- deadlines -------------------------------------------------------------

struct DeadlineCase {
    const char* name;
    std::string moves;  // from the start position
    std::string go;
    int deadline;  // milliseconds after go
};

void PrintTo(const DeadlineCase& c, std::ostream* os) { *os << c.name; }

const DeadlineCase deadlineCases[] = {
    {"ClockShareAndIncrement", "", "go wtime 60000 btime 60000 winc 1000 binc 1000", 60000 / 40 + 1000 - 20},
    {"BlackUsesItsOwnClock", "e2e4", "go wtime 1 btime 8000 movestogo 10", 8000 / 10 - 20},
    {"MoveTime", "", "go movetime 300", 300 - 20},
    // The increment arrives after the move: it must not be spent beforehand.
    {"ClockBelowIncrement", "", "go wtime 50 winc 1000", 50 - 20},
    {"MovesToGoZero", "", "go wtime 1000 movestogo 0", 1000 / 40 - 20},
};

class Deadline : public EngineTest, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(Deadline, AnswersWithALegalMoveWhenTimeIsUp) {
    const DeadlineCase& c = GetParam();
    engine.send(positionCommand("", c.moves));
    expectReady();
    const auto result = search(c.go);
    ASSERT_TRUE(result.bestmove.has_value());
    Game game;
    for (const auto& move : words(c.moves)) ASSERT_TRUE(game.play(move));
    EXPECT_TRUE(game.isLegal(*result.bestmove)) << *result.bestmove;
    // No iteration to depth 64 ends early, so the search runs to its deadline.
    EXPECT_GE(result.elapsed.count(), c.deadline - 10);
    EXPECT_LE(result.elapsed.count(), c.deadline + scaled(300ms).count());
}

INSTANTIATE_TEST_SUITE_P(Limits, Deadline, ::testing::ValuesIn(deadlineCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(EngineTest, PositionWithoutOneKingEachAnswersNullMoveAtOnce) {
    for (const char* fen : {"8/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/8 b - - 0 1",
                            "4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        engine.send(positionCommand(fen, ""));
        engine.send("go infinite");
        EXPECT_EQ(next(scaled(500ms)), "bestmove 0000");
        expectReady();
    }
}

// ---- malformed input -------------------------------------------------------

TEST_F(EngineTest, MalformedInputNeitherCrashesNorHangs) {
    const std::string longMoves = [] {
        std::string text = "position startpos moves";
        while (text.size() < 100000) text += " e2e4";
        return text;
    }();
    const std::vector<std::string> lines = {
        "position fen garbage",
        "position fen rnbqkbnr/pppppppp/8",
        "position fen 9/8/8/8/8/8/8/8 w - - 0 1",
        "position fen kkkkkkkkkkkk/KKKKKKKKKKKK/qqqqqqqq/QQQQQQQQ/8/8/8/8 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 x KQkq z9 99999999999999999999 -99999999999999999999",
        "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq e6 0 1",
        "go depth 3",
        "position fen P6k/8/8/8/8/8/8/K6p w - - 0 1",
        "go depth 3",
        "position fen 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",  // the side not to move is in check
        "go depth 3",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4",
        "position",
        "position ",
        "position fen",
        "position startpos moves",
        "position startpos moves e2e4  e7e5 zzzz e7e8q",
        "position fenfenfen moves moves moves",
        "go",
        "go wtime",
        "go depth",
        "go depth 0",
        "go depth -5",
        "go movetime -1 depth 2",
        "go wtime -2147483648 btime -2147483648",
        "go wtime 99999999999999999999 winc 99999999999999999999 movestogo 99999999999999999999",
        "go movestogo -1 wtime 1000",
        "go depth 99999999999999999999",
        "gowtime5",
        "\0\0\0"s,
        "\0isready"s,
        "position startpos\0 moves e2e4"s,
        "go\0 depth 1"s,
        "\xff\xfe\x80 position \x01"s,
        longMoves,
        "position fen " + std::string(100000, 'p'),
        std::string(100000, 'x'),
    };
    for (const auto& line : lines) {
        SCOPED_TRACE("line: \"" + line.substr(0, 80) + "\"");
        engine.send(line);
        if (line.starts_with("go")) {
            // Short searches end by themselves; anything longer is stopped.
            auto result = readSearch(300ms);
            if (!result.bestmove) {
                engine.send("stop");
                result = readSearch(scaled(2s));
            }
            ASSERT_TRUE(result.bestmove.has_value());
            EXPECT_TRUE(result.unexpected.empty());
            EXPECT_TRUE(*result.bestmove == "0000" || isMoveText(*result.bestmove)) << *result.bestmove;
        }
        // Bad placement text is reported; nothing else is written.
        engine.send("isready");
        std::string reply = next(scaled(5s));
        while (reply == "Invalid FEN string!") reply = next(scaled(5s));
        ASSERT_EQ(reply, "readyok");
        ASSERT_TRUE(engine.running());
    }

    engine.send("position startpos moves d2d4");
    const auto result = search("go depth 2");
    ASSERT_TRUE(result.bestmove.has_value());
    Game game;
    ASSERT_TRUE(game.play("d2d4"));
    EXPECT_TRUE(game.isLegal(*result.bestmove)) << *result.bestmove;
}

}  // namespace
}  // namespace quill::test
