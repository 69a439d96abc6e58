// Files we write, checked by the outside tools that matter to users: pngcheck's structure rules,
// libpng's decode, and the players (Pillow, apngdis, ffprobe) with our frames, delays and plays.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "image/plain/image.h"
#include "tests/formats/png/png_test_util.h"

namespace png_players_test {

using namespace png_test;
using neet::CImage32;
using neet::ECodecStatus;
using neet::TEncodeOptions;

// Pairs an encoded file with what a player should show. frames and delayMilliseconds run in
// parallel, one entry per frame; plays stays 0 for the stills, which is the loop value Pillow is
// expected to report.
struct TWritten {
    std::string name;
    TBytes bytes;
    std::vector<std::vector<uint32_t>> frames;  // whole canvases, as a player shows them
    std::vector<int> delayMilliseconds;
    int plays = 0;
};

// Builds two stills, a one-pixel picture and an animation of four frames, keeping the expected
// canvases beside the bytes. It uses EXPECT because gtest's ASSERT macros need a function
// returning void.
std::vector<TWritten> WrittenFiles() {
    std::vector<TWritten> files;
    CImage32 image;
    MakePainting(image, 48, 32, 41);
    for (const bool keepAlpha : {true, false}) {
        TWritten still;
        still.name = keepAlpha ? "still_rgba.png" : "still_rgb.png";
        TEncodeOptions options;
        options.keepAlpha = keepAlpha;
        options.dpi = keepAlpha ? 0 : 300;
        EXPECT_EQ(neet::EncodePNG(image, options, &still.bytes), ECodecStatus::kOk);
        std::vector<uint32_t> pixels = Pixels(image);
        if (!keepAlpha)
            for (uint32_t& p : pixels) p |= 0xFF000000u;
        still.frames = {pixels};
        still.delayMilliseconds = {1000};
        files.push_back(std::move(still));
    }
    TWritten one;
    one.name = "one.png";
    CImage32 dot(1, 1);
    dot.RowPtr(0)[0] = 0xC0102030u;
    EXPECT_EQ(neet::EncodePNG(dot, TEncodeOptions(), &one.bytes), ECodecStatus::kOk);
    one.frames = {Pixels(dot)};
    one.delayMilliseconds = {1000};
    files.push_back(std::move(one));

    TWritten animation;
    animation.name = "animation.png";
    animation.plays = 2;
    neet::CAPNGWriter writer;
    // At 10 ticks per second the delay 1 is 100 ms, and the later 2, 3 and 4 are 200, 300 and 400
    // ms; the last argument is the plays. The output goes to animation.bytes, so animation may be
    // moved only after Finish.
    writer.OpenMemory(&animation.bytes, 10, 2);
    writer.WriteImage(image, 1);
    animation.frames.push_back(Pixels(image));
    for (int i = 0; i < 3; ++i) {
        // The rectangles start at (4,3), (13,8) and (22,13), so neighbours overlap by 2 columns
        // and 4 rows, and the last ends at (33,22), within the 48 by 32 canvas.
        const neet::TRect r(4 + 9 * i, 3 + 5 * i, 11, 9);
        // The product cannot reach the alpha byte: it is at most 0x3355 * 3 * 53 = 2089419, below
        // 2^24, so the new pixels stay opaque.
        for (int y = r.y; y < r.Bottom(); ++y)
            for (int x = r.x; x < r.Right(); ++x)
                image.RowPtr(y)[x] = 0xFF000000u | 0x3355u * (i + 1) * (x + y);
        writer.WriteFrame(image, r, 2 + i);
        // image is changed in place, so the canvas saved here still holds the earlier rectangles,
        // as a player's screen should.
        animation.frames.push_back(Pixels(image));
    }
    EXPECT_TRUE(writer.Finish());
    animation.delayMilliseconds = {100, 200, 300, 400};
    files.push_back(std::move(animation));
    return files;
}

class PngPlayers : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so each has its own directory and freshly encoded
    // files. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_files = WrittenFiles();
        for (const TWritten& f : m_files) ASSERT_TRUE(WriteFileBytes(PathOf(f), f.bytes));
    }
    std::string PathOf(const TWritten& f) const {
        return m_dir.filePath(QString::fromStdString(f.name)).toStdString();
    }
    std::string Dir() const { return m_dir.path().toStdString(); }

    QTemporaryDir m_dir;
    std::vector<TWritten> m_files;
};

