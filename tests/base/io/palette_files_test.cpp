/*
 * Checks how palettes and the colour history are written to INI files, read back and kept in
 * order. Some tests make a full trip through writer and reader; others put raw text on disk, so
 * that the reader meets content its writer would not produce. Entries lie in sections numbered
 * from 0, each with decimal channels, and palettes add a name. A palette group maps to a file of
 * its own, which exists just while the group has entries. The history is a list with the newest
 * colour first and a fixed maximum length.
 */
#include "base/io/palette_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>
#include <string>

namespace neet {
// gtest finds this by looking in the namespace of the printed type, so it has to stand in neet. It
// makes failed comparisons show the colour in hexadecimal beside the name.
void PrintTo(const TPaletteEntry& e, std::ostream* os) {
    *os << std::hex << e.color << " \"" << QString::fromStdWString(e.name).toStdString() << '"';
}
}  // namespace neet

namespace palette_files_test {

using neet::TPalette;
using neet::TPaletteEntry;
using neet::TPaletteGroups;

// Writes the bytes exactly as given, without any INI library in between, so tests can store
// malformed text.
void WriteText(const std::wstring& path, const QByteArray& text) {
    QFile f(QString::fromStdWString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text), text.size());
}

class PaletteFilesTest : public ::testing::Test {
protected:
    // The folder string carries its closing slash, so a file name can be appended directly.
    std::wstring Folder() const { return (m_dir.path() + "/").toStdWString(); }
    std::wstring Path(const std::wstring& name) const { return Folder() + name; }
    QStringList Files() const {
        // Hidden files are listed too, so a stray helper file left by a save would also make the
        // comparisons fail.
        QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
};

TEST(PaletteNamesTest, GroupFileNames) {
    const struct {
        int group;
        const wchar_t* name;
    } cases[] = {{-1, L"Palette.ini"}, {0, L"Palette.ini"},   {1, L"Palette2.ini"},
                 {5, L"Palette6.ini"}, {9, L"Palette10.ini"}, {15, L"Palette16.ini"}};
    // File numbers are one higher than group numbers, so group 5 is in Palette6.ini. Group 0 has
    // no number, and a negative group falls back to the same name.
    for (const auto& c : cases) EXPECT_EQ(neet::PaletteFileName(c.group), c.name) << c.group;
}

TEST(PaletteNamesTest, DefaultPaletteAppendsItsColours) {
    TPalette palette = {TPaletteEntry{0xFF123456u, L"kept"}};
    neet::AppendDefaultPalette(palette);
    // The 110 built-in colours are added behind the entry already present, giving 111. Nothing is
    // cleared first.
    ASSERT_EQ(palette.size(), 111u);
    EXPECT_EQ(palette[0].name, L"kept");
    const struct {
        size_t index;
        uint32_t color;
    } samples[] = {{0, 0xFF000000u},  {9, 0xFFE5E5E5u},  {10, 0xFFFFF6DFu},  {17, 0xFFB7215Au},
                   {18, 0xFFB7215Au}, {20, 0xFFFFF1DFu}, {21, 0xFFFFF1DFu},  {55, 0xFFFD510Au},
                   {79, 0xFF0068C6u}, {80, 0xFF0068C6u}, {103, 0xFFFF0000u}, {109, 0xFFFFFFFFu}};
    // The sample indexes count within the built-in list, so the entry in front shifts them by one.
    // Neighbours such as 17 and 18 hold the same colour, which shows that repeats are kept.
    for (const auto& s : samples) EXPECT_EQ(palette[s.index + 1].color, s.color) << s.index;
    for (size_t i = 1; i < palette.size(); ++i) {
        EXPECT_EQ(palette[i].name, L"NONAME");
        EXPECT_EQ(palette[i].color >> 24, 0xFFu);
    }
}

TEST_F(PaletteFilesTest, FreshFolderGivesDefaultsAndSavesOnlyTheFirstGroup) {
    ASSERT_TRUE(m_dir.isValid());
    TPaletteGroups groups;
    // Left over from an earlier use: loading has to clear a group that has no file, or this entry
    // would survive.
    groups[3].push_back(TPaletteEntry{0xFF010203u, L"stale"});
    neet::LoadPaletteGroups(Folder(), groups);
    TPalette defaults;
    neet::AppendDefaultPalette(defaults);
    // Just the first group is filled with the built-in colours when its file is missing; the
    // others stay empty.
    EXPECT_EQ(groups[0], defaults);
    for (int n = 1; n < neet::kPaletteGroupCount; ++n) EXPECT_TRUE(groups[size_t(n)].empty()) << n;

    ASSERT_TRUE(neet::SavePaletteGroups(Folder(), groups));
    EXPECT_EQ(Files(), QStringList{"Palette.ini"});
    TPalette back;
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"Palette.ini"), back));
    EXPECT_EQ(back, defaults);
}

