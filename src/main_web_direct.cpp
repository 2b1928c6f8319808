// The engine of quill-direct.js: a worker of the package's promise API on a
// page without shared memory. The worker hands over one command line at a
// time and the engine carries it out before the call returns; a go runs its
// whole search inside that call, and nothing can reach it meanwhile (the
// input poll finds nothing). So it needs neither Asyncify nor shared memory,
// and searches as fast as quill-shared does. To end a search, the page ends
// the worker and answers from the search's last iteration, as the engine
// would have (web/src/direct.js), then starts a fresh one.
#include <cstdio>
#include <string>

#include <emscripten.h>

#include "board.h"
#include "hash.h"
#include "uci.h"

namespace {

quill::Board board;
quill::SearchInfo info;
std::string line;

// What the input holds when a search is to end before its first iteration:
// the poll at the search's first node finds this line, stops, and leaves it
// where it is, so it serves every such search.
quill::MemoryInput& stopWaiting() {
    static quill::MemoryInput input("stop\n");
    return input;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void quill_direct_start() {
    using namespace quill;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    initZobrist();
    board.ttable.entries = nullptr;
    parseFEN(START_FEN, board);
    initTTable(board.ttable);
    stopWaiting();
}

// Room for the next command line of size bytes, which the glue writes there.
EMSCRIPTEN_KEEPALIVE char* quill_direct_line(int size) {
    line.resize(static_cast<size_t>(size));
    return line.data();
}

// Carries out the line written. stopped: a go ends as it does when a stop is
// already waiting as it begins (its answer is the move the engine plays
// without a completed iteration). 0 after "quit".
EMSCRIPTEN_KEEPALIVE int quill_direct_run(int stopped) {
    info.input = stopped != 0 ? &stopWaiting() : nullptr;
    const bool more = quill::uci_command(board, info, line);
    info.input = nullptr;
    return more ? 1 : 0;
}

}  // extern "C"
