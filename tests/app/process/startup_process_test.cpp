// Whole starts of the program in fresh processes: the start-up marker and its log, the single
// copy per data folder, the close that writes the settings once, and starts that survive broken
// settings files and data folders, and the temporaries of ended saves removed at the start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>

#include "app/start/product.h"
#include "base/io/palette_files.h"
#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/mdp_file.h"
#include "tests/app/process/program_child.h"
#include "text/language/ui_language.h"
#include "text/messages/general_text.h"
#include "text/messages/menu_text.h"
#include "text/messages/tool_text.h"
#include "ui/settings/setting_values.h"

namespace startup_process_test {

// Judges whole program starts by two kinds of evidence: the key=value lines a child process
// prints, and the files it leaves in its data folder. The fixture gives each test a temporary root
// of its own, so no settings, marker or log carries over between tests. Tests plant files in that
// tree first and then start a child on it, often a second or third one on the same folders to see
// what the earlier run left. main at the end makes the same executable serve as test runner and as
// child, chosen by its arguments.
class StartupProcess : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no child is started on an invalid
    // root.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folders = TChildFolders::In(root.path());
    }

    // Reads folders.data at each call and creates nothing; a caller that writes there makes the
    // folder first.
    QString DataFile(const QString& name) const { return folders.data + "/" + name; }

    // The ASSERT returns from this helper only: the failure is recorded but the calling test goes
    // on. The bytes reach the disk when the local QFile is destroyed at return, so a child started
    // afterwards sees them.
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folders.data);
        QFile file(DataFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A missing file and an empty one both give an empty array, so tests that care whether a file
    // is there ask QFile::exists instead.
    QByteArray ReadFile(const QString& name) const {
        QFile file(DataFile(name));
        if (!file.open(QIODevice::ReadOnly)) return QByteArray();
        return file.readAll();
    }

    // Every entry of the data folder with its size and modification time.
    QStringList Snapshot() const {
        QStringList entries;
        // Hidden entries and subfolders are included, so a stray lock or temporary file anywhere
        // in the tree changes the snapshot.
        QDirIterator it(folders.data, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // The time in milliseconds exposes a file rewritten with the same bytes, which its
            // size alone would hide.
            entries << it.filePath() + " " + QString::number(info.size()) + " " +
                           QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        // QDirIterator promises no order, so two snapshots of an unchanged folder compare equal
        // only once sorted.
        entries.sort();
        return entries;
    }

    QTemporaryDir root;
    TChildFolders folders;
};

// The "Begin: " lines of a start-up log in order, without their indentation.
QStringList BegunSteps(const QByteArray& log) {
    // Showing the first brush renders its preview on a scratch document, which logs steps of its
    // own ("Engine Resize", ...) inside "openSettingsBrush"; they are not start-up steps.
    QStringList steps;
    // The depth of the step whose inner lines are being left out, or -1 while nothing is skipped.
    // Depth 0 is a real depth, so 0 could not stand for "none".
    int skipDeeperThan = -1;
    for (const QString& line : QString::fromUtf8(log).split('\n')) {
        const QString trimmed = line.trimmed();
        // The number of blanks before the text: "  Begin: Locale" has depth 2. An empty line
        // counts as depth 0.
        const int depth = int(line.indexOf(trimmed));
        if (skipDeeperThan >= 0) {
            // Deeper lines belong to the skipped step. The first line at its own depth or above,
            // normally its "End: " line, stops the skipping and is then examined like any other,
            // so a step beginning right there is not lost.
            if (depth > skipDeeperThan) continue;
            skipDeeperThan = -1;
        }
        if (!trimmed.startsWith("Begin: ")) continue;
        // Seven characters are the length of "Begin: ", which leaves the bare step name.
        steps << trimmed.mid(7);
        // Set after the step is recorded, so the brush step itself stays in the list and only what
        // is nested in it goes.
        if (steps.last() == "openSettingsBrush") skipDeeperThan = depth;
    }
    return steps;
}

// Compared as a whole with BegunSteps, so a step that is missing, extra, repeated or out of order
// fails the test. Nested steps stand flat in the order they begin; a new start-up step needs its
// name at the right place here.
const QStringList kStartupSteps = {
    "HelpConfig", "CreateAbort", "Mkpath", "Init MainWindow", "Locale", "openSettingsBrushSize",
    "InitAction", "InitToolbar", "InitWidgets",
    // One section per panel, then the docks' nesting.
    "WidgetColor", "WidgetColorHistory", "WidgetPalette", "WidgetBrushPreview",
    "WidgetBrushControl", "WidgetBrush", "WidgetNavi", "WidgetLayer", "WidgetReference",
    "New Panel", "New Main", "New Manager", "New Canvas", "Layout", "WidgetBrushSize", "Nesting",
    "Init etc", "Register Widgets", "System Settings", "SetCurrentBrush", "openSettings",
    "openSettingsBrush", "openSettingsBrushGroup", "openSettingsColorPalette",
    "openSettingsColorHistory", "Shortcut", "Grads"};

TEST_F(StartupProcess, CleanStartWritesNoLogAndRemovesTheMarkerAfterTheStartupStep) {
    // The root is fresh, so no marker of an earlier start is there, and that is why no log may
    // appear.
    const TChildResult run = runChild(folders, "startup");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Value("shown"), "1");
    // Two readings from one run: the marker is there when the window shows and gone after the
    // start-up step. The first keeps the second from passing merely because no marker was ever
    // made.
    EXPECT_EQ(run.Value("abortAtShow"), "1");
    EXPECT_EQ(run.Value("abortAfterStartup"), "0");
    EXPECT_EQ(run.Value("maximized"), "1");
    // Value gives an empty text for an absent line too, so this holds when the child reports no
    // opened folder at all.
    EXPECT_EQ(run.Value("openFolder"), "");
    EXPECT_FALSE(QFile::exists(DataFile("StartupLog.txt")));
    EXPECT_FALSE(QFile::exists(DataFile("_Abort.dat")));
}