TEST_F(PaletteFilesTest, EmptiedGroupRemovesItsFile) {
    ASSERT_TRUE(m_dir.isValid());
    TPaletteGroups groups;
    groups[0] = {TPaletteEntry{0xFF102030u, L"a"}};
    groups[5] = {TPaletteEntry{0xFF405060u, L"b"}};
    ASSERT_TRUE(neet::SavePaletteGroups(Folder(), groups));
    EXPECT_EQ(Files(), (QStringList{"Palette.ini", "Palette6.ini"}));

    groups[5].clear();
    // Saving has to delete the file of an emptied group. If it merely skipped the group, the old
    // colours would come back with the next load.
    ASSERT_TRUE(neet::SavePaletteGroups(Folder(), groups));
    EXPECT_EQ(Files(), QStringList{"Palette.ini"});

    // An emptied first group starts from the built-in colours again.
    groups[0].clear();
    ASSERT_TRUE(neet::SavePaletteGroups(Folder(), groups));
    EXPECT_TRUE(Files().isEmpty());
    TPaletteGroups again;
    neet::LoadPaletteGroups(Folder(), again);
    // With its file gone the first group cannot be told from one in a fresh folder, so it gets the
    // 110 built-in colours.
    EXPECT_EQ(again[0].size(), 110u);
}

TEST_F(PaletteFilesTest, AllGroupsAndHistorySurviveAWriteAndRead) {
    ASSERT_TRUE(m_dir.isValid());
    TPaletteGroups groups;
    // Group n gets n + 1 entries whose colours differ between groups, so mixing up two files or
    // losing an entry would show. The names add non-ASCII letters and an equals sign, which
    // separates key and value in the file.
    for (int n = 0; n < neet::kPaletteGroupCount; ++n)
        for (int i = 0; i <= n; ++i)
            groups[size_t(n)].push_back(
                TPaletteEntry{uint32_t(0x10 * i) << 24 | uint32_t(n * 16 + i) << 16 |
                                  uint32_t(255 - i) << 8 | uint32_t(i * 7),
                              L"Farbe \u00fc \u30d6\u30e9\u30b7 " + std::to_wstring(n) + L"=" +
                                  std::to_wstring(i)});
    TPalette history;
    for (uint32_t i = 0; i < 40; ++i) history.push_back({0x7F000000u | (i * 0x030507u), L"NONAME"});
    ASSERT_TRUE(neet::SavePaletteGroups(Folder(), groups));
    ASSERT_TRUE(neet::WriteColorHistoryFile(Path(L"ColorHistory.ini"), history));

    TPaletteGroups back;
    neet::LoadPaletteGroups(Folder(), back);
    // Starts with an entry so that the comparison below also shows that reading replaces the list.
    TPalette historyBack = {TPaletteEntry{}};
    neet::ReadColorHistoryFile(Path(L"ColorHistory.ini"), historyBack);
    // Alpha is not kept: every colour comes back opaque.
    for (TPaletteGroups* g : {&groups}) {
        for (TPalette& p : *g)
            for (TPaletteEntry& e : p) e.color |= 0xFF000000u;
    }
    for (TPaletteEntry& e : history) e.color |= 0xFF000000u;
    for (int n = 0; n < neet::kPaletteGroupCount; ++n)
        EXPECT_EQ(back[size_t(n)], groups[size_t(n)]) << n;
    EXPECT_EQ(historyBack, history);
}

