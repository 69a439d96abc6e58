/*
 * Checks what the PNG reader delivers for animated files: composed canvases, delays, frame counts
 * and the status of damaged input. Files come from the test data folder or are made in memory by
 * CAPNGWriter, then go through the codec or straight to LoadAPNG, and the pixels are compared with
 * fixed values, with the pictures written, or with another program's output. The shorter queries
 * (ReadPNGInfo, IsAPNG, ReadAPNGSummary) are held against the same files, from memory and by path.
 */
#include "formats/png/apng_reader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/png/apng_writer.h"
#include "formats/png/png_codec.h"
#include "image/plain/image.h"
#include "tests/formats/png/png_test_util.h"

namespace apng_reader_test {

using namespace png_test;
using neet::CImage32;
using neet::ECodecStatus;
using neet::TDecodedPicture;

const std::string kApngDir = std::string(BRELVANE_TESTDATA_DIR) + "/apng/";

// Pixels are 0xAARRGGBB, so G is opaque green and T is fully transparent black.
constexpr uint32_t G = 0xFF00FF00u;
constexpr uint32_t T = 0x00000000u;
constexpr uint32_t kAny = 0x12345678u;  // not checked

uint32_t At(const TDecodedPicture& p, size_t frame, int x, int y) {
    return p.frames[frame].image->RowPtr(y)[x];
}

// Goes through the codec's read function instead of LoadAPNG, so the codec's own handling of still
// and animated files is covered as well.
ECodecStatus ReadThroughCodec(const TBytes& bytes, TDecodedPicture* out) {
    return neet::MakePngCodec().read(bytes.data(), bytes.size(), out);
}

// Each file of Pillow's APNG tests, read as the program opens files: by the PNG codec. Where a
// half-transparent frame is blended over an opaque one (blend_op_over_near_transparent and the
// last frames of mode_16bit, mode_grayscale_alpha, mode_palette_1bit_alpha) the values are the
// APNG "over" operation's, which keeps the canvas opaque: Pillow's own expectations there come
// from its paste through the frame's alpha, which weighs the frame's alpha by itself.
TEST(APNGReader, PillowConformanceFilesMeetTheirExpectations) {
    struct TCase {
        const char* name;
        ECodecStatus status;
        int frames;       // -1: not checked
        uint32_t at0;     // last frame at (0, 0)
        uint32_t at6432;  // last frame at (64, 32)
    } cases[] = {
        {"single_frame", ECodecStatus::kOk, 1, G, G},
        {"single_frame_default", ECodecStatus::kOk, 2, G, G},
        {"split_fdat", ECodecStatus::kOk, -1, G, G},
        {"split_fdat_zero_chunk", ECodecStatus::kOk, -1, G, G},
        {"dispose_op_none", ECodecStatus::kOk, -1, G, G},
        {"dispose_op_background", ECodecStatus::kOk, -1, T, T},
        {"dispose_op_background_final", ECodecStatus::kOk, -1, G, G},
        {"dispose_op_previous", ECodecStatus::kOk, -1, G, G},
        {"dispose_op_previous_final", ECodecStatus::kOk, -1, G, G},
        {"dispose_op_previous_first", ECodecStatus::kOk, -1, T, T},
        {"dispose_op_none_region", ECodecStatus::kOk, -1, G, G},
        {"dispose_op_background_before_region", ECodecStatus::kOk, -1, T, T},
        {"dispose_op_background_region", ECodecStatus::kOk, -1, 0xFF0000FFu, T},
        {"dispose_op_previous_region", ECodecStatus::kOk, -1, G, G},
        {"dispose_op_previous_frame", ECodecStatus::kOk, -1, 0xFFFF0000u, kAny},
        {"blend_op_source_solid", ECodecStatus::kOk, -1, G, G},
        {"blend_op_source_transparent", ECodecStatus::kOk, -1, T, T},
        {"blend_op_source_near_transparent", ECodecStatus::kOk, -1, 0x0200FF00u, 0x0200FF00u},
        {"blend_op_over", ECodecStatus::kOk, -1, G, G},
        {"blend_op_over_near_transparent", ECodecStatus::kOk, 129, G, G},
        {"fctl_actl", ECodecStatus::kOk, -1, G, G},
        {"mode_16bit", ECodecStatus::kOk, -1, 0xFF000080u, 0xFF000080u},
        {"mode_grayscale", ECodecStatus::kOk, -1, 0xFF808080u, 0xFFFFFFFFu},
        {"mode_grayscale_alpha", ECodecStatus::kOk, -1, 0xFF808080u, 0xFF808080u},
        {"mode_palette", ECodecStatus::kOk, -1, G, G},
        {"mode_palette_alpha", ECodecStatus::kOk, -1, G, G},
        {"mode_palette_1bit_alpha", ECodecStatus::kOk, -1, 0xFF000080u, 0xFF000080u},
        // Broken acTL: still pictures, their default image.
        {"chunk_no_actl", ECodecStatus::kOk, 1, kAny, kAny},
        {"chunk_multi_actl", ECodecStatus::kOk, 1, kAny, kAny},
        {"chunk_actl_after_idat", ECodecStatus::kOk, 1, kAny, kAny},
        {"syntax_num_frames_zero_default", ECodecStatus::kOk, 1, kAny, kAny},
        {"syntax_num_frames_invalid", ECodecStatus::kOk, 1, kAny, kAny},
        // Frames past the acTL's count are left out: the hidden default and the one frame counted.
        {"syntax_num_frames_low", ECodecStatus::kOk, 2, 0xFFFF0000u, 0xFFFF0000u},
        // Frames that cannot be decoded: refused, never shown black.
        {"chunk_no_fctl", ECodecStatus::kCorrupt, 0, 0, 0},
        {"chunk_repeat_fctl", ECodecStatus::kCorrupt, 0, 0, 0},
        {"chunk_no_fdat", ECodecStatus::kCorrupt, 0, 0, 0},
        {"syntax_num_frames_zero", ECodecStatus::kCorrupt, 0, 0, 0},
        {"syntax_num_frames_high", ECodecStatus::kCorrupt, 0, 0, 0},
        {"sequence_start", ECodecStatus::kCorrupt, 0, 0, 0},
        {"sequence_gap", ECodecStatus::kCorrupt, 0, 0, 0},
        {"sequence_repeat", ECodecStatus::kCorrupt, 0, 0, 0},
        {"sequence_repeat_chunk", ECodecStatus::kCorrupt, 0, 0, 0},
        {"sequence_reorder", ECodecStatus::kCorrupt, 0, 0, 0},
        {"sequence_reorder_chunk", ECodecStatus::kCorrupt, 0, 0, 0},
        {"sequence_fdat_fctl", ECodecStatus::kCorrupt, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes bytes = ReadFileBytes(kApngDir + "pillow/" + c.name + ".png");
        // Without this a missing test file could pass as one of the refused cases, since no bytes
        // are not a picture either.
        ASSERT_FALSE(bytes.empty());
        TDecodedPicture picture;
        ASSERT_EQ(ReadThroughCodec(bytes, &picture), c.status);
        if (c.status != ECodecStatus::kOk) {
            // A refusal delivers nothing, not even the frames decoded before the damage was met.
            EXPECT_TRUE(picture.frames.empty());
            continue;
        }
        ASSERT_FALSE(picture.frames.empty());
        if (c.frames >= 0) EXPECT_EQ(int(picture.frames.size()), c.frames);
        // The flag follows the frames delivered, not the chunks present: a file with an acTL and a
        // single frame still counts as a still.
        EXPECT_EQ(picture.animated, picture.frames.size() > 1);
        const size_t last = picture.frames.size() - 1;
        EXPECT_EQ(picture.frames[last].image->Width(), 128);
        EXPECT_EQ(picture.frames[last].image->Height(), 64);
        // The corner and the centre of the 128 x 64 canvas are probed because frames that cover a
        // region change one and not the other: dispose_op_background_region ends blue at (0, 0)
        // and transparent at (64, 32).
        if (c.at0 != kAny) EXPECT_EQ(At(picture, last, 0, 0), c.at0);
        if (c.at6432 != kAny) EXPECT_EQ(At(picture, last, 64, 32), c.at6432);
    }
}

// The default image of single_frame_default is red and the frame after it green (the first table),
// so a red frame 0 shows that the hidden image is delivered, and delivered first.
TEST(APNGReader, TheHiddenDefaultImageComesFirstAndDelaysReadInMilliseconds) {
    TDecodedPicture picture;
    ASSERT_EQ(
        ReadThroughCodec(ReadFileBytes(kApngDir + "pillow/single_frame_default.png"), &picture),
        ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), 2u);
    EXPECT_EQ(At(picture, 0, 0, 0), 0xFFFF0000u);
    EXPECT_TRUE(picture.animated);

    // Frames from the first the animation shows (1 after a hidden default image, as in Pillow).
    struct TCase {
        const char* name;
        size_t first;
        std::vector<int> milliseconds;
    } cases[] = {
        {"delay", 1, {500, 1000, 500, 1000}},       {"delay_round", 1, {500, 1000}},
        {"delay_short_max", 1, {500, 1000}},        {"delay_zero_denom", 1, {500, 1000}},
        {"delay_zero_numer", 1, {0, 0, 500, 1000}}, {"different_durations", 0, {4000, 1000}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ReadThroughCodec(ReadFileBytes(kApngDir + "pillow/" + c.name + ".png"), &picture),
                  ECodecStatus::kOk);
        std::vector<int> ms;
        for (size_t i = c.first; i < picture.frames.size(); ++i) {
            const neet::TDecodedFrame& f = picture.frames[i];
            // A delay is a fraction of a second: 1/2 gives 500. Rounding absorbs fractions that
            // miss a whole millisecond slightly. For delay_zero_denom to give 500 and 1000 the
            // reader must already have replaced the zero denominator, as dividing by it here would
            // not give a finite time.
            ms.push_back(int(std::lround(1000.0 * f.delayNumerator / f.delayDenominator)));
        }
        // Comparing whole vectors also catches a frame too many or too few after c.first.
        EXPECT_EQ(ms, c.milliseconds);
    }
}

// Reads only the facts about a file, without its pixels. A damaged or misplaced acTL makes the
// file a still, and IsAPNG has to agree with the animated flag in each case.
TEST(APNGReader, InfoTellsPlaysFramesAndWhichFilesAreAnimations) {
    struct TCase {
        const char* name;
        bool animated;
        uint32_t frames;
        uint32_t plays;
    } cases[] = {
        {"num_plays", true, 2, 0},
        {"num_plays_1", true, 2, 1},
        {"chunk_no_actl", false, 0, 0},
        {"chunk_multi_actl", false, 2, 0},
        {"chunk_actl_after_idat", false, 0, 0},
        {"syntax_num_frames_invalid", false, 2147483649u, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes bytes = ReadFileBytes(kApngDir + "pillow/" + c.name + ".png");
        neet::TPNGInfo info;
        ASSERT_TRUE(neet::ReadPNGInfo(bytes.data(), bytes.size(), &info));
        EXPECT_EQ(info.animated, c.animated);
        EXPECT_EQ(neet::IsAPNG(bytes.data(), bytes.size()), c.animated);
        EXPECT_EQ(info.width, 128);
        EXPECT_EQ(info.height, 64);
        // The counts are compared for animations alone; in the rows marked false they have no
        // effect on the result.
        if (c.animated) {
            EXPECT_EQ(info.frames, c.frames);
            EXPECT_EQ(info.plays, c.plays);
        }
    }
    // The signature and an IHDR length, cut off in the middle of the chunk's type. The last check
    // passes just 4 bytes, fewer than the 8 of the signature, so a reader that compares the
    // signature before the size would run past the end.
    const TBytes broken = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H'};
    neet::TPNGInfo info;
    EXPECT_FALSE(neet::ReadPNGInfo(broken.data(), broken.size(), &info));
    EXPECT_FALSE(neet::IsAPNG(broken.data(), 4));
}

TEST(APNGReader, SummaryAddsTheDelaysOfEveryFcTL) {
    CImage32 image;
    MakePainting(image, 12, 12, 3);
    TBytes file;
    neet::CAPNGWriter writer;
    ASSERT_TRUE(writer.OpenMemory(&file, 4, 0));
    // Ten frames of 1/4 s each make the 2.5 s expected below.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer.WriteImage(image, 1));
    ASSERT_TRUE(writer.Finish());
    EXPECT_DOUBLE_EQ(neet::ReadAPNGSummary(file.data(), file.size()), 2.5);
    const TBytes delays = ReadFileBytes(kApngDir + "pillow/delay_zero_denom.png");
    // 0.5 s and 1 s: the hidden default image has no fcTL, so it adds nothing to the sum.
    EXPECT_DOUBLE_EQ(neet::ReadAPNGSummary(delays.data(), delays.size()), 1.5);
    const TBytes still = ReadFileBytes(kApngDir + "pillow/chunk_no_actl.png");
    EXPECT_EQ(neet::ReadAPNGSummary(still.data(), still.size()), 0.0);

    QTemporaryDir dir;
    const std::string path = dir.filePath("ten.png").toStdString();
    ASSERT_TRUE(WriteFileBytes(path, file));
    // Widening char by char keeps the path intact as long as it is plain ASCII.
    const std::wstring wpath(path.begin(), path.end());
    EXPECT_DOUBLE_EQ(neet::ReadAPNGSummary(wpath), 2.5);
    EXPECT_TRUE(neet::IsAPNG(wpath));
    int w = 0, h = 0;
    // plays starts at 7 so that the 0 expected below must have been written by the call.
    uint32_t frames = 0, plays = 7;
    ASSERT_TRUE(neet::ReadPNGInfo(wpath, w, h, frames, plays));
    EXPECT_EQ(w, 12);
    EXPECT_EQ(frames, 10u);
    EXPECT_EQ(plays, 0u);
    TDecodedPicture picture;
    ASSERT_EQ(neet::LoadAPNG(wpath, &picture), ECodecStatus::kOk);
    EXPECT_EQ(picture.frames.size(), 10u);
    // A file that cannot be opened gets the same status as a damaged one.
    EXPECT_EQ(neet::LoadAPNG(L"/nonexistent-folder/none.png", &picture), ECodecStatus::kCorrupt);
    EXPECT_FALSE(neet::IsAPNG(L"/nonexistent-folder/none.png"));
}

// Sub-rectangle frames come back as whole canvases: what a frame leaves is kept.
TEST(APNGReader, WrittenFramesReadBackAsWholeCanvases) {
    CImage32 image;
    MakePainting(image, 40, 30, 11);
    TBytes file;
    neet::CAPNGWriter writer;
    ASSERT_TRUE(writer.OpenMemory(&file, 8, 2));
    ASSERT_TRUE(writer.WriteImage(image, 1));
    std::vector<std::vector<uint32_t>> expected = {Pixels(image)};
    // The three 9 x 7 rectangles start at (0, 5), (3, 6) and (6, 7), so they overlap, and their
    // alphas are 0x00, 0x40 and 0x80. With the first at alpha 0, the comparison holds only if a
    // written frame replaces the pixels beneath it instead of being blended over them.
    for (int i = 0; i < 3; ++i) {
        for (int y = 5 + i; y < 12 + i; ++y)
            for (int x = 3 * i; x < 3 * i + 9; ++x)
                image.RowPtr(y)[x] = 0x40000000u * i + 0x123456u;
        // The rectangle matches the pixels changed above exactly; a smaller one would leave
        // changes out of the file, and the canvas read back would differ from image.
        ASSERT_TRUE(writer.WriteFrame(image, neet::TRect(3 * i, 5 + i, 9, 7), 2 + i));
        expected.push_back(Pixels(image));
    }
    ASSERT_TRUE(writer.Finish());
    TDecodedPicture picture;
    ASSERT_EQ(neet::LoadAPNG(file.data(), file.size(), &picture), ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Pixels(*picture.frames[i].image), expected[i]) << i;
        // The loop above wrote frame i + 1 with delay 2 + i, so frame 2 has 3/8 s.
        EXPECT_EQ(picture.frames[i].delayNumerator, i == 0 ? 1 : int(i) + 1);
        EXPECT_EQ(picture.frames[i].delayDenominator, 8);
    }
    EXPECT_TRUE(picture.animated);
}

// A reader keeps the first kAPNGMaxFrames frames and says whether more followed: exactly the cap
// says nothing, one more is told; a damaged frame past the cap spoils none of the kept ones.
TEST(APNGReader, FramesPastTheCapAreLeftOutAndSaid) {
    // The assertions inside leave this lambda only, not the test, so a failed write shows again in
    // the reads that follow.
    const auto write = [](int frames, TBytes* file) {
        neet::CAPNGWriter writer;
        ASSERT_TRUE(writer.OpenMemory(file, 10, 0));
        CImage32 image;
        ASSERT_TRUE(image.Resize(2, 2));
        for (int k = 0; k < frames; ++k) {
            // The frame's number is kept in its first pixel, so the last frame delivered tells
            // which one it is: a reader that kept the last frames instead of the first would show
            // a higher number.
            image.RowPtr(0)[0] = 0xFF000000u | uint32_t(k);
            ASSERT_TRUE(writer.WriteImage(image, 1));
        }
        ASSERT_TRUE(writer.Finish());
    };
    struct TCase {
        int frames;
        bool leftOut;
    };
    // One below the cap, the cap itself, one above and far above: the flag must change exactly
    // between the second and the third.
    for (const TCase c :
         {TCase{neet::kAPNGMaxFrames - 1, false}, TCase{neet::kAPNGMaxFrames, false},
          TCase{neet::kAPNGMaxFrames + 1, true}, TCase{neet::kAPNGMaxFrames + 300, true}}) {
        SCOPED_TRACE(c.frames);
        TBytes file;
        write(c.frames, &file);
        TDecodedPicture picture;
        ASSERT_EQ(neet::LoadAPNG(file.data(), file.size(), &picture), ECodecStatus::kOk);
        ASSERT_EQ(picture.frames.size(), size_t(std::min(c.frames, neet::kAPNGMaxFrames)));
        EXPECT_EQ(picture.framesLeftOut, c.leftOut);
        EXPECT_EQ(At(picture, picture.frames.size() - 1, 0, 0),
                  0xFF000000u | uint32_t(picture.frames.size() - 1));
    }
    // The file cut inside the first frame past the cap.
    TBytes file;
    write(neet::kAPNGMaxFrames + 2, &file);
    // Walks the chunks from behind the 8-byte signature. A chunk takes 12 bytes (length, type and
    // CRC, 4 each) plus its data, so one with 26 bytes of data moves at on by 38.
    size_t fdats = 0, at = 8;
    for (; at + 12 <= file.size(); at += 12 + (size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 |
                                               size_t(file[at + 2]) << 8 | file[at + 3])) {
        // The first frame's data is in IDAT and each later 2 x 2 frame fits one fdAT, so fdAT
        // number n belongs to frame n + 1. Number kAPNGMaxFrames is therefore the data of the
        // first frame past the cap.
        if (std::string(reinterpret_cast<const char*>(&file[at + 4]), 4) == "fdAT" &&
            ++fdats == size_t(neet::kAPNGMaxFrames))
            break;
    }
    // Had the walk run to the end without finding the chunk, at + 12 would be past the file's
    // size.
    ASSERT_LT(at + 12, file.size());
    // Keeps the chunk's length and type and 2 bytes of its sequence number, so the chunk has begun
    // but cannot be read.
    file.resize(at + 10);
    TDecodedPicture picture;
    ASSERT_EQ(neet::LoadAPNG(file.data(), file.size(), &picture), ECodecStatus::kOk);
    EXPECT_EQ(picture.frames.size(), size_t(neet::kAPNGMaxFrames));
    // Only a frame that can be read counts as left out; the damaged one neither sets the flag nor
    // turns the result into an error.
    EXPECT_FALSE(picture.framesLeftOut);
}

// penguins.png, made by another encoder, against apngdis's composited frames.
TEST(APNGReader, PenguinsMatchApngdis) {
    if (!HaveProgram("apngdis")) GTEST_SKIP() << "apngdis is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TBytes bytes = ReadFileBytes(kApngDir + "apngasm/penguins.png");
    // apngdis writes its frames beside its input, so it works on a copy in the temporary folder.
    const std::string copy = dir.filePath("penguins.png").toStdString();
    ASSERT_TRUE(WriteFileBytes(copy, bytes));
    ASSERT_EQ(png_test::Run("cd '" + dir.path().toStdString() +
                            "' && apngdis penguins.png frame >/dev/null"),
              0);
    TDecodedPicture picture;
    ASSERT_EQ(ReadThroughCodec(bytes, &picture), ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), 6u);
    for (size_t i = 0; i < picture.frames.size(); ++i) {
        SCOPED_TRACE(i);
        char name[32];
        // The program's files are numbered from 1, the frames here from 0.
        std::snprintf(name, sizeof(name), "frame%zu.png", i + 1);
        const TBytes frame = ReadFileBytes(dir.filePath(name).toStdString());
        int w = 0, h = 0;
        std::vector<uint32_t> reference;
        ASSERT_TRUE(DecodeWithLibpng(frame, &w, &h, &reference));
        ASSERT_EQ(w, 76);
        ASSERT_EQ(h, 76);
        EXPECT_EQ(Pixels(*picture.frames[i].image), reference);
        // Compares the time and not the fraction, as encoders may write one delay in several ways:
        // 12/100 and 3/25 both give 120 ms.
        EXPECT_EQ(picture.frames[i].delayNumerator * 1000 / picture.frames[i].delayDenominator,
                  120);
    }
}

}  // namespace apng_reader_test
