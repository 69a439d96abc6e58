// Help's settings export and import through the real window: the question first and nothing
// written on Cancel, the settings written before the dated copy with exactly its items and the
// six-byte version file, the backup list, every cancelled path leaving the data folder as it was,
// and an import put in force at once (gradients, palettes, brush folders as wholes), keeping what
// the backup lacks and never following its links.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <map>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/settings_copy.h"
#include "app/start/settings_names.h"
#include "app/start/shell_open.h"
#include "base/io/palette_files.h"
#include "base/system/resource_folders.h"
#include "canvas/core/tool_index.h"
#include "formats/gradient/gradient_file.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/default_gradients.h"
#include "ui/dialogs/dialog_settings_import.h"
#include "ui/hub/command_table.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/widget_palette.h"

namespace documents_test {
namespace {

// Every file and folder under the folder, by path relative to it, with its bytes ("<dir>" for a
// folder, "-> target" for a link); the start-up marker left out.
std::map<QString, QByteArray> Tree(const QString& folder) {
    std::map<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(folder).relativeFilePath(path);
        // The start-up marker goes on a timer of its own after the window first shows.
        if (name == "_Abort.dat") continue;
        if (info.isSymLink()) {
            tree[name] = "-> " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            tree[name] = "<dir>";
        } else {
            QFile file(path);
            tree[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unread>");
        }
    }
    return tree;
}

// The names whose entries differ between two trees, for the failure message.
QString Differences(const std::map<QString, QByteArray>& a,
                    const std::map<QString, QByteArray>& b) {
    QStringList names;
    for (const auto& e : a)
        if (!b.count(e.first) || b.at(e.first) != e.second) names << e.first;
    for (const auto& e : b)
        if (!a.count(e.first)) names << e.first;
    return names.join(' ');
}

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

neet::TPalette Colours(std::initializer_list<uint32_t> colours) {
    neet::TPalette palette;
    for (uint32_t c : colours) palette.push_back(neet::TPaletteEntry{c, L"NONAME"});
    return palette;
}

class SettingsBackupTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        data = AppState::instance()->dataFolder();
        backups = window->settingsBackupPath();
        // Every test starts without backups and with the settings items of a first start.
        QDir(backups).removeRecursively();
        QDir().mkpath(backups);
        DialogSettingsImport::resetRemembered();
        window->setSettingsClock([] { return QDateTime(QDate(2026, 12, 13), QTime(21, 7, 42)); });
        setOpenFolderHook([this](const QString& f) { opened << f; });
    }
    void TearDown() override {
        setOpenFolderHook({});
        DocumentWindowTest::TearDown();
    }
    QAction* exportAction() const { return window->form()->action_HelpExportSettings; }
    QAction* importAction() const { return window->form()->action_HelpImportSettings; }

    // The import dialog's answer: its items recorded, Down pressed `down` times in the list, then
    // Return (OK) or Escape (Cancel).
    void ChooseBackup(int down, bool ok) {
        script->push([this, down, ok](QWidget* modal) {
            auto* dialog = qobject_cast<DialogSettingsImport*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "the import dialog was expected";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            listed.clear();
            for (int i = 0; i < dialog->backupList()->count(); ++i)
                listed << dialog->backupList()->itemText(i);
            dialog->backupList()->setFocus();
            for (int i = 0; i < down; ++i) QTest::keyClick(dialog->backupList(), Qt::Key_Down);
            QTest::keyClick(dialog, ok ? Qt::Key_Return : Qt::Key_Escape);
        });
    }

    QString data;
    QString backups;
    QStringList opened;
    QStringList listed;
};

const char* const kBackedUp =
    "Your configuration files have been backed up. Do you want to open the backup folder?";

