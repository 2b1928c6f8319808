// One engine process through a long session, as a GUI drives it over a long
// game: hundreds of positions with ever longer move lists, searches of every
// kind, lines that arrive while a search runs. Every answer must be a legal
// move of the position sent, and the process must not grow.
//
// QUILL_SOAK_ROUNDS sets the number of positions searched (slow builds may
// want fewer).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine_checks.h"
#include "engine_process.h"

namespace quill::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t gamePlies = 1400;
constexpr int defaultRounds = 1400;
constexpr long rssGrowthLimitKiB = 8 * 1024;

int soakRounds() {
    const char* text = std::getenv("QUILL_SOAK_ROUNDS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? static_cast<int>(std::min(value, 100000L)) : defaultRounds;
}

bool hasLegalMove(Board& board) {
    MoveList list;
    generateMoves(board, list);
    for (int i = 0; i < list.count; ++i) {
        if (makeMove(board, list.moves[i])) {
            takeMove(board);
            return true;
        }
    }
    return false;
}

// A legal game in which no position occurs twice and the side to move always
// has a move, so the game runs its full length and every position of it has
// a move to answer with. Random moves, quiet ones preferred.
std::vector<std::string> longGame(size_t plies) {
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        std::mt19937 random(seed);
        Game game;
        Board& board = game.board();
        std::unordered_set<uint64_t> seen{board.hashKey};
        std::vector<std::string> moves;
        while (moves.size() < plies) {
            MoveList list;
            generateMoves(board, list);
            std::vector<Move> quiet;
            std::vector<Move> captures;
            for (int i = 0; i < list.count; ++i) (list.moves[i].captured == EMPTY ? quiet : captures).push_back(list.moves[i]);
            std::optional<Move> chosen;
            while (!chosen && !(quiet.empty() && captures.empty())) {
                // One capture in eight, when there is a choice.
                auto& pool = captures.empty() || (!quiet.empty() && random() % 8 != 0) ? quiet : captures;
                const size_t at = random() % pool.size();
                const Move move = pool[at];
                pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
                if (!makeMove(board, move)) continue;
                const uint64_t key = board.hashKey;
                const bool usable = !seen.contains(key) && hasLegalMove(board);
                takeMove(board);
                if (usable) {
                    chosen = move;
                    seen.insert(key);
                }
            }
            if (!chosen) break;
            moves.push_back(moveText(*chosen));
            if (!game.play(moves.back())) break;
        }
        if (moves.size() == plies) return moves;
    }
    return {};
}

// Lines a GUI or a user may send while the engine searches. An isready is
// answered at once and the search goes on until a stop; any other line stops
// the search and is then carried out.
enum class Reply { None, Ready, Identification, Search, StartPosition };

struct LineDuringSearch {
    std::string text;
    Reply reply;
};

const std::vector<LineDuringSearch> linesDuringSearch = {
    {"stop", Reply::None},
    {"stop", Reply::None},
    {"isready", Reply::Ready},
    {"isready", Reply::Ready},
    {"uci", Reply::Identification},
    {"", Reply::None},
    {"go depth 1", Reply::Search},
    {"position startpos", Reply::StartPosition},
    {"ucinewgame", Reply::StartPosition},
    {"stopp", Reply::None},
    {"  stop", Reply::None},
    {"xyzzy plugh", Reply::None},
};

class EngineSoak : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(engine.startError(), ""); }

    void TearDown() override {
        if (engine.startError().empty()) {
            send("quit");
            EXPECT_EQ(engine.waitExit(scaled(5s)), std::optional<int>(0)) << "engine did not quit cleanly";
        }
        if (HasFailure()) printTranscriptTail(engine, 12000);
    }

    void send(const std::string& line) {
        ++commands;
        ASSERT_TRUE(engine.send(line)) << "the engine no longer reads its input";
    }

    void expectReady() {
        send("isready");
        const auto line = engine.readLine(scaled(3s));
        EXPECT_EQ(line.value_or("(nothing)"), "readyok");
    }

    // During a search the reply may follow report lines, never a bestmove.
    // The iterations reported before it are kept in infos.
    void expectReadyDuringSearch(std::vector<Info>& infos) {
        for (;;) {
            const auto line = engine.readLine(scaled(3s));
            ASSERT_TRUE(line.has_value()) << "no readyok during the search";
            if (*line == "readyok") return;
            if (const auto info = parseInfo(*line)) {
                infos.push_back(*info);
            } else {
                ASSERT_TRUE(parseProgress(*line)) << "unexpected line: " << *line;
            }
        }
    }

    // Checks the answer to a go against the position sent. depth: the number
    // of iterations the search must complete, 0 when a deadline or a stop may
    // end it, even before its first iteration.
    void checkAnswer(const SearchResult& result, Game& game, int depth) {
        ++searches;
        ASSERT_TRUE(result.bestmove.has_value()) << "no bestmove";
        EXPECT_TRUE(result.unexpected.empty()) << "unexpected line: " << result.unexpected.front();
        int64_t lastNodes = 0;
        for (size_t i = 0; i < result.infos.size(); ++i) {
            EXPECT_EQ(result.infos[i].depth, static_cast<int>(i) + 1);
            EXPECT_GE(result.infos[i].nodes, lastNodes);
            lastNodes = result.infos[i].nodes;
        }
        if (depth > 0) {
            EXPECT_EQ(result.infos.size(), static_cast<size_t>(depth));
        }
        const std::string& best = *result.bestmove;
        if (best == "0000") {
            ++nullAnswers;
            EXPECT_FALSE(hasLegalMove(game.board())) << "null move where a move is legal";
            return;
        }
        // Without a completed iteration the answer is still a legal move.
        if (!result.infos.empty()) {
            ASSERT_FALSE(result.infos.back().pv.empty()) << "bestmove " << best << " after an empty pv";
            EXPECT_EQ(best, result.infos.back().pv.front());
        }
        EXPECT_TRUE(isMoveText(best)) << best;
        Move move{};
        ASSERT_TRUE(parseMove(game.board(), best, move)) << best << " is no move of the position sent";
        EXPECT_EQ(moveText(move), best);
        ASSERT_EQ(makeMove(game.board(), move), 1) << best << " leaves its king attacked";
        takeMove(game.board());
    }

    void searchAndCheck(const std::string& go, Game& game, int depth) {
        send(go);
        checkAnswer(readSearch(engine, scaled(10s)), game, depth);
    }

    EngineProcess engine;
    int commands = 0;
    int searches = 0;
    int nullAnswers = 0;
};

