/*
 * Drives CGifEncoder through Begin, Frame and End and checks the result from several sides: the
 * quantised codes against a slow per-pixel reference, the file's bytes by walking its blocks, and
 * the shown pictures by decoding them with giflib, Pillow and ImageMagick. The tests set the alpha
 * threshold and loop count before Begin, read LastFrame before the next Frame replaces it, and
 * copy the buffer End returns before handing it to FreeGifOutput. The encoder carries its colour
 * depth from one frame to the next, so tests that need an exact depth start a new encoder, and
 * multi-frame decoding checks record each frame's depth to ask the reference for the right
 * colours.
 */
#include "formats/gif/gif_encoder.h"

#include <gtest/gtest.h>

#include <zlib.h>
#include <QTemporaryDir>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "tests/formats/gif/gif_test_util.h"

namespace gif_encoder_test {

using gif_test::MakeFrame;
using gif_test::TBytes;
using gif_test::TRgbaFrame;
using neet::CGifEncoder;

// One picture and its delay. The picture is borrowed, so it must outlive the call to Encode, and
// the same one may be listed several times to make a repeat.
struct TFrameSpec {
    const TRgbaFrame* frame;
    // A plain int, wider than the 16 bits the file stores, so tests can pass delays that are
    // negative or too large.
    int centiseconds;
};

// Runs a whole encode and gives the file's bytes, or an empty vector once Begin or a Frame fails.
// The list must hold at least one frame, as frames[0] sets the size of the picture; the others
// must match it, because Frame takes a pitch but no width or height.
TBytes Encode(const std::vector<TFrameSpec>& frames, int maxDepth = 16, int threshold = 0,
              uint16_t loop = 0) {
    CGifEncoder encoder;
    encoder.SetAlphaThreshold(threshold);
    encoder.SetLoopCount(loop);
    if (!encoder.Begin(frames[0].frame->width, frames[0].frame->height)) return TBytes();
    for (const TFrameSpec& f : frames)
        if (!encoder.Frame(f.frame->rgba.data(), f.centiseconds, maxDepth, f.frame->width * 4))
            return TBytes();
    neet::TGifOutput out = encoder.End();
    // The bytes are copied out first because the next line releases the buffer they come from.
    TBytes bytes(out.data, out.data + out.size);
    neet::FreeGifOutput(&out);
    return bytes;
}

// A deterministic picture with smooth gradients, a hard-edged band and a little noise, varied by
// `phase` so that successive frames move.
TRgbaFrame Painting(int width, int height, int phase, int alphaEvery = 0) {
    TRgbaFrame f = MakeFrame(width, height, 0);
    uint32_t seed = 12345u + uint32_t(phase);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The seed advances once a pixel in row order, so a picture depends only on its size,
            // phase and alphaEvery. Unsigned arithmetic makes the overflow here a defined wrap.
            seed = seed * 1103515245u + 12345u;
            uint8_t* p = f.Pixel(x, y);
            // The std::max keeps a picture one pixel wide, or one high in the next line, from
            // dividing by zero.
            p[0] = uint8_t((x * 255) / std::max(1, width - 1));
            p[1] = uint8_t((y * 255) / std::max(1, height - 1));
            // The gradient reaches at most 63 * 4 = 252 and the noise adds at most 3, so blue tops
            // out at 255 and never wraps.
            p[2] = uint8_t(((x + y + phase * 3) % 64) * 4 + ((seed >> 16) & 3));
            p[3] = 255;
            // The hard-edged band. At width 97 and phase 0 it covers x from 33 to 47, and each
            // phase step moves it one pixel right. Blue is left alone, so the gradient and its
            // noise run on through the band.
            if (x > width / 3 + phase && x < width / 2 + phase) p[0] = p[1] = 40;
            // These alphas lie between 0 and 127. A threshold of 128 therefore makes each of them
            // transparent, while a threshold of 64 splits them into holes and kept pixels. With
            // alphaEvery at 0 the test stops before the modulo and the picture stays opaque.
            if (alphaEvery && (x + y * 7) % alphaEvery == 0) p[3] = uint8_t((seed >> 8) & 0x7F);
        }
    return f;
}

// Opaque random colours: 255 codes at some depth and LZW strings that rarely repeat.
TRgbaFrame Noise(int width, int height) {
    TRgbaFrame f = MakeFrame(width, height, 0);
    uint32_t seed = 99;
    for (uint8_t& byte : f.rgba) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte of the seed, since the low bits of a generator that wraps at 2^32
        // repeat after short periods and would put patterns into the noise.
        byte = uint8_t(seed >> 24);
    }
    // Alpha is overwritten after the fill, so every pixel is opaque whatever the generator gave
    // for its fourth byte.
    for (size_t i = 3; i < f.rgba.size(); i += 4) f.rgba[i] = 255;
    return f;
}