TEST_F(StartupProcess, StartRemovesTheTemporariesOfEndedSavesAndKeepsThoseOfRunningOnes) {
    // A process id that has just ended, as a save killed on the way leaves its own.
    const pid_t ended = fork();
    // A failed fork gives -1, and waitpid would take -1 to mean any child, so the test stops here
    // first.
    ASSERT_GE(ended, 0);
    // _exit skips destructors and exit handlers; an ordinary exit in the forked copy could flush
    // output buffers it shares with the test runner.
    if (ended == 0) _exit(0);
    // Until it is waited for, an ended process stays in the process table and its id still looks
    // alive. Only after this call does the id belong to no process.
    ASSERT_EQ(ended, waitpid(ended, nullptr, 0));
    QDir tmp(folders.tmp);
    const QString deadFolder = QString("brelvane-mdp-%1-Ab12Cd").arg(ended);
    const QString deadFile = QString("brelvane-mdp-%1-00ff00ff00ff00ff.mdi").arg(ended);
    // This test process outlives the child it starts, so its own id is sure to be a running one.
    const QString liveFolder = QString("brelvane-mdp-%1-Ef34Gh").arg(getpid());
    ASSERT_TRUE(tmp.mkdir(deadFolder));
    ASSERT_TRUE(tmp.mkdir(liveFolder));
    // The dead folder gets two files, so removing it takes more than deleting an empty folder; the
    // dead file lies directly in the temporary folder, the other form a leftover takes.
    for (const QString& name : {deadFolder + "/document.mdi", deadFolder + "/document.mdibin",
                                deadFile, liveFolder + "/document.mdi"}) {
        QFile file(tmp.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part");
    }
    const TChildResult run = runChild(folders, "close");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(tmp.exists(deadFolder));
    EXPECT_FALSE(tmp.exists(deadFile));
    // Checks the file inside, not just the folder, so a clean-up that emptied a running save's
    // folder would fail too.
    EXPECT_TRUE(tmp.exists(liveFolder + "/document.mdi"));
}

TEST_F(StartupProcess, StartAfterAFailedStartWritesTheLogAndOpensTheDataFolder) {
    // An empty file is enough: the presence of the marker, not its content, tells the next start
    // that the last one failed.
    WriteFile("_Abort.dat", QByteArray());
    const TChildResult run = runChild(folders, "close");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // The reported folder is absolute and ends in a slash, so the expected text is built the same
    // way.
    EXPECT_EQ(run.Value("openFolder"), QFileInfo(folders.data).absoluteFilePath() + "/");

    const QByteArray log = ReadFile("StartupLog.txt");
    // Empty lines are dropped, so the indexes below count only lines with text.
    const QStringList lines = QString::fromUtf8(log).split('\n', Qt::SkipEmptyParts);
    // Fatal, because the fixed indexes below would run past the end of a shorter list.
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("Startup Log: ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QString("Version: ") + kProductVersion);
    EXPECT_TRUE(lines[2].startsWith("CPU Threads: "));
    EXPECT_EQ(lines[3], "OS: 64bit");
    EXPECT_TRUE(log.contains("\n  HelpConfig Open\n"));
    EXPECT_FALSE(log.contains("CreateAbort Failed"));
    // BegunSteps drops the indentation, so this checks names and order only; depth is checked
    // separately below.
    EXPECT_EQ(BegunSteps(log), kStartupSteps);
    EXPECT_EQ(lines.last(), "* Log Closed *");
    // Every step that began also ended, at the same depth.
    EXPECT_EQ(log.count("Begin: "), log.count("End: "));
    // The line break and the exact blanks pin the depth: Locale begins two blanks in, while Init
    // MainWindow ends at the left margin.
    EXPECT_TRUE(log.contains("\n  Begin: Locale\n"));
    EXPECT_TRUE(log.contains("\nEnd: Init MainWindow ["));

    // The clean exit removed the marker, so the next start is a clean one again.
    EXPECT_FALSE(QFile::exists(DataFile("_Abort.dat")));
    // Without this the log of the first start would still lie there, and the last check could not
    // tell whether the second start wrote one.
    QFile::remove(DataFile("StartupLog.txt"));
    const TChildResult next = runChild(folders, "close");
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(next.Value("openFolder"), "");
    EXPECT_FALSE(QFile::exists(DataFile("StartupLog.txt")));
}

TEST_F(StartupProcess, WindowClosedBeforeTheStartupStepLeavesNoMarker) {
    const TChildResult run = runChild(folders, "close");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // Shows that the marker did exist during this run, so its absence afterwards means it was
    // removed.
    EXPECT_EQ(run.Value("abortAtShow"), "1");
    EXPECT_FALSE(QFile::exists(DataFile("_Abort.dat")));
}

TEST_F(StartupProcess, SecondCopyExitsAtOnceAndAKilledCopyBlocksNothing) {
    // The first copy is started by hand because runChild waits for the end, and this one has to
    // stay alive while the second is tried.
    QDir().mkpath(folders.tmp + "/runtime");
    QProcess first;
    first.setProcessEnvironment(folders.Environment());
    first.start(QCoreApplication::applicationFilePath(), {"--child", "stay"});
    // readUntil also returns when the child ends early, so the marker text has to be checked
    // before going on.
    const QByteArray out = readUntil(first, "ready=1");
    ASSERT_TRUE(out.contains("ready=1")) << out.constData();

    // Taken once the first copy has said it is ready, so that its own start-up writes do not show
    // up as a difference.
    const QStringList before = Snapshot();
    const TChildResult second = runChild(folders, "close");
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    // Empty, not "0": the second copy leaves before it has any window to report on, yet with exit
    // code 0.
    EXPECT_EQ(second.Value("shown"), "");
    EXPECT_EQ(Snapshot(), before);

    // QProcess::kill sends SIGKILL on Unix, so the first copy runs no clean-up and leaves behind
    // whatever a crash would leave.
    first.kill();
    // The third copy may start only when the first is really gone; otherwise it could meet a copy
    // still running and leave like the second.
    ASSERT_TRUE(first.waitForFinished(-1));
    const TChildResult third = runChild(folders, "close");
    ASSERT_TRUE(third.finished);
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_EQ(third.Value("shown"), "1");
}

TEST_F(StartupProcess, CloseWritesTheSettingsOnceAndASecondCloseWritesNothing) {
    const TChildResult run = runChild(folders, "close-twice");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Value("firstAccepted"), "1");
    // Proves the first close did write the file; without it the missing file at the end could just
    // mean that nothing was ever saved.
    EXPECT_EQ(run.Value("configAfterFirst"), "1");
    EXPECT_EQ(run.Value("secondAccepted"), "1");
    EXPECT_EQ(run.Value("writes"), "1");
    // Removed between the two close requests and not written again.
    EXPECT_FALSE(QFile::exists(DataFile("Config.ini")));
}

TEST_F(StartupProcess, RecentListsAndOptionsSurviveARestart) {
    QDir().mkpath(folders.data);
    {
        // QSettings writes its changes at the latest when destroyed, so the block has to end
        // before the child starts.
        QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
        // Slot 1 is left empty on purpose, and the only folder sits in slot 5. After the restart
        // the files are expected in slots 0 and 1 and the folder in slot 0.
        config.setValue("mru/file0", "/a/one.mdp");
        config.setValue("mru/file2", "/b/three.mdp");
        config.setValue("mru/folder5", "/a");
        config.setValue("tool/saveMdpFast", false);
    }
    const TChildResult run = runChild(folders, "close");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Value("saveMdpFast"), "0");
    QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
    EXPECT_EQ(config.value("mru/file0").toString(), "/a/one.mdp");
    EXPECT_EQ(config.value("mru/file1").toString(), "/b/three.mdp");
    // The gap closed; the key past the list would read back as a duplicate, so it is gone.
    EXPECT_FALSE(config.contains("mru/file2"));
    EXPECT_EQ(config.value("mru/folder0").toString(), "/a");
    EXPECT_FALSE(config.contains("mru/folder5"));
    // The fallback is the opposite of the expected value, so a key that went missing fails the
    // check instead of passing by default. Other checks in these tests do the same.
    EXPECT_FALSE(config.value("tool/saveMdpFast", true).toBool());
}

