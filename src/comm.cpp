#include "comm.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "move.h"
#include "platform.h"

namespace quill {

// ---- input ------------------------------------------------------------------

// Left uninitialised, as make_unique_for_overwrite would (which the libc++ of
// Debian's Emscripten lacks): the block is only ever read where it was filled.
InputSource::InputSource() : block_(new char[BLOCK_BYTES]) {}

bool InputSource::refill() {
    if (ended_) return false;
    begin_ = 0;
    end_ = fill(block_.get(), BLOCK_BYTES);
    ended_ = end_ == 0;
    return !ended_;
}

bool InputSource::readLine(std::string& line) {
    line.clear();
    // Room for the line and the CR of a CRLF; beyond that the line is only
    // skipped up to its newline, never kept.
    constexpr size_t keep = MAX_LINE_BYTES + 1;
    bool overlong = false;
    for (;;) {
        if (begin_ == end_ && !refill()) return !overlong && !line.empty() && line.size() <= MAX_LINE_BYTES;
        const char* start = block_.get() + begin_;
        const size_t available = end_ - begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
        const size_t length = newline != nullptr ? static_cast<size_t>(newline - start) : available;
        if (!overlong && line.size() + length <= keep) {
            line.append(start, length);
        } else {
            overlong = true;
            line.clear();
        }
        begin_ += length;
        if (newline == nullptr) continue;
        ++begin_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (overlong || line.size() > MAX_LINE_BYTES) {
            overlong = false;
            line.clear();
            continue;
        }
        return true;
    }
}

InputSource::Peek InputSource::peekLine(std::string_view& line) {
    for (;;) {
        const char* start = block_.get() + begin_;
        const size_t buffered = end_ - begin_;
        if (const auto* newline = static_cast<const char*>(std::memchr(start, '\n', buffered))) {
            line = {start, static_cast<size_t>(newline - start)};
            return Peek::Line;
        }
        if (ended_) return Peek::Unknown;
        line = {start, buffered};
        if (pending() == 0) return buffered > 0 ? Peek::Partial : Peek::Nothing;
        // Take in what has arrived behind what the buffer holds.
        std::memmove(block_.get(), start, buffered);
        begin_ = 0;
        end_ = buffered;
        if (end_ == BLOCK_BYTES) return Peek::Unknown;
        const long n = fillWaiting(block_.get() + end_, BLOCK_BYTES - end_);
        if (n < 0) return Peek::Unknown;
        if (n == 0) ended_ = true;
        end_ += static_cast<size_t>(n);
    }
}

void InputSource::dropLine() {
    const char* start = block_.get() + begin_;
    if (const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_)))
        begin_ += static_cast<size_t>(newline - start) + 1;
}

size_t StdInput::fill(char* buffer, size_t size) { return platform::readStdin(buffer, size); }

int StdInput::pending() { return inputWaiting(); }

long StdInput::fillWaiting(char* buffer, size_t size) { return platform::readStdinWaiting(buffer, size); }

size_t MemoryInput::fill(char* buffer, size_t size) {
    const size_t n = std::min(size, text_.size() - pos_);
    std::copy_n(text_.data() + pos_, n, buffer);
    pos_ += n;
    return n;
}

int MemoryInput::pending() { return static_cast<int>(std::min<size_t>(text_.size() - pos_, INT_MAX)); }

long MemoryInput::fillWaiting(char* buffer, size_t size) { return static_cast<long>(fill(buffer, size)); }

// ---- output -----------------------------------------------------------------

OutputLine& OutputLine::operator<<(std::string_view text) {
    // One byte stays free for the newline; a line that would not fit is cut.
    const size_t n = std::min(text.size(), text_.size() - 1 - size_);
    std::copy_n(text.data(), n, text_.data() + size_);
    size_ += n;
    return *this;
}

OutputLine& OutputLine::operator<<(int64_t number) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    return *this << std::string_view(digits.data(), static_cast<size_t>(result.ptr - digits.data()));
}

OutputLine& OutputLine::operator<<(const Move& move) { return *this << notation(move).view(); }

void OutputLine::send() {
    text_[size_++] = '\n';
    // The stream is unbuffered: one call is one write, and the line is out.
    std::fwrite(text_.data(), 1, size_, stdout);
    size_ = 0;
}

void writeLine(std::string_view text) { (OutputLine() << text).send(); }

// ---- clock and poll -----------------------------------------------------------

int64_t current_timestamp() { return platform::monotonicMillis(); }

int inputWaiting() { return platform::stdinWaiting(); }

void readInput(SearchInfo& info) {
    if (info.input == nullptr) return;
    for (;;) {
        std::string_view line;
        switch (info.input->peekLine(line)) {
        case InputSource::Peek::Nothing:
            return;
        case InputSource::Peek::Line:
            if (!isReadyCommand(line)) break;
            info.input->dropLine();
            writeLine("readyok");
            continue;
        case InputSource::Peek::Partial:
            // Still arriving, and it may yet be an isready.
            if (isReadyCommand(line) || IS_READY.starts_with(line)) return;
            break;
        case InputSource::Peek::Unknown:
            break;
        }
        info.stopped = 1;
        return;
    }
}

}  // namespace quill
