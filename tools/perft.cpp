// Counts the leaf positions of the legal move tree, to check move generation
// against published figures.
//
//   quill-perft DEPTH "FEN" [--divide]
//   quill-perft --suite FILE [--max-depth D]
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "board.h"
#include "hash.h"
#include "makemove.h"
#include "move.h"
#include "movegen.h"
#include "platform.h"

namespace {

using namespace quill;

uint64_t perft(Board& board, int depth) {
    if (depth == 0) return 1;
    // The last ply is counted straight from the bit sets, not played.
    if (depth == 1) return countLegalMoves(board, kingSafety(board));
    MoveList list;
    generateMoves(board, list);
    uint64_t nodes = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!makeMove(board, list.moves[i])) continue;
        nodes += perft(board, depth - 1);
        takeMove(board);
    }
    return nodes;
}

uint64_t divide(Board& board, int depth, bool print) {
    MoveList list;
    generateMoves(board, list);
    uint64_t total = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!makeMove(board, list.moves[i])) continue;
        const uint64_t n = perft(board, depth - 1);
        takeMove(board);
        total += n;
        if (print) {
            printMove(list.moves[i]);
            std::printf(": %" PRIu64 "\n", n);
        }
    }
    return total;
}

struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

void reportSpeed(uint64_t leaves, double seconds) {
    std::fprintf(stderr, "time %.3f s, %.0f leaves/s\n", seconds, seconds > 0 ? static_cast<double>(leaves) / seconds : 0.0);
}

bool loadPlayable(std::string_view fen, Board& board) {
    parseFEN(fen, board);
    if (hasOneKingEach(board)) return true;
    std::fprintf(stderr, "position needs exactly one king a side: %.*s\n", static_cast<int>(fen.size()), fen.data());
    return false;
}

int runSingle(int depth, const std::string& fen, bool printDivide) {
    static Board board;
    if (!loadPlayable(fen, board)) return 2;
    const Timer timer;
    const uint64_t nodes = depth <= 0 ? 1 : divide(board, depth, printDivide);
    std::printf("nodes %" PRIu64 "\n", nodes);
    reportSpeed(nodes, timer.seconds());
    return 0;
}

// One position a line: FEN ;D1 20 ;D2 400 ...
int runSuite(const std::string& path, int maxDepth) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    static Board board;
    int passed = 0;
    int failed = 0;
    uint64_t leaves = 0;
    const Timer timer;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t semi = line.find(';');
        if (line.empty() || line[0] == '#' || semi == std::string::npos) continue;
        std::string fen = line.substr(0, semi);
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        if (!loadPlayable(fen, board)) {
            ++failed;
            continue;
        }
        for (size_t pos = semi; pos != std::string::npos; pos = line.find(';', pos + 1)) {
            int depth = 0;
            unsigned long long expected = 0;
            if (std::sscanf(line.c_str() + pos, ";D%d %llu", &depth, &expected) != 2) continue;
            if (depth > maxDepth) continue;
            const uint64_t got = divide(board, depth, false);
            leaves += got;
            if (got == expected) {
                ++passed;
            } else {
                ++failed;
                std::printf("FAIL %s depth %d: expected %llu, got %" PRIu64 "\n", fen.c_str(), depth, expected, got);
            }
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    reportSpeed(leaves, timer.seconds());
    return failed == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: quill-perft DEPTH \"FEN\" [--divide]\n"
                 "       quill-perft --suite FILE [--max-depth D]\n");
    return 2;
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--suite") {
        if (args.size() != 2 && !(args.size() == 4 && args[2] == "--max-depth")) return usage();
        return runSuite(args[1], args.size() == 4 ? std::atoi(args[3].c_str()) : 1000);
    }
    bool printDivide = false;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        if (a == "--divide")
            printDivide = true;
        else
            positional.push_back(a);
    }
    if (positional.empty() || positional.size() > 2) return usage();
    const std::string fen = positional.size() == 2 ? positional[1] : START_FEN;
    return runSingle(std::atoi(positional[0].c_str()), fen, printDivide);
}

}  // namespace

int main(int argc, char** argv) {
    initZobrist();
    // Timed as the engine runs: on a stack placed the same way every time.
    int status = 0;
    platform::runOnSteadyStack([&] { status = run(argc, argv); });
    return status;
}
