/*
 * Asks the compiler's built-in feature checks what the processor supports; builds without them
 * report only SSE2, which leaves CCpuDispatch its mandatory base build.
 */
#include "base/system/cpu_dispatch.h"

namespace neet {

bool CpuHasLevel(int level) {
    switch (level) {
        case kCpuSse2:
            return true;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        case kCpuSse41:
            return __builtin_cpu_supports("sse4.1");
        case kCpuAvx2:
            return __builtin_cpu_supports("avx2");
        case kCpuAvx512:
            // One missing subset rules the level out, since its target string enables all four.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
#endif
        default:
            return false;
    }
}

}  // namespace neet
