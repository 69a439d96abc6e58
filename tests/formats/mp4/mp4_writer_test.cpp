// The MP4 writer: refusals before anything is touched, frame timing, and files that ffprobe and
// ffmpeg take as H.264 yuv420p at our size, rate, frame count and bit rate, decoding to our
// frames; failures leave no file.
#include "formats/mp4/mp4_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "tests/formats/mp4/video_probe.h"

namespace mp4_writer_test {

using neet::CMP4Writer;

// A soft moving picture: gradients shifted by the frame number (up to frame 12), opaque.
std::vector<uint32_t> Picture(int width, int height, int frame) {
    // Both sides are widened before the multiplication, so the product isn't computed in int.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At frame 12 red is at most 159 + 84 = 243 and blue is 60 + 132 = 192, while green
            // never passes 219. Each fits its byte, so no channel spills into the next. The test
            // that compares pixels uses frames 0 to 5.
            const uint32_t r = uint32_t((x * 160) / width + frame * 7);
            const uint32_t g = uint32_t((y * 200) / height + 20);
            const uint32_t b = uint32_t(60 + frame * 11);
            pixels[size_t(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

// Noise that keeps the encoder at its bit rate.
std::vector<uint32_t> Noise(int width, int height, uint32_t seed) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // Unsigned arithmetic wraps, which the generator relies on. The + 1 gives seed 0 a non-zero
    // start, and each frame number used as a seed starts its own sequence.
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t& p : pixels) {
        state = state * 1664525u + 1013904223u;
        // The shift takes the upper 24 bits as colour, since the low bits of such a generator
        // repeat with short periods. The pixel stays opaque.
        p = 0xFF000000u | (state >> 8);
    }
    return pixels;
}

// Gives each test its own temporary folder and skips the test when ffprobe isn't found, since the
// results are judged with outside tools.
class Mp4WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (!video_probe::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    }
    // The failure switch is global. Clearing it here keeps a test that ends early from making the
    // next one's writes fail.
    void TearDown() override { neet::ArmAtomicWriteFailure(false); }
    // Narrow paths go to the command-line probes and wide ones to Begin.
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::wstring WPath(const char* name) const { return dir.filePath(name).toStdWString(); }

    QTemporaryDir dir;
};

// One argument is wrong in each case, including a null path. A refused writer counts as finished
// without having been open: frames are rejected, while Finish returns 0 because there is nothing
// to finalise.
TEST_F(Mp4WriterTest, AZeroOrAbsurdArgumentFailsAtStepOneTouchingNothing) {
    struct TCase {
        bool path;
        int width, height, bitRate, fps;
    };
    const TCase cases[] = {
        {false, 16, 16, 1000000, 24},   {true, 0, 16, 1000000, 24},
        {true, 16, 0, 1000000, 24},     {true, 16, 16, 0, 24},
        {true, 16, 16, 1000000, 0},     {true, -4, 16, 1000000, 24},
        {true, 16, 16, -1, 24},         {true, 16, 16, 1000000, -5},
        {true, 16385, 16, 1000000, 24}, {true, 16, INT_MAX, 1000000, 24},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " " << c.width << "x" << c.height << " "
                                          << c.bitRate << " " << c.fps);
        CMP4Writer writer;
        const std::wstring path = WPath("zero.mp4");
        EXPECT_EQ(
            writer.Begin(c.path ? path.c_str() : nullptr, c.width, c.height, c.bitRate, c.fps),
            -EINVAL);
        EXPECT_EQ(writer.ErrorStep(), CMP4Writer::kStepArguments);
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_TRUE(writer.IsFinished());
        // The frame itself is valid, so the refusal below can only come from the writer's state.
        const std::vector<uint32_t> frame(16 * 16, 0xFF000000u);
        EXPECT_EQ(writer.WriteFrame(frame.data()), -EINVAL);
        EXPECT_EQ(writer.Finish(), 0);
        EXPECT_EQ(writer.Finalisations(), 0);
    }
    // Hidden files are listed too, so a leftover temporary file would also fail this.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Times are in units of 100 ns: one second is 10000000, divided by the rate with the remainder
// dropped, so 30 fps gives 333333.
TEST_F(Mp4WriterTest, FramesStartAtWholeMultiplesOfTheTruncatedDuration) {
    struct TCase {
        int fps;
        int64_t duration;
    };
    for (const TCase& c : {TCase{30, 333333}, TCase{7, 1428571}, TCase{24, 416666},
                           TCase{1, 10000000}, TCase{120, 83333}}) {
        SCOPED_TRACE(c.fps);
        CMP4Writer writer;
        ASSERT_EQ(writer.Begin(WPath("time.mp4").c_str(), 8, 8, 500000, c.fps), 0);
        EXPECT_EQ(writer.ErrorStep(), 0);
        EXPECT_EQ(writer.SampleTime(), 0);
        const std::vector<uint32_t> frame = Picture(8, 8, 0);
        for (int k = 1; k <= 3; ++k) {
            ASSERT_EQ(writer.WriteFrame(frame.data()), 0);
            // The truncated step is multiplied, not the exact one. At 7 fps frame 3 ends at 3 *
            // 1428571 = 4285713, where cutting 30000000 / 7 only at the end would give 4285714.
            EXPECT_EQ(writer.SampleTime(), k * c.duration);
        }
        EXPECT_EQ(writer.Finish(), 0);
    }
}

// 4:2:0 stores one chroma sample for each 2 x 2 block, so odd sides are rounded up to even: 33 x
// 17 becomes 34 x 18 and 1 x 1 becomes 2 x 2.
TEST_F(Mp4WriterTest, FfprobeSeesH264Yuv420pAtTheEvenSizeRateAndFrameCount) {
    struct TCase {
        int width, height, fps, frames, evenWidth, evenHeight;
    };
    const TCase cases[] = {
        {64, 48, 12, 17, 64, 48},
        {33, 17, 24, 5, 34, 18},
        {1, 1, 5, 3, 2, 2},
        {101, 60, 30, 31, 102, 60},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "@" << c.fps);
        // The size is part of the name, so each case has a fresh path. The check that nothing
        // exists before Finish would fail on a file left by an earlier case.
        const std::string path =
            dir.filePath(QString("probe%1x%2.mp4").arg(c.width).arg(c.height)).toStdString();
        CMP4Writer writer;
        ASSERT_EQ(writer.Begin(QString::fromStdString(path).toStdWString().c_str(), c.width,
                               c.height, 1000000, c.fps),
                  0);
        EXPECT_EQ(writer.EncodedWidth(), c.evenWidth);
        EXPECT_EQ(writer.EncodedHeight(), c.evenHeight);
        for (int k = 0; k < c.frames; ++k)
            ASSERT_EQ(writer.WriteFrame(Picture(c.width, c.height, k).data()), 0);
        // Nothing reaches the disk before the file is whole.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        ASSERT_EQ(writer.Finish(), 0);
        // If ffprobe fails, the map is empty and each lookup gives an empty string, so the
        // comparisons below fail rather than pass unnoticed.
        auto facts = video_probe::Probe(path);
        EXPECT_EQ(facts["codec_name"], "h264");
        EXPECT_EQ(facts["pix_fmt"], "yuv420p");
        EXPECT_EQ(facts["width"], std::to_string(c.evenWidth));
        EXPECT_EQ(facts["height"], std::to_string(c.evenHeight));
        // The rate must come out as the exact whole number, such as 24/1, although the writer's
        // own time step for 24 fps is cut to 416666.
        EXPECT_EQ(facts["r_frame_rate"], std::to_string(c.fps) + "/1");
        EXPECT_EQ(facts["nb_read_frames"], std::to_string(c.frames));
        EXPECT_TRUE(video_probe::DecodesCleanly(path));
    }
}

