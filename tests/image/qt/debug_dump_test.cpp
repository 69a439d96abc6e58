/*
 * Runs the debug dump functions against a temporary folder and checks which files appear, how they
 * are named and what pixels or bytes they hold. The on/off switch, the folder and the counter are
 * state shared by the whole process, so the fixture resets the counter before a test and clears
 * all three afterwards. A dump writes only when both the switch and the folder are set, which
 * TurnOn does in one step. Expected file names follow from the counter, which moves on by one for
 * a path made, so adding a dump in the middle of a test renumbers the later files. Pictures are
 * read back through QImage.
 */
#include "image/qt/debug_dump.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"

namespace debug_dump_test {

class DebugDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The trailing slash is required: a dump path is the folder text with the file name
        // appended directly, as the cases in DumpPathNumbering show.
        m_folder = m_dir.path().toStdWString() + L"/";
        neet::SetDumpCounter(0);
    }
    // Runs before m_dir is destroyed and its directory removed, so no later test is left with
    // dumping switched on and pointing at a deleted folder.
    void TearDown() override {
        neet::SetDumpEnabled(false);
        neet::SetDumpFolder(L"");
        neet::SetDumpCounter(0);
    }
    void TurnOn() {
        neet::SetDumpFolder(m_folder);
        neet::SetDumpEnabled(true);
    }
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }
    // The format is named explicitly, so a dump that is not a BMP loads as a null image instead of
    // being recognised as something else.
    QImage Load(const QString& name) const { return QImage(m_dir.path() + "/" + name, "BMP"); }

    // Every dump once, on small images.
    int DumpEverything() {
        neet::CImageTile1 t1(20, 10);
        neet::CImageTile8 t8(20, 10);
        neet::CImageTile32 t32(20, 10);
        neet::CImageTile64 t64(20, 10);
        neet::CImage32 img(4, 4);
        neet::CDirtyTileGrid grid(200, 200);
        grid.MarkCell(0, 0);
        // Each successful dump adds 1, so the sum is 10 when all of them write and 0 when none
        // does. The order of the calls fixes the numbers in EveryDumpWritesANumberedFileWhileOn.
        int written = 0;
        written += neet::DumpTile1(t1, "a");
        written += neet::DumpTile8(t8, "b");
        written += neet::DumpTile32(t32, "c");
        written += neet::DumpTileAs32(t1, "d");
        written += neet::DumpTileAs32(t8, "e");
        written += neet::DumpTileAs32(t64, "f");
        written += neet::DumpImage32(img, "g");
        written += neet::DumpImage32(img);
        written += neet::DumpDirtyGrid(grid, "h");
        written += neet::DumpTextLines({"x"}, "i");
        return written;
    }

    QTemporaryDir m_dir;
    std::wstring m_folder;
};