TEST_F(PaletteFilesTest, PlainDecimalsGapsAndMissingChannels) {
    ASSERT_TRUE(m_dir.isValid());
    // Groups 0, 1 and 3: the list ends at the gap. Entry 1 lacks g and b, which read 0 and not
    // entry 0's values; b=300 keeps its low byte; an unquoted name with a comma is one name.
    WriteText(Path(L"p.bvp"),
              "[0]\nname=Sky, "
              "blue\nr=12\ng=200\nb=300\n[1]\nname=\nr=7\n[3]\nname=late\nr=1\ng=1\nb=1\n");
    TPalette palette = {TPaletteEntry{0xFF000001u, L"old"}};
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"p.bvp"), palette));
    ASSERT_EQ(palette.size(), 2u);
    // The channels 12, 200 and 300 become 0C, C8 and 2C, as 300 is 0x12C and keeps its low byte.
    // With the alpha set to FF that gives 0xFF0CC82C.
    EXPECT_EQ(palette[0], (TPaletteEntry{0xFF0CC82Cu, L"Sky, blue"}));
    EXPECT_EQ(palette[1], (TPaletteEntry{0xFF070000u, L""}));

    // A value of -1 keeps its low byte FF, and text that is no number reads as 0. Section 2 has a
    // g but no r and is not counted, so it is r that marks a history entry.
    WriteText(Path(L"ColorHistory.ini"), "[0]\nr=255\ng=128\nb=-1\n[1]\nr=abc\n[2]\ng=5\n");
    TPalette history;
    neet::ReadColorHistoryFile(Path(L"ColorHistory.ini"), history);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0], (TPaletteEntry{0xFFFF80FFu, L"NONAME"}));
    EXPECT_EQ(history[1], (TPaletteEntry{0xFF000000u, L"NONAME"}));
}

TEST_F(PaletteFilesTest, ExportedPaletteReadIntoOneGroupLeavesTheOthers) {
    ASSERT_TRUE(m_dir.isValid());
    TPaletteGroups groups;
    for (int n = 0; n < neet::kPaletteGroupCount; ++n)
        groups[size_t(n)] = {TPaletteEntry{0xFF000000u | uint32_t(n), L"g" + std::to_wstring(n)}};
    groups[3].push_back(TPaletteEntry{0xFFABCDEFu, L"second"});
    // A full copy is needed for comparison, because reading the file changes group 7 in place.
    const TPaletteGroups before = groups;
    ASSERT_TRUE(neet::WritePaletteFile(Path(L"export.bvp"), groups[3]));
    // The file does not record which group it came from; the caller chooses the target list, and
    // its old content is replaced.
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"export.bvp"), groups[7]));
    for (int n = 0; n < neet::kPaletteGroupCount; ++n)
        EXPECT_EQ(groups[size_t(n)], n == 7 ? before[3] : before[size_t(n)]) << n;

    // A file that is not there changes nothing.
    EXPECT_FALSE(neet::ReadPaletteFile(Path(L"missing.bvp"), groups[7]));
    EXPECT_EQ(groups[7], before[3]);
    // An empty list is written as a file that reads as an empty list.
    ASSERT_TRUE(neet::WritePaletteFile(Path(L"empty.bvp"), TPalette()));
    // An existing file without entries reads successfully and empties the list, while the missing
    // file above returned false and left it alone.
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"empty.bvp"), groups[7]));
    EXPECT_TRUE(groups[7].empty());
    // An empty history still gets a file, unlike an emptied palette group.
    ASSERT_TRUE(neet::WriteColorHistoryFile(Path(L"ColorHistory.ini"), TPalette()));
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(Path(L"ColorHistory.ini"))));
    // Writing over an exported file replaces it: a shorter list leaves nothing behind.
    ASSERT_TRUE(neet::WritePaletteFile(Path(L"export.bvp"), groups[0]));
    TPalette back;
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"export.bvp"), back));
    EXPECT_EQ(back, before[0]);
}

