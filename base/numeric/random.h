// Random numbers of brushes and filters: one process-wide generator with the classic 0..32767
// range and a repeatable sequence per seed, generators of their own with the same sequence,
// uniform, Gaussian and weighted draws, and seeded hashes that give repeatable values without
// shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace neet {

constexpr int kRandMax = 32767;

// Next value 0..kRandMax. The sequence after SRand(seed) is the same on every platform (the C
// library's rand() differs in range and sequence between systems). Safe to call from several
// threads, though the interleaving of their draws is then not repeatable.
int Rand();
// Restarts the sequence; the generator starts as if seeded with 1.
void SRand(uint32_t seed);

// Rand() / 32767.0: 0 to 1 inclusive.
double Random01();
// mean + 0.5 * sigma * (sum of 48 draws of Random01() - 0.5): near-normal with deviation sigma.
double GaussianRandom(double mean, double sigma);
// A generator of its own: the sequence of Rand() after SRand(seed), for a user (a brush script)
// whose draws must neither disturb nor depend on the process-wide generator. Not thread-safe:
// one owner.
class CRandomSequence {
public:
    explicit CRandomSequence(uint32_t seed = 1) : state(seed) {}
    void Seed(uint32_t seed) { state = seed; }
    // Next value 0..kRandMax.
    int Next();
    // The GaussianRandom formula on this sequence's draws.
    double Gaussian(double mean, double sigma);
    // Moves on as far as `draws` calls of Next would, in O(log draws): lets parallel jobs start
    // each at its own place in one sequence.
    void Skip(uint64_t draws);

private:
    uint32_t state;
};

// While it lives, Rand() (and what draws through it) on this thread takes its values from the
// sequence instead of the process-wide generator: rebuilt pen dabs repeat their jitter whatever
// other threads draw meanwhile. Scopes nest.
class CRandomScope {
public:
    explicit CRandomScope(CRandomSequence& sequence);
    ~CRandomScope();
    CRandomScope(const CRandomScope&) = delete;
    CRandomScope& operator=(const CRandomScope&) = delete;

private:
    CRandomSequence* previous;
};

// Index i with w0 + ... + w(i-1) <= r mod S < w0 + ... + wi, S the sum of the weights; 0 when the
// list is empty or S is 0.
int WeightedIndex(const uint32_t* weights, size_t count, uint64_t r);
inline int WeightedIndex(const std::vector<uint32_t>& weights, uint64_t r) {
    return WeightedIndex(weights.data(), weights.size(), r);
}

// MurmurHash3, x86 32-bit variant.
uint32_t MurmurHash3_32(const void* data, size_t length, uint32_t seed);
// The hash of the key's 8 bytes (little-endian) over 4294967295: a repeatable value in 0..1.
double HashToUnit(uint64_t key, uint32_t seed);
// The same hash with its top bit cleared: 0..2^31 - 1.
uint32_t HashInt31(uint64_t key, uint32_t seed);

}  // namespace neet