// Counts matches in binary data. The string is built from a range, so zero bytes don't end it
// early, and the search resumes one byte after each match, which means overlapping matches count
// too.
size_t CountOf(const TBytes& bytes, const char* text) {
    const std::string haystack(bytes.begin(), bytes.end());
    size_t n = 0;
    for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1))
        ++n;
    return n;
}

// Compares two pictures pixel by pixel but reports one failure, with the number of wrong pixels
// and the first of them, instead of thousands. A size mismatch returns from this helper alone; the
// calling test goes on. The message is built only on failure, so got[first] isn't read when both
// pictures are empty.
void ExpectShownEqual(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
                      const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t wrong = 0, first = 0;
    // wrong++ is reached only for a differing pixel, so it counts them, and its old value is 0
    // just once, which is when first is stored.
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && wrong++ == 0) first = i;
    EXPECT_EQ(wrong, 0u) << what << ": first at " << first << " got " << std::hex << got[first]
                         << " want " << want[first];
}

TEST(GifEncoder, HeaderIsTheFixed32BytesWithOneLoopBlockAndTheFileEndsWithTheTrailer) {
    const TRgbaFrame a = MakeFrame(300, 2, 0x102030FF);
    const TRgbaFrame b = MakeFrame(300, 2, 0xF0E0D0FF);
    // Width 300 is 0x012C and the loop count is 0x1234, so both have two different bytes and a
    // swapped byte order would show in the header: 2C 01 and 34 12. Three frames also show that
    // the loop block is not repeated with each one.
    const TBytes file = Encode({{&a, 10}, {&b, 20}, {&a, 30}}, 16, 0, 0x1234);
    const uint8_t header[32] = {'G',  'I',  'F',  '8',  '9',  'a',  0x2C, 0x01, 0x02, 0x00, 0x70,
                                0x00, 0x00, 0x21, 0xFF, 0x0B, 'N',  'E',  'T',  'S',  'C',  'A',
                                'P',  'E',  '2',  '.',  '0',  0x03, 0x01, 0x34, 0x12, 0x00};
    // 33 is the 32-byte header plus the trailer, the least a file can hold; the check also guards
    // the memcmp and back() below.
    ASSERT_GE(file.size(), 33u);
    EXPECT_EQ(0, std::memcmp(file.data(), header, 32));
    EXPECT_EQ(CountOf(file, "NETSCAPE2.0"), 1u);
    EXPECT_EQ(file.back(), 0x3B);
    const gif_test::TWalkedFile walked = gif_test::WalkGif(file);
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.frames.size(), 3u);
    EXPECT_EQ(walked.frames[0].delay, 10);
    EXPECT_EQ(walked.frames[2].delay, 30);
}