TEST_F(PaletteFilesTest, GarbageFilesReadSafely) {
    ASSERT_TRUE(m_dir.isValid());
    // The first sample with content gives its length, because it begins with a zero byte at which
    // the constructor would otherwise stop.
    const QByteArray files[] = {
        QByteArray(),
        QByteArray("\x00\xff\xfe\x01[\n=\n", 8),
        "[[[[\n]]]]=\n==\n",
        "[0]\nname\n[0\nr=1\n",
        "[0]\nname=@Variant(\\0\\0\\0\\x7f\\0\\0\\0)\nr=@Variant(garbage\n",
        "[0]\nname=x\nr=99999999999999999999999\ng=-99999999999\nb=1e9\n",
        "[General]\n0\\name=a\n0\\r=1\n",
        "[4294967296]\nname=a\n[-1]\nname=b\n",
    };
    for (const QByteArray& file : files) {
        WriteText(Path(L"bad.ini"), file);
        TPalette palette = {TPaletteEntry{0xFF112233u, L"old"}};
        // Damaged content is not an error: a file that can be opened returns true. The checks
        // below ask for general rules instead of exact results: opaque colours, a limited history
        // and the fixed history name.
        EXPECT_TRUE(neet::ReadPaletteFile(Path(L"bad.ini"), palette));
        for (const TPaletteEntry& e : palette) EXPECT_EQ(e.color >> 24, 0xFFu);
        TPalette history;
        neet::ReadColorHistoryFile(Path(L"bad.ini"), history);
        EXPECT_LE(history.size(), size_t(neet::kColorHistoryMax));
        for (const TPaletteEntry& e : history) EXPECT_EQ(e.name, L"NONAME");
    }
}

TEST_F(PaletteFilesTest, EveryChannelByteAndAwkwardNamesSurviveTheWriter) {
    ASSERT_TRUE(m_dir.isValid());
    TPalette palette;
    // Red counts up, green counts down and blue is the counter with some bits flipped, so each
    // channel takes all 256 values once and swapped channels would be noticed.
    for (uint32_t v = 0; v < 256; ++v)
        palette.push_back(TPaletteEntry{0xFF000000u | v << 16 | (255 - v) << 8 | (v ^ 0x5A), L"c"});
    // These names use characters with a meaning in INI files or in Qt's settings format:
    // separators, quotes, backslashes and a leading "@". Spaces at the ends would be lost without
    // quoting.
    const wchar_t* names[] = {
        L"a, b", L"\"quoted\"", L"semi;colon=x", L"back\\slash", L"@Variant(x",
        L"@@",   L" spaced ",   L"tab\there",    L"line\nbreak", L""};
    for (const wchar_t* name : names) palette.push_back(TPaletteEntry{0xFF010203u, name});
    ASSERT_TRUE(neet::WritePaletteFile(Path(L"all.bvp"), palette));
    TPalette back;
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"all.bvp"), back));
    ASSERT_EQ(back.size(), palette.size());
    for (size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(back[i], palette[i]) << i;

    // Control characters that the file would hold as numeric escapes are left out.
    const TPalette controls = {TPaletteEntry{0xFF000000u, std::wstring(L"a\0b\x01"
                                                                       L"c\x1f\x7f",
                                                                       7)}};
    // The seven characters are a, zero, b, 0x01, c, 0x1F and 0x7F. The explicit length keeps the
    // zero from ending the string, and the split literal keeps the c from being read as a digit of
    // the escape before it. Tabs and line breaks were kept above, while these controls go.
    ASSERT_TRUE(neet::WritePaletteFile(Path(L"controls.bvp"), controls));
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"controls.bvp"), back));
    EXPECT_EQ(back, (TPalette{TPaletteEntry{0xFF000000u, L"abc"}}));
}

