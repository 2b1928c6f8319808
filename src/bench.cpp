#include "bench.h"

#include <charconv>

#include "board.h"
#include "comm.h"
#include "hash.h"
#include "platform.h"
#include "search.h"
#include "types.h"

namespace quill {

namespace {

// Openings, middlegames and endgames, with positions in check, checkmate,
// stalemate, en passant, castling either way and promotions. No one position
// may dominate the total: a capture-heavy middlegame whose quiescence search
// explodes would make the bench measure that position alone. Any change to
// this list changes the signature.
constexpr const char* POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r1bq1rk1/pp1nbppp/2p1pn2/3p2B1/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ - 2 8",
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "rnbqkbnr/ppp2ppp/4p3/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3",
    "rnbqk1nr/pppp1ppp/8/4p3/1b1PP3/8/PPP2PPP/RNBQKBNR w KQkq - 1 3",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 4 8",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "rnbqkb1r/pP3ppp/5n2/8/8/8/P1PP1PPP/RNBQKBNR w KQkq - 0 5",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "8/5pk1/6p1/8/3R4/6P1/r4PK1/8 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "8/8/1p2k3/p1p3p1/P1P2pP1/1P3P2/4K3/8 w - - 0 1",
    "8/8/8/3pP3/8/8/2k2K2/8 w - d6 0 1",
    "8/1P3k2/8/8/8/8/6p1/4K3 w - - 0 1",
    "8/8/4k3/3Nn3/3nN3/4K3/8/8 w - - 0 1",
    "3q4/8/8/4k3/8/8/3QK3/8 w - - 0 1",
    "8/8/8/8/4k3/8/4P3/4K3 w - - 0 1",
};

}  // namespace

std::span<const char* const> benchPositions() { return POSITIONS; }

std::optional<int> parseBenchDepth(std::string_view text) {
    int depth = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, depth);
    if (error != std::errc{} || ptr != end || depth < 1 || depth > MAX_DEPTH) return std::nullopt;
    return depth;
}

void runBench(int depth) {
    initZobrist();
    static Board board;
    int64_t totalNodes = 0;
    int64_t elapsed = 0;
    // On the stack the engine searches on, so that the bench measures what
    // the engine does wherever it is started from.
    platform::runOnSteadyStack([&] {
        const int64_t start = current_timestamp();
        int number = 0;
        for (const char* fen : POSITIONS) {
            parseFEN(fen, board);
            SearchInfo info;
            info.depth = depth;
            info.timeSet = 0;
            info.input = nullptr;
            info.startTime = current_timestamp();
            PVLine pv;
            pv.count = 0;
            search(board, info, pv);
            totalNodes += info.nodes;
            (OutputLine() << "position " << ++number << " nodes " << info.nodes).send();
        }
        elapsed = current_timestamp() - start;
    });
    (OutputLine() << "nodes " << totalNodes).send();
    (OutputLine() << "nps " << count_nps(totalNodes, elapsed)).send();
}

}  // namespace quill
