// The UCI front end: command loop, position and go commands, clock and input poll.
#pragma once

#include <string>
#include <string_view>

#include "types.h"

namespace quill {

// Where commands come from. The loop reads whole lines from it; during a
// search the poll asks it, without waiting, whether more input has arrived.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Next line without its newline; false at end of input.
    virtual bool readLine(std::string& line) = 0;
    // 0 when nothing is waiting, else a positive count.
    virtual int waiting() = 0;
    // Takes at most max waiting bytes; returns how many were taken.
    virtual int take(char* buffer, int max) = 0;
};

// Standard input, read without a library buffer: bytes the loop has not read
// stay with the operating system, where the poll sees them.
class StdInput final : public InputSource {
public:
    bool readLine(std::string& line) override;
    int waiting() override;
    int take(char* buffer, int max) override;
};

// Input held in memory: everything not yet read counts as waiting.
class MemoryInput final : public InputSource {
public:
    explicit MemoryInput(std::string text) : text_(std::move(text)) {}
    bool readLine(std::string& line) override;
    int waiting() override;
    int take(char* buffer, int max) override;

private:
    std::string text_;
    size_t pos_ = 0;
};

inline constexpr const char* ENGINE_NAME = "Quill";
inline constexpr const char* ENGINE_VERSION = "0.1 RX";
inline constexpr const char* ENGINE_AUTHOR = "Quillwright";

// Runs until "quit" or the end of input. depthCap bounds every search (the
// engine passes MAX_DEPTH; a fuzzer passes less to keep runs short).
void uci_loop(Board& board, SearchInfo& info, InputSource& input, int depthCap = MAX_DEPTH);

void position(std::string_view line, Board& board);
void go(Board& board, SearchInfo& info, std::string_view line, int depthCap = MAX_DEPTH);

int64_t current_timestamp();
int inputWaiting();
void readInput(SearchInfo& info);

}  // namespace quill
