#include <cstdio>

#include "board.h"
#include "hash.h"
#include "platform.h"
#include "uci.h"

int main() {
    using namespace quill;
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
