#include <array>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "bench.h"
#include "board.h"
#include "hash.h"
#include "platform.h"
#include "uci.h"

namespace {

// Besides no arguments at all, the engine takes only "bench [depth]", which
// testing frameworks such as OpenBench run to check a build's search (the
// node count) and measure its speed. Anything else must fail loudly rather
// than start a session that a script would then wait on.
// Messages are put together here rather than by the C library's formatted
// printing, which would come into every build of the engine for them alone.
struct NumberText {
    std::array<char, 12> digits{};
    size_t size = 0;
    operator std::string_view() const { return {digits.data(), size}; }
};

NumberText asText(int value) {
    NumberText text;
    text.size = static_cast<size_t>(std::to_chars(text.digits.data(), text.digits.data() + text.digits.size(), value).ptr -
                                    text.digits.data());
    return text;
}

void complain(std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) std::fwrite(part.data(), 1, part.size(), stderr);
}

int runCommandLine(int argc, char** argv) {
    using namespace quill;
    std::optional<int> depth = BENCH_DEFAULT_DEPTH;
    if (std::string_view(argv[1]) != "bench") {
        complain({"quill: unknown argument '", argv[1], "'\n"});
        depth = std::nullopt;
    } else if (argc > 3) {
        complain({"quill: unexpected argument '", argv[3], "' after the bench depth\n"});
        depth = std::nullopt;
    } else if (argc == 3) {
        depth = parseBenchDepth(argv[2]);
        if (!depth) complain({"quill: the bench depth must be 1 to ", asText(MAX_DEPTH), ", not '", argv[2], "'\n"});
    }
    if (!depth) {
        complain({"usage: quill                a UCI session on standard input and output\n"
                  "       quill bench [DEPTH]  searches the bench positions (depth ", asText(BENCH_DEFAULT_DEPTH),
                  " by default)\n"});
        return 2;
    }
    runBench(*depth);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quill;
    // A GUI starts the engine without arguments; the WebAssembly glue calls
    // main with none at all, not even the program's name.
    if (platform::hasCommandLine() && argc > 1) return runCommandLine(argc, argv);

    // Every line must reach the GUI as soon as it is written. Input is read
    // by the engine's own reader, never through the C library's stream.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    platform::initStdio();

    initZobrist();
    static Board board;
    board.ttable.entries = nullptr;
    parseFEN(START_FEN, board);
    // Allocated cleared: a second clearing pass would only touch 2 MiB.
    initTTable(board.ttable);

    SearchInfo info;
    StdInput input;
    // The search's speed must not depend on where the system put the stack.
    platform::runOnSteadyStack([&] { uci_loop(board, info, input); });

    freeTTable(board.ttable);
    return 0;
}
