// The application state: recent lists, their settings keys, and the main window's key filter.
#include "app/start/app_state.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include "app/start/program.h"

namespace app_state_test {

// Splits a string into one-character entries, so "abc" becomes {"a", "b", "c"}. The tables below
// read such a string as a recent list with the newest entry first. An empty string gives an empty
// list.
QStringList Letters(const char* letters) {
    QStringList list;
    for (const char* p = letters; *p; ++p) list << QString(QChar(*p));
    return list;
}

TEST(RecentList, NewestFirstAtMostEightWithoutDuplicates) {
    const struct {
        const char* before;
        char add;
        const char* after;
    } cases[] = {
        {"", 'a', "a"},
        {"abc", 'd', "dabc"},
        {"abcdefg", 'h', "habcdefg"},   // the eighth entry still fits
        {"abcdefgh", 'i', "iabcdefg"},  // the ninth drops the oldest
        {"abcdefgh", 'h', "habcdefg"},  // a repeat moves to the front, the list keeps its size
        {"abcdefgh", 'a', "abcdefgh"},
        {"abcd", 'c', "cabd"},
    };
    // addRecentEntry changes the list in place, so each row builds its own from the before column.
    // For "abcd" plus 'c', the old c is taken out and put in front, giving "cabd".
    for (const auto& c : cases) {
        QStringList list = Letters(c.before);
        addRecentEntry(list, QString(QChar(c.add)));
        EXPECT_EQ(list, Letters(c.after)) << c.before << " + " << c.add;
    }
}

// Entries are compared as plain strings: a different letter case or a doubled slash makes a
// separate entry, although a file system may treat the paths as one file.
TEST(RecentList, PathsCompareExactly) {
    QStringList list = {"/a/File.mdp"};
    addRecentEntry(list, "/a/file.mdp");
    addRecentEntry(list, "/a//File.mdp");
    EXPECT_EQ(list, QStringList({"/a//File.mdp", "/a/file.mdp", "/a/File.mdp"}));
}

// AppState is one object for the whole process, so entries added by one test would still be there
// in the next. SetUp therefore empties the recent lists, while each test gets its own temporary
// folder for the ini file.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        state.clearRecentLists();
    }
    QString Ini() const { return dir.path() + "/Config.ini"; }

    QTemporaryDir dir;
    AppState& state = *AppState::instance();
};

TEST_F(AppStateTest, DataFolderComesFromTheEnvironmentAndEndsInASlash) {
    // The expected path is built from the same environment variable the program reads, and made
    // absolute so that a relative value can match too.
    const QString expected =
        QFileInfo(qEnvironmentVariable(kDataFolderVariable)).absoluteFilePath();
    EXPECT_EQ(state.dataFolder(), expected + "/");
    EXPECT_TRUE(state.dataFolderUsable());
    EXPECT_TRUE(QFileInfo(state.tmpFolder()).isDir());
    EXPECT_TRUE(QFileInfo(state.debugFolder()).isDir());
    EXPECT_TRUE(QFileInfo(state.iccProfileFolder()).isDir());
    EXPECT_TRUE(state.tmpFolder().endsWith("/tmp/"));
}

TEST_F(AppStateTest, TwoFilesOfOneFolderLeaveOneFolderEntry) {
    state.addRecentFile("/pics/one.mdp");
    state.addRecentFile("/pics/two.png");
    state.addRecentFile("/other/three.mdp");
    EXPECT_EQ(state.recentFiles(),
              QStringList({"/other/three.mdp", "/pics/two.png", "/pics/one.mdp"}));
    // Adding a file also records its folder, without a trailing slash. The second file in /pics
    // repeats an entry already there, and /other then goes in front of it.
    EXPECT_EQ(state.recentFolders(), QStringList({"/other", "/pics"}));
}

TEST_F(AppStateTest, LoadSkipsGapsAndKeepsTheOrder) {
    {
        // The inner block destroys this writer before the file is read again; the QSettings
        // destructor writes out pending changes.
        QSettings ini(Ini(), QSettings::IniFormat);
        ini.setValue("mru/file0", "/a.mdp");
        ini.setValue("mru/file1", "/b.mdp");
        ini.setValue("mru/file2", "/c.mdp");
        ini.setValue("mru/file4", "/e.mdp");  // 3 is missing
        ini.setValue("mru/file7", "/h.mdp");
        // Eight entries use the indices 0 to 7, so index 8 lies past the last one that is read.
        ini.setValue("mru/file8", "/ignored.mdp");
        // Index 0 is absent here, so a gap at the very start must not end the reading either.
        ini.setValue("mru/folder1", "/x");
        ini.setValue("mru/folder2", "/x");  // a duplicate is read once
    }
    QSettings ini(Ini(), QSettings::IniFormat);
    state.loadRecentLists(ini);
    EXPECT_EQ(state.recentFiles(), QStringList({"/a.mdp", "/b.mdp", "/c.mdp", "/e.mdp", "/h.mdp"}));
    EXPECT_EQ(state.recentFolders(), QStringList({"/x"}));
}

