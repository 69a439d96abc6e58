/*
 * Checks the chunk bodies that hold layer pixels: tile streams, row streams and the layer blocks
 * made of them. TileStream gets bytes from the real writers, while Stream and PieceStream lay out
 * records by hand for damage and other tile sizes; RecordCells and SplitRecords walk the same
 * layout. A tile stream is a record count and a tile size, then per record four little-endian
 * 32-bit fields (column, row, method, data length) and data padded to 4 bytes. An empty image is a
 * zero count alone. Threading switches are shared state, so tests that change them hold a
 * CThreadingGuard.
 */
#include "formats/mdp/mdp_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/io/bit_stream.h"
#include "base/io/block_compress.h"
#include "base/io/compress.h"
#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_pack.h"
#include "tests/formats/mdp/mdp_test_util.h"

namespace neet {
namespace mdp_blocks_test {

// Threading switches restored after each test that changes them.
class CThreadingGuard {
public:
    // The present state is read on construction, so the guard must be made before the first switch
    // is changed.
    CThreadingGuard() : multi(IsMultiThreaded()), count(GetConfiguredThreadCount()) {}
    // Running in the destructor covers a test that an ASSERT leaves early; otherwise its thread
    // settings would leak into the tests after it.
    ~CThreadingGuard() {
        SetMultiThreaded(multi);
        SetThreadCount(count);
    }

private:
    bool multi;
    int count;
};

// T is the image type of a single tile; the whole image is a grid of such tiles, 128 pixels on a
// side.
template <class T>
using Tiled = CImageTile<T, 128>;

// A random value of the depth; colour depths keep colour only where alpha is set, since
// transparent colour is not stored.
template <class T>
typename Tiled<T>::Pixel RandomPixel(std::mt19937& rng) {
    using Pixel = typename Tiled<T>::Pixel;
    constexpr int bits = Tiled<T>::kBitsPerPixel;
    if constexpr (bits == 1) {
        return Pixel(rng() & 1);
    } else if constexpr (bits == 32) {
        // Alpha is the top byte. A value such as 0x00123456 is turned into 0, because it would
        // come back as 0 and fail the pixel comparison.
        const uint32_t v = rng();
        return (v >> 24) ? v : 0;
    } else if constexpr (bits == 64) {
        const uint64_t v = (uint64_t(rng()) << 32) | rng();
        // Here alpha is the top 16 bits, so the shift is 48.
        return (v >> 48) ? v : 0;
    } else {
        return Pixel(rng());
    }
}

// The smallest value that is not empty, opaque in the colour depths.
template <class T>
typename Tiled<T>::Pixel OpaqueOne() {
    // Zero is the fill of an empty tile, so a non-zero value is needed wherever a test wants a
    // tile to be stored.
    constexpr int bits = Tiled<T>::kBitsPerPixel;
    if constexpr (bits == 32) return 0xFF000001u;
    if constexpr (bits == 64) return 0xFFFF000000000001ull;
    return 1;
}

// Noisy tiles, tiles filled whole through pixels (allocated but uniform), unallocated tiles with
// a non-zero fill, and empty tiles.
template <class T>
void FillImage(Tiled<T>& image, uint32_t seed) {
    // A fixed seed makes the image the same on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    for (int row = 0; row < image.rows; ++row)
        for (int col = 0; col < image.columns; ++col) {
            // The draw picks one of the four sorts: 0 leaves the tile empty, 1 sets a fill, 2
            // writes one value through the pixels, 3 writes noise.
            const int what = int(rng() % 4);
            if (what == 0) continue;
            if (what == 1) {
                auto v = RandomPixel<T>(rng);
                // A random value may be 0, at 1 bit about half the time, and a zero fill would be
                // just another empty tile.
                image.SetTileValue(col, row, v ? v : OpaqueOne<T>());
                continue;
            }
            const auto uniform = RandomPixel<T>(rng);
            // The bounds are clipped to the image. At 300 x 260 the last column covers x 256 to
            // 299 and the last row y 256 to 259.
            for (int y = row * 128; y < std::min(image.height, row * 128 + 128); ++y)
                for (int x = col * 128; x < std::min(image.width, col * 128 + 128); ++x)
                    image.SetPixel(x, y, what == 2 ? uniform : RandomPixel<T>(rng));
        }
}

// Compares by value through GetPixel, so an allocated tile of one value equals a fill of that
// value. Tests that care how a tile is held check IsTileAllocated themselves.
template <class T>
bool SamePixels(const Tiled<T>& a, const Tiled<T>& b) {
    // Different sizes are a mismatch, which also keeps the loop from asking b for pixels outside
    // it.
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// The tile stream of an image as the chunk body a writer produces.
template <class T>
std::vector<uint8_t> TileStream(const Tiled<T>& image, int compress, bool sequential = false) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"tiles.bin");
    CPackWriter writer;
    EXPECT_TRUE(writer.Open(path));
    // Room for the chunk header is left first, as the body's length is known only after the tiles
    // are written. The header is then filled in with the distance between the two positions.
    const int64_t at = writer.ReserveChunkHeader();
    const int64_t start = writer.GetPosition();
    const bool ok = sequential ? WriteTilesSequential<T>(image, writer, compress)
                               : WriteTiles<T>(image, writer, compress);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(writer.FinishChunkHeader(at, writer.GetPosition() - start, "t"));
    EXPECT_TRUE(writer.Close());
    // The file is read after Close has succeeded, when what was written is complete on disk.
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::vector<uint8_t>(bytes.begin() + kPackHeaderSize, bytes.end());
}

// (column, row) of each record, in stream order.
std::vector<std::pair<int, int>> RecordCells(const std::vector<uint8_t>& s) {
    std::vector<std::pair<int, int>> out;
    // An image without tiles is stored as four bytes, with no tile size and no records, so there
    // is nothing to walk.
    if (s.size() < 8) return out;
    size_t at = 8;
    for (uint32_t i = 0; i < LoadLE32(s.data()); ++i) {
        out.emplace_back(int(LoadLE32(&s[at])), int(LoadLE32(&s[at + 4])));
        // A record takes 16 bytes of fields plus its data rounded up to a multiple of 4. With 5
        // bytes of data that is 16 + 8 = 24.
        at += 16 + ((LoadLE32(&s[at + 12]) + 3) & ~3u);
    }
    // The last record must end exactly where the stream does, so a writer that leaves stray bytes
    // or a wrong length is caught by any test listing cells.
    EXPECT_EQ(s.size(), at);
    return out;
}

// The typed tests run once per image type below, from 1 to 64 bits per pixel.
template <class T>
class MdpBlocksDepth : public ::testing::Test {};
using Depths = ::testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(MdpBlocksDepth, Depths);

// Writes one image with zlib and with block compression and reads both back. The size of 300 x 260
// gives a 3 x 3 grid whose last column and row are only partly inside the image.
TYPED_TEST(MdpBlocksDepth, TileStreamsOfBothMethodsReadBackPixelEqual) {
    using T = TypeParam;
    Tiled<T> image(300, 260);
    FillImage<T>(image, 11);
    for (int compress : {1, 0}) {
        const std::vector<uint8_t> stream = TileStream<T>(image, compress);
        ASSERT_GE(stream.size(), 8u);
        EXPECT_EQ(0u, stream.size() % 4);
        EXPECT_EQ(128u, LoadLE32(&stream[4]));
        // Offset 16 is the method field of the first record: 8 bytes of stream header, then column
        // and row.
        EXPECT_EQ(compress ? kMDPTileZlib : kMDPTileBlock, LoadLE32(&stream[16]));
        Tiled<T> back(300, 260);
        EXPECT_TRUE(ReadTiles<T>(back, stream.data(), int64_t(stream.size())));
        EXPECT_TRUE(SamePixels<T>(image, back)) << "compress " << compress;
        // Uniform tiles come back as fill values, allocating nothing.
        for (int row = 0; row < back.rows; ++row)
            for (int col = 0; col < back.columns; ++col)
                if (!image.IsTileAllocated(col, row)) {
                    // Checked in one direction only. A tile that is allocated in the source may
                    // hold a single value and properly come back as a fill.
                    EXPECT_FALSE(back.IsTileAllocated(col, row));
                }
    }
}

// Row streams pad each row to a multiple of 64 pixels, so the widths lie on and around that step
// and around the tile size of 128.
TYPED_TEST(MdpBlocksDepth, RowStreamsReadBackPixelEqualAndTileStreamsReadAsWell) {
    using T = TypeParam;
    for (int width : {1, 63, 64, 100, 129, 300}) {
        Tiled<T> image(width, 200);
        FillImage<T>(image, 20 + width);
        CBitStream stream(1024, true);
        ASSERT_TRUE(WriteRows<T>(image, stream));
        ASSERT_FALSE(stream.IsFailed());
        // A record is a 4-byte row number and the padded row. At width 100 the row is padded to
        // 128 pixels, which at 1 bit makes 4 + 16 = 20 bytes.
        const int64_t record = 4 + (int64_t(width) + 63) / 64 * 64 * Tiled<T>::kBitsPerPixel / 8;
        // The stream must be a whole number of records; rows may be left out, so the number itself
        // is not fixed.
        EXPECT_EQ(0, stream.GetPosition() % record) << width;
        Tiled<T> back(width, 200);
        EXPECT_TRUE(ReadRows<T>(back, stream.GetBuffer(), stream.GetPosition()));
        EXPECT_TRUE(SamePixels<T>(image, back)) << width;
        // A narrow image may come out blank and give no rows, and then there is no byte to cut
        // off.
        if (stream.GetPosition() > 0) {
            Tiled<T> cut(width, 200);
            EXPECT_FALSE(ReadRows<T>(cut, stream.GetBuffer(), stream.GetPosition() - 1));
        }
    }
}

// Covers the two ends of tile storage: nothing to store, and a tile known just by its fill value.
TYPED_TEST(MdpBlocksDepth, EmptyImageIsAFourByteStreamAndFillTilesComeBackAsFills) {
    using T = TypeParam;
    Tiled<T> empty(200, 200);
    const std::vector<uint8_t> stream = TileStream<T>(empty, 1);
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0}), stream);
    EXPECT_EQ(stream, TileStream<T>(empty, 0, true));

    Tiled<T> filled(200, 200);
    filled.SetTileValue(1, 0, OpaqueOne<T>());
    const std::vector<uint8_t> one = TileStream<T>(filled, 1);
    ASSERT_EQ(1u, LoadLE32(one.data()));
    int length = 0;
    // One byte more than a tile, so data that unpacks to too much is seen in the length and does
    // not merely fit by chance.
    std::vector<uint8_t> raw(MDPRawTileBytes<T>() + 1);
    // The data starts at 24, after the 8-byte stream header and 16 bytes of fields; its length is
    // the record's last field, at 20.
    ASSERT_TRUE(Uncompress(&one[24], int(LoadLE32(&one[20])), raw.data(), length, int(raw.size())));
    // A fill is written out as a whole tile of pixels. The stream has no short form for it, and
    // the reader has to find out again that the tile is uniform.
    EXPECT_EQ(MDPRawTileBytes<T>(), length);
    Tiled<T> back(200, 200);
    EXPECT_TRUE(ReadTiles<T>(back, one.data(), int64_t(one.size())));
    EXPECT_FALSE(back.IsTileAllocated(1, 0));
    EXPECT_EQ(filled.GetTileFill(1, 0), back.GetTileFill(1, 0));
}

