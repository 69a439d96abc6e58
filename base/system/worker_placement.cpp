// Worker pinning on Linux: a registry of the allowed processors and which live worker holds each.
#include "base/system/worker_placement.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

#include "base/system/parallel.h"

namespace neet {

namespace {

// -1 until first read, so the environment is read once, lazily.
std::atomic<int> g_pinning{-1};

bool ReadPinningDefault() {
    const char* value = std::getenv("BRELVANE_PIN_WORKERS");
    return !(value && std::strcmp(value, "0") == 0);
}

#if defined(__linux__)

// The allowed processors and a held flag for each. Never destroyed: a worker's thread may end,
// and give back its processor, while the process's statics go.
struct TCpuRegistry {
    std::vector<int> cpus;
    cpu_set_t allowed;
    std::unique_ptr<std::atomic<bool>[]> held;
};

TCpuRegistry* MakeRegistry() {
    auto* registry = new TCpuRegistry();
    CPU_ZERO(&registry->allowed);
    // The process's set (its first thread's), not the calling worker's, which may be pinned.
    if (sched_getaffinity(getpid(), sizeof(cpu_set_t), &registry->allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &registry->allowed)) registry->cpus.push_back(cpu);
    }
    registry->held.reset(new std::atomic<bool>[registry->cpus.size() + 1]);
    for (size_t i = 0; i <= registry->cpus.size(); ++i) registry->held[i].store(false);
    return registry;
}

TCpuRegistry& Registry() {
    static TCpuRegistry* const registry = MakeRegistry();
    return *registry;
}

// Set once any thread was pinned: before that every thread has the process's set, so releasing
// costs nothing. Set before the first pin, so a thread a pinned worker starts (it inherits the
// single processor) finds it set.
std::atomic<bool> g_everPinned{false};
// Processors held by live workers now.
std::atomic<int> g_heldCount{0};

// What the calling thread holds; the destructor gives its processor back when the thread ends
// (Qt's pool ends workers idle for a while and starts new ones).
struct TThreadPlacement {
    int slot = -1;  // index into the registry, -1 none
    bool allowedSet = false;

    ~TThreadPlacement();
};
thread_local TThreadPlacement t_placement;

bool PinningFits(const TCpuRegistry& registry) {
    const size_t count = registry.cpus.size();
    return count >= 2 && static_cast<size_t>(GetThreadLimit()) <= count;
}

bool TakeSlot(TCpuRegistry& registry, int slot) {
    bool expected = false;
    return !registry.held[slot].load(std::memory_order_relaxed) &&
           registry.held[slot].compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

// How many workers may hold a processor at once: all but one, so that the thread that starts a
// pass has one where no worker is held. With every processor held, each worker it woke could take
// its processor from under it, and the rest of the pass waited for the system to move it (an
// eight-thread composite of a 4096-pixel layer ran two to three times slower).
int Capacity(const TCpuRegistry& registry) {
    return static_cast<int>(registry.cpus.size()) - 1;
}

// The processor the worker runs on first, then the next ones round from it: the system put it
// there for a reason (another program's load, our own caller), and several of our processes
// starting their scans at one processor would all crowd onto it.
int TakeFreeSlot(TCpuRegistry& registry) {
    if (g_heldCount.fetch_add(1, std::memory_order_acq_rel) >= Capacity(registry)) {
        g_heldCount.fetch_sub(1, std::memory_order_acq_rel);
        return -1;
    }
    const int count = static_cast<int>(registry.cpus.size());
    const int current = sched_getcpu();
    const auto at = std::lower_bound(registry.cpus.begin(), registry.cpus.end(), current);
    const int first = at == registry.cpus.end() ? 0 : static_cast<int>(at - registry.cpus.begin());
    for (int k = 0; k < count; ++k) {
        const int slot = (first + k) % count;
        if (TakeSlot(registry, slot)) return slot;
    }
    g_heldCount.fetch_sub(1, std::memory_order_acq_rel);
    return -1;
}

void GiveSlotBack(TCpuRegistry& registry, int slot) {
    registry.held[slot].store(false, std::memory_order_release);
    g_heldCount.fetch_sub(1, std::memory_order_acq_rel);
}

TThreadPlacement::~TThreadPlacement() {
    if (slot >= 0) GiveSlotBack(Registry(), slot);
}

#endif

}  // namespace

void SetWorkerPinning(bool on) {
    g_pinning.store(on ? 1 : 0, std::memory_order_relaxed);
}

bool IsWorkerPinning() {
    int value = g_pinning.load(std::memory_order_relaxed);
    if (value < 0) {
        const int initial = ReadPinningDefault() ? 1 : 0;
        // A switch made meanwhile wins over the environment.
        g_pinning.compare_exchange_strong(value, initial, std::memory_order_relaxed);
        value = g_pinning.load(std::memory_order_relaxed);
    }
    return value != 0;
}

#if defined(__linux__)

void PlaceWorkerForPass() {
    if (!IsWorkerPinning()) {
        ReleaseWorkerPlacement();
        return;
    }
    TCpuRegistry& registry = Registry();
    if (!PinningFits(registry)) {
        ReleaseWorkerPlacement();
        return;
    }
    TThreadPlacement& placement = t_placement;
    if (placement.slot >= 0) return;
    const int slot = TakeFreeSlot(registry);
    if (slot < 0) {
        ReleaseWorkerPlacement();
        return;
    }
    g_everPinned.store(true, std::memory_order_seq_cst);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(registry.cpus[static_cast<size_t>(slot)], &one);
    if (sched_setaffinity(0, sizeof(cpu_set_t), &one) != 0) {
        GiveSlotBack(registry, slot);
        return;
    }
    placement.slot = slot;
    placement.allowedSet = false;
}

void ReleaseWorkerPlacement() {
    if (!g_everPinned.load(std::memory_order_seq_cst)) return;
    TThreadPlacement& placement = t_placement;
    if (placement.slot < 0 && placement.allowedSet) return;
    TCpuRegistry& registry = Registry();
    // A failure leaves the thread where it was; the next job tries again.
    if (sched_setaffinity(0, sizeof(cpu_set_t), &registry.allowed) != 0) return;
    placement.allowedSet = true;
    if (placement.slot >= 0) {
        GiveSlotBack(registry, placement.slot);
        placement.slot = -1;
    }
}

const std::vector<int>& AllowedCpus() {
    return Registry().cpus;
}

int HeldCpu() {
    const int slot = t_placement.slot;
    return slot >= 0 ? Registry().cpus[static_cast<size_t>(slot)] : -1;
}

int HeldCpuCount() {
    return g_heldCount.load(std::memory_order_acquire);
}

#else

void PlaceWorkerForPass() {}
void ReleaseWorkerPlacement() {}

const std::vector<int>& AllowedCpus() {
    static const std::vector<int> none;
    return none;
}

int HeldCpu() {
    return -1;
}

int HeldCpuCount() {
    return 0;
}

#endif

}  // namespace neet