TEST_F(PaletteFilesTest, SerialisedListsAndRegionsAreNotRebuilt) {
    ASSERT_TRUE(m_dir.isValid());
    // Each value, were Qt to rebuild it, asks for gigabytes (lists of 0x28000000 and 0x7FFFFFFF
    // entries) or loops for minutes (a region of 0x7FFFFFFF rectangles); "@" and letters may
    // also come from escapes and quotes. The colours still read, with those channels 0 and those
    // names empty.
    const QByteArray lists[] = {
        R"v(@Variant(\0\0\0\t(\0\0\0\x80\x86\xff))v",
        R"v(@Variant(\0\0\0\t\x7f\xff\xff\xff))v",
        R"v(@Variant(\0\0\0\v\x7f\xff\xff\xff))v",
        R"v(@Variant(\0\0\0H\x7f\xff\xff\xff))v",
        R"v(\x40Variant(\0\0\0\t\x7f\xff\xff\xff))v",
        R"v(@\x56\x61riant(\0\0\0\t\x7f\xff\xff\xff))v",
        R"v(@""Variant(\0\0\0\t\x7f\xff\xff\xff))v",
        R"v(a, @Variant(\0\0\0\t\x7f\xff\xff\xff))v",
        R"v(@\Variant(\0\0\0\t\x7f\xff\xff\xff))v",
        R"v("@Variant(\0\0\0\x86\t\x7f\xff\xff\xff)")v",
        R"v("@Variant(\0\0\0\x86\0))v",
    };
    // Each value stands in the name, red and blue of the first section, and green is a plain 7, so
    // the expected colour is 0xFF000700. The second section shows that reading goes on normally
    // after a rejected value.
    for (const QByteArray& list : lists) {
        WriteText(Path(L"hostile.ini"), "[0]\nname=" + list + "\nr=" + list + "\ng=7\nb=" + list +
                                            "\n[1]\nname=next\nr=1\ng=2\nb=3\n");
        TPalette palette;
        ASSERT_TRUE(neet::ReadPaletteFile(Path(L"hostile.ini"), palette)) << list.data();
        ASSERT_EQ(palette.size(), 2u) << list.data();
        EXPECT_EQ(palette[0], (TPaletteEntry{0xFF000700u, L""})) << list.data();
        EXPECT_EQ(palette[1], (TPaletteEntry{0xFF010203u, L"next"})) << list.data();
        TPalette history;
        neet::ReadColorHistoryFile(Path(L"hostile.ini"), history);
        // The rejected red value still marks the section as an entry, so the history has two
        // colours as well.
        ASSERT_EQ(history.size(), 2u) << list.data();
        EXPECT_EQ(history[0].color, 0xFF000700u) << list.data();
    }
    // An open quote would join the next line, a section look-alike, to the name.
    WriteText(Path(L"hostile.ini"),
              R"v([0]
name=a,"
[",@Variant(\0\0\0\t\x7f\xff\xff\xff)]
r=1
)v");
    TPalette palette;
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"hostile.ini"), palette));
    // The line r=1 follows the look-alike section and so does not belong to entry 0, whose red
    // therefore reads 0.
    EXPECT_EQ(palette, (TPalette{TPaletteEntry{0xFF000000u, L""}}));
    // The quote may also hide behind a zero byte.
    static const char kZero[] =
        "[0]\nname=a\0,\"\n[\",@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)]\nr=1\n";
    // Passing the size keeps the embedded zero byte, and the subtraction leaves out the one that
    // ends the literal.
    WriteText(Path(L"hostile.ini"), QByteArray(kZero, sizeof kZero - 1));
    ASSERT_TRUE(neet::ReadPaletteFile(Path(L"hostile.ini"), palette));
    EXPECT_EQ(palette, (TPalette{TPaletteEntry{0xFF000000u, L""}}));
}

