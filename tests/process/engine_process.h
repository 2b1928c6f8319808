// Runs an engine binary as a child process talking over pipes, the way a
// chess GUI does. Every wait is bounded, so a hung engine fails a test
// instead of hanging it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::test {

using Millis = std::chrono::milliseconds;

// QUILL_TIMEOUT_SCALE (a factor of at least 1, default 1) stretches every
// upper bound for slow wrappers such as an emulator.
double timeoutScale();
Millis scaled(Millis base);

// QUILL_SLOW_ENGINE set (to anything but 0): the engine is a checking build,
// sanitized and verifying its board after every move, some hundred times
// slower than a release build, or runs under an emulator that first has to
// translate its code. Tests then expect no particular search depth from a
// few milliseconds.
bool slowEngine();

// The engine's command line: QUILL_ENGINE split on blanks (it may hold a
// wrapper, "wine /path/quill.exe"), else the binary this build produced.
std::vector<std::string> engineCommand();

// How the engine's standard input is opened: a GUI may hand it a pipe in
// non-blocking mode.
enum class InputMode { Blocking, NonBlocking };

class EngineProcess {
public:
    explicit EngineProcess(std::vector<std::string> argv = engineCommand(), InputMode mode = InputMode::Blocking);
    ~EngineProcess();  // kills the child if it is still running
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Empty when the child started; otherwise why it did not.
    const std::string& startError() const { return startError_; }

    // The child's process id (-1 when it did not start). With a wrapper in
    // QUILL_ENGINE this is the wrapper's, not the engine's.
    pid_t pid() const { return pid_; }

    // Writes the line and a newline. False when the engine stopped reading
    // (it exited, or its input stayed full past the timeout).
    bool send(std::string_view line, Millis timeout = scaled(Millis(10000)));
    bool sendRaw(std::string_view bytes, Millis timeout = scaled(Millis(10000)));

    // The next line without its line ending ("\n" or "\r\n"); nothing when
    // none arrived within the timeout or the engine closed its output.
    std::optional<std::string> readLine(Millis timeout);
    bool outputClosed() const { return outputClosed_; }

    // End of input; closing both ends is what a GUI that goes away does.
    void closeInput();
    void closeOutput();

    // The exit code once the child has ended (minus the signal number when a
    // signal ended it); nothing when it still runs after the timeout.
    std::optional<int> waitExit(Millis timeout);
    bool running();

    // Everything sent ("> ") and received ("< "), for failure messages.
    const std::string& transcript() const { return transcript_; }

private:
    bool reap(bool block);

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool outputClosed_ = false;
    std::optional<int> exitStatus_;
    std::string pending_;
    std::string transcript_;
    std::string startError_;
};

}  // namespace quill::test
