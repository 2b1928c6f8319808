// The platform layer of the WebAssembly build. Standard input is a queue of
// bytes kept by the JavaScript glue (web/glue): worker messages in a browser,
// the stdin pipe or postMessage calls in Node. Output goes through the C
// library's stdout, which the glue receives one line at a time.
//
// One thread runs both the engine and the JavaScript event loop, so input
// only arrives while the engine is suspended. Both calls below may suspend it
// (Asyncify unwinds the wasm stack to the event loop and rewinds it later):
// the read whenever the queue is empty, the poll every few milliseconds, so
// that a command sent during a search reaches the queue the poll looks at.
// The poll's read takes only what is queued and never suspends it.
#include "platform.h"

#include <climits>
#include <emscripten.h>

extern "C" {
// All three are provided by web/glue/library.js.
int quill_input_waiting();
int quill_input_read(char* buffer, int size);
int quill_input_take(char* buffer, int size);
}

namespace quill::platform {

// The glue owns the streams; nothing to set up here.
void initStdio() {}

// The glue calls main with no arguments at all.
bool hasCommandLine() { return false; }

int64_t monotonicMillis() { return static_cast<int64_t>(emscripten_get_now()); }

int stdinWaiting() { return quill_input_waiting(); }

// A wasm program's stack lies where the linker put it, the same in every
// run: there is nothing to realign.
void runOnSteadyStack(void (*fn)(void*), void* arg) { fn(arg); }

// Never suspends the engine: it takes only what is queued.
long readStdinWaiting(char* buffer, size_t size) {
    return quill_input_take(buffer, static_cast<int>(size > INT_MAX ? INT_MAX : size));
}

size_t readStdin(char* buffer, size_t size) {
    const int n = quill_input_read(buffer, static_cast<int>(size > INT_MAX ? INT_MAX : size));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace quill::platform