// The two writers may order records differently, but both streams must decode to the same image.
TYPED_TEST(MdpBlocksDepth, ParallelAndSequentialWritersDecodeEqual) {
    using T = TypeParam;
    CThreadingGuard guard;
    SetMultiThreaded(true);
    SetThreadCount(16);
    // Two workers' worth of tiles at every depth: the parallel path runs.
    const int tiles = 2 * MDPTilesPerWorker<T>();
    // The grid is 64 tiles wide with the number of rows rounded up. At 32 bits, with 64 tiles per
    // worker, 128 tiles make 64 x 2.
    Tiled<T> image(128 * 64, 128 * ((tiles + 63) / 64));
    std::mt19937 rng(5);
    for (int i = 0; i < tiles; ++i) {
        auto v = RandomPixel<T>(rng);
        // Each cell gets a non-zero value and so a record; an empty one would lower the count
        // below what the parallel path needs.
        image.SetTileValue(i % 64, i / 64, v ? v : OpaqueOne<T>());
    }
    for (int x = 0; x < 300; ++x) image.SetPixel(x * 7 % image.width, x % 200, RandomPixel<T>(rng));
    const std::vector<uint8_t> parallel = TileStream<T>(image, 0);
    const std::vector<uint8_t> sequential = TileStream<T>(image, 0, true);
    // A different record order shows that the parallel path really ran. With equal orders the rest
    // of the test would compare the sequential writer with itself.
    EXPECT_NE(RecordCells(parallel), RecordCells(sequential));
    Tiled<T> a(image.width, image.height), b(image.width, image.height);
    EXPECT_TRUE(ReadTiles<T>(a, parallel.data(), int64_t(parallel.size())));
    EXPECT_TRUE(ReadTiles<T>(b, sequential.data(), int64_t(sequential.size())));
    EXPECT_TRUE(SamePixels<T>(image, a));
    EXPECT_TRUE(SamePixels<T>(image, b));
}

// Pins the record order in a file, which depends on the number of workers.
TEST(MdpBlocks, WorkersTakeEveryWthTileAndStreamsJoinInJobOrder) {
    CThreadingGuard guard;
    SetMultiThreaded(true);
    SetThreadCount(16);
    // 300 tiles of 32 bits: 300 / 64 = 4 workers.
    Tiled<CImage32> image(128 * 20, 128 * 15);
    for (int i = 0; i < 300; ++i) image.SetTileValue(i % 20, i / 20, 0xFF000000u | uint32_t(i));
    std::vector<std::pair<int, int>> expected;
    // Worker k takes tiles k, k + 4, k + 8 and so on, and the workers' parts are joined in order
    // of k. The list begins 0, 4, 8 up to 296 and goes on with 1, 5, 9.
    for (int k = 0; k < 4; ++k)
        for (int i = k; i < 300; i += 4) expected.emplace_back(i % 20, i / 20);
    EXPECT_EQ(expected, RecordCells(TileStream<CImage32>(image, 1)));

    // 127 tiles stay on one thread, row-major; so does every count with threading off.
    Tiled<CImage32> small(128 * 20, 128 * 7);
    std::vector<std::pair<int, int>> rowMajor;
    // 127 / 64 rounds down to 1 worker, so the tiles stay in plain order though sixteen threads
    // are allowed.
    for (int i = 0; i < 127; ++i) {
        small.SetTileValue(i % 20, i / 20, 0xFF000000u | uint32_t(i));
        rowMajor.emplace_back(i % 20, i / 20);
    }
    EXPECT_EQ(rowMajor, RecordCells(TileStream<CImage32>(small, 1)));
    // The thread count stays at 16, so the switch alone has to bring the same 300 tiles back to
    // row-major order.
    SetMultiThreaded(false);
    std::vector<std::pair<int, int>> all;
    for (int i = 0; i < 300; ++i) all.emplace_back(i % 20, i / 20);
    EXPECT_EQ(all, RecordCells(TileStream<CImage32>(image, 1)));
}

