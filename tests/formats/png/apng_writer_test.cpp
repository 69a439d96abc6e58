/*
 * Checks the files CAPNGWriter and EncodePNG produce, chunk by chunk and by reading them back. A
 * picture is written to memory or to a path, then cut into chunks with ListChunks and compared
 * with bytes put together here from RawRows and Zlib. A writer must be opened, given a first frame
 * that covers the whole picture, then further frames or rectangles, and finished; the later tests
 * break that order, pass bad rectangles or make the output fail, and check what is left behind.
 */
#include "formats/png/apng_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "formats/png/apng_reader.h"
#include "image/plain/image.h"
#include "tests/formats/png/png_test_util.h"

namespace apng_writer_test {

using namespace png_test;
using neet::CAPNGWriter;
using neet::CImage32;
using neet::ECodecStatus;
using neet::TEncodeOptions;
using neet::TRect;

// Returns a value, so it cannot use ASSERT: a failed encode is recorded and the bytes so far are
// handed back, which the caller then compares or takes apart.
TBytes Encode(const CImage32& image, TEncodeOptions options = TEncodeOptions()) {
    TBytes out;
    EXPECT_EQ(neet::EncodePNG(image, options, &out), ECodecStatus::kOk);
    return out;
}

// The stream bytes of every data chunk of one kind, concatenated (fdAT without its numbers).
TBytes Stream(const std::vector<TChunk>& chunks, size_t first, size_t end) {
    TBytes stream;
    // Takes each chunk in [first, end) whatever its type, so the caller has to choose a range of
    // data chunks alone. An fdAT needs at least the 4 bytes of its number, or the range would
    // start past its end.
    for (size_t i = first; i < end; ++i) {
        const size_t skip = chunks[i].type == "fdAT" ? 4 : 0;
        stream.insert(stream.end(), chunks[i].data.begin() + long(skip), chunks[i].data.end());
    }
    return stream;
}

// Rebuilds what the writer should deflate for a rectangle: per row a filter byte of 0, then red,
// green, blue and, with 4 channels, alpha. The pixel 0x80112233 becomes 11 22 33 80, and a row of
// 37 pixels takes 1 + 4 * 37 = 149 bytes.
TBytes RawRows(const CImage32& image, const TRect& r, int channels) {
    TBytes raw;
    for (int y = r.y; y < r.Bottom(); ++y) {
        raw.push_back(0);
        for (int x = r.x; x < r.Right(); ++x) {
            const uint32_t p = image.RowPtr(y)[x];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
            if (channels == 4) raw.push_back(uint8_t(p >> 24));
        }
    }
    return raw;
}

TEST(APNGWriter, AStillIsOneFrameInTheOrderAndLengthsOfTheFormat) {
    CImage32 image;
    MakePainting(image, 37, 23, 1);
    const TBytes file = Encode(image);
    const std::vector<TChunk> chunks = ListChunks(file);
    // Besides the order this fixes the number of chunks at five, which the indices below rely on.
    // A 37 x 23 picture has 3427 raw bytes, few enough for a single IDAT.
    ASSERT_EQ(ChunkTypes(file), (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "IEND"}));
    for (const TChunk& c : chunks) EXPECT_TRUE(c.crcOk) << c.type;
    EXPECT_EQ(chunks[0].length, 13u);
    EXPECT_EQ(chunks[0].data, Ihdr(37, 23, 8, 6));
    EXPECT_EQ(chunks[1].data, (TBytes{0, 0, 0, 1, 0, 0, 0, 0}));  // 1 frame, loop for ever
    // Sequence 0, the whole picture at (0, 0), 1/1 s, dispose none, blend source.
    EXPECT_EQ(chunks[2].data, (TBytes{0, 0, 0, 0, 0, 0, 0, 37, 0, 0, 0, 23, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0,  1, 0, 1, 0,  0}));
    EXPECT_EQ(chunks[4].length, 0u);
    // The signature, then each chunk as 12 bytes plus its data: IHDR 12 + 13, acTL 12 + 8, fcTL 12
    // + 26, then IDAT, and IEND with none.
    EXPECT_EQ(file.size(), 8 + 25 + 20 + 38 + 12 + chunks[3].length + 12);
    // The stream is zlib's at the default level over filter-0 rows.
    EXPECT_EQ(chunks[3].data, Zlib(RawRows(image, TRect(37, 23), 4), Z_DEFAULT_COMPRESSION));
    EXPECT_TRUE(neet::IsAPNG(file.data(), file.size()));
}

