#include <cstdio>

#include "board.h"
#include "hash.h"
#include "platform.h"
#include "uci.h"

int main() {
    using namespace quill;
    // Replies must reach the GUI at once, and input must stay unread until
    // asked for, so the poll sees it during a search.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    platform::ignoreBrokenPipe();

    initZobrist();
    static Board board;
    board.ttable.entries = nullptr;
    parseFEN(START_FEN, board);
    initTTable(board.ttable);
    clearTTable(board.ttable);

    SearchInfo info;
    StdInput input;
    uci_loop(board, info, input);

    freeTTable(board.ttable);
    return 0;
}
