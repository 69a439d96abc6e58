// The brush-size list: the built-in sizes, "BrushSize.ini" read and written (only sizes in
// (0, 2000] survive), the next and previous walk, and the dialog's one-size-a-line text.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <optional>
#include <vector>

#include "ui/panels/brush/brush_size_file.h"

namespace {

using Sizes = std::vector<double>;

// Checks the size list in its two written forms, the numbered sections of the file and the plain
// text of the dialog, and the walk along it. The fixture gives each test a path in its own
// temporary folder, where no file exists until WriteText() or writeBrushSizeFile() makes one; the
// other tests work on values in memory. The two readers filter sizes alike but differ when nothing
// is left: the file reader falls back to the built-in sizes, the text parser returns an empty
// list.
class BrushSizeFile : public ::testing::Test {
protected:
    std::wstring Path() const { return (dir.path() + "/BrushSize.ini").toStdWString(); }
    // The file closes when f leaves scope, so the text is on disk before the test reads it.
    void WriteText(const QByteArray& text) {
        QFile f(QString::fromStdWString(Path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
};

TEST(BrushSizeDefaults, AreTheTwentyEightAscendingSizes) {
    const Sizes sizes = defaultBrushSizes();
    ASSERT_EQ(sizes.size(), 28u);
    EXPECT_EQ(sizes.front(), 0.5);
    EXPECT_EQ(sizes[2], 1.0);
    EXPECT_EQ(sizes[10], 12.0);
    EXPECT_EQ(sizes.back(), 2000.0);
    for (size_t i = 1; i < sizes.size(); ++i) EXPECT_LT(sizes[i - 1], sizes[i]) << i;
}

TEST_F(BrushSizeFile, MissingFileGivesTheBuiltInSizes) {
    EXPECT_EQ(readBrushSizeFile(Path()), defaultBrushSizes());
}

TEST_F(BrushSizeFile, WrittenListReadsBackInOrder) {
    // Unsorted and with 3 twice: the list is neither sorted nor rid of duplicates on its way
    // through the file.
    const Sizes mine = {3, 0.5, 2000, 12.25, 3};
    ASSERT_TRUE(writeBrushSizeFile(Path(), mine));
    EXPECT_EQ(readBrushSizeFile(Path()), mine);
}

TEST_F(BrushSizeFile, SavingAShorterListDropsTheOlderSizes) {
    ASSERT_TRUE(writeBrushSizeFile(Path(), defaultBrushSizes()));
    // The first write left sections 0 to 27. If [2] and later survived this one, the reader would
    // go on past 9 into the old sizes.
    ASSERT_TRUE(writeBrushSizeFile(Path(), {7, 9}));
    EXPECT_EQ(readBrushSizeFile(Path()), (Sizes{7, 9}));
}

TEST_F(BrushSizeFile, KeepsOnlySizesAboveZeroUpTo2000) {
    // A refused size is skipped and does not end the list: 0 and -3 come first, yet sections 2, 7
    // and 9 are still read.
    WriteText(
        "[0]\nsize=0\n[1]\nsize=-3\n[2]\nsize=2000\n[3]\nsize=2000.0001\n[4]\nsize=nan\n"
        "[5]\nsize=1e999\n[6]\nsize=abc\n[7]\nsize=0.5\n[8]\nsize=inf\n[9]\nsize=0.0001\n");
    EXPECT_EQ(readBrushSizeFile(Path()), (Sizes{2000, 0.5, 0.0001}));
}

TEST_F(BrushSizeFile, TheFirstMissingIndexEndsTheList) {
    // Section [2] is absent, so reading stops there and the 16 under [3] is never reached.
    WriteText("[0]\nsize=4\n[1]\nsize=8\n[3]\nsize=16\n");
    EXPECT_EQ(readBrushSizeFile(Path()), (Sizes{4, 8}));
}

TEST_F(BrushSizeFile, AFileWithNoKeptSizeGivesTheBuiltInSizes) {
    WriteText("[0]\nsize=0\n[1]\nsize=5000\n");
    EXPECT_EQ(readBrushSizeFile(Path()), defaultBrushSizes());
}

TEST_F(BrushSizeFile, GarbageReadsAsTheBuiltInSizes) {
    WriteText(QByteArray(4096, '\xff') + "\n[0]\nsize=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10)\n");
    EXPECT_EQ(readBrushSizeFile(Path()), defaultBrushSizes());
}

TEST_F(BrushSizeFile, AHugeListIsCutAtTheLimit) {
    QByteArray text;
    // Ten sections more than the limit; the same excess is given to the text parser below.
    for (int n = 0; n < kBrushSizeListMax + 10; ++n)
        text += "[" + QByteArray::number(n) + "]\nsize=1\n";
    WriteText(text);
    EXPECT_EQ(readBrushSizeFile(Path()).size(), size_t(kBrushSizeListMax));
    EXPECT_EQ(parseBrushSizeText(QString("1\n").repeated(kBrushSizeListMax + 10)).size(),
              size_t(kBrushSizeListMax));
}

TEST(BrushSizeWalk, NextAndPreviousOnTheBuiltInList) {
    struct Case {
        // A size between two entries gets both neighbours: 13 gives 15 and 12. On the last or
        // first entry the walk stays put, 2000 giving 2000 and 0.5 giving 0.5, while a size beyond
        // the end it walks towards gives no value, as 3000 does for next and 0.1 for previous.
        double current;
        std::optional<double> next;
        std::optional<double> prev;
    };
    const Case cases[] = {
        {12, 15, 10},
        {13, 15, 12},
        {2000, 2000, 1500},
        {0.5, 0.7, 0.5},
        {3000, std::nullopt, 2000},
        {0.1, 0.5, std::nullopt},
        {1, 1.5, 0.7},
    };
    const Sizes sizes = defaultBrushSizes();
    for (const Case& c : cases) {
        EXPECT_EQ(nextBrushSize(sizes, c.current), c.next) << c.current;
        EXPECT_EQ(prevBrushSize(sizes, c.current), c.prev) << c.current;
    }
}

TEST(BrushSizeWalk, AnEmptyListChangesNothing) {
    EXPECT_EQ(nextBrushSize({}, 10), std::nullopt);
    EXPECT_EQ(prevBrushSize({}, 10), std::nullopt);
}

TEST(BrushSizeText, KeepsNumbersInRangeInTheOrderWritten) {
    // Spaces around a number are ignored, blank and unreadable lines are skipped, and the repeated
    // 5 is kept.
    EXPECT_EQ(parseBrushSizeText("5\n\n  12.5  \nabc\n0\n2000\n2001\n-3\n5"),
              (Sizes{5, 12.5, 2000, 5}));
    // Hexadecimal and a decimal comma do not count as numbers, so 0x10 and 1,5 are dropped rather
    // than read in part.
    EXPECT_EQ(parseBrushSizeText("nan\ninf\n1e999\n0x10\n1,5\n"), Sizes{});
    EXPECT_EQ(parseBrushSizeText(""), Sizes{});
}

TEST(BrushSizeText, WritesSixSignificantDigitsALine) {
    // 12.345678 comes out as 12.3457, so a size with more than six digits changes on a trip
    // through the text; the built-in sizes come back exactly.
    EXPECT_EQ(brushSizeText({0.5, 1, 2.5, 1000, 12.345678}), "0.5\n1\n2.5\n1000\n12.3457\n");
    EXPECT_EQ(parseBrushSizeText(brushSizeText(defaultBrushSizes())), defaultBrushSizes());
}

}  // namespace
