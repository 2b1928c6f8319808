#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm.h"
#include "test_support.h"

namespace quill {
namespace {

// Every line the reader yields until the end of input.
std::vector<std::string> readAll(InputSource& input) {
    std::vector<std::string> lines;
    for (std::string line; input.readLine(line);) lines.push_back(line);
    return lines;
}

TEST(ReadLine, SplitsOnNewlinesAndDropsTheCrOfACrlf) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"uci\nisready\n", {"uci", "isready"}},
        {"uci\r\nisready\r\n", {"uci", "isready"}},
        {"\n\r\n\n", {"", "", ""}},
        // Only the CR right before the newline goes.
        {"a\rb\r\r\n", {"a\rb\r"}},
        {"go\tdepth 2\x1a\n", {"go\tdepth 2\x1a"}},
        // A last line without its newline still counts, CR and all.
        {"position startpos\ngo", {"position startpos", "go"}},
        {"quit\r", {"quit\r"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        MemoryInput input(c.text);
        EXPECT_EQ(readAll(input), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(ReadLine, KeepsLinesUpToTheLimitAndDropsLongerOnesWhole) {
    const std::string atLimit(MAX_LINE_BYTES, 'a');
    const std::string overLimit(MAX_LINE_BYTES + 1, 'b');
    const std::string huge(8 * MAX_LINE_BYTES, 'c');
    // Blocks of the reader are far smaller than these lines.
    MemoryInput input("isready\n" + atLimit + "\n" + overLimit + "\nuci\n" + atLimit + "\r\n" + huge + "\r\nquit\n" +
                      overLimit);
    std::string line;
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, "isready");
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, atLimit);
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, "uci");
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, atLimit);
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, "quit");
    // The memory a dropped line costs is bounded by the limit, not its length.
    EXPECT_LE(line.capacity(), 2 * MAX_LINE_BYTES + 2);
    EXPECT_FALSE(input.readLine(line)) << "an over-long last line is dropped too";
}

TEST(Waiting, CountsWhatIsBufferedAndTakesNothing) {
    MemoryInput input("position startpos\ngo depth 3\nisready\n");
    EXPECT_GT(input.waiting(), 0);
    std::string line;
    ASSERT_TRUE(input.readLine(line));
    ASSERT_TRUE(input.readLine(line));
    ASSERT_EQ(line, "go depth 3");
    // The poll of a search: it sees the isready, however often it asks.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(input.waiting(), 8);
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, "isready");
    EXPECT_EQ(input.waiting(), 0);
    EXPECT_FALSE(input.readLine(line));
}

TEST(ReadInput, RaisesTheStopFlagOnlyWhenInputWaits) {
    MemoryInput input("stop\n");
    SearchInfo info;
    readInput(info);
    EXPECT_EQ(info.stopped, 0) << "no input source: nothing ever waits";
    info.input = &input;
    readInput(info);
    EXPECT_EQ(info.stopped, 1);
    std::string line;
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, "stop");
    info.stopped = 0;
    readInput(info);
    EXPECT_EQ(info.stopped, 0);
}

TEST(OutputLine, WritesItsPartsAndOneNewline) {
    Move move{};
    move.from = 85;
    move.to = 95;
    move.promoted = W_QUEEN;
    testing::internal::CaptureStdout();
    (OutputLine() << "info depth " << 3 << " score cp " << -42 << " pv " << move << " " << Move{} << " ").send();
    writeLine("readyok");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info depth 3 score cp -42 pv e7e8q 0000 \nreadyok\n");
}

}  // namespace
}  // namespace quill
