// Animated PNG files converted to GIF and MP4: which frames a shortened copy keeps, the delays the
// GIF frames get (a denominator of 0 meaning hundredths), and damaged, cut, absurd or empty
// animations refused with nothing written.
#include "formats/convert/apng_convert.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "formats/mp4/mp4_writer.h"
#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "tests/formats/mp4/video_probe.h"

namespace apng_convert_test {

using neet::CConvertFrameChoice;
using neet::EConvertFailure;
using neet::TConvertResult;

// Offers the indices 0 to count - 1 in rising order to one choice object and lists those it takes,
// so a whole selection can be compared with a plain vector.
std::vector<int> Kept(int count, int target, double duration) {
    CConvertFrameChoice choice(count, target, duration);
    std::vector<int> kept;
    for (int i = 0; i < count; ++i)
        if (choice.Take(i)) kept.push_back(i);
    return kept;
}

// The list expected when nothing is dropped: every index from 0 to count - 1.
std::vector<int> All(int count) {
    std::vector<int> all;
    for (int i = 0; i < count; ++i) all.push_back(i);
    return all;
}

TEST(ConvertFrameChoice, KeepsAboutTheRatioAndAlwaysTheLast) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        int count, target;
        double duration;
        std::vector<int> kept;
    };
    // The shortened rows agree with keeping frame i when the whole part of i * target / duration
    // goes up. For 8, 6, 8.0 the products 0, 0.75, 1.5, 2.25, 3, 3.75, 4.5, 5.25 step up at 0, 2,
    // 3, 4, 6 and 7. For 8, 2, 8.0 they step up only at 0 and 4, and 7 is there because it is the
    // last.
    const TCase cases[] = {
        {8, 0, 8.0, All(8)},     // no limit
        {8, 8, 8.0, All(8)},     // a target equal to the duration keeps everything
        {8, 30, 8.0, All(8)},    // longer than the source
        {8, -3, 8.0, All(8)},    // a negative target is no limit
        {8, 2, nan, All(8)},     // a duration that is no number
        {8, 2, 8.0, {0, 4, 7}},  // a quarter, and the last
        {8, 4, 8.0, {0, 2, 4, 6, 7}},
        {8, 6, 8.0, {0, 2, 3, 4, 6, 7}},
        {1, 1, 5.0, {0}},  // a single frame is the last
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " " << c.target << " " << c.duration);
        EXPECT_EQ(Kept(c.count, c.target, c.duration), c.kept);
    }
    // 300 frames of 20 s fitted into 10: every second frame and the last; into 30: all.
    const std::vector<int> half = Kept(300, 10, 20.0);
    // The ratio of one half keeps the 150 even indices 0 to 298. The last frame, 299, is odd and
    // comes on top, which makes 151.
    ASSERT_EQ(half.size(), 151u);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(half[i], 2 * i);
    EXPECT_EQ(half.back(), 299);
    EXPECT_EQ(Kept(300, 30, 20.0).size(), 300u);
    // One below the duration already drops frames.
    EXPECT_LT(Kept(300, 19, 20.0).size(), 300u);
}