TEST_F(StartupProcess, TheColourHistorySurvivesARestartAndGarbageStillStarts) {
    // The bytes are planted as ColorHistory.ini, and the colours are what the file must hold after
    // one start and exit. Red 16, green 32, blue 192 come back as 0xFF1020C0: full alpha, then
    // hexadecimal 10, 20 and C0. The garbage is given with its length of 12 because its leading
    // zero byte would otherwise end the string at once.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<uint32_t> after;
    } const cases[] = {
        {"two colours",
         "[0]\nr=16\ng=32\nb=192\n[1]\nr=192\ng=16\nb=16\n",
         {0xFF1020C0u, 0xFFC01010u}},
        {"binary garbage", QByteArray("\x00\xff\xfe [[[ = \n\x01", 12), {}},
        // A value the writer never puts there reads as empty: a colour of 0.
        {"a serialised value", "[0]\nr=@Variant(\\0\\0\\0\\x7f)\n", {0xFF000000u}},
    };
    for (const Case& c : cases) {
        // WriteFile truncates, so nothing of the previous case's file is left for this one.
        WriteFile("ColorHistory.ini", c.bytes);
        const TChildResult run = runChild(folders, "close");
        // Fatal for the whole test: the remaining cases do not run after a start that failed.
        ASSERT_EQ(run.exitCode, 0) << c.name;
        // A fresh palette for each case, so colours read in an earlier round cannot slip into the
        // comparison.
        neet::TPalette read;
        neet::ReadColorHistoryFile(DataFile("ColorHistory.ini").toStdWString(), read);
        std::vector<uint32_t> colours;
        for (const neet::TPaletteEntry& e : read) colours.push_back(e.color);
        EXPECT_EQ(colours, c.after) << c.name;
    }
}

