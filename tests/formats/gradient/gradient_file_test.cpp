// Gradient files and the gradient list file: round trips, import names, the stored flag and the
// revert point, insert positions, missing and damaged files, limits and failed writes.
#include "formats/gradient/gradient_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "image/plain/gradient_edit.h"

namespace gradient_file_test {

using neet::CGradient;
using neet::EGradientFileResult;
using neet::TGradientStop;
using List = std::vector<CGradient>;

// Every option away from its default and every kind of stop, with a revert point that differs.
CGradient Rich(const std::wstring& name) {
    CGradient g = CGradient::MakeDefault(name);
    // Only the current stops are emptied; the saved ones from MakeDefault stay, which is why the
    // result differs from its revert point.
    g.stops.clear();
    g.AddStop(TGradientStop::kForeground, 1.0, TGradientStop::kSmooth50, 0.0);
    g.AddSpecStop(0xFF102030u, 0.25, TGradientStop::kSmooth, 0.3);
    g.AddStop(TGradientStop::kBackground, 0.75, TGradientStop::kCubic, 0.55);
    g.AddStop(TGradientStop::kForeground, 1.0, TGradientStop::kQuint, 0.7);
    g.AddSpecStop(0xFFFFEEDDu, 0.5, TGradientStop::kFlat, 0.8);
    g.AddSpecStop(0xFF405060u, 0.125, TGradientStop::kLinear, 1.0);
    // Done here so that stops read back from a file can be compared with these one by one.
    g.NormalizeEnds(g.stops, false);  // as a file holds them
    g.type = 2;
    g.spread = 2;
    g.antiAlias = 0;
    g.hue = 45;
    g.repeat = 3;
    g.importFileName = L"sunset.mdg";
    // Marked as stored because writing an unstored gradient takes a new revert point, which would
    // wipe out the difference set up above.
    g.SetStoredFlag(true);
    return g;
}

// The name and options, and the stops, current and saved.
void ExpectSameContent(const CGradient& a, const CGradient& b) {
    // Compares the name, the options and the current stops. The revert point, the import name and
    // the stored flag are left to the caller.
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.spread, b.spread);
    EXPECT_EQ(a.antiAlias, b.antiAlias);
    EXPECT_EQ(a.hue, b.hue);
    EXPECT_EQ(a.repeat, b.repeat);
    // Ends the helper on a mismatch, since the loop indexes both lists by one size. The fields
    // below are compared exactly, so a position such as 0.3 must come back from the file with no
    // rounding difference.
    ASSERT_EQ(a.stops.size(), b.stops.size());
    for (size_t i = 0; i < a.stops.size(); ++i) {
        EXPECT_EQ(a.stops[i].position, b.stops[i].position) << i;
        EXPECT_EQ(a.stops[i].alpha, b.stops[i].alpha) << i;
        EXPECT_EQ(a.stops[i].colourType, b.stops[i].colourType) << i;
        EXPECT_EQ(a.stops[i].colour, b.stops[i].colour) << i;
        EXPECT_EQ(a.stops[i].interpolation, b.stops[i].interpolation) << i;
    }
}

