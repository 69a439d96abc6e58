// Progress reports of long operations: the record a progress callback receives, the callback
// itself (a function with the context it was bound to), the 100 ms throttle, and the stage
// scaling of operations made of several sub-operations.
#pragma once

#include <cstddef>
#include <type_traits>

namespace neet {

struct TProgressInfo {
    int kind = 0;          // 0 a percentage, 1 a done/total pair, 2 a running count
    double percent = 0.0;  // kind 0
    int done = 0;          // kind 1
    int total = 0;         // kind 1
    int count = 0;         // kind 2
};

// A progress callback: returns false to ask the operation to cancel. Empty (null) means no
// progress is wanted. It holds a plain function, or an object bound by reference whose
// operator()(TProgressInfo*) it calls; it never owns that object, whose owner keeps it alive for
// as long as the work may report. The state a callback needs (a stop asked, a stage) lives in the
// bound object, so every run has its own. Two words, copied freely.
class TProgressFunc {
public:
    using TPlain = bool (*)(TProgressInfo* info);

    constexpr TProgressFunc() = default;
    constexpr TProgressFunc(std::nullptr_t) {}
    constexpr TProgressFunc(TPlain plain) : target(plain), call(plain ? &CallPlain : nullptr) {}
    // A function-like value that is no function pointer yet, such as a lambda without captures.
    template <class F, class = std::enable_if_t<std::is_convertible_v<F, TPlain> &&
                                                !std::is_same_v<std::decay_t<F>, TPlain> &&
                                                !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
    constexpr TProgressFunc(F plain) : TProgressFunc(static_cast<TPlain>(plain)) {}

    // Calls object(info) for every report; the object must outlive every copy in use.
    template <class T>
    static TProgressFunc Bind(T& object) {
        TProgressFunc f;
        f.target.object = const_cast<void*>(static_cast<const void*>(&object));
        f.call = [](const TTarget& t, TProgressInfo* info) -> bool {
            return (*static_cast<T*>(t.object))(info);
        };
        return f;
    }
    // A temporary would be gone before the first report.
    template <class T>
    static TProgressFunc Bind(const T&& object) = delete;

    explicit constexpr operator bool() const { return call != nullptr; }
    // Only a set callback may be called.
    bool operator()(TProgressInfo* info) const { return call(target, info); }

    friend constexpr bool operator==(const TProgressFunc& f, std::nullptr_t) { return !f; }
    friend constexpr bool operator==(std::nullptr_t, const TProgressFunc& f) { return !f; }
    friend constexpr bool operator!=(const TProgressFunc& f, std::nullptr_t) { return bool(f); }
    friend constexpr bool operator!=(std::nullptr_t, const TProgressFunc& f) { return bool(f); }
    // The same function, or the same object bound the same way.
    friend bool operator==(const TProgressFunc& a, const TProgressFunc& b) {
        if (a.call != b.call) return false;
        if (!a.call) return true;
        return a.call == &CallPlain ? a.target.plain == b.target.plain
                                    : a.target.object == b.target.object;
    }
    friend bool operator!=(const TProgressFunc& a, const TProgressFunc& b) { return !(a == b); }

private:
    union TTarget {
        constexpr TTarget() : object(nullptr) {}
        constexpr TTarget(TPlain plain) : plain(plain) {}
        void* object;
        TPlain plain;
    };
    static bool CallPlain(const TTarget& t, TProgressInfo* info) { return t.plain(info); }

    TTarget target;
    bool (*call)(const TTarget& target, TProgressInfo* info) = nullptr;
};

static_assert(std::is_trivially_copyable_v<TProgressFunc>, "passed by value everywhere");

// Each report returns the callback's answer, or true when the callback was not called (null,
// or less than 100 ms since the last report reached a callback).
bool ReportProgressPercent(TProgressFunc progress, double percent);
bool ReportProgress(TProgressFunc progress, int done, int total);
bool ReportProgressRange(TProgressFunc progress, int value, int from, int to);
bool ReportProgressCount(TProgressFunc progress, int done, int total);

// Whether a report made now would reach its callback (the throttle's interval has passed); asks
// without taking the turn, so a caller can get ready for the callback before it reports.
bool IsProgressReportDue();

// Sub-operation `stage` (from 0) of `count`: the percentages reported through Progress() are
// scaled into the stage's share of the whole operation before they reach the outer callback;
// the other kinds of report pass unchanged. Lives as long as the sub-operation reports.
class CProgressStage {
public:
    CProgressStage(TProgressFunc outer, int stage, int count)
        : outer(outer), stage(stage), count(count) {}
    CProgressStage(const CProgressStage&) = delete;
    CProgressStage& operator=(const CProgressStage&) = delete;

    // Null when the outer callback is, so work without progress stays without.
    TProgressFunc Progress() const { return outer ? TProgressFunc::Bind(*this) : nullptr; }
    bool operator()(TProgressInfo* info) const;

private:
    TProgressFunc outer;
    int stage;
    int count;
};

}  // namespace neet
