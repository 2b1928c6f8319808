// Coordinate notation: e2e4, e7e8q, e1g1; the null move is 0000.
#pragma once

#include <string_view>

#include "types.h"

namespace quill {

void printMove(const Move& move);

// Finds the pseudo-legal move of the position that text names. Returns 1 and
// fills out (all but score) when there is one, else 0.
int parseMove(const Board& board, std::string_view text, Move& out);

}  // namespace quill