// One record of the given fields and data after a header of count and size.
std::vector<uint8_t> Stream(uint32_t count, uint32_t size,
                            const std::vector<std::vector<uint32_t>>& records,
                            const std::vector<std::vector<uint8_t>>& data) {
    // The length field is whatever the caller puts into the record and is not taken from the data,
    // so a test is free to build fields that do not fit.
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
        // Lowest byte first, the order LoadLE32 reads.
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put(count);
    put(size);
    for (size_t r = 0; r < records.size(); ++r) {
        for (uint32_t v : records[r]) put(v);
        // Data is followed by zeros up to a multiple of 4. Rounding the whole buffer is enough,
        // since the header and the fields are multiples of 4 themselves.
        out.insert(out.end(), data[r].begin(), data[r].end());
        while (out.size() % 4) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw) {
    // Twice the input and 64 bytes more leave room for data that does not shrink; the buffer is
    // cut to the real length afterwards.
    std::vector<uint8_t> out(raw.size() * 2 + 64);
    int length = 0;
    EXPECT_TRUE(Compress(raw.data(), int(raw.size()), out.data(), length, int(out.size())));
    out.resize(size_t(length));
    return out;
}

// Puts one bad record between two good ones. The read must report failure, keep the old content of
// the bad record's tile and still decode its neighbours.
TEST(MdpBlocks, DamagedRecordsAreReportedAndLeaveTheirTilesAlone) {
    std::vector<uint8_t> raw(128 * 128);
    // The values change from pixel to pixel, so a decoded tile stays allocated and a shifted read
    // shows. Element 5 is 35, element 130 is 910 % 256 = 142.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7);
    const std::vector<uint8_t> good = Deflated(raw);
    // Inflates without error but gives 16383 bytes where a tile needs 16384, so the length has to
    // be checked apart from the result of inflating.
    std::vector<uint8_t> shortRaw(raw.begin(), raw.end() - 1);
    std::vector<uint8_t> block(fastlz_bound(int(raw.size())));
    block.resize(size_t(fastlz_compress(raw.data(), int(raw.size()), block.data())));
    std::vector<uint8_t> damagedZlib = good;
    // The first two bytes, the zlib header, are left alone so that the damage lies in the
    // compressed data behind it.
    for (size_t i = 2; i < 12; ++i) damagedZlib[i] ^= 0xA5;
    std::vector<uint8_t> damagedBlock = block;
    damagedBlock.resize(block.size() / 2);

    struct TCase {
        const char* what;
        uint32_t col, method;
        std::vector<uint8_t> data;
        uint32_t size = 128;
    };
    // The grid is 20 wide, so column 40 lies outside it. 0x80000001 becomes negative as an int and
    // would pass a test against the upper bound alone. At tile size 64 a piece has 4096 bytes,
    // while the data unpacks to 16384.
    const TCase cases[] = {
        {"unknown method", 1, 1, good},
        {"zlib data that does not inflate", 1, 0, damagedZlib},
        {"zlib data one byte short of a tile", 1, 0, Deflated(shortRaw)},
        {"block data cut in half", 1, 2, damagedBlock},
        {"empty data", 1, 0, {}},
        {"column outside the grid", 40, 0, good},
        {"column past the int range", 0x80000001u, 0, good},
        {"tile size 64 with the data of 128-pixel tiles", 1, 0, good, 64},
    };
    for (const TCase& c : cases) {
        Tiled<CImage8> image(20 * 128, 256);
        // A fill of 9 marks the tile the damaged record names, so that a cleared or half-written
        // tile would show.
        image.SetTileValue(1, 0, 9);
        // A good record before and after the damaged one: both are decoded.
        const std::vector<uint8_t> s = Stream(3, c.size,
                                              {{0, 0, 0, uint32_t(good.size())},
                                               {c.col, 0, c.method, uint32_t(c.data.size())},
                                               {2, 0, 0, uint32_t(good.size())}},
                                              {good, c.data, good});
        // One bad record makes the whole result false, even though the others are applied.
        EXPECT_FALSE(ReadTiles<CImage8>(image, s.data(), int64_t(s.size()))) << c.what;
        EXPECT_FALSE(image.IsTileAllocated(1, 0)) << c.what;
        EXPECT_EQ(9, image.GetTileFill(1, 0)) << c.what;
        // With tile size 64 the outer records no longer fit either, so their pixels are checked
        // only at 128.
        if (c.size == 128) {
            EXPECT_EQ(raw[5], image.GetPixel(5, 0)) << c.what;
            // Column 2 starts at x = 256, so this pixel comes from the record after the damaged
            // one and shows that reading went on.
            EXPECT_EQ(raw[5], image.GetPixel(256 + 5, 0)) << c.what;
        }
    }
    // The same record whole reads.
    Tiled<CImage8> image(20 * 128, 256);
    // The block data that failed when halved is used whole here, which ties that failure to the
    // cut and not to the method.
    const std::vector<uint8_t> s = Stream(1, 128, {{1, 1, 2, uint32_t(block.size())}}, {block});
    EXPECT_TRUE(ReadTiles<CImage8>(image, s.data(), int64_t(s.size())));
    // Pixel (2, 1) inside tile (1, 1) is element 1 * 128 + 2 = 130 of the raw data.
    EXPECT_EQ(raw[130], image.GetPixel(128 + 2, 128 + 1));
}

// The tiles already have pixels here, not just a fill. A reader that unpacks straight into the old
// tile would spoil it before noticing the damage.
TEST(MdpBlocks, ADamagedRecordLeavesAPaintedTileAsItWasWhileTheOthersReplaceTheirs) {
    constexpr int kCells = 24;
    constexpr int kDamaged = 12;  // in the middle of the stream
    constexpr int kUniform = 5;
    std::vector<uint8_t> raw(128 * 128);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7);
    const std::vector<uint8_t> good = Deflated(raw);
    // A tile of one value, which has to turn a painted tile into a mere fill.
    const std::vector<uint8_t> uniform = Deflated(std::vector<uint8_t>(128 * 128, 200));
    std::vector<uint8_t> damaged = good;
    for (size_t i = 2; i < 12; ++i) damaged[i] ^= 0xA5;
    std::vector<std::vector<uint32_t>> headers;
    std::vector<std::vector<uint8_t>> data;
    for (int c = 0; c < kCells; ++c) {
        const std::vector<uint8_t>& d = c == kDamaged ? damaged : c == kUniform ? uniform : good;
        headers.push_back({uint32_t(c), 0, 0, uint32_t(d.size())});
        data.push_back(d);
    }
    const std::vector<uint8_t> s = Stream(kCells, 128, headers, data);
    CThreadingGuard guard;
    for (bool threaded : {true, false}) {
        SCOPED_TRACE(threaded ? "threaded" : "serial");
        SetMultiThreaded(threaded);
        SetThreadCount(8);
        // Every cell already painted: a tile with two values in it.
        Tiled<CImage8> image(kCells * 128, 128);
        for (int c = 0; c < kCells; ++c) {
            image.FillRect(c * 128, 0, 128, 128, 50);
            // One pixel of another value keeps the tile from being uniform, so it has to stay
            // allocated if it is left alone.
            image.SetPixel(c * 128 + 3, 4, 51);
        }
        EXPECT_FALSE(ReadTiles<CImage8>(image, s.data(), int64_t(s.size())));
        for (int c = 0; c < kCells; ++c) {
            SCOPED_TRACE(c);
            if (c == kUniform) {
                // The painted tile must be given up, not just overwritten with 200 throughout.
                EXPECT_FALSE(image.IsTileAllocated(c, 0));
                EXPECT_EQ(200, image.GetTileFill(c, 0));
                continue;
            }
            ASSERT_TRUE(image.IsTileAllocated(c, 0));
            if (c == kDamaged) {
                // The odd pixel and the far corner both survive, so the tile was neither replaced
                // nor partly written.
                EXPECT_EQ(51, image.GetPixel(c * 128 + 3, 4));
                EXPECT_EQ(50, image.GetPixel(c * 128 + 127, 127));
            } else {
                // At 8 bits a tile's memory is its 128 x 128 bytes row by row, the same as the raw
                // data, so the two can be compared directly.
                EXPECT_EQ(0, std::memcmp(image.tiles[c]->pixels, raw.data(), raw.size()));
            }
        }
    }
}

