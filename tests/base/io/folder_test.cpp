/*
 * Checks copying a folder tree, deleting the files of one folder, turning a wide path into a Qt
 * path, and finding the desktop folder. The tests build small trees in a temporary folder through
 * Qt itself, call one function and look at what is on disk afterwards. Much of the weight lies on
 * copies that must be refused, or links that must not be entered, because the destination lies
 * inside the source or leads back to it. The desktop test changes environment variables of the
 * process and puts them back at its end.
 */
#include "base/io/folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace folder_test {

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Q(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    std::wstring W(const QString& name) const { return Q(name).toStdWString(); }

    // Missing parent folders are made first, so one call can set up a nested file.
    void Write(const QString& name, const QByteArray& bytes) {
        const QString path = Q(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray Read(const QString& name) const {
        QFile f(Q(name));
        // The marker text separates a missing file from an empty one, which would both read as no
        // bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool Exists(const QString& name) const { return QFileInfo::exists(Q(name)); }

    QTemporaryDir m_dir;
};

TEST_F(FolderTest, ToQtPathKeepsALeadingColonAFile) {
    // Qt takes a path with a leading colon for a resource. Putting "./" in front names the same
    // file in the current folder but no longer starts with the colon.
    EXPECT_EQ(neet::ToQtPath(L":icon.png"), QStringLiteral("./:icon.png"));
    EXPECT_EQ(neet::ToQtPath(L"/tmp/ü"), QString::fromUtf8("/tmp/ü"));
    EXPECT_TRUE(neet::ToQtPath(L"").isEmpty());
}

TEST_F(FolderTest, CopyFolderCopiesTheTreeAndReplacesFiles) {
    Write("src/a.txt", "alpha");
    Write("src/sub/b.txt", "beta");
    Write("src/sub/deeper/c.txt", "gamma");
    Write("src/.hidden", "h");
    // Made by hand because the write helper creates folders just as parents of a file, and an
    // empty folder has to be copied too.
    QDir().mkpath(Q("src/empty"));
    Write("dst/a.txt", "old contents that are longer");
    Write("dst/keep.txt", "keep");

    // The destination comes first and the source second. The copy merges: files of the same name
    // are replaced, and others such as keep.txt stay.
    EXPECT_TRUE(neet::CopyFolder(W("dst"), W("src")));
    EXPECT_EQ(Read("dst/a.txt"), "alpha");
    EXPECT_EQ(Read("dst/sub/b.txt"), "beta");
    EXPECT_EQ(Read("dst/sub/deeper/c.txt"), "gamma");
    EXPECT_EQ(Read("dst/.hidden"), "h");
    EXPECT_TRUE(QFileInfo(Q("dst/empty")).isDir());
    EXPECT_EQ(Read("dst/keep.txt"), "keep");
    EXPECT_EQ(Read("src/a.txt"), "alpha");
}

TEST_F(FolderTest, CopyFolderMakesAMissingDestination) {
    Write("src/a.txt", "alpha");
    EXPECT_TRUE(neet::CopyFolder(W("new/nested/dst"), W("src")));
    EXPECT_EQ(Read("new/nested/dst/a.txt"), "alpha");
}

TEST_F(FolderTest, CopyFolderRefusesBadSourcesAndDestinations) {
    Write("src/a.txt", "alpha");
    Write("file.txt", "x");
    EXPECT_FALSE(neet::CopyFolder(W("dst"), W("missing")));
    EXPECT_FALSE(Exists("dst"));  // nothing made for a refused copy
    EXPECT_FALSE(neet::CopyFolder(W("dst"), W("file.txt")));
    // An existing file is no valid destination, and it must not be removed to make room for a
    // folder.
    EXPECT_FALSE(neet::CopyFolder(W("file.txt"), W("src")));
    EXPECT_EQ(Read("file.txt"), "x");
    EXPECT_FALSE(neet::CopyFolder(L"", W("src")));
    EXPECT_FALSE(neet::CopyFolder(W("dst"), L""));
}

TEST_F(FolderTest, CopyFolderIntoItsOwnSubFolderIsRefused) {
    Write("src/a.txt", "alpha");
    Write("src/sub/b.txt", "beta");
    const struct {
        QString destination;
        bool madeBefore;
    } cases[] = {
        {"src", true},                  // itself
        {"src/", true},                 // itself, with a separator
        {"src/sub", true},              // an existing sub-folder
        {"src/copy", false},            // a sub-folder yet to be made
        {"src/sub/../copy2", false},    // a path that only reads as outside
        {"src/./sub/deep/copy", false}  // a nested one yet to be made
    };
    // A copy into its own source would keep finding the files it has just made. Paths have to be
    // resolved before they are compared: "src/sub/../copy2" means "src/copy2", which is inside
    // although it does not exist yet.
    for (const auto& c : cases) {
        EXPECT_FALSE(neet::CopyFolder(W(c.destination), W("src"))) << c.destination.toStdString();
    }
    EXPECT_FALSE(Exists("src/copy"));
    EXPECT_FALSE(Exists("src/copy2"));
    EXPECT_FALSE(Exists("src/sub/deep"));
    EXPECT_FALSE(Exists("src/sub/a.txt"));
    // Just a.txt and sub are left, so none of the refused calls created anything at the top of the
    // source.
    EXPECT_EQ(QDir(Q("src")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);

    // A sibling whose name starts like the source is not inside it.
    EXPECT_TRUE(neet::CopyFolder(W("src2"), W("src")));
    EXPECT_EQ(Read("src2/sub/b.txt"), "beta");
}

TEST_F(FolderTest, CopyFolderThroughALinkIntoTheSourceIsRefused) {
    Write("src/a.txt", "alpha");
    // The first argument is the existing target and the second the new link. By its text
    // "link/inner" lies outside the source, but resolved it is "src/inner".
    ASSERT_TRUE(QFile::link(Q("src"), Q("link")));
    EXPECT_FALSE(neet::CopyFolder(W("link/inner"), W("src")));
    EXPECT_FALSE(Exists("src/inner"));
}

TEST_F(FolderTest, LinkedFoldersLeadingBackAreNotFollowed) {
    Write("src/a.txt", "alpha");
    Write("src/sub/b.txt", "beta");
    // A link inside the source to the source itself, and one to the destination's parent.
    ASSERT_TRUE(QFile::link(Q("src"), Q("src/sub/loop")));
    ASSERT_TRUE(QFile::link(m_dir.path(), Q("src/up")));
    // Entering "loop" would lead through src/sub again without end, and entering "up" would copy
    // the growing destination into itself. Leaving them out does not count as a failure, so the
    // result is still true.
    EXPECT_TRUE(neet::CopyFolder(W("dst"), W("src")));
    EXPECT_EQ(Read("dst/a.txt"), "alpha");
    EXPECT_EQ(Read("dst/sub/b.txt"), "beta");
    EXPECT_FALSE(Exists("dst/sub/loop/sub"));
    EXPECT_FALSE(Exists("dst/up/dst"));
}

TEST_F(FolderTest, NonAsciiNames) {
    Write(QString::fromUtf8("ソース/ファイル_ü.txt"), "data");
    EXPECT_TRUE(neet::CopyFolder(W(QString::fromUtf8("コピー")), W(QString::fromUtf8("ソース"))));
    EXPECT_EQ(Read(QString::fromUtf8("コピー/ファイル_ü.txt")), "data");
    EXPECT_EQ(neet::DeleteFilesInFolder(W(QString::fromUtf8("コピー"))), 1);
}

TEST_F(FolderTest, DeleteFilesInFolderRemovesOnlyItsFiles) {
    Write("f/one.txt", "1");
    Write("f/two.bin", "2");
    Write("f/sub/three.txt", "3");
    // The result is the number of files deleted. The sub-folder is neither entered nor counted,
    // and a missing folder gives 0 like one without files.
    EXPECT_EQ(neet::DeleteFilesInFolder(W("f")), 2);
    EXPECT_FALSE(Exists("f/one.txt"));
    EXPECT_FALSE(Exists("f/two.bin"));
    EXPECT_EQ(Read("f/sub/three.txt"), "3");
    EXPECT_EQ(neet::DeleteFilesInFolder(W("f")), 0);
    EXPECT_EQ(neet::DeleteFilesInFolder(W("missing")), 0);
    EXPECT_EQ(neet::DeleteFilesInFolder(L""), 0);
}

// Qt's first desktop location while that folder exists; the home folder while it does not, as
// in many Linux homes.
TEST_F(FolderTest, DesktopFolderIsQtsFirstDesktopLocationOrElseTheHomeFolder) {
    const QString home = QString::fromStdWString(W("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // The flag keeps an unset variable apart from one that is set but empty, so that the loop at
    // the end can restore either state.
    const struct {
        const char* name;
        QByteArray value;
        bool had;
    } saved[] = {{"HOME", qgetenv("HOME"), qEnvironmentVariableIsSet("HOME")},
                 {"XDG_CONFIG_HOME", qgetenv("XDG_CONFIG_HOME"),
                  qEnvironmentVariableIsSet("XDG_CONFIG_HOME")}};
    // On Linux Qt reads the desktop location from a file in the configuration folder, so both
    // variables are redirected. Otherwise the user's own settings could decide the result.
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    const QString desktop =
        QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    // Qt names this folder without checking that it exists, which is why the function under test
    // has to check and fall back to the home folder.
    EXPECT_EQ(desktop, home + "/Desktop");
    EXPECT_EQ(neet::GetDesktopFolder(), home.toStdWString());
    ASSERT_TRUE(QDir().mkpath(home + "/Desktop"));
    EXPECT_EQ(neet::GetDesktopFolder(), desktop.toStdWString());
    for (const auto& s : saved) {
        if (s.had)
            qputenv(s.name, s.value);
        else
            qunsetenv(s.name);
    }
}

}  // namespace folder_test