TEST(ConvertGifDelay, TruncatesToCentisecondsAndReadsDenominatorZeroAsHundredths) {
    struct TCase {
        int numerator, denominator, centiseconds;
    };
    // The fraction is in seconds and is cut, not rounded: 1/3 gives 33 and 1/200, half a
    // hundredth, gives 0. 65535/1 would be 6553500 hundredths but stops at 65535, the most a GIF's
    // 16-bit delay field holds. A negative numerator gives 0, and a negative denominator is read
    // like a zero one, so 7/-1 gives 7.
    const TCase cases[] = {
        {3, 12, 25}, {1, 3, 33}, {1, 100, 1},       {7, 0, 7},   {0, 0, 0},  {250, 0, 250},
        {1, 1, 100}, {0, 5, 0},  {65535, 1, 65535}, {-5, 10, 0}, {7, -1, 7}, {1, 200, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(neet::ConvertGifDelay(c.numerator, c.denominator), c.centiseconds)
            << c.numerator << "/" << c.denominator;
}

// The video test expects the sides 20 and 14 as literal text, so a change here has to be made
// there too.
constexpr int kWidth = 20;
constexpr int kHeight = 14;

// An opaque colour whose three lower bytes all differ between neighbouring frames. For k = 1 they
// are 20, 235 and 49, giving 0xFF14EB31.
uint32_t ColourOf(int k) {
    return 0xFF000000u | uint32_t(k * 20 % 256) << 16 | uint32_t(255 - k * 20 % 256) << 8 |
           uint32_t(40 + k * 9 % 200);
}

// frames frames at fps, frame k held holds[k % size] and filled with its colour, a square moving.
std::vector<uint8_t> MakeApng(int frames, int fps, const std::vector<int>& holds) {
    std::vector<uint8_t> bytes;
    neet::CAPNGWriter writer;
    // The rate becomes the denominator of the frame delays: a hold of 3 at 12 fps lasts 3/12 s,
    // which the duration checks below rely on.
    EXPECT_TRUE(writer.OpenMemory(&bytes, fps, 0));
    for (int k = 0; k < frames; ++k) {
        neet::CImage32 image;
        EXPECT_TRUE(image.Resize(kWidth, kHeight));
        neet::FillRect(image, 0, 0, kWidth, kHeight, ColourOf(k));
        // The remainder keeps the left edge between 0 and 15, so the square of 4 pixels always
        // fits into the width of 20.
        neet::FillRect(image, k % (kWidth - 4), 3, 4, 4, 0xFF000000u);
        // The holds repeat when there are more frames than entries: {1, 2, 3} over 8 frames gives
        // 1, 2, 3, 1, 2, 3, 1, 2. The list must not be empty, as its size is the divisor.
        EXPECT_TRUE(writer.WriteImage(image, holds[size_t(k) % holds.size()]));
    }
    EXPECT_TRUE(writer.Finish());
    return bytes;
}

// PNG stores its lengths, checksums and header fields with the highest byte first. Each byte is
// widened before the shift, so a top byte of 0x80 or more does not run into the sign of an int.
// Four bytes must be readable at p.
uint32_t BE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// The inverse of BE32; it overwrites four bytes in place and so never changes a chunk's size.
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Every chunk of the type handed to edit (its data), its CRC made right again.
void EditChunks(std::vector<uint8_t>& png, const char* type,
                const std::function<void(uint8_t* data, uint32_t length)>& edit) {
    // The walk starts behind the 8-byte signature. A chunk has 12 bytes besides its data: length,
    // type and checksum, 4 each. The length is used as it stands, so the input has to be a whole,
    // well-formed PNG, as MakeApng returns.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = BE32(&png[at]);
        if (std::memcmp(&png[at + 4], type, 4) == 0) {
            edit(&png[at + 8], length);
            // The checksum covers the type and the data but not the length field, hence the start
            // at + 4 and the length + 4. Without the update a reader that checks it could refuse
            // the file for its checksum, and the edited field would go untested.
            PutBE32(&png[at + 8 + length], uint32_t(crc32(0, &png[at + 4], uInt(length + 4))));
        }
        at += 12 + length;
    }
}

// Where the n-th chunk of the type starts (its length field); 0 when there is none.
size_t ChunkAt(const std::vector<uint8_t>& png, const char* type, int n) {
    for (size_t at = 8; at + 12 <= png.size();) {
        // The count goes down only on a matching type, because && does not reach n-- otherwise. So
        // n = 0 finds the first such chunk and n = 1 the second. A real result is at least 8,
        // which keeps 0 free to mean none.
        if (std::memcmp(&png[at + 4], type, 4) == 0 && n-- == 0) return at;
        at += 12 + BE32(&png[at]);
    }
    return 0;
}

// A GIF's frame count and delays, from its blocks.
struct TGifFacts {
    int frames = 0;
    // In hundredths of a second, one entry for each graphic control block, gathered separately
    // from the frame count.
    std::vector<int> delays;
    bool whole = false;  // ends with the trailer
};
TGifFacts ReadGif(const std::vector<uint8_t>& gif) {
    TGifFacts facts;
    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor. Anything shorter or with
    // another signature returns empty facts with whole left false.
    if (gif.size() < 13 || std::memcmp(gif.data(), "GIF89a", 6) != 0) return facts;
    size_t at = 13;
    // The top bit of the flags announces a global colour table, and the low three bits n give it
    // 2^(n+1) entries of 3 bytes. For n = 7 that is 3 << 8 = 768 bytes to step over.
    if (gif[10] & 0x80) at += 3u << ((gif[10] & 7) + 1);
    // Data lies in sub-blocks, each a length byte followed by that many bytes, ended by a length
    // of 0. The step after the loop passes that closing zero; on a cut file it only moves further
    // past the end, which stops the outer loop.
    auto skipBlocks = [&] {
        while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
        ++at;
    };
    while (at < gif.size()) {
        const uint8_t kind = gif[at++];
        // Only reaching the trailer marks the file as whole; running out of bytes or meeting an
        // unknown block leaves the flag false.
        if (kind == 0x3B) {
            facts.whole = true;
            break;
        }
        if (kind == 0x21 && at < gif.size()) {
            const uint8_t label = gif[at++];
            // Here at is on the block's size byte, followed by the flags and then the delay, low
            // byte first. The position is not moved, so skipBlocks can start from the size byte as
            // it does for other extensions.
            if (label == 0xF9 && at + 4 < gif.size())
                facts.delays.push_back(gif[at + 2] | gif[at + 3] << 8);
            skipBlocks();
        } else if (kind == 0x2C && at + 9 <= gif.size()) {
            // The image descriptor has 9 bytes after its marker, and the last holds the flags.
            // They may announce a local colour table, sized like the global one, which has to be
            // passed before the code size and the pixel data.
            const uint8_t packed = gif[at + 8];
            at += 9;
            if (packed & 0x80) at += 3u << ((packed & 7) + 1);
            ++at;  // code size
            skipBlocks();
            facts.frames++;
        } else {
            break;
        }
    }
    return facts;
}

TEST(ConvertApngToGif, EachKeptFrameKeepsItsOwnDelay) {
    const std::vector<uint8_t> apng = MakeApng(8, 12, {1, 2, 3});
    const double duration = neet::ReadAPNGSummary(apng.data(), apng.size());
    // The holds add up to 15, so the animation lasts 1.25 s.
    EXPECT_DOUBLE_EQ(duration, (1 + 2 + 3 + 1 + 2 + 3 + 1 + 2) / 12.0);
    std::vector<uint8_t> gif;
    TConvertResult r = neet::ConvertApngBytesToGif(apng.data(), apng.size(), 0, duration, &gif);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.framesRead, 8);
    EXPECT_EQ(r.framesWritten, 8);
    TGifFacts facts = ReadGif(gif);
    EXPECT_TRUE(facts.whole);
    EXPECT_EQ(facts.frames, 8);
    // Twelfths of a second cut to hundredths: 1/12 is 8.33, 2/12 is 16.67 and 3/12 is 25. The lost
    // fractions are not carried into later frames.
    EXPECT_EQ(facts.delays, (std::vector<int>{8, 16, 25, 8, 16, 25, 8, 16}));
    // Fitted into 1 s of a stated 2: every second frame and the last, each with its own delay.
    gif.clear();
    // The stated 2.0 s stands in place of the real 1.25 to make the ratio exactly one half. Frames
    // 0, 2, 4, 6 and 7 stay, with holds 1, 3, 2, 1 and 2. The time of dropped frames is not added
    // to the kept ones.
    r = neet::ConvertApngBytesToGif(apng.data(), apng.size(), 1, 2.0, &gif);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.framesWritten, 5);
    facts = ReadGif(gif);
    EXPECT_EQ(facts.delays, (std::vector<int>{8, 25, 16, 8, 16}));
}