TEST_F(StartupProcess, FirstStartWritesTheDefaults) {
    const TChildResult run = runChild(folders, "close");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Value("saveMdpFast"), "1");
    QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
    EXPECT_TRUE(config.value("tool/saveMdpFast", false).toBool());
    QSettings language(DataFile("Language.ini"), QSettings::IniFormat);
    // Compared as text, so a missing key, which reads as an empty text, is not mistaken for index
    // 0.
    EXPECT_EQ(language.value("language/index").toString(), "0");
}

// One damaged start: how to spoil the folders and which language id the child must report
// afterwards. prepare takes the folders by reference because a case may move the data folder, not
// only put files into it.
struct TBrokenStart {
    const char* name;
    std::function<void(TChildFolders&)> prepare;
    const char* languageId;
};

// The parameter is an index into kBrokenStarts, not the case itself; the test looks the row up and
// puts its name in the trace.
class BrokenSettingsStart : public StartupProcess, public ::testing::WithParamInterface<int> {};

const char kGarbageBytes[] = "\x00\xff[[[\n=\n[mru]\nfile0\n\xc3(\x01[tool]saveMdpFast=\x00zz";
// The length comes from the array, less the closing zero, because the bytes hold zeros of their
// own and a plain C string would stop at the first one.
const QByteArray kGarbage(kGarbageBytes, sizeof(kGarbageBytes) - 1);

// The menu titles of a start on a fresh data folder, found once.
QString ReferenceMenus(const TChildFolders& folders) {
    // Kept for the whole test process, so the extra start is paid for once. A failed start leaves
    // it empty and the next caller tries again.
    static QString menus;
    if (menus.isEmpty()) {
        TChildFolders plain = folders;
        // A data folder beside the test's own, so the reference start writes nothing into the
        // folder that the case is about to spoil.
        plain.data = folders.root + "/reference";
        const TChildResult reference = runChild(plain, "close");
        if (reference.exitCode == 0) menus = reference.Value("menus");
    }
    return menus;
}

// Each row is applied to a tree whose data folder does not exist yet, so the rows make it
// themselves. A folder standing where a settings file belongs cannot be opened as a file even by
// the superuser, which removing read permission would not guarantee.
const TBrokenStart kBrokenStarts[] = {
    {"garbage Config.ini",
     [](TChildFolders& f) {
         QDir().mkpath(f.data);
         QFile file(f.data + "/Config.ini");
         file.open(QIODevice::WriteOnly);
         file.write(kGarbage);
     },
     "0"},
    {"unreadable Config.ini (a folder)",
     [](TChildFolders& f) { QDir().mkpath(f.data + "/Config.ini"); }, "0"},
    {"garbage Language.ini",
     [](TChildFolders& f) {
         QDir().mkpath(f.data);
         QFile file(f.data + "/Language.ini");
         file.open(QIODevice::WriteOnly);
         file.write(kGarbage);
     },
     "0"},
    {"unreadable Language.ini (a folder)",
     [](TChildFolders& f) { QDir().mkpath(f.data + "/Language.ini"); }, "0"},
    {"language index abc",
     [](TChildFolders& f) {
         QDir().mkpath(f.data);
         // The unnamed QSettings is destroyed at the end of this statement, and that writes the
         // file before the child starts.
         QSettings(f.data + "/Language.ini", QSettings::IniFormat)
             .setValue("language/index", "abc");
     },
     "0"},
    {"language index 99",
     [](TChildFolders& f) {
         QDir().mkpath(f.data);
         // An index far outside the list must fall back to language 0, just as text that is no
         // number does.
         QSettings(f.data + "/Language.ini", QSettings::IniFormat).setValue("language/index", 99);
     },
     "0"},
    {"language index 8 (id 7)",
     [](TChildFolders& f) {
         QDir().mkpath(f.data);
         // The stored index and the language id are different numbers: index 8 stands for id 7, so
         // a start that used the index as the id would fail here.
         QSettings(f.data + "/Language.ini", QSettings::IniFormat).setValue("language/index", 8);
     },
     "7"},
    {"data folder below a plain file",
     [](TChildFolders& f) {
         // Opening for writing creates the file. No folder can be made below a plain file, so this
         // start has no data folder to read from or write to.
         QFile file(f.root + "/plain");
         file.open(QIODevice::WriteOnly);
         f.data = f.root + "/plain/data";
     },
     "0"},
};