// The palette in the panel is newer than its file: the export writes it first, so the backup
// holds it. Exactly the items the data folder has, plus the version file; Yes opens the folder.
TEST_F(SettingsBackupTest, ExportWritesTheSettingsThenTheDatedFolder) {
    ASSERT_TRUE(exportAction()->isEnabled());
    window->palettePanel()->groups()[3] = Colours({0xFF102030u, 0xFF405060u});
    QFile::remove(data + "Config.ini");
    script->button(QMessageBox::Ok);
    script->button(QMessageBox::Yes);
    Trigger(exportAction());
    const QString folder = data + "_backup_settings/20261213_2107/";
    ASSERT_EQ(script->texts.size(), 2);
    EXPECT_EQ(script->texts[0], QStringLiteral("Do you want to back up your brushes, colors, "
                                               "gradients and shortcut settings?"));
    EXPECT_EQ(script->texts[1], QString(kBackedUp) + "\n\n" + folder);
    EXPECT_EQ(opened, QStringList(folder));
    EXPECT_EQ(script->unanswered, 0);
    // The main settings were written, and stay out of the backup with the other left-out files.
    EXPECT_TRUE(QFileInfo::exists(data + "Config.ini"));
    EXPECT_TRUE(QFileInfo::exists(data + "ColorHistory.ini"));

    QStringList expected{"_version.txt"};
    for (const TSettingsItem& item : settingsCopyItems()) {
        const QFileInfo info(data + item.name);
        if (item.folder ? info.isDir() : info.isFile()) expected << item.name;
    }
    EXPECT_TRUE(expected.contains("Palette4.ini"));
    EXPECT_TRUE(expected.contains("grad.xml"));
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                               QDir::Hidden | QDir::System);
    expected.sort();
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(ReadBytes(folder + "_version.txt"), "2.16.3");
    for (const QString& name : expected) {
        if (name == "_version.txt") continue;
        const QString path = data + name;
        if (QFileInfo(path).isDir())
            EXPECT_EQ(Tree(folder + name), Tree(path)) << name.toStdString();
        else
            EXPECT_EQ(ReadBytes(folder + name), ReadBytes(path)) << name.toStdString();
    }
    neet::TPalette saved;
    ASSERT_TRUE(neet::ReadPaletteFile((folder + "Palette4.ini").toStdWString(), saved));
    EXPECT_EQ(saved, Colours({0xFF102030u, 0xFF405060u}));
}

// Cancel on the first question writes nothing at all, not even the settings files; No on the
// second keeps the backup and opens nothing.
TEST_F(SettingsBackupTest, ExportCancelWritesNothing) {
    window->palettePanel()->groups()[5] = Colours({0xFFABCDEFu});
    const auto before = Tree(data);
    script->button(QMessageBox::Cancel);
    Trigger(exportAction());
    EXPECT_EQ(script->texts.size(), 1);
    const auto after = Tree(data);
    EXPECT_TRUE(after == before) << Differences(before, after).toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + "Palette6.ini"));

    script->button(QMessageBox::Ok);
    script->button(QMessageBox::No);
    Trigger(exportAction());
    EXPECT_TRUE(QFileInfo::exists(backups + "20261213_2107/Palette6.ini"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(script->unanswered, 0);
}

// The list: the first item, then the backup folders by name with case ignored; no files. The
// dialog's Cancel, OK on the first item and Cancel to the question leave the data folder to the
// byte.
TEST_F(SettingsBackupTest, ImportListsBackupsAndEveryCancelChangesNothing) {
    for (const char* name : {"20240105_0930", "20231231_2359", "hand made", "Archive"}) {
        Write(backups + name + "/Shortcut.ini", "[0]\nid=FileNew\n");
        Write(backups + name + "/Palette.ini", "[0]\nname=X\nr=1\ng=2\nb=3\n");
        Write(backups + name + "/brush_bitmap/tip.png", "tip");
    }
    Write(backups + "notes.txt", "a file, not a backup");
    const struct {
        const char* what;
        int down;
        bool ok;
        bool asked;  // the question comes, and is cancelled
    } cases[] = {
        {"dialog cancelled", 2, false, false},
        {"first item", 0, true, false},
        {"question cancelled", 1, true, true},
    };
    const auto before = Tree(data);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script->texts.clear();
        ChooseBackup(c.down, c.ok);
        if (c.asked) script->button(QMessageBox::Cancel);
        Trigger(importAction());
        EXPECT_EQ(listed, QStringList({"----------", "20231231_2359", "20240105_0930", "Archive",
                                       "hand made"}));
        EXPECT_EQ(script->remaining(), 0);
        EXPECT_EQ(script->unanswered, 0);
        EXPECT_EQ(script->texts,
                  c.asked ? QStringList("Your current settings will be discarded. Is this OK?")
                          : QStringList());
        const auto after = Tree(data);
        EXPECT_TRUE(after == before) << Differences(before, after).toStdString();
    }
}