TEST_F(AppStateTest, SaveWritesTheListsAndRemovesKeysPastThem) {
    {
        QSettings ini(Ini(), QSettings::IniFormat);
        // Two entries fill only the indices 0 and 1. A key left at 5 from a longer list would come
        // back on the next load, so saving has to remove it.
        ini.setValue("mru/file5", "/stale.mdp");
        // A key outside the lists must survive, which rules out clearing the whole file on save.
        ini.setValue("other/key", 3);
    }
    state.addRecentFile("/p/a.mdp");
    state.addRecentFile("/q/b.mdp");
    {
        QSettings ini(Ini(), QSettings::IniFormat);
        state.saveRecentLists(ini);
    }
    QSettings ini(Ini(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("mru/file0").toString(), "/q/b.mdp");
    EXPECT_EQ(ini.value("mru/file1").toString(), "/p/a.mdp");
    EXPECT_EQ(ini.value("mru/folder0").toString(), "/q");
    EXPECT_EQ(ini.value("mru/folder1").toString(), "/p");
    EXPECT_FALSE(ini.contains("mru/file5"));
    EXPECT_EQ(ini.value("other/key").toInt(), 3);

    // Emptying the lists first proves that the entries come from the file. Index 0 is the newest,
    // so loading must keep the index order; pushing each entry to the front would reverse it.
    state.clearRecentLists();
    state.loadRecentLists(ini);
    EXPECT_EQ(state.recentFiles(), QStringList({"/q/b.mdp", "/p/a.mdp"}));
}

TEST_F(AppStateTest, KeyEventsAskForMenuRefreshesAndTrackAlt) {
    const struct {
        QEvent::Type type;
        int key;
        // Auto-repeat events are consumed and ask for no refresh, whichever of the three event
        // types they have.
        bool repeat;
        // A first press of A asks for the refresh at ShortcutOverride already, whereas Space asks
        // only at KeyPress. A release never asks.
        bool update;
        bool consumed;
    } cases[] = {
        {QEvent::ShortcutOverride, Qt::Key_Space, false, false, false},
        {QEvent::ShortcutOverride, Qt::Key_A, false, true, false},
        {QEvent::ShortcutOverride, Qt::Key_A, true, false, true},
        {QEvent::KeyPress, Qt::Key_Space, false, true, false},
        {QEvent::KeyPress, Qt::Key_B, true, false, true},
        {QEvent::KeyRelease, Qt::Key_B, false, false, false},
        {QEvent::KeyRelease, Qt::Key_B, true, false, true},
    };
    for (const auto& c : cases) {
        QKeyEvent event(c.type, c.key, Qt::NoModifier, QString(), c.repeat);
        // Both outputs start as true, so a row expecting false passes only if the handler writes
        // the value itself.
        bool update = true;
        bool consumed = true;
        state.handleKeyEvent(update, consumed, &event);
        EXPECT_EQ(update, c.update) << c.type << " " << c.key << " " << c.repeat;
        EXPECT_EQ(consumed, c.consumed) << c.type << " " << c.key << " " << c.repeat;
    }

    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    bool update = false;
    bool consumed = false;
    state.handleKeyEvent(update, consumed, &altDown);
    EXPECT_TRUE(state.isAltHeld());
    state.handleKeyEvent(update, consumed, &altUp);
    EXPECT_FALSE(state.isAltHeld());

    QEvent other(QEvent::Resize);
    state.handleKeyEvent(update, consumed, &other);
    EXPECT_FALSE(update);
    EXPECT_FALSE(consumed);
    // A null event is accepted and leaves no refresh requested.
    state.handleKeyEvent(update, consumed, nullptr);
    EXPECT_FALSE(update);
}

TEST_F(AppStateTest, RemovingARecentFileKeepsTheRestAndTheFolders) {
    state.addRecentFile("/pics/one.mdp");
    state.addRecentFile("/pics/two.png");
    state.addRecentFile("/other/three.mdp");
    state.removeRecentFile("/pics/two.png");
    EXPECT_EQ(state.recentFiles(), QStringList({"/other/three.mdp", "/pics/one.mdp"}));
    // The folder list is not derived from the remaining files: /pics would stay even if its last
    // file were removed.
    EXPECT_EQ(state.recentFolders(), QStringList({"/other", "/pics"}));
    // A path not in the list changes nothing.
    state.removeRecentFile("/pics/two.png");
    // Removal matches the exact string as well, so a different letter case removes nothing.
    state.removeRecentFile("/pics/ONE.mdp");
    EXPECT_EQ(state.recentFiles(), QStringList({"/other/three.mdp", "/pics/one.mdp"}));
}

TEST_F(AppStateTest, StatusTextIsHandedOutOncePerChange) {
    QString text;
    state.setStatusText("zoom 100%");
    EXPECT_TRUE(state.takeStatusText(text));
    EXPECT_EQ(text, "zoom 100%");
    EXPECT_FALSE(state.takeStatusText(text));
    // Setting the text it already has does not count as a change, so there is nothing new to take.
    state.setStatusText("zoom 100%");
    EXPECT_FALSE(state.takeStatusText(text));
    // The text itself stays to be shown again.
    EXPECT_EQ(state.currentStatusText(), "zoom 100%");
}

// The path depends only on the data folder: two starts with the same folder meet at one lock file,
// while different folders can run side by side.
TEST(InstanceLock, OneLockPerDataFolderInTheTemporaryFolder) {
    const QString a = instanceLockPath("/home/u/.local/share/Brelvane/Brelvane");
    EXPECT_EQ(a, instanceLockPath("/home/u/.local/share/Brelvane/Brelvane"));
    EXPECT_NE(a, instanceLockPath("/tmp/other"));
    EXPECT_TRUE(a.startsWith(QDir::tempPath() + "/brelvane-")) << a.toStdString();
    EXPECT_TRUE(a.endsWith(".lock"));
}

}  // namespace app_state_test
