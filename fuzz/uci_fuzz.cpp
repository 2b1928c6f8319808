// Feeds arbitrary bytes to the command loop as its whole input, as a GUI
// (or a broken one) would send them, and checks the board afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "board.h"
#include "comm.h"
#include "hash.h"
#include "types.h"
#include "uci.h"

using namespace quill;

namespace {

// Searches stop at their first poll while input remains, as the real engine
// does with commands pending; the last go of an input runs to this depth.
constexpr int DEPTH_CAP = 2;

// Even one ply can mean a quiescence search of hundreds of thousands of
// nodes in a position full of queens (Kiwipete takes about 77000 at depth 1).
// The poll comes every 1024 nodes; after this many polls in one input, input
// counts as waiting, as if the GUI had sent "stop", so no input runs long.
constexpr int POLL_BUDGET = 16;

// The input of the command loop: the fuzzer's bytes, plus a stop that
// arrives once the input's node budget is spent. Deterministic, so every
// finding reproduces.
class BudgetedInput final : public MemoryInput {
public:
    using MemoryInput::MemoryInput;
    Peek peekLine(std::string_view& line) override {
        if (++polls_ > POLL_BUDGET) return Peek::Unknown;
        return MemoryInput::peekLine(line);
    }

private:
    int polls_ = 0;
};

Board board;
SearchInfo info;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engine talks on stdout; the fuzzer's own output is on stderr.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    initZobrist();
    board.ttable.entries = nullptr;
    initTTable(board.ttable);
    clearTTable(board.ttable);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Start every input from the state the engine has at start-up, so that a
    // finding reproduces from its input alone. The table is kept: the search
    // does not read it.
    const TTable table = board.ttable;
    board = Board{};
    board.ttable = table;
    parseFEN(START_FEN, board);
    info = SearchInfo{};

    BudgetedInput input(std::string(reinterpret_cast<const char*>(data), size));
    uci_loop(board, info, input, DEPTH_CAP);

    if (!boardIsConsistent(board) || board.ply != 0) {
        std::fprintf(stderr, "board inconsistent after the command loop\n");
        std::abort();
    }
    return 0;
}
