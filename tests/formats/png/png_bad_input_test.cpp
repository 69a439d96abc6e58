// Hostile PNG bytes: cut, flipped, lying about their sizes, or inflating far past their picture.
// Each is refused or read whole, never crashes, and never grows the heap past what its bytes can
// fill.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "formats/png/png_codec.h"
#include "image/plain/image.h"
#include "tests/formats/png/alloc_watch.h"
#include "tests/formats/png/png_test_util.h"

namespace png_bad_input_test {

using namespace png_test;
using neet::CImage32;
using neet::ECodecStatus;
using neet::TDecodedPicture;

// zlib's inflate state and window, and the reader's bookkeeping, whatever the picture.
constexpr int64_t kFixedSlack = 96 * 1024;

// Ends in a slash, so that relative names can be appended directly.
const std::string kDataDir = std::string(BRELVANE_TESTDATA_DIR) + "/";

// Reads through the codec and reports the peak growth of the heap in grown, which stays 0 where
// the hooks are unavailable. The peak is taken before the result is moved to the caller, so it
// covers the read alone.
ECodecStatus ReadWatched(const TBytes& bytes, TDecodedPicture* picture, int64_t* grown) {
    AllocWatchStart();
    ECodecStatus status;
    {
        // The read fills a fresh picture: if it replaced frames already held by the caller,
        // freeing them during the watch would lower the count and hide growth.
        TDecodedPicture local;
        status = neet::MakePngCodec().read(bytes.data(), bytes.size(), &local);
        *grown = AllocWatchStop();
        *picture = std::move(local);
    }
    return status;
}

// The heap may grow by the pictures delivered and, beyond them, by no more than 1032 times the
// bytes present.
void ExpectBounded(const TBytes& bytes, const TDecodedPicture& picture, int64_t grown) {
    // Without the hooks grown is 0 and a comparison would prove nothing.
    if (!AllocWatchAvailable()) return;
    int64_t delivered = 0;
    for (const neet::TDecodedFrame& f : picture.frames)
        delivered += int64_t(f.image->Width()) * f.image->Height() * 4 + 64;
    // The canvas the frames were composed on, and the frame decoded last.
    const int64_t working =
        picture.frames.empty() ? 0 : 3 * delivered / int64_t(picture.frames.size());
    // A refused read has delivered and working at 0, which leaves the bytes and the slack: for 60
    // bytes 61920 + 98304. Three frames of 16 x 12 add 3 * 832 = 2496 as delivered and the same
    // again as working room, three times one average frame.
    EXPECT_LE(grown, delivered + working + 1032 * int64_t(bytes.size()) + kFixedSlack);
}

// Three frames, the last two being rectangles that contain the pixel changed just before. The
// writer's results are not checked here; the tests read the file whole first and would stop there.
TBytes SmallAnimation() {
    CImage32 image;
    MakePainting(image, 16, 12, 31);
    TBytes file;
    neet::CAPNGWriter writer;
    writer.OpenMemory(&file, 10, 0);
    writer.WriteImage(image, 1);
    image.RowPtr(3)[4] = 0xFF00FF00u;
    writer.WriteFrame(image, neet::TRect(2, 2, 5, 4), 1);
    image.RowPtr(9)[9] = 0x7F0000FFu;
    writer.WriteFrame(image, neet::TRect(8, 8, 3, 2), 1);
    writer.Finish();
    return file;
}

struct TFixture {
    const char* name;
    TBytes bytes;
};

// The tests below read a fixture once for each length or several times for each byte, so their
// time grows with the square of its size: a new fixture has to be small.
std::vector<TFixture> Fixtures() {
    return {
        {"ours", SmallAnimation()},
        {"palette", ReadFileBytes(kDataDir + "png/pngsuite/png/basn3p04.png")},
        {"interlaced", ReadFileBytes(kDataDir + "png/pngsuite/png/basi6a16.png")},
        {"grey", ReadFileBytes(kDataDir + "png/pngsuite/png/basi0g02.png")},
        {"regions", ReadFileBytes(kDataDir + "apng/pillow/dispose_op_previous_region.png")},
    };
}

// The offset of IEND's length field, where the chunk begins, or the file's size if there is none.
// It adds up chunk sizes from behind the 8-byte signature.
size_t IendOffset(const TBytes& file) {
    size_t pos = 8;
    for (const TChunk& c : ListChunks(file)) {
        if (c.type == "IEND") return pos;
        pos += 12 + c.length;
    }
    return file.size();
}

// The heap watch the bounds below rest on sees what is allocated (in sanitized builds).
TEST(PngBadInput, TheHeapWatchSeesAnAllocation) {
    if (!AllocWatchAvailable()) GTEST_SKIP() << "needs the address sanitizer's hooks";
    AllocWatchStart();
    std::vector<uint8_t>* block = new std::vector<uint8_t>(1 << 20);
    // Stopped before the delete, so the block is still live at the peak; its 1 MiB of elements
    // must show in full.
    const int64_t grown = AllocWatchStop();
    delete block;
    EXPECT_GE(grown, int64_t(1) << 20);
}

TEST(PngBadInput, EveryTruncationIsRefusedUntilOnlyIendIsMissing) {
    for (const TFixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        ASSERT_GT(f.bytes.size(), 100u);
        const size_t iend = IendOffset(f.bytes);
        TDecodedPicture whole;
        int64_t grown = 0;
        ASSERT_EQ(ReadWatched(f.bytes, &whole, &grown), ECodecStatus::kOk);
        // n = 0 passes an empty vector, whose data() may be null. The full length is left out,
        // having been read above.
        for (size_t n = 0; n < f.bytes.size(); ++n) {
            const TBytes cut(f.bytes.begin(), f.bytes.begin() + long(n));
            TDecodedPicture picture;
            const ECodecStatus status = ReadWatched(cut, &picture, &grown);
            ExpectBounded(cut, picture, grown);
            // This holds for a cut exactly between two frames of an animation as well: the
            // complete frames before it are not delivered.
            if (n < iend) {
                ASSERT_NE(status, ECodecStatus::kOk) << n;
                ASSERT_TRUE(picture.frames.empty()) << n;
            } else {
                // From here on only some or all of IEND's 12 bytes are gone, and the picture must
                // come back with all its frames.
                ASSERT_EQ(status, ECodecStatus::kOk) << n;
                ASSERT_EQ(picture.frames.size(), whole.frames.size()) << n;
            }
        }
    }
}

// Rewrites every chunk's CRC, so that flipped bits reach the parts behind the CRC check.
void FixCrcs(TBytes& file) {
    size_t pos = 8;
    while (pos + 12 <= file.size()) {
        const uint32_t length = BE32(&file[pos]);
        // The loop condition makes sure that the subtraction cannot wrap. A flipped length that
        // reaches past the end stops the walk, and the chunks from there on keep the CRCs they
        // had.
        if (length > file.size() - pos - 12) break;
        // The CRC covers the type and the data but not the length, hence the start at pos + 4 and
        // the 4 bytes more. It is stored big-endian behind the data.
        const uint32_t crc = crc32(0, &file[pos + 4], uInt(length + 4));
        for (int i = 0; i < 4; ++i) file[pos + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
        pos += 12 + length;
    }
}

TEST(PngBadInput, FlippedBitsAreRefusedOrReadWithinBounds) {
    for (const TFixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        TDecodedPicture whole;
        ASSERT_EQ(neet::MakePngCodec().read(f.bytes.data(), f.bytes.size(), &whole),
                  ECodecStatus::kOk);
        for (size_t i = 0; i < f.bytes.size(); ++i) {
            // The lowest bit, the highest, and two bits at once. With and without mended CRCs that
            // makes six reads for each byte of a fixture.
            for (const uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0x24)}) {
                for (const bool fixCrc : {false, true}) {
                    TBytes flipped = f.bytes;
                    flipped[i] ^= mask;
                    if (fixCrc) FixCrcs(flipped);
                    TDecodedPicture picture;
                    int64_t grown = 0;
                    const ECodecStatus status = ReadWatched(flipped, &picture, &grown);
                    ExpectBounded(flipped, picture, grown);
                    if (status != ECodecStatus::kOk) {
                        // i is the offset of the flipped byte; the trace gives only the fixture's
                        // name.
                        ASSERT_TRUE(picture.frames.empty()) << i;
                        continue;
                    }
                    ASSERT_FALSE(picture.frames.empty());
                    // Unless the CRCs were mended, damage never shows: at most a damaged
                    // ancillary chunk is dropped (an acTL: the default image alone is read).
                    if (!fixCrc) {
                        // With the old CRCs in place, each frame delivered must be the undamaged
                        // one at the same index; fewer frames are allowed, different pixels are
                        // not.
                        ASSERT_LE(picture.frames.size(), whole.frames.size()) << i;
                        for (size_t k = 0; k < picture.frames.size(); ++k)
                            ASSERT_EQ(Pixels(*picture.frames[k].image),
                                      Pixels(*whole.frames[k].image))
                                << i;
                    }
                    // With mended CRCs the pixels and even the size may differ from the original,
                    // but the frames must still agree among themselves on one size.
                    for (const neet::TDecodedFrame& frame : picture.frames) {
                        ASSERT_EQ(frame.image->Width(), picture.frames[0].image->Width());
                        ASSERT_EQ(frame.image->Height(), picture.frames[0].image->Height());
                    }
                }
            }
        }
    }
}

