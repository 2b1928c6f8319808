#include "uci.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "board.h"
#include "makemove.h"
#include "move.h"
#include "search.h"

namespace quill {

// ---- position -------------------------------------------------------------

namespace {

std::string_view tail(std::string_view text, size_t from) {
    return from < text.size() ? text.substr(from) : std::string_view{};
}

// Applies the moves after "moves": a token that names no move of the position
// ends the list, and an illegal move is skipped.
void applyMoveList(std::string_view args, Board& board) {
    const size_t found = args.find("moves");
    if (found == std::string_view::npos) return;
    size_t cursor = found + 6;
    while (cursor < args.size()) {
        Move move{};
        if (!parseMove(board, args.substr(cursor), move)) break;
        if (undoStackNeedsTrim(board)) trimUndoStack(board);
        makeMove(board, move);
        board.ply = 0;
        const size_t space = args.find(' ', cursor);
        if (space == std::string_view::npos) break;
        cursor = space + 1;
    }
}

}  // namespace

void position(std::string_view line, Board& board) {
    const std::string_view args = tail(line, 9);
    std::string_view fen = START_FEN;
    if (!args.starts_with("startpos")) {
        const size_t found = args.find("fen");
        if (found != std::string_view::npos) fen = tail(args, found + 4);
    }
    parseFEN(fen, board);
    // Without exactly one king a side has no legal moves to speak of, and the
    // legality test needs the king's square.
    if (hasOneKingEach(board)) applyMoveList(args, board);
}

// ---- go -------------------------------------------------------------------

namespace {

// The decimal number at pos, as the C library reads one: leading white space,
// an optional sign, digits; no digits give 0. Out-of-range values saturate.
int32_t readNumber(std::string_view text, size_t pos) {
    const auto at = [text](size_t i) { return i < text.size() ? text[i] : '\0'; };
    while (at(pos) == ' ' || (at(pos) >= '\t' && at(pos) <= '\r')) ++pos;
    bool negative = false;
    if (at(pos) == '+' || at(pos) == '-') negative = at(pos++) == '-';
    int64_t value = 0;
    for (; at(pos) >= '0' && at(pos) <= '9'; ++pos) value = std::min<int64_t>(value * 10 + (at(pos) - '0'), INT64_C(1) << 32);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t goParameter(std::string_view line, std::string_view keyword, int32_t absent) {
    const size_t found = line.find(keyword);
    return found == std::string_view::npos ? absent : readNumber(line, found + keyword.size() + 1);
}

// What a time budget keeps back for the engine's and the GUI's own delays:
// 20 ms, or half of a budget too short to spare that, so that a nearly empty
// clock still buys a search of a few plies.
int64_t safetyMargin(int64_t budget) { return std::clamp<int64_t>(budget / 2, 0, 20); }

}  // namespace

SearchLimits goLimits(std::string_view line, int side, int64_t now, int depthCap) {
    const bool white = side == WHITE;
    int32_t time = goParameter(line, white ? "wtime" : "btime", -1);
    const int32_t increment = goParameter(line, white ? "winc" : "binc", 0);
    int32_t movesToGo = goParameter(line, "movestogo", 40);
    const int32_t moveTime = goParameter(line, "movetime", -1);
    const int32_t depth = goParameter(line, "depth", -1);
    const int32_t nodes = goParameter(line, "nodes", 0);
    const int32_t mate = goParameter(line, "mate", 0);

    const bool onClock = moveTime == -1;
    if (!onClock) time = moveTime;
    // "movestogo 0" would divide by zero; it means nothing more than its absence.
    if (movesToGo == 0) movesToGo = 40;

    SearchLimits limits;
    limits.startTime = now;
    if (time != -1) {
        const int64_t share = static_cast<int64_t>(time) / (onClock ? movesToGo : 1);
        const int64_t budget = share + increment;
        limits.stopTime = now + budget - safetyMargin(budget);
        limits.hardStopTime = now + time - safetyMargin(time);
        // The increment only arrives after the move: never plan past the clock,
        // nor past a move time.
        limits.stopTime = std::min(limits.stopTime, limits.hardStopTime);
        limits.timeSet = 1;
    }
    limits.depth = std::min({depth == -1 ? MAX_DEPTH : depth, depthCap, MAX_DEPTH});
    // Zero or a negative count asks for nothing.
    if (nodes > 0) limits.nodeLimit = nodes;
    if (mate > 0) {
        limits.mateMoves = mate;
        // The last move of a mate in N is the (2N - 1)th ply, and the search
        // sees that it mates only with one ply more to find no reply.
        limits.depth = static_cast<int32_t>(std::min<int64_t>(limits.depth, 2 * int64_t{mate}));
    }
    return limits;
}

int readSearchMoves(std::string_view line, Board& board, std::array<Move, MAX_MOVES>& moves) {
    constexpr std::string_view keyword = "searchmoves";
    const size_t found = line.find(keyword);
    if (found == std::string_view::npos) return 0;
    MoveList legal;
    legalMovesInSearchOrder(board, legal);
    // Which of the legal moves were named, kept in the search's order.
    std::array<bool, MAX_MOVES> named{};
    constexpr std::string_view blanks = " \t\r\n\v\f";
    size_t cursor = found + keyword.size();
    for (;;) {
        const size_t start = line.find_first_not_of(blanks, cursor);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find_first_of(blanks, start), line.size());
        const std::string_view token = line.substr(start, end - start);
        int index = 0;
        while (index < legal.count && notation(legal.moves[index]).view() != token) ++index;
        if (index == legal.count) break;
        named[index] = true;
        cursor = end;
    }
    int count = 0;
    for (int i = 0; i < legal.count; ++i)
        if (named[i]) moves[count++] = legal.moves[i];
    return count;
}

void go(Board& board, SearchInfo& info, std::string_view line, int depthCap) {
    info.stopped = 0;
    info.nodes = 0;
    const SearchLimits limits = goLimits(line, board.side, current_timestamp(), depthCap);
    info.startTime = limits.startTime;
    info.timeSet = limits.timeSet;
    if (limits.timeSet == 1) {
        info.stopTime = limits.stopTime;
        info.hardStopTime = limits.hardStopTime;
    }
    info.depth = limits.depth;
    info.nodeLimit = limits.nodeLimit;
    info.mateMoves = limits.mateMoves;
    info.searchMoveCount = 0;

    if (!hasOneKingEach(board)) {
        writeLine("bestmove 0000");
        return;
    }
    info.searchMoveCount = readSearchMoves(line, board, info.searchMoves);
    PVLine pv;
    pv.count = 0;
    search(board, info, pv);
}

// ---- command loop ---------------------------------------------------------

namespace {

void identify() {
    (OutputLine() << "id name " << ENGINE_NAME).send();
    (OutputLine() << "id version " << ENGINE_VERSION).send();
    (OutputLine() << "id author " << ENGINE_AUTHOR).send();
    writeLine("uciok");
}

}  // namespace

bool uci_command(Board& board, SearchInfo& info, std::string& line, int depthCap) {
    // The commands are text; a NUL byte ends a line as it would in C.
    if (const size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    if (line.empty()) return true;

    // Order matters: "ucinewgame" must be tested before "uci".
    const std::string_view cmd = line;
    if (isReadyCommand(cmd)) {
        writeLine("readyok");
    } else if (cmd.starts_with("position")) {
        position(cmd, board);
    } else if (cmd.starts_with("ucinewgame")) {
        position("position startpos\n", board);
    } else if (cmd.starts_with("go")) {
        go(board, info, cmd, depthCap);
    } else if (cmd.starts_with("stop")) {
        info.stopped = 1;
    } else if (cmd.starts_with("quit")) {
        return false;
    } else if (cmd.starts_with("uci")) {
        identify();
    }
    return true;
}

void uci_loop(Board& board, SearchInfo& info, InputSource& input, int depthCap) {
    info.input = &input;
    std::string line;
    for (;;) {
        std::fflush(stdout);
        // End of input ends the engine as "quit" does.
        if (!input.readLine(line)) return;
        if (!uci_command(board, info, line, depthCap)) return;
    }
}

}  // namespace quill