TEST_P(BrokenSettingsStart, StillStartsWithEnglishMenusAndExitsCleanly) {
    const TBrokenStart& start = kBrokenStarts[GetParam()];
    SCOPED_TRACE(start.name);

    // An empty reference means the undamaged start itself failed; the test stops rather than
    // compare against nothing.
    const QString menus = ReferenceMenus(folders);
    ASSERT_FALSE(menus.isEmpty());

    // Changes the fixture's folders in place, so the start below uses a moved data folder too.
    start.prepare(folders);
    const TChildResult run = runChild(folders, "close");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Value("shown"), "1");
    EXPECT_EQ(run.Value("languageId"), start.languageId);
    // English shows the form's titles; any other language the text tables' (English wording
    // where the language has none), but for Help, whose title stays the form's.
    const QStringList english = menus.split('|');
    // Titles are matched by position: twelve come from the tables below and the thirteenth, at
    // index 12, is Help. Fewer would make english[12] run past the end.
    ASSERT_EQ(english.size(), 13);
    // The tables' texts in the child's language.
    UILanguage* language = UILanguage::instance();
    // The language object is shared by the whole process, and other tests read texts through the
    // same tables, so the old id is put back as soon as the titles are built.
    const int savedId = language->languageId();
    language->setLanguageId(QString(start.languageId).toInt());
    const QString tables =
        QStringList{uiTextMenuFile(0),   uiTextMenuEdit(0),   uiTextMenuLayer(0),
                    uiTextMenuLayer(32), uiTextMenuSelect(0), uiTextMenuSnap(0),
                    uiTextMenuColor(0),  uiTextGeneral(2100), uiTextMenuView(0),
                    uiTextMenuAnime(0),  uiTextMenuTool(0),   uiTextMenuWindow(0),
                    english[12]}
            .join('|');
    language->setLanguageId(savedId);
    EXPECT_EQ(run.Value("menus"), QString(start.languageId) == "0" ? menus : tables);
}

// The upper end of Range is not included, so the indexes run from 0 to the last row. A row added
// to kBrokenStarts is tested without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenSettingsStart,
                         ::testing::Range(0, int(std::size(kBrokenStarts))));

TEST_F(StartupProcess, UnreadableConfigIsNotWrittenOver) {
    // Makes a folder named Config.ini, and the data folder above it along the way.
    QDir().mkpath(DataFile("Config.ini"));
    const TChildResult run = runChild(folders, "close");
    ASSERT_EQ(run.exitCode, 0);
    // The exit must leave the folder as it is instead of replacing it with a settings file.
    EXPECT_TRUE(QFileInfo(DataFile("Config.ini")).isDir());
}

TEST_F(StartupProcess, FirstStartRecordsTheInitialLayoutAndTheNextRestoresTheWindow) {
    const TChildResult first = runChild(folders, "layout-arrange");
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.Value("shownMaximized"), "1");
    // A dock is reported as its shown flag and then its area in Qt's numbers, 1 for left and 2 for
    // right. "1,1" is a visible dock on the left, "0,1" a hidden one that still belongs there.
    EXPECT_EQ(first.Value("settledBrush"), "1,1");
    EXPECT_EQ(first.Value("settledLayer"), "1,2");
    {
        QSettings initial(DataFile("Initialize.ini"), QSettings::IniFormat);
        EXPECT_EQ(initial.value("main/version").toString(), "2.16.3");
        // Besides main, exactly one group is expected, named by three numbers in the form of
        // 1x1_96.
        QStringList groups = initial.childGroups();
        groups.removeAll("main");
        ASSERT_EQ(groups.size(), 1);
        EXPECT_TRUE(QRegularExpression("^\\d+x\\d+_\\d+$").match(groups[0]).hasMatch())
            << groups[0].toStdString();
        // Without the saved geometry and dock state the group could exist and still have nothing
        // to restore.
        EXPECT_FALSE(initial.value(groups[0] + "/geometry2").toByteArray().isEmpty());
        EXPECT_FALSE(initial.value(groups[0] + "/windowState2").toByteArray().isEmpty());
    }
    // Runs on the folders the first child left, so what it reports comes from the layout saved at
    // that exit.
    const TChildResult second = runChild(folders, "layout-report");
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.Value("settledMaximized"), "0");
    EXPECT_EQ(second.Value("settledSize"), "900x700");
    // The brush dock went to the right.
    EXPECT_EQ(second.Value("settledBrush"), "1,2");
    EXPECT_EQ(second.Value("settledLayer"), "1,2");
}

TEST_F(StartupProcess, ADockClosedByTheUserIsHiddenAgainOnceTheLayoutSettles) {
    ASSERT_EQ(runChild(folders, "layout-close-brush").exitCode, 0);
    {
        QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
        // Only the dock that was closed is recorded as hidden. The opposite fallbacks make a
        // missing key fail for both docks.
        EXPECT_FALSE(config.value("brush/visible", true).toBool());
        EXPECT_TRUE(config.value("layer/visible", false).toBool());
    }
    const TChildResult next = runChild(folders, "layout-report");
    ASSERT_EQ(next.exitCode, 0);
    // Saved while every dock was shown: the restore shows it, the settle hides it.
    EXPECT_EQ(next.Value("shownBrush"), "1,1");
    // The area is still 1: hiding the dock does not move it.
    EXPECT_EQ(next.Value("settledBrush"), "0,1");
    EXPECT_EQ(next.Value("settledLayer"), "1,2");
    // Not touched again, it stays closed.
    QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
    EXPECT_FALSE(config.value("brush/visible", true).toBool());
}

TEST_F(StartupProcess, ClosingBeforeTheLayoutSettlesKeepsTheVisibilityKeys) {
    QDir().mkpath(folders.data);
    {
        // Only these two visibility keys are planted; the layer key is left out so that the end of
        // the test can tell whether the exit added it.
        QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
        config.setValue("brush/visible", false);
        config.setValue("statusBar/visible", false);
    }
    // Closed at once, before the closed flags reached the panels.
    ASSERT_EQ(runChild(folders, "close").exitCode, 0);
    QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
    // The panels had not yet taken over the closed flags, so saving their state at this point
    // would have turned both values to true and lost the user's choice.
    EXPECT_FALSE(config.value("brush/visible", true).toBool());
    EXPECT_FALSE(config.value("statusBar/visible", true).toBool());
    // A key that was not there is not added either: this exit leaves the whole set of visibility
    // keys alone.
    EXPECT_FALSE(config.contains("layer/visible"));
    // Shows that the exit did save, so the untouched keys above are not the result of a skipped
    // write.
    EXPECT_TRUE(config.contains("main/windowState2"));
}