// A limit on the pixel count can't refuse a negative side by itself: -1 x 5 gives -5, which is
// under it. That is why zero and negative sides have rows of their own. The row 16384 x 16384 is
// exactly 2^28 pixels and is refused, while one row fewer is taken.
TEST(GifEncoder, BeginTakesSidesUpTo65535AndFewerThan2To28PixelsOnTheBoundary) {
    struct TCase {
        int width, height;
        bool accepted;
    } cases[] = {
        {1, 1, true},
        {65535, 1, true},
        {1, 65535, true},
        {65535, 4096, true},
        {65535, 4097, false},
        {4095, 65535, true},
        {4096, 65535, false},
        {16384, 16383, true},
        {16384, 16384, false},
        {0, 1, false},
        {1, 0, false},
        {-1, 5, false},
        {5, -1, false},
        {65536, 1, false},
        {1, 65536, false},
        {INT_MIN, INT_MIN, false},
        {INT_MAX, INT_MAX, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(neet::GifSizeAccepted(c.width, c.height), c.accepted)
            << c.width << " x " << c.height;
        // Begin itself on the small sizes, every refusal and the largest accepted one (its two
        // code arrays take 1 GiB each).
        const bool small = int64_t(c.width) * c.height <= 65535;
        if (c.accepted && !small && !(c.width == 65535 && c.height == 4096)) continue;
        CGifEncoder encoder;
        EXPECT_EQ(encoder.Begin(c.width, c.height), c.accepted) << c.width << " x " << c.height;
        EXPECT_EQ(encoder.IsStarted(), c.accepted);
        // End and FreeGifOutput run after a refused Begin as well, so both must cope with an
        // encoder that never started and an output that holds no buffer.
        neet::TGifOutput out = encoder.End();
        // A refused size leaves nothing to end; an accepted one gives header and trailer.
        EXPECT_EQ(out.size, c.accepted ? 33u : 0u);
        EXPECT_EQ(out.data != nullptr, c.accepted);
        neet::FreeGifOutput(&out);
    }
}

TEST(GifEncoder, QuantiserEqualsThePerPixelRuleForEveryDepthAndDitherCell) {
    // Each colour fills a 4 x 4 block, so it meets every dither cell; 12 colours give at most 192
    // codes, so the depth asked for is kept.
    const uint8_t colours[][4] = {
        {0, 0, 0, 255},       {255, 255, 255, 255}, {128, 128, 128, 255}, {1, 254, 127, 200},
        {254, 1, 128, 99},    {100, 0, 0, 100},     {17, 99, 201, 128},   {63, 64, 65, 255},
        {191, 192, 193, 127}, {31, 32, 223, 0},     {250, 5, 250, 255},   {7, 7, 7, 101},
    };
    const int n = int(sizeof colours / sizeof colours[0]);
    TRgbaFrame frame = MakeFrame(4 * n, 4, 0);
    for (int j = 0; j < n; ++j)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) std::memcpy(frame.Pixel(4 * j + x, y), colours[j], 4);
    // The alphas above sit around these thresholds: 99, 100 and 101 around 100, and 127 and 128
    // around 128. A pixel is transparent when its alpha is below the threshold, so at 0 even the
    // colour with alpha 0 is kept.
    for (int threshold : {0, 100, 128}) {
        for (int depth = 1; depth <= 16; ++depth) {
            // A new encoder for each depth, because a second frame in the same one would start
            // from a depth worked out from the first, not from the depth asked for.
            CGifEncoder encoder;
            encoder.SetAlphaThreshold(threshold);
            ASSERT_TRUE(encoder.Begin(frame.width, frame.height));
            // The last argument is the pitch; 0 stands for rows packed at width * 4 bytes.
            ASSERT_TRUE(encoder.Frame(frame.rgba.data(), 0, depth, 0));
            const neet::TGifQuantizedFrame& q = encoder.LastFrame();
            ASSERT_EQ(q.depth, depth);
            const neet::TGifChannelBits bits = neet::GifChannelBits(depth);
            EXPECT_EQ(bits.red + bits.green + bits.blue, depth);
            EXPECT_EQ(q.redBits, bits.red);
            EXPECT_EQ(q.greenBits, bits.green);
            EXPECT_EQ(q.blueBits, bits.blue);
            EXPECT_EQ(q.count, gif_test::ReferenceCount(frame, depth, threshold));
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x)
                    ASSERT_EQ(q.codes[y * frame.width + x],
                              gif_test::ReferenceCode(frame.Pixel(x, y), x, y, depth, threshold))
                        << "depth " << depth << " threshold " << threshold << " at " << x << ","
                        << y;
        }
    }
}

// Checks fixed numbers that don't come from the reference code, so a mistake shared by encoder and
// reference would still show. Red takes the lowest bits, then green, then blue: grey 128 in cell 0
// gives 3 + 24 + 64 = 91, and in cell 15 it gives 4 + 32 + 128 = 164.
TEST(GifEncoder, QuantiserCodesWorkedByHand) {
    struct TCase {
        uint8_t rgba[4];
        int x, y, depth;
        uint32_t code;
    } cases[] = {
        // White at 16 bits fills every bit; black none.
        {{255, 255, 255, 255}, 0, 0, 16, 0xFFFF},
        {{0, 0, 0, 255}, 0, 0, 16, 0},
        // Grey 128 at 8 bits (3, 3, 2): parts 3, 3 << 3, 1 << 6 in cell 0; in cell 15 (value
        // 15 x 4096) the dither lifts them to 4, 4 << 3, 2 << 6.
        {{128, 128, 128, 255}, 0, 0, 8, 91},
        {{128, 128, 128, 255}, 0, 3, 8, 164},
        // At depth 1 only green has a bit: 129 x 255 = 32895 is in the upper half.
        {{0, 255, 0, 255}, 0, 0, 1, 1},
        {{0, 127, 0, 255}, 0, 0, 1, 0},
    };
    for (const TCase& c : cases) {
        // Sixteen pixels can give at most 16 codes, far below 256, so the depth asked for is never
        // lowered and the expected code holds.
        TRgbaFrame frame = MakeFrame(4, 4, 0);
        std::memcpy(frame.Pixel(c.x, c.y), c.rgba, 4);
        CGifEncoder encoder;
        ASSERT_TRUE(encoder.Begin(4, 4));
        ASSERT_TRUE(encoder.Frame(frame.rgba.data(), 0, c.depth, 0));
        EXPECT_EQ(encoder.LastFrame().codes[c.y * 4 + c.x], c.code) << int(c.rgba[0]);
    }
}