TEST_F(DebugDumpTest, NothingHappensWhileOff) {
    EXPECT_FALSE(neet::IsDumpEnabled());
    EXPECT_TRUE(neet::GetDumpFolder().empty());
    EXPECT_EQ(DumpEverything(), 0);

    neet::SetDumpFolder(m_folder);  // folder set, switch off
    EXPECT_EQ(DumpEverything(), 0);
    neet::SetDumpFolder(L"");
    neet::SetDumpEnabled(true);  // switch on, no folder
    EXPECT_EQ(DumpEverything(), 0);

    // A dump that is switched off must not use up a number either, otherwise the first real dump
    // would not start at 0000.
    EXPECT_EQ(neet::GetDumpCounter(), 0);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(DebugDumpTest, EveryDumpWritesANumberedFileWhileOn) {
    TurnOn();
    EXPECT_EQ(DumpEverything(), 10);
    EXPECT_EQ(neet::GetDumpCounter(), 10);
    // The zero padding makes the sort by name equal to the order of writing. The dump without a
    // name gets the number alone, with no underscore.
    EXPECT_EQ(Files(),
              QStringList({"0000_a.bmp", "0001_b.bmp", "0002_c.bmp", "0003_d.bmp", "0004_e.bmp",
                           "0005_f.bmp", "0006_g.bmp", "0007.bmp", "0008_h.bmp", "0009_i.txt"}));
}

// Only builds paths, so dumping stays off and the folder need not exist. Numbers are padded to
// four digits and simply grow beyond that, as 12345 shows. Kind 0 gives .bmp and kind 1 .txt;
// another kind gives an empty path but still uses up a number, which the counter check in the loop
// covers.
TEST_F(DebugDumpTest, DumpPathNumbering) {
    neet::SetDumpFolder(L"/dumps/");
    const struct {
        int counter;
        const char* name;
        int kind;
        const wchar_t* path;
    } cases[] = {
        {0, "", 0, L"/dumps/0000.bmp"},
        {9, "x", 1, L"/dumps/0009_x.txt"},
        {10, "", 0, L"/dumps/0010.bmp"},
        {12, "tile", 0, L"/dumps/0012_tile.bmp"},
        {99, "", 0, L"/dumps/0099.bmp"},
        {100, "", 0, L"/dumps/0100.bmp"},
        {999, "", 1, L"/dumps/0999.txt"},
        {1000, "", 0, L"/dumps/1000.bmp"},
        {12345, "é", 0, L"/dumps/12345_é.bmp"},
        {5, "x", 2, L""},
        {5, "x", -1, L""},
    };
    for (const auto& c : cases) {
        neet::SetDumpCounter(c.counter);
        EXPECT_EQ(neet::MakeDumpPath(c.name, c.kind), c.path) << c.counter;
        EXPECT_EQ(neet::GetDumpCounter(), c.counter + 1) << c.counter;
    }
    // The largest int is still used as a number, then the counter restarts at 0 instead of
    // overflowing.
    neet::SetDumpCounter(INT_MAX);
    EXPECT_EQ(neet::MakeDumpPath("", 0), L"/dumps/2147483647.bmp");
    EXPECT_EQ(neet::GetDumpCounter(), 0);
}

TEST_F(DebugDumpTest, TiledImagesAreWrittenAsBmpAt600Dpi) {
    TurnOn();
    neet::SetDumpCounter(12);
    // At 140 pixels wide the image needs a second 128-pixel tile column, so the pixel at x 139
    // also checks that the columns are joined correctly.
    neet::CImageTile1 t1(140, 3);
    t1.SetPixel(139, 2, 1);
    ASSERT_TRUE(neet::DumpTile1(t1, "tile"));
    const QImage mono = Load("0012_tile.bmp");
    ASSERT_FALSE(mono.isNull());
    EXPECT_EQ(mono.depth(), 1);
    EXPECT_EQ(mono.size(), QSize(140, 3));
    EXPECT_EQ(mono.pixel(139, 2), 0xFF000000u);  // ink shows black
    EXPECT_EQ(mono.pixel(0, 0), 0xFFFFFFFFu);
    // 600 dpi is 600 / 0.0254 = 23622.05 dots per metre, stored as 23622.
    EXPECT_EQ(mono.dotsPerMeterX(), 23622);

    neet::CImageTile8 t8(5, 2);
    t8.SetPixel(1, 1, 255);
    // Coverage is shown inverted, as ink on white paper: 0x40 becomes 255 - 64 = 191, which is
    // 0xBF.
    t8.SetPixel(2, 1, 0x40);
    ASSERT_TRUE(neet::DumpTile8(t8, ""));
    const QImage grey = Load("0013.bmp");
    ASSERT_FALSE(grey.isNull());
    EXPECT_EQ(grey.depth(), 8);
    EXPECT_EQ(grey.pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(grey.pixel(2, 1), 0xFFBFBFBFu);
    EXPECT_EQ(grey.pixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(DebugDumpTest, ThirtyTwoBitDumpsAreFlattenedOnTheChecker) {
    TurnOn();
    neet::CImageTile32 t(20, 10);
    t.SetPixel(1, 1, 0xFF102030u);
    ASSERT_TRUE(neet::DumpTile32(t, "t"));
    const QImage out = Load("0000_t.bmp");
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.pixel(1, 1), 0xFF102030u);
    EXPECT_EQ(out.pixel(0, 0), 0xFFE0E0E0u);  // transparent: the light square at the origin
    // At x 4 the next, darker square has begun. Pixel (5, 5), checked further down, lies one
    // square across and one down and is therefore light again.
    EXPECT_EQ(out.pixel(4, 0), 0xFFC0C0C0u);

    neet::CImage32 img(6, 6);
    neet::Fill(img, 0u);
    const uint32_t before = img.RowPtr(0)[0];
    ASSERT_TRUE(neet::DumpImage32(img, "i"));
    EXPECT_EQ(img.RowPtr(0)[0], before);  // a copy is flattened, not the caller's image
    EXPECT_EQ(Load("0001_i.bmp").pixel(5, 5), 0xFFE0E0E0u);
}

TEST_F(DebugDumpTest, OtherDepthsShowAs32Bit) {
    TurnOn();
    neet::CImageTile8 t8(10, 4);
    t8.SetPixel(3, 2, 255);
    ASSERT_TRUE(neet::DumpTileAs32(t8, "e"));
    const QImage a = Load("0000_e.bmp");
    ASSERT_EQ(a.size(), QSize(10, 4));
    EXPECT_NE(a.pixel(3, 2), a.pixel(2, 2));

    neet::CImageTile64 t64(3, 1);
    // The four 16-bit channels each shrink to 8 bits: 0xFFFF to 0xFF, 0x8000 to 0x80, 0x4000 to
    // 0x40 and 0x2000 to 0x20.
    t64.SetPixel(0, 0, 0xFFFF'8000'4000'2000ull);
    ASSERT_TRUE(neet::DumpTileAs32(t64, "f"));
    EXPECT_EQ(Load("0001_f.bmp").pixel(0, 0), 0xFF804020u);

    // 16-bit coverage shows as 8-bit coverage does: 65535 as 255, half as half.
    neet::CImageTile<neet::CImage16, 128> t16;
    ASSERT_TRUE(t16.Resize(10, 4));
    t16.SetPixel(3, 2, 65535);
    // 32896 is 128 * 257, the 16-bit value that matches 8-bit 128, just as 65535 is 255 * 257.
    // That is why the two dumps can be compared as whole images.
    t16.SetPixel(5, 1, 32896);
    t8.SetPixel(5, 1, 128);
    ASSERT_TRUE(neet::DumpTileAs32(t16, "h"));
    ASSERT_TRUE(neet::DumpTileAs32(t8, "e"));
    const QImage wide16 = Load("0002_h.bmp"), wide8 = Load("0003_e.bmp");
    ASSERT_EQ(wide16.size(), QSize(10, 4));
    EXPECT_EQ(wide16, wide8);
    EXPECT_NE(wide16.pixel(3, 2), wide16.pixel(2, 2));
}

// Cells are 128 pixels wide and squares are inset by 2. Cell (1, 0) spans x 128 to 255, so white
// runs from 130 to 253. Cell (2, 1) starts at (256, 128) and is cut off by the image; the inset
// counts from the full cell, so white reaches the last pixel (299, 199) with no border there.
TEST_F(DebugDumpTest, DirtyGridDrawsInsetWhiteSquares) {
    TurnOn();
    neet::CDirtyTileGrid grid(300, 200);
    grid.MarkCell(1, 0);
    grid.MarkCell(2, 1);  // a partial cell at the corner
    ASSERT_TRUE(neet::DumpDirtyGrid(grid, "g"));
    const QImage out = Load("0000_g.bmp");
    ASSERT_EQ(out.size(), QSize(300, 200));
    const struct {
        int x, y;
        QRgb colour;
    } cases[] = {{130, 2, 0xFFFFFFFF},  {253, 125, 0xFFFFFFFF}, {129, 2, 0xFF000000},
                 {130, 1, 0xFF000000},  {254, 125, 0xFF000000}, {253, 126, 0xFF000000},
                 {2, 2, 0xFF000000},    {258, 130, 0xFFFFFFFF}, {299, 199, 0xFFFFFFFF},
                 {257, 130, 0xFF000000}};
    for (const auto& c : cases) EXPECT_EQ(out.pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(DebugDumpTest, TextLinesEndInOneLineFeedEach) {
    TurnOn();
    ASSERT_TRUE(neet::DumpTextLines({"first", "", "ü third"}, "log"));
    QFile f(m_dir.path() + "/0000_log.txt");
    // Opened without the Text flag, so the comparison sees the raw bytes and a carriage return
    // would make it fail.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("first\n\n\xC3\xBC third\n"));
    ASSERT_TRUE(neet::DumpTextLines({}, ""));
    EXPECT_EQ(QFileInfo(m_dir.path() + "/0001.txt").size(), 0);
}

TEST_F(DebugDumpTest, EmptyImagesAndMissingFoldersWriteNothing) {
    TurnOn();
    neet::CImageTile32 empty32;
    neet::CImageTile1 empty1;
    neet::CDirtyTileGrid emptyGrid(0, 0);
    EXPECT_FALSE(neet::DumpTile32(empty32, "x"));
    EXPECT_FALSE(neet::DumpTile1(empty1, "x"));
    EXPECT_FALSE(neet::DumpTileAs32(empty1, "x"));
    EXPECT_FALSE(neet::DumpDirtyGrid(emptyGrid, "x"));
    EXPECT_TRUE(Files().isEmpty());

    // The dump does not create the folder; it reports failure.
    neet::SetDumpFolder(m_folder + L"missing/");
    neet::CImage32 img(2, 2);
    EXPECT_FALSE(neet::DumpImage32(img, "x"));
    EXPECT_FALSE(neet::DumpTextLines({"a"}, "x"));
}

TEST_F(DebugDumpTest, NonAsciiFolder) {
    const QString folder = m_dir.path() + QString::fromUtf8("/ダンプ_ü");
    ASSERT_TRUE(QDir().mkpath(folder));
    neet::SetDumpFolder(folder.toStdWString() + L"/");
    neet::SetDumpEnabled(true);
    neet::CImage32 img(2, 2);
    ASSERT_TRUE(neet::DumpImage32(img, "名前"));
    EXPECT_TRUE(QFileInfo::exists(folder + QString::fromUtf8("/0000_名前.bmp")));
}

}  // namespace debug_dump_test
