#include "hash.h"

#include <cstdlib>
#include <random>

namespace quill {

std::array<std::array<uint64_t, BOARD_SQUARES>, PIECE_CODES> pieceHash{};
uint64_t turnHash = 0;
std::array<uint64_t, 16> castleHash{};

void initZobrist() {
    // mt19937_64's output for a given seed is fixed by the C++ standard.
    std::mt19937_64 rng(0x5175696C6C2D3031ULL);
    for (auto& row : pieceHash)
        for (auto& key : row) key = rng();
    turnHash = rng();
    for (auto& key : castleHash) key = rng();
}

uint64_t generateHash(const Board& board) {
    uint64_t key = 0;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const int piece = board.squares[sq];
        if (piece != EMPTY && piece != OFFBOARD) key ^= pieceHash[piece][sq];
    }
    if (board.side == WHITE) key ^= turnHash;
    if (board.epSquare != NO_SQUARE) key ^= pieceHash[EMPTY][board.epSquare];
    key ^= castleHash[board.castleRights];
    return key;
}

namespace {

constexpr int64_t slotCount() { return TTSize / static_cast<int64_t>(sizeof(TTEntry)) - 2; }

void clearSlot(TTEntry& slot) {
    slot.reserved.fill(0);
    slot.key = 0;
}

TTEntry* slotFor(const TTable& table, uint64_t key) {
    if (table.entries == nullptr || table.numEntries <= 0) return nullptr;
    return &table.entries[key % static_cast<uint64_t>(table.numEntries)];
}

}  // namespace

void initTTable(TTable& table) {
    freeTTable(table);
    // calloc's memory is already zero, so the table starts cleared and a slot
    // that was never stored holds the null move. A block this large comes
    // straight from the system, which supplies its pages zeroed when they are
    // first touched: clearing it again would only fault in 2 MiB for nothing.
    table.entries = static_cast<TTEntry*>(std::calloc(static_cast<size_t>(slotCount()), sizeof(TTEntry)));
    // Without memory the engine runs on without a table: nothing reads it.
    table.numEntries = table.entries != nullptr ? slotCount() : 0;
}

void clearTTable(TTable& table) {
    for (int64_t i = 0; i < table.numEntries; ++i) clearSlot(table.entries[i]);
}

void freeTTable(TTable& table) {
    std::free(table.entries);
    table.entries = nullptr;
    table.numEntries = 0;
}

void storeTT(Board& board, const Move& move) {
    if (TTEntry* slot = slotFor(board.ttable, board.hashKey)) {
        slot->move = move;
        slot->key = board.hashKey;
    }
}

int probeTT(const Board& board, Move& move) {
    const TTEntry* slot = slotFor(board.ttable, board.hashKey);
    if (slot == nullptr || slot->key != board.hashKey) return 0;
    move.from = slot->move.from;
    move.to = slot->move.to;
    return 1;
}

}  // namespace quill
