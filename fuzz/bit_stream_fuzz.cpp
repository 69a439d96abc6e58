// CBitStream against a byte-array model: operation sequences of writes, pads, skips, aligns,
// reserves, rewinds and reads. Every byte read back was written (or reads as zero if never
// written), positions move as documented, and a failed stream stays failed.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/io/bit_stream.h"
#include "fuzz/fuzz_input.h"

namespace bit_stream_fuzz {

// Lies outside 0 to 255, so it can't be mistaken for a stored byte.
constexpr int kNever = -1;  // a byte that no write has set

// Small counts mostly; a few at the extremes that must fail without allocating.
int Count(TFuzzInput& in) {
    switch (in.Byte() & 15) {
        case 0:
            return INT_MAX;
        case 1:
            return -in.Range(0, 5000);
        case 2:
            return in.Range(0, 70000);
        default:
            return in.Range(0, 300);
    }
}

// What the stream should hold. The position may pass the end of bytes, because reads can succeed
// in capacity that the model has not recorded.
struct TModel {
    std::vector<int> bytes;  // value or kNever, up to the capacity seen
    int position = 0;
    bool failed = false;

    void Write(const uint8_t* data, int n) {
        // Only ever grows: a gap before the position is filled with kNever, and a write after a
        // rewind keeps the bytes that follow it.
        if (static_cast<int>(bytes.size()) < position + n) bytes.resize(position + n, kNever);
        for (int i = 0; i < n; ++i) bytes[position + i] = data[i];
        position += n;
    }
};

}  // namespace bit_stream_fuzz