TEST_F(PngPlayers, PngcheckPassesAndLibpngDecodesOurPixels) {
    for (const TWritten& f : m_files) {
        SCOPED_TRACE(f.name);
        if (HaveProgram("pngcheck")) EXPECT_EQ(png_test::Run("pngcheck -q '" + PathOf(f) + "'"), 0);
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(DecodeWithLibpng(f.bytes, &w, &h, &pixels));
        // Plain libpng shows only the default image, so for the animation this checks that the
        // default image is the first frame.
        EXPECT_EQ(pixels, f.frames[0]);
        neet::TDecodedPicture picture;
        ASSERT_EQ(neet::LoadAPNG(f.bytes.data(), f.bytes.size(), &picture), ECodecStatus::kOk);
        ASSERT_EQ(picture.frames.size(), f.frames.size());
        for (size_t i = 0; i < f.frames.size(); ++i)
            EXPECT_EQ(Pixels(*picture.frames[i].image), f.frames[i]);
    }
}

// Pillow writes each frame as raw RGBA bytes and a line "frames duration... loop".
TEST_F(PngPlayers, PillowPlaysOurFramesDelaysAndPlays) {
    const std::string python = PythonWithPil();
    if (python.empty()) GTEST_SKIP() << "python3-pil is not installed";
    // Missing values come out as duration 0 and loop -1, so a still passes only if Pillow reports
    // 1000 ms and loop 0 for it.
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "path, out = sys.argv[1], sys.argv[2]\n"
        "im = Image.open(path)\n"
        "n = getattr(im, 'n_frames', 1)\n"
        "durations = []\n"
        "for i in range(n):\n"
        "    im.seek(i)\n"
        "    durations.append(int(round(im.info.get('duration', 0))))\n"
        "    open(out + '.%d.rgba' % i, 'wb').write(im.convert('RGBA').tobytes())\n"
        "open(out + '.txt', 'w').write(' '.join(map(str, [n] + durations + [im.info.get('loop', "
        "-1)])))\n";
    const std::string scriptPath = Dir() + "/play.py";
    ASSERT_TRUE(WriteFileBytes(scriptPath, TBytes(script, script + std::strlen(script))));
    for (const TWritten& f : m_files) {
        SCOPED_TRACE(f.name);
        const std::string out = Dir() + "/pil_" + f.name;
        ASSERT_EQ(png_test::Run(python + " '" + scriptPath + "' '" + PathOf(f) + "' '" + out + "'"),
                  0);
        const TBytes text = ReadFileBytes(out + ".txt");
        // The animation should give "4 100 200 300 400 2" and a still "1 1000 0".
        std::string expected = std::to_string(f.frames.size());
        for (const int ms : f.delayMilliseconds) expected += " " + std::to_string(ms);
        expected += " " + std::to_string(f.plays);
        EXPECT_EQ(std::string(text.begin(), text.end()), expected);
        for (size_t i = 0; i < f.frames.size(); ++i) {
            const TBytes rgba = ReadFileBytes(out + "." + std::to_string(i) + ".rgba");
            // Keeps the reads in steps of four within the buffer; a 48 by 32 canvas takes 6144
            // bytes, so a frame holding just the changed rectangle fails here.
            ASSERT_EQ(rgba.size(), f.frames[i].size() * 4);
            std::vector<uint32_t> pixels;
            for (size_t k = 0; k < rgba.size(); k += 4)
                pixels.push_back(uint32_t(rgba[k + 3]) << 24 | uint32_t(rgba[k]) << 16 |
                                 uint32_t(rgba[k + 1]) << 8 | rgba[k + 2]);
            EXPECT_EQ(pixels, f.frames[i]) << i;
        }
    }
}

