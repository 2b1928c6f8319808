#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation.h"
#include "makemove.h"
#include "search.h"
#include "test_support.h"
#include "uci.h"

namespace quill {
namespace {

using test::loadBoard;
using test::moveText;
using test::snapshot;

constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* WHITE_MATED = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
constexpr const char* BLACK_MATED = "rnbqkbnr/ppppp2p/5p2/6pQ/3PP3/8/PPP2PPP/RNB1KBNR b KQkq - 1 3";
constexpr const char* STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// The start position again after both knights went out and back.
constexpr const char* REPEATED_START = "position startpos moves g1f3 g8f6 f3g1 f6g8";

// Nothing waiting, no clock: the search runs to its depth.
SearchInfo freshInfo(InputSource* input = nullptr) {
    SearchInfo info;
    info.startTime = current_timestamp();
    info.lastOutput = info.startTime;
    info.input = input;
    return info;
}

std::unique_ptr<Board> setUp(const std::string& command) {
    auto board = std::make_unique<Board>();
    position(command, *board);
    return board;
}

std::string fenCommand(const std::string& fen) { return "position fen " + fen; }

TEST(AlphaBeta, ScoresARootWithoutLegalMovesAsMateOrStalemate) {
    const struct {
        const char* fen;
        int score;
    } cases[] = {{WHITE_MATED, -MATE_SCORE}, {BLACK_MATED, -MATE_SCORE}, {STALEMATE, 0}};
    for (const auto& c : cases) {
        for (int depth = 1; depth <= 3; ++depth) {
            auto board = loadBoard(c.fen);
            SearchInfo info = freshInfo();
            PVLine pv;
            pv.count = 3;
            EXPECT_EQ(alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, depth, *board, info, pv), c.score)
                << c.fen << " depth " << depth;
            EXPECT_EQ(pv.count, 0) << c.fen;
            EXPECT_EQ(info.nodes, 1) << "only the root is counted";
        }
    }
}

TEST(AlphaBeta, SeesMateInOneFromDepthTwo) {
    const struct {
        const char* fen;
        const char* mate;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},
        {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "d8d1"},
    };
    for (const auto& c : cases) {
        auto board = loadBoard(c.fen);
        SearchInfo info = freshInfo();
        PVLine pv;
        pv.count = 0;
        // At depth 1 the mated side is only stood pat on by the quiescence search.
        EXPECT_LT(alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 1, *board, info, pv), MATE_SCORE - 1) << c.fen;
        for (int depth = 2; depth <= 3; ++depth) {
            EXPECT_EQ(alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, depth, *board, info, pv), MATE_SCORE - 1)
                << c.fen << " depth " << depth;
            ASSERT_EQ(pv.count, 1) << c.fen;
            EXPECT_EQ(moveText(pv.moves[0]), c.mate);
        }
    }
}

TEST(AlphaBeta, RepeatedRootIsSearchedAndARepeatingChildIsADraw) {
    auto board = setUp(REPEATED_START);
    ASSERT_EQ(board->gamePly, 4);
    const auto before = snapshot(*board);
    SearchInfo info = freshInfo();
    PVLine pv;
    pv.count = 0;
    const int score = alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 1, *board, info, pv);
    // g1f3 brings back the position after the first move: a draw, not a node.
    EXPECT_EQ(info.nodes, 1 + 2 * 19);
    ASSERT_EQ(pv.count, 1);
    EXPECT_NE(moveText(pv.moves[0]), "g1f3");
    EXPECT_EQ(snapshot(*board), before);

    // Without that history g1f3 is the best move and scores more.
    auto fresh = loadBoard(START_FEN);
    SearchInfo freshSearch = freshInfo();
    PVLine freshPv;
    freshPv.count = 0;
    EXPECT_GT(alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 1, *fresh, freshSearch, freshPv), score);
    EXPECT_EQ(freshSearch.nodes, 1 + 2 * 20);
    ASSERT_EQ(freshPv.count, 1);
    EXPECT_EQ(moveText(freshPv.moves[0]), "g1f3");
}

