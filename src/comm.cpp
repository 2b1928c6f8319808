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

int InputSource::waiting() {
    const size_t buffered = end_ - begin_;
    if (buffered > 0) return static_cast<int>(std::min<size_t>(buffered, INT_MAX));
    return ended_ ? 1 : pending();
}

size_t StdInput::fill(char* buffer, size_t size) { return platform::readStdin(buffer, size); }

int StdInput::pending() { return inputWaiting(); }

size_t MemoryInput::fill(char* buffer, size_t size) {
    const size_t n = std::min(size, text_.size() - pos_);
    std::copy_n(text_.data() + pos_, n, buffer);
    pos_ += n;
    return n;
}

int MemoryInput::pending() { return static_cast<int>(std::min<size_t>(text_.size() - pos_, INT_MAX)); }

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
    if (info.input != nullptr && info.input->waiting() != 0) info.stopped = 1;
}

}  // namespace quill