TEST(ConvertApngToGif, ADelayDenominatorOfZeroMeansHundredths) {
    // The denominator 1 is run beside 0 to show the two are told apart: 7/0 is 7 hundredths, 7/1
    // is 7 whole seconds.
    for (const int denominator : {0, 1}) {
        SCOPED_TRACE(denominator);
        std::vector<uint8_t> apng = MakeApng(3, 12, {7, 40, 250});
        // In a frame control chunk the two delay numbers are 16-bit, numerator at byte 20 and
        // denominator at 22, high byte first. Only the denominator is replaced, so the holds 7, 40
        // and 250 remain as numerators.
        EditChunks(apng, "fcTL", [denominator](uint8_t* data, uint32_t) {
            data[22] = uint8_t(denominator >> 8);
            data[23] = uint8_t(denominator);
        });
        const double duration = neet::ReadAPNGSummary(apng.data(), apng.size());
        std::vector<uint8_t> gif;
        const TConvertResult r =
            neet::ConvertApngBytesToGif(apng.data(), apng.size(), 0, duration, &gif);
        ASSERT_TRUE(r.Ok());
        // Every frame is written, none skipped.
        EXPECT_EQ(r.framesWritten, 3);
        if (denominator == 0) {
            // 7 + 40 + 250 = 297, read as hundredths here and as seconds in the other branch.
            EXPECT_DOUBLE_EQ(duration, 2.97);
            EXPECT_EQ(ReadGif(gif).delays, (std::vector<int>{7, 40, 250}));
        } else {
            EXPECT_DOUBLE_EQ(duration, 297.0);
            EXPECT_EQ(ReadGif(gif).delays, (std::vector<int>{700, 4000, 25000}));
        }
    }
}