TEST(GifEncoder, AFrameOfManyColoursDropsItsDepthUntilFewerThan256CodesRemain) {
    const TRgbaFrame photo = Painting(97, 61, 0);
    const int expected = gif_test::ReferenceDepth(photo, 16, 0);
    // Makes sure the picture really has too many colours at 16 bits; otherwise nothing would be
    // dropped and the checks below would prove little.
    ASSERT_LT(expected, 16);
    CGifEncoder encoder;
    ASSERT_TRUE(encoder.Begin(photo.width, photo.height));
    ASSERT_TRUE(encoder.Frame(photo.rgba.data(), 0, 16, 0));
    EXPECT_EQ(encoder.LastFrame().depth, expected);
    EXPECT_EQ(encoder.LastFrame().count, gif_test::ReferenceCount(photo, expected, 0));
    EXPECT_LT(encoder.LastFrame().count, 256);
    // One bit more would already give 256 codes or more, so the encoder stopped at the first depth
    // that fits and did not drop further than needed.
    EXPECT_GE(gif_test::ReferenceCount(photo, expected + 1, 0), 256);

    // The next frame starts from the last depth plus 160 / its count, never above the maximum.
    const int first = encoder.LastFrame().depth;
    // Integer division: a count of 40 lets the depth grow by 4, a count of 160 by 1, and anything
    // above 160 by nothing. The values are taken now because LastFrame describes the flat frame
    // after the next call.
    const int grown = first + 160 / encoder.LastFrame().count;
    const TRgbaFrame flat = MakeFrame(97, 61, 0x336699FF);
    ASSERT_TRUE(encoder.Frame(flat.rgba.data(), 0, 16, 0));
    const int second = std::min(16, grown);
    EXPECT_EQ(encoder.LastFrame().depth, second);
    const int count = gif_test::ReferenceCount(flat, second, 0);
    EXPECT_EQ(encoder.LastFrame().count, count);
    // The third may grow by 160 / count, capped at the maximum asked for.
    ASSERT_TRUE(encoder.Frame(photo.rgba.data(), 0, 11, 0));
    // One flat colour gives at most 16 codes, one a dither cell, so 160 / count is at least 10 and
    // the sum at least 11. The search for the photo therefore starts at the cap of 11, not at the
    // grown depth.
    EXPECT_EQ(encoder.LastFrame().depth,
              gif_test::ReferenceDepth(photo, std::min(11, second + 160 / count), 0));
}

// A depth out of range is not an error: Frame still succeeds and uses the nearest allowed value.
// The picture has 16 x 8 = 128 pixels, too few to reach 256 codes, so the depth isn't lowered and
// each row shows the clamp alone.
TEST(GifEncoder, OutOfRangeDepthsAreClampedTo1And16) {
    const TRgbaFrame frame = Painting(16, 8, 1);
    struct TCase {
        int asked, used;
    } cases[] = {{0, 1}, {-5, 1}, {INT_MIN, 1}, {17, 16}, {1000, 16}, {INT_MAX, 16}};
    for (const TCase& c : cases) {
        CGifEncoder encoder;
        ASSERT_TRUE(encoder.Begin(frame.width, frame.height));
        ASSERT_TRUE(encoder.Frame(frame.rgba.data(), 0, c.asked, 0)) << c.asked;
        EXPECT_EQ(encoder.LastFrame().depth, gif_test::ReferenceDepth(frame, c.used, 0)) << c.asked;
    }
}

TEST(GifEncoder, AnIdenticalSecondFrameIsAllIndexZeroAndShowsTheFirst) {
    const TRgbaFrame frame = Painting(64, 40, 2);
    const TBytes one = Encode({{&frame, 5}});
    const TBytes two = Encode({{&frame, 5}, {&frame, 5}});
    const gif_test::TWalkedFile walked = gif_test::WalkGif(two);
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.frames.size(), 2u);
    // A run of n equal indices takes about sqrt(2n) codes: 2560 pixels in under 100 bytes.
    EXPECT_LT(walked.frames[1].lzw.size(), 100u);
    EXPECT_GT(walked.frames[0].lzw.size(), 1000u);
    // Subtracting the one-frame file cancels the header, the first frame and the trailer. What
    // remains is the LZW data, 8 bytes of graphic control extension, 10 of image descriptor, the
    // colour table, and up to 4 for the minimum code size, block length and terminator.
    EXPECT_LT(two.size() - one.size(), 100u + 8 + 10 + walked.frames[1].table.size() + 4);

    const gif_test::TGiflibFile decoded = gif_test::DecodeWithGiflib(two);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.images.size(), 2u);
    // Index 0 is the transparent one, so the second frame draws nothing and the first shows
    // through it.
    for (uint8_t index : decoded.images[1].indices) ASSERT_EQ(index, 0);
    const int depth = gif_test::ReferenceDepth(frame, 16, 0);
    const std::vector<uint32_t> want = gif_test::ReferenceShown(frame, depth, 0);
    ExpectShownEqual(decoded.images[0].shown, want, "first");
    ExpectShownEqual(decoded.images[1].shown, want, "second");
}

