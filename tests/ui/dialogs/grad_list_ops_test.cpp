// The gradient editor's list commands apart from the window: add, duplicate and remove with the
// index they leave, imports of good and damaged .mdg files (nothing added for a damaged one, the
// list and index kept), and an export that cannot be written.
#include "ui/dialogs/gradient/grad_list_ops.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "formats/gradient/gradient_file.h"
#include "image/plain/gradient_edit.h"
#include "tests/ui/widgets/grad_test_lists.h"

namespace grad_list_ops_test {

using neet::CGradient;

using grad_test_lists::Named;
using grad_test_lists::Order;

// The list commands are run on small numbered lists, and each result is read back as a string with
// one character per gradient, so a wrong position shows at a glance. Commands change the list in
// place and report the index to select next; the import returns how many gradients arrived and
// hands that index back through its last argument. The import tests write real files into a
// temporary directory first. Indexes outside the list are passed on purpose, since the commands
// hold them to it.
TEST(GradListOps, AddPutsABlackToWhiteGradientAtTheIndex) {
    std::vector<CGradient> list = Named(5);
    EXPECT_EQ(neet::InsertNewGradient(list, 2, L"New"), 2);
    EXPECT_EQ(Order(list), L"01N234");
    const CGradient& g = list[2];
    EXPECT_FALSE(g.GetStoredFlag());
    EXPECT_EQ(g.type, 0);
    EXPECT_EQ(g.spread, 0);
    // An assertion, because the two stops are indexed next.
    ASSERT_EQ(g.stops.size(), 2u);
    EXPECT_EQ(g.stops[0].colour, 0xFF000000u);
    EXPECT_EQ(g.stops[1].colour, 0xFFFFFFFFu);
    for (const neet::TGradientStop& s : g.stops) {
        EXPECT_EQ(s.colourType, neet::TGradientStop::kOwnColour);
        EXPECT_EQ(s.alpha, 1.0);
        EXPECT_EQ(s.interpolation, neet::TGradientStop::kLinear);
    }
    EXPECT_EQ(neet::InsertNewGradient(list, 99, L"End"), 6);  // held to the end
}

TEST(GradListOps, DuplicateKeepsTheRestorePoint) {
    std::vector<CGradient> list = Named(3);
    // The change is made without moving the restore point, so the entry now has two states, hue 40
    // and stored hue 0, and the duplicate has to carry both.
    list[1].hue = 40;  // changed since its restore point
    EXPECT_EQ(neet::DuplicateGradientAt(list, 1), 1);
    EXPECT_EQ(Order(list), L"0112");
    // Reverting one of the twins brings back hue 0 and leaves the other at 40, so they share
    // neither the current value nor the restore point.
    list[1].Revert();
    EXPECT_EQ(list[1].hue, 0);
    EXPECT_EQ(list[2].hue, 40);
    EXPECT_EQ(neet::DuplicateGradientAt(list, 7), 3);  // outside: nothing, index held
    EXPECT_EQ(list.size(), 4u);
}

TEST(GradListOps, RemoveLeavesAnIndexInsideTheList) {
    const struct {
        int count;
        int index;
        const wchar_t* order;
        int current;
    } cases[] = {
        {5, 0, L"1234", 0},                   // the first: index 0 is now the former second
        {5, 4, L"0123", 3},                   // the last: the new last
        {5, 2, L"0134", 1}, {1, 0, L"0", 0},  // the only one stays
        {3, 9, L"012", 2},                    // outside: nothing
    };
    for (const auto& c : cases) {
        std::vector<CGradient> list = Named(c.count);
        // The index left is one less than the removed one, held at 0: removing 4 leaves 3,
        // removing 2 leaves 1, removing 0 leaves 0. The list is never emptied, so the index always
        // names an entry.
        EXPECT_EQ(neet::RemoveGradientAt(list, c.index), c.current) << c.count << " " << c.index;
        EXPECT_EQ(Order(list), c.order);
    }
}

class GradImportTest : public ::testing::Test {
protected:
    // Returns the full path for the import call. The QFile closes when this returns, which flushes
    // the bytes before the importer opens the file.
    std::wstring Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT: a fatal assertion needs a function that returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdWString();
    }
    // The name serves both as the gradient's name and as the file's base name, so the letters in
    // the order strings tell which file arrived where.
    std::wstring WriteGradient(const std::wstring& name) {
        const CGradient g = CGradient::MakeDefault(name);
        const std::string text = neet::EncodeGradientMDG(g);
        return Write(QString::fromStdWString(name) + ".mdg",
                     QByteArray(text.data(), int(text.size())));
    }
    // Removed with its contents when the fixture is destroyed, so each test starts with an empty
    // directory.
    QTemporaryDir dir;
};