TEST_F(PaletteFilesTest, HistoryFileReadsAtMostTheHistorySize) {
    ASSERT_TRUE(m_dir.isValid());
    QByteArray text;
    // One section more than the limit is written. The red values repeat after 256, so section 256
    // would read 0 again.
    for (int i = 0; i < neet::kColorHistoryMax + 1; ++i)
        text += "[" + QByteArray::number(i) + "]\nr=" + QByteArray::number(i & 0xFF) + "\n";
    WriteText(Path(L"ColorHistory.ini"), text);
    TPalette history;
    neet::ReadColorHistoryFile(Path(L"ColorHistory.ini"), history);
    ASSERT_EQ(history.size(), size_t(neet::kColorHistoryMax));
    // The last entry has red 255 and comes from section 255, so reading keeps the first 256
    // sections and drops the one after them.
    EXPECT_EQ(history.back().color, 0xFFFF0000u);
    // A missing history file empties the list, whereas a missing palette file leaves its list as
    // it was.
    neet::ReadColorHistoryFile(Path(L"none.ini"), history);
    EXPECT_TRUE(history.empty());
}

// Leaves out the names, so that tests can compare just the colours and their order.
std::vector<uint32_t> Colors(const TPalette& p) {
    std::vector<uint32_t> colors;
    for (const TPaletteEntry& e : p) colors.push_back(e.color);
    return colors;
}

TEST(ColorHistoryTest, KeepsExactlyTheHistorySize) {
    for (int added : {neet::kColorHistoryMax, neet::kColorHistoryMax + 1}) {
        TPalette history;
        for (int i = 0; i < added; ++i) neet::AddColorHistory(history, 0xFF000000u | uint32_t(i));
        ASSERT_EQ(history.size(), size_t(neet::kColorHistoryMax)) << added;
        EXPECT_EQ(history.front().color, 0xFF000000u | uint32_t(added - 1));
        // At 256 the first colour is still there; the 257th pushes it out.
        EXPECT_EQ(history.back().color, 0xFF000000u | uint32_t(added - neet::kColorHistoryMax));
    }
}

TEST(ColorHistoryTest, RepeatsMoveToTheFrontAndAlphaCounts) {
    TPalette history;
    for (uint32_t c : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}) neet::AddColorHistory(history, c);
    // The list is red, green, blue at this point, newest first. Blue is moved and not added twice,
    // giving blue, red, green.
    neet::AddColorHistory(history, 0xFF0000FFu);
    EXPECT_EQ(Colors(history), (std::vector<uint32_t>{0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u}));
    // The same blue with another alpha is a different colour, so the list grows to four entries.
    neet::AddColorHistory(history, 0x800000FFu);
    EXPECT_EQ(Colors(history),
              (std::vector<uint32_t>{0x800000FFu, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u}));
    // A repeat in a full history moves it; nothing else goes.
    TPalette full;
    for (int i = 0; i < neet::kColorHistoryMax; ++i) neet::AddColorHistory(full, uint32_t(i));
    // The full list runs from 255 at the front to 0 at the back. Adding 0 again takes it from the
    // back to the front, so 1 becomes the last entry. Removing the oldest before looking for the
    // repeat could lose an entry needlessly.
    neet::AddColorHistory(full, 0u);
    ASSERT_EQ(full.size(), size_t(neet::kColorHistoryMax));
    EXPECT_EQ(full.front().color, 0u);
    EXPECT_EQ(full.back().color, 1u);
    for (const TPaletteEntry& e : full) EXPECT_EQ(e.name, L"NONAME");
}

}  // namespace palette_files_test
