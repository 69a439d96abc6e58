// What the thread checker (ThreadSanitizer) is told about stretches of threads it must not check.
#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRELVANE_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define BRELVANE_THREAD_SANITIZER 1
#endif

namespace neet {

// Leaves the calling thread's memory accesses, allocations and frees unchecked from Begin to
// End; a second Begin does nothing. A thread must end such a stretch before it exits (the
// checker refuses a thread that ends inside one), which the destructor of a thread_local does.
// Without the checker both do nothing.
struct TUncheckedStretch {
    bool on = false;
    void Begin();
    void End();
    ~TUncheckedStretch() { End(); }
};

// Qt's own helper threads (the HTTP thread of every network access object, its bearer and D-Bus
// threads, a file dialog's file-information thread) run only Qt's code and trade their work with
// the GUI thread under Qt's own locks, which the checker cannot see (Qt is not instrumented):
// each of them is left unchecked from its start to its end. Threads of the project and Qt's
// thread pool stay checked. Call before the first such thread starts; without the checker it
// does nothing.
void LeaveQtOwnThreadsUnchecked();

}  // namespace neet
