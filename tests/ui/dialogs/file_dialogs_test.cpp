// The file-dialog wrappers: the save suggestion cut before its last dot, the suffix a chosen
// name takes from the filter the dialog ended on, and every wrapper answered by the installed
// chooser with the arguments it was given.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "ui/dialogs/file_dialogs.h"

namespace file_dialogs_test {

// Two table tests call the pure string helpers directly, and the fixture tests then run the save
// and open wrappers against a fake chooser. FileDialogsLayer installs the fake before each of its
// tests and takes it out afterwards. A test sets the path to answer with, calls a wrapper, then
// compares the returned path and the "caption|folder|filter" lines the fake recorded. No real
// dialog appears, so the tests run unattended.
TEST(FileDialogs, TheSuggestionIsCutBeforeItsLastDot) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"D:/pictures/cat.png", "D:/pictures/cat"},
        // The only dot in a folder name cuts there too.
        {"D:/my.files/cat", "D:/my"},
        {"D:/pictures/cat", "D:/pictures/cat"},
        {"/home/a/cat.tar.gz", "/home/a/cat.tar"},
        {"cat.", "cat"},
        {".mdp", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CutBeforeLastDot(c.path), c.shown) << c.path;
}

// The suffix runs from after the first "*." to the end of that pattern, so three JPEG patterns
// give "jpg". "(*)" has no dot and "(*." has nothing after it; both give an empty suffix.
TEST(FileDialogs, AFilterEntryGivesItsFirstPatternsSuffix) {
    const struct {
        const char* filter;
        const char* suffix;
    } cases[] = {
        {"PNG (*.png)", "png"},
        {"JPEG (*.jpg *.jpeg *.jpe)", "jpg"},
        {"Brelvane (*.mdp)", "mdp"},
        {"All files (*)", ""},
        {"", ""},
        {"Broken (*.", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterSuffix(c.filter), c.suffix) << c.filter;
}

// Records what each dialog was asked and answers with the queued path.
class FakeChooser : public DialogFileChooser {
public:
    QString openFile(QWidget*, const QString& caption, const QString& folder,
                     const QString& filter) override {
        asked << caption + "|" + folder + "|" + filter;
        return answer;
    }
    QStringList openFiles(QWidget*, const QString& caption, const QString& folder,
                          const QString& filter) override {
        asked << caption + "|" + folder + "|" + filter;
        // The second path is the answer with "2" appended, so a wrapper that dropped or repeated
        // an entry would show.
        return answer.isEmpty() ? QStringList() : QStringList{answer, answer + "2"};
    }
    QString saveFile(QWidget*, const QString& caption, const QString& start, const QString& filter,
                     QString* selectedFilter) override {
        asked << caption + "|" + start + "|" + filter;
        // The pointer is an optional output; a caller that passes null gets just the path.
        if (selectedFilter) *selectedFilter = endedOn;
        return answer;
    }

    QString answer;
    QString endedOn;
    QStringList asked;
};

class FileDialogsLayer : public ::testing::Test {
protected:
    // The chooser is registered by address and belongs to the fixture, so TearDown must unregister
    // it before the fixture is destroyed, or the pointer would dangle.
    void SetUp() override { DialogFileChooser::set(&chooser); }
    void TearDown() override { DialogFileChooser::set(nullptr); }
    FakeChooser chooser;
};

TEST_F(FileDialogsLayer, SaveShowsTheCutSuggestionAndAddsTheFiltersSuffix) {
    const QString filter = "Brelvane (*.mdp);;PNG (*.png)";
    const struct {
        const char* answer;
        const char* endedOn;
        const char* path;
    } cases[] = {
        {"/d/cat", "PNG (*.png)", "/d/cat.png"},
        {"/d/cat.mdp", "PNG (*.png)", "/d/cat.mdp"},
        // A dot in a folder is no suffix of the name.
        {"/d/my.files/cat", "Brelvane (*.mdp)", "/d/my.files/cat.mdp"},
        {"/d/cat", "", "/d/cat"},
        {"", "PNG (*.png)", ""},
    };
    for (const auto& c : cases) {
        // The fake appends to this list, so it is emptied for the check below to see one call per
        // row.
        chooser.asked.clear();
        chooser.answer = c.answer;
        chooser.endedOn = c.endedOn;
        // "/d/cat" ended on PNG becomes "/d/cat.png", while "/d/cat.mdp" keeps its own suffix
        // although the filter says PNG. An empty answer, meaning cancelled, must stay empty and
        // not turn into ".png".
        EXPECT_EQ(getSaveFileNameNoSuffix(nullptr, "Save Image", "/d/pictures/cat.png", filter),
                  c.path)
            << c.answer;
        EXPECT_EQ(chooser.asked, QStringList("Save Image|/d/pictures/cat|" + filter));
    }
}

TEST_F(FileDialogsLayer, OpenDialogsPassTheirArgumentsAndAnswersThrough) {
    chooser.answer = "/d/a.png";
    EXPECT_EQ(getOpenFileNameWrap(nullptr, "Open", "/d.x/e", "PNG (*.png)"), "/d/a.png");
    EXPECT_EQ(getOpenFileNamesWrap(nullptr, "Import", "", "A (*.a)"),
              QStringList({"/d/a.png", "/d/a.png2"}));
    // The folder "/d.x/e" arrives whole: unlike the save suggestion, an open folder is not cut at
    // its dot.
    EXPECT_EQ(chooser.asked, QStringList({"Open|/d.x/e|PNG (*.png)", "Import||A (*.a)"}));
    chooser.answer.clear();
    EXPECT_EQ(getOpenFileNameWrap(nullptr, "Open", "/d", "PNG (*.png)"), QString());
    EXPECT_TRUE(getOpenFileNamesWrap(nullptr, "Open", "/d", "PNG (*.png)").isEmpty());
}

}  // namespace file_dialogs_test