// Every test gets its own fixture object and so its own empty folder, which lets the tests reuse
// names such as grad.xml.
class GradientFileTest : public ::testing::Test {
protected:
    // Only builds the path; neither the file nor its subfolder is created.
    std::wstring Path(const char* name) const {
        return QDir(dir.path()).filePath(name).toStdWString();
    }
    static QByteArray Bytes(const std::wstring& path) {
        QFile f(QString::fromStdWString(path));
        // Gives an empty array for a missing file as well as for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const std::wstring& path, const QByteArray& bytes) {
        QFile f(QString::fromStdWString(path));
        // A failed assertion here leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Runs after a test that an assertion cut short too, so an armed write failure cannot reach
    // the next test.
    void TearDown() override { neet::ArmAtomicWriteFailure(false); }

    // Removes the folder and its files when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(GradientFileTest, SingleFileRoundTripKeepsEveryStopAndOption) {
    // The accent and the check mark lie outside ASCII, so the name also tests the text encoding.
    const CGradient g = Rich(L"Évening ✓");
    const std::wstring path = Path("sunset.mdg");
    ASSERT_TRUE(neet::ExportGradientMDG(path, g));
    List list;
    // Index 0 into an empty list is the smallest insert.
    ASSERT_EQ(neet::ImportGradientMDG(path, list, 0), EGradientFileResult::kOk);
    ASSERT_EQ(list.size(), 1u);
    ExpectSameContent(list[0], g);
    // The import takes its revert point and its file's name.
    EXPECT_FALSE(list[0].IsModified());
    EXPECT_EQ(list[0].importFileName, L"sunset.mdg");
}

TEST_F(GradientFileTest, ListRoundTripKeepsEveryGradientWhole) {
    CGradient second = Rich(L"second");
    // The revert point is taken first and one alpha then changed from 0.25 to 0.5, so the current
    // and saved stops differ in a single value.
    second.SetRevertPoint();
    second.stops[1].alpha = 0.5;  // modified since its revert point, which the file keeps too
    // Gives the list one gradient without an import name beside one that has it.
    second.importFileName.clear();
    List written = {Rich(L"first"), second, CGradient::MakeDefault(L"third")};
    const std::wstring path = Path("grad.xml");
    ASSERT_TRUE(neet::WriteGradientList(path, written));
    // Starts with an entry that must vanish: a read replaces the list, so the size below is 3 and
    // not 4.
    List read = {CGradient::MakeDefault(L"replaced")};
    ASSERT_EQ(neet::ReadGradientList(path, read), EGradientFileResult::kOk);
    ASSERT_EQ(read.size(), 3u);
    // SameGradient is used instead of ExpectSameContent because the list file must keep more than
    // the current stops. The second gradient must still count as modified after the read.
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(neet::SameGradient(read[i], written[i])) << i;
    EXPECT_TRUE(read[1].IsModified());
    EXPECT_EQ(read[0].importFileName, L"sunset.mdg");
}

TEST_F(GradientFileTest, ExportClearsTheImportNameOfTheCopyOnly) {
    List list = {Rich(L"imported")};
    // Unstored on purpose: the export should take a revert point in its own copy, while the
    // caller's flag, import name and stops stay as they are.
    list[0].SetStoredFlag(false);
    const CGradient before = list[0];
    const std::wstring path = Path("out.mdg");
    ASSERT_TRUE(neet::ExportGradientMDG(path, list[0]));
    // Compared with a copy made before the export, to catch a change in the caller's gradient.
    EXPECT_TRUE(neet::SameGradient(list[0], before));
    EXPECT_EQ(list[0].importFileName, L"sunset.mdg");
    EXPECT_FALSE(list[0].GetStoredFlag());
    const QByteArray text = Bytes(path);
    EXPECT_FALSE(text.contains("importFileName"));
    // The copy was not stored, so it went out with its revert point taken.
    CGradient read;
    // Decoded directly, because ImportGradientMDG would set the import name and the revert point
    // itself and hide what the file holds.
    ASSERT_TRUE(neet::DecodeGradientMDG(text.constData(), size_t(text.size()), read));
    EXPECT_FALSE(read.IsModified());
    EXPECT_TRUE(read.importFileName.empty());
}

TEST_F(GradientFileTest, ImportNameIsTheFilePart) {
    // The subfolder must exist before the export, which fails when the folder is missing.
    ASSERT_TRUE(QDir(dir.path()).mkpath("grads"));
    const std::wstring path = Path("grads/sunset.mdg");
    ASSERT_TRUE(neet::ExportGradientMDG(path, CGradient::MakeDefault(L"s")));
    List list;
    ASSERT_EQ(neet::ImportGradientMDG(path, list, 0), EGradientFileResult::kOk);
    // The folder part "grads/" must not appear in the name.
    EXPECT_EQ(list.at(0).importFileName, L"sunset.mdg");
}

TEST_F(GradientFileTest, ImportInsertsBeforeTheIndexHeldToTheList) {
    const std::wstring path = Path("new.mdg");
    ASSERT_TRUE(neet::ExportGradientMDG(path, CGradient::MakeDefault(L"new")));
    // With two gradients in the list the valid places are 0 to 2. Negative indexes go to the
    // front, while 3 and INT32_MAX go to the end.
    const struct {
        int index;
        size_t at;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 0}, {-1000, 0}, {3, 2}, {INT32_MAX, 2}};
    for (const auto& c : cases) {
        // Rebuilt for every case, so an earlier insert cannot shift the expected place.
        List list = {CGradient::MakeDefault(L"a"), CGradient::MakeDefault(L"b")};
        ASSERT_EQ(neet::ImportGradientMDG(path, list, c.index), EGradientFileResult::kOk);
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[c.at].name, L"new") << c.index;
    }
}

