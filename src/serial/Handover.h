#pragma once

// Qt as Debian builds it is not built with ThreadSanitizer, so the locking inside its event
// queue (postEvent, queued and blocking invokeMethod, QSemaphore, QThread::wait) is invisible to
// it, and data handed from one thread to another that way looks like a race. These two calls
// tell it about such a hand-over: what one thread did before release(token) comes before what
// another does after acquire(token), for the same token. They cost nothing in other builds.
//
// Only what lies between the two calls is covered: whatever Qt allocates or frees for a queued
// call itself (the functor it keeps) is outside them; data that must cross both ways is safer in
// a std::mutex-guarded mailbox, which the sanitizer sees.

#if defined(__SANITIZE_THREAD__)
#define KALVOR_HANDOVER_VISIBLE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KALVOR_HANDOVER_VISIBLE 1
#endif
#endif

#ifdef KALVOR_HANDOVER_VISIBLE
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace kalvor::handover {

inline void release([[maybe_unused]] const void* token) {
#ifdef KALVOR_HANDOVER_VISIBLE
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void acquire([[maybe_unused]] const void* token) {
#ifdef KALVOR_HANDOVER_VISIBLE
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace kalvor::handover
