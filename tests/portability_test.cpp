// What the engine takes from the machine it runs on, checked on every target
// it is built for: native x86-64, and aarch64 under QEMU, whose char is
// unsigned where x86-64's is signed. The search must walk the same tree on
// both, so the keys and every reading of text must come out the same.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "hash.h"
#include "move.h"
#include "test_support.h"
#include "uci.h"

namespace quill {
namespace {

// Scores (up to INFINITE_SCORE), history counts and node arithmetic live in
// int, squares and piece codes in uint8_t move fields: the widths are fixed
// for every target, and a port to one without them must not build.
static_assert(CHAR_BIT == 8);
static_assert(std::numeric_limits<int>::digits == 31, "scores and counters are 32-bit int");
static_assert(std::numeric_limits<unsigned char>::max() >= B_KING && std::numeric_limits<uint8_t>::max() >= H8);

// The key tables come from mt19937_64, whose output the standard fixes; a
// library or a target that fills them differently changes every position
// key. One fold over all of them, taken on x86-64.
TEST(Portability, KeyTablesAreTheSameOnEveryTarget) {
    uint64_t fold = 0;
    const auto mix = [&fold](uint64_t key) { fold = (fold << 7 | fold >> 57) ^ key; };
    for (const auto& row : pieceHash)
        for (const uint64_t key : row) mix(key);
    mix(turnHash);
    for (const uint64_t key : castleHash) mix(key);
    EXPECT_EQ(fold, 0x1e9c9993d7f74938ULL) << std::hex << fold;
}

// A byte above 0x7f is negative where char is signed and above 'z' where it
// is not. Either way the readers of FEN, moves and go parameters must take it
// for what it is, an unknown character: the same as '?' in its place, at
// every place of the text and for every such byte.
std::vector<std::string> withEachHighByte(const std::string& text, size_t at) {
    std::vector<std::string> variants;
    for (int byte = 0x80; byte <= 0xff; ++byte) {
        std::string variant = text;
        variant[at] = static_cast<char>(byte);
        variants.push_back(variant);
    }
    return variants;
}

std::string withQuestionMark(const std::string& text, size_t at) {
    std::string variant = text;
    variant[at] = '?';
    return variant;
}

// Thousands of loads: one board serves them all (every load clears it).
Board& sharedBoard() {
    static const auto board = std::make_unique<Board>();
    return *board;
}

// What a FEN load leaves behind: its messages and the whole position.
std::string fenOutcome(const std::string& fen) {
    testing::internal::CaptureStdout();
    parseFEN(fen, sharedBoard());
    std::string outcome = testing::internal::GetCapturedStdout();
    const test::PositionState state = test::snapshot(sharedBoard());
    outcome += " key " + std::to_string(state.hashKey) + " side " + std::to_string(state.side) + " castle " +
               std::to_string(state.castleRights) + " ep " + std::to_string(state.epSquare) + " squares";
    for (const int piece : state.squares) outcome += " " + std::to_string(piece);
    return outcome;
}

std::string positionOutcome(const std::string& line) {
    Board& board = sharedBoard();
    position(line, board);
    return std::to_string(board.hashKey) + " ply " + std::to_string(board.gamePly);
}

std::string goOutcome(const std::string& line) {
    const SearchLimits limits = goLimits(line, WHITE, 1000);
    return std::to_string(limits.timeSet) + " " + std::to_string(limits.stopTime) + " " + std::to_string(limits.depth);
}

TEST(Portability, BytesAboveAsciiReadAsUnknownCharacters) {
    const struct {
        const char* what;
        std::string text;
        std::string (*outcome)(const std::string&);
    } readers[] = {
        {"FEN", "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1", fenOutcome},
        {"position", "position startpos moves e2e4 d7d5 e4d5 g8f6 d5d6 f6e4 d6c7 e4f2 c7b8q", positionOutcome},
        {"go", "go wtime 60000 btime 59000 winc 100 binc 90 movestogo 20", goOutcome},
        {"go", "go movetime 2500 depth 7", goOutcome},
    };
    for (const auto& reader : readers) {
        for (size_t at = 0; at < reader.text.size(); ++at) {
            const std::string expected = reader.outcome(withQuestionMark(reader.text, at));
            for (const std::string& variant : withEachHighByte(reader.text, at)) {
                ASSERT_EQ(reader.outcome(variant), expected)
                    << reader.what << " with byte 0x" << std::hex << (variant[at] & 0xff) << " at " << std::dec << at
                    << " in \"" << reader.text << "\"";
            }
        }
    }
}

}  // namespace
}  // namespace quill
