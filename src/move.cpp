#include "move.h"

#include <charconv>
#include <cstdio>

#include "movegen.h"

namespace quill {

namespace {

char fileChar(int sq) { return static_cast<char>((sq % 10) | 0x60); }
int rankDigit(int sq) { return sq / 10 - 1; }

char promotionLetter(int promoted) {
    static constexpr char letters[] = ".pnbrq";
    return letters[promoted % 6];
}

}  // namespace

MoveNotation notation(const Move& move) {
    MoveNotation text{};
    if (isNullMove(move)) {
        text.chars = {'0', '0', '0', '0'};
        text.length = 4;
        return text;
    }
    // Squares off the board print whatever the character rules give.
    char* const end = text.chars.data() + text.chars.size();
    char* out = text.chars.data();
    for (const int sq : {int{move.from}, int{move.to}}) {
        *out++ = fileChar(sq);
        out = std::to_chars(out, end, rankDigit(sq)).ptr;
    }
    if (move.promoted != EMPTY) *out++ = promotionLetter(move.promoted);
    text.length = static_cast<size_t>(out - text.chars.data());
    return text;
}

void printMove(const Move& move) {
    const MoveNotation text = notation(move);
    std::fwrite(text.chars.data(), 1, text.length, stdout);
}

int parseMove(const Board& board, std::string_view text, Move& out) {
    const auto at = [text](size_t i) { return i < text.size() ? text[i] : '\0'; };
    const auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
    const auto isRank = [](char c) { return c >= '1' && c <= '8'; };
    if (!isFile(at(0)) || !isRank(at(1)) || !isFile(at(2)) || !isRank(at(3))) return 0;

    const int from = squareOf(at(0) - 'a', at(1) - '1');
    const int to = squareOf(at(2) - 'a', at(3) - '1');
    const char promotion = at(4);

    MoveList list;
    generateMoves(board, list);
    for (int i = 0; i < list.count; ++i) {
        const Move& m = list.moves[i];
        if (m.from != from || m.to != to) continue;
        if (m.promoted != EMPTY && promotion != promotionLetter(m.promoted)) continue;
        const int32_t score = out.score;
        out = m;
        out.score = score;
        return 1;
    }
    return 0;
}

}  // namespace quill
