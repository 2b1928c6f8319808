#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#ifdef _WIN32
#include <fcntl.h>
#include <malloc.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>
#else
#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace quill::platform {

namespace {

// A read error that repeats this often in a row is taken for the end of input.
constexpr int MAX_READ_FAILURES = 8;

// Where within its block the stack pointer stands when runOnSteadyStack
// calls its function: any one place makes the speed repeatable.
constexpr uintptr_t STEADY_PLACE = 0;

// Called through a volatile pointer, so that no compiler folds the call into
// runOnSteadyStack and the gap stays below it.
void callOnGap(void (*fn)(void*), void* arg, char* gap) {
    gap[0] = 0;
    fn(arg);
}
void (*volatile callThroughGap)(void (*)(void*), void*, char*) = callOnGap;

}  // namespace

void runOnSteadyStack(void (*fn)(void*), void* arg) {
    // A local stands a fixed distance above the stack pointer, so its
    // address tells where in its block the stack pointer is. Stack pointers
    // keep 16-byte alignment; so does the gap.
    char here = 0;
    const auto at = reinterpret_cast<uintptr_t>(&here);
    const size_t gap = ((at - STEADY_PLACE) & (STACK_PERIOD - 1)) & ~size_t{15};
#ifdef _MSC_VER
    char* below = static_cast<char*>(_alloca(gap + 16));
#else
    char* below = static_cast<char*>(__builtin_alloca(gap + 16));
#endif
    callThroughGap(fn, arg, below);
}

bool hasCommandLine() { return true; }

int64_t monotonicMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

#ifdef _WIN32

void initStdio() { _setmode(_fileno(stdin), _O_BINARY); }

namespace {

// Whether standard input is a console or a pipe is decided once.
struct StdinKind {
    HANDLE inh = nullptr;
    bool pipe = false;
};

const StdinKind& stdinKind() {
    static const StdinKind kind = [] {
        StdinKind k;
        k.inh = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        k.pipe = !GetConsoleMode(k.inh, &mode);
        if (!k.pipe) {
            SetConsoleMode(k.inh, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
            FlushConsoleInputBuffer(k.inh);
        }
        return k;
    }();
    return kind;
}

// The bytes a pipe holds; -1 when it cannot be examined.
long pipeBytes(HANDLE inh) {
    DWORD available = 0;
    if (!PeekNamedPipe(inh, nullptr, 0, nullptr, &available, nullptr)) return -1;
    return available > INT_MAX ? INT_MAX : static_cast<long>(available);
}

}  // namespace

int stdinWaiting() {
    const StdinKind& kind = stdinKind();
    if (kind.pipe) {
        const long available = pipeBytes(kind.inh);
        return available < 0 ? 1 : static_cast<int>(available);
    }
    const HANDLE inh = kind.inh;
    DWORD events = 0;
    // A failed query counts as input, like a pipe that cannot be examined:
    // the search stops rather than run on blind.
    if (!GetNumberOfConsoleInputEvents(inh, &events)) return 1;
    // A lone event (a key release, say) is not a command.
    return events >= 2 ? static_cast<int>(events > INT_MAX ? INT_MAX : events) : 0;
}

long readStdinWaiting(char* buffer, size_t size) {
    // A console read waits for a whole line.
    const StdinKind& kind = stdinKind();
    const long available = kind.pipe ? pipeBytes(kind.inh) : -1;
    if (available <= 0) return -1;
    const auto count = static_cast<unsigned>(std::min<size_t>(size, static_cast<size_t>(available)));
    const int n = _read(_fileno(stdin), buffer, count);
    return n > 0 ? n : -1;
}

size_t readStdin(char* buffer, size_t size) {
    const auto count = static_cast<unsigned>(size > INT_MAX ? INT_MAX : size);
    for (int failures = 0; failures < MAX_READ_FAILURES;) {
        const int n = _read(_fileno(stdin), buffer, count);
        if (n > 0) return static_cast<size_t>(n);
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        // A pipe in non-blocking mode has nothing yet; Windows offers no way
        // to wait on an anonymous pipe, so look again shortly.
        if (errno == EAGAIN) {
            Sleep(1);
            continue;
        }
        ++failures;
    }
    return 0;
}

#else

void initStdio() { std::signal(SIGPIPE, SIG_IGN); }

int stdinWaiting() {
    pollfd pfd{};
    pfd.fd = STDIN_FILENO;
    pfd.events = POLLIN;
    if (poll(&pfd, 1, 0) <= 0) return 0;
    if ((pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return 0;
    int available = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &available) != 0 || available <= 0) return 1;
    return available;
}

long readStdinWaiting(char* buffer, size_t size) {
    int available = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &available) != 0 || available <= 0) return -1;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, std::min(size, static_cast<size_t>(available)));
        if (n >= 0) return n > 0 ? static_cast<long>(n) : -1;
        if (errno != EINTR) return -1;
    }
}

size_t readStdin(char* buffer, size_t size) {
    for (int failures = 0; failures < MAX_READ_FAILURES;) {
        const ssize_t n = read(STDIN_FILENO, buffer, size);
        if (n > 0) return static_cast<size_t>(n);
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A non-blocking descriptor with nothing in it yet: wait for input
            // (or its end) as a blocking read would.
            pollfd pfd{};
            pfd.fd = STDIN_FILENO;
            pfd.events = POLLIN;
            poll(&pfd, 1, -1);
            continue;
        }
        ++failures;
    }
    return 0;
}

#endif

}  // namespace quill::platform