// Cuts the stream at each length below the full one. A missing byte of fields or data is a
// failure; a short final padding is not.
TEST(MdpBlocks, CutStreamsFailAtEveryLengthWithoutReadingPastTheBody) {
    Tiled<CImage32> image(300, 200);
    FillImage<CImage32>(image, 3);
    const std::vector<uint8_t> stream = TileStream<CImage32>(image, 1);
    const std::vector<std::pair<int, int>> cells = RecordCells(stream);
    // With two records or more, some of the cuts fall exactly between records, where just the
    // count tells that something is missing.
    ASSERT_GE(cells.size(), 2u);
    // The padding after the last record may be missing; nothing else may.
    size_t at = 8, lastLength = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        lastLength = LoadLE32(&stream[at + 12]);
        at += 16 + ((lastLength + 3) & ~size_t(3));
    }
    // A last length of 13 needs 3 bytes of padding, one of 16 none; the outer % 4 turns a result
    // of 4 into 0.
    const size_t lastPadding = (4 - lastLength % 4) % 4;
    for (size_t n = 0; n < stream.size(); ++n) {
        // A heap block of exactly n bytes, so a read past it is caught.
        std::vector<uint8_t> cut(stream.begin(), stream.begin() + n);
        Tiled<CImage32> back(300, 200);
        // An empty body is passed as null with length 0 and counts as a valid empty image.
        const bool ok = ReadTiles<CImage32>(back, n ? cut.data() : nullptr, int64_t(n));
        EXPECT_EQ(n == 0 || n >= stream.size() - lastPadding, ok) << n;
    }
    // A count larger than the records present fails at the end of the body.
    std::vector<uint8_t> more = stream;
    // The grid has 3 x 2 tiles, so the count is 6 at most and adding 1 to its low byte cannot
    // carry.
    more[0] = uint8_t(more[0] + 1);
    Tiled<CImage32> back(300, 200);
    EXPECT_FALSE(ReadTiles<CImage32>(back, more.data(), int64_t(more.size())));
    // The records that do exist are decoded in spite of the failure.
    EXPECT_TRUE(SamePixels<CImage32>(image, back));
}

// Gathers three rules of storage: colour without alpha is dropped, a uniform tile of it counts as
// empty, and rows beyond the image are skipped without an error.
TEST(MdpBlocks, TransparentColourIsClearedAndRowsOutsideTheImageArePassedOver) {
    Tiled<CImage32> image(128, 128);
    image.SetPixel(3, 3, 0x00FFFFFFu);
    // Partly transparent colour must be kept in full; only an alpha of 0 clears it.
    image.SetPixel(4, 3, 0x80FFFFFFu);
    const std::vector<uint8_t> stream = TileStream<CImage32>(image, 1);
    Tiled<CImage32> back(128, 128);
    EXPECT_TRUE(ReadTiles<CImage32>(back, stream.data(), int64_t(stream.size())));
    EXPECT_EQ(0u, back.GetPixel(3, 3));
    EXPECT_EQ(0x80FFFFFFu, back.GetPixel(4, 3));

    // A uniform tile of transparent colour folds to the empty fill.
    Tiled<CImage32> clear(128, 128);
    clear.SetTileValue(0, 0, 0x00123456u);
    const std::vector<uint8_t> s2 = TileStream<CImage32>(clear, 0);
    Tiled<CImage32> back2(128, 128);
    EXPECT_TRUE(ReadTiles<CImage32>(back2, s2.data(), int64_t(s2.size())));
    EXPECT_FALSE(back2.IsTileAllocated(0, 0));
    EXPECT_EQ(0u, back2.GetTileFill(0, 0));

    // Rows: 100 pixels wide pads to 128; y = 5 and y = 1000 (outside).
    std::vector<uint8_t> rows;
    // Row 5 lies in the image of 10 rows and row 1000 far below it. The read has to step over the
    // second one and still succeed.
    for (uint32_t y : {5u, 1000u}) {
        for (int i = 0; i < 4; ++i) rows.push_back(uint8_t(y >> (8 * i)));
        // Values run from 1 to 128, but only the first 100 belong to the image; the others are
        // padding. Pixel 99 therefore has to be 100.
        for (int x = 0; x < 128; ++x) rows.push_back(uint8_t(x + 1));
    }
    Tiled<CImage8> eight(100, 10);
    EXPECT_TRUE(ReadRows<CImage8>(eight, rows.data(), int64_t(rows.size())));
    EXPECT_EQ(1, eight.GetPixel(0, 5));
    EXPECT_EQ(100, eight.GetPixel(99, 5));
    EXPECT_EQ(0, eight.GetPixel(0, 4));
    // 1-bit rows of 100 pixels are 16 bytes.
    std::vector<uint8_t> bits = {2, 0, 0, 0};
    // 0x05 sets bits 0 and 2. With the lowest bit first these are pixels 0 and 2, and pixel 1
    // stays 0.
    for (int i = 0; i < 16; ++i) bits.push_back(i == 0 ? 0x05 : 0);
    Tiled<CImage1> one(100, 10);
    EXPECT_TRUE(ReadRows<CImage1>(one, bits.data(), int64_t(bits.size())));
    EXPECT_EQ(1, one.GetPixel(0, 2));
    EXPECT_EQ(0, one.GetPixel(1, 2));
    EXPECT_EQ(1, one.GetPixel(2, 2));
    // One byte short of the 20-byte record, so the row must be refused.
    EXPECT_FALSE(ReadRows<CImage1>(one, bits.data(), int64_t(bits.size()) - 1));
}