TEST(AlphaBeta, DepthOneCountsTheRootAndTwoPerLegalNonRepeatingMove) {
    // Quiet positions: no capture follows any root move, so the count is exact.
    const struct {
        const char* command;
        int64_t nodes;
    } cases[] = {
        {"position startpos", 1 + 2 * 20},
        // In check with seven pseudo-legal moves of which only Ke2 is legal.
        {"position fen 4k3/8/8/8/8/8/3P1P2/r3K3 w - - 0 1", 1 + 2 * 1},
        // 22 legal moves; f6g8 would bring back the start position.
        {"position startpos moves g1f3 g8f6 f3g1", 1 + 2 * 21},
    };
    for (const auto& c : cases) {
        auto board = setUp(c.command);
        SearchInfo info = freshInfo();
        PVLine pv;
        pv.count = 0;
        alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 1, *board, info, pv);
        EXPECT_EQ(info.nodes, c.nodes) << c.command;
        EXPECT_EQ(pv.count, 1) << c.command;
    }
}

TEST(AlphaBeta, EachCaptureAtTheHorizonAddsAQuiescenceNode) {
    // One legal move, Kxg2. The quiescence search after it finds one capture,
    // Bxc3, and nothing to capture after that.
    auto board = loadBoard("7k/8/8/8/8/2N5/6q1/b6K w - - 0 1");
    SearchInfo info = freshInfo();
    PVLine pv;
    pv.count = 0;
    alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 1, *board, info, pv);
    ASSERT_EQ(pv.count, 1);
    EXPECT_EQ(moveText(pv.moves[0]), "h1g2");
    EXPECT_EQ(info.nodes, 1 + 2 + 1);
}

TEST(QSearch, StandsPatAndFailsHard) {
    const struct {
        const char* fen;
        int alphaOffset;  // window relative to the static score
        int betaOffset;
        int expectedOffset;
    } cases[] = {
        {START_FEN, -INFINITE_SCORE, INFINITE_SCORE, 0},
        {START_FEN, 10, 20, 10},    // nothing reaches alpha: alpha comes back
        {START_FEN, -20, -10, -10},  // the static score beats beta
        {START_FEN, -20, 0, 0},      // equal to beta is a cutoff too
        // Captures are there but standing pat already fails high: none is tried.
        {KIWIPETE, -20, -10, -10},
        // In check and mated, yet the quiescence search only stands pat.
        {WHITE_MATED, -INFINITE_SCORE, INFINITE_SCORE, 0},
    };
    for (const auto& c : cases) {
        auto board = loadBoard(c.fen);
        const int standPat = evaluate(*board);
        auto window = [standPat](int offset) {
            return offset == INFINITE_SCORE || offset == -INFINITE_SCORE ? offset : standPat + offset;
        };
        SearchInfo info = freshInfo();
        EXPECT_EQ(qSearch(window(c.alphaOffset), window(c.betaOffset), *board, info), standPat + c.expectedOffset)
            << c.fen << " window " << c.alphaOffset << ", " << c.betaOffset;
        EXPECT_EQ(info.nodes, 1) << c.fen;
    }
}

TEST(QSearch, TakesAWinningCapture) {
    // exd5 wins the queen; after it Black has nothing to capture.
    auto board = loadBoard("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    Move capture{};
    for (const Move& m : test::legalMoves(*board))
        if (moveText(m) == "e4d5") capture = m;
    ASSERT_EQ(makeMove(*board, capture), 1);
    const int afterCapture = -evaluate(*board);
    takeMove(*board);

    SearchInfo info = freshInfo();
    EXPECT_EQ(qSearch(-INFINITE_SCORE, INFINITE_SCORE, *board, info), afterCapture);
    EXPECT_GT(afterCapture, evaluate(*board));
    EXPECT_EQ(info.nodes, 2);
}

TEST(AlphaBeta, StopUnwindsToTheRootPosition) {
    // Input waiting makes the check point raise the stop flag: at the very
    // first node, or deep in the tree when the count reaches 1024.
    for (const int64_t startNodes : {int64_t{0}, int64_t{1}}) {
        auto board = loadBoard(KIWIPETE);
        const auto before = snapshot(*board);
        MemoryInput input("stop\n");
        SearchInfo info = freshInfo(&input);
        info.nodes = startNodes;
        PVLine pv;
        pv.count = 0;
        EXPECT_EQ(alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 4, *board, info, pv), 0);
        EXPECT_EQ(info.stopped, 1);
        EXPECT_EQ(snapshot(*board), before) << test::describeDifference(snapshot(*board), before);
        if (startNodes == 1) {
            EXPECT_GE(info.nodes, 1024);
            EXPECT_LT(info.nodes, 1024 + 100) << "the search went on after the stop";
        }
    }
}

// ---- the search as the protocol sees it ----------------------------------

