// The time-lapse writer thread: frames handed over as rectangles read back as the whole frames,
// refused frames are refused at once, and finishing drains what is queued.
#include "formats/lapse/lapse_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "formats/png/apng_reader.h"
#include "formats/registry/codec_registry.h"
#include "image/plain/image_ops.h"

namespace neet {
namespace lapse_writer_test {

// Gives each test a fresh folder for its one file, a.png. TearDown removes that file first because
// std::remove deletes a folder only when it is empty.
class LapseWriter : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/brelvane_lapsew_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        std::remove((folder + "/a.png").c_str());
        std::remove(folder.c_str());
    }
    std::wstring Path() const {
        const std::string s = folder + "/a.png";
        return std::wstring(s.begin(), s.end());
    }
    std::string folder;
};

TEST_F(LapseWriter, RectanglesHandedOverReadBackAsWholeFrames) {
    std::vector<CImage32> expected;
    CImage32 frame(64, 48);
    Fill(frame, 0xFF102030u);
    {
        CLapseWriter writer;
        ASSERT_TRUE(writer.Open(Path(), 10));
        ASSERT_TRUE(writer.Add(frame, TRect(0, 0, 64, 48), 1));
        expected.emplace_back(frame);
        for (int k = 0; k < 30; ++k) {
            // x stays below 50 with a width of at most 14, y below 40 with a height of at most 8,
            // so every rectangle fits in 64 x 48. For k = 10 it is 11 x 3 at (20, 10).
            const TRect r((k * 7) % 50, (k * 5) % 40, 1 + k % 14, 1 + k % 8);
            FillTRect(frame, r, 0xFF000000u | uint32_t(k * 8) << 8 | 0x40u);
            ASSERT_TRUE(writer.Add(frame, r, 2)) << k;
            expected.emplace_back(frame);
            // The caller's frame is free to change as soon as Add returns.
            FillTRect(frame, r, 0xFFFF00FFu);
            // The right colour goes back before the next round, because the next expected frame
            // copies this whole picture while Add is told only of the new rectangle.
            FillTRect(frame, r, 0xFF000000u | uint32_t(k * 8) << 8 | 0x40u);
        }
        // Frames are written on another thread, so the count is read only after the queue is
        // empty: one whole frame plus 30 rectangles.
        writer.Drain();
        EXPECT_EQ(writer.FramesWritten(), 31);
        EXPECT_TRUE(writer.Finish());
        // Finishing twice does nothing; a closed writer takes nothing.
        EXPECT_FALSE(writer.Finish());
        EXPECT_FALSE(writer.Add(frame, TRect(0, 0, 64, 48), 1));
    }
    TDecodedPicture picture;
    ASSERT_EQ(LoadAPNG(Path(), &picture), ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Equals(*picture.frames[i].image, expected[i]));
        // Add's last argument is the delay in units of one over the rate given to Open: 2 at rate
        // 10 is 0.2 seconds.
        EXPECT_EQ(picture.frames[i].delayNumerator, i == 0 ? 1 : 2);
        EXPECT_EQ(picture.frames[i].delayDenominator, 10);
    }
}

TEST_F(LapseWriter, FramesTheFileCannotTakeAreRefusedAtOnce) {
    CLapseWriter writer;
    ASSERT_TRUE(writer.Open(Path(), 15));
    CImage32 frame(32, 32);
    Fill(frame, 0xFFFFFFFFu);
    CImage32 other(31, 32);
    Fill(other, 0xFFFFFFFFu);
    // The first frame must be whole.
    EXPECT_FALSE(writer.Add(frame, TRect(0, 0, 31, 32), 1));
    EXPECT_FALSE(writer.Add(CImage32(), TRect(0, 0, 0, 0), 1));
    ASSERT_TRUE(writer.Add(frame, TRect(0, 0, 32, 32), 1));
    // Empty sides, negative corners and edges past 32, such as 29 + 4 = 33. In the last one x +
    // width does not fit an int, so a check that adds them would overflow.
    const TRect bad[] = {TRect(0, 0, 0, 5),  TRect(0, 0, 5, 0),         TRect(-1, 0, 4, 4),
                         TRect(0, -1, 4, 4), TRect(29, 0, 4, 4),        TRect(0, 29, 4, 4),
                         TRect(0, 0, 33, 1), TRect(2147483647, 0, 1, 1)};
    for (const TRect& r : bad) EXPECT_FALSE(writer.Add(frame, r, 1)) << r.x << "," << r.y;
    // On the edge: the last column and row are inside.
    EXPECT_TRUE(writer.Add(frame, TRect(31, 31, 1, 1), 1));
    // A frame of another size.
    EXPECT_FALSE(writer.Add(other, TRect(0, 0, 4, 4), 1));
    EXPECT_TRUE(writer.Finish());
    // Refused frames do not mark the writer as failed, and the count holds just the whole frame
    // and the corner pixel.
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(writer.FramesWritten(), 2);
}

TEST_F(LapseWriter, AFileThatCannotBeMadeOpensNothing) {
    CLapseWriter writer;
    const std::string s = folder + "/no/such/a.png";
    const std::wstring missing(s.begin(), s.end());
    EXPECT_FALSE(writer.Open(missing, 15));
    EXPECT_FALSE(writer.IsOpen());
    CImage32 frame(8, 8);
    // This frame and rectangle would suit a first frame, so the refusal comes from the writer not
    // being open.
    EXPECT_FALSE(writer.Add(frame, TRect(0, 0, 8, 8), 1));
    writer.Drain();
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(FileExists(missing));
}

}  // namespace lapse_writer_test
}  // namespace neet