// A document with one layer of each raster kind and a masked layer.
class MdpLayerBlocks : public ::testing::Test {
protected:
    // The layers are appended and set up directly to get one of each kind, a 16-bit layer and a
    // folder included. Different seeds give the images different contents, so a mix-up cannot pass
    // unseen.
    void SetUp() override {
        ASSERT_TRUE(doc.SetCanvasSize(200, 150));
        for (int kind :
             {kLayer1bpp, kLayer8bpp, kLayer16bpp, kLayer32bpp, kLayer64bpp, kLayerFolder}) {
            CMangaLayer* layer = doc.GetLayers()->Append(nullptr);
            ASSERT_NE(nullptr, layer);
            ASSERT_TRUE(layer->Init(kind, 200, 150, &doc));
        }
        FillImage<CImage1>(Layer(kLayer1bpp).GetImage1(), 1);
        FillImage<CImage8>(Layer(kLayer8bpp).GetImage8(), 2);
        FillImage<CImage16>(Layer(kLayer16bpp).GetImage16(), 3);
        FillImage<CImage32>(Layer(kLayer32bpp).GetImage32(), 4);
        FillImage<CImage64>(Layer(kLayer64bpp).GetImage64(), 5);
        // Only the 32-bit layer has a mask, which is why the mask tests ask for that kind.
        CMangaLayerMask* mask = Layer(kLayer32bpp).AddMask(200, 150, 0);
        ASSERT_NE(nullptr, mask);
        FillImage<CImage16>(mask->image, 6);
    }
    // Finds the first layer of the kind, and falls back to layer 0 when there is none.
    CMangaLayer& Layer(int kind) {
        for (int i = 0; i < doc.GetLayers()->GetCount(); ++i)
            if (doc.GetLayer(i)->GetKind() == kind) return *doc.GetLayer(i);
        return *doc.GetLayer(0);
    }

    CMangaEngine doc;
    CScratchDir dir;
};

// Writes the layers into one container and reads them into fresh documents. Names start with t for
// image tiles, r for image rows, m for mask tiles and x for masks asked for as rows, followed by
// the layer's index.
TEST_F(MdpLayerBlocks, EveryRasterKindAndTheMaskRoundTrip) {
    const std::wstring path = dir.Path(L"layers.bin");
    MDPSaveOptions options;
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(path));
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(WriteLayerImageBlock(writer, kMDPBinTiles, "t" + n, *doc.GetLayer(i), options));
        ASSERT_TRUE(WriteLayerImageBlock(writer, kMDPBinRows, "r" + n, *doc.GetLayer(i), options));
        // Success is expected for layers without a mask and for the folder too: having nothing to
        // write is not an error.
        ASSERT_TRUE(WriteLayerMaskBlock(writer, kMDPBinTiles, "m" + n, *doc.GetLayer(i), options));
        ASSERT_TRUE(WriteLayerMaskBlock(writer, kMDPBinRows, "x" + n, *doc.GetLayer(i), options));
    }
    ASSERT_TRUE(writer.Close());

    CPackReader reader;
    ASSERT_TRUE(reader.Open(path));
    TPackHeader header;
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        const CMangaLayer& source = *doc.GetLayer(i);
        const std::string n = std::to_string(i);
        EXPECT_FALSE(reader.FindChunk("x" + n, header)) << "masks are tile streams only";
        if (source.IsFolder()) {
            EXPECT_FALSE(reader.FindChunk("t" + n, header));
            continue;
        }
        for (const char* prefix : {"t", "r"}) {
            // A new document for each form, so the rows are not read into a layer that the tiles
            // have already filled.
            CMangaEngine other;
            ASSERT_TRUE(other.SetCanvasSize(200, 150));
            CMangaLayer* layer = other.GetLayers()->Append(nullptr);
            ASSERT_TRUE(layer->Init(source.GetKind(), 200, 150, &other));
            ASSERT_TRUE(ReadLayerImageBlock(reader, prefix + n,
                                            prefix[0] == 't' ? kMDPBinTiles : kMDPBinRows, *layer))
                << i << prefix;
            if (source.HasMask()) {
                // The reader fills an existing mask, so one of the right size has to be added
                // before the block is read.
                ASSERT_NE(nullptr, layer->AddMask(200, 150, 0));
                ASSERT_TRUE(ReadLayerMaskBlock(reader, "m" + n, kMDPBinTiles, *layer));
            }
            switch (source.GetKind()) {
                case kLayer1bpp:
                    EXPECT_TRUE(SamePixels<CImage1>(source.GetImage1(), layer->GetImage1()));
                    break;
                case kLayer8bpp:
                    EXPECT_TRUE(SamePixels<CImage8>(source.GetImage8(), layer->GetImage8()));
                    break;
                case kLayer16bpp:
                    EXPECT_TRUE(SamePixels<CImage16>(source.GetImage16(), layer->GetImage16()));
                    break;
                case kLayer32bpp:
                    EXPECT_TRUE(SamePixels<CImage32>(source.GetImage32(), layer->GetImage32()));
                    EXPECT_TRUE(
                        SamePixels<CImage16>(source.GetMask()->image, layer->GetMask()->image));
                    break;
                case kLayer64bpp:
                    EXPECT_TRUE(SamePixels<CImage64>(source.GetImage64(), layer->GetImage64()));
                    break;
            }
        }
    }
    CMangaEngine other;
    CMangaLayer* folder = other.GetLayers()->Append(nullptr);
    ASSERT_TRUE(folder->Init(kLayerFolder, 10, 10, &other));
    // Chunk t0 does exist, written from the 1-bit layer, so the refusal here comes from the target
    // being a folder.
    EXPECT_FALSE(ReadLayerImageBlock(reader, "t0", kMDPBinTiles, *folder));
    EXPECT_FALSE(ReadLayerMaskBlock(reader, "m0", kMDPBinTiles, *folder));
    EXPECT_FALSE(ReadImageBlock<CImage8>(reader, "missing", kMDPBinTiles, folder->GetImage8()));
}

// Shows which layers are passed over. Images must be wanted at all, and when only changed layers
// are asked for, the layer must be changed or new.
TEST_F(MdpLayerBlocks, OptionsPassOverLayersAsAsked) {
    CMangaLayer& layer = Layer(kLayer32bpp);
    struct TCase {
        const char* what;
        uint8_t writeImages, onlyChanged;
        bool changed, isNew, written;
    };
    const TCase cases[] = {
        {"no images", 0, 0, true, true, false},
        {"every layer", 1, 0, false, false, true},
        {"only changed, unchanged layer", 1, 1, false, false, false},
        {"only changed, changed layer", 1, 1, true, false, true},
        {"only changed, new layer", 1, 1, false, true, true},
    };
    for (const TCase& c : cases) {
        // Both flags are set in each case, so nothing carries over from the case before.
        layer.SetChanged(c.changed);
        layer.SetNew(c.isNew);
        MDPSaveOptions options;
        options.writeImages = c.writeImages;
        options.onlyChangedLayers = c.onlyChanged;
        const std::wstring path = dir.Path(L"options.bin");
        CPackWriter writer;
        ASSERT_TRUE(writer.Open(path));
        // Passing over a layer still returns true; what happened shows only in whether the chunk
        // can be found afterwards.
        EXPECT_TRUE(WriteLayerImageBlock(writer, kMDPBinTiles, "img", layer, options)) << c.what;
        EXPECT_TRUE(WriteLayerMaskBlock(writer, kMDPBinTiles, "mask", layer, options)) << c.what;
        ASSERT_TRUE(writer.Close());
        CPackReader reader;
        ASSERT_TRUE(reader.Open(path));
        TPackHeader header;
        EXPECT_EQ(c.written, reader.FindChunk("img", header)) << c.what;
        EXPECT_EQ(c.written, reader.FindChunk("mask", header)) << c.what;
    }
    // Pins the defaults, which other tests rely on when they pass untouched options: compressed,
    // with images, for each layer.
    const MDPSaveOptions defaults;
    EXPECT_EQ(1, defaults.compress);
    EXPECT_EQ(1, defaults.writeImages);
    EXPECT_EQ(0, defaults.onlyChangedLayers);
    EXPECT_EQ(0, defaults.resultCode);
    EXPECT_EQ(nullptr, defaults.writer);
}

