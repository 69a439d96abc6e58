/*
 * Draws a random opaque colour and adds the byte values of 8- and 64-bit pixel blocks to a
 * caller's counters, which are never cleared here.
 */
#include "base/numeric/pixel_value.h"

#include "base/numeric/random.h"

namespace neet {

uint32_t RandomColor() {
    // Separate statements fix the order of the draws; within one expression it would be
    // unspecified.
    const uint32_t r = uint32_t(Rand()) & 0xFFu;
    const uint32_t g = uint32_t(Rand()) & 0xFFu;
    const uint32_t b = uint32_t(Rand()) & 0xFFu;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void CountValues8(uint64_t* counters, const uint8_t* pixels, int width, int height,
                  ptrdiff_t bytesPerRow) {
    if (!counters || !pixels || width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        // The offset is computed as ptrdiff_t, so a negative row distance works too.
        const uint8_t* row = pixels + y * bytesPerRow;
        for (int x = 0; x < width; ++x) ++counters[row[x]];
    }
}

void CountValues64(uint64_t* counters, const uint64_t* pixels, int width, int height,
                   ptrdiff_t bytesPerRow) {
    if (!counters || !pixels || width <= 0 || height <= 0) return;
    const auto* base = reinterpret_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint64_t*>(base + y * bytesPerRow);
        for (int x = 0; x < width; ++x) {
            const uint64_t p = row[x];
            if ((p >> 48) == 0) continue;
            // Each counted pixel adds three counts to the same array: R = 0x8000, G = 0x4000, B =
            // 0 raise entries 0x80, 0x40 and 0.
            ++counters[(p >> 40) & 0xFF];
            ++counters[(p >> 24) & 0xFF];
            ++counters[(p >> 8) & 0xFF];
        }
    }
}

}  // namespace neet