TEST_F(GradImportTest, FilesReadInOrderEndWithTheLastOnTopAndCurrent) {
    std::vector<CGradient> list = Named(6);
    const std::vector<std::wstring> files = {WriteGradient(L"a"), WriteGradient(L"b"),
                                             WriteGradient(L"c")};
    // Starts at -1, which is no valid index, so the check below proves that the import wrote it.
    int current = -1;
    // Each file is inserted at index 4 and pushes the earlier ones down: a, then b before a, then
    // c before b. That gives "cba" with the last file read at index 4.
    EXPECT_EQ(neet::ImportGradientFiles(files, list, 4, current), 3);
    EXPECT_EQ(Order(list), L"0123cba45");
    EXPECT_EQ(current, 4);
    EXPECT_EQ(list[4].importFileName, L"c.mdg");
}

TEST_F(GradImportTest, DamagedFilesAddNothing) {
    // A single stop with its attributes filled in, used below for the gradient that has too few of
    // them.
    const QByteArray stop =
        "<Control pos=\"0.5\" alpha=\"1\" interp=\"linear\" colorType=\"spec\" colorR=\"1\" />";
    QByteArray million = "<Root><Gradient><Controls>";
    // Ten bytes a million times over makes a file of about 10 MB. The 2000 stops further down
    // check that a much smaller excess is refused as well.
    for (int i = 0; i < 1000000; ++i) million += "<Control/>";
    million += "</Controls></Gradient></Root>";
    QByteArray thousands = "<Root><Gradient><Controls>";
    for (int i = 0; i < 2000; ++i) thousands += "<Control pos=\"0.5\"/>";
    thousands += "</Controls></Gradient></Root>";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"million", million},
        {"thousands", thousands},
        {"nan",
         "<Root><Gradient><Controls><Control pos=\"0\"/><Control pos=\"nan\"/>"
         "<Control pos=\"1\"/></Controls></Gradient></Root>"},
        {"unsorted",
         "<Root><Gradient><Controls><Control pos=\"0\"/><Control pos=\"0.8\"/>"
         "<Control pos=\"0.2\"/><Control pos=\"1\"/></Controls></Gradient></Root>"},
        {"inf alpha",
         "<Root><Gradient><Controls><Control pos=\"0\" alpha=\"inf\"/>"
         "<Control pos=\"1\"/></Controls></Gradient></Root>"},
        {"alpha over one",
         "<Root><Gradient><Controls><Control pos=\"0\" alpha=\"2\"/>"
         "<Control pos=\"1\"/></Controls></Gradient></Root>"},
        {"one stop", "<Root><Gradient><Controls>" + stop + "</Controls></Gradient></Root>"},
        {"no stop", "<Root><Gradient><Controls></Controls></Gradient></Root>"},
        {"wrong root",
         "<Gradients><Gradient><Controls><Control pos=\"0\"/><Control pos=\"1\"/>"
         "</Controls></Gradient></Gradients>"},
        {"not xml", "\x89PNG\r\n\x1a\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // A fresh list for each row, so one damaged file that did get in could not hide behind the
        // next.
        std::vector<CGradient> list = Named(3);
        int current = -1;
        const std::vector<std::wstring> files = {Write(QString(c.name) + ".mdg", c.bytes)};
        EXPECT_EQ(neet::ImportGradientFiles(files, list, 1, current), 0) << c.name;
        EXPECT_EQ(Order(list), L"012") << c.name;
        // The import still sets the index when it adds nothing: it is the requested 1, not the -1
        // from above.
        EXPECT_EQ(current, 1) << c.name;
    }
    // A missing file and a damaged one among good ones: only the good ones arrive.
    std::vector<CGradient> list = Named(2);
    int current = -1;
    // The two bad entries sit between the good ones, so an import that stopped at the first
    // failure would lose h.
    const std::vector<std::wstring> files = {WriteGradient(L"g"),
                                             (dir.path() + "/none.mdg").toStdWString(),
                                             Write("bad.mdg", "<Root/>"), WriteGradient(L"h")};
    // Index 5 is held to the end of the two entries, which is 2. There g goes in first and h lands
    // before it, giving "01hg".
    EXPECT_EQ(neet::ImportGradientFiles(files, list, 5, current), 2);
    EXPECT_EQ(Order(list), L"01hg");
    EXPECT_EQ(current, 2);
}

TEST_F(GradImportTest, CurrentStaysInsideTheListWhenNothingArrives) {
    std::vector<CGradient> list = Named(2);
    int current = -1;
    // With nothing inserted the index must name an existing entry, so 7 is held to 1, the last of
    // two, and not to 2, the end position that an insertion may use.
    EXPECT_EQ(neet::ImportGradientFiles({}, list, 7, current), 0);
    EXPECT_EQ(current, 1);
}

TEST_F(GradImportTest, AFailedExportLeavesNoFile) {
    const std::wstring path = (dir.path() + "/out.mdg").toStdWString();
    // The switch stays armed until it is turned off, so it has to be released before the second
    // export below.
    neet::ArmAtomicWriteFailure(true);
    EXPECT_FALSE(neet::ExportGradientMDG(path, CGradient::MakeDefault(L"x")));
    neet::ArmAtomicWriteFailure(false);
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(path)));
    // The same path now works, which shows that the armed failure and not the path stopped the
    // first export.
    EXPECT_TRUE(neet::ExportGradientMDG(path, CGradient::MakeDefault(L"x")));
}

}  // namespace grad_list_ops_test
