// The window-state manager on a plain main window with two docks: the initial-layout file and
// its version, saving and restoring the layout, the settle after the last move or resize, and
// byte arrays that are not a layout.
#include <gtest/gtest.h>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QMoveEvent>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <memory>

#include "base/io/settings_file.h"
#include "ui/settings/window_state_manager.h"

namespace {

// A window with a dock on each side, as the program's form would give it.
struct TWindow {
    // The docks start without a parent. addDockWidget makes them children of this window, which
    // deletes them when it is destroyed, so the raw pointers must not be used after that.
    QMainWindow window;
    QDockWidget* left = new QDockWidget;
    QDockWidget* right = new QDockWidget;
    TWindow() {
        auto* bar = window.addToolBar("Bar");
        // Qt matches the bars and docks in a saved state by object name, so each one needs a
        // unique, unchanging name. Without it a layout saved from one TWindow could not be applied
        // to the next.
        bar->setObjectName("Bar");
        left->setObjectName("DockLeft");
        right->setObjectName("DockRight");
        left->setWidget(new QWidget);
        right->setWidget(new QWidget);
        window.setCentralWidget(new QWidget);
        window.addDockWidget(Qt::LeftDockWidgetArea, left);
        window.addDockWidget(Qt::RightDockWidgetArea, right);
        // A size unlike the 640 x 480 saved in the round-trip test, so a restored size can be told
        // from the starting one.
        window.resize(700, 500);
    }
};

class WindowStateManagerTest : public ::testing::Test {
protected:
    // Each test gets its own directory, so both ini files are absent until something writes them.
    // A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        configPath = dir.path() + "/Config.ini";
        initialPath = dir.path() + "/Initialize.ini";
        config = neet::NewIniSettings(configPath.toStdWString());
    }
    void WriteInitial(const QString& version, bool geometry, bool state) {
        QSettings initial(initialPath, QSettings::IniFormat);
        initial.setValue("main/version", version);
        initial.beginGroup(WindowStateManager::screenKey());
        if (geometry) initial.setValue("geometry2", QByteArray("g"));
        if (state) initial.setValue("windowState2", QByteArray("s"));
    }

    // Declared before config, and so destroyed after it: the QSettings can still write Config.ini
    // while the directory exists.
    QTemporaryDir dir;
    QString configPath, initialPath;
    std::unique_ptr<QSettings> config;
};

TEST_F(WindowStateManagerTest, ScreenKeyNamesTheAvailableAreaAndDpi) {
    // The anchors make the whole key match: 1920x1040_96 and 1920x1040_1.5 pass, while 1920x1040_
    // fails for want of a digit after the underscore.
    EXPECT_TRUE(QRegularExpression("^\\d+x\\d+_\\d+(\\.\\d+)?$")
                    .match(WindowStateManager::screenKey())
                    .hasMatch())
        << WindowStateManager::screenKey().toStdString();
}

TEST_F(WindowStateManagerTest, AnotherVersionEmptiesTheInitialLayoutFile) {
    const struct {
        const char* version;  // null: no file
        bool geometry, state;
        // The expected hasInitialState(). It takes the current version and both halves of the
        // layout; geometry or state alone does not count.
        bool initial;
    } cases[] = {
        {nullptr, false, false, false}, {"2.16.2", true, true, false},
        {"", true, true, false},        {"2.16.3", true, true, true},
        {"2.16.3", true, false, false}, {"2.16.3", false, true, false},
    };
    for (const auto& c : cases) {
        QFile::remove(initialPath);
        // A null version leaves the file absent, while an empty string writes a file whose version
        // is empty. Both must end up holding the current version.
        if (c.version) WriteInitial(c.version, c.geometry, c.state);
        TWindow w;
        WindowStateManager manager(config.get(), &w.window, initialPath);
        EXPECT_EQ(manager.hasInitialState(), c.initial) << (c.version ? c.version : "none");
        QSettings initial(initialPath, QSettings::IniFormat);
        EXPECT_EQ(initial.value("main/version").toString(), "2.16.3");
        // Another version keeps nothing but the version; the current one keeps what it held.
        const bool current = c.version && QString(c.version) == "2.16.3";
        // For 2.16.3 with geometry alone the count is 1 + 1 + 0 = 2, although hasInitialState() is
        // false: an incomplete layout of the current version is not erased. For 2.16.2 with both
        // halves only the version key is left, so the count is 1.
        EXPECT_EQ(initial.allKeys().size(), current ? 1 + int(c.geometry) + int(c.state) : 1)
            << (c.version ? c.version : "none");
    }
}