TEST_F(GradientFileTest, WritingTheListMarksUnstoredGradientsOnly) {
    CGradient fresh = CGradient::MakeDefault(L"fresh");
    fresh.SetStoredFlag(false);
    // Removing a stop after MakeDefault makes the gradient modified, so the check after writing
    // can tell whether a new revert point was taken.
    fresh.stops.pop_back();  // differs from its revert point
    CGradient kept = CGradient::MakeDefault(L"kept");
    kept.stops.pop_back();  // stored, yet changed since its revert point
    List list = {fresh, kept};
    ASSERT_TRUE(fresh.IsModified());
    // The write changes the entries of list itself; fresh and kept are separate copies and stay as
    // they were.
    ASSERT_TRUE(neet::WriteGradientList(Path("grad.xml"), list));
    // An unstored gradient is marked and gets its current stops as the revert point, so it no
    // longer counts as modified.
    EXPECT_TRUE(list[0].GetStoredFlag());
    EXPECT_FALSE(list[0].IsModified());
    EXPECT_TRUE(list[1].GetStoredFlag());
    // An already stored gradient keeps its old revert point: one stop was removed, yet both saved
    // stops are still there.
    EXPECT_TRUE(list[1].IsModified());
    EXPECT_EQ(list[1].savedStops.size(), 2u);
}

TEST_F(GradientFileTest, MissingFilesChangeNothing) {
    List list = {CGradient::MakeDefault(L"kept")};
    // A missing file has a result of its own, apart from kDamaged, and leaves the caller's list
    // untouched.
    EXPECT_EQ(neet::ReadGradientList(Path("grad.xml"), list), EGradientFileResult::kMissing);
    EXPECT_EQ(neet::ImportGradientMDG(Path("none.mdg"), list, 0), EGradientFileResult::kMissing);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, L"kept");
}

TEST_F(GradientFileTest, RootWithoutGradientsIsAnEmptyList) {
    // The root is right but has no Gradients element. That counts as a valid empty list and clears
    // the old entries, while a wrong root name is refused as damaged in the next test.
    Write(Path("grad.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root><Other/></Root>\n");
    List list = {CGradient::MakeDefault(L"replaced")};
    EXPECT_EQ(neet::ReadGradientList(Path("grad.xml"), list), EGradientFileResult::kOk);
    EXPECT_TRUE(list.empty());
}

// A stop list of n stops, each `stop`.
QByteArray WithStops(size_t n, const QByteArray& stop, bool listFile) {
    QByteArray stops;
    // Reserved in one go because callers ask for up to a million stops, which at 20 bytes each is
    // 20 MB.
    stops.reserve(int(n * size_t(stop.size())));
    for (size_t i = 0; i < n; ++i) stops += stop;
    const QByteArray gradient =
        "<Gradient><Prop name=\"g\"/><Controls>" + stops + "</Controls></Gradient>";
    // A list file has a Gradients element between Root and Gradient; a single file does not.
    return listFile ? "<Root><Gradients>" + gradient + "</Gradients></Root>"
                    : "<Root>" + gradient + "</Root>";
}

TEST_F(GradientFileTest, BadFilesAreRefusedAndChangeNothing) {
    // Both are valid documents, so cutting them in half for the truncated case breaks only their
    // completeness.
    const QByteArray good = QByteArray::fromStdString(neet::EncodeGradientList({Rich(L"x")}));
    const QByteArray goodSingle = QByteArray::fromStdString(neet::EncodeGradientMDG(Rich(L"x")));
    // Each row holds one fault in both file forms. The value 1e999 is beyond the range of a
    // double, the stop limit is passed by exactly one, and the deep nesting case opens 100000
    // elements without closing them.
    const struct {
        const char* name;
        QByteArray single;
        QByteArray list;
    } cases[] = {
        {"empty", "", ""},
        {"not xml", "\x89PNG\r\n\x1a\n", "garbage <<<"},
        {"truncated", goodSingle.left(goodSingle.size() / 2), good.left(good.size() / 2)},
        {"wrong root", "<Gradients><Gradient/></Gradients>",
         "<Roots><Gradients><Gradient/></Gradients></Roots>"},
        {"no gradient", "<Root><Gradients/></Root>", "<Gradient/>"},
        {"nan position", WithStops(2, "<Control pos=\"nan\"/>", false),
         WithStops(2, "<Control pos=\"nan\"/>", true)},
        {"infinite alpha", WithStops(2, "<Control alpha=\"inf\"/>", false),
         WithStops(2, "<Control alpha=\"1e999\"/>", true)},
        {"stops past the limit", WithStops(neet::kMaxGradientStops + 1, "<Control/>", false),
         WithStops(neet::kMaxGradientStops + 1, "<Control/>", true)},
        {"a million stops", WithStops(1000000, "<Control pos=\"0.5\"/>", false),
         WithStops(1000000, "<Control pos=\"0.5\"/>", true)},
        {"a million short stops", WithStops(1000000, "<C/>", false),
         WithStops(1000000, "<C/>", true)},
        {"deep nesting", QByteArray(100000, '<').replace("<", "<a>"),
         "<Root><Gradients>" + QByteArray(100000, '<').replace("<", "<a>") + "</Gradients></Root>"},
    };
    for (const auto& c : cases) {
        const std::wstring single = Path("bad.mdg"), listPath = Path("grad.xml");
        Write(single, c.single);
        Write(listPath, c.list);
        List list = {CGradient::MakeDefault(L"kept")};
        // A single file may be refused with any result other than kOk, while a damaged list must
        // give kDamaged exactly.
        EXPECT_NE(neet::ImportGradientMDG(single, list, 0), EGradientFileResult::kOk) << c.name;
        EXPECT_EQ(neet::ReadGradientList(listPath, list), EGradientFileResult::kDamaged) << c.name;
        // Checked after both reads, so neither may add, drop or replace an entry.
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0].name, L"kept");
        // Both files stay where they were for the user.
        EXPECT_EQ(Bytes(listPath), c.list) << c.name;
    }
}