TEST(APNGWriter, OpaqueChoiceIsColourTypeTwoAndDpiBecomesPhys) {
    CImage32 image;
    MakePainting(image, 16, 9, 2);
    struct TCase {
        bool keepAlpha;
        int dpi;
        int colourType;
        // An inch is 0.0254 m: 72 / 0.0254 = 2834.6 is rounded to 2835, and 300 / 0.0254 =
        // 11811.02 to 11811. Zero and negative values write no chunk.
        uint32_t perMetre;  // 0: no pHYs
    } cases[] = {{true, 0, 6, 0},
                 {false, 0, 2, 0},
                 {false, 72, 2, 2835},
                 {true, 300, 6, 11811},
                 {true, -5, 6, 0}};
    for (const TCase& c : cases) {
        TEncodeOptions options;
        options.keepAlpha = c.keepAlpha;
        options.dpi = c.dpi;
        const TBytes file = Encode(image, options);
        const std::vector<TChunk> chunks = ListChunks(file);
        ASSERT_GE(chunks.size(), 5u);
        // Byte 9 of IHDR is the colour type, behind width, height and bit depth.
        EXPECT_EQ(chunks[0].data[9], c.colourType) << c.dpi;
        const TChunk* phys = nullptr;
        for (const TChunk& chunk : chunks)
            if (chunk.type == "pHYs") phys = &chunk;
        if (c.perMetre == 0) {
            EXPECT_EQ(phys, nullptr) << c.dpi;
            continue;
        }
        ASSERT_NE(phys, nullptr) << c.dpi;
        EXPECT_EQ(BE32(phys->data.data()), c.perMetre);
        EXPECT_EQ(BE32(phys->data.data() + 4), c.perMetre);
        // Unit 1 says that the two numbers are per metre.
        EXPECT_EQ(phys->data[8], 1);
        neet::TPNGInfo info;
        ASSERT_TRUE(neet::ReadPNGInfo(file.data(), file.size(), &info));
        // Reading back has to round as well: 11811 * 0.0254 is 299.9994, which would become 299 if
        // cut off.
        EXPECT_EQ(info.dpi, c.dpi);
    }
}