TEST_F(WindowStateManagerTest, SerialisedListsInTheInitialLayoutFileAreNotRebuilt) {
    // A list counting 0x7FFFFFFF entries, were Qt to rebuild it as it opens the file, ends the
    // program; the line goes, and the layout next to it still counts.
    WriteInitial("2.16.3", true, true);
    {
        // Appended as raw text because setValue would escape it. The doubled backslashes put the
        // escapes themselves in the file for QSettings to decode, and the repeated [main] section
        // makes the key main/list. The scope closes the file before the manager opens it.
        QFile file(initialPath);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("[main]\nlist=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
    }
    TWindow w;
    WindowStateManager manager(config.get(), &w.window, initialPath);
    EXPECT_TRUE(manager.hasInitialState());
    QSettings initial(initialPath, QSettings::IniFormat);
    EXPECT_FALSE(initial.contains("main/list"));
    EXPECT_EQ(initial.value(WindowStateManager::screenKey() + "/geometry2").toByteArray(), "g");
}

TEST_F(WindowStateManagerTest, SaveInitialStateWritesOneScreenGroupAndAnnouncesItOnce) {
    TWindow w;
    WindowStateManager manager(config.get(), &w.window, initialPath);
    // Created after the manager, so it counts only what the two saves emit. The first save turns
    // the state from false to true; the second finds it already true and must stay silent.
    QSignalSpy changed(&manager, &WindowStateManager::hasInitialStateChanged);
    ASSERT_FALSE(manager.hasInitialState());
    manager.saveInitialState();
    manager.saveInitialState();
    EXPECT_TRUE(manager.hasInitialState());
    EXPECT_EQ(changed.count(), 1);
    QSettings initial(initialPath, QSettings::IniFormat);
    QStringList groups = initial.childGroups();
    // Both lists are sorted so that the comparison depends on which groups exist, not on the order
    // QSettings returns them.
    groups.sort();
    QStringList expected{WindowStateManager::screenKey(), "main"};
    expected.sort();
    EXPECT_EQ(groups, expected);
    EXPECT_FALSE(
        initial.value(WindowStateManager::screenKey() + "/geometry2").toByteArray().isEmpty());
    EXPECT_FALSE(
        initial.value(WindowStateManager::screenKey() + "/windowState2").toByteArray().isEmpty());
    // A new manager finds it.
    WindowStateManager again(config.get(), &w.window, initialPath);
    EXPECT_TRUE(again.hasInitialState());
}

TEST_F(WindowStateManagerTest, SavedLayoutComesBackAndTheSecondRestoreWaitsForTheSettle) {
    {
        TWindow w;
        w.window.show();
        // Moves the left dock to the right, away from where TWindow puts it, so the later check
        // can only pass if the saved layout was applied.
        w.window.addDockWidget(Qt::RightDockWidgetArea, w.left);
        w.window.resize(640, 480);
        WindowStateManager manager(config.get(), &w.window, initialPath);
        manager.save();
    }
    // The user's own layout goes under "main" in the config, not under a screen key as the initial
    // layout does.
    EXPECT_TRUE(config->contains("main/geometry2"));
    EXPECT_TRUE(config->contains("main/windowState2"));

    TWindow w;
    w.window.show();
    WindowStateManager manager(config.get(), &w.window, initialPath);
    QSignalSpy finished(&manager, &WindowStateManager::restoreFinished);
    // The first pass takes effect before restore() returns, so area and size can be checked at
    // once. restorePending() stays true until the settle has run its second pass.
    manager.restore();
    EXPECT_EQ(w.window.dockWidgetArea(w.left), Qt::RightDockWidgetArea);
    EXPECT_EQ(w.window.size(), QSize(640, 480));
    ASSERT_TRUE(manager.restorePending());
    // The dock moved back while the window still settles: the second restore puts it right again.
    w.window.addDockWidget(Qt::LeftDockWidgetArea, w.left);
    // Each move or resize restarts the wait; a second restore meanwhile is ignored.
    for (int i = 0; i < 3; ++i) {
        // Sent straight to the window, these events are handled before sendEvent returns, and they
        // do not change its real size or position. They stand for the moves and resizes a window
        // system delivers after a window is shown.
        QResizeEvent resize(QSize(600, 400), QSize(640, 480));
        QCoreApplication::sendEvent(&w.window, &resize);
        QMoveEvent move(QPoint(i, i), QPoint(0, 0));
        QCoreApplication::sendEvent(&w.window, &move);
        manager.restore();
        EXPECT_EQ(finished.count(), 0);
    }
    // Runs an event loop until the signal arrives, so the minute is only an upper limit. The count
    // of one that follows shows that the three extra restore() calls queued nothing.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(manager.restorePending());
    EXPECT_EQ(w.window.dockWidgetArea(w.left), Qt::RightDockWidgetArea);
    // Done: further moves start nothing.
    QMoveEvent move(QPoint(5, 5), QPoint(0, 0));
    QCoreApplication::sendEvent(&w.window, &move);
    EXPECT_FALSE(manager.restorePending());
}

TEST_F(WindowStateManagerTest, GarbageOrHalfALayoutRestoresNothingButStillFinishes) {
    QByteArray geometry, state;
    {
        TWindow w;
        w.window.addDockWidget(Qt::RightDockWidgetArea, w.left);
        geometry = w.window.saveGeometry();
        // Taken with the left dock on the right side, so if any part of this state were applied in
        // the cases below, the dock would leave its left area. The 0 is the version number stored
        // in the state.
        state = w.window.saveState(0);
    }
    struct TCase {
        std::string name;
        // An invalid QVariant means the key is not written at all; an empty QByteArray is written
        // as an empty value. The "geometry only" and "empty" cases differ in just this.
        QVariant geometry, state;
    };
    std::vector<TCase> cases = {
        {"garbage", QByteArray("\x01\x02garbage", 9), QByteArray(300, '\xff')},
        {"text", QString("abc"), QString("def")},
        {"geometry only", geometry, QVariant()},
        {"state only", QVariant(), state},
        {"empty", QByteArray(), QByteArray()},
    };
    // Cut and damaged real layouts.
    for (int cut : {1, 4, 8, 16, 24, 40, int(state.size()) - 1})
        cases.push_back({"cut " + std::to_string(cut), QByteArray(), state.left(cut)});
    // Damages one byte in every seven, a fresh copy each time. XOR with a nonzero value always
    // changes the byte: 0x00 becomes 0x5a.
    for (int at = 0; at < state.size(); at += 7) {
        QByteArray damaged = state;
        damaged[at] = char(damaged[at] ^ 0x5a);
        cases.push_back({"damaged", geometry.left(geometry.size() / 2), damaged});
    }
    // A tool-bar line count far beyond the bytes: the toolkit would loop over it for minutes.
    const QByteArray lines("\xfc\x00\x00\x00\x01\x00\x00\x00\x02", 9);
    const int at = state.lastIndexOf(lines);
    ASSERT_GT(at, 0);
    QByteArray endless = state;
    // Overwrites the four count bytes after the leading 0xfc: 00 00 00 01 becomes 7f ff ff ff, so
    // a count of 1 turns into 2147483647 while the length of the array stays the same.
    endless.replace(at + 1, 4, QByteArray("\x7f\xff\xff\xff", 4));
    cases.push_back({"endless lines", geometry, endless});
    // A dock-area position outside the four areas: the toolkit's check indexes with it.
    QByteArray area = state;
    area[13] = '\x5a';
    cases.push_back({"area position", QVariant(), area});
    // The same bytes pass for version 0, with which they were saved, and fail for version 1, so
    // the check covers the version as well as the structure.
    EXPECT_TRUE(windowLayoutIsSane(state, 0));
    EXPECT_FALSE(windowLayoutIsSane(state, 1));
    for (const TCase& c : cases) {
        // Drops the keys of the case before; otherwise "geometry only" would find an older state
        // beside it.
        config->clear();
        if (c.geometry.isValid()) config->setValue("main/geometry2", c.geometry);
        if (c.state.isValid()) config->setValue("main/windowState2", c.state);
        TWindow w;
        WindowStateManager manager(config.get(), &w.window, initialPath);
        QSignalSpy finished(&manager, &WindowStateManager::restoreFinished);
        manager.restore();
        // A single changed byte may still leave a readable layout, so these cases have no fixed
        // outcome for dock and size. They only have to finish.
        if (c.name != "damaged" && c.name != "endless lines") {
            EXPECT_EQ(w.window.dockWidgetArea(w.left), Qt::LeftDockWidgetArea) << c.name;
            EXPECT_EQ(w.window.size(), QSize(700, 500)) << c.name;
        }
        ASSERT_TRUE(finished.wait(60000)) << c.name;
    }
}

}  // namespace

