#include <cstdio>
#include <optional>
#include <string_view>

#include "bench.h"
#include "board.h"
#include "hash.h"
#include "platform.h"
#include "uci.h"

namespace {

// Besides no arguments at all, the engine takes only "bench [depth]", which
// testing frameworks such as OpenBench run to check a build's search (the
// node count) and measure its speed. Anything else must fail loudly rather
// than start a session that a script would then wait on.
int runCommandLine(int argc, char** argv) {
    using namespace quill;
    std::optional<int> depth = BENCH_DEFAULT_DEPTH;
    if (std::string_view(argv[1]) != "bench") {
        std::fprintf(stderr, "quill: unknown argument '%s'\n", argv[1]);
        depth = std::nullopt;
    } else if (argc > 3) {
        std::fprintf(stderr, "quill: unexpected argument '%s' after the bench depth\n", argv[3]);
        depth = std::nullopt;
    } else if (argc == 3) {
        depth = parseBenchDepth(argv[2]);
        if (!depth) std::fprintf(stderr, "quill: the bench depth must be 1 to %d, not '%s'\n", MAX_DEPTH, argv[2]);
    }
    if (!depth) {
        std::fprintf(stderr,
                     "usage: quill                a UCI session on standard input and output\n"
                     "       quill bench [DEPTH]  searches the bench positions (depth %d by default)\n",
                     BENCH_DEFAULT_DEPTH);
        return 2;
    }
    runBench(*depth);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quill;
    // A GUI starts the engine without arguments; the WebAssembly glue calls
    // main with none at all, not even the program's name.
    if (argc > 1) return runCommandLine(argc, argv);

    // Every line must reach the GUI as soon as it is written. Input is read
    // by the engine's own reader, never through the C library's stream.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    platform::initStdio();

    initZobrist();
    static Board board;
    board.ttable.entries = nullptr;
    parseFEN(START_FEN, board);
    // Allocated cleared: a second clearing pass would only touch 2 MiB.
    initTTable(board.ttable);

    SearchInfo info;
    StdInput input;
    // The search's speed must not depend on where the system put the stack.
    platform::runOnSteadyStack([&] { uci_loop(board, info, input); });

    freeTTable(board.ttable);
    return 0;
}
