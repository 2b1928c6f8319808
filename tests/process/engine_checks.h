// What the process tests need besides the pipes: positions built with the
// engine's own rules library, and readers for the lines the engine writes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board.h"
#include "hash.h"
#include "makemove.h"
#include "move.h"
#include "movegen.h"

#include "engine_process.h"

namespace quill::test {

// ---- positions built with the rules library --------------------------------

inline std::string moveText(const Move& move) {
    std::string text;
    for (const int sq : {int{move.from}, int{move.to}}) {
        text.push_back(static_cast<char>('a' + fileOf(sq)));
        text.push_back(static_cast<char>('1' + rankOf(sq)));
    }
    if (move.promoted != EMPTY) text.push_back("pnbrqk"[(move.promoted - 1) % 6]);
    return text;
}

inline std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

class Game {
public:
    explicit Game(const std::string& fen = START_FEN) : board_(std::make_unique<Board>()) {
        static const bool keysReady = (initZobrist(), true);
        (void)keysReady;
        parseFEN(fen, *board_);
    }

    // Applies a move as a position command does; false if it is not legal.
    bool play(const std::string& token) {
        Move move{};
        if (!parseMove(*board_, token, move)) return false;
        if (undoStackNeedsTrim(*board_)) trimUndoStack(*board_);
        const bool legal = makeMove(*board_, move) == 1;
        board_->ply = 0;
        return legal;
    }

    std::vector<std::string> legalMoves() {
        MoveList list;
        generateMoves(*board_, list);
        std::vector<std::string> out;
        for (int i = 0; i < list.count; ++i) {
            if (!makeMove(*board_, list.moves[i])) continue;
            takeMove(*board_);
            out.push_back(moveText(list.moves[i]));
        }
        return out;
    }

    // Exactly as the engine must write it: "e7e8q", never "e7e8" or "e2e4 ".
    bool isLegal(const std::string& text) {
        const auto legal = legalMoves();
        return std::find(legal.begin(), legal.end(), text) != legal.end();
    }

    Board& board() { return *board_; }

private:
    std::unique_ptr<Board> board_;
};

// ---- what the engine writes ------------------------------------------------

struct Info {
    int depth = 0;
    int score = 0;
    int64_t nodes = 0;
    int64_t time = 0;
    std::vector<std::string> pv;
};

// A line written while an iteration is under way: no score and no pv.
struct Progress {
    int depth = 0;
    std::string currmove;  // empty when the line names none
    int currmovenumber = 0;
    int64_t nodes = 0;
    int64_t time = 0;
    int iterationsBefore = 0;  // info lines of completed iterations before it
};

// ---- the engine's own time ----------------------------------------------------

// On a loaded machine a process that is ready to run may wait for a processor
// longer than any answer the engine promises, so a bound on the wall clock
// would hold the machine to a speed. Linux counts that wait for every thread
// (the second figure of its schedstat, in nanoseconds), and every bound is
// held against the wall time less the waits of the engine's threads and of
// the test's thread: the engine's own time. An overrun is time the engine ran
// or slept, so it still fails. Waits that overlapped (the helper threads of
// a Node engine beside its search) all count, which can only excuse the
// engine: on a busy machine a small overrun may pass, on a quiet one none
// does. Where the kernel does not tell, the wall time is held as it is.

// Each thread of the process with its time on a processor and its wait for
// one so far, in nanoseconds; empty when the kernel does not tell (another
// system, or the process is gone).
struct ThreadTimes {
    std::string thread;
    int64_t ran = 0;
    int64_t waited = 0;
};

inline std::vector<ThreadTimes> threadTimes(pid_t pid) {
    std::vector<ThreadTimes> times;
    std::error_code error;
    for (std::filesystem::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error), end;
         !error && task != end; task.increment(error)) {
        std::ifstream stat(task->path() / "schedstat");
        ThreadTimes thread{task->path().filename().string()};
        if (stat >> thread.ran >> thread.waited) times.push_back(thread);
    }
    return times;
}

inline int64_t testThreadWait() {
    std::ifstream stat("/proc/thread-self/schedstat");
    int64_t running = 0;
    int64_t waiting = 0;
    return stat >> running >> waiting ? waiting : 0;
}

// A stretch of wall time, the part of it that the engine or the test spent
// waiting for a processor, and the time the child's threads ran.
struct Lap {
    std::chrono::microseconds wall{0};
    std::chrono::microseconds waited{0};
    // The processor time of the child's threads: the engine's work, whatever
    // else the machine runs, where those threads run the engine (see
    // childRunsTheEngine). Zero where the kernel does not tell.
    std::chrono::microseconds ran{0};

