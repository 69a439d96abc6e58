/*
 * Checks the process-wide folder paths for brush images, scripts and textures, and the calls that
 * fill them. The setters and getters are tested as copies in and out, then SetUpBrushFolders is
 * run on a temporary directory, where it must create three folders and store their paths, or fail
 * and store nothing. The last tests cover the window style and debug layer calls, which only
 * switch flags from ui_scale.h, and reading a path while another thread writes it. All of these
 * values outlive a test, so the fixture resets them after each one.
 */
#include "base/system/resource_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <thread>

#include "base/system/ui_scale.h"

namespace resource_folders_test {

using namespace neet;

// Every test leaves the process-wide values as a fresh program has them.
class ResourceFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Folders 4 and 6 are only read in these tests, so they are not reset here. Any other value a
    // new test changes must be added, or the test of the starting values can fail depending on the
    // order of the run.
    void TearDown() override {
        SetBrushImageFolder(L"");
        SetScriptFolder(L"");
        SetBrushFolder5(L"");
        SetDarkTheme(false);
        SetDebugLayerView(false);
    }

    // Ends in a slash, so tests append relative names directly.
    std::wstring Root() const { return m_dir.path().toStdWString() + L"/"; }
    static bool IsDir(const std::wstring& path) {
        return QFileInfo(QString::fromStdWString(path)).isDir();
    }
    static void ExpectFoldersEmpty() {
        EXPECT_EQ(GetBrushImageFolder(), L"");
        EXPECT_EQ(GetScriptFolder(), L"");
        EXPECT_EQ(GetBrushFolder5(), L"");
    }

    // The framework builds a new fixture for each test, so each one gets its own empty directory,
    // which is deleted with its contents afterwards.
    QTemporaryDir m_dir;
};

TEST_F(ResourceFoldersTest, EverythingStartsEmptyAndOff) {
    ExpectFoldersEmpty();
    EXPECT_EQ(GetBrushFolder4(), L"");
    EXPECT_EQ(GetBrushFolder6(), L"");
    EXPECT_FALSE(IsDarkTheme());
    EXPECT_FALSE(IsDebugLayerView());
}

TEST_F(ResourceFoldersTest, SettersCopyInAndGettersCopyOut) {
    std::wstring image = L"/data/brush_bitmap/";
    SetBrushImageFolder(image);
    SetScriptFolder(L"/data/brush_script/");
    SetBrushFolder5(L"/data/brush_texture/\u00e9");
    // Changing the source after the call must not reach the stored path.
    image += L"changed";
    EXPECT_EQ(GetBrushImageFolder(), L"/data/brush_bitmap/");
    std::wstring got = GetScriptFolder();
    got.clear();
    EXPECT_EQ(GetScriptFolder(), L"/data/brush_script/");
    EXPECT_EQ(GetBrushFolder5(), L"/data/brush_texture/\u00e9");
    EXPECT_EQ(GetBrushFolder4(), L"");
    EXPECT_EQ(GetBrushFolder6(), L"");
}

TEST_F(ResourceFoldersTest, ScriptFolderSurvivesATestRun) {
    SetScriptFolder(L"/data/brush_script/");
    const std::wstring saved = GetScriptFolder();
    SetScriptFolder(L"");
    EXPECT_EQ(GetScriptFolder(), L"");
    SetScriptFolder(saved);
    EXPECT_EQ(GetScriptFolder(), L"/data/brush_script/");
}

TEST_F(ResourceFoldersTest, StartUpMakesTheThreeFoldersWithParents) {
    // The first pass creates a, b, data and the three folders from nothing. The second leaves out
    // the final slash and finds the folders already there, and must still succeed with the same
    // paths.
    for (const std::wstring& data : {Root() + L"a/b/data/", Root() + L"a/b/data"}) {
        ASSERT_TRUE(SetUpBrushFolders(data));
        const std::wstring base = Root() + L"a/b/data/";
        EXPECT_EQ(GetBrushImageFolder(), base + L"brush_bitmap/");
        EXPECT_EQ(GetScriptFolder(), base + L"brush_script/");
        EXPECT_EQ(GetBrushFolder5(), base + L"brush_texture/");
        EXPECT_TRUE(IsDir(GetBrushImageFolder()));
        EXPECT_TRUE(IsDir(GetScriptFolder()));
        EXPECT_TRUE(IsDir(GetBrushFolder5()));
        EXPECT_EQ(GetBrushFolder4(), L"");
        EXPECT_EQ(GetBrushFolder6(), L"");
    }
}