TEST_F(StartupProcess, StatusBarKeyHidesOnlyTheStatusBar) {
    QDir().mkpath(folders.data);
    // Destroyed at the end of the statement, which writes the file before the child reads it.
    QSettings(DataFile("Config.ini"), QSettings::IniFormat).setValue("statusBar/visible", false);
    const TChildResult run = runChild(folders, "layout-report");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Value("settledStatus"), "0");
    // Both docks keep their normal places, so the key acts on the status bar alone.
    EXPECT_EQ(run.Value("settledBrush"), "1,1");
    EXPECT_EQ(run.Value("settledLayer"), "1,2");
    QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
    EXPECT_FALSE(config.value("statusBar/visible", true).toBool());
    // This key was not planted, so the normal exit wrote it, and with the dock's visible state.
    EXPECT_TRUE(config.value("brush/visible", false).toBool());
}

TEST_F(StartupProcess, ClosingWhileMinimisedKeepsTheLayoutKeys) {
    QDir().mkpath(folders.data);
    {
        QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
        // Deliberately no real geometry or layout: the bytes are easy to recognise afterwards, and
        // any write by the exit would replace them.
        config.setValue("main/geometry2", QByteArray("old geometry"));
        config.setValue("main/windowState2", QByteArray("old layout"));
        config.setValue("brush/visible", false);
        config.setValue("env/rotate", 45);
    }
    const TChildResult run = runChild(folders, "layout-minimized");
    ASSERT_EQ(run.exitCode, 0);
    // Garbage layouts restore nothing: the window keeps its form's arrangement.
    EXPECT_EQ(run.Value("settledBrush"), "0,1");
    EXPECT_EQ(run.Value("settledMaximized"), "0");
    QSettings config(DataFile("Config.ini"), QSettings::IniFormat);
    EXPECT_EQ(config.value("main/geometry2").toByteArray(), QByteArray("old geometry"));
    EXPECT_EQ(config.value("main/windowState2").toByteArray(), QByteArray("old layout"));
    EXPECT_FALSE(config.value("brush/visible", true).toBool());
    // Everything else is written.
    EXPECT_EQ(config.value("env/rotate").toInt(), 45);
    // Neither this key nor uuid was planted, so finding them proves that the exit wrote the file
    // and left out only the layout.
    EXPECT_TRUE(config.contains("env/jpeg"));
    EXPECT_TRUE(config.contains("uuid"));
}

TEST_F(StartupProcess, AnInitialLayoutOfAnotherVersionIsEmptied) {
    QDir().mkpath(folders.data);
    {
        QSettings initial(DataFile("Initialize.ini"), QSettings::IniFormat);
        // One version behind the 2.16.3 expected below, so the recorded layout counts as belonging
        // to another version.
        initial.setValue("main/version", "2.16.2");
        initial.setValue("1x1_96/geometry2", QByteArray("g"));
        initial.setValue("1x1_96/windowState2", QByteArray("s"));
    }
    ASSERT_EQ(runChild(folders, "layout-report").exitCode, 0);
    QSettings initial(DataFile("Initialize.ini"), QSettings::IniFormat);
    EXPECT_EQ(initial.value("main/version").toString(), "2.16.3");
    // The planted group has the name form of a genuine record, so it has to go because of the
    // version, not because of its shape. The two groups left are main and the newly recorded
    // layout.
    EXPECT_FALSE(initial.childGroups().contains("1x1_96"));
    // The new version records its own initial layout at the first layout request.
    EXPECT_EQ(initial.childGroups().size(), 2);
}