// Unfiltered or deliberately misfiltered rows: the filter byte, then width * bytesPerPixel bytes
// of the value y * 7, so row 2 is filled with 14. The filter is written as given, so it may be one
// that does not exist.
TBytes RawRows(int width, int height, int bytesPerPixel, uint8_t filter) {
    TBytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(filter);
        raw.insert(raw.end(), size_t(width) * bytesPerPixel, uint8_t(y * 7));
    }
    return raw;
}

TEST(PngBadInput, SizesAndRectanglesAreCheckedBeforeAnythingIsAllocated) {
    // Enough for one pixel: a filter byte and 4 bytes of zero.
    const TBytes tinyIdat = Zlib(RawRows(1, 1, 4, 0));
    // Sizes are judged before the data. 4096 x 4096 needs 4096 * 16385 = 67112960 raw bytes, which
    // at 1032 to 1 takes some 65000 bytes of stream, so the few present make it kTooLarge. The 1 x
    // 2 picture needs 10 raw bytes and gets 5: small enough to try, it is found kCorrupt on
    // decoding. The last case shows that the same small IDAT is accepted when its header fits.
    struct TCase {
        const char* name;
        TBytes file;
        ECodecStatus status;
    } cases[] = {
        {"100000 x 100000",
         BuildPNG({{"IHDR", Ihdr(100000, 100000, 8, 6)}, {"IDAT", tinyIdat}, {"IEND", {}}}),
         ECodecStatus::kTooLarge},
        {"past the document limit",
         BuildPNG({{"IHDR", Ihdr(40000, 1, 1, 0)}, {"IDAT", tinyIdat}, {"IEND", {}}}),
         ECodecStatus::kTooLarge},
        {"4096 x 4096 from 60 bytes",
         BuildPNG({{"IHDR", Ihdr(4096, 4096, 8, 6)}, {"IDAT", tinyIdat}, {"IEND", {}}}),
         ECodecStatus::kTooLarge},
        {"0 wide", BuildPNG({{"IHDR", Ihdr(0, 5, 8, 6)}, {"IDAT", tinyIdat}, {"IEND", {}}}),
         ECodecStatus::kCorrupt},
        {"2^31 high",
         BuildPNG({{"IHDR", Ihdr(1, 0x80000000u, 8, 6)}, {"IDAT", tinyIdat}, {"IEND", {}}}),
         ECodecStatus::kTooLarge},
        {"rows short of the picture",
         BuildPNG({{"IHDR", Ihdr(1, 2, 8, 6)}, {"IDAT", tinyIdat}, {"IEND", {}}}),
         ECodecStatus::kCorrupt},
        {"bad filter type",
         BuildPNG({{"IHDR", Ihdr(1, 1, 8, 6)}, {"IDAT", Zlib(RawRows(1, 1, 4, 5))}, {"IEND", {}}}),
         ECodecStatus::kCorrupt},
        {"palette without PLTE",
         BuildPNG({{"IHDR", Ihdr(1, 1, 8, 3)}, {"IDAT", Zlib(RawRows(1, 1, 1, 0))}, {"IEND", {}}}),
         ECodecStatus::kCorrupt},
        {"no IDAT", BuildPNG({{"IHDR", Ihdr(1, 1, 8, 6)}, {"IEND", {}}}), ECodecStatus::kCorrupt},
        {"IHDR not first",
         BuildPNG({{"tEXt", {'a', 0, 'b'}},
                   {"IHDR", Ihdr(1, 1, 8, 6)},
                   {"IDAT", tinyIdat},
                   {"IEND", {}}}),
         ECodecStatus::kCorrupt},
        {"bad zlib",
         BuildPNG(
             {{"IHDR", Ihdr(1, 1, 8, 6)}, {"IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0, 1}}, {"IEND", {}}}),
         ECodecStatus::kCorrupt},
        {"ok", BuildPNG({{"IHDR", Ihdr(1, 1, 8, 6)}, {"IDAT", tinyIdat}, {"IEND", {}}}),
         ECodecStatus::kOk},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDecodedPicture picture;
        int64_t grown = 0;
        EXPECT_EQ(ReadWatched(c.file, &picture, &grown), c.status);
        ExpectBounded(c.file, picture, grown);
        // Frames are delivered exactly when the status is kOk.
        EXPECT_EQ(picture.frames.empty(), c.status != ECodecStatus::kOk);
    }
}

TBytes Be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// The 26 bytes of an fcTL: five big-endian numbers, then a delay of 1/10 s, dispose none and blend
// source. Nothing is checked, so that impossible rectangles can be written.
TBytes Fctl(uint32_t sequence, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
    TBytes b;
    for (uint32_t v : {sequence, w, h, x, y}) {
        const TBytes p = Be32(v);
        b.insert(b.end(), p.begin(), p.end());
    }
    b.insert(b.end(), {0, 1, 0, 10, 0, 0});
    return b;
}

// The sequence number goes before the stream and counts towards the chunk's length.
TBytes Fdat(uint32_t sequence, const TBytes& stream) {
    TBytes b = Be32(sequence);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

TEST(PngBadInput, FrameRectanglesAndChunkLengthsAreChecked) {
    const TBytes idat = Zlib(RawRows(4, 4, 4, 0));
    const TBytes two = {0, 0, 0, 2, 0, 0, 0, 0};
    // The first frame's fcTL takes number 0, so the fcTL passed in must carry 1 and the data
    // behind it 2; another number would be refused for the sequence and not for its rectangle. The
    // data is that of a 2 x 2 frame whatever the fcTL claims.
    auto animation = [&](const TBytes& fctl) {
        return BuildPNG({{"IHDR", Ihdr(4, 4, 8, 6)},
                         {"acTL", two},
                         {"fcTL", Fctl(0, 4, 4, 0, 0)},
                         {"IDAT", idat},
                         {"fcTL", fctl},
                         {"fdAT", Fdat(2, Zlib(RawRows(2, 2, 4, 0)))},
                         {"IEND", {}}});
    };
    // The canvas is 4 x 4: an offset of 2 with width 2 just fits, 3 + 2 = 5 does not. For
    // 0xFFFFFFFF the sum with 2 is 1 in 32 bits, which would pass a check made on the wrapped sum.
    struct TCase {
        const char* name;
        TBytes file;
        ECodecStatus status;
    } cases[] = {
        {"inside", animation(Fctl(1, 2, 2, 2, 2)), ECodecStatus::kOk},
        {"past the right edge", animation(Fctl(1, 2, 2, 3, 0)), ECodecStatus::kCorrupt},
        {"past the bottom", animation(Fctl(1, 2, 2, 0, 3)), ECodecStatus::kCorrupt},
        {"offset wraps", animation(Fctl(1, 2, 2, 0xFFFFFFFFu, 0)), ECodecStatus::kCorrupt},
        {"huge frame", animation(Fctl(1, 0x7FFFFFFFu, 2, 0, 0)), ECodecStatus::kCorrupt},
        {"empty frame", animation(Fctl(1, 0, 2, 0, 0)), ECodecStatus::kCorrupt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDecodedPicture picture;
        int64_t grown = 0;
        EXPECT_EQ(ReadWatched(c.file, &picture, &grown), c.status);
        ExpectBounded(c.file, picture, grown);
        if (c.status == ECodecStatus::kOk) EXPECT_EQ(picture.frames.size(), 2u);
    }
    // A chunk length past the end of the bytes is damage, not an allocation to try.
    TBytes lying = animation(Fctl(1, 2, 2, 2, 2));
    // Counts back from the end: IEND takes 12 bytes, and the fdAT 12 plus its 4-byte number and
    // its stream. The result is the offset of the fdAT's length field.
    const size_t fdat = lying.size() - 12 - (12 + 4 + Zlib(RawRows(2, 2, 4, 0)).size());
    // The largest length PNG allows, one that wraps in 32 bits once the chunk's offset is added,
    // and a modest one that is still longer than this file of a few hundred bytes.
    for (const uint32_t length : {0x7FFFFFFFu, 0xFFFFFFF0u, 4000u}) {
        TBytes bytes = lying;
        const TBytes l = Be32(length);
        std::copy(l.begin(), l.end(), bytes.begin() + long(fdat));
        TDecodedPicture picture;
        int64_t grown = 0;
        EXPECT_EQ(ReadWatched(bytes, &picture, &grown), ECodecStatus::kCorrupt) << length;
        ExpectBounded(bytes, picture, grown);
    }
}

// A 1 x 1 picture whose IDAT inflates to 100 MB: refused at the first byte past its row.
TEST(PngBadInput, AZlibBombIsRefusedWithoutInflatingIt) {
    z_stream zs = {};
    ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
    // 100 MiB of zeros deflate to roughly a thousandth, about 100 KiB, so this leaves ample room.
    TBytes stream(200 * 1024);
    const TBytes zeros(1 << 20, 0);
    zs.next_out = stream.data();
    zs.avail_out = uInt(stream.size());
    // The same 1 MiB block is fed 100 times, so the test itself never holds the inflated data. The
    // last call finishes the stream, and its Z_STREAM_END proves that the output fitted.
    for (int i = 0; i < 100; ++i) {
        zs.next_in = const_cast<uint8_t*>(zeros.data());
        zs.avail_in = uInt(zeros.size());
        ASSERT_EQ(deflate(&zs, i == 99 ? Z_FINISH : Z_NO_FLUSH), i == 99 ? Z_STREAM_END : Z_OK);
    }
    stream.resize(zs.total_out);
    deflateEnd(&zs);
    // The bomb sits once in a still's IDAT and once in the fdAT of a second frame; in that case
    // the good first frame must not be delivered either.
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        TBytes file;
        if (animated) {
            file = BuildPNG({{"IHDR", Ihdr(1, 1, 8, 6)},
                             {"acTL", {0, 0, 0, 2, 0, 0, 0, 0}},
                             {"fcTL", Fctl(0, 1, 1, 0, 0)},
                             {"IDAT", Zlib(RawRows(1, 1, 4, 0))},
                             {"fcTL", Fctl(1, 1, 1, 0, 0)},
                             {"fdAT", Fdat(2, stream)},
                             {"IEND", {}}});
        } else {
            file = BuildPNG({{"IHDR", Ihdr(1, 1, 8, 6)}, {"IDAT", stream}, {"IEND", {}}});
        }
        TDecodedPicture picture;
        int64_t grown = 0;
        EXPECT_EQ(ReadWatched(file, &picture, &grown), ECodecStatus::kCorrupt);
        EXPECT_TRUE(picture.frames.empty());
        // ExpectBounded would be too generous here: 1032 times the roughly 100 KiB of stream is
        // about the whole inflated size. The growth must stay within the fixed slack instead.
        if (AllocWatchAvailable()) EXPECT_LE(grown, kFixedSlack);
    }
}

// Palette rows filtered like any other: the filters work on the index bytes.
TEST(PngBadInput, FilteredPaletteRowsDecode) {
    // Entry i is red i * 16, green 255 - i and blue i, so the 16 colours are all different and a
    // wrong index shows: entry 3 must read as 0xFF30FC03.
    TBytes plte;
    for (int i = 0; i < 16; ++i)
        plte.insert(plte.end(), {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i)});
    // Rows of indices 0..7 + row, each stored with another filter type.
    std::vector<std::vector<uint8_t>> indices;
    for (int y = 0; y < 5; ++y) {
        std::vector<uint8_t> row;
        // Each row starts 3 higher than the one above and wraps at 16: row 4 runs 12, 13, 14, 15,
        // 0, 1, 2, 3.
        for (int x = 0; x < 8; ++x) row.push_back(uint8_t((x + y * 3) % 16));
        indices.push_back(row);
    }
    TBytes raw;
    for (int y = 0; y < 5; ++y) {
        const int type = y;  // none, sub, up, average, paeth
        raw.push_back(uint8_t(type));
        for (int x = 0; x < 8; ++x) {
            // The left, upper and upper left neighbours, taken from the unfiltered indices and 0
            // outside the picture. At 8 bits an index is one byte, so the left neighbour is the
            // byte before.
            const int a = x > 0 ? indices[y][x - 1] : 0;
            const int b = y > 0 ? indices[y - 1][x] : 0;
            const int c = x > 0 && y > 0 ? indices[y - 1][x - 1] : 0;
            int predictor = 0;
            if (type == 1) predictor = a;
            if (type == 2) predictor = b;
            if (type == 3) predictor = (a + b) / 2;
            if (type == 4) {
                // Takes the neighbour nearest to a + b - c, preferring a, then b, on a tie. In row
                // 4 at x = 1, a = 12, b = 10 and c = 9 give p = 13 with distances 1, 3 and 4, so
                // 12 is the predictor and 1 is stored.
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // Differences are kept modulo 256. In row 4 at x = 4 the index is 0 and the predictor
            // 15, which stores 241; the reader's 241 + 15 = 256 comes back to 0.
            raw.push_back(uint8_t(indices[y][x] - predictor));
        }
    }
    const TBytes file =
        BuildPNG({{"IHDR", Ihdr(8, 5, 8, 3)}, {"PLTE", plte}, {"IDAT", Zlib(raw)}, {"IEND", {}}});
    TDecodedPicture picture;
    ASSERT_EQ(neet::MakePngCodec().read(file.data(), file.size(), &picture), ECodecStatus::kOk);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int i = indices[y][x];
            const uint32_t expected =
                0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i) << 8 | uint32_t(i);
            EXPECT_EQ(picture.frames[0].image->RowPtr(y)[x], expected) << x << "," << y;
        }
    }
    int w = 0, h = 0;
    std::vector<uint32_t> reference;
    // The filters above were written by hand for this test, so libpng decodes the same file as a
    // second opinion: a mistake shared by the test and the reader would show here.
    ASSERT_TRUE(DecodeWithLibpng(file, &w, &h, &reference));
    EXPECT_EQ(Pixels(*picture.frames[0].image), reference);
}

}  // namespace png_bad_input_test
