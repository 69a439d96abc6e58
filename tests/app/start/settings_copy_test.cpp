// The settings-folder copy on temporary folders: every item in its order, folders replaced as a
// whole, the version file of an export, and the failures that must cost the target nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "app/start/settings_copy.h"
#include "app/start/settings_names.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Every item of the set, each file holding its name and the tag, each folder one such file.
void FillSettings(const QString& folder, const QByteArray& tag) {
    for (const TSettingsItem& item : settingsCopyItems()) {
        const QByteArray text = item.name.toUtf8() + " " + tag;
        Write(folder + "/" + item.name + (item.folder ? "/inner.bin" : ""), text);
    }
}

QByteArray ItemText(const QString& folder, const TSettingsItem& item) {
    return ReadAll(folder + "/" + item.name + (item.folder ? "/inner.bin" : ""));
}

QStringList Names() {
    QStringList names;
    for (const TSettingsItem& item : settingsCopyItems()) names << item.name;
    return names;
}

class SettingsCopyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString Path(const QString& name) const { return root.path() + "/" + name; }
    QTemporaryDir root;
};

TEST(SettingsItems, NamesAndOrder) {
    const std::vector<TSettingsItem>& items = settingsCopyItems();
    ASSERT_EQ(items.size(), 28u);
    const QStringList names = Names();
    EXPECT_EQ(names.mid(0, 8),
              QStringList({"BrushNew.xml", "EraserNew.xml", "BrushSize.ini", "brush_bitmap",
                           "brush_script", "brush_texture", "brush_path", "grad.xml"}));
    EXPECT_EQ(names[8], "Palette.ini");
    EXPECT_EQ(names[9], "Palette2.ini");
    EXPECT_EQ(names[23], "Palette16.ini");
    EXPECT_EQ(names.mid(24),
              QStringList({"Shortcut.ini", "NewHistory.ini", "icc_profile", "new_template"}));
    int folders = 0;
    for (const TSettingsItem& item : items) folders += item.folder ? 1 : 0;
    EXPECT_EQ(folders, 6);
}

TEST(SettingsItems, PaletteFileNames) {
    const std::map<int, const char*> cases = {{-1, "Palette.ini"},
                                              {0, "Palette.ini"},
                                              {1, "Palette2.ini"},
                                              {2, "Palette3.ini"},
                                              {15, "Palette16.ini"}};
    for (const auto& c : cases) EXPECT_EQ(paletteFileName(c.first), c.second) << c.first;
}

TEST(SettingsNames, EveryNameOfTheDataFolder) {
    using namespace SettingsNames;
    const std::pair<QString, const char*> cases[] = {
        {brushNew(), "BrushNew.xml"},           {eraserNew(), "EraserNew.xml"},
        {brushSize(), "BrushSize.ini"},         {grad(), "grad.xml"},
        {newHistory(), "NewHistory.ini"},       {shortcut(), "Shortcut.ini"},
        {brushBitmap(), "brush_bitmap"},        {brushPath(), "brush_path"},
        {brushScript(), "brush_script"},        {brushTexture(), "brush_texture"},
        {newTemplate(), "new_template"},        {timelapse(), "timelapse"},
        {backupSettings(), "_backup_settings"}, {iccProfile(), "icc_profile"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.first, c.second);
}

// The built-in palette: 110 named colours, a grey ramp from black first, white last.
TEST(SettingsNames, DefaultPaletteAppendsTheBuiltInColours) {
    neet::TPalette palette{neet::TPaletteEntry{0xFF123456u, L"kept"}};
    defaultPalette(palette);
    ASSERT_EQ(palette.size(), 111u);
    EXPECT_EQ(palette[0].name, L"kept");
    EXPECT_EQ(palette[1].color, 0xFF000000u);
    EXPECT_EQ(palette[2].color, 0xFF1A1A1Au);
    EXPECT_EQ(palette[110].color, 0xFFFFFFFFu);
    for (size_t i = 1; i < palette.size(); ++i) EXPECT_EQ(palette[i].name, L"NONAME") << i;
}

// Four-digit year, then two digits each, the hour from 00 to 23.
TEST(SettingsNames, BackupFolderNameOfTheLocalTime) {
    const struct {
        QDateTime when;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2024, 1, 31), QTime(9, 5)), "20240131_0905"},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), "20231231_2359"},
        {QDateTime(QDate(2026, 7, 4), QTime(0, 0)), "20260704_0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(settingsBackupName(c.when), c.name);
}

