// The UCI front end: command loop, position and go commands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm.h"
#include "types.h"

namespace quill {

inline constexpr const char* ENGINE_NAME = "Quill";
inline constexpr const char* ENGINE_VERSION = "0.1 RX";
inline constexpr const char* ENGINE_AUTHOR = "Quillwright";

// Runs until "quit" or the end of input. depthCap bounds every search (the
// engine passes MAX_DEPTH; a fuzzer passes less to keep runs short).
void uci_loop(Board& board, SearchInfo& info, InputSource& input, int depthCap = MAX_DEPTH);

// Carries out one command line as the loop reads it (line may be cut at a NUL
// byte). False for "quit". A go searches to its end here; what the search
// polls is info.input, which the caller sets (none: nothing ever waits).
bool uci_command(Board& board, SearchInfo& info, std::string& line, int depthCap = MAX_DEPTH);

void position(std::string_view line, Board& board);

// What a go command asks for, worked out from its text, the side to move and
// the clock reading at its start.
struct SearchLimits {
    int64_t startTime = 0;
    int64_t stopTime = 0;      // the planned end; meaningful only when timeSet is 1
    int64_t hardStopTime = 0;  // the latest end; likewise
    int32_t timeSet = 0;
    int32_t depth = 0;  // below 1: no iteration is run
    int64_t nodeLimit = NO_NODE_LIMIT;
    int32_t mateMoves = 0;  // 0: no mate search
};
SearchLimits goLimits(std::string_view line, int side, int64_t now, int depthCap = MAX_DEPTH);

// The moves after "searchmoves" up to the first token that is not a legal
// move of the position, in the order the search tries them. Returns their
// number; 0 means that the whole position is searched.
int readSearchMoves(std::string_view line, Board& board, std::array<Move, MAX_MOVES>& moves);

void go(Board& board, SearchInfo& info, std::string_view line, int depthCap = MAX_DEPTH);

}  // namespace quill
