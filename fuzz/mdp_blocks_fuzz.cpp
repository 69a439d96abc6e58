// The layer pixel blocks decoded from the input: a tile stream or a row stream into a tiled image
// of every depth. Whatever the body holds, the image keeps its size and nothing outside the body
// is read; a stream that decodes whole writes back and decodes to the same pixels.
#include <cstring>
#include <vector>

#include "base/io/bit_stream.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_pack.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"

using namespace neet;

namespace mdp_blocks_fuzz {

template <class T>
bool SamePixels(const CImageTile<T, 128>& a, const CImageTile<T, 128>& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

template <class T>
void Run(bool tiles, int width, int height, const uint8_t* body, size_t size) {
    CImageTile<T, 128> image;
    if (!image.Resize(width, height)) return;
    // A copy of exactly the body's size, so reads past it show under AddressSanitizer.
    const std::vector<uint8_t> bytes(body, body + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    const bool ok = tiles ? ReadTiles(image, p, int64_t(size)) : ReadRows(image, p, int64_t(size));
    FUZZ_CHECK(image.width == width && image.height == height);
    if (!ok) return;

    CImageTile<T, 128> again;
    FUZZ_CHECK(again.Resize(width, height));
    if (!tiles) {
        CBitStream stream;
        if (!WriteRows(image, stream) || stream.IsFailed()) return;
        FUZZ_CHECK(ReadRows(again, stream.GetBuffer(), stream.GetPosition()));
        FUZZ_CHECK(SamePixels(image, again));
        return;
    }
    // A whole tile stream survives our own writer, with either tile method.
    const std::wstring path = fuzz_files::Path("tiles.bin");
    for (int compress = 0; compress < 2; ++compress) {
        CPackWriter writer;
        if (!writer.Open(path)) return;
        const int64_t start = writer.ReserveChunkHeader();
        const bool written = WriteTilesSequential(image, writer, compress);
        const int64_t end = writer.GetPosition();
        FUZZ_CHECK(!written || writer.FinishChunkHeader(start, end - start - kPackHeaderSize, "t"));
        if (!writer.Close() || !written) return;
        CPackReader reader;
        TPackHeader header;
        CPackBody stored;
        FUZZ_CHECK(reader.Open(path) && reader.ReadChunk("t", header, stored));
        FUZZ_CHECK(ReadTiles(again, stored.data, stored.size));
        FUZZ_CHECK(SamePixels(image, again));
    }
}

}  // namespace mdp_blocks_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mdp_blocks_fuzz;
    TFuzzInput in(data, size);
    const int choice = in.Byte();
    const int width = in.Range(0, 400);
    const int height = in.Range(0, 400);
    const bool tiles = choice & 1;
    const size_t used = size - in.Remaining();
    const uint8_t* body = data ? data + used : nullptr;
    const size_t bodySize = size - used;
    switch ((choice >> 1) % 5) {
        case 0:
            Run<CImage1>(tiles, width, height, body, bodySize);
            break;
        case 1:
            Run<CImage8>(tiles, width, height, body, bodySize);
            break;
        case 2:
            Run<CImage16>(tiles, width, height, body, bodySize);
            break;
        case 3:
            Run<CImage32>(tiles, width, height, body, bodySize);
            break;
        default:
            Run<CImage64>(tiles, width, height, body, bodySize);
            break;
    }
    return 0;
}
