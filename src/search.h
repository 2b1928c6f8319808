// Iterative deepening over a fail-hard alpha-beta search with quiescence.
#pragma once

#include "types.h"

namespace quill {

// Searches depth 1, 2, ... up to info.depth, writing an info line per
// completed iteration, then the bestmove line.
void search(Board& board, SearchInfo& info, PVLine& pv);

int64_t count_nps(int64_t nodes, int64_t elapsed);

// The legal moves of the position in the order the search tries them at the
// root. The board is left exactly as it was, piece lists included.
void legalMovesInSearchOrder(Board& board, MoveList& legal);

int alphaBeta(int alpha, int beta, int depth, Board& board, SearchInfo& info, PVLine& pv);
int qSearch(int alpha, int beta, Board& board, SearchInfo& info);

}  // namespace quill