// Every key the window keeps, away from its value at a first start, with keys of other owners
// and keys no part knows yet.
const char kEveryKey[] =
    "[color]\ntype=1\nlargePalette=false\nlockPalette=true\npaletteIndex=7\n"
    "[view]\ngrid=true\ngridPixel=false\nruler=true\nrulerType=2\nguides=false\ngridUnit=3\n"
    "gridSub=4\ngridCmX=2.5\ngridCmY=3.5\ngridMmX=12.5\ngridMmY=20\ngridPixelX=64\n"
    "gridPixelY=48\ngridDivX=5\ngridDivY=7\nbrushSize=true\n"
    "[etc]\ntransformFilter=1\nmeshFilter=1\ntransformAnchor=1\ncolorRestore=true\n"
    "colorForeR=10\ncolorForeG=20\ncolorForeB=30\ncolorBgR=40\ncolorBgG=50\ncolorBgB=60\n"
    "[palette]\ngroupName0=Skin\ngroupName15=\"Sky, blue\"\n"
    "[env]\nwheel=true\nwheelSmooth=true\nwheelSmoothSens=150\nrotate=45\njpeg=80\n"
    "hideBrushCursor=true\nzoomType=2\nzoomDir=1\ntabletAPI3=2\nwintabSens=true\n"
    "rotateSnap=false\ndoubleTapUndo=false\ntripleTapRedo=false\nbrushCoord=1\ninitAA=false\n"
    "showNaviRot=true\nfullPath=true\nhuion=true\nrightSpoit=false\nbrushPressureGamma=2.5\n"
    "autoSave=false\nautoSaveHistory=true\nuseMonitorProfile=false\nreferenceSync=false\n"
    "rightHanded=false\nshowKeshelButton=false\nshowSkrawlButton=false\n"
    "multiTouchRotate=false\nsingleTouchPaint=false\nundoLayerVisible=false\n"
    "layerFolderType=0\nlayerThumbMin=true\nlayerCustomOpacity=40\nlayerRemoveWarning=true\n"
    "showCanvasUsingMemory=false\nselectSubAlt=true\nautoThumb=true\nautoThumbFolder=thumbs\n"
    "autoThumbMax=1024\nwebViewDomain=service2.brelvane.net\n"
    "[anime]\nonionColorPrev=4278190335\nonionColorNext=4294901760\n"
    "[timelapse]\nalways=true\nmirror=true\nselect=true\ndraft=false\n"
    "[brush]\nvisible=false\n[statusBar]\nvisible=false\n"
    "[mru]\nfile0=/x/a.mdp\nfolder0=/x\n"
    "[brushList]\nbrushSearch=pen\n"
    "[main]\nadjustIconSize=true\n"
    "[tool]\nbrushAA=false\nmoveUnit=25\n"
    "[newDialog]\nwidth=1234\n[future]\nkey=x\n"
    "[General]\nuuid={00000000-0000-0000-0000-00000000abcd}\n";

TEST_F(StartupProcess, EveryKeySurvivesAnExitAndARestart) {
    WriteFile("Config.ini", kEveryKey);
    QSettings before(DataFile("Config.ini"), QSettings::IniFormat);
    before.setIniCodec("UTF-8");
    const QStringList keys = before.allKeys();
    // Pins how many keys the planted text yields. A line added, dropped or no longer parsed fails
    // here before any child starts, and the number has to follow a change to kEveryKey.
    ASSERT_EQ(keys.size(), 89);
    // The second run starts from the file the first one wrote, so a key dropped only on rereading
    // the program's own output is noticed too.
    for (int run = 0; run < 2; ++run) {
        const TChildResult child = runChild(folders, "layout-report");
        ASSERT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.Value("settledBrush"), "0,1");
        EXPECT_EQ(child.Value("settledStatus"), "0");
        QSettings after(DataFile("Config.ini"), QSettings::IniFormat);
        after.setIniCodec("UTF-8");
        for (const QString& key : keys) {
            // Names the key and the run in a failure; without it, one line serving so many keys
            // would not say which one failed.
            SCOPED_TRACE(key.toStdString() + " after run " + std::to_string(run));
            ASSERT_TRUE(after.contains(key));
            // Null for a key the settings table does not know, such as future/key.
            const SettingKey* row = findSettingKey(key);
            const QVariant was = before.value(key);
            const QVariant is = after.value(key);
            if (row) {
                EXPECT_EQ(settingValue(*row, is, QVariant()), settingValue(*row, was, QVariant()));
            } else {
                EXPECT_EQ(is.toString(), was.toString());
            }
        }
        // The writer fills in what the file lacked.
        EXPECT_TRUE(after.contains("main/geometry2"));
        EXPECT_TRUE(after.contains("layer/visible"));
    }
}

TEST_F(StartupProcess, AConfigWithoutReadPermissionIsNotWrittenOver) {
    // File permissions do not hold back the superuser, so the situation tested here could not be
    // set up.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
    WriteFile("Config.ini", "[env]\nrotate=45\n");
    const QString path = DataFile("Config.ini");
    // Writing stays allowed while reading is not: a start that took the unreadable file for a
    // missing one could write defaults over it.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    const TChildResult run = runChild(folders, "close");
    // Not fatal, so the permissions are restored below even when the start failed.
    EXPECT_EQ(run.exitCode, 0);
    // Needed before the check: ReadFile gives an empty array for a file it may not open.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ReadFile("Config.ini"), QByteArray("[env]\nrotate=45\n"));
}

TEST_F(StartupProcess, CommandLineFilesOpenInOrderAndTheBadOnesAreReported) {
    const QString mdp = folders.root + "/a.mdp";
    const QString png = folders.root + "/b.png";
    // Never created; the path alone is passed on.
    const QString gone = folders.root + "/gone.mdp";
    const QString broken = folders.root + "/broken.mdp";
    {
        neet::CMangaEngine document;
        ASSERT_TRUE(document.Initialize(40, 30, neet::kLayer32bpp));
        neet::MDPSaveOptions options;
        ASSERT_TRUE(neet::SaveMDP(document, mdp.toStdWString(), options));
    }
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    QFile garbage(broken);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("rezorid but nothing after it");
    // Closed explicitly because the object lives on to the end of the test, and buffered bytes
    // might not be on disk when the child reads the file.
    garbage.close();

    // The missing file stands between the two good ones, so a start that gave up at the first
    // failure would never open the picture.
    const TChildResult run = runChild(folders, "command-line", {mdp, gone, png, broken});
    ASSERT_TRUE(run.finished) << run.out.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    // The files that open get a window each, the last one opened active; a missing or broken
    // file is named in its message and the others still open.
    EXPECT_EQ(run.Value("canvases"), "2");
    // Titles follow the order of opening, while the recent list below has the newest first.
    // Neither names the two files that failed.
    EXPECT_EQ(run.Value("titles"), mdp + "|" + png);
    EXPECT_EQ(run.Value("active"), png);
    EXPECT_EQ(run.Value("recent"), png + "|" + mdp);
    QStringList messages;
    // Value returns only the first matching line, so two messages have to be collected by hand.
    // Eight characters are the length of "message=".
    for (const QString& line : run.Lines()) {
        if (line.startsWith("message=")) messages << line.mid(8);
    }
    ASSERT_EQ(messages.size(), 2) << run.out.toStdString();
    // The child prints a line break as a backslash and an n, which keeps each message on one
    // output line; the doubled backslashes here match that.
    EXPECT_EQ(messages[0], uiTextTool(kToolTextFileMissing) + "\\n\\n" + gone);
    EXPECT_EQ(messages[1], uiTextTool(kToolTextInvalidMdp));
}