// Decoded frames against ours: 4:2:0 chroma and the encoder's loss keep them apart, by no more
// than 35 dB PSNR on soft gradients at 2 Mbps.
TEST_F(Mp4WriterTest, DecodedFramesMatchOursAndOddEdgesRepeatTheLastColumnAndRow) {
    // Both sides are odd, so the video is encoded at 96 x 64, with one padded column and one
    // padded row.
    const int width = 95, height = 63;
    const std::string path = Path("frames.mp4");
    CMP4Writer writer;
    ASSERT_EQ(writer.Begin(QString::fromStdString(path).toStdWString().c_str(), width, height,
                           2000000, 10),
              0);
    for (int k = 0; k < 6; ++k) ASSERT_EQ(writer.WriteFrame(Picture(width, height, k).data()), 0);
    ASSERT_EQ(writer.Finish(), 0);
    // The raw stream has no frame marks and is cut by size alone, so the padded size must be
    // passed. With 95 x 63 every frame after the first would start at the wrong byte.
    const auto frames = video_probe::DecodeFrames(path, width + 1, height + 1);
    ASSERT_EQ(frames.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint32_t> ours = Picture(width, height, k);
        std::vector<uint32_t> visible, padColumn, lastColumn;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                visible.push_back(frames[k][size_t(y) * (width + 1) + x]);
        // A higher PSNR means closer pictures, so 35 is a floor. Only the 95 x 63 part is
        // compared. The decoded rows are width + 1 apart, which is why the copy steps by that and
        // not by width.
        EXPECT_GE(video_probe::Psnr(visible, ours), 35.0);
        // The padding repeats the edge: the padded column decodes near the last one.
        for (int y = 0; y < height; ++y) {
            // Column index 95 is the padding and 94 is the last one of ours. The decoded padding
            // is held against our source pixels, not against the decoded neighbour.
            padColumn.push_back(frames[k][size_t(y) * (width + 1) + width]);
            lastColumn.push_back(ours[size_t(y) * width + width - 1]);
        }
        EXPECT_GE(video_probe::Psnr(padColumn, lastColumn), 30.0);
    }
}