TEST_F(ResourceFoldersTest, StartUpKeepsWhatTheFoldersHold) {
    const std::wstring data = Root() + L"data/";
    ASSERT_TRUE(SetUpBrushFolders(data));
    QFile f(QString::fromStdWString(GetBrushImageFolder() + L"tip.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The second start meets existing folders with a file inside; it must report success and leave
    // the file there.
    ASSERT_TRUE(SetUpBrushFolders(data));
    EXPECT_TRUE(QFileInfo(f.fileName()).isFile());
}

TEST_F(ResourceFoldersTest, StartUpFailureChangesNoFolder) {
    EXPECT_FALSE(SetUpBrushFolders(L""));
    ExpectFoldersEmpty();

    // A file where a folder should be.
    const std::wstring data = Root() + L"data/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdWString(data)));
    // This file takes the name the script folder needs, so that folder cannot be made.
    QFile f(QString::fromStdWString(data + L"brush_script"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A value that is not empty tells "left alone" apart from "cleared": after the failure it must
    // still read old/.
    SetBrushImageFolder(L"old/");
    EXPECT_FALSE(SetUpBrushFolders(data));
    EXPECT_EQ(GetBrushImageFolder(), L"old/");
    EXPECT_EQ(GetScriptFolder(), L"");
    EXPECT_EQ(GetBrushFolder5(), L"");
    EXPECT_TRUE(QFileInfo(f.fileName()).isFile());

    // A data folder below a file cannot be made either.
    QFile blocker(m_dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(SetUpBrushFolders(Root() + L"file/data/"));
    EXPECT_EQ(GetBrushImageFolder(), L"old/");
}

// The match is case-sensitive and needs the whole word: "mydarkstyle" counts, while "Dark" and
// "dar" do not.
TEST_F(ResourceFoldersTest, DarkStyleIsANameContainingDark) {
    struct Case {
        const wchar_t* name;
        bool dark;
    } cases[] = {
        {L"dark", true},  {L"Default", false}, {L"mydarkstyle", true},
        {L"Dark", false}, {L"", false},        {L"dar", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDarkStyleName(c.name), c.dark) << std::wstring(c.name).size();
        // The rows go dark, light, dark, light, so the flag has to be cleared as well as set.
        ApplyWindowStyle(c.name);
        EXPECT_EQ(IsDarkTheme(), c.dark);
    }
}

TEST_F(ResourceFoldersTest, DebugLayerModeIsTheDebugLayerViewFlag) {
    SetDebugLayerMode(true);
    EXPECT_TRUE(IsDebugLayerView());
    // Two toggles in a row leave the flag as it was.
    for (int i = 0; i < 2; ++i) SetDebugLayerMode(!IsDebugLayerView());
    EXPECT_TRUE(IsDebugLayerView());
    SetDebugLayerMode(false);
    EXPECT_FALSE(IsDebugLayerView());
}

TEST_F(ResourceFoldersTest, ReadersOnAnotherThreadSeeWholeValues) {
    const std::wstring a = L"/first/brush_bitmap/";
    const std::wstring b = L"/a/much/longer/second/path/to/brush_bitmap/folder/";
    // Set before the reader starts, as otherwise it could read the empty starting path and count
    // it as torn.
    SetBrushImageFolder(a);
    int torn = 0;
    // The two paths differ in length and text, so a mix of both equals neither. The count is a
    // plain int because the main thread reads it only after the join.
    std::thread reader([&] {
        for (int i = 0; i < 20000; ++i) {
            const std::wstring s = GetBrushImageFolder();
            if (s != a && s != b) ++torn;
        }
    });
    for (int i = 0; i < 20000; ++i) SetBrushImageFolder(i % 2 ? a : b);
    reader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace resource_folders_test
