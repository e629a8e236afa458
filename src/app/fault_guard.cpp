#include "app/fault_guard.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <ucontext.h>

namespace {
/// The guarded scan that runs on a thread: where its bytes lie and where its
/// fault jumps to. Trivial, so that a jump past it destroys nothing.
struct GuardFrame {
    uintptr_t begin, end;
    sigjmp_buf jump;
};

thread_local GuardFrame *activeFrame = nullptr;

struct sigaction previousAction {};

/// The handler that was there before, as it would have run.
void chainToPrevious(int signal, siginfo_t *info, void *context) {
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler == SIG_IGN)
        return;
    if (previousAction.sa_handler == SIG_DFL) {
        // The default action: the signal, blocked while this runs, arrives
        // again on return and ends the process (a fault also recurs).
        ::sigaction(signal, &previousAction, nullptr);
        ::raise(signal);
        return;
    }
    previousAction.sa_handler(signal);
}

void onBusError(int signal, siginfo_t *info, void *context) {
    GuardFrame *frame = activeFrame;
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    if (frame == nullptr || info->si_code <= 0 || at < frame->begin || at >= frame->end) {
        // Disarmed meanwhile: the previous handler may jump out of the scan.
        activeFrame = nullptr;
        chainToPrevious(signal, info, context);
        activeFrame = frame;
        return;
    }
    activeFrame = nullptr;
    // The scan's signal mask, as the fault found it: sigsetjmp did not save
    // it (that would cost a system call per scan), and the handler runs with
    // SIGBUS blocked.
    ::pthread_sigmask(SIG_SETMASK, &static_cast<ucontext_t *>(context)->uc_sigmask, nullptr);
    siglongjmp(frame->jump, 1);
}

void installHandler() {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}
} // namespace

bool runGuarded(const char *begin, int64_t size, void (*scan)(void *), void *context) noexcept {
    static std::once_flag installed;
    std::call_once(installed, installHandler);
    // Only trivial objects from here to the end of the scan.
    GuardFrame frame;
    frame.begin = reinterpret_cast<uintptr_t>(begin);
    frame.end = frame.begin + static_cast<uintptr_t>(size);
    if (sigsetjmp(frame.jump, 0) != 0)
        return false; // the handler has cleared activeFrame
    activeFrame = &frame;
    scan(context);
    activeFrame = nullptr;
    return true;
}