// A write error has to reach the caller as false from the tile, row and mask paths alike.
TEST_F(MdpLayerBlocks, AFailedWriteFailsTheBlock) {
    CPackWriter writer;  // never opened
    MDPSaveOptions options;
    EXPECT_FALSE(WriteLayerImageBlock(writer, kMDPBinTiles, "img", Layer(kLayer8bpp), options));
    EXPECT_FALSE(WriteLayerImageBlock(writer, kMDPBinRows, "img", Layer(kLayer8bpp), options));
    EXPECT_FALSE(WriteLayerMaskBlock(writer, kMDPBinTiles, "m", Layer(kLayer32bpp), options));
    // A name the container refuses fails the block too.
    ASSERT_TRUE(writer.Open(dir.Path(L"long.bin")));
    // The writer is open this time and the same layer can be written, so the 64-character name is
    // what makes the block fail.
    EXPECT_FALSE(WriteLayerImageBlock(writer, kMDPBinTiles, std::string(64, 'n'), Layer(kLayer8bpp),
                                      options));
}

}  // namespace mdp_blocks_test
}  // namespace neet

namespace neet {
namespace mdp_blocks_test {

// One record of a tile stream: its cell and its bytes, padding included.
struct TRecordBytes {
    // Column first, then row, in the order of the record's fields.
    std::pair<int, int> cell;
    std::vector<uint8_t> bytes;
};

// Cuts a stream into its records so that their bytes can be put in another order or damaged one at
// a time. Like RecordCells it trusts the length fields and is meant for whole streams.
std::vector<TRecordBytes> SplitRecords(const std::vector<uint8_t>& s) {
    std::vector<TRecordBytes> out;
    size_t at = 8;
    // The size is tested before the count is used, as an empty image's stream ends after the
    // count.
    for (uint32_t i = 0; s.size() >= 8 && i < LoadLE32(s.data()); ++i) {
        const size_t end = at + 16 + ((LoadLE32(&s[at + 12]) + 3) & ~size_t(3));
        out.push_back({{int(LoadLE32(&s[at])), int(LoadLE32(&s[at + 4]))},
                       std::vector<uint8_t>(s.begin() + long(at), s.begin() + long(end))});
        at = end;
    }
    return out;
}

// Tiles over a grid 16 wide: every third a fill, the others opaque noise over a band of rows
// of its own height, so records differ in length and padding.
std::unique_ptr<Tiled<CImage32>> NoisyTiles(int tiles, uint32_t seed) {
    auto made = std::make_unique<Tiled<CImage32>>(128 * 16, 128 * ((tiles + 15) / 16));
    Tiled<CImage32>& image = *made;
    std::mt19937 rng(seed);
    for (int i = 0; i < tiles; ++i) {
        if (i % 3 == 0) {
            // Adding 1 gives each fill a value of its own, 0xFF000001 for tile 0, so swapped tiles
            // are noticed.
            image.SetTileValue(i % 16, i / 16, 0xFF000000u | uint32_t(i + 1));
            continue;
        }
        CImage32* tile = image.GetTile(i % 16, i / 16);
        EXPECT_TRUE(tile);
        if (!tile) continue;
        uint32_t* p = reinterpret_cast<uint32_t*>(tile->pixels);
        // Between 1 and 128 rows of noise, the rest one value. Noise hardly compresses, so the
        // length of the data grows with the band.
        const int band = 1 + int(rng() % 128);
        for (int k = 0; k < 128 * 128; ++k) p[k] = 0xFF000000u | (k < band * 128 ? rng() : 7u);
    }
    return made;
}

// Compares bytes, not just pixels: threads may share the work in any way, but the file must come
// out as if the records had been made one by one.
TEST(MdpBlocks, ThreadedWriterKeepsTheBytesOfItsRecordOrder) {
    struct TCase {
        int tiles, threads, compress;
        int workers;  // of the record order
    };
    // Workers come from tiles / 64, at least 1 and at most the thread count: 300 tiles give 4, but
    // 3 or 2 when there are only that many threads. The number of threads compressing does not
    // count otherwise.
    const TCase cases[] = {
        {15, 16, 1, 1},   // one unit short of the pool
        {16, 16, 1, 1},   // the pool, row-major
        {127, 16, 0, 1},  // one tile short of two workers
        {128, 16, 1, 2},  // exactly two workers
        {300, 16, 1, 4}, {300, 3, 0, 3}, {300, 2, 1, 2},
    };
    CThreadingGuard guard;
    for (const TCase& c : cases) {
        const std::unique_ptr<Tiled<CImage32>> made = NoisyTiles(c.tiles, uint32_t(c.tiles));
        const Tiled<CImage32>& image = *made;
        SetMultiThreaded(true);
        SetThreadCount(c.threads);
        const std::vector<uint8_t> threaded = TileStream<CImage32>(image, c.compress);
        const std::vector<uint8_t> sequential = TileStream<CImage32>(image, c.compress, true);
        // The sequential records (row-major), taken every workers-th from the k-th, k = 0...
        const std::vector<TRecordBytes> records = SplitRecords(sequential);
        ASSERT_EQ(size_t(c.tiles), records.size()) << c.tiles;
        // The count and tile size are the same in either order, so the first 8 bytes are taken
        // over as they are.
        std::vector<uint8_t> expected(sequential.begin(), sequential.begin() + 8);
        // With 128 tiles and 2 workers this lines up records 0, 2 up to 126, then 1, 3 up to 127.
        for (int k = 0; k < c.workers; ++k)
            for (size_t i = size_t(k); i < records.size(); i += size_t(c.workers))
                expected.insert(expected.end(), records[i].bytes.begin(), records[i].bytes.end());
        EXPECT_EQ(expected, threaded) << c.tiles << " tiles, " << c.threads << " threads";
    }
}

// Spoils records by number and checks tile by tile which were decoded, with and without threads.
// Both ways have to give the same tiles and the same result.
TEST(MdpBlocks, ThreadedReaderDecodesEveryWholeRecordAndNoDamagedOne) {
    const std::unique_ptr<Tiled<CImage32>> made = NoisyTiles(64, 3);
    const Tiled<CImage32>& source = *made;
    // The sequential writer puts records in row-major order, so record i is tile i of the grid.
    const std::vector<uint8_t> stream = TileStream<CImage32>(source, 1, true);
    const std::vector<TRecordBytes> records = SplitRecords(stream);
    ASSERT_EQ(64u, records.size());
    std::vector<size_t> offsets;  // of each record in the stream
    for (size_t i = 0, at = 8; i < records.size(); at += records[i].bytes.size(), ++i)
        offsets.push_back(at);

    struct TCase {
        const char* what;
        int damaged;      // record whose data is broken, or -1
        int outside;      // record moved outside the grid, or -1
        int cut;          // record the stream is cut inside, or -1
        bool expectRead;  // the reader's result
    };
    const TCase cases[] = {
        {"whole", -1, -1, -1, true},
        {"damaged data", 21, -1, -1, false},
        {"a record outside the grid", -1, 40, -1, false},
        {"cut inside a record", -1, -1, 50, false},
        {"cut inside the last record", -1, -1, 63, false},
        {"all three", 5, 6, 60, false},
    };
    const uint32_t kept = 0xFF0000AAu;  // the target's fill before reading
    CThreadingGuard guard;
    for (const TCase& c : cases) {
        std::vector<uint8_t> s = stream;
        // Skips the 16 bytes of fields and the first two bytes of data, so the record stays
        // well-formed and only its unpacking fails.
        if (c.damaged >= 0)
            for (size_t i = 2; i < 14; ++i) s[offsets[size_t(c.damaged)] + 16 + i] ^= 0x5A;
        // Record 40 is column 8 of row 2. Column 16 of that row would work out as index 48, a real
        // tile in the next row, so checking the index alone would miss it.
        if (c.outside >= 0) s[offsets[size_t(c.outside)]] = 16;  // the grid is 16 wide
        // Leaves the fields and 4 bytes of data, so the length field points past the end of the
        // stream.
        if (c.cut >= 0) s.resize(offsets[size_t(c.cut)] + 20);
        for (bool threaded : {true, false}) {
            SetMultiThreaded(threaded);
            SetThreadCount(16);
            Tiled<CImage32> back(source.width, source.height);
            // Filling the target beforehand makes an untouched tile recognisable: it must still
            // have this fill and no pixels.
            for (int r = 0; r < back.rows; ++r)
                for (int col = 0; col < back.columns; ++col) back.SetTileValue(col, r, kept);
            EXPECT_EQ(c.expectRead, ReadTiles<CImage32>(back, s.data(), int64_t(s.size())))
                << c.what << (threaded ? " threaded" : " serial");
            for (size_t i = 0; i < records.size(); ++i) {
                const int col = records[i].cell.first, row = records[i].cell.second;
                const int index = col + row * back.columns;
                // A cut loses its own record and those after it, while damage or a wrong column
                // costs one record. With all three, 5, 6 and 60 to 63 are missing.
                const bool decoded =
                    int(i) != c.damaged && int(i) != c.outside && (c.cut < 0 || int(i) < c.cut);
                const CImage32* got = back.tiles[index];
                const CImage32* want = source.tiles[index];
                SCOPED_TRACE(std::string(c.what) + (threaded ? " threaded" : " serial") +
                             " record " + std::to_string(i));
                if (!decoded) {
                    EXPECT_FALSE(got);
                    EXPECT_EQ(kept, back.fills[index]);
                } else if (want) {
                    ASSERT_TRUE(got);
                    EXPECT_EQ(0, std::memcmp(want->pixels, got->pixels,
                                             size_t(MDPRawTileBytes<CImage32>())));
                } else {
                    // The source tile is a fill, so the decoded one must be a fill as well, with
                    // the same value.
                    EXPECT_FALSE(got);
                    EXPECT_EQ(source.fills[index], back.fills[index]);
                }
            }
        }
    }
}

// Two records for one tile must not race. The result has to be what reading them one after the
// other gives, whichever thread unpacks first.
TEST(MdpBlocks, RecordsNamingOneTileTwiceDecodeInStreamOrder) {
    auto uniform = [](uint8_t v) { return Deflated(std::vector<uint8_t>(128 * 128, v)); };
    const std::vector<uint8_t> broken = {1, 2, 3, 4};
    struct TCase {
        const char* what;
        std::vector<uint8_t> again;  // the second record of tile 3
        bool expectRead;
        uint8_t expected;  // tile 3's value after reading
    };
    const TCase cases[] = {
        {"a later good record wins", uniform(200), true, 200},
        {"a later damaged record leaves the earlier", broken, false, 103},
    };
    CThreadingGuard guard;
    SetMultiThreaded(true);
    SetThreadCount(16);
    for (const TCase& c : cases) {
        // Forty records, so several workers would share them, with tile 3 named at 3 and 30.
        std::vector<std::vector<uint32_t>> fields;
        std::vector<std::vector<uint8_t>> data;
        for (uint32_t i = 0; i < 40; ++i) {
            // Record 30 names cell 3 again, so cell 30 gets no record of its own.
            const uint32_t cell = i == 30 ? 3 : i;
            // Record i holds the value 100 + i. Tile 3 is first set to 103, which is what must
            // remain if the second record is damaged.
            data.push_back(i == 30 ? c.again : uniform(uint8_t(100 + i)));
            fields.push_back({cell % 16, cell / 16, 0, uint32_t(data.back().size())});
        }
        const std::vector<uint8_t> s = Stream(40, 128, fields, data);
        Tiled<CImage8> image(128 * 16, 128 * 3);
        EXPECT_EQ(c.expectRead, ReadTiles<CImage8>(image, s.data(), int64_t(s.size()))) << c.what;
        EXPECT_EQ(c.expected, image.GetTileFill(3, 0)) << c.what;
        // The last record, at column 7 of row 2, shows that reading goes on after the repeated
        // tile, even when that one is damaged.
        EXPECT_EQ(uint8_t(139), image.GetTileFill(39 % 16, 39 / 16)) << c.what;
    }
}

// The raw side x side piece at cell (col, row) as a writer of another tile size stored it: rows
// of whole bytes, lowest bit first at 1 bit, pixels beyond the image 0.
template <class T>
std::vector<uint8_t> RawPiece(const Tiled<T>& image, int side, int col, int row) {
    using Pixel = typename Tiled<T>::Pixel;
    constexpr int bits = Tiled<T>::kBitsPerPixel;
    // Rounded up to whole bytes per row: a side of 24 takes 3 bytes at 1 bit and 96 bytes at 32
    // bits.
    const size_t rowBytes = size_t(side * bits + 7) / 8;
    std::vector<uint8_t> raw(rowBytes * size_t(side), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Pixel v = image.GetPixel(col * side + x, row * side + y);
            uint8_t* p = &raw[size_t(y) * rowBytes];
            if constexpr (bits == 1) {
                // Pixel 10 becomes bit 2 of byte 1.
                if (v) p[x / 8] |= uint8_t(1u << (x & 7));
            } else {
                std::memcpy(p + size_t(x) * sizeof(Pixel), &v, sizeof(Pixel));
            }
        }
    return raw;
}

std::vector<uint8_t> BlockCompressed(const std::vector<uint8_t>& raw) {
    // The buffer gets the size fastlz_bound gives for the worst case, then shrinks to the length
    // returned.
    std::vector<uint8_t> out(size_t(fastlz_bound(int(raw.size()))));
    out.resize(size_t(fastlz_compress(raw.data(), int(raw.size()), out.data())));
    return out;
}

// The tile stream of the image at tile size side: every piece holding a non-zero pixel, then
// pieces wholly beyond the image (one just past it, one whose position overflows 32 bits).
template <class T>
std::vector<uint8_t> PieceStream(const Tiled<T>& image, int side, int compress) {
    std::vector<std::vector<uint32_t>> fields;
    std::vector<std::vector<uint8_t>> data;
    // Rounded up so that pieces across the edge are included: at side 64 an image of 300 x 260
    // takes 5 x 5 pieces.
    const int cols = (image.width + side - 1) / side, rows = (image.height + side - 1) / side;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            const std::vector<uint8_t> raw = RawPiece<T>(image, side, col, row);
            // Blank pieces get no record, so the reader has to leave those areas at 0 by itself.
            if (std::all_of(raw.begin(), raw.end(), [](uint8_t b) { return b == 0; })) continue;
            data.push_back(compress ? Deflated(raw) : BlockCompressed(raw));
            fields.push_back({uint32_t(col), uint32_t(row), compress ? kMDPTileZlib : kMDPTileBlock,
                              uint32_t(data.back().size())});
        }
    // All bits set, so if any part of these outer pieces reached the image, the pixels would
    // differ.
    const std::vector<uint8_t> full(RawPiece<T>(image, side, 0, 0).size(), 0xFF);
    // Column cols starts at or past the right edge. Column 0xFFFFFFFF times a side of 64 wraps to
    // -64 in 32 bits, which a check made after multiplying might take for a place near the image.
    for (uint32_t col : {uint32_t(cols), 0xFFFFFFFFu}) {
        data.push_back(Deflated(full));
        fields.push_back({col, 0, kMDPTileZlib, uint32_t(data.back().size())});
    }
    return Stream(uint32_t(fields.size()), uint32_t(side), fields, data);
}

// The reader also takes tiles of other sides and puts them together into its own 128-pixel tiles,
// several pieces to a tile or several tiles to a piece.
TYPED_TEST(MdpBlocksDepth, StreamsOfOtherTileSizesReadIntoPieces) {
    using T = TypeParam;
    Tiled<T> image(300, 260);
    FillImage<T>(image, 31);
    // The expected form of the result: the same pixels after Optimize, which turns tiles of one
    // value into fills.
    Tiled<T> folded(300, 260);
    folded.CopyFrom(image);
    folded.Optimize();
    // 24 puts 1-bit pieces off byte boundaries; 1024 is the largest side read.
    for (int side : {64, 24, 256, 1024}) {
        for (int compress : {1, 0}) {
            // The two pieces beyond the image are part of this stream, so the successful read also
            // shows that they are passed over without being counted as damage.
            const std::vector<uint8_t> stream = PieceStream<T>(image, side, compress);
            Tiled<T> back(300, 260);
            EXPECT_TRUE(ReadTiles<T>(back, stream.data(), int64_t(stream.size())))
                << side << " compress " << compress;
            EXPECT_TRUE(SamePixels<T>(image, back)) << side << " compress " << compress;
            // Folded at the end: uniform tiles are fill values, as a 128 stream leaves them
            // (tiles across the image's edge hold 0 beyond it, so only the inner ones).
            for (int row = 0; row < back.height / 128; ++row)
                for (int col = 0; col < back.width / 128; ++col) {
                    // A tile put together from pieces is known to be uniform only once its last
                    // piece is in, so this checks that the folding is done at the end.
                    EXPECT_EQ(folded.IsTileAllocated(col, row), back.IsTileAllocated(col, row))
                        << side << " cell " << col << "," << row;
                    EXPECT_EQ(folded.GetTileFill(col, row), back.GetTileFill(col, row))
                        << side << " cell " << col << "," << row;
                }
        }
    }
}

// The same promises as for 128-pixel tiles, for the path that reads pieces: refuse bad sides, keep
// pixels under damaged pieces, and stop at the end of the body.
TEST(MdpBlocks, OtherTileSizesRefuseDamageAndReadNothingPastTheBody) {
    Tiled<CImage8> image(130, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 130; ++x) image.SetPixel(x, y, uint8_t(1 + (x * 7 + y * 3) % 250));
    const std::vector<uint8_t> stream = PieceStream<CImage8>(image, 64, 1);
    const std::vector<TRecordBytes> records = SplitRecords(stream);
    ASSERT_EQ(8u, records.size());  // six pieces and the two beyond the image

    // Sides outside 1..1024 are taken for damage; nothing is read.
    for (uint32_t side : {0u, 1025u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> s = stream;
        // The side is the second field of the stream header, bytes 4 to 7, lowest byte first.
        for (int i = 0; i < 4; ++i) s[4 + size_t(i)] = uint8_t(side >> (8 * i));
        Tiled<CImage8> back(130, 70);
        EXPECT_FALSE(ReadTiles<CImage8>(back, s.data(), int64_t(s.size()))) << side;
        EXPECT_FALSE(back.HasContent()) << side;
    }

    // A damaged piece and an unknown method fail the read and change none of their pixels; the
    // other pieces are read.
    std::vector<uint8_t> s = stream;
    const size_t second = 8 + records[0].bytes.size();
    const size_t third = second + records[1].bytes.size();
    for (size_t i = 2; i < 12; ++i) s[second + 16 + i] ^= 0xA5;
    // Offset 8 of a record is its method, and 1 is a method the reader does not know. The data
    // behind it is intact, so the method alone is the reason to refuse.
    s[third + 8] = 1;
    Tiled<CImage8> back(130, 70);
    // A fill of 77 stands for the old content, so pixels under a refused piece can be told from
    // ones set to 0.
    for (int row = 0; row < back.rows; ++row)
        for (int col = 0; col < back.columns; ++col) back.SetTileValue(col, row, 77);
    EXPECT_FALSE(ReadTiles<CImage8>(back, s.data(), int64_t(s.size())));
    const int damaged[2][2] = {{records[1].cell.first, records[1].cell.second},
                               {records[2].cell.first, records[2].cell.second}};
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 130; ++x) {
            bool kept = false;
            // The damaged cells count in pieces of 64 pixels, not in tiles. They are columns 1 and
            // 2 of the first row, so tile 0 ends up part new and part old.
            for (const auto& cell : damaged)
                if (x / 64 == cell[0] && y / 64 == cell[1]) kept = true;
            ASSERT_EQ(kept ? 77 : image.GetPixel(x, y), back.GetPixel(x, y)) << x << "," << y;
        }

    // Cut at every length, in a heap block of exactly that size: the read fails unless only the
    // last padding is missing, and what it read is right.
    const size_t lastPadding = (4 - LoadLE32(&records.back().bytes[12]) % 4) % 4;
    // Starts at 8, where the stream header is complete and the cuts begin to fall into the
    // records.
    for (size_t n = 8; n < stream.size(); ++n) {
        std::vector<uint8_t> cut(stream.begin(), stream.begin() + n);
        Tiled<CImage8> part(130, 70);
        // The last two records lie beyond the image, yet a cut inside them still has to fail, even
        // though the visible pixels are all there by then.
        EXPECT_EQ(n >= stream.size() - lastPadding,
                  ReadTiles<CImage8>(part, cut.data(), int64_t(n)))
            << n;
        // Samples a grid of pixels, as comparing the whole image at each length would take much
        // longer.
        for (int y = 0; y < 70; y += 13)
            for (int x = 0; x < 130; x += 11) {
                const uint8_t got = part.GetPixel(x, y);
                // A pixel is either untouched or right; bytes from a piece cut short must not
                // reach the image.
                ASSERT_TRUE(got == 0 || got == image.GetPixel(x, y)) << n << " " << x << "," << y;
            }
    }
}

}  // namespace mdp_blocks_test
}  // namespace neet