// A stream of exactly 20000 bytes: noise rows deflate to stored blocks, so a row count is
// found whose stream has that length.
TEST(APNGWriter, TwentyThousandStreamBytesSplitAt8192InIdatAndFdat) {
    CImage32 first;
    int found = -1;
    int rows = 0;
    // The raw size is rows * (1 + 4 * width), so one row count moves in steps of 4 * rows and may
    // miss the length wanted; other row counts shift those steps. The widths tried keep the raw
    // size close below 20000, leaving room for the few bytes zlib adds to stored data.
    for (rows = 1; rows <= 32 && found < 0; ++rows) {
        for (int width = (19900 / rows - 1) / 4; width <= (20000 / rows - 1) / 4; ++width) {
            MakeNoise(first, width, rows, 7);
            if (Zlib(RawRows(first, TRect(width, rows), 4)).size() == 20000) {
                found = width;
                break;
            }
        }
    }
    ASSERT_GT(found, 0);
    // The outer loop counts rows up once more before it sees that a width was found. The picture
    // in first is still the one that matched.
    --rows;
    CImage32 canvas;
    // Five rows higher than first, so the second frame is a true rectangle with its top at 5.
    MakeNoise(canvas, found, rows + 5, 3);
    // The second frame's rectangle holds the same noise as the first frame.
    for (int y = 0; y < rows; ++y)
        std::copy(first.RowPtr(y), first.RowPtr(y) + found, canvas.RowPtr(y + 5));

    TBytes file;
    CAPNGWriter writer;
    ASSERT_TRUE(writer.OpenMemory(&file, 24, 0));
    ASSERT_TRUE(writer.WriteImage(canvas, 1));
    ASSERT_TRUE(writer.WriteFrame(canvas, TRect(0, 5, found, rows), 2));
    ASSERT_TRUE(writer.Finish());

    const std::vector<TChunk> chunks = ListChunks(file);
    std::vector<std::string> types;
    std::vector<uint32_t> lengths;
    for (const TChunk& c : chunks) {
        types.push_back(c.type);
        lengths.push_back(c.length);
    }
    // The second fcTL and its three fdAT, numbered on from the first frame's fcTL (0).
    size_t at = 0;
    // The search starts at 3, behind IHDR, acTL and the first frame's fcTL, so it ends on the
    // second frame's.
    for (size_t i = 3; i < chunks.size(); ++i)
        if (chunks[i].type == "fcTL") at = i;
    ASSERT_GT(at, 3u);
    // Behind that fcTL come three fdAT and IEND, four chunks in all.
    ASSERT_EQ(chunks.size(), at + 5);
    EXPECT_EQ(types[at + 1], "fdAT");
    // The split counts stream bytes: 8192 + 8192 + 3616 = 20000. Each fdAT is 4 bytes longer for
    // its sequence number.
    EXPECT_EQ(lengths[at + 1], 8196u);
    EXPECT_EQ(lengths[at + 2], 8196u);
    EXPECT_EQ(lengths[at + 3], 3620u);
    EXPECT_EQ(BE32(chunks[at].data.data()), 1u);
    EXPECT_EQ(BE32(chunks[at + 1].data.data()), 2u);
    EXPECT_EQ(BE32(chunks[at + 2].data.data()), 3u);
    EXPECT_EQ(BE32(chunks[at + 3].data.data()), 4u);
    EXPECT_EQ(Stream(chunks, at + 1, at + 4), Zlib(RawRows(canvas, TRect(0, 5, found, rows), 4)));
    EXPECT_EQ(types.back(), "IEND");
    // The acTL counts both frames.
    EXPECT_EQ(chunks[1].data, (TBytes{0, 0, 0, 2, 0, 0, 0, 0}));

    // The same 20000 bytes as the first frame: IDAT chunks of 8192, 8192 and 3616.
    TBytes still;
    // The same writer is opened again after Finish; its frame count and sequence numbers must
    // start afresh.
    ASSERT_TRUE(writer.OpenMemory(&still, 24, 0));
    ASSERT_TRUE(writer.WriteImage(first, 1));
    ASSERT_TRUE(writer.Finish());
    std::vector<uint32_t> idat;
    for (const TChunk& c : ListChunks(still))
        if (c.type == "IDAT") idat.push_back(c.length);
    EXPECT_EQ(idat, (std::vector<uint32_t>{8192, 8192, 3616}));

    // Both read back whole, each frame's data gathered over its chunks.
    neet::TDecodedPicture picture;
    ASSERT_EQ(neet::LoadAPNG(still.data(), still.size(), &picture), ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(Pixels(*picture.frames[0].image), Pixels(first));
    ASSERT_EQ(neet::LoadAPNG(file.data(), file.size(), &picture), ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), 2u);
    EXPECT_EQ(Pixels(*picture.frames[1].image), Pixels(canvas));
}

