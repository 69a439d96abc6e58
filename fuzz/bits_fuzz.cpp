// 1-bit row operations against a bit-by-bit model: BitRunOp and BitRunCopy with every op,
// any start and count over a small row, touching no bit outside the run; byte-order swaps
// and bit reversal undo themselves.
#include <cstring>

#include "base/numeric/bits.h"
#include "fuzz/fuzz_input.h"

namespace bits_fuzz {

// 24 bytes make 192 bits, so a run can cross many byte boundaries yet the whole row is cheap to
// compare after each round.
constexpr int kRowBytes = 24;

// Bits count from the low end of each byte: bit 10 is bit 2 of row[1], since 10 >> 3 is 1 and 10 &
// 7 is 2.
int Bit(const uint8_t* row, int i) {
    return (row[i >> 3] >> (i & 7)) & 1;
}
// v must be 0 or 1; a larger value would spill into the neighbouring bits of the byte.
void SetBit(uint8_t* row, int i, int v) {
    row[i >> 3] = uint8_t((row[i >> 3] & ~(1 << (i & 7))) | (v << (i & 7)));
}
// Works on single bits, so s ^ 1 is the inverted source. An op outside the five named ones keeps
// the destination bit, which is what the row functions are held to as well.
int Apply(int op, int s, int d) {
    switch (op) {
        case neet::kBitOpCopy:
            return s;
        case neet::kBitOpAnd:
            return d & s;
        case neet::kBitOpOr:
            return d | s;
        case neet::kBitOpAndNot:
            return d & (s ^ 1);
        case neet::kBitOpXor:
            return d ^ s;
        default:
            return d;
    }
}

}  // namespace bits_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bits_fuzz;
    TFuzzInput in(data, size);
    uint8_t row[kRowBytes], model[kRowBytes], src[kRowBytes];
    // row and model start equal, and each run is applied to both, so they must stay equal
    // throughout.
    for (int i = 0; i < kRowBytes; ++i) row[i] = model[i] = in.Byte();
    for (int i = 0; i < kRowBytes; ++i) src[i] = in.Byte();
    const int bits = kRowBytes * 8;
    while (!in.Empty()) {
        const int kind = in.Byte() % 4;
        const int op = in.Range(-1, 5);
        if (kind == 0) {
            const int first = in.Range(0, bits - 1);
            // A negative count makes the model loop run zero times, so BitRunOp must then leave
            // the row alone.
            const int count = in.Range(-2, bits - first);
            const bool value = in.Bool();
            neet::BitRunOp(row, first, count, value, op);
            for (int i = 0; i < count; ++i)
                SetBit(model, first + i, Apply(op, value, Bit(model, first + i)));
        } else if (kind == 1) {
            const int sfirst = in.Range(0, bits - 1);
            const int dfirst = in.Range(0, bits - 1);
            // The later start limits the count so that both runs end inside their rows: starts 100
            // and 150 leave at most 192 - 150 = 42 bits.
            const int count = in.Range(0, bits - (sfirst > dfirst ? sfirst : dfirst));
            neet::BitRunCopy(src, sfirst, count, row, dfirst, op);
            for (int i = 0; i < count; ++i)
                SetBit(model, dfirst + i, Apply(op, Bit(src, sfirst + i), Bit(model, dfirst + i)));
        } else if (kind == 2) {
            uint8_t b = in.Byte();
            const uint8_t orig = b;
            neet::ReverseBitOrder(b);
            // Bit k must come from bit 7 - k, so 0x01 turns into 0x80.
            for (int k = 0; k < 8; ++k) FUZZ_CHECK(((b >> k) & 1) == ((orig >> (7 - k)) & 1));
        } else {
            uint8_t w[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
            uint8_t orig[4];
            std::memcpy(orig, w, 4);
            const int sz = in.Range(0, 5);
            neet::SwapBySize(w, sz);
            if (sz == 2) FUZZ_CHECK(w[0] == orig[1] && w[1] == orig[0] && w[2] == orig[2]);
            if (sz == 4) FUZZ_CHECK(w[0] == orig[3] && w[1] == orig[2] && w[3] == orig[0]);
            // Sizes other than 2 and 4 must change nothing.
            if (sz != 2 && sz != 4) FUZZ_CHECK(std::memcmp(w, orig, 4) == 0);
            neet::SwapBySize(w, sz);
            FUZZ_CHECK(std::memcmp(w, orig, 4) == 0);
            // Signed arguments catch sign extension: bytes 0x80 and 0x01 must give 0x0180, while a
            // widened low byte would give 0xFF80.
            FUZZ_CHECK(neet::MakeWord(static_cast<signed char>(orig[0]),
                                      static_cast<signed char>(orig[1])) ==
                       uint16_t(orig[0] | orig[1] << 8));
        }
        // The whole row is compared, so a changed bit outside the run shows too.
        FUZZ_CHECK(std::memcmp(row, model, kRowBytes) == 0);
    }
    return 0;
}
