// Entry point of the static aarch64 build, the one Android GUIs and Termux
// start.
//
// Android runs an app's helper programs under a seccomp filter that lets
// through only the system calls of its own C library. Before main, the GNU C
// library linked into this build registers a robust futex list
// (set_robust_list) and a restartable sequence (rseq). Neither is on
// Android's list: the filter answers each with SIGSYS, whose default action
// ends the engine before it has read a line. Both registrations are optional,
// and told ENOSYS the library goes on without them (as it does under QEMU,
// which answers both that way).
//
// So the program starts here: a SIGSYS handler that turns a call refused by
// seccomp into an ENOSYS return goes in first, and then the library's own
// _start runs as usual. This code runs before the library has relocated the
// program, so it reaches the handler by a PC-relative address only.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ucontext.h>

namespace {

// si_code of a SIGSYS raised by a seccomp filter (SYS_SECCOMP in the
// kernel's headers, which the C library's do not include).
constexpr int SIGSYS_FROM_SECCOMP = 1;

}  // namespace

// The refused call did not run; its result register is what the caller reads.
extern "C" void quill_refuse_quietly(int, siginfo_t* info, void* context);
void quill_refuse_quietly(int, siginfo_t* info, void* context) {
    if (info->si_code != SIGSYS_FROM_SECCOMP) return;
    static_cast<ucontext_t*>(context)->uc_mcontext.regs[0] = static_cast<uint64_t>(-ENOSYS);
}

// rt_sigaction(SIGSYS, {handler, SA_SIGINFO, no restorer, empty mask}, NULL,
// 8) with the kernel's layout of struct sigaction, then on to _start with the
// registers and the stack as the kernel left them (x0 is 0 at entry).
asm(R"(
    .text
    .p2align 2
    .global quill_start
    .type quill_start, %function
quill_start:
    sub  sp, sp, #32
    adrp x9, quill_refuse_quietly
    add  x9, x9, :lo12:quill_refuse_quietly
    mov  x10, #4
    stp  x9, x10, [sp]
    stp  xzr, xzr, [sp, #16]
    mov  x0, #31
    mov  x1, sp
    mov  x2, #0
    mov  x3, #8
    mov  x8, #134
    svc  #0
    add  sp, sp, #32
    mov  x0, #0
    b    _start
    .size quill_start, . - quill_start
)");