TEST(APNGWriter, SequenceNumbersRunAcrossFcTLAndFdAT) {
    CImage32 image;
    MakePainting(image, 20, 20, 4);
    TBytes file;
    CAPNGWriter writer;
    ASSERT_TRUE(writer.OpenMemory(&file, 10, 3));
    ASSERT_TRUE(writer.WriteImage(image, 1));
    ASSERT_TRUE(writer.WriteFrame(image, TRect(2, 3, 5, 6), 2));
    ASSERT_TRUE(writer.WriteFrame(image, TRect(0, 0, 20, 20), 3));
    ASSERT_TRUE(writer.Finish());
    std::vector<std::pair<std::string, uint32_t>> numbered;
    for (const TChunk& c : ListChunks(file))
        if (c.type == "fcTL" || c.type == "fdAT") numbered.push_back({c.type, BE32(c.data.data())});
    // fcTL and fdAT share one counter and IDAT has no number, so the first frame uses up 0 alone
    // and each later one uses two.
    EXPECT_EQ(numbered, (std::vector<std::pair<std::string, uint32_t>>{
                            {"fcTL", 0}, {"fcTL", 1}, {"fdAT", 2}, {"fcTL", 3}, {"fdAT", 4}}));
    const std::vector<TChunk> chunks = ListChunks(file);
    EXPECT_EQ(chunks[1].data, (TBytes{0, 0, 0, 3, 0, 0, 0, 3}));
    // The second fcTL: 5 x 6 at (2, 3), 2/10 s.
    const TChunk& fctl = chunks[4];
    ASSERT_EQ(fctl.type, "fcTL");
    // The first 4 bytes, the sequence number, were checked above.
    EXPECT_EQ(TBytes(fctl.data.begin() + 4, fctl.data.end()),
              (TBytes{0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 0, 10, 0, 0}));
}

TEST(APNGWriter, OneByOneFramesGetTheirDataChunk) {
    CImage32 image(1, 1);
    // A translucent pixel, so a lost or premultiplied alpha would change the value read back.
    image.RowPtr(0)[0] = 0x80112233u;
    TBytes file;
    CAPNGWriter writer;
    ASSERT_TRUE(writer.OpenMemory(&file, 24, 0));
    ASSERT_TRUE(writer.WriteImage(image, 1));
    ASSERT_TRUE(writer.WriteFrame(image, TRect(0, 0, 1, 1), 1));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(ChunkTypes(file),
              (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "IEND"}));
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(DecodeWithLibpng(file, &w, &h, &pixels));
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0x80112233u}));
}

TEST(APNGWriter, RefusedFramesWriteNothing) {
    CImage32 image;
    MakePainting(image, 8, 8, 5);
    CImage32 other;
    MakePainting(other, 9, 8, 5);
    TBytes file;
    CAPNGWriter writer;
    EXPECT_FALSE(writer.WriteImage(image, 1));  // not open
    ASSERT_TRUE(writer.OpenMemory(&file, 24, 0));
    // The first frame must be the whole picture.
    EXPECT_FALSE(writer.WriteFrame(image, TRect(1, 1, 7, 7), 1));
    ASSERT_TRUE(writer.WriteImage(image, 1));
    const size_t size = file.size();
    // In turn: empty, wider than the picture, left of it, reaching x = 9 of 8, starting below the
    // last row, and without width.
    const TRect bad[] = {TRect(0, 0, 0, 0), TRect(0, 0, 9, 8), TRect(-1, 0, 2, 2),
                         TRect(7, 7, 2, 1), TRect(0, 8, 1, 1), TRect(3, 3, 0, 5)};
    for (const TRect& r : bad) EXPECT_FALSE(writer.WriteFrame(image, r, 1)) << r.x << "," << r.y;
    EXPECT_FALSE(writer.WriteImage(other, 1));  // another size
    EXPECT_EQ(file.size(), size);
    // A refused frame is not a failure of the writer: the file can still be finished, with the one
    // good frame.
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(writer.FrameCount(), 1);
    EXPECT_FALSE(writer.Finish());  // finished already: nothing more
    EXPECT_EQ(ChunkTypes(file).back(), "IEND");

    // No frame: not a file.
    TBytes empty;
    ASSERT_TRUE(writer.OpenMemory(&empty, 24, 0));
    EXPECT_FALSE(writer.Finish());
}

