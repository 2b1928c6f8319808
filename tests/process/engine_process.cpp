/*
 * Starts the engine with one pipe on its standard input and one on its standard output, then
 * exchanges lines with it and collects its exit status. Reads and writes turn their timeout into a
 * deadline once, so retries after partial data or a signal share one budget. Received bytes gather
 * in pending_ until a newline completes a line, and both directions are logged to the transcript.
 * The exit status is fetched in one place, reap, which the destructor, waitExit and running share.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace quill::test {

namespace {

using Clock = std::chrono::steady_clock;

// Poll takes a negative timeout as "wait forever", so a deadline already past must give 0.
int remainingMillis(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Long or binary lines are shortened and made printable for the transcript.
std::string printable(std::string_view text) {
    constexpr size_t limit = 160;
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        // Unsigned, so a byte above 0x7f cannot become a negative index into hex. Byte 0x1b is
        // written as \x1b: the high half gives 1, the low half 11, which is b.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out.push_back(static_cast<char>(c));
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    if (text.size() > limit) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// The -1 makes a second close harmless and is what sendRaw and readLine test for a closed end.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

bool slowEngine() {
    const char* text = std::getenv("QUILL_SLOW_ENGINE");
    return text != nullptr && std::string_view(text) != "0" && std::string_view(text) != "";
}

// Text that is no number reads as 0 and, like 0.5, falls back to 1, so bounds are never shortened.
double timeoutScale() {
    const char* text = std::getenv("QUILL_TIMEOUT_SCALE");
    if (text == nullptr) return 1.0;
    const double value = std::strtod(text, nullptr);
    return value >= 1.0 ? value : 1.0;
}

Millis scaled(Millis base) {
    return Millis(static_cast<Millis::rep>(static_cast<double>(base.count()) * timeoutScale()));
}

// Quotes have no special meaning here. A value of blanks alone gives an empty command, which the
// constructor reports as a start error.
std::vector<std::string> engineCommand() {
    const char* text = std::getenv("QUILL_ENGINE");
    if (text == nullptr || *text == '\0') return {QUILL_ENGINE_DEFAULT};
    std::vector<std::string> argv;
    std::istringstream words(text);
    for (std::string word; words >> word;) argv.push_back(word);
    return argv;
}

EngineProcess::EngineProcess(std::vector<std::string> argv, InputMode mode) {
    // A write to an engine that has died must fail, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    if (argv.empty()) {
        startError_ = "empty engine command";
        return;
    }
    std::array<int, 2> input{-1, -1};
    std::array<int, 2> output{-1, -1};
    // Close-on-exec leaves the child only the two copies made by dup2 below. If it inherited the
    // write end of its own input, it would not see end of input after closeInput.
    if (::pipe2(input.data(), O_CLOEXEC) != 0 || ::pipe2(output.data(), O_CLOEXEC) != 0) {
        startError_ = std::string("pipe: ") + std::strerror(errno);
        closeFd(input[0]);
        closeFd(input[1]);
        return;
    }

    // The flag belongs to the pipe's read end, which the child shares.
    if (mode == InputMode::NonBlocking) ::fcntl(input[0], F_SETFL, ::fcntl(input[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // These pointers lead into argv, which outlives the spawn call; the list must end in a null
    // pointer.
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    // The child's ends must go from this process: while it held output[1], reading would not
    // report end of file after the engine exits.
    closeFd(input[0]);
    closeFd(output[1]);
    toChild_ = input[1];
    fromChild_ = output[0];
    // posix_spawnp returns the error number itself, so errno is not consulted. With pid_ back at
    // -1, reap and the destructor leave it alone.
    if (rc != 0) {
        pid_ = -1;
        startError_ = "cannot start " + argv[0] + ": " + std::strerror(rc);
        closeFd(toChild_);
        closeFd(fromChild_);
        return;
    }
    // Writes wait in poll, never in write, so a stalled engine cannot block them.
    ::fcntl(toChild_, F_SETFL, ::fcntl(toChild_, F_GETFL) | O_NONBLOCK);
}

EngineProcess::~EngineProcess() {
    closeFd(toChild_);
    closeFd(fromChild_);
    // A child that already ended is only collected. Otherwise the blocking wait after the kill
    // keeps it from staying a zombie.
    if (pid_ > 0 && !reap(false)) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
}

bool EngineProcess::send(std::string_view line, Millis timeout) {
    std::string bytes(line);
    bytes.push_back('\n');
    return sendRaw(bytes, timeout);
}

// On false, part of the bytes may already be in the pipe.
bool EngineProcess::sendRaw(std::string_view bytes, Millis timeout) {
    const std::string_view shown = bytes.ends_with('\n') ? bytes.substr(0, bytes.size() - 1) : bytes;
    transcript_ += "> " + printable(shown) + "\n";
    if (toChild_ < 0) return false;
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t n = ::write(toChild_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;  // EPIPE: engine gone
        // A full pipe waits here for room. A poll interrupted by a signal passes both checks below
        // and the write is tried again.
        pollfd pfd{toChild_, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, remainingMillis(deadline));
        if (ready == 0) return false;
        if (ready > 0 && (pfd.revents & (POLLERR | POLLHUP)) != 0) return false;
    }
    return true;
}

std::optional<std::string> EngineProcess::readLine(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Buffered lines come first, so they are still delivered after the output closed or with a
        // zero timeout. After "readyok\ninfo", this returns "readyok" and keeps "info".
        if (const size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            transcript_ += "< " + printable(line) + "\n";
            return line;
        }
        if (fromChild_ < 0 || outputClosed_) return std::nullopt;
        pollfd pfd{fromChild_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, remainingMillis(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            transcript_ += "  (no line within " + std::to_string(timeout.count()) + " ms)\n";
            return std::nullopt;
        }
        std::array<char, 4096> buffer{};
        const ssize_t n = ::read(fromChild_, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // An unfinished last line is logged but not returned; the flag stops later calls
            // before they log it again.
            outputClosed_ = true;
            if (!pending_.empty()) transcript_ += "< " + printable(pending_) + " (unterminated)\n";
            transcript_ += "  (output closed)\n";
            return std::nullopt;
        }
        pending_.append(buffer.data(), static_cast<size_t>(n));
    }
}

void EngineProcess::closeInput() {
    transcript_ += "> (end of input)\n";
    closeFd(toChild_);
}

void EngineProcess::closeOutput() {
    transcript_ += "  (output no longer read)\n";
    closeFd(fromChild_);
}

// A child's status can be collected only once, so it is kept for later calls. Without block, a
// child still running gives false at once.
bool EngineProcess::reap(bool block) {
    if (exitStatus_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = 0;
    do {
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    // Exit codes are 0 or more and signals negative: a child ended by SIGKILL gives -9.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return true;
}

std::optional<int> EngineProcess::waitExit(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    // The child is checked before the deadline, so a zero timeout still reports one that has
    // ended.
    while (!reap(false)) {
        if (pid_ <= 0 || Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(Millis(2));
    }
    return exitStatus_;
}

bool EngineProcess::running() { return pid_ > 0 && !reap(false); }

}  // namespace quill::test
