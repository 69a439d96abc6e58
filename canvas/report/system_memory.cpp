// Memory figures from the kernel's text files.
#include "canvas/report/system_memory.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace neet {
namespace {

// The kB figure after key at the start of a line; false when there is none.
bool FindKb(const std::string& text, const char* key, uint64_t& kb) {
    const size_t keyLength = std::strlen(key);
    size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, keyLength, key) == 0) {
            const char* p = text.c_str() + at + keyLength;
            char* end = nullptr;
            const unsigned long long v = std::strtoull(p, &end, 10);
            if (end == p) return false;
            kb = v;
            return true;
        }
        const size_t next = text.find('\n', at);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return false;
}

std::string ReadText(const char* path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// x86-64 and AArch64 Linux give user space 47 address bits by default.
constexpr uint64_t kAddressSpace = uint64_t(1) << 47;

}  // namespace

bool ParseSystemMemory(const std::string& meminfo, const std::string& status, uint64_t addressSpace,
                       TSystemMemory& out) {
    uint64_t total = 0, avail = 0, used = 0;
    if (!FindKb(meminfo, "MemTotal:", total) || !FindKb(meminfo, "MemAvailable:", avail) ||
        !FindKb(status, "VmSize:", used) || total == 0)
        return false;
    // Figures past 2^54 kB cannot be real and would overflow the byte counts.
    constexpr uint64_t kMaxKb = uint64_t(1) << 54;
    if (total > kMaxKb || used > kMaxKb) return false;
    if (avail > total) avail = total;
    out.totalPhys = total << 10;
    out.availPhys = avail << 10;
    out.loadPercent = int((total - avail) * 100 / total);
    out.totalVirtual = addressSpace;
    const uint64_t usedBytes = used << 10;
    out.availVirtual = usedBytes < addressSpace ? addressSpace - usedBytes : 0;
    return true;
}

bool ReadSystemMemory(TSystemMemory& out) {
    return ParseSystemMemory(ReadText("/proc/meminfo"), ReadText("/proc/self/status"),
                             kAddressSpace, out);
}

}  // namespace neet