struct InfoLine {
    int depth;
    int score;
    int64_t nodes;
    std::vector<std::string> pv;
};

struct SearchOutput {
    std::vector<InfoLine> infos;
    int progressLines = 0;
    std::string bestmove;
    std::string text;
};

bool isMoveText(const std::string& t) {
    auto square = [&t](size_t i) { return t[i] >= 'a' && t[i] <= 'h' && t[i + 1] >= '1' && t[i + 1] <= '8'; };
    const bool promotion = t.size() == 5 && std::string_view("qrbn").find(t[4]) != std::string_view::npos;
    return (t.size() == 4 || promotion) && square(0) && square(2);
}

// Accepts "info depth D score cp S nodes N nps X time T pv M1 M2 ... " only
// if writing its fields back in that format gives the line exactly.
std::optional<InfoLine> parseInfo(const std::string& line) {
    std::istringstream in(line);
    std::string words[7];
    InfoLine parsed{};
    int64_t nps = 0;
    int64_t time = 0;
    if (!(in >> words[0] >> words[1] >> parsed.depth >> words[2] >> words[3] >> parsed.score >> words[4] >>
          parsed.nodes >> words[5] >> nps >> words[6] >> time))
        return std::nullopt;
    std::ostringstream canonical;
    canonical << "info depth " << parsed.depth << " score cp " << parsed.score << " nodes " << parsed.nodes << " nps "
              << nps << " time " << time << " pv ";
    std::string word;
    in >> word;
    for (std::string move; in >> move;) {
        if (!isMoveText(move)) return std::nullopt;
        parsed.pv.push_back(move);
        canonical << move << ' ';
    }
    if (canonical.str() != line || nps < 0 || time < 0) return std::nullopt;
    return parsed;
}

SearchOutput runSearch(Board& board, SearchInfo& info) {
    PVLine pv;
    pv.count = 0;
    testing::internal::CaptureStdout();
    search(board, info, pv);
    SearchOutput out;
    out.text = testing::internal::GetCapturedStdout();

    std::istringstream lines(out.text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(out.bestmove.empty()) << "a line after bestmove:\n" << out.text;
        if (const auto parsed = parseInfo(line)) {
            out.infos.push_back(*parsed);
        } else if (line.starts_with("info depth ") && line.find(" score ") == std::string::npos) {
            // A progress line, written when an iteration runs longer than a
            // second: slow builds reach that here.
            ++out.progressLines;
        } else if (line.starts_with("bestmove ") && (line.substr(9) == "0000" || isMoveText(line.substr(9)))) {
            out.bestmove = line.substr(9);
        } else {
            ADD_FAILURE() << "malformed line '" << line << "' in:\n" << out.text;
        }
    }
    EXPECT_FALSE(out.bestmove.empty()) << out.text;
    EXPECT_EQ(out.text.back(), '\n');
    return out;
}

SearchOutput runSearch(Board& board, int depth, InputSource* input = nullptr) {
    SearchInfo info = freshInfo(input);
    info.depth = depth;
    return runSearch(board, info);
}

// The planned end stops a search only once it has a searched move to play;
// the hard limit stops it regardless.
TEST(Search, PlanWaitsForACompletedIterationTheHardLimitDoesNot) {
    const struct {
        int64_t planned;  // from the start; negative: already past
        int64_t hard;
        bool searched;
    } cases[] = {{-1000, 60000, true}, {-1000, -1000, false}};
    for (const auto& c : cases) {
        auto board = loadBoard(START_FEN);
        SearchInfo info = freshInfo();
        info.depth = MAX_DEPTH;
        info.timeSet = 1;
        info.stopTime = info.startTime + c.planned;
        info.hardStopTime = info.startTime + c.hard;
        const SearchOutput out = runSearch(*board, info);
        // Depths 1 and 2 take 698 nodes; the check point at node 1024 ends
        // the search in the third.
        if (c.searched) {
            ASSERT_EQ(out.infos.size(), 2u) << out.text;
            EXPECT_LT(info.nodes, 1024 + 100) << "the search went on after the plan had passed";
            EXPECT_EQ(out.bestmove, out.infos.back().pv[0]);
        } else {
            EXPECT_TRUE(out.infos.empty()) << out.text;
            EXPECT_EQ(out.bestmove, "a2a3") << "the first move tried";
        }
    }
}

