// Run-time choice among builds of one routine for the processor's instruction sets: each level
// has its build or none, the best level the processor has is taken at first use, and tests force
// a level to check every build against the SSE2 one.
#pragma once

#include <array>
#include <atomic>

// The target string of the AVX-512 builds. GCC also takes a preference for whole 512-bit vectors
// in its loops; clang knows no such target option and would drop the whole attribute over it.
#if defined(__clang__)
#define NEET_AVX512_TARGET "avx2,avx512f,avx512bw,avx512vl,avx512dq"
#else
#define NEET_AVX512_TARGET "avx2,avx512f,avx512bw,avx512vl,avx512dq,prefer-vector-width=512"
#endif

namespace neet {

// Instruction-set levels, each including those below it. SSE2 is every x86-64 processor's.
enum ECpuLevel : int { kCpuSse2 = 0, kCpuSse41 = 1, kCpuAvx2 = 2, kCpuAvx512 = 3, kCpuLevels = 4 };

// Whether the processor runs code built for the level (false outside 0 .. kCpuLevels - 1).
bool CpuHasLevel(int level);

// Fn is a pointer (a function, or a table of them); byLevel[kCpuSse2] must be set, higher levels
// may be null where no build exists.
template <class Fn>
class CCpuDispatch {
public:
    explicit CCpuDispatch(const std::array<Fn, kCpuLevels>& byLevel) : m_byLevel(byLevel) {}

    // The build of a level, null where it does not exist or the processor lacks the level.
    Fn Of(int level) const {
        if (level < 0 || level >= kCpuLevels || !m_byLevel[level]) return nullptr;
        return CpuHasLevel(level) ? m_byLevel[level] : nullptr;
    }
    Fn Best() const {
        for (int level = kCpuLevels - 1; level > kCpuSse2; --level)
            if (Fn f = Of(level)) return f;
        return m_byLevel[kCpuSse2];
    }
    // The chosen build: the best one, until a test forces another.
    Fn Get() const {
        Fn f = m_chosen.load(std::memory_order_relaxed);
        if (!f) {
            f = Best();
            m_chosen.store(f, std::memory_order_relaxed);
        }
        return f;
    }
    // Tests: use the level's build from now on; false (nothing changed) where Of gives none.
    bool Force(int level) {
        const Fn f = Of(level);
        if (!f) return false;
        m_chosen.store(f, std::memory_order_relaxed);
        return true;
    }
    void ForceBest() { m_chosen.store(Best(), std::memory_order_relaxed); }

private:
    std::array<Fn, kCpuLevels> m_byLevel;
    mutable std::atomic<Fn> m_chosen{nullptr};
};

}  // namespace neet