// A hole can't appear while the previous picture still lies under it, so that picture must be
// cleared first. Whether to clear it is stored in the previous frame's control byte, which is thus
// settled only when the next frame is known.
TEST(GifEncoder, ATransparentPixelSetsThePreviousControlByteAndIsCodedWithoutTheUnchangedTrick) {
    const TRgbaFrame opaque = MakeFrame(6, 5, 0x208040FF);
    TRgbaFrame holed = opaque;
    holed.Pixel(2, 3)[3] = 99;  // one below the threshold of 100
    TRgbaFrame kept = opaque;
    kept.Pixel(2, 3)[3] = 100;  // on the threshold: stays
    const TBytes file = Encode({{&opaque, 1}, {&opaque, 1}, {&holed, 1}, {&kept, 1}}, 16, 100);
    const gif_test::TWalkedFile walked = gif_test::WalkGif(file);
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.frames.size(), 4u);
    // The low bit marks index 0 as transparent and the bits from 2 up hold the disposal: 0x05 is 1
    // << 2 | 1, leave the picture, and 0x09 is 2 << 2 | 1, clear it. Only frame 1 is followed by a
    // frame with a hole, so only it gets 0x09.
    EXPECT_EQ(walked.frames[0].control, 0x05);
    EXPECT_EQ(walked.frames[1].control, 0x09);
    EXPECT_EQ(walked.frames[2].control, 0x05);
    EXPECT_EQ(walked.frames[3].control, 0x05);

    const gif_test::TGiflibFile decoded = gif_test::DecodeWithGiflib(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.images.size(), 4u);
    EXPECT_EQ(decoded.images[1].disposal, 2);
    EXPECT_EQ(decoded.images[0].transparentIndex, 0);
    // Frame 2 writes its colour everywhere but the hole, whose index is 0.
    for (size_t i = 0; i < decoded.images[2].indices.size(); ++i)
        EXPECT_EQ(decoded.images[2].indices[i] == 0, i == 3 * 6 + 2) << i;
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint32_t> want = gif_test::ReferenceShown(i == 2   ? holed
                                                                    : i == 3 ? kept
                                                                             : opaque,
                                                                    16, 100);
        ExpectShownEqual(decoded.images[size_t(i)].shown, want, "frame");
    }
    EXPECT_EQ(decoded.images[2].shown[3 * 6 + 2], 0u);
}

TEST(GifEncoder, AFirstFrameWithTransparencyLeavesTheHeaderAlone) {
    TRgbaFrame holed = MakeFrame(3, 3, 0xFFFFFFFF);
    holed.Pixel(0, 0)[3] = 0;
    // A threshold of 1 makes only alpha 0 transparent, and the 0 below makes nothing so. The first
    // frame has no earlier control byte to set, hence the 32 header bytes must be the same in both
    // files.
    const TBytes file = Encode({{&holed, 1}}, 16, 1);
    const TBytes plain = Encode({{&holed, 1}}, 16, 0);
    ASSERT_EQ(0, std::memcmp(file.data(), plain.data(), 32));
    EXPECT_EQ(gif_test::WalkGif(file).frames.at(0).control, 0x05);
}

TEST(GifEncoder, AnAllTransparentFrameHasFourBlackEntries) {
    const TRgbaFrame clear = MakeFrame(7, 3, 0x11223300);
    const TBytes file = Encode({{&clear, 1}}, 16, 1);
    const gif_test::TWalkedFile walked = gif_test::WalkGif(file);
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.frames.size(), 1u);
    EXPECT_EQ(walked.frames[0].tableBits, 2);
    // Two table bits mean four entries of three bytes, 12 in all. That is the smallest table, used
    // even though no colour needs a place in it.
    EXPECT_EQ(walked.frames[0].table, TBytes(12, 0));
    const gif_test::TGiflibFile decoded = gif_test::DecodeWithGiflib(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    for (uint32_t pixel : decoded.images.at(0).shown) EXPECT_EQ(pixel, 0u);
}