TEST_F(StartupProcess, TheStartupStepWaitsWhileTheActiveDocumentRunsACommand) {
    const QString png = folders.root + "/b.png";
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));
    const TChildResult run = runChild(folders, "command-line-busy", {png});
    ASSERT_TRUE(run.finished) << run.out.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    // Three one-shot ticks passed under the command: no file opened, the marker stayed.
    EXPECT_EQ(run.Value("abortWhileBusy"), "1");
    // The one canvas is the busy document of the scenario itself; the picture from the command
    // line becomes the second once the command is over.
    EXPECT_EQ(run.Value("canvasesWhileBusy"), "1");
    EXPECT_EQ(run.Value("canvases"), "2");
    EXPECT_EQ(run.Value("active"), png);
    EXPECT_FALSE(run.out.contains("message=")) << run.out.toStdString();
}

// The pen question comes at the first start, again while OK chose nothing, and not once a start
// chose an interface; the choice takes effect at once and is written at exit.
TEST_F(StartupProcess, ThePenQuestionShowsUntilAnInterfaceIsChosen) {
    const TChildResult first = runChild(folders, "pen-none");
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.exitCode, 0);
    // The reported value is the interface set when the question appeared, -1 for none. An empty
    // text means the question was not shown.
    EXPECT_EQ(first.Value("penQuestion"), "-1");
    EXPECT_EQ(first.Value("tabletApi"), "-1");
    // The fallback 99 is neither of the values expected in this test, so a key that was never
    // written cannot pass.
    EXPECT_EQ(
        QSettings(DataFile("Config.ini"), QSettings::IniFormat).value("env/tabletAPI3", 99).toInt(),
        -1);

    // The same data folder, now with -1 stored: a stored "none" has to bring the question back
    // just as a missing key does.
    const TChildResult second = runChild(folders, "pen-tablet-pc");
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.Value("penQuestion"), "-1");
    EXPECT_EQ(second.Value("tabletApi"), "2");
    EXPECT_EQ(
        QSettings(DataFile("Config.ini"), QSettings::IniFormat).value("env/tabletAPI3", 99).toInt(),
        2);

    // Run with the scenario that chooses nothing, so the 2 reported below can only come from the
    // stored choice.
    const TChildResult third = runChild(folders, "pen-none");
    ASSERT_TRUE(third.finished);
    EXPECT_EQ(third.Value("penQuestion"), "");
    EXPECT_EQ(third.Value("tabletApi"), "2");
}

// The answer is kept the moment it is given: a start that crashes afterwards does not bring the
// question back.
TEST_F(StartupProcess, ThePenAnswerSurvivesACrashRightAfterIt) {
    // The exit code is left unchecked because this child is meant to crash; finished only says
    // that it ended.
    const TChildResult crashed = runChild(folders, "pen-tablet-pc-crash");
    ASSERT_TRUE(crashed.finished);
    EXPECT_EQ(crashed.Value("penQuestion"), "-1");
    EXPECT_EQ(crashed.Value("tabletApi"), "2");
    // Read after a run that never reached its normal exit, so the value must have been written
    // when the answer was given.
    EXPECT_EQ(
        QSettings(DataFile("Config.ini"), QSettings::IniFormat).value("env/tabletAPI3", 99).toInt(),
        2);

    const TChildResult next = runChild(folders, "pen-none");
    ASSERT_TRUE(next.finished);
    // Empty: with the answer stored, the start after the crash does not ask again.
    EXPECT_EQ(next.Value("penQuestion"), "");
    EXPECT_EQ(next.Value("tabletApi"), "2");
}

TEST_F(StartupProcess, NoCommandLineOpensNothing) {
    const TChildResult run = runChild(folders, "command-line");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // "0" and not an empty text, which shows that the child got as far as counting its canvases.
    EXPECT_EQ(run.Value("canvases"), "0");
    EXPECT_EQ(run.Value("recent"), "");
    EXPECT_FALSE(run.out.contains("message="));
}

}  // namespace startup_process_test

int main(int argc, char** argv) {
    // Tested before anything else because a process may hold only one Qt application object and
    // the child scenario makes its own. At least three arguments guarantee that argv[2] exists;
    // the full list is passed on, so files after the scenario name reach it.
    if (argc >= 3 && QString(argv[1]) == "--child") return runChildScenario(argv[2], argc, argv);
    // The tests need it: applicationFilePath, with which they start this executable again as a
    // child, works only once an application object exists.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