TEST_F(PngPlayers, ApngdisSplitsOurFramesWithTheirDelays) {
    if (!HaveProgram("apngdis")) GTEST_SKIP() << "apngdis is not installed";
    for (const TWritten& f : m_files) {
        SCOPED_TRACE(f.name);
        const std::string prefix = "dis_" + f.name.substr(0, f.name.size() - 4) + "_";
        // Changing to the temporary directory first lets the file name and prefix stay relative,
        // and the results are looked for there.
        ASSERT_EQ(png_test::Run("cd '" + Dir() + "' && apngdis '" + f.name + "' " + prefix +
                                " >/dev/null"),
                  0);
        for (size_t i = 0; i < f.frames.size(); ++i) {
            char number[16];
            std::snprintf(number, sizeof(number), "%zu", i + 1);
            // apngdis pads the frame numbers to the width of the count.
            std::string stem = Dir() + "/" + prefix + number;
            const TBytes frame = ReadFileBytes(stem + ".png");
            int w = 0, h = 0;
            std::vector<uint32_t> pixels;
            ASSERT_TRUE(DecodeWithLibpng(frame, &w, &h, &pixels)) << stem;
            EXPECT_EQ(pixels, f.frames[i]) << i;
            const TBytes delay = ReadFileBytes(stem + ".txt");
            const std::string text(delay.begin(), delay.end());
            int numerator = 0, denominator = 0;
            ASSERT_EQ(std::sscanf(text.c_str(), "delay=%d/%d", &numerator, &denominator), 2)
                << text;
            // Multiplying first keeps the fraction: 1/10 gives 1000 / 10 = 100, where 1 / 10 in
            // integers would be 0.
            EXPECT_EQ(numerator * 1000 / denominator, f.delayMilliseconds[i]);
        }
    }
}

TEST_F(PngPlayers, FfprobeCountsOurFrames) {
    if (!HaveProgram("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
    for (const TWritten& f : m_files) {
        SCOPED_TRACE(f.name);
        const std::string out = Dir() + "/probe_" + f.name + ".txt";
        // Forcing the apng format makes ffprobe treat the stills as animations of one frame too.
        // -count_frames counts by reading the stream, and the csv setting leaves a bare number for
        // atoi.
        ASSERT_EQ(png_test::Run(
                      "ffprobe -v error -f apng -count_frames -select_streams v:0 -show_entries "
                      "stream=nb_read_frames -of csv=p=0 '" +
                      PathOf(f) + "' > '" + out + "'"),
                  0);
        const TBytes text = ReadFileBytes(out);
        EXPECT_EQ(std::atoi(std::string(text.begin(), text.end()).c_str()), int(f.frames.size()));
    }
}

TEST_F(PngPlayers, ImageMagickIdentifiesOurFilesWithoutWarnings) {
    if (!HaveProgram("identify")) GTEST_SKIP() << "ImageMagick is not installed";
    for (const TWritten& f : m_files) {
        SCOPED_TRACE(f.name);
        const std::string out = Dir() + "/identify_" + f.name + ".txt";
        // -regard-warnings lets a mere warning change the exit code, so the check for 0 covers
        // warnings as well as errors.
        ASSERT_EQ(png_test::Run("identify -regard-warnings -format '%w %h\\n' '" + PathOf(f) +
                                "' > '" + out + "' 2>&1"),
                  0);
        const TBytes text = ReadFileBytes(out);
        // side is the number of pixels, not an edge length: 1 for the dot, 1536 for the 48 by 32
        // pictures. A file of another size would expect "?" and fail until its case is added.
        const size_t side = f.frames[0].size();
        const std::string expected = side == 1 ? "1 1" : side == 48 * 32 ? "48 32" : "?";
        EXPECT_EQ(std::string(text.begin(), text.end()).substr(0, expected.size()), expected);
    }
}

}  // namespace png_players_test
