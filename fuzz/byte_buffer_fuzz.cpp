// CByteBuffer against a std::vector model: appends of bytes, texts, integers in both byte
// orders, pads and resets, including appends of the buffer's own bytes (which move when it
// grows). The content, its size and the zero byte after it always match.
#include <cstring>
#include <string>
#include <vector>

#include "base/io/byte_buffer.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    neet::CByteBuffer buffer;
    std::vector<uint8_t> model;
    // Appends the low bytes of v to the model, low byte first unless swap is set: 0x1234 as two
    // bytes gives 34 12, or 12 34 when swapped.
    auto put = [&](uint32_t v, int bytes, bool swap) {
        for (int i = 0; i < bytes; ++i)
            model.push_back(uint8_t(v >> (8 * (swap ? bytes - 1 - i : i))));
    };
    while (!in.Empty()) {
        // Stays true for the steps that append nothing, such as a reset, so the shared checks
        // below fit every case.
        bool ok = true;
        switch (in.Byte() % 9) {
            case 0: {
                const std::string text = in.Text(300);
                ok = buffer.Append(text.data(), int64_t(text.size()));
                model.insert(model.end(), text.begin(), text.end());
                break;
            }
            case 1: {  // a piece of the buffer itself
                const int64_t n = buffer.GetSize();
                if (n > (1 << 20)) break;  // doubling each time would soon take gigabytes
                // An empty buffer has no valid start offset, so both values are 0 and the append
                // is an empty one.
                const int64_t from = n ? in.Range(0, int(n - 1)) : 0;
                const int64_t len = n ? in.Range(0, int(n - from)) : 0;
                // Copied out first because a vector must not insert a range of its own elements.
                const std::vector<uint8_t> piece(model.begin() + from, model.begin() + from + len);
                // The source points into the buffer's own storage, so the bytes must survive a
                // reallocation during the append.
                ok = buffer.Append(buffer.GetData() + from, len);
                model.insert(model.end(), piece.begin(), piece.end());
                break;
            }
            case 2: {
                const std::string text = in.Text(64);
                ok = buffer.AppendString(text.c_str());
                // Built from the C string, so the model stops at the first zero byte just as
                // AppendString must.
                const std::string upToZero(text.c_str());
                model.insert(model.end(), upToZero.begin(), upToZero.end());
                break;
            }
            case 3: {
                const int v = in.I32();
                ok = buffer.AppendByte(v);
                // Only the low eight bits count: 0x1FF is stored as 0xFF.
                model.push_back(uint8_t(v));
                break;
            }
            case 4: {
                const int v = in.I32();
                const bool swap = in.Bool();
                ok = buffer.AppendInt16(v, swap);
                // The unsigned conversion gives negative values a fixed bit pattern: -2 is
                // appended as FE FF without the swap.
                put(uint32_t(v), 2, swap);
                break;
            }
            case 5: {
                const int32_t v = in.I32();
                const bool swap = in.Bool();
                ok = buffer.AppendInt32(v, swap);
                put(uint32_t(v), 4, swap);
                break;
            }
            case 6: {
                const int n = in.Bool() ? 4 : 2;
                // Pads with zeros to the next multiple of n: size 5 grows to 8 for n = 4, and size
                // 8 stays.
                ok = buffer.PadTo(n);
                while (model.size() % n) model.push_back(0);
                break;
            }
            case 7: {  // n <= 0 appends nothing
                const int64_t n = -int64_t(in.Range(0, 3));
                ok = buffer.Append("x", n);
                break;
            }
            default:
                buffer.Reset();
                model.clear();
                break;
        }
        FUZZ_CHECK(ok);
        FUZZ_CHECK(!buffer.Failed());
        FUZZ_CHECK(buffer.GetSize() == int64_t(model.size()));
        // Strictly greater, since the zero byte after the content needs room too; this holds even
        // for an empty buffer, right after a reset.
        FUZZ_CHECK(buffer.GetCapacity() > buffer.GetSize());
        // The empty case is skipped because an empty vector's data may be null, which memcmp must
        // not be given.
        FUZZ_CHECK(model.empty() || std::memcmp(buffer.GetData(), model.data(), model.size()) == 0);
        FUZZ_CHECK(buffer.GetData()[buffer.GetSize()] == 0);
    }
    return 0;
}