TEST(ConvertApngToGif, DamagedCutAbsurdOrEmptyAnimationsAreRefusedWithNothingMade) {
    const std::vector<uint8_t> good = MakeApng(4, 10, {1});
    const std::vector<uint8_t> sentinel = {1, 2, 3};
    auto convert = [&](const std::vector<uint8_t>& bytes) {
        // The output starts with known bytes, so a refused conversion that cleared, filled or
        // extended it would show up in the comparison.
        std::vector<uint8_t> out = sentinel;
        const TConvertResult r =
            neet::ConvertApngBytesToGif(bytes.data(), bytes.size(), 0, 0.4, &out);
        if (!r.Ok()) EXPECT_EQ(out, sentinel) << "a failed conversion handed bytes on";
        return r;
    };
    // Cut anywhere: either every frame was there, or a clear refusal.
    for (size_t cut = 0; cut < good.size(); cut += 3) {
        const std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        const TConvertResult r = convert(part);
        if (r.Ok()) {
            EXPECT_EQ(r.framesWritten, 4) << cut;
        } else {
            EXPECT_TRUE(r.failure == EConvertFailure::kSource ||
                        r.failure == EConvertFailure::kNotAnimation)
                << cut;
        }
    }
    // Cut inside the third frame's data.
    const size_t third = ChunkAt(good, "fdAT", 1);
    ASSERT_NE(third, 0u);
    EXPECT_EQ(convert(std::vector<uint8_t>(good.begin(), good.begin() + third + 14)).failure,
              EConvertFailure::kSource);
    // Absurd sides in the header.
    for (const uint32_t side : {0u, 100000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = good;
        // The width is the first field of the header, so only that side changes; the height stays
        // 14.
        EditChunks(bad, "IHDR", [side](uint8_t* data, uint32_t) { PutBE32(data, side); });
        EXPECT_FALSE(convert(bad).Ok()) << side;
    }
    // More frames promised than there are; no frames at all; an absurd count.
    struct TCount {
        uint32_t frames;
        EConvertFailure failure;
    };
    for (const TCount& c :
         {TCount{7, EConvertFailure::kSource}, TCount{0, EConvertFailure::kNotAnimation},
          TCount{0x7FFFFFFFu, EConvertFailure::kSource}}) {
        std::vector<uint8_t> bad = good;
        // The frame count is the first field of acTL. With 7 promised and 4 present the source
        // counts as broken, while a count of 0 means it is no animation at all.
        EditChunks(bad, "acTL", [&c](uint8_t* data, uint32_t) { PutBE32(data, c.frames); });
        EXPECT_EQ(convert(bad).failure, c.failure) << c.frames;
    }
    // A frame control whose frame lies outside the picture.
    std::vector<uint8_t> outside = good;
    // Byte 12 of a frame control is the frame's horizontal offset. 1000 lies far beyond the width
    // of 20.
    EditChunks(outside, "fcTL", [](uint8_t* data, uint32_t) { PutBE32(data + 12, 1000); });
    EXPECT_EQ(convert(outside).failure, EConvertFailure::kSource);
    // A still PNG, no bytes, no pointer.
    std::vector<uint8_t> still;
    {
        neet::CAPNGWriter writer;
        neet::CImage32 image;
        ASSERT_TRUE(image.Resize(4, 4));
        ASSERT_TRUE(writer.OpenMemory(&still, 1, 0));
        ASSERT_TRUE(writer.WriteImage(image, 1));
        ASSERT_TRUE(writer.Finish());
        const size_t actl = ChunkAt(still, "acTL", 0);
        ASSERT_NE(actl, 0u);
        // The acTL chunk has 8 bytes of data, so 20 with its length, type and checksum. Taking it
        // out whole leaves the other chunks in order, and what remains counts as a still picture.
        still.erase(still.begin() + long(actl), still.begin() + long(actl) + 20);
    }
    EXPECT_EQ(convert(still).failure, EConvertFailure::kNotAnimation);
    EXPECT_EQ(convert({}).failure, EConvertFailure::kNotAnimation);
    // The stated size of 100 keeps this apart from the empty input above: the null pointer itself
    // has to be noticed. The output pointer is null as well.
    EXPECT_EQ(neet::ConvertApngBytesToGif(nullptr, 100, 0, 1.0, nullptr).failure,
              EConvertFailure::kNotAnimation);
}

// Gives each test a temporary folder of its own, removed with the fixture. Tests therefore cannot
// see each other's files, and a listing shows exactly what one test left behind.
class ConvertFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Returns the full path in the form the converters take. Writing a name again replaces the
    // earlier content.
    std::wstring Write(const char* name, const std::vector<uint8_t>& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return dir.filePath(name).toStdWString();
    }
    std::wstring Path(const char* name) const { return dir.filePath(name).toStdWString(); }
    // Hidden files are listed too, so a leftover working file under a hidden name would also be
    // found.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

TEST_F(ConvertFiles, AVideoPlaysAtFifteenFramesPerSecondWithOneSamplePerKeptFrame) {
    if (!video_probe::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    // At 4 fps the holds 1 and 5 last 0.25 and 1.25 s; three of each make the 4.5 s passed below.
    // The uneven holds show that a long frame still becomes a single sample.
    const std::wstring source = Write("rec.png", MakeApng(6, 4, {1, 5}));
    std::vector<std::string> lines;
    neet::TConvertHooks hooks;
    int marks = 0;
    hooks.markTime = [&marks] { ++marks; };
    hooks.timedLog = [&lines](const char* label) { lines.push_back(label); };
    const TConvertResult r =
        neet::ConvertApngToMp4(source, Path("rec.mp4"), 0, 4.5, 2000000, hooks);
    ASSERT_TRUE(r.Ok());
    auto facts = video_probe::Probe(dir.filePath("rec.mp4").toStdString());
    EXPECT_EQ(facts["codec_name"], "h264");
    EXPECT_EQ(facts["r_frame_rate"], "15/1");
    EXPECT_EQ(facts["width"], "20");
    EXPECT_EQ(facts["height"], "14");
    EXPECT_EQ(facts["nb_read_frames"], "6");
    EXPECT_TRUE(video_probe::DecodesCleanly(dir.filePath("rec.mp4").toStdString()));
    // Every phase timed: a decode each frame, the start, a write each frame.
    std::vector<std::string> expected;
    // Six decodes, one start and six writes make 13 lines, with the start expected between the
    // first decode and the first write. The clock is set 14 times, as the final read logs nothing.
    for (int k = 0; k < 6; ++k) {
        expected.push_back("APNG Decode: ");
        if (k == 0) expected.push_back("Mp4 Init: ");
        expected.push_back("Mp4 Write: ");
    }
    EXPECT_EQ(lines, expected);
    // The read that finds the end starts the clock too.
    EXPECT_EQ(marks, int(expected.size()) + 1);
}

TEST_F(ConvertFiles, NoTargetIsMadeWhenTheSourceBreaksOffOrTheTargetCannotBeWritten) {
    const std::vector<uint8_t> good = MakeApng(5, 10, {1});
    const size_t third = ChunkAt(good, "fdAT", 1);
    ASSERT_NE(third, 0u);
    const std::wstring cut =
        Write("cut.png", std::vector<uint8_t>(good.begin(), good.begin() + third + 14));
    const std::wstring source = Write("good.png", good);
    // Two frames went into the video before the damage: it is dropped.
    TConvertResult r = neet::ConvertApngToMp4(cut, Path("cut.mp4"), 0, 0.5, 1000000);
    EXPECT_EQ(r.failure, EConvertFailure::kSource);
    EXPECT_EQ(r.sourceStatus, neet::ECodecStatus::kCorrupt);
    EXPECT_EQ(r.framesWritten, 2);
    r = neet::ConvertApngToGif(cut, Path("cut.gif"), 0, 0.5);
    EXPECT_EQ(r.failure, EConvertFailure::kSource);
    // A target folder that is not there.
    r = neet::ConvertApngToMp4(source, Path("missing/a.mp4"), 0, 0.5, 1000000);
    // The missing folder shows up at different stages: the MP4 fails on beginning its target and
    // reports the step and a negative code, the GIF on writing.
    EXPECT_EQ(r.failure, EConvertFailure::kTargetBegin);
    EXPECT_EQ(r.step, neet::CMP4Writer::kStepTarget);
    EXPECT_LT(r.code, 0);
    r = neet::ConvertApngToGif(source, Path("missing/a.gif"), 0, 0.5);
    EXPECT_EQ(r.failure, EConvertFailure::kTargetWrite);
    // No source file.
    EXPECT_EQ(neet::ConvertApngToGif(Path("none.png"), Path("n.gif"), 0, 1).failure,
              EConvertFailure::kNotAnimation);
    EXPECT_EQ(neet::ConvertApngToMp4(Path("none.png"), Path("n.mp4"), 0, 1, 1000000).failure,
              EConvertFailure::kNotAnimation);
    // The whole folder is compared, so besides the two sources nothing may remain from any of the
    // six failed conversions, not even a partial file.
    EXPECT_EQ(Files(), (QStringList{"cut.png", "good.png"}));
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

// Reads a test file from the source tree; the folder macro is a string literal joined to the rest
// at compile time. A file that cannot be opened gives an empty vector, which the caller turns into
// a test failure.
std::vector<uint8_t> TestData(const std::string& name) {
    QFile file(QString::fromStdString(std::string(BRELVANE_TESTDATA_DIR "/apng/pillow/") + name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST_F(ConvertFiles, AnotherSuitesBrokenAndOddFilesEitherConvertWholeOrMakeNothing) {
    const bool mp4 = video_probe::HaveProgram("ffprobe");
    struct TCase {
        const char* name;
        EConvertFailure failure;
        // Left empty, it means the delays are not compared, which also holds for the one good file
        // listed without them.
        std::vector<int> delays;  // of a whole GIF
    };
    const EConvertFailure none = EConvertFailure::kNone;
    const EConvertFailure still = EConvertFailure::kNotAnimation;
    const EConvertFailure broken = EConvertFailure::kSource;
    const TCase cases[] = {
        {"delay.png", none, {50, 100, 50, 100}},
        {"delay_zero_denom.png", none, {50, 100}},
        {"delay_zero_numer.png", none, {0, 0, 50, 100}},
        {"delay_short_max.png", none, {50, 100}},
        {"different_durations.png", none, {400, 100}},
        {"syntax_num_frames_low.png", none, {}},
        {"chunk_no_actl.png", still, {}},
        {"chunk_multi_actl.png", still, {}},
        {"chunk_actl_after_idat.png", still, {}},
        {"syntax_num_frames_zero.png", still, {}},
        {"syntax_num_frames_zero_default.png", still, {}},
        {"syntax_num_frames_invalid.png", still, {}},
        {"chunk_no_fctl.png", broken, {}},
        {"chunk_repeat_fctl.png", broken, {}},
        {"chunk_no_fdat.png", broken, {}},
        {"syntax_num_frames_high.png", broken, {}},
        {"sequence_start.png", broken, {}},
        {"sequence_gap.png", broken, {}},
        {"sequence_repeat.png", broken, {}},
        {"sequence_repeat_chunk.png", broken, {}},
        {"sequence_reorder.png", broken, {}},
        {"sequence_reorder_chunk.png", broken, {}},
        {"sequence_fdat_fctl.png", broken, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = TestData(c.name);
        ASSERT_FALSE(bytes.empty());
        const double duration = neet::ReadAPNGSummary(bytes.data(), bytes.size());
        std::vector<uint8_t> gif;
        const TConvertResult r =
            neet::ConvertApngBytesToGif(bytes.data(), bytes.size(), 0, duration, &gif);
        EXPECT_EQ(r.failure, c.failure);
        // Bytes must come out exactly when the conversion succeeded, so both a failure with output
        // and a success without any are caught.
        EXPECT_EQ(gif.empty(), !r.Ok());
        if (!c.delays.empty()) EXPECT_EQ(ReadGif(gif).delays, c.delays);
        // Without ffprobe only the GIF half of each case runs.
        if (!mp4) continue;
        const std::wstring source = Write("source.png", bytes);
        const TConvertResult video =
            neet::ConvertApngToMp4(source, Path("out.mp4"), 0, duration, 1000000);
        EXPECT_EQ(video.failure, c.failure);
        EXPECT_EQ(QFile::exists(dir.filePath("out.mp4")), video.Ok());
        // The next case uses the same name, so a video left here would make its existence check
        // see an old file. When the conversion was refused there is nothing to remove, and the
        // result is ignored.
        QFile::remove(dir.filePath("out.mp4"));
    }
}

}  // namespace apng_convert_test
