// The engine's side of its two streams and its clock: command lines read in
// blocks, the poll that a search makes for waiting input, lines written whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "types.h"

namespace quill {

// Longer command lines are dropped whole. A position command this long still
// carries a game of over 100,000 plies.
inline constexpr size_t MAX_LINE_BYTES = size_t{1} << 20;

// Where commands come from. Lines are cut from a block buffer of the source's
// own. The poll of a search looks at the next line without taking it, so the
// command loop later reads every line that stopped a search.
class InputSource {
public:
    InputSource();
    virtual ~InputSource() = default;
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // The next line, without its newline and without the CR of a CRLF.
    // False at end of input; a last line without a newline still counts.
    bool readLine(std::string& line);

    // What the poll of a search finds, without waiting.
    enum class Peek {
        Nothing,  // no input is waiting
        Line,     // the next line has arrived whole
        Partial,  // the beginning of the next line has arrived, not its end
        Unknown,  // input is waiting, but not as a line the buffer can show:
                  // the end of input, a line longer than the buffer, or a
                  // source that cannot be read without waiting
    };
    // Takes in what the source holds without waiting, and shows the next line
    // (Line, Partial: without its newline; valid until the next call) while
    // leaving it for readLine.
    virtual Peek peekLine(std::string_view& line);
    // Takes the line that peekLine showed whole.
    void dropLine();

protected:
    // Reads at least one byte into buffer, waiting for it; 0 at end of input.
    virtual size_t fill(char* buffer, size_t size) = 0;
    // Without waiting: the bytes held outside the block buffer (positive also
    // when that cannot be told), 0 when there are none.
    virtual int pending() = 0;
    // Reads what the source holds, without waiting: the bytes read, 0 at end
    // of input, -1 when it cannot be read without waiting.
    virtual long fillWaiting(char* buffer, size_t size) = 0;

private:
    bool refill();

    static constexpr size_t BLOCK_BYTES = 64 * 1024;
    std::unique_ptr<char[]> block_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool ended_ = false;
};

// Standard input, read past the C library's buffer.
class StdInput final : public InputSource {
protected:
    size_t fill(char* buffer, size_t size) override;
    int pending() override;
    long fillWaiting(char* buffer, size_t size) override;
};

// Input held in memory, for tests and fuzzers: everything not yet read
// counts as waiting.
class MemoryInput : public InputSource {
public:
    explicit MemoryInput(std::string text) : text_(std::move(text)) {}

protected:
    size_t fill(char* buffer, size_t size) override;
    int pending() override;
    long fillWaiting(char* buffer, size_t size) override;

private:
    std::string text_;
    size_t pos_ = 0;
};

// One line of output, built in place and written with a single write, so a
// GUI never reads half a line. Nothing is allocated.
class OutputLine {
public:
    OutputLine& operator<<(std::string_view text);
    OutputLine& operator<<(int64_t number);
    OutputLine& operator<<(const Move& move);  // coordinate notation
    // Ends the line and writes it.
    void send();

private:
    // An info line with a full 64-move principal variation fits easily.
    std::array<char, 1024> text_;
    size_t size_ = 0;
};

// Writes one whole line.
void writeLine(std::string_view text);

// Milliseconds on a monotonic clock; only differences are meaningful.
int64_t current_timestamp();

// Without waiting: 0 when nothing is waiting on standard input outside the
// engine's own buffer, else a positive count.
int inputWaiting();

// Whether a command line asks "isready". Whatever follows the word is
// ignored, as the command loop ignores it.
inline constexpr std::string_view IS_READY = "isready";
constexpr bool isReadyCommand(std::string_view line) { return line.starts_with(IS_READY); }

// The poll of a search. An isready waiting is answered at once and taken off
// the input; the search goes on. Any other input raises info.stopped and is
// left where it is, for the command loop to carry out after the search.
void readInput(SearchInfo& info);

}  // namespace quill