TEST(GifEncoder, ColourTableSizeFollowsTheHighestIndex) {
    // n colours use indices 1..n; the table has 2^max(2, bits(n)) entries.
    struct TCase {
        // Index 0 is kept for transparency, which moves the steps: 3 colours end at index 3 and
        // fit 2 bits, 4 end at index 4 and need 3. At 255 colours the highest index is 255, the
        // last that 8 bits can hold.
        int colours, tableBits;
    } cases[] = {{1, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {127, 7}, {128, 8}, {255, 8}};
    for (const TCase& c : cases) {
        // One pixel a colour, two quantiser steps apart in red (17) or green (9), so no dither
        // cell can merge or split them.
        TRgbaFrame frame = MakeFrame(c.colours, 1, 0);
        for (int j = 0; j < c.colours; ++j) {
            uint8_t* p = frame.Pixel(j, 0);
            // Each red step carries 28 greens, so j = 30 gives red 17 and green 18. The largest
            // values, green 27 * 9 = 243 and red 9 * 17 = 153, both fit a byte.
            p[0] = uint8_t(j / 28 * 17);
            p[1] = uint8_t(j % 28 * 9);
            p[3] = 255;
        }
        CGifEncoder encoder;
        ASSERT_TRUE(encoder.Begin(frame.width, frame.height));
        ASSERT_TRUE(encoder.Frame(frame.rgba.data(), 0, 16, 0));
        ASSERT_EQ(encoder.LastFrame().count, c.colours);
        neet::TGifOutput out = encoder.End();
        const TBytes file(out.data, out.data + out.size);
        neet::FreeGifOutput(&out);
        const gif_test::TWalkedFile walked = gif_test::WalkGif(file);
        ASSERT_TRUE(walked.ok);
        EXPECT_EQ(walked.frames.at(0).tableBits, c.tableBits) << c.colours;
        EXPECT_EQ(walked.frames.at(0).minCodeSize, c.tableBits);
        // Entries past the last used one are black.
        const TBytes& table = walked.frames[0].table;
        // Used entries are 0 to colours, hence the + 1. With one colour the check starts at byte 6
        // of 12.
        for (size_t i = size_t(c.colours + 1) * 3; i < table.size(); ++i) EXPECT_EQ(table[i], 0);
        const gif_test::TGiflibFile decoded = gif_test::DecodeWithGiflib(file);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ExpectShownEqual(decoded.images.at(0).shown, gif_test::ReferenceShown(frame, 16, 0),
                         "table");
    }
}

TEST(GifEncoder, AOneByOneFrameIsClearCodeThePixelAndEnd) {
    const TRgbaFrame dot = MakeFrame(1, 1, 0xFF0000FF);
    const TBytes file = Encode({{&dot, 7}});
    const gif_test::TWalkedFile walked = gif_test::WalkGif(file);
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.frames.size(), 1u);
    const gif_test::TWalkedFrame& f = walked.frames[0];
    EXPECT_EQ(f.minCodeSize, 2);
    // 3-bit codes 4 (clear), 1 (the pixel's index), 5 (end), least significant bit first.
    EXPECT_EQ(f.lzw, TBytes({0x4C, 0x01}));
    EXPECT_EQ(f.subBlockLengths, std::vector<int>({2}));
    // Red at 16 bits: 31 << 3 widened to 255.
    EXPECT_EQ(f.table[3], 255);
    EXPECT_EQ(f.table[4], 0);
    EXPECT_EQ(f.table[5], 0);
    const gif_test::TGiflibFile decoded = gif_test::DecodeWithGiflib(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Shown pixels are ARGB words, whereas MakeFrame takes RGBA, so opaque red is 0xFF0000FF going
    // in and 0xFFFF0000 coming out.
    EXPECT_EQ(decoded.images.at(0).shown, std::vector<uint32_t>({0xFFFF0000u}));
}

TEST(GifEncoder, DelaysSaturateToSixteenBits) {
    const TRgbaFrame dot = MakeFrame(2, 2, 0x000000FF);
    // Chosen so that merely cutting to 16 bits would be caught: 65536 would become 0, 70000 would
    // become 4464 and -1 would become 65535.
    const int asked[] = {0, 7, 65535, 65536, 70000, INT_MAX, -1, INT_MIN};
    const int written[] = {0, 7, 65535, 65535, 65535, 65535, 0, 0};
    std::vector<TFrameSpec> frames;
    for (int delay : asked) frames.push_back({&dot, delay});
    const gif_test::TWalkedFile walked = gif_test::WalkGif(Encode(frames));
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.frames.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(walked.frames[i].delay, written[i]) << asked[i];
}

// With a negative pitch the pointer still gives the start of the buffer, not its last row; the
// encoder finds the top row at the far end. A picture stored upside down must then give the same
// codes as the upright one read normally.
TEST(GifEncoder, NegativePitchReadsTheRowsBottomUp) {
    const TRgbaFrame frame = Painting(13, 9, 4);
    TRgbaFrame flipped = frame;
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(flipped.Pixel(0, y), frame.Pixel(0, frame.height - 1 - y), 13 * 4);
    // Rows padded to 60 bytes: the padding is never read into the picture.
    const int pitch = 60;
    // A row is 13 * 4 = 52 bytes, which leaves 8 bytes of 0xEE after each; any of them read as a
    // pixel would change the codes compared below.
    TBytes padded(size_t(pitch) * 9, 0xEE);
    for (int y = 0; y < 9; ++y) std::memcpy(&padded[size_t(y) * pitch], flipped.Pixel(0, y), 52);
    CGifEncoder up, down, straight;
    ASSERT_TRUE(up.Begin(13, 9));
    ASSERT_TRUE(down.Begin(13, 9));
    ASSERT_TRUE(straight.Begin(13, 9));
    ASSERT_TRUE(straight.Frame(frame.rgba.data(), 0, 16, 0));
    ASSERT_TRUE(up.Frame(flipped.rgba.data(), 0, 16, -13 * 4));
    ASSERT_TRUE(down.Frame(padded.data(), 0, 16, -pitch));
    const size_t n = 13 * 9;
    EXPECT_EQ(std::vector<uint32_t>(up.LastFrame().codes, up.LastFrame().codes + n),
              std::vector<uint32_t>(straight.LastFrame().codes, straight.LastFrame().codes + n));
    EXPECT_EQ(std::vector<uint32_t>(down.LastFrame().codes, down.LastFrame().codes + n),
              std::vector<uint32_t>(straight.LastFrame().codes, straight.LastFrame().codes + n));
}

// A refused call must not damage the encode in progress: after the bad pointer and pitches the
// encoder is still started, still counts one frame and takes another. After End it acts as if
// never started, so Frame fails and a second End gives no buffer.
TEST(GifEncoder, BadCallsFailClearlyAndKeepWhatWasAdded) {
    const TRgbaFrame frame = MakeFrame(8, 4, 0x406080FF);
    CGifEncoder encoder;
    EXPECT_FALSE(encoder.Frame(frame.rgba.data(), 0, 16, 0));  // not started
    neet::TGifOutput none = encoder.End();
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.size, 0u);
    EXPECT_EQ(none.allocated, 0u);

    ASSERT_TRUE(encoder.Begin(8, 4));
    ASSERT_TRUE(encoder.Frame(frame.rgba.data(), 3, 16, 0));
    EXPECT_FALSE(encoder.Frame(nullptr, 3, 16, 0));
    // A pitch shorter than a row, either way, would read rows into each other.
    for (int pitch : {1, 31, -31, -1})
        EXPECT_FALSE(encoder.Frame(frame.rgba.data(), 3, 16, pitch)) << pitch;
    EXPECT_TRUE(encoder.IsStarted());
    EXPECT_EQ(encoder.FrameCount(), 1);
    ASSERT_TRUE(encoder.Frame(frame.rgba.data(), 4, 16, 32));
    neet::TGifOutput out = encoder.End();
    const TBytes file(out.data, out.data + out.size);
    neet::FreeGifOutput(&out);
    EXPECT_EQ(gif_test::WalkGif(file).frames.size(), 2u);
    EXPECT_FALSE(encoder.IsStarted());
    EXPECT_FALSE(encoder.Frame(frame.rgba.data(), 0, 16, 0));  // ended
    EXPECT_EQ(encoder.End().data, nullptr);
}