// OK puts the backup in force at once: its gradients and palettes are in the window, each brush
// folder is the backup's as a whole, and what the backup lacks stays as it was.
TEST_F(SettingsBackupTest, ImportPutsTheBackupInForceAndKeepsWhatItLacks) {
    const QString backup = backups + "20240105_0930/";
    ASSERT_TRUE(QDir().mkpath(backup));
    std::vector<neet::CGradient> two(window->gradients().begin(), window->gradients().begin() + 2);
    two[0].name = L"first of two";
    ASSERT_TRUE(neet::WriteGradientList((backup + "grad.xml").toStdWString(), two));
    ASSERT_TRUE(neet::WritePaletteFile((backup + "Palette3.ini").toStdWString(),
                                       Colours({0xFF010203u, 0xFF040506u, 0xFF070809u})));
    Write(backup + "brush_bitmap/tip.png", "backup tip");
    Write(backup + "brush_bitmap/sub/deep.png", "deep");
    Write(data + "brush_bitmap/only_here.png", "current tip");
    Write(data + "NewHistory.ini", "[0]\nwidth=640\n");
    Write(data + "icc_profile/mine.icc", "profile");
    const auto textures = Tree(data + "brush_texture");

    ChooseBackup(1, true);
    script->button(QMessageBox::Ok);
    Trigger(importAction());
    EXPECT_EQ(script->unanswered, 0);
    ASSERT_EQ(window->gradients().size(), 2u);
    EXPECT_EQ(window->gradients()[0].name, L"first of two");
    EXPECT_EQ(window->palettePanel()->groups()[2],
              Colours({0xFF010203u, 0xFF040506u, 0xFF070809u}));
    EXPECT_EQ(Tree(data + "brush_bitmap"),
              (std::map<QString, QByteArray>{
                  {"tip.png", "backup tip"}, {"sub", "<dir>"}, {"sub/deep.png", "deep"}}));
    // Not in the backup: kept.
    EXPECT_EQ(ReadBytes(data + "NewHistory.ini"), "[0]\nwidth=640\n");
    EXPECT_EQ(ReadBytes(data + "icc_profile/mine.icc"), "profile");
    EXPECT_EQ(Tree(data + "brush_texture"), textures);
    EXPECT_FALSE(QFileInfo::exists(data + "_version.txt"));
}

// The backup's shortcut file: Shift+B moved from the dot brush to the hand. After the import the
// key on the window picks the hand tool at once.
TEST_F(SettingsBackupTest, ImportedKeysWorkAtOnce) {
    const QString backup = backups + "20240105_0930/";
    ASSERT_TRUE(QDir().mkpath(backup));
    CommandTable& table = UIHub::instance()->commandTable;
    ASSERT_EQ(table.keyText("ToolDotBrush"), "Shift+B");
    CommandTable moved = table;
    moved.clearBindingsOf("ToolDotBrush");
    CommandEntry hand;
    hand.id = "ToolHand";
    hand.shift = true;
    hand.key = "B";
    moved.setBinding(hand);
    ASSERT_TRUE(moved.save(backup + "Shortcut.ini"));

    ChooseBackup(1, true);
    script->button(QMessageBox::Ok);
    Trigger(importAction());
    EXPECT_EQ(ReadBytes(data + "Shortcut.ini"), ReadBytes(backup + "Shortcut.ini"));
    EXPECT_EQ(window->form()->action_ToolHand->shortcut(), QKeySequence("Shift+B"));
    EXPECT_TRUE(window->form()->action_ToolDotBrush->shortcut().isEmpty());
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(test_window::Activate(window.get()));
    QTest::keyClick(window.get(), Qt::Key_B, Qt::ShiftModifier);
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    const int tool = window->currentToolIndex();

    // The next window of this process starts from the factory keys again.
    QFile::remove(data + "Shortcut.ini");
    table.resetDefaults();
    window->reloadShortcuts();
    EXPECT_EQ(tool, neet::kToolIndexHand);
}