    // The engine's own share, which its promises are about.
    Millis own() const { return std::chrono::duration_cast<Millis>(std::max(wall - waited, decltype(wall){0})); }
};

inline std::ostream& operator<<(std::ostream& os, const Lap& lap) {
    return os << lap.own().count() << " ms of its own (" << lap.wall.count() / 1000 << " ms on the wall, "
              << lap.waited.count() / 1000 << " ms of it waiting for a processor)";
}

class EngineStopwatch {
public:
    explicit EngineStopwatch(pid_t engine)
        : engine_(engine), start_(Clock::now()), engineTimes_(threadTimes(engine)), testWait_(testThreadWait()) {}

    Lap lap() const {
        const auto now = Clock::now();
        int64_t waited = testThreadWait() - testWait_;
        int64_t ran = 0;
        // A thread that ended since the start takes its times with it; one
        // that began since counts from nothing.
        for (const auto& thread : threadTimes(engine_)) {
            const auto before = std::find_if(engineTimes_.begin(), engineTimes_.end(),
                                             [&thread](const auto& seen) { return seen.thread == thread.thread; });
            const bool seen = before != engineTimes_.end();
            waited += std::max<int64_t>(thread.waited - (seen ? before->waited : 0), 0);
            ran += std::max<int64_t>(thread.ran - (seen ? before->ran : 0), 0);
        }
        const auto micros = [](int64_t nanos) {
            return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(nanos));
        };
        return {std::chrono::duration_cast<std::chrono::microseconds>(now - start_), micros(waited), micros(ran)};
    }

private:
    using Clock = std::chrono::steady_clock;
    pid_t engine_;
    Clock::time_point start_;
    std::vector<ThreadTimes> engineTimes_;
    int64_t testWait_;
};

// Every bound on how long the engine takes is checked here, on its own time.
inline ::testing::AssertionResult tookAtMost(const Lap& lap, Millis bound) {
    if (lap.own() <= bound) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "took " << lap << ", more than " << bound.count() << " ms";
}

// ---- a search as the engine reports it -------------------------------------

struct SearchResult {
    std::vector<Info> infos;
    std::vector<Progress> progress;
    std::optional<std::string> bestmove;  // the move text of the bestmove line
    std::vector<std::string> unexpected;  // any other line
    Lap took;                             // until the bestmove line, or the timeout
    std::vector<Millis> arrivals;         // of every line, the bestmove line included, in the engine's own time
};

// Coordinate notation as the engine writes it: e2e4, e7e8q; nothing else.
inline bool isMoveText(std::string_view text) {
    const auto in = [](char c, char lo, char hi) { return c >= lo && c <= hi; };
    return (text.size() == 4 || (text.size() == 5 && std::string_view("nbrq").find(text[4]) != std::string_view::npos)) &&
           in(text[0], 'a', 'h') && in(text[1], '1', '8') && in(text[2], 'a', 'h') && in(text[3], '1', '8');
}

// Reads the exact format: every field followed by one blank, every pv move
// too, so an empty pv leaves "pv " at the end of the line.
inline std::optional<Info> parseInfo(std::string_view line) {
    const auto literal = [&line](std::string_view word) {
        if (!line.starts_with(word)) return false;
        line.remove_prefix(word.size());
        return true;
    };
    const auto number = [&line](int64_t& out, bool signedValue) {
        const bool negative = signedValue && line.starts_with('-');
        size_t digits = negative ? 1 : 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        if (digits == (negative ? 1u : 0u) || digits > 18) return false;
        out = std::stoll(std::string(line.substr(0, digits)));
        line.remove_prefix(digits);
        return true;
    };
    Info info;
    int64_t depth = 0;
    int64_t score = 0;
    int64_t ignored = 0;
    if (!(literal("info depth ") && number(depth, false) && literal(" score cp ") && number(score, true) &&
          literal(" nodes ") && number(info.nodes, false) && literal(" nps ") && number(ignored, false) &&
          literal(" time ") && number(info.time, false) && literal(" pv ")))
        return std::nullopt;
    while (!line.empty()) {
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos || !isMoveText(line.substr(0, blank))) return std::nullopt;
        info.pv.emplace_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
    }
    info.depth = static_cast<int>(depth);
    info.score = static_cast<int>(score);
    return info;
}

