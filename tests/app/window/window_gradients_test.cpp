// The gradient list through the real main window: read at start-up, the built-in gradients when
// there is none, a damaged list kept aside, and the list written back as the window saves.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <memory>
#include <string>
#include <vector>

#include "app/window/main_window.h"
#include "base/io/atomic_file.h"
#include "formats/gradient/gradient_file.h"
#include "image/plain/gradient_edit.h"
#include "ui/dialogs/default_gradients.h"

namespace window_gradients_test {

using neet::CGradient;
using List = std::vector<CGradient>;

// Each test runs a real MainWindow against grad.xml in the application's data folder and compares
// gradient lists record by record. The window reads the list while it is constructed, so a test
// that needs a stored file must write it before creating `window`. Changes made through
// gradients() reach the disk when saveAll() or saveGradients() runs, and the tests then read the
// file back. The fixture clears the file and its side files before and after each test, so that no
// test sees another's list.
class WindowGradients : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindow probe;
        folder = probe.dataFolderPath();
        Clean();
    }
    void TearDown() override {
        // Disarmed here too, so that a test which ends while the failure is armed does not break
        // the writes of later tests.
        neet::ArmAtomicWriteFailure(false);
        // The window must be gone before Clean(), so that nothing it does while closing can leave
        // a file behind.
        window.reset();
        Clean();
    }
    void Clean() {
        QDir dir(folder);
        // The trailing wildcard also catches grad.xml.damaged, which would otherwise survive into
        // the next test.
        for (const QString& name : dir.entryList({"grad.xml*"}, QDir::Files)) dir.remove(name);
    }
    // The name is appended without a separator, so the folder path has to end with one.
    std::wstring ListPath() const { return (folder + "grad.xml").toStdWString(); }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        // A file that cannot be opened gives the same empty array as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static List Defaults() {
        List list;
        defaultGradients(list);
        return list;
    }
    static void ExpectSameList(const List& a, const List& b) {
        // Stops this helper before the loop can index past the shorter list; the calling test
        // still goes on.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(neet::SameGradient(a[i], b[i])) << i;
    }

    QString folder;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowGradients, NoListStartsWithTheBuiltInGradientsAndSavesThem) {
    window = std::make_unique<MainWindow>();
    ExpectSameList(window->gradients(), Defaults());
    EXPECT_EQ(window->currentGradientIndex(), 0);
    window->saveAll();
    List read;
    ASSERT_EQ(neet::ReadGradientList(ListPath(), read), neet::EGradientFileResult::kOk);
    // The file keeps six significant digits, so 1/6 comes back as 0.166667.
    const std::string text = neet::EncodeGradientList(Defaults());
    // The expected list takes the same trip through the text form as the saved one, so both sides
    // carry the same rounding.
    List written;
    ASSERT_TRUE(neet::DecodeGradientList(text.data(), text.size(), written));
    ExpectSameList(read, written);
}

TEST_F(WindowGradients, StoredListIsReadAndWrittenBack) {
    CGradient mine = CGradient::MakeDefault(L"Mine");
    mine.hue = 90;
    mine.SetStoredFlag(false);
    List stored = {mine, CGradient::MakeDefault(L"Other")};
    ASSERT_TRUE(neet::WriteGradientList(ListPath(), stored));
    window = std::make_unique<MainWindow>();
    ExpectSameList(window->gradients(), stored);
    // gradients() hands out the window's own list, so this shortens what the save writes from two
    // records to one.
    window->gradients().pop_back();
    window->saveAll();
    List read;
    ASSERT_EQ(neet::ReadGradientList(ListPath(), read), neet::EGradientFileResult::kOk);
    ExpectSameList(read, {stored[0]});
}

TEST_F(WindowGradients, DamagedListIsKeptAsideBeforeTheBuiltInGradientsReplaceIt) {
    const QByteArray damaged = "<Root><Gradients><Gradient><Controls><Control pos=\"nan\"/>";
    {
        QFile f(QString::fromStdWString(ListPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    window = std::make_unique<MainWindow>();
    ExpectSameList(window->gradients(), Defaults());
    EXPECT_EQ(Bytes(folder + "grad.xml.damaged"), damaged);
    // The damaged file is moved rather than copied: its old name stays free until the next save.
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(ListPath())));
    ASSERT_TRUE(window->saveGradients());
    EXPECT_EQ(Bytes(folder + "grad.xml.damaged"), damaged);
    List read;
    EXPECT_EQ(neet::ReadGradientList(ListPath(), read), neet::EGradientFileResult::kOk);
}

TEST_F(WindowGradients, FailedSaveReportsAndKeepsThePreviousList) {
    List stored = {CGradient::MakeDefault(L"Kept")};
    ASSERT_TRUE(neet::WriteGradientList(ListPath(), stored));
    const QByteArray before = Bytes(QString::fromStdWString(ListPath()));
    window = std::make_unique<MainWindow>();
    window->gradients().push_back(CGradient::MakeDefault(L"New"));
    // Armed only after the stored list is on disk, because that write has to succeed.
    neet::ArmAtomicWriteFailure(true);
    EXPECT_FALSE(window->saveGradients());
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(Bytes(QString::fromStdWString(ListPath())), before);
}

// The editor and the gradient bar ask for the current gradient by index; an index outside the
// list (none chosen, or the list shortened under it) gives the default record, never a stale one.
TEST_F(WindowGradients, TheCurrentGradientOutsideTheListIsTheDefaultRecord) {
    CGradient first = CGradient::MakeDefault(L"First");
    first.hue = 40;
    CGradient second = CGradient::MakeDefault(L"Second");
    second.hue = 200;
    List stored = {first, second};
    ASSERT_TRUE(neet::WriteGradientList(ListPath(), stored));
    window = std::make_unique<MainWindow>();
    const CGradient fallback = CGradient::MakeDefault(std::wstring());
    struct Case {
        int index;
        const CGradient* expected;
    };
    const Case cases[] = {
        {0, &first}, {1, &second}, {2, &fallback}, {-1, &fallback}, {1000, &fallback}};
    for (const Case& c : cases) {
        window->setCurrentGradientIndex(c.index);
        // The setter keeps the index as given, even -1 or 1000; the range is checked when the
        // gradient is asked for.
        EXPECT_EQ(window->currentGradientIndex(), c.index);
        EXPECT_TRUE(neet::SameGradient(window->currentGradientCopy(), *c.expected)) << c.index;
    }
    window->setCurrentGradientIndex(1);
    // Index 1 was valid for two records; with one left it falls outside without having changed.
    window->gradients().pop_back();
    EXPECT_TRUE(neet::SameGradient(window->currentGradientCopy(), fallback));
    window->gradients().clear();
    // In an empty list even index 0 is outside.
    window->setCurrentGradientIndex(0);
    EXPECT_TRUE(neet::SameGradient(window->currentGradientCopy(), fallback));
}

}  // namespace window_gradients_test