// Every folder the window hands out ends in exactly one "/", each made at start; file paths are
// the data folder and the name, with no doubled separator.
TEST_F(SettingsBackupTest, FolderPathsEndInOneSlash) {
    const QString folders[] = {
        window->dataFolderPath(),
        window->settingsBackupPath(),
        QString::fromStdWString(neet::GetScriptFolder()),
        QString::fromStdWString(neet::GetBrushImageFolder()),
        QString::fromStdWString(neet::GetBrushFolder5()),
    };
    for (const QString& f : folders) {
        EXPECT_TRUE(f.endsWith('/') && !f.endsWith("//")) << f.toStdString();
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
        EXPECT_FALSE(f.contains("//")) << f.toStdString();
    }
    EXPECT_EQ(window->settingsBackupPath(), data + "_backup_settings/");
    EXPECT_EQ(folders[2], data + "brush_script/");
    EXPECT_EQ(folders[3], data + "brush_bitmap/");
    EXPECT_EQ(folders[4], data + "brush_texture/");
    for (const char* name : {"brush_path", "new_template", "timelapse", "ref"})
        EXPECT_TRUE(QFileInfo(data + name).isDir()) << name;
    EXPECT_EQ(window->shortcutPath(), data + "Shortcut.ini");
    EXPECT_EQ(window->configPath(), data + "Config.ini");
    EXPECT_FALSE(window->shortcutPath().contains("//"));
}

// An empty gradient file in the backup gives the built-in gradients.
TEST_F(SettingsBackupTest, ImportOfAnEmptyGradientFileGivesTheBuiltInOnes) {
    Write(backups + "20240105_0930/grad.xml", "");
    window->gradients().resize(1);
    ChooseBackup(1, true);
    script->button(QMessageBox::Ok);
    Trigger(importAction());
    std::vector<neet::CGradient> builtIn;
    defaultGradients(builtIn);
    ASSERT_EQ(window->gradients().size(), builtIn.size());
    EXPECT_EQ(window->gradients().front().name, builtIn.front().name);
}

// A backup whose folders hold a link cycle and links out: the import ends, copies nothing from
// outside, and what lies outside stays.
TEST_F(SettingsBackupTest, ImportNeverFollowsLinksOutOfTheBackup) {
    const QString backup = backups + "20240105_0930/";
    Write(backup + "brush_script/mine.lua", "-- script");
    Write(TempPath("outside/secret.txt"), "outside");
    ASSERT_TRUE(QFile::link(backup + "brush_script", backup + "brush_script/loop"));
    ASSERT_TRUE(QFile::link(TempPath("outside"), backup + "brush_script/out"));
    ASSERT_TRUE(QFile::link(TempPath("outside/secret.txt"), backup + "grad.xml"));
    const auto gradients = window->gradients().size();
    ChooseBackup(1, true);
    script->button(QMessageBox::Ok);
    Trigger(importAction());
    EXPECT_EQ(Tree(data + "brush_script"),
              (std::map<QString, QByteArray>{{"mine.lua", "-- script"}}));
    EXPECT_EQ(window->gradients().size(), gradients);
    EXPECT_EQ(Tree(TempPath("outside")),
              (std::map<QString, QByteArray>{{"secret.txt", "outside"}}));
}

}  // namespace
}  // namespace documents_test
