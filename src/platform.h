// The little the engine needs from the operating system: a millisecond clock,
// and standard input read in blocks past the C library's buffer, with a test
// that tells without waiting whether more of it has arrived.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill::platform {

// Prepares the standard streams once at start-up. Input is taken as bytes:
// no Ctrl-Z ends it and no CR is dropped behind the engine's back. A GUI that
// goes away must not kill the engine through a write to a closed pipe; the
// engine then sees the end of its input and exits normally.
void initStdio();

// Monotonic milliseconds; only differences are meaningful.
int64_t monotonicMillis();

// Without waiting: 0 when nothing is waiting on standard input, else a
// positive count (the bytes waiting, or 1 when that cannot be told, as at end
// of input or on a regular file, so that a search stops and the next read
// finds out what is there).
int stdinWaiting();

// Reads at least one byte of standard input, waiting for it also when the
// descriptor is non-blocking; interrupted reads are repeated. Returns the
// bytes read, or 0 at end of input or once reading keeps failing.
size_t readStdin(char* buffer, size_t size);

}  // namespace quill::platform
