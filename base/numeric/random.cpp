/*
 * Draws pseudo-random numbers from a linear congruential state and hashes keys to repeatable
 * values. Rand advances one atomic state shared by all threads, unless a CRandomScope has pointed
 * this thread's t_scopedSequence at a CRandomSequence, which then supplies the draw. Random01 and
 * GaussianRandom go through Rand and so follow the scope too.
 */
#include "base/numeric/random.h"

#include <atomic>

namespace neet {

namespace {

// The linear congruential generator of the Windows C runtime, so that seeded effects draw the
// same numbers there and here.
constexpr uint32_t kRandMul = 214013u;
constexpr uint32_t kRandAdd = 2531011u;

std::atomic<uint32_t> g_randState{1};
thread_local CRandomSequence* t_scopedSequence = nullptr;

uint32_t RandStep(uint32_t s) {
    return s * kRandMul + kRandAdd;
}

int RandOutput(uint32_t s) {
    // Takes bits 16 to 30, since the low bits of such a generator repeat with short periods. State
    // 1 steps to 2745024, which gives 41.
    return int((s >> 16) & 0x7FFFu);
}

// mean + 0.5 * sigma * (sum of 48 draws / kRandMax - 0.5), whichever generator draws.
template <class Draw>
double GaussianOf(double mean, double sigma, Draw draw) {
    double sum = 0.0;
    // Each centred draw has variance near 1/12, so 48 of them have deviation 2, which the 0.5
    // below halves to 1. Results stay within 12 sigma of the mean.
    for (int i = 0; i < 48; ++i) sum += draw() / double(kRandMax) - 0.5;
    return mean + 0.5 * sigma * sum;
}

uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Rotl32(uint32_t x, int r) {
    return (x << r) | (x >> (32 - r));
}

uint32_t HashKey(uint64_t key, uint32_t seed) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(key >> (8 * i));
    return MurmurHash3_32(bytes, sizeof bytes, seed);
}

}  // namespace

int Rand() {
    if (t_scopedSequence) return t_scopedSequence->Next();
    uint32_t s = g_randState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        // A failed exchange reloads s, so the step is redone from the state another thread left
        // and each state is drawn once.
        next = RandStep(s);
    } while (!g_randState.compare_exchange_weak(s, next, std::memory_order_relaxed));
    return RandOutput(next);
}

void SRand(uint32_t seed) {
    g_randState.store(seed, std::memory_order_relaxed);
}

CRandomScope::CRandomScope(CRandomSequence& sequence) : previous(t_scopedSequence) {
    t_scopedSequence = &sequence;
}

CRandomScope::~CRandomScope() {
    // Scopes must end in reverse order and on their own thread, or a stale pointer is put back.
    t_scopedSequence = previous;
}

double Random01() {
    return Rand() / double(kRandMax);
}

double GaussianRandom(double mean, double sigma) {
    return GaussianOf(mean, sigma, [] { return Rand(); });
}

void CRandomSequence::Skip(uint64_t draws) {
    // n steps of s -> s * m + a compose to s -> s * M + A; square the single step bit by bit.
    uint32_t mul = 1, add = 0;
    uint32_t stepMul = kRandMul, stepAdd = kRandAdd;
    for (; draws; draws >>= 1) {
        if (draws & 1) {
            mul *= stepMul;
            add = add * stepMul + stepAdd;
        }
        // Needs the old stepMul, so it comes before the squaring. For 3 draws the loop ends with M
        // = m^3 and A = a*m^2 + a*m + a.
        stepAdd = stepAdd * stepMul + stepAdd;
        stepMul *= stepMul;
    }
    state = state * mul + add;
}

int CRandomSequence::Next() {
    state = RandStep(state);
    return RandOutput(state);
}

double CRandomSequence::Gaussian(double mean, double sigma) {
    return GaussianOf(mean, sigma, [this] { return Next(); });
}

int WeightedIndex(const uint32_t* weights, size_t count, uint64_t r) {
    if (!weights || count == 0) return 0;
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) total += weights[i];
    if (total == 0) return 0;
    // With weights {2, 0, 3} and r = 7, t is 2: the running sums 2, 2, 5 first exceed it at index
    // 2, so a zero weight is never picked.
    const uint64_t t = r % total;
    uint64_t upper = 0;
    for (size_t i = 0; i < count; ++i) {
        upper += weights[i];
        if (t < upper) return int(i);
    }
    return 0;  // not reached: t < total
}

uint32_t MurmurHash3_32(const void* data, size_t length, uint32_t seed) {
    constexpr uint32_t c1 = 0xcc9e2d51u;
    constexpr uint32_t c2 = 0x1b873593u;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t blocks = length / 4;
    uint32_t h = seed;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k = LoadLE32(bytes + 4 * i);
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = Rotl32(h, 13);
        h = h * 5u + 0xe6546b64u;
    }
    const uint8_t* tail = bytes + 4 * blocks;
    uint32_t k = 0;
    // The 1 to 3 leftover bytes skip the rotate and add of a full block.
    switch (length & 3u) {
        case 3:
            k ^= uint32_t(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k ^= uint32_t(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = Rotl32(k, 15);
            k *= c2;
            h ^= k;
    }
    h ^= uint32_t(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

double HashToUnit(uint64_t key, uint32_t seed) {
    return HashKey(key, seed) / 4294967295.0;
}

uint32_t HashInt31(uint64_t key, uint32_t seed) {
    return HashKey(key, seed) & 0x7FFFFFFFu;
}

}  // namespace neet