// An export into a folder that does not exist yet: made, every item copied in order, and the
// version file holds exactly the version text.
TEST_F(SettingsCopyTest, ExportMakesTheFolderCopiesEverythingAndWritesTheVersion) {
    FillSettings(Path("data"), "new");
    QStringList order;
    const TSettingsCopyResult result =
        copySettingsItems(Path("backup/2026-12-13"), Path("data/"), true,
                          [&order](const QString& item) { order << item; });
    EXPECT_TRUE(result.targetReady);
    EXPECT_EQ(result.copied, Names());
    EXPECT_TRUE(result.missing.isEmpty());
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(order, Names());
    for (const TSettingsItem& item : settingsCopyItems())
        EXPECT_EQ(ItemText(Path("backup/2026-12-13"), item), item.name.toUtf8() + " new");
    EXPECT_TRUE(result.versionWritten);
    EXPECT_EQ(ReadAll(Path("backup/2026-12-13/_version.txt")), QByteArray("2.16.3"));
    // Nothing of the work is left beside the items.
    const QStringList left = QDir(Path("backup/2026-12-13"))
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(left.size(), 29) << left.join(' ').toStdString();
}

// An import writes no version file; each folder is replaced as a whole, so a file that only the
// target held is gone, and a file item replaces the target's.
TEST_F(SettingsCopyTest, ImportReplacesFoldersAsAWholeAndWritesNoVersion) {
    FillSettings(Path("backup"), "backup");
    FillSettings(Path("data"), "data");
    Write(Path("data/brush_bitmap/only_here.png"), "old tip");
    const TSettingsCopyResult result = copySettingsItems(Path("data"), Path("backup"), false, {});
    EXPECT_EQ(result.copied, Names());
    EXPECT_FALSE(result.versionWritten);
    EXPECT_FALSE(QFileInfo::exists(Path("data/_version.txt")));
    EXPECT_FALSE(QFileInfo::exists(Path("data/brush_bitmap/only_here.png")));
    for (const TSettingsItem& item : settingsCopyItems())
        EXPECT_EQ(ItemText(Path("data"), item), item.name.toUtf8() + " backup");
}

// Items the source lacks keep the target's own; with no source at all nothing of the target
// changes.
TEST_F(SettingsCopyTest, MissingSourceItemsKeepTheTargets) {
    const struct {
        const char* what;
        QStringList absent;  // removed from the source; empty with the whole source gone
        bool noSource;
    } cases[] = {
        {"one file and one folder", {"grad.xml", "brush_script"}, false},
        {"the last palette and the templates", {"Palette16.ini", "new_template"}, false},
        {"no source folder", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Path("src")).removeRecursively();
        QDir(Path("dst")).removeRecursively();
        FillSettings(Path("src"), "src");
        FillSettings(Path("dst"), "dst");
        for (const QString& name : c.absent) {
            QFile::remove(Path("src/" + name));
            QDir(Path("src/" + name)).removeRecursively();
        }
        if (c.noSource) QDir(Path("src")).removeRecursively();
        const TSettingsCopyResult result = copySettingsItems(Path("dst"), Path("src"), false, {});
        EXPECT_TRUE(result.failed.isEmpty());
        const QStringList expectedMissing = c.noSource ? Names() : c.absent;
        QStringList missing = result.missing;
        QStringList wanted = expectedMissing;
        missing.sort();
        wanted.sort();
        EXPECT_EQ(missing, wanted);
        for (const TSettingsItem& item : settingsCopyItems()) {
            const bool kept = expectedMissing.contains(item.name);
            EXPECT_EQ(ItemText(Path("dst"), item), item.name.toUtf8() + (kept ? " dst" : " src"))
                << item.name.toStdString();
        }
    }
}