TEST(GifEncoder, EveryFailedAllocationIsReportedAndLeavesNothingHeld) {
    const TRgbaFrame a = Painting(20, 10, 0);
    const TRgbaFrame b = Painting(20, 10, 1);
    const TBytes whole = Encode({{&a, 1}, {&b, 2}});
    ASSERT_FALSE(whole.empty());
    // Fails the first allocation, then the second, and so on, with a new encoder each time. The
    // loop ends at the first n that no allocation reaches, which is also the run that must give
    // the complete file.
    for (int64_t n = 1;; ++n) {
        neet::ArmAllocationFailure(n);
        CGifEncoder encoder;
        const bool begun = encoder.Begin(20, 10);
        const bool added = begun && encoder.Frame(a.rgba.data(), 1, 16, 0) &&
                           encoder.Frame(b.rgba.data(), 2, 16, 0);
        // End runs while the fault is still armed, because joining the output allocates too. The
        // fault is disarmed before the checks, so the later Frame call is refused for its state,
        // not for lack of memory.
        neet::TGifOutput out = encoder.End();
        const bool fired = neet::AllocationFailureFired();
        neet::DisarmAllocationFailure();
        if (!fired) {
            ASSERT_TRUE(added);
            EXPECT_EQ(TBytes(out.data, out.data + out.size), whole);
            neet::FreeGifOutput(&out);
            // At least three allocations must have failed before this run. Otherwise a fault that
            // never fires would end the loop at n = 1 and the test would pass without testing a
            // failure.
            EXPECT_GT(n, 3);
            break;
        }
        EXPECT_FALSE(encoder.IsStarted()) << n;
        EXPECT_EQ(out.data, nullptr) << n;
        // Only the joined buffer failed: its size is still told.
        EXPECT_EQ(out.size, added ? whole.size() : 0u) << n;
        EXPECT_EQ(encoder.Frame(a.rgba.data(), 1, 16, 0), false) << n;
        neet::FreeGifOutput(&out);
    }
}