TEST_F(EngineSoak, LongGameSessionAnswersLegallyInFlatMemory) {
    const auto start = Clock::now();
    const auto moves = longGame(gamePlies);
    ASSERT_EQ(moves.size(), gamePlies) << "no random game lasted long enough";

    const int rounds = soakRounds();
    const int warmUp = rounds / 10;
    std::mt19937 random(20240607);
    const auto pick = [&random](int lo, int hi) {
        return lo + static_cast<int>(random() % static_cast<uint32_t>(hi - lo + 1));
    };

    Game game;  // the position after the moves sent so far
    size_t applied = 0;
    std::string position = "position startpos moves";
    std::optional<long> rssAfterWarmUp;

    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        if (round == warmUp) rssAfterWarmUp = memoryKiB(engine.pid(), "VmRSS");

        // The game grows through the session to its full length.
        const size_t target = static_cast<size_t>(round + 1) * moves.size() / static_cast<size_t>(rounds);
        for (; applied < target; ++applied) {
            ASSERT_TRUE(game.play(moves[applied]));
            position += " " + moves[applied];
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", after ply " + std::to_string(applied));

        if (pick(0, 24) == 0) {
            // A new game loads the start position, as if no moves had come.
            send("ucinewgame");
            if (pick(0, 1) == 0) {
                Game fresh;
                searchAndCheck("go depth 2", fresh, 2);
            }
        }
        if (pick(0, 7) == 0) expectReady();
        send(position);

        const int kind = pick(0, 9);
        if (kind <= 2) {
            const int depth = pick(1, 3);
            searchAndCheck("go depth " + std::to_string(depth), game, depth);
        } else if (kind <= 4) {
            searchAndCheck("go movetime " + std::to_string(pick(20, 50)), game, 0);
        } else if (kind <= 6) {
            // Small clocks: some so short that the deadline is already past.
            std::string go = "go wtime " + std::to_string(pick(100, 2000)) + " btime " + std::to_string(pick(100, 2000)) +
                             " winc " + std::to_string(pick(0, 60)) + " binc " + std::to_string(pick(0, 60));
            if (pick(0, 2) == 0) go += " movestogo " + std::to_string(pick(20, 40));
            searchAndCheck(go, game, 0);
        } else {
            // No limit: only a line that arrives ends it.
            send(pick(0, 1) == 0 ? "go" : "go infinite");
            std::this_thread::sleep_for(Millis(pick(0, 30)));
            const auto& line = linesDuringSearch[static_cast<size_t>(pick(0, static_cast<int>(linesDuringSearch.size()) - 1))];
            send(line.text);
            std::vector<Info> reportedBefore;
            if (line.reply == Reply::Ready) {
                expectReadyDuringSearch(reportedBefore);
                send("stop");
            }
            SearchResult result = readSearch(engine, scaled(10s));
            result.infos.insert(result.infos.begin(), reportedBefore.begin(), reportedBefore.end());
            checkAnswer(result, game, 0);
            // Then the line itself is carried out.
            Game startPosition;
            Game& now = line.reply == Reply::StartPosition ? startPosition : game;
            if (line.reply == Reply::Identification) {
                for (const char* expected : {"id name Quill", "id version 0.1 RX", "id author Quillwright", "uciok"})
                    EXPECT_EQ(engine.readLine(scaled(3s)).value_or("(nothing)"), expected);
            } else if (line.reply == Reply::Search) {
                checkAnswer(readSearch(engine, scaled(10s)), now, 1);
            }
            expectReady();
            searchAndCheck("go depth 1", now, 1);
        }
    }

    const auto rssAtEnd = memoryKiB(engine.pid(), "VmRSS");
    const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::cout << "soak: " << rounds << " rounds over " << moves.size() << " plies, " << commands << " commands, "
              << searches << " searches (" << nullAnswers << " null answers), longest line " << position.size()
              << " characters, " << seconds << " s\n"
              << "soak: resident memory after warm-up " << rssAfterWarmUp.value_or(-1) << " KiB, at the end "
              << rssAtEnd.value_or(-1) << " KiB\n";
    if (!childIsTheEngine(engine.pid())) {
        std::cout << "soak: memory not checked, the engine runs under a wrapper\n";
        return;
    }
    ASSERT_TRUE(rssAfterWarmUp.has_value() && rssAtEnd.has_value());
    EXPECT_LE(*rssAtEnd - *rssAfterWarmUp, rssGrowthLimitKiB) << "the engine's memory grew during the session";
}

}  // namespace
}  // namespace quill::test