// A target folder that cannot be made (a file stands in its way): nothing is copied and the
// source is untouched.
TEST_F(SettingsCopyTest, TargetThatCannotBeMadeStopsBeforeAnyItem) {
    FillSettings(Path("data"), "data");
    Write(Path("blocked"), "a file, not a folder");
    int calls = 0;
    const TSettingsCopyResult result = copySettingsItems(Path("blocked/backup"), Path("data"), true,
                                                         [&calls](const QString&) { ++calls; });
    EXPECT_FALSE(result.targetReady);
    EXPECT_TRUE(result.copied.isEmpty());
    EXPECT_FALSE(result.versionWritten);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ReadAll(Path("blocked")), QByteArray("a file, not a folder"));
    for (const TSettingsItem& item : settingsCopyItems())
        EXPECT_EQ(ItemText(Path("data"), item), item.name.toUtf8() + " data");
}

// An empty source name is refused before anything is made or read. (An empty target name is
// refused the same way; it is not run here, since a copy that went ahead would write into the
// file system's root.)
TEST_F(SettingsCopyTest, EmptySourceNameIsRefused) {
    int calls = 0;
    const TSettingsCopyResult result =
        copySettingsItems(Path("out"), "", true, [&calls](const QString&) { ++calls; });
    EXPECT_FALSE(result.targetReady);
    EXPECT_TRUE(result.copied.isEmpty());
    EXPECT_FALSE(result.versionWritten);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFileInfo::exists(Path("out")));
}

// Items that cannot be copied keep what the target held, and the items after them still go.
TEST_F(SettingsCopyTest, FailedItemsKeepTheTargetsAndTheRestIsCopied) {
    FillSettings(Path("src"), "src");
    FillSettings(Path("dst"), "dst");
    // A folder where the file item goes cannot be replaced by the file.
    QFile::remove(Path("dst/BrushSize.ini"));
    Write(Path("dst/BrushSize.ini/keep.txt"), "kept");
    // A file where a folder item goes steps aside like an old folder.
    QDir(Path("dst/icc_profile")).removeRecursively();
    Write(Path("dst/icc_profile"), "profile file");
    const TSettingsCopyResult result = copySettingsItems(Path("dst"), Path("src"), true, {});
    EXPECT_EQ(result.failed, QStringList({"BrushSize.ini"}));
    EXPECT_EQ(ReadAll(Path("dst/BrushSize.ini/keep.txt")), QByteArray("kept"));
    EXPECT_EQ(result.copied.size(), 27);
    // The folder item went through by moving the file aside: the source's folder is there.
    EXPECT_EQ(ReadAll(Path("dst/icc_profile/inner.bin")), QByteArray("icc_profile src"));
    EXPECT_EQ(ReadAll(Path("dst/EraserNew.xml")), QByteArray("EraserNew.xml src"));
    EXPECT_EQ(ReadAll(Path("dst/new_template/inner.bin")), QByteArray("new_template src"));
    EXPECT_TRUE(result.versionWritten);
    EXPECT_FALSE(QFileInfo::exists(Path("dst/BrushSize.ini.copying")));
}

// Source and target the same folder: every item is copied onto itself and nothing is lost.
TEST_F(SettingsCopyTest, CopyOntoItselfLosesNothing) {
    FillSettings(Path("data"), "same");
    const TSettingsCopyResult result = copySettingsItems(Path("data"), Path("data"), false, {});
    EXPECT_TRUE(result.failed.isEmpty());
    for (const TSettingsItem& item : settingsCopyItems())
        EXPECT_EQ(ItemText(Path("data"), item), item.name.toUtf8() + " same");
}