TEST(APNGWriter, WriteErrorsAreReported) {
    CImage32 image;
    MakePainting(image, 64, 64, 6);
    // /dev/full takes the open and fails every flush.
    CAPNGWriter writer;
    ASSERT_TRUE(writer.OpenFile(L"/dev/full", 24, 0));
    EXPECT_FALSE(writer.WriteImage(image, 1));
    // Unlike a refused frame, a failed write sticks: further frames and Finish are refused as
    // well. That WriteImage itself reports it means the bytes are flushed within the call.
    EXPECT_TRUE(writer.Failed());
    EXPECT_FALSE(writer.WriteImage(image, 1));
    EXPECT_FALSE(writer.Finish());
    // A folder that does not exist: the open fails.
    EXPECT_FALSE(writer.OpenFile(L"/nonexistent-folder/x.png", 24, 0));
    EXPECT_FALSE(neet::SavePNG(L"/nonexistent-folder/x.png", image));
}

TEST(APNGWriter, SavePNGKeepsThePreviousFileWhenTheWriteFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("kept.png").toStdString();
    const std::wstring wpath(path.begin(), path.end());
    CImage32 image;
    MakePainting(image, 30, 20, 7);
    ASSERT_TRUE(neet::SavePNG(wpath, image));
    const TBytes before = ReadFileBytes(path);
    EXPECT_EQ(before, Encode(image));
    CImage32 other;
    MakePainting(other, 31, 20, 8);
    // The failure stays armed until it is switched off, so the check between the two calls is an
    // EXPECT: an ASSERT would leave the test early and make later writes fail too.
    neet::ArmAtomicWriteFailure(true);
    EXPECT_FALSE(neet::SavePNG(wpath, other));
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(ReadFileBytes(path), before);
}

// A recording written straight to a file reads after every frame, as if cut short there.
TEST(APNGWriter, AFileCutShortAfterAnyFrameStillReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("rec.png").toStdString();
    CImage32 image;
    MakePainting(image, 24, 16, 9);
    CAPNGWriter writer;
    ASSERT_TRUE(writer.OpenFile(std::wstring(path.begin(), path.end()), 12, 0));
    for (int frame = 1; frame <= 3; ++frame) {
        // The pixels (1, 1), (2, 2) and (3, 3) change in turn, each within the 8 x 8 rectangle, so
        // the canvas read back must equal the whole image although only a part of it was written.
        image.RowPtr(frame)[frame] = 0xFF0000FFu;
        ASSERT_TRUE(frame == 1 ? writer.WriteImage(image, 1)
                               : writer.WriteFrame(image, TRect(0, 0, 8, 8), 1));
        // What a kill would leave: the bytes so far, without IEND.
        const TBytes cut = ReadFileBytes(path);
        neet::TDecodedPicture picture;
        ASSERT_EQ(neet::LoadAPNG(cut.data(), cut.size(), &picture), ECodecStatus::kOk) << frame;
        EXPECT_EQ(picture.frames.size(), size_t(frame));
        neet::CAPNGReader reader;
        ASSERT_TRUE(reader.Open(cut.data(), cut.size()));
        CImage32 out;
        // out must still hold the last canvas after the ReadFrame that returns false, as it is
        // compared below.
        int index = 0, num = 0, den = 0, read = 0;
        while (reader.ReadFrame(out, index, num, den)) ++read;
        EXPECT_EQ(read, frame);
        EXPECT_EQ(Pixels(out), Pixels(image));
    }
    ASSERT_TRUE(writer.Finish());
    const TBytes file = ReadFileBytes(path);
    neet::TDecodedPicture picture;
    ASSERT_EQ(neet::LoadAPNG(file.data(), file.size(), &picture), ECodecStatus::kOk);
    EXPECT_EQ(picture.frames.size(), 3u);
}

}  // namespace apng_writer_test
