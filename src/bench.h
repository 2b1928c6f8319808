// The bench: a fixed set of positions searched to a fixed depth, run by
// `quill bench` (what OpenBench's workers run) and by quill-bench. The total
// node count is a signature of the search: any change to generation order,
// move ordering, evaluation or the search itself changes it, and a change
// that should not alter the search must leave it alone. The nps figure is the
// speed measure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quill {

// Some 17 million nodes, about a second on a desktop core. A testing worker
// runs one bench on each of its threads at once and allows each 60 s: even a
// core several times slower, shared with a second thread, stays far inside
// that, and a second is long enough for a steady nps figure.
inline constexpr int BENCH_DEFAULT_DEPTH = 5;

std::span<const char* const> benchPositions();

// A depth as given on a command line: decimal digits only, 1 to MAX_DEPTH.
std::optional<int> parseBenchDepth(std::string_view text);

// Searches every position to depth. The search writes its usual info and
// bestmove lines; after each position comes "position N nodes X", and the
// last two lines are "nodes N" (the total) and "nps N". Reads no input.
void runBench(int depth);

}  // namespace quill
