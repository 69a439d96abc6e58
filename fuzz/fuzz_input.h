// What every harness shares: a reader that turns the fuzzer's bytes into bounded numbers and
// texts (running dry gives zeros, never a failure), and the check that stops the run with a
// message when the code under test breaks a rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Aborts with the failed condition, so libFuzzer keeps the input and a replay fails.
#define FUZZ_CHECK(cond)                                                                       \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

class TFuzzInput {
public:
    TFuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    bool Empty() const { return m_pos >= m_size; }
    size_t Remaining() const { return m_size - m_pos; }

    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool Bool() { return Byte() & 1; }
    // Little-endian, zero-padded when the input runs dry.
    uint64_t Bits(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(Byte()) << (8 * i);
        return v;
    }
    uint16_t U16() { return uint16_t(Bits(2)); }
    uint32_t U32() { return uint32_t(Bits(4)); }
    uint64_t U64() { return Bits(8); }
    int32_t I32() { return int32_t(U32()); }
    // lo..hi inclusive (hi - lo below 2^32).
    int Range(int lo, int hi) {
        const uint64_t span = uint64_t(int64_t(hi) - lo) + 1;
        const uint64_t raw = span <= 256 ? Byte() : span <= 65536 ? U16() : U32();
        return int(int64_t(lo) + int64_t(raw % span));
    }
    double Double() {
        double d;
        const uint64_t b = U64();
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
    // A text of up to maxLength bytes, its length taken from the input first.
    std::string Text(size_t maxLength) {
        size_t n = Range(0, int(maxLength));
        if (n > Remaining()) n = Remaining();
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }
    // Everything that is left.
    std::string Rest() {
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), Remaining());
        m_pos = m_size;
        return s;
    }
    const uint8_t* Take(size_t n) {
        if (n > Remaining()) n = Remaining();
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