// A link cycle inside a backup's folder, a linked folder and a linked file that lead out of it,
// and items that are links themselves: the copy ends, reads nothing outside and keeps the
// target's items that were offered only as links.
TEST_F(SettingsCopyTest, LinksInTheSourceAreNeverFollowed) {
    FillSettings(Path("backup"), "backup");
    FillSettings(Path("data"), "data");
    Write(Path("outside/secret.txt"), "outside");
    Write(Path("outside/deep/more.txt"), "outside too");
    ASSERT_TRUE(QFile::link(Path("backup/brush_bitmap"), Path("backup/brush_bitmap/loop")));
    ASSERT_TRUE(QFile::link(Path("outside"), Path("backup/brush_script/out")));
    ASSERT_TRUE(QFile::link(Path("outside/secret.txt"), Path("backup/brush_texture/tip.png")));
    // Items offered as links: a file and a folder.
    QFile::remove(Path("backup/Shortcut.ini"));
    ASSERT_TRUE(QFile::link(Path("outside/secret.txt"), Path("backup/Shortcut.ini")));
    QDir(Path("backup/new_template")).removeRecursively();
    ASSERT_TRUE(QFile::link(Path("outside"), Path("backup/new_template")));

    const TSettingsCopyResult result = copySettingsItems(Path("data"), Path("backup"), false, {});
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(' ').toStdString();
    EXPECT_EQ(result.missing, QStringList({"Shortcut.ini", "new_template"}));
    const QStringList everything =
        QDir(Path("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_FALSE(QFileInfo::exists(Path("data/brush_bitmap/loop")));
    EXPECT_FALSE(QFileInfo::exists(Path("data/brush_script/out")));
    EXPECT_FALSE(QFileInfo::exists(Path("data/brush_texture/tip.png")));
    EXPECT_EQ(ReadAll(Path("data/brush_bitmap/inner.bin")), QByteArray("brush_bitmap backup"));
    EXPECT_EQ(ReadAll(Path("data/Shortcut.ini")), QByteArray("Shortcut.ini data"));
    EXPECT_EQ(ReadAll(Path("data/new_template/inner.bin")), QByteArray("new_template data"));
    EXPECT_FALSE(QFileInfo(Path("data/new_template")).isSymLink());
    EXPECT_EQ(everything.size(), 28) << everything.join(' ').toStdString();
    EXPECT_EQ(ReadAll(Path("outside/secret.txt")), QByteArray("outside"));
}

// A folder of the target that is a link to a folder elsewhere is replaced as a link: what it
// pointed to stays whole.
TEST_F(SettingsCopyTest, LinkedTargetFolderIsReplacedWithoutTouchingWhereItLed) {
    FillSettings(Path("backup"), "backup");
    FillSettings(Path("data"), "data");
    Write(Path("elsewhere/keep.png"), "not ours");
    QDir(Path("data/brush_bitmap")).removeRecursively();
    ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("data/brush_bitmap")));
    const TSettingsCopyResult result = copySettingsItems(Path("data"), Path("backup"), false, {});
    EXPECT_TRUE(result.copied.contains("brush_bitmap"));
    EXPECT_FALSE(QFileInfo(Path("data/brush_bitmap")).isSymLink());
    EXPECT_EQ(ReadAll(Path("data/brush_bitmap/inner.bin")), QByteArray("brush_bitmap backup"));
    EXPECT_EQ(ReadAll(Path("elsewhere/keep.png")), QByteArray("not ours"));
    EXPECT_FALSE(QFileInfo::exists(Path("elsewhere/inner.bin")));
}

// Sizes around the copy's own buffer, an empty file, and a named pipe among the brush images:
// the files arrive byte for byte, the pipe is passed over and nothing waits on it.
TEST_F(SettingsCopyTest, FilesOfEverySizeArriveWholeAndPipesArePassedOver) {
    FillSettings(Path("backup"), "backup");
    const int sizes[] = {0, 1, (1 << 20) - 1, 1 << 20, (3 << 20) + 7};
    for (int size : sizes) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i) bytes[i] = char((i * 131 + size) & 0xFF);
        Write(Path("backup/brush_bitmap/tip%1.png").arg(size), bytes);
    }
    QByteArray big(2 << 20, 'g');
    Write(Path("backup/BrushNew.xml"), big);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("backup/brush_bitmap/pipe")).constData(), 0600), 0);
    const TSettingsCopyResult result = copySettingsItems(Path("data"), Path("backup"), false, {});
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(' ').toStdString();
    for (int size : sizes) {
        EXPECT_EQ(ReadAll(Path("data/brush_bitmap/tip%1.png").arg(size)),
                  ReadAll(Path("backup/brush_bitmap/tip%1.png").arg(size)))
            << size;
    }
    EXPECT_EQ(ReadAll(Path("data/BrushNew.xml")), big);
    EXPECT_FALSE(QFileInfo::exists(Path("data/brush_bitmap/pipe")));
}

}  // namespace