TEST(GifEncoder, GiflibShowsEveryFrameAsQuantised) {
    // Moving pictures, one with holes, one of noise that fills 255 colours and forces clear
    // codes, and a repeat: each frame as shown must equal the rule's colours.
    std::vector<TRgbaFrame> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(Painting(150, 70, i));
    frames.push_back(Painting(150, 70, 3, 5));
    frames.push_back(Noise(150, 70));
    // The first copy follows the noise and has to be redrawn; the second follows an identical
    // frame.
    frames.push_back(frames[1]);
    frames.push_back(frames[1]);

    CGifEncoder encoder;
    encoder.SetAlphaThreshold(64);
    ASSERT_TRUE(encoder.Begin(150, 70));
    std::vector<int> depths;
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(encoder.Frame(frames[i].rgba.data(), int(i) * 10, 16, 0));
        // The depth used depends on the frames before, so it is recorded here to give the
        // reference the same one.
        depths.push_back(encoder.LastFrame().depth);
    }
    neet::TGifOutput out = encoder.End();
    const TBytes file(out.data, out.data + out.size);
    neet::FreeGifOutput(&out);

    const gif_test::TGiflibFile decoded = gif_test::DecodeWithGiflib(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width, 150);
    EXPECT_EQ(decoded.height, 70);
    ASSERT_EQ(decoded.images.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(decoded.images[i].delay, int(i) * 10);
        ExpectShownEqual(decoded.images[i].shown,
                         gif_test::ReferenceShown(frames[i], depths[i], 64),
                         ("frame " + std::to_string(i)).c_str());
    }
    // The noise frame needs more codes than one dictionary holds.
    EXPECT_GT(gif_test::WalkGif(file).frames.at(4).lzw.size(), size_t(4096 * 12 / 8));
}

TEST(GifEncoder, PillowAndImageMagickReadEveryFrame) {
    // Holds the GIF and the script, and deletes them when it goes out of scope, so it must live
    // until the last command has run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Moving frames, one with holes, noise past a full LZW dictionary, and a repeat.
    std::vector<TRgbaFrame> frames = {Painting(100, 60, 0), Painting(100, 60, 1, 3),
                                      Painting(100, 60, 2), Noise(100, 60)};
    frames.push_back(frames[2]);
    CGifEncoder encoder;
    encoder.SetAlphaThreshold(128);
    encoder.SetLoopCount(3);
    ASSERT_TRUE(encoder.Begin(100, 60));
    std::vector<int> depths;
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(encoder.Frame(frames[i].rgba.data(), 20 + int(i), 16, 0));
        depths.push_back(encoder.LastFrame().depth);
    }
    neet::TGifOutput out = encoder.End();
    const TBytes file(out.data, out.data + out.size);
    neet::FreeGifOutput(&out);
    const std::string path = gif_test::WriteTempFile(dir.path().toStdString(), "anim.gif", file);
    ASSERT_FALSE(path.empty());

    // Pillow plays the frames: count, size, loop, then each delay and the CRC of each shown
    // picture as RGBA bytes, transparent pixels as zeros.
    const std::string script =
        "import sys, zlib\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "print(im.n_frames, im.size[0], im.size[1], im.info.get('loop'))\n"
        "for i in range(im.n_frames):\n"
        "    im.seek(i); im.load()\n"
        "    px = im.convert('RGBA').tobytes()\n"
        "    shown = bytearray(px)\n"
        "    for p in range(0, len(px), 4):\n"
        "        if px[p + 3] == 0: shown[p:p + 4] = bytes(4)\n"
        "    print(im.info.get('duration'), zlib.crc32(bytes(shown)))\n";
    const std::string program = gif_test::WriteTempFile(dir.path().toStdString(), "frames.py",
                                                        TBytes(script.begin(), script.end()));
    std::string output;
    const int status =
        gif_test::RunCommand("/usr/bin/python3 '" + program + "' '" + path + "'", &output);
    ASSERT_EQ(status, 0) << output;
    std::string want = "5 100 60 3\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        // Builds the same bytes as the script: the shifts 16, 8, 0, 24 turn an ARGB word into R,
        // G, B, A. Transparent pixels must be four zeros on both sides, which is why the script
        // wipes the colour Pillow may leave under them.
        TBytes shown;
        for (uint32_t argb : gif_test::ReferenceShown(frames[i], depths[i], 128))
            for (int shift : {16, 8, 0, 24}) shown.push_back(uint8_t(argb >> shift));
        const uLong crc = crc32(0, shown.data(), uInt(shown.size()));
        // Pillow gives durations in milliseconds, so a delay of 20 + i hundredths is expected as
        // ten times that: 200 for the first frame, 240 for the fifth.
        want += std::to_string((20 + i) * 10) + " " + std::to_string(crc) + "\n";
    }
    EXPECT_EQ(output, want);

    output.clear();
    EXPECT_EQ(gif_test::RunCommand("identify -regard-warnings '" + path + "'", &output), 0)
        << output;
    // The same check fails on the file cut short, so a pass above means something.
    const TBytes cut(file.begin(), file.begin() + long(file.size() / 2));
    const std::string cutPath = gif_test::WriteTempFile(dir.path().toStdString(), "cut.gif", cut);
    output.clear();
    EXPECT_NE(gif_test::RunCommand("identify -regard-warnings '" + cutPath + "'", &output), 0);
}

TEST(GifEncoder, GiflibIsLinked) {
    // The decoding checks above need giflib (libgif-dev); without it they cannot pass.
    EXPECT_TRUE(gif_test::HaveGiflib());
}

}  // namespace gif_encoder_test
