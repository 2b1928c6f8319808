#include "platform.h"

#include <chrono>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace quill::platform {

int64_t monotonicMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

#ifdef _WIN32

int stdinWaiting() {
    // Whether standard input is a console or a pipe is decided once.
    static bool init = false;
    static bool pipe = false;
    static HANDLE inh = nullptr;
    if (!init) {
        init = true;
        inh = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        pipe = !GetConsoleMode(inh, &mode);
        if (!pipe) {
            SetConsoleMode(inh, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
            FlushConsoleInputBuffer(inh);
        }
    }
    if (pipe) {
        DWORD available = 0;
        if (!PeekNamedPipe(inh, nullptr, 0, nullptr, &available, nullptr)) return 1;
        return available > 0x7fffffff ? 0x7fffffff : static_cast<int>(available);
    }
    DWORD events = 0;
    // A failed query counts as input, like a pipe that cannot be examined:
    // the search stops rather than run on blind.
    if (!GetNumberOfConsoleInputEvents(inh, &events)) return 1;
    // A lone event (a key release, say) is not a command.
    return events >= 2 ? static_cast<int>(events > 0x7fffffff ? 0x7fffffff : events) : 0;
}

void ignoreBrokenPipe() {}

int readStdin(char* buffer, int max) { return _read(_fileno(stdin), buffer, static_cast<unsigned>(max)); }

bool readWasInterrupted() { return false; }

#else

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

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

int readStdin(char* buffer, int max) { return static_cast<int>(read(STDIN_FILENO, buffer, static_cast<size_t>(max))); }

bool readWasInterrupted() { return errno == EINTR; }

#endif

}  // namespace quill::platform
