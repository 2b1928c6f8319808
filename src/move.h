// Coordinate notation: e2e4, e7e8q, e1g1; the null move is 0000.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "types.h"

namespace quill {

// A move's coordinate notation, held by value. Room for the widest text any
// pair of 8-bit squares gives (a rank digit of -1 or 24).
struct MoveNotation {
    std::array<char, 8> chars;
    size_t length;
    std::string_view view() const { return {chars.data(), length}; }
};

MoveNotation notation(const Move& move);

void printMove(const Move& move);

// Finds the pseudo-legal move of the position that text names. Returns 1 and
// fills out (all but score) when there is one, else 0.
int parseMove(const Board& board, std::string_view text, Move& out);

}  // namespace quill