TEST_F(WindowStateManagerTest, InitialLayoutComesBackFromThisScreenElseTheFirstStored) {
    QByteArray leftLayout, rightLayout, geometry;
    {
        TWindow w;
        geometry = w.window.saveGeometry();
        // Taken before the dock moves, and rightLayout after it, so the dock's area tells which of
        // the two layouts was applied.
        leftLayout = w.window.saveState(0);
        w.window.addDockWidget(Qt::RightDockWidgetArea, w.left);
        rightLayout = w.window.saveState(0);
    }
    const QString here = WindowStateManager::screenKey();
    ASSERT_FALSE(here.isEmpty());
    struct TCase {
        const char* what;
        // Groups written besides "main", in order, each with its layout.
        std::vector<std::pair<QString, QByteArray>> groups;
        bool emptyGeometry;
        Qt::DockWidgetArea expected;
    };
    const TCase cases[] = {
        {"this screen's group",
         {{"0x0_1", leftLayout}, {here, rightLayout}},
         false,
         Qt::RightDockWidgetArea},
        {"no group of this screen: the first listed",
         {{"0x0_1", rightLayout}},
         false,
         Qt::RightDockWidgetArea},
        {"empty geometry restores nothing", {{here, rightLayout}}, true, Qt::LeftDockWidgetArea},
        {"garbage layout restores no layout",
         {{here, QByteArray(64, '\xff')}},
         false,
         Qt::LeftDockWidgetArea},
    };
    for (const TCase& c : cases) {
        QFile::remove(initialPath);
        bool hereStored = false;
        {
            QSettings initial(initialPath, QSettings::IniFormat);
            // With any other version the manager's constructor would empty the file and the groups
            // below would be lost.
            initial.setValue("main/version", WindowStateManager::kVersion);
            for (const auto& group : c.groups) {
                initial.setValue(group.first + "/geometry2",
                                 c.emptyGeometry ? QByteArray() : geometry);
                initial.setValue(group.first + "/windowState2", group.second);
                hereStored = hereStored || group.first == here;
            }
            // The manager knows of an initial layout only through this screen's group.
            if (!hereStored) {
                // A temporary group that makes hasInitialState() true when the manager is built.
                // It holds the left layout, so picking it by mistake would fail the expected right
                // area.
                initial.setValue(here + "/geometry2", geometry);
                initial.setValue(here + "/windowState2", leftLayout);
            }
        }
        TWindow w;
        WindowStateManager manager(config.get(), &w.window, initialPath);
        ASSERT_TRUE(manager.hasInitialState()) << c.what;
        // Removed only after the manager has looked, so restoreInitialState() finds just the
        // groups of the case. The unnamed QSettings writes the change as it is destroyed at the
        // end of the statement.
        if (!hereStored) QSettings(initialPath, QSettings::IniFormat).remove(here);
        manager.restoreInitialState();
        // A fresh window has the dock on the left, so right proves that a layout was applied. In
        // the first case the other group holds the left layout, and choosing it would show here.
        EXPECT_EQ(w.window.dockWidgetArea(w.left), c.expected) << c.what;
    }
}

TEST_F(WindowStateManagerTest, NoInitialLayoutLeavesTheWindowAlone) {
    TWindow w;
    // Moves the dock off its starting side first, so a call that put the window back to its
    // starting layout would be noticed.
    w.window.addDockWidget(Qt::RightDockWidgetArea, w.left);
    WindowStateManager manager(config.get(), &w.window, initialPath);
    ASSERT_FALSE(manager.hasInitialState());
    manager.restoreInitialState();
    EXPECT_EQ(w.window.dockWidgetArea(w.left), Qt::RightDockWidgetArea);
}
