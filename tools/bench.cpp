// The bench as a program of its own (src/bench.h), as `quill bench` runs it.
//
//   quill-bench [DEPTH]
//   quill-bench --positions
//
// --positions prints the FEN of each position instead, one a line, so that
// other engines can be given the same work.
#include <cstdio>
#include <optional>
#include <string_view>

#include "bench.h"
#include "types.h"

int main(int argc, char** argv) {
    using namespace quill;
    if (argc == 2 && std::string_view(argv[1]) == "--positions") {
        for (const char* fen : benchPositions()) std::puts(fen);
        return 0;
    }
    const std::optional<int> depth = argc > 1 ? parseBenchDepth(argv[1]) : BENCH_DEFAULT_DEPTH;
    if (argc > 2 || !depth) {
        std::fprintf(stderr, "usage: quill-bench [DEPTH 1..%d]\n", MAX_DEPTH);
        return 2;
    }
    runBench(*depth);
    return 0;
}