TEST(Search, DepthOneWritesOneInfoLineThenItsMove) {
    auto board = loadBoard(START_FEN);
    const SearchOutput out = runSearch(*board, 1);
    ASSERT_EQ(out.infos.size(), 1u) << out.text;
    const InfoLine& line = out.infos[0];
    EXPECT_EQ(line.depth, 1);
    EXPECT_EQ(line.nodes, 41);
    ASSERT_EQ(line.pv.size(), 1u);
    EXPECT_EQ(out.bestmove, line.pv[0]);

    auto fresh = loadBoard(START_FEN);
    SearchInfo info = freshInfo();
    PVLine pv;
    pv.count = 0;
    EXPECT_EQ(line.score, alphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 1, *fresh, info, pv));
}

// Polls find nothing waiting until the given one; from then on input waits.
class InputFromPoll final : public InputSource {
public:
    explicit InputFromPoll(int firstWaiting) : firstWaiting_(firstWaiting) {}
    Peek peekLine(std::string_view&) override { return ++polls_ >= firstWaiting_ ? Peek::Unknown : Peek::Nothing; }

protected:
    size_t fill(char*, size_t) override { return 0; }
    int pending() override { return 0; }
    long fillWaiting(char*, size_t) override { return 0; }

private:
    int firstWaiting_;
    int polls_ = 0;
};