TEST_F(GradientFileTest, FailedWritesReportAndKeepThePreviousFile) {
    List list = {CGradient::MakeDefault(L"first")};
    const std::wstring listPath = Path("grad.xml"), single = Path("one.mdg");
    // Valid files are written first, so that the failed writes have something to preserve.
    ASSERT_TRUE(neet::WriteGradientList(listPath, list));
    ASSERT_TRUE(neet::ExportGradientMDG(single, list[0]));
    const QByteArray listBefore = Bytes(listPath), singleBefore = Bytes(single);

    CGradient unstored = CGradient::MakeDefault(L"second");
    unstored.SetStoredFlag(false);
    // Makes the gradient modified, so a revert point taken in spite of the failure would show
    // below.
    unstored.stops.pop_back();
    list.push_back(unstored);
    neet::ArmAtomicWriteFailure(true);
    EXPECT_FALSE(neet::WriteGradientList(listPath, list));
    EXPECT_FALSE(neet::ExportGradientMDG(single, list[1]));
    // Turned off before the last two writes, which must fail because their folder does not exist.
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(Bytes(listPath), listBefore);
    EXPECT_EQ(Bytes(single), singleBefore);
    // Not written, so not marked stored either.
    EXPECT_FALSE(list[1].GetStoredFlag());
    // Marking must wait until the write has succeeded. Otherwise the user's changes would count as
    // saved although no file holds them.
    EXPECT_TRUE(list[1].IsModified());

    EXPECT_FALSE(neet::WriteGradientList(Path("no/such/folder/grad.xml"), list));
    EXPECT_FALSE(neet::ExportGradientMDG(Path("no/such/folder/one.mdg"), list[0]));
}

TEST_F(GradientFileTest, DamagedListIsKeptAsideUnderAFreeName) {
    const std::wstring path = Path("grad.xml");
    Write(path, "damaged one");
    // The file is moved and not copied: the old path is free afterwards, and the returned path
    // holds the same bytes.
    const std::wstring first = neet::KeepDamagedGradientList(path);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(path)));
    EXPECT_EQ(Bytes(first), "damaged one");
    Write(path, "damaged two");
    // The name used by the first call is taken by now, so another one must be chosen and the
    // earlier file left as it was.
    const std::wstring second = neet::KeepDamagedGradientList(path);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(Bytes(first), "damaged one");
    EXPECT_EQ(Bytes(second), "damaged two");
    // With nothing to keep aside, the empty result says so.
    EXPECT_TRUE(neet::KeepDamagedGradientList(Path("missing.xml")).empty());
}

}  // namespace gradient_file_test
