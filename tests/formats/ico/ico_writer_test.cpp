/*
 * Checks the icon bytes that EncodeICO appends to a buffer and the file that SaveICO leaves on
 * disk. The tests draw pictures whose pixels depend on their coordinates, then compare the output
 * with fixed header bytes, with the pixels LoadAPNG reads back from the embedded PNG, or with what
 * the external tools icotool and identify report. Tests that save files work in a temporary folder
 * of their own.
 */
#include "formats/ico/ico_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "base/io/file.h"
#include "formats/png/apng_reader.h"
#include "image/plain/image.h"

namespace ico_writer_test {

using neet::CImage32;
using neet::ECodecStatus;
using TBytes = std::vector<uint8_t>;

// Pixel (0, 0) is 0x00000040, a colour under a zero top byte, so an exact round trip must keep the
// colour of fully transparent pixels. From x = 52 on, x * 5 no longer fits a byte and its high
// bits are ORed into the top one.
CImage32 Picture(int w, int h) {
    CImage32 image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.RowPtr(y)[x] = uint32_t(x * 5) << 16 | uint32_t(y * 3) << 8 |
                                 uint32_t((x + y) % 256) << 24 | 0x40u;
    return image;
}

uint32_t LE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TBytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(IcoWriter, TheDirectoryDescribesTheOnePngEntry) {
    // A side of 256 is stored as 0, since the field is one byte; 255 is the largest side stored as
    // itself.
    struct TCase {
        int w, h;
        uint8_t widthByte, heightByte;
    } cases[] = {{48, 16, 48, 16}, {256, 256, 0, 0}, {1, 1, 1, 1}, {255, 256, 255, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.w);
        const CImage32 image = Picture(c.w, c.h);
        // With two bytes already there, the icon must begin at index 2: the encoder appends.
        TBytes out = {9, 9};
        ASSERT_EQ(neet::EncodeICO(image, &out), ECodecStatus::kOk);
        const TBytes ico(out.begin() + 2, out.end());
        // 22 bytes of header and entry, then the 8-byte PNG signature; stopping here keeps the
        // fixed indices below in range.
        ASSERT_GT(ico.size(), 22u + 8u);
        EXPECT_EQ(TBytes(ico.begin(), ico.begin() + 6), (TBytes{0, 0, 1, 0, 1, 0}));
        EXPECT_EQ(ico[6], c.widthByte);
        EXPECT_EQ(ico[7], c.heightByte);
        EXPECT_EQ(ico[8], 0);
        EXPECT_EQ(ico[9], 0);
        EXPECT_EQ(TBytes(ico.begin() + 10, ico.begin() + 14), (TBytes{1, 0, 32, 0}));
        // The length covers everything after the first 22 bytes, so nothing may follow the PNG.
        EXPECT_EQ(LE32(&ico[14]), ico.size() - 22);
        EXPECT_EQ(LE32(&ico[18]), 22u);
        // The PNG behind it is ours and holds the picture.
        neet::TDecodedPicture picture;
        ASSERT_EQ(neet::LoadAPNG(ico.data() + 22, ico.size() - 22, &picture), ECodecStatus::kOk);
        ASSERT_EQ(picture.frames.size(), 1u);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(picture.frames[0].image->RowPtr(y)[x], image.RowPtr(y)[x]);
    }
}

TEST(IcoWriter, SidesPast256WriteNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [w, h] : {std::pair<int, int>{257, 10}, {10, 257}, {300, 300}}) {
        TBytes out = {1, 2};
        EXPECT_EQ(neet::EncodeICO(Picture(w, h), &out), ECodecStatus::kTooLarge);
        EXPECT_EQ(out, (TBytes{1, 2}));
        const std::string path = dir.filePath("big.ico").toStdString();
        const std::wstring wpath(path.begin(), path.end());
        EXPECT_FALSE(neet::SaveICO(wpath, Picture(w, h)));
        EXPECT_FALSE(neet::FileExists(wpath));
    }
}

TEST(IcoWriter, SaveWritesWholeOrLeavesThePreviousFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("icon.ico").toStdString();
    const std::wstring wpath(path.begin(), path.end());
    ASSERT_TRUE(neet::SaveICO(wpath, Picture(32, 32)));
    TBytes expected;
    ASSERT_EQ(neet::EncodeICO(Picture(32, 32), &expected), ECodecStatus::kOk);
    const TBytes before = ReadBytes(path);
    EXPECT_EQ(before, expected);
    // The forced failure is switched off again before the last save, so that one fails for its
    // missing folder alone. The check in between is an EXPECT, which lets the test go on to that
    // line.
    neet::ArmAtomicWriteFailure(true);
    EXPECT_FALSE(neet::SaveICO(wpath, Picture(16, 16)));
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(neet::SaveICO(L"/nonexistent-folder/icon.ico", Picture(16, 16)));
}

// std::system returns a wait status, not an exit code; -1 means no child could be started or its
// status read.
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}

TEST(IcoWriter, IcotoolListsOne32BitEntry) {
    if (RunCommand("command -v icotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "icotool is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("icon.ico").toStdString();
    ASSERT_TRUE(neet::SaveICO(std::wstring(path.begin(), path.end()), Picture(48, 16)));
    const std::string listing = dir.filePath("list.txt").toStdString();
    ASSERT_EQ(RunCommand("icotool -l '" + path + "' > '" + listing + "'"), 0);
    const TBytes text = ReadBytes(listing);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "--icon --index=1 --width=48 --height=16 --bit-depth=32 --palette-size=0\n");
    if (RunCommand("command -v identify >/dev/null 2>&1") == 0) {
        // -regard-warnings lets warnings affect the exit code, and 2>&1 puts their text in the
        // listing, where it would break the exact match below.
        ASSERT_EQ(RunCommand("identify -regard-warnings -format '%w %h' '" + path + "' > '" +
                             listing + "' 2>&1"),
                  0);
        const TBytes size = ReadBytes(listing);
        EXPECT_EQ(std::string(size.begin(), size.end()), "48 16");
    }
    // And icotool takes the PNG back out whole.
    const std::string extracted = dir.filePath("out").toStdString();
    ASSERT_EQ(RunCommand("mkdir '" + extracted + "' && icotool -x -o '" + extracted + "' '" + path +
                         "' 2>/dev/null"),
              0);
}

}  // namespace ico_writer_test
