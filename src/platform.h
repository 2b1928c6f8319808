// The little the engine needs from the operating system: a millisecond clock
// and standard input without the C library's buffering.
#pragma once

#include <cstdint>

namespace quill::platform {

// A GUI that goes away must not kill the engine through a write to a closed
// pipe; the engine then sees the end of its input and exits normally.
void ignoreBrokenPipe();

// Monotonic milliseconds; only differences are meaningful.
int64_t monotonicMillis();

// Without waiting: 0 when nothing is waiting on standard input, else a
// positive count (the bytes waiting, or 1 when that cannot be told, as at end
// of input or on a regular file, so that a search stops and the read below
// finds out what is there).
int stdinWaiting();

// Reads at most max bytes from standard input, past any library buffer.
// Returns the bytes read, 0 at end of input, or a negative value on error.
int readStdin(char* buffer, int max);

// Whether the last failed readStdin is worth repeating (interrupted call).
bool readWasInterrupted();

}  // namespace quill::platform
