// The memory figures of the benchmark window's system lines, read from the kernel: physical
// memory from /proc/meminfo, the address space and what this process uses of it.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

struct TSystemMemory {
    int loadPercent = 0;  // physical memory in use, 0..100
    uint64_t totalPhys = 0;
    uint64_t availPhys = 0;
    uint64_t totalVirtual = 0;  // the user address space
    uint64_t availVirtual = 0;  // the address space less what the process has mapped
};

// Fills physical figures from the text of /proc/meminfo ("MemTotal:", "MemAvailable:", in kB)
// and the used address space from the text of /proc/self/status ("VmSize:"). False when a
// figure is missing or MemTotal is 0.
bool ParseSystemMemory(const std::string& meminfo, const std::string& status, uint64_t addressSpace,
                       TSystemMemory& out);
// The live figures; false when the files cannot be read.
bool ReadSystemMemory(TSystemMemory& out);

}  // namespace neet