// Four seconds of noise: x264's average bit rate settles within 40% of the choice.
TEST_F(Mp4WriterTest, TheBitRateIsNearTheChoice) {
    for (const int bitRate : {1000000, 3000000}) {
        SCOPED_TRACE(bitRate);
        const std::string path = Path("rate.mp4");
        CMP4Writer writer;
        ASSERT_EQ(writer.Begin(QString::fromStdString(path).toStdWString().c_str(), 320, 240,
                               bitRate, 24),
                  0);
        for (int k = 0; k < 96; ++k) ASSERT_EQ(writer.WriteFrame(Noise(320, 240, k).data()), 0);
        ASSERT_EQ(writer.Finish(), 0);
        // A missing bit_rate would give stod an empty string, which throws and fails the test.
        const double measured = std::stod(video_probe::Probe(path)["bit_rate"]);
        EXPECT_GT(measured, bitRate * 0.6);
        EXPECT_LT(measured, bitRate * 1.4);
    }
}

// The targets are a file in a folder that doesn't exist, a folder itself, and a path ending in a
// separator. All are refused in Begin, so a caller learns of a bad target before encoding
// anything, and the missing folder isn't created.
TEST_F(Mp4WriterTest, AnUnusableTargetFailsAtStepThreeAndLeavesNoFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString targets[] = {dir.filePath("missing/x.mp4"), dir.filePath("folder"),
                               dir.filePath("folder/")};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        CMP4Writer writer;
        EXPECT_LT(writer.Begin(target.toStdWString().c_str(), 16, 16, 1000000, 24), 0);
        EXPECT_EQ(writer.ErrorStep(), CMP4Writer::kStepTarget);
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(writer.Finish(), 0);
    }
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
    EXPECT_TRUE(QDir(dir.filePath("folder")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The second Finish returns 0 without doing the work again, so callers may call it freely. Frames
// are refused from then on.
TEST_F(Mp4WriterTest, FinishTwiceFinalisesOnce) {
    CMP4Writer writer;
    ASSERT_EQ(writer.Begin(WPath("twice.mp4").c_str(), 16, 16, 1000000, 24), 0);
    ASSERT_EQ(writer.WriteFrame(Picture(16, 16, 0).data()), 0);
    EXPECT_EQ(writer.Finish(), 0);
    const QByteArray first = [&] {
        QFile f(dir.filePath("twice.mp4"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(writer.Finish(), 0);
    EXPECT_EQ(writer.Finalisations(), 1);
    EXPECT_EQ(writer.WriteFrame(Picture(16, 16, 0).data()), -EINVAL);
}

TEST_F(Mp4WriterTest, AFailedFinalWriteKeepsThePreviousFileAndSaysSo) {
    const QString path = dir.filePath("kept.mp4");
    {
        // The inner scope closes the file, so "previous" is on disk before the writer starts.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    CMP4Writer writer;
    ASSERT_EQ(writer.Begin(path.toStdWString().c_str(), 16, 16, 1000000, 24), 0);
    ASSERT_EQ(writer.WriteFrame(Picture(16, 16, 0).data()), 0);
    // Armed only around Finish, so Begin and WriteFrame run normally and the failure hits the
    // final write.
    neet::ArmAtomicWriteFailure(true);
    EXPECT_LT(writer.Finish(), 0);
    neet::ArmAtomicWriteFailure(false);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("previous"));
    // A count of one, hidden files included, means the failed write left no temporary file beside
    // the old video.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(Mp4WriterTest, AVideoWithoutFramesIsRefusedAtFinishAndNotWritten) {
    CMP4Writer writer;
    ASSERT_EQ(writer.Begin(WPath("empty.mp4").c_str(), 16, 16, 1000000, 24), 0);
    // A null frame is refused without moving the time on, so it doesn't count as a frame and
    // Finish still sees an empty video.
    EXPECT_EQ(writer.WriteFrame(nullptr), -EINVAL);
    EXPECT_EQ(writer.SampleTime(), 0);
    EXPECT_LT(writer.Finish(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.mp4")));
    // A writer dropped while open finalises on its way out.
    {
        // No Finish is called here: the destructor at the end of the scope writes the file, and
        // the probe below finds its one frame. A caller that doesn't want the video has to call
        // Abandon first.
        CMP4Writer dropped;
        ASSERT_EQ(dropped.Begin(WPath("dropped.mp4").c_str(), 16, 16, 1000000, 24), 0);
        ASSERT_EQ(dropped.WriteFrame(Picture(16, 16, 1).data()), 0);
    }
    EXPECT_EQ(video_probe::Probe(Path("dropped.mp4"))["nb_read_frames"], "1");
}

TEST_F(Mp4WriterTest, AnAbandonedVideoLeavesNoFileAndAPreviousOneAsItWas) {
    const QString kept = dir.filePath("kept.mp4");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    // The first name has no file yet and the second has one, so both halves of the promise are
    // tried.
    for (const char* name : {"abandoned.mp4", "kept.mp4"}) {
        CMP4Writer writer;
        ASSERT_EQ(writer.Begin(WPath(name).c_str(), 16, 16, 1000000, 24), 0);
        ASSERT_EQ(writer.WriteFrame(Picture(16, 16, 0).data()), 0);
        writer.Abandon();
        EXPECT_FALSE(writer.IsOpen());
        // Neither a later Finish nor the destructor writes it.
        EXPECT_EQ(writer.Finish(), 0);
        // Finish returned 0 above, yet nothing was finalised. After Abandon its result doesn't say
        // that a file exists.
        EXPECT_EQ(writer.Finalisations(), 0);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("abandoned.mp4")));
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("previous"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace mp4_writer_test
