// The static aarch64 build starts at quill_start, which makes a system call
// that a seccomp filter refuses return ENOSYS instead of ending the program
// (src/platform_static_aarch64.cpp). QEMU runs no seccomp filter, so each
// test raises at itself, in the middle of a system call, the SIGSYS that a
// refusal raises, and reads what the call returns.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long raiseSigsysDuringACall(int code) {
    siginfo_t info{};
    info.si_signo = SIGSYS;
    info.si_code = code;
    errno = 0;
    return syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGSYS, &info);
}

TEST(StaticStart, ACallRefusedBySeccompReturnsNotImplemented) {
    constexpr int fromSeccomp = 1;  // SYS_SECCOMP
    EXPECT_EQ(raiseSigsysDuringACall(fromSeccomp), -1);
    EXPECT_EQ(errno, ENOSYS);
}

// Any other SIGSYS leaves the interrupted call's result alone.
TEST(StaticStart, OtherSigsysLeavesTheCallAlone) {
    EXPECT_EQ(raiseSigsysDuringACall(SI_QUEUE), 0);
    EXPECT_EQ(errno, 0);
}

}  // namespace
