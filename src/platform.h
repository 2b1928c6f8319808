// The little the engine needs from the operating system: a millisecond clock,
// and standard input read in blocks past the C library's buffer, with a test
// that tells without waiting whether more of it has arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace quill::platform {

// Prepares the standard streams once at start-up. Input is taken as bytes:
// no Ctrl-Z ends it and no CR is dropped behind the engine's back. A GUI that
// goes away must not kill the engine through a write to a closed pipe; the
// engine then sees the end of its input and exits normally.
void initStdio();

// Whether the program is started with a command line. The WebAssembly glue
// calls main with no arguments at all; there the engine leaves out what only
// a command line reaches (the bench), which would only add to its download.
bool hasCommandLine();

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

// Reads what standard input holds without waiting for more: the bytes read
// (at least one), 0 at end of input, or -1 when nothing can be read without
// waiting or that cannot be told (a console, whose reads wait for a whole
// line). Called when stdinWaiting has found input.
long readStdinWaiting(char* buffer, size_t size);

// Calls fn(arg) with the stack pointer at the same place within a
// STACK_PERIOD-byte block of memory, wherever the operating system started
// the stack. How long the environment and the program's path are, and the
// randomisation of addresses, otherwise move every frame of the search
// against the board's fixed place and with it which cache sets and which
// low address bits the two share: the same program then ran 10-35% slower
// or faster from one start to the next. The gap costs less than one block
// of stack.
inline constexpr size_t STACK_PERIOD = 4096;
void runOnSteadyStack(void (*fn)(void*), void* arg);

// The same for any callable: runOnSteadyStack([&] { ... }).
template <class F>
void runOnSteadyStack(F&& f) {
    runOnSteadyStack([](void* callable) { (*static_cast<std::remove_reference_t<F>*>(callable))(); },
                     static_cast<void*>(&f));
}

}  // namespace quill::platform
