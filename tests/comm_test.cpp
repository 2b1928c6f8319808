#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "comm.h"
#include "test_support.h"

namespace quill {
namespace {

using namespace std::string_literals;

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

TEST(PeekLine, ShowsTheNextLineAndTakesNothing) {
    MemoryInput input("position startpos\ngo depth 3\nisready\r\nsto");
    std::string line;
    ASSERT_TRUE(input.readLine(line));
    ASSERT_TRUE(input.readLine(line));
    ASSERT_EQ(line, "go depth 3");
    // The poll of a search: it sees the isready, however often it asks.
    std::string_view peeked;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(input.peekLine(peeked), InputSource::Peek::Line);
        EXPECT_EQ(peeked, "isready\r");
    }
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, "isready");
    ASSERT_EQ(input.peekLine(peeked), InputSource::Peek::Partial);
    EXPECT_EQ(peeked, "sto");
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, "sto");
    EXPECT_EQ(input.peekLine(peeked), InputSource::Peek::Unknown) << "the end of input";
    EXPECT_FALSE(input.readLine(line));
}

// A line still arriving when the buffer already holds part of it: the poll
// takes in the rest behind it.
TEST(PeekLine, TakesInWhatArrivesBehindABufferedPart) {
    MemoryInput input(std::string(70000, 'x') + "\nisready\n");
    std::string line;
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line.size(), 70000u);
    std::string_view peeked;
    ASSERT_EQ(input.peekLine(peeked), InputSource::Peek::Line);
    EXPECT_EQ(peeked, "isready");
    input.dropLine();
    EXPECT_EQ(input.peekLine(peeked), InputSource::Peek::Nothing);
    EXPECT_FALSE(input.readLine(line));
}

TEST(ReadInput, AnswersIsreadyAndStopsOnAnythingElse) {
    const std::string longIsready = "isready " + std::string(70000, 'x');
    const struct {
        std::string waiting;
        int stopped;
        std::string written;
        std::vector<std::string> left;  // what the command loop reads after
    } cases[] = {
        {"", 0, "", {}},
        {"stop\n", 1, "", {"stop"}},
        {"isready\n", 0, "readyok\n", {}},
        {"isready\r\nisready now\n", 0, "readyok\nreadyok\n", {}},
        {"isready\nquit\nisready\n", 1, "readyok\n", {"quit", "isready"}},
        {"isreadyz\n", 0, "readyok\n", {}},
        {"\n", 1, "", {""}},
        {" isready\n", 1, "", {" isready"}},
        {"\0isready\n"s, 1, "", {"\0isready"s}},
        // Not yet whole: an isready may still be arriving, a stop may not.
        {"isrea", 0, "", {"isrea"}},
        {"isready", 0, "", {"isready"}},
        {"st", 1, "", {"st"}},
        // Longer than the reader's buffer: left to the command loop.
        {longIsready + "\n", 1, "", {longIsready}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("waiting: \"" + c.waiting.substr(0, 40) + "\"");
        MemoryInput input(c.waiting);
        SearchInfo info;
        info.input = &input;
        testing::internal::CaptureStdout();
        readInput(info);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.written);
        EXPECT_EQ(info.stopped, c.stopped);
        EXPECT_EQ(readAll(input), c.left);
    }
    SearchInfo info;
    readInput(info);
    EXPECT_EQ(info.stopped, 0) << "no input source: nothing ever waits";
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
