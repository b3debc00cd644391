// ThreadSanitizer build only. Qt starts processes with clone(CLONE_VM | CLONE_VFORK), and the
// runtime of clang 14 breaks on that: the child attaches to the parent's thread state, which it
// shares, and the parent's own attach then fails a check and ends the test. Without the two flags
// the clone is a fork, which Qt's child code is written for as well; the child execs at once.
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int __interceptor_clone(int (*function)(void*), void* stack, int flags, void* argument,
                                   ...);

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) {
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    auto* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    return __interceptor_clone(function, stack, flags & ~(CLONE_VM | CLONE_VFORK), argument,
                               parentTid, tls, childTid);
}
