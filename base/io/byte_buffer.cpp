/*
 * Grows one heap block that holds the content followed by zeros, so a terminator is in place after
 * every append. The integer, string and padding appends all go through Append, which at least
 * doubles the block when it must grow, while BeginAppend grows to the exact need and lets a
 * producer write in place. BeginAppend must be paired with EndAppend before any other append,
 * since the size moves only there and a reallocation would invalidate the returned pointer.
 */
#include "base/io/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace neet {

namespace {
constexpr int64_t kInitialCapacity = 16;
// Bounds the content size, so that size + n + 1 and the doubling in Append stay within int64_t.
constexpr int64_t kMaxCapacity = int64_t(1) << 61;

// Large blocks (whole files written in memory) ask for large pages before they are first
// touched: faulting them in 4 KiB pages can cost more than making their bytes. The whole block's
// pages are advised, so that the mapping stays one piece a later realloc can move.
void AdviseLargePages(void* block, int64_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr int64_t kLargeBlock = int64_t(4) << 20;
    if (bytes < kLargeBlock) return;
    const uintptr_t page = 4096;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
    const uintptr_t end =
        (reinterpret_cast<uintptr_t>(block) + malloc_usable_size(block) + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
}  // namespace

CByteBuffer::CByteBuffer() {
    Reset();
}

CByteBuffer::~CByteBuffer() {
    std::free(m_data);
}

void CByteBuffer::Reset() {
    std::free(m_data);
    m_size = 0;
    m_failed = false;
    m_data = static_cast<uint8_t*>(std::calloc(kInitialCapacity, 1));
    m_capacity = m_data != nullptr ? kInitialCapacity : 0;
    if (m_data == nullptr) m_failed = true;
}

// A null source or an oversized n is refused without setting the failure flag, which records only
// failed allocations.
bool CByteBuffer::Append(const void* data, int64_t n) {
    if (n <= 0) return true;
    if (data == nullptr || n > kMaxCapacity - m_size) return false;
    // The -1 reserves the terminator: with 10 bytes held in 16, 5 more fit, but 6 more give 15 <
    // 16 and double the block to 32. Capacity is 0 after a failed Reset, and doubling 0 would
    // never end.
    int64_t capacity = m_capacity > 0 ? m_capacity : kInitialCapacity;
    while (capacity - 1 < m_size + n) capacity *= 2;
    if (capacity != m_capacity) {
        // Appending a part of this buffer to itself: the source moves with the data.
        const uintptr_t from = reinterpret_cast<uintptr_t>(data);
        const uintptr_t start = reinterpret_cast<uintptr_t>(m_data);
        // Worked out before realloc, as the old block may be gone afterwards.
        const bool inside =
            m_data != nullptr && from >= start && from < start + static_cast<uintptr_t>(m_capacity);
        void* grown = std::realloc(m_data, static_cast<size_t>(capacity));
        if (grown == nullptr) {
            m_failed = true;
            return false;
        }
        if (inside) data = static_cast<const uint8_t*>(grown) + (from - start);
        m_data = static_cast<uint8_t*>(grown);
        std::memset(m_data + m_size, 0, static_cast<size_t>(capacity - m_size));
        m_capacity = capacity;
    }
    // The source may overlap the destination when it lies in this buffer, hence memmove.
    std::memmove(m_data + m_size, data, static_cast<size_t>(n));
    m_size += n;
    return true;
}

uint8_t* CByteBuffer::BeginAppend(int64_t n) {
    if (n <= 0 || n > kMaxCapacity - m_size) return nullptr;
    const int64_t need = m_size + n + 1;
    if (need > m_capacity) {
        void* grown = std::realloc(m_data, static_cast<size_t>(need));
        if (grown == nullptr) {
            m_failed = true;
            return nullptr;
        }
        m_data = static_cast<uint8_t*>(grown);
        // Must precede the memset, which touches the new pages.
        AdviseLargePages(m_data, need);
        std::memset(m_data + m_capacity, 0, static_cast<size_t>(need - m_capacity));
        m_capacity = need;
    }
    return m_data + m_size;
}

void CByteBuffer::EndAppend(int64_t n, bool keep) {
    // Ignores a length that BeginAppend could not have made room for; the -1 is the terminator.
    if (n <= 0 || n > m_capacity - 1 - m_size) return;
    if (keep) {
        m_size += n;
    } else {
        // Restores the zeros after the content that later appends rely on for termination.
        std::memset(m_data + m_size, 0, static_cast<size_t>(n));
    }
}

bool CByteBuffer::AppendString(const char* text) {
    if (text == nullptr) return true;
    return Append(text, static_cast<int64_t>(std::strlen(text)));
}

bool CByteBuffer::AppendByte(int v) {
    const uint8_t b = static_cast<uint8_t>(v);
    return Append(&b, 1);
}

bool CByteBuffer::AppendInt16(int v, bool swap) {
    // Keeps the low 16 bits: 0x1234 is stored as 34 12, or 12 34 with swap.
    const uint16_t u = static_cast<uint16_t>(v);
    uint8_t b[2] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)};
    if (swap) std::swap(b[0], b[1]);
    return Append(b, 2);
}

bool CByteBuffer::AppendInt32(int32_t v, bool swap) {
    const uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                    static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    if (swap) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
    return Append(b, 4);
}

bool CByteBuffer::PadTo(int n) {
    if (n != 2 && n != 4) return true;
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    // At size 6 with n = 4 the rest is 2, so two zeros bring the size to 8.
    const int64_t rest = m_size % n;
    return rest == 0 ? true : Append(kZeros, n - rest);
}

}  // namespace neet