TEST(Search, WithoutACompletedIterationStillAnswersALegalMove) {
    const struct {
        const char* fen;
        int depth;
        int stopAtPoll;  // 0: never
        const char* bestmove;
    } cases[] = {
        // The first move in the search's order: pawn moves score above knight moves.
        {START_FEN, 0, 0, "a2a3"},
        {START_FEN, -5, 0, "a2a3"},
        // Input already waiting stops the first iteration at its first node.
        {START_FEN, 5, 1, "a2a3"},
        // In check: of seven pseudo-legal moves only Ke2 is legal.
        {"4k3/8/8/8/8/8/3P1P2/r3K3 w - - 0 1", 0, 0, "e1e2"},
        {"4k3/8/8/8/8/8/3P1P2/r3K3 w - - 0 1", 3, 1, "e1e2"},
        // No legal move: nothing to answer with.
        {WHITE_MATED, 0, 0, "0000"},
        {STALEMATE, 4, 1, "0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        auto board = loadBoard(c.fen);
        const auto before = snapshot(*board);
        InputFromPoll input(c.stopAtPoll > 0 ? c.stopAtPoll : 1 << 30);
        EXPECT_EQ(runSearch(*board, c.depth, &input).text, std::string("bestmove ") + c.bestmove + "\n");
        EXPECT_EQ(snapshot(*board), before);
    }
}

TEST(Search, StoppedFirstIterationAnswersItsBestFinishedRootMove) {
    // In check with several answers; the first iteration takes some 80,000
    // nodes, so a stop can land after any number of root moves.
    constexpr const char* fen = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
    const SearchOutput full = runSearch(*loadBoard(fen), 1);
    ASSERT_EQ(full.infos.size(), 1u);
    std::vector<std::string> legal;
    for (const Move& m : test::legalMoves(*loadBoard(fen))) legal.push_back(moveText(m));
    // Both block the check with a pawn; the double step is generated first.
    ASSERT_EQ(legal.front(), "d2d4");

    // The poll comes at every 1024th node, from the first: stop at a spread
    // of them up to the last one before the iteration ends.
    const int polls = static_cast<int>((full.infos[0].nodes - 1) / 1024) + 1;
    ASSERT_GT(polls, 20) << "the iteration is too short to stop in its course";
    std::vector<int> stops;
    for (int poll = 1; poll < polls - 1; poll = poll * 3 / 2 + 1) stops.push_back(poll);
    stops.push_back(polls - 1);
    std::vector<std::string> answers;
    for (const int poll : stops) {
        // Take-backs reorder piece lists, and with them the search: start afresh.
        auto board = loadBoard(fen);
        InputFromPoll input(poll);
        const SearchOutput out = runSearch(*board, 1, &input);
        EXPECT_TRUE(out.infos.empty()) << "stopped at poll " << poll << ", yet the iteration was reported";
        EXPECT_NE(std::find(legal.begin(), legal.end(), out.bestmove), legal.end()) << out.bestmove;
        answers.push_back(out.bestmove);
    }
    // A stop before any root move is finished answers the first move tried;
    // a later one the best finished so far, which by the last stop is the
    // move of the whole iteration.
    EXPECT_EQ(answers.front(), legal.front());
    EXPECT_NE(std::count(answers.begin(), answers.end(), answers.front()), std::ssize(answers));
    EXPECT_EQ(answers.back(), full.bestmove);
}

// Every iteration reported in order, nodes counted from the start of the
// search, the best move taken from the last line, and the board left as it was.
TEST(Search, ReportsEveryIterationAndRestoresTheBoard) {
    constexpr int ANY = 1 << 30;
    const struct {
        std::string command;
        int depth;
        std::vector<int> scores;       // per iteration, ANY where it is not fixed
        std::vector<int64_t> nodes;    // per iteration, empty when not fixed
        const char* bestmove;          // nullptr: the first move of the last line
    } cases[] = {
        {fenCommand(WHITE_MATED), 3, {-MATE_SCORE, -MATE_SCORE, -MATE_SCORE}, {1, 2, 3}, "0000"},
        {fenCommand(STALEMATE), 3, {0, 0, 0}, {1, 2, 3}, "0000"},
        {REPEATED_START, 3, {ANY, ANY, ANY}, {}, nullptr},
        {fenCommand("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"), 3, {ANY, MATE_SCORE - 1, MATE_SCORE - 1}, {}, "d1d8"},
        {fenCommand("8/1P6/8/8/8/8/k7/4K3 w - - 0 1"), 2, {ANY, ANY}, {}, "b7b8q"},
        {"position startpos", 4, {ANY, ANY, ANY, ANY}, {}, nullptr},
        {fenCommand("rnbqkbnr/ppp2ppp/4p3/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"), 3, {ANY, ANY, ANY}, {}, nullptr},
        {fenCommand("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), 3, {ANY, ANY, ANY}, {}, nullptr},
        {fenCommand("n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"), 3, {ANY, ANY, ANY}, {}, nullptr},
        {fenCommand("8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1"), 3, {ANY, ANY, ANY}, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto board = setUp(c.command);
        const auto before = snapshot(*board);
        const SearchOutput out = runSearch(*board, c.depth);
        EXPECT_EQ(snapshot(*board), before) << test::describeDifference(snapshot(*board), before);

        ASSERT_EQ(out.infos.size(), static_cast<size_t>(c.depth)) << out.text;
        for (int i = 0; i < c.depth; ++i) {
            const InfoLine& line = out.infos[i];
            EXPECT_EQ(line.depth, i + 1);
            if (c.scores[i] != ANY) {
                EXPECT_EQ(line.score, c.scores[i]) << "depth " << i + 1;
            }
            if (!c.nodes.empty()) {
                EXPECT_EQ(line.nodes, c.nodes[i]) << "depth " << i + 1;
            }
            if (i > 0) {
                EXPECT_GE(line.nodes, out.infos[i - 1].nodes) << "depth " << i + 1;
            }
        }
        const std::vector<std::string>& lastPv = out.infos.back().pv;
        EXPECT_EQ(out.bestmove, lastPv.empty() ? "0000" : lastPv[0]);
        if (c.bestmove != nullptr) {
            EXPECT_EQ(out.bestmove, c.bestmove);
        }
    }
}

// ---- what a go command may ask for besides depth and time --------------------

bool sameIteration(const InfoLine& a, const InfoLine& b) {
    return a.depth == b.depth && a.score == b.score && a.nodes == b.nodes && a.pv == b.pv;
}

// A node limit ends the search after exactly that many nodes, and the
// iterations completed by then are those of a search without the limit.
TEST(Search, NodeLimitStopsAtExactlyThatManyNodes) {
    const SearchOutput full = runSearch(*loadBoard(KIWIPETE), 4);
    ASSERT_EQ(full.infos.size(), 4u);
    const int64_t third = full.infos[2].nodes;
    for (const int64_t limit : {int64_t{1}, int64_t{2}, int64_t{1023}, int64_t{1024}, int64_t{1025}, third - 1, third,
                                third + 1, full.infos[3].nodes - 1}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        std::vector<SearchOutput> runs;
        for (int run = 0; run < 2; ++run) {
            auto board = loadBoard(KIWIPETE);
            const auto before = snapshot(*board);
            SearchInfo info = freshInfo();
            info.depth = MAX_DEPTH;
            info.nodeLimit = limit;
            runs.push_back(runSearch(*board, info));
            EXPECT_EQ(info.nodes, limit);
            EXPECT_EQ(snapshot(*board), before);
        }
        const SearchOutput& out = runs[0];
        const size_t completed = limit < full.infos[0].nodes ? 0 : limit < full.infos[1].nodes ? 1 : limit < third ? 2 : 3;
        ASSERT_EQ(out.infos.size(), completed) << out.text;
        for (size_t i = 0; i < completed; ++i) EXPECT_TRUE(sameIteration(out.infos[i], full.infos[i])) << out.text;
        if (completed > 0) {
            EXPECT_EQ(out.bestmove, out.infos.back().pv.front());
        }
        std::vector<std::string> legal;
        for (const Move& m : test::legalMoves(*loadBoard(KIWIPETE))) legal.push_back(moveText(m));
        EXPECT_NE(std::find(legal.begin(), legal.end(), out.bestmove), legal.end()) << out.bestmove;
        // The same limit gives the same answer.
        ASSERT_EQ(runs[1].infos.size(), completed);
        for (size_t i = 0; i < completed; ++i) EXPECT_TRUE(sameIteration(runs[1].infos[i], out.infos[i]));
        EXPECT_EQ(runs[1].bestmove, out.bestmove);
    }
}

// Both rooks mate in two (1. Rb7 Kg8 2. Ra8#, among others), not in one.
constexpr const char* MATE_IN_TWO = "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1";
constexpr const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";

TEST(Search, MateSearchEndsWithTheFirstIterationThatProvesTheMate) {
    const struct {
        const char* fen;
        int mateMoves;
        int depth;
        size_t iterations;
        int lastScore;  // ANY: not a mate
    } cases[] = {
        {MATE_IN_TWO, 2, MAX_DEPTH, 4, MATE_SCORE - 3},
        {MATE_IN_TWO, 3, MAX_DEPTH, 4, MATE_SCORE - 3},
        {MATE_IN_ONE, 2, MAX_DEPTH, 2, MATE_SCORE - 1},
        // Not proven within the depth that a mate in one needs.
        {MATE_IN_TWO, 1, 2, 2, 0},
        // Being mated is no mate for the side to move.
        {WHITE_MATED, 1, 5, 5, -MATE_SCORE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " mate " + std::to_string(c.mateMoves));
        auto board = loadBoard(c.fen);
        SearchInfo info = freshInfo();
        info.depth = c.depth;
        info.mateMoves = c.mateMoves;
        const SearchOutput out = runSearch(*board, info);
        ASSERT_EQ(out.infos.size(), c.iterations) << out.text;
        if (c.lastScore != 0) {
            EXPECT_EQ(out.infos.back().score, c.lastScore);
        } else {
            EXPECT_LT(out.infos.back().score, MATE_SCORE - MAX_DEPTH);
        }
    }
}

// searchmoves restricts the root, and only the root.
TEST(Search, SearchMovesRestrictTheRootMoves) {
    const struct {
        const char* moves;
        int stopAtPoll;  // 0: never
        std::vector<std::string> allowed;
    } cases[] = {
        {"go searchmoves h2h3 g1f1", 0, {"h2h3", "g1f1"}},
        {"go searchmoves d1d8", 0, {"d1d8"}},
        // Without a completed iteration: the first of them that the search tries.
        {"go searchmoves g1f1 h2h3", 1, {"h2h3", "g1f1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        auto board = loadBoard(MATE_IN_ONE);
        InputFromPoll input(c.stopAtPoll > 0 ? c.stopAtPoll : 1 << 30);
        SearchInfo info = freshInfo(&input);
        info.depth = 3;
        info.searchMoveCount = readSearchMoves(c.moves, *board, info.searchMoves);
        ASSERT_EQ(info.searchMoveCount, static_cast<int>(c.allowed.size()));
        const SearchOutput out = runSearch(*board, info);
        const auto allowed = [&c](const std::string& move) {
            return std::find(c.allowed.begin(), c.allowed.end(), move) != c.allowed.end();
        };
        EXPECT_TRUE(allowed(out.bestmove)) << out.text;
        for (const InfoLine& line : out.infos) {
            ASSERT_FALSE(line.pv.empty());
            EXPECT_TRUE(allowed(line.pv.front())) << out.text;
        }
        if (c.stopAtPoll > 0) {
            EXPECT_EQ(out.bestmove, "h2h3");
        } else {
            ASSERT_EQ(out.infos.size(), 3u) << out.text;
            EXPECT_EQ(out.infos.back().score >= MATE_SCORE - 1, c.allowed == std::vector<std::string>{"d1d8"});
        }
    }
}

}  // namespace
}  // namespace quill