// "info depth D [currmove M currmovenumber K] nodes N nps P time T", exactly.
inline std::optional<Progress> parseProgress(std::string_view line) {
    const auto fields = words(std::string(line));
    const auto number = [](const std::string& text, int64_t& out) {
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::stoll(text);
        return true;
    };
    std::string joined;
    for (const auto& field : fields) joined += (joined.empty() ? "" : " ") + field;
    const bool named = fields.size() == 13;
    if ((fields.size() != 9 && !named) || joined != line) return std::nullopt;
    const size_t rest = named ? 7 : 3;
    int64_t depth = 0;
    int64_t moveNumber = 0;
    int64_t ignored = 0;
    Progress progress;
    if (fields[0] != "info" || fields[1] != "depth" || !number(fields[2], depth) || fields[rest] != "nodes" ||
        !number(fields[rest + 1], progress.nodes) || fields[rest + 2] != "nps" || !number(fields[rest + 3], ignored) ||
        fields[rest + 4] != "time" || !number(fields[rest + 5], progress.time))
        return std::nullopt;
    if (named && (fields[3] != "currmove" || !isMoveText(fields[4]) || fields[5] != "currmovenumber" ||
                  !number(fields[6], moveNumber) || moveNumber < 1))
        return std::nullopt;
    progress.depth = static_cast<int>(depth);
    if (named) progress.currmove = fields[4];
    progress.currmovenumber = static_cast<int>(moveNumber);
    return progress;
}

inline std::string positionCommand(const std::string& fen, const std::string& moves) {
    std::string line = fen.empty() ? "position startpos" : "position fen " + fen;
    if (!moves.empty()) line += " moves " + moves;
    return line;
}

// Everything up to and including the bestmove line, or up to the timeout.
// Times count from the watch's start, best taken before the go is sent: a
// wait is counted once it ends, so the engine's wait to wake for the go,
// begun before a later start, would all be taken off a shorter wall time.
inline SearchResult readSearch(EngineProcess& engine, Millis timeout, const EngineStopwatch& watch) {
    using Clock = std::chrono::steady_clock;
    SearchResult result;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const auto line = engine.readLine(std::chrono::duration_cast<Millis>(deadline - Clock::now()));
        if (!line) break;
        result.took = watch.lap();
        result.arrivals.push_back(result.took.own());
        if (line->starts_with("bestmove ")) {
            result.bestmove = line->substr(9);
            return result;
        }
        if (auto info = parseInfo(*line)) {
            result.infos.push_back(*info);
        } else if (auto progress = parseProgress(*line)) {
            progress->iterationsBefore = static_cast<int>(result.infos.size());
            result.progress.push_back(*progress);
        } else {
            result.unexpected.push_back(*line);
        }
    }
    result.took = watch.lap();
    return result;
}

inline SearchResult readSearch(EngineProcess& engine, Millis timeout) {
    return readSearch(engine, timeout, EngineStopwatch(engine.pid()));
}

// ---- the engine's memory ---------------------------------------------------

// A figure of /proc/PID/status in KiB ("VmRSS" resident now, "VmHWM" its
// peak); nothing when it cannot be read.
inline std::optional<long> memoryKiB(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return std::nullopt;
}

// Whether the child is the engine binary itself: under a wrapper (an
// emulator, a script) the child's memory is not the engine's.
inline bool childIsTheEngine(pid_t pid) {
    const auto argv = engineCommand();
    if (argv.size() != 1) return false;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error) return false;
    const auto binary = std::filesystem::canonical(argv[0], error);
    return !error && exe == binary;
}

// Whether the child's threads are the ones that run the engine, so that
// their processor time is the engine's: the engine binary itself, or an
// interpreter or emulator that runs it in its own process (Node, qemu). Not
// so for a Windows engine under Wine, which runs in a process of its own.
inline bool childRunsTheEngine(pid_t pid) {
    const auto argv = engineCommand();
    const bool windows = std::any_of(argv.begin(), argv.end(), [](const std::string& word) {
        return word.ends_with(".exe") || word.ends_with(".EXE");
    });
    return !windows && !threadTimes(pid).empty();
}

// The end of what was said both ways, for a failing test's log.
inline void printTranscriptTail(const EngineProcess& engine, size_t tail) {
    const std::string& all = engine.transcript();
    std::cerr << "engine transcript" << (all.size() > tail ? " (end)" : "") << ":\n"
              << (all.size() > tail ? all.substr(all.size() - tail) : all);
}

}  // namespace quill::test