// Each operation runs on the stream first, and its result decides how the model moves. A refused
// growth sets model.failed, which nothing in the loop clears; the model keeps its position then,
// since later reads are still compared with it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bit_stream_fuzz;
    TFuzzInput in(data, size);
    // Zero and negative chunks are tried on purpose; the stream has to turn them into at least 1.
    const int chunk = in.Range(-2, 64);
    neet::CBitStream stream(chunk, in.Bool());
    TModel model;
    FUZZ_CHECK(stream.GetChunk() >= 1);

    while (!in.Empty()) {
        const int op = in.Byte() % 10;
        switch (op) {
            case 0: {  // WriteBytes
                const std::string text = in.Text(600);
                std::vector<uint8_t> copy(text.begin(), text.end());
                const int len = static_cast<int>(copy.size());
                const bool ok = stream.WriteBytes(copy.data(), len);
                if (model.failed) {
                    // An empty write is the one kind that may still report success on a failed
                    // stream.
                    FUZZ_CHECK(!ok || len == 0);
                } else if (ok) {
                    model.Write(copy.data(), len);
                } else {
                    model.failed = true;
                }
                break;
            }
            case 1: {  // WriteInt32
                const uint32_t v = in.U32();
                // Lowest byte first, whatever the byte order of the machine running this.
                const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16),
                                      uint8_t(v >> 24)};
                const bool ok = stream.WriteInt32(int32_t(v));
                if (model.failed) FUZZ_CHECK(!ok);
                if (ok)
                    model.Write(b, 4);
                else
                    model.failed = true;
                break;
            }
            case 2: {  // PadTo4
                const bool fill = in.Bool();
                // Position 5 gives 3 and position 8 gives 0, the outer remainder turning 4 into 0.
                // The rest is thus at most 3, the size of pad.
                const int rest = (4 - model.position % 4) % 4;
                const bool ok = stream.PadTo4(fill);
                // With nothing to pad, either answer is accepted from a failed stream.
                if (model.failed && rest) FUZZ_CHECK(!ok);
                if (ok) {
                    const uint8_t pad[3] = {uint8_t(fill ? 0xFF : 0), uint8_t(fill ? 0xFF : 0),
                                            uint8_t(fill ? 0xFF : 0)};
                    model.Write(pad, rest);
                } else {
                    model.failed = true;
                }
                break;
            }
            case 3: {  // SkipBytes
                const int n = Count(in);
                const bool ok = stream.SkipBytes(n);
                // Moving back has to succeed even on a failed stream, and stops at the start: from
                // position 10, -4 leads to 6 and -20 to 0.
                if (n < 0) {
                    FUZZ_CHECK(ok);
                    model.position = n < -model.position ? 0 : model.position + n;
                } else if (ok) {
                    // This also covers a skip of zero, which a failed stream must refuse.
                    FUZZ_CHECK(!model.failed);
                    // Skipped bytes that were never written become kNever and must later read as
                    // zero; those already written keep their values.
                    if (static_cast<int>(model.bytes.size()) < model.position + n)
                        model.bytes.resize(model.position + n, kNever);
                    model.position += n;
                } else {
                    model.failed = true;
                }
                break;
            }
            case 4: {  // AlignTo
                const int n = in.Range(-1, 64);
                const bool ok = stream.AlignTo(n);
                // The result is ignored here, but the failed flag is still compared after the
                // switch.
                if (model.failed) break;
                // For n = 8 at position 13 the rest is 3. An n of 1 or less needs no bytes, so the
                // check below allows no failure for it.
                const int rest = n > 1 ? (n - model.position % n) % n : 0;
                if (ok) {
                    if (static_cast<int>(model.bytes.size()) < model.position + rest)
                        model.bytes.resize(model.position + rest, kNever);
                    model.position += rest;
                } else {
                    FUZZ_CHECK(rest > 0);
                    model.failed = true;
                }
                break;
            }
            case 5: {  // Reserve
                const int n = Count(in);
                const bool ok = stream.Reserve(n);
                if (model.failed) FUZZ_CHECK(!ok);
                if (ok) {
                    // Reserving moves no position and adds nothing to model.bytes, so the capacity
                    // can outgrow the model.
                    FUZZ_CHECK(stream.GetCapacity() >= model.position + (n > 0 ? n : 0));
                } else {
                    model.failed = true;
                }
                break;
            }
            case 6:  // Rewind
                // Only the position goes back; the bytes stay and can be read again.
                stream.Rewind();
                model.position = 0;
                break;
            case 7: {  // ReadBytes
                const int n = in.Range(-1, 600);
                // At least one byte keeps data() usable when n is 0 or -1. The 0xA5 filling
                // exposes a read that reports success without storing its bytes.
                std::vector<uint8_t> out(n > 0 ? n : 1, 0xA5);
                const int before = stream.GetPosition();
                const bool ok = stream.ReadBytes(out.data(), n);
                if (!ok) {
                    // A refused read must not move the position, not even part of the way.
                    FUZZ_CHECK(stream.GetPosition() == before);
                    // Bytes that were all written must be readable.
                    bool allWritten = n > 0 && !model.failed &&
                                      model.position + n <= static_cast<int>(model.bytes.size());
                    for (int i = 0; allWritten && i < n; ++i)
                        allWritten = model.bytes[model.position + i] != kNever;
                    // Refusal is wrong only if the stream is sound and each requested byte was
                    // written; a range touching unwritten bytes may be refused or read.
                    FUZZ_CHECK(!allWritten);
                    break;
                }
                // A count of 0 or -1 must be refused.
                FUZZ_CHECK(n > 0);
                FUZZ_CHECK(model.position + n <= stream.GetCapacity());
                for (int i = 0; i < n; ++i) {
                    const size_t at = static_cast<size_t>(model.position + i);
                    // Past the model's end but inside the capacity, a byte counts as never
                    // written.
                    const int expect = at < model.bytes.size() ? model.bytes[at] : kNever;
                    // A byte never written reads as zero, never as stale memory.
                    FUZZ_CHECK(out[i] == (expect == kNever ? 0 : expect));
                }
                model.position += n;
                break;
            }
            case 8: {  // ReadInt32
                const int before = stream.GetPosition();
                const int32_t v = stream.ReadInt32();
                // ReadInt32 returns no success flag, so an unchanged position is what marks a
                // refusal, and the value must then be 0.
                if (stream.GetPosition() == before) {
                    FUZZ_CHECK(v == 0);
                    break;
                }
                FUZZ_CHECK(stream.GetPosition() == before + 4);
                uint32_t expect = 0;
                for (int i = 0; i < 4; ++i) {
                    const size_t at = static_cast<size_t>(model.position + i);
                    const int b = at < model.bytes.size() ? model.bytes[at] : kNever;
                    // Builds the value in the order WriteInt32 stores it: bytes 78 56 34 12 in hex
                    // give 0x12345678.
                    expect |= uint32_t(b == kNever ? 0 : b) << (8 * i);
                }
                FUZZ_CHECK(uint32_t(v) == expect);
                model.position += 4;
                break;
            }
            default:  // Clear: the buffer goes, the failed flag stays
                stream.Clear();
                // Forgetting the bytes means that old contents showing up in a later read will
                // fail the zero check.
                model.bytes.clear();
                model.position = 0;
                break;
        }
        // Runs after every operation, including the cases that leave the switch early, so a
        // difference is caught at the step that caused it.
        FUZZ_CHECK(stream.IsFailed() == model.failed);
        if (!model.failed) {
            FUZZ_CHECK(stream.GetPosition() == model.position);
            FUZZ_CHECK(stream.GetPosition() <= stream.GetCapacity());
        }
    }
    return 0;
}
