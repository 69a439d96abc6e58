// The brush library's file commands: brush file export and import (after the current entry, in
// dialog order; what does not import inserts nothing and is named), bitmap brushes from pictures
// (an MDP document up to 2048 pixels a side), script brushes after their trial run (a failing
// script, an endless one and a slow one are not added), the preset brush files and the restore of
// the default sets, and nothing outside the brush folders read, written or deleted.
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <map>

#include "base/io/folder.h"
#include "base/system/clock.h"
#include "base/system/resource_folders.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_presets.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"
#include "formats/brush/brush_file.h"
#include "formats/brush/brush_materials.h"
#include "formats/mdp/mdp_file.h"
#include "tests/brush/script/script_step_clock.h"
#include "tests/ui/panels/brush/brush_file_chooser.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace widget_brush_list_commands_test {
namespace {

neet::CBrushInfo Named(const wchar_t* name, int group = -1) {
    neet::CBrushInfo b;
    b.SetDefault();
    b.name = name;
    b.group = group;
    return b;
}

QString Folder(const std::wstring& folder) {
    return QString::fromStdWString(folder);
}

class WidgetBrushListCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        list()->setMessageSink([this](const QString& text) { messages << text; });
        QObject::connect(list(), &WidgetBrushList::debugLine,
                         [this](const QString& line) { lines << line; });
        Fill({Named(L"a"), Named(L"b", 0), Named(L"c")}, 1);
        // Script work is timed on the step clock of the scripts this thread runs.
        neet::SetTimeSource(&neet::script_step_clock::ThreadScriptMs);
    }
    void TearDown() override { neet::SetTimeSource(nullptr); }

    WidgetBrushList* list() { return panel.list(); }
    std::vector<neet::CBrushInfo>& Brushes() {
        return list()->brushes(WidgetBrushList::kModeBrush);
    }
    void Fill(std::vector<neet::CBrushInfo> brushes, int current) {
        Brushes() = std::move(brushes);
        list()->groups(WidgetBrushList::kModeBrush) = {neet::TBrushGroup{true, L"G"}};
        list()->setListMode(WidgetBrushList::kModeBrush);
        list()->setCurrentIndex(current);
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.path() + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString Picture(const QString& name, QColor colour) {
        const QString path = dir.path() + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // A bitmap brush of a fresh tip picture in the tip folder, exported to a brush file.
    QString BrushFile(const QString& name, const std::wstring& brushName) {
        const QString tip = Picture("tips/" + name + ".png", Qt::darkGreen);
        const std::wstring copied =
            neet::CopyToBrushFolder(tip.toStdWString(), neet::GetBrushImageFolder());
        neet::CBrushInfo brush;
        WidgetBrush::makeBitmapBrush(brush, copied, brushName);
        const QString path = dir.path() + "/" + name + ".mdb";
        EXPECT_TRUE(neet::ExportBrushMDB(
            path.toStdWString(), brush,
            {neet::GetBrushImageFolder(), neet::GetBrushFolder5(), neet::GetScriptFolder()}));
        return path;
    }
    QString Document(const QString& name, int w, int h) {
        const QString path = dir.path() + "/" + name;
        neet::CMangaEngine document;
        EXPECT_TRUE(document.Initialize(w, h, neet::kLayer32bpp));
        neet::MDPSaveOptions options;
        EXPECT_TRUE(neet::SaveMDP(document, path.toStdWString(), options));
        return path;
    }
    QStringList Names() {
        QStringList names;
        for (const neet::CBrushInfo& b : Brushes()) names << QString::fromStdWString(b.name);
        return names;
    }
    QStringList ScriptFiles() {
        return QDir(Folder(neet::GetScriptFolder())).entryList(QDir::Files);
    }

    QTemporaryDir dir;
    WidgetBrush panel;
    QStringList messages;
    QStringList lines;
};

}  // namespace

TEST_F(WidgetBrushListCommandsTest, ImportsGoAfterTheCurrentEntryInDialogOrder) {
    const QString one = BrushFile("one", L"One");
    const QString two = BrushFile("two", L"Two");
    const QString three = BrushFile("three", L"Three");
    BrushFileChooser chooser;
    chooser.push({one, two, three});
    list()->onMenuImport();
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_TRUE(chooser.asked[0].startsWith("Import Brush Files|"));
    EXPECT_TRUE(chooser.asked[0].endsWith("|Brelvane Brush Format (*.mdb)"));
    EXPECT_EQ(Names(), QStringList({"a", "b", "One", "Two", "Three", "c"}));
    EXPECT_EQ(list()->currentIndex(), 4);
    // In the group of the entry that was current, and made current: the manager holds it.
    EXPECT_EQ(Brushes()[2].group, 0);
    EXPECT_EQ(Brushes()[4].group, 0);
    EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush(), &Brushes()[4]);
    EXPECT_TRUE(messages.isEmpty());
    // Each import carries its own tip file into the tip folder.
    const QString tip = QString::fromStdWString(Brushes()[3].GetParam(0).tips.at(0).uFile);
    EXPECT_TRUE(QFile::exists(Folder(neet::GetBrushImageFolder()) + tip));
}

TEST_F(WidgetBrushListCommandsTest, FilesThatDoNotImportInsertNothingAndAreNamed) {
    const QString good = BrushFile("good", L"Good");
    neet::CBrushInfo unified;
    unified.SetDefault();
    unified.kind = neet::kBrushUnified;
    const QString unifiedPath = dir.path() + "/unified.mdb";
    ASSERT_TRUE(neet::ExportBrushMDB(unifiedPath.toStdWString(), unified, {}));
    const struct {
        QString path;
    } bad[] = {{Write("empty.mdb", QByteArray())},
               {Write("garbage.mdb", QByteArray(4096, '\x5a'))},
               {Write("truncated.mdb", QByteArray::fromRawData("mdipack\0\0", 9))},
               {dir.path() + "/missing.mdb"},
               {unifiedPath}};
    for (const auto& c : bad) {
        messages.clear();
        EXPECT_EQ(list()->importBrushFiles({c.path}), 0) << c.path.toStdString();
        EXPECT_EQ(Names(), QStringList({"a", "b", "c"}));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0],
                  "These files could not be added as brushes:\n\n" + QFileInfo(c.path).fileName());
    }
    // One message for a mixed set; the good file still goes in.
    messages.clear();
    EXPECT_EQ(list()->importBrushFiles({bad[1].path, good, bad[0].path}), 1);
    EXPECT_EQ(Names(), QStringList({"a", "b", "Good", "c"}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("\n\ngarbage.mdb\nempty.mdb"));
}

TEST_F(WidgetBrushListCommandsTest, NothingIsAddedWhileSearchResultsShow) {
    const QString file = BrushFile("found", L"Found");
    const QString png = Picture("leaf.png", Qt::red);
    const QString script = Write("ok.bs", "function main(x, y, p) end");
    list()->searchBrushes("a");
    list()->setFiltered(1);
    list()->setListMode(WidgetBrushList::kModeBrush);
    BrushFileChooser chooser;
    chooser.push({file});
    list()->onMenuImport();
    EXPECT_TRUE(chooser.asked.isEmpty());
    EXPECT_EQ(list()->importBrushFiles({file}), 0);
    EXPECT_EQ(list()->addBitmapBrushFile(png), nullptr);
    EXPECT_EQ(list()->addScriptBrushFile(script), nullptr);
    EXPECT_EQ(panel.dropFiles({file, png, script}), 0);
    EXPECT_EQ(list()->brushes(WidgetBrushList::kModeBrush, 1).size(), 1u);
    EXPECT_EQ(Names(), QStringList({"a", "b", "c"}));
}

TEST_F(WidgetBrushListCommandsTest, ExportSuggestsTheNameBeforeItsLastDotAndWritesTheBrush) {
    Brushes()[1].name = L"soft.round.pen";
    list()->setCurrentIndex(1);
    BrushFileChooser chooser;
    const QString target = dir.path() + "/exported.mdb";
    chooser.push({target});
    list()->onMenuExport();
    ASSERT_EQ(chooser.asked.size(), 1);
    const QString desktop = QString::fromStdWString(neet::GetDesktopFolder());
    EXPECT_EQ(chooser.asked[0],
              "Export Brush File|" + desktop + "/soft.round|Brelvane Brush Format (*.mdb)");
    ASSERT_TRUE(QFile::exists(target));
    neet::CBrushInfo back;
    ASSERT_TRUE(neet::ImportBrushMDB(target.toStdWString(), back, {}));
    EXPECT_EQ(back.name, L"soft.round.pen");
    EXPECT_TRUE(messages.isEmpty());
    // A cancelled dialog writes nothing; a path that cannot be written says so.
    list()->onMenuExport();
    EXPECT_TRUE(messages.isEmpty());
    const QString nowhere = dir.path() + "/no/such/folder/x.mdb";
    EXPECT_FALSE(list()->exportCurrentBrush(nowhere));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The brush file could not be written:\n\n" + nowhere);
}

TEST_F(WidgetBrushListCommandsTest, BitmapBrushesFromPicturesUpTo2048PixelsASide) {
    const struct {
        int w, h;
        bool added;
    } cases[] = {{2048, 64, true}, {64, 2048, true}, {2049, 100, false}, {100, 2049, false}};
    for (const auto& c : cases) {
        const QString path = Document(QString("doc_%1x%2.mdp").arg(c.w).arg(c.h), c.w, c.h);
        const size_t before = Brushes().size();
        EXPECT_EQ(list()->addBitmapBrushFile(path) != nullptr, c.added) << c.w << "x" << c.h;
        EXPECT_EQ(Brushes().size(), before + (c.added ? 1 : 0));
    }
    // From the dialog: after the current entry, in its group, a copy under its own name.
    list()->setCurrentIndex(1);
    BrushFileChooser chooser;
    chooser.push({Picture("pics/leaf.png", Qt::red)});
    QSignalSpy edit(list(), &WidgetBrushList::editRequested);
    list()->addBitmapBrush();
    EXPECT_EQ(chooser.asked.value(0),
              "|" + QString::fromStdWString(neet::GetDesktopFolder()) + "|PNG/MDP (*.png *.mdp)");
    const neet::CBrushInfo& b = Brushes()[2];
    EXPECT_EQ(b.name, L"leaf");
    EXPECT_EQ(b.kind, neet::kBrushBitmap);
    EXPECT_EQ(b.group, 0);
    EXPECT_EQ(b.R, 70);
    EXPECT_EQ(b.minR, 0.8);
    EXPECT_EQ(edit.count(), 1);
    EXPECT_TRUE(QFile::exists(Folder(neet::GetBrushImageFolder()) +
                              QString::fromStdWString(b.GetParam(0).tips.at(0).uFile)));
}

TEST_F(WidgetBrushListCommandsTest, ScriptTrialRunDecidesWhatIsAdded) {
    const struct {
        const char* name;
        const char* script;
        bool added;
        QString message;  // the start of the one message, empty for none
        const char* detail;
    } cases[] = {
        {"good.bs", "function main(x, y, p) bs_ellipse(x, y, 4, 4, 0, 0, 0, 0, 255) end", true, "",
         ""},
        {"broken.bs", "function main(x, y, p) error('broken main') end", false, "Script Error\n\n",
         "broken main"},
        {"syntax.bs", "function main(x, y, p", false, "Script Error\n\n", ""},
        // Endless code is stopped by the script's budgets: the window is never held.
        {"endless_main.bs", "function main(x, y, p) while true do end end", false,
         "Script Error\n\n", "time limit"},
        // Its load stops on its budget, exactly 1000 ms: not over the limit, but failed.
        {"endless_load.bs", "while true do end", false, "Script Error\n\n", "time limit"},
        // 850 ms to load and 200 ms in main: over the limit.
        {"slow.bs",
         "for i = 1, 8500000 do end\nfunction main(x, y, p) for i = 1, 2000000 do end end", false,
         "Adding a file will be canceled due to high-load script file.", ""},
        // Quick once, but each dab of the preview takes 40 ms.
        {"slow_preview.bs", "function main(x, y, p) for i = 1, 400000 do end end", false,
         "Adding a file will be canceled due to high-load script file.", ""},
    };
    for (const auto& c : cases) {
        messages.clear();
        lines.clear();
        const QStringList scriptsBefore = ScriptFiles();
        const size_t before = Brushes().size();
        const neet::CBrushInfo* entry = list()->addScriptBrushFile(Write(c.name, c.script));
        EXPECT_EQ(entry != nullptr, c.added) << c.name;
        EXPECT_EQ(Brushes().size(), before + (c.added ? 1 : 0)) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << c.name << ": " << messages.join("|").toStdString();
        } else {
            ASSERT_EQ(messages.size(), 1) << c.name;
            EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(c.detail)) << messages[0].toStdString();
        }
        // The preview runs only after main ran in time; it is what the last case is too slow in.
        const bool previewed = c.added || QString(c.name) == "slow_preview.bs";
        EXPECT_EQ(lines.filter("BS Preview: ").size(), previewed ? 1 : 0) << c.name;
        // Only an added script is copied into the script folder.
        EXPECT_EQ(ScriptFiles().size(), scriptsBefore.size() + (c.added ? 1 : 0)) << c.name;
        if (!entry) continue;
        EXPECT_EQ(entry->kind, neet::kBrushScript);
        EXPECT_EQ(entry->name, L"good");
        EXPECT_TRUE(QFile::exists(Folder(neet::GetScriptFolder()) +
                                  QString::fromStdWString(entry->options.scriptFile)));
    }
}

TEST_F(WidgetBrushListCommandsTest, ScriptTrialLimitIsOver1000Ms) {
    EXPECT_FALSE(WidgetBrushList::scriptTrialTooSlow(1000));
    EXPECT_TRUE(WidgetBrushList::scriptTrialTooSlow(1001));
}

TEST_F(WidgetBrushListCommandsTest, DropsOfFiveKindsGiveFourBrushes) {
    const QString png = Picture("drop/leaf.png", Qt::red);
    const QString mdp = Document("drop/sheet.mdp", 32, 32);
    const QString mdb = BrushFile("dropped", L"Dropped");
    const QString bs = Write("drop/dots.bs", "function main(x, y, p) end");
    const QString txt = Write("drop/notes.txt", "hello");
    EXPECT_EQ(panel.dropFiles({png, mdp, mdb, bs, txt}), 4);
    EXPECT_EQ(Names(), QStringList({"a", "b", "leaf", "sheet", "Dropped", "dots", "c"}));
    EXPECT_EQ(list()->currentIndex(), 5);
    EXPECT_TRUE(messages.isEmpty());
    // The same script dropped again is a second file: the first stays as it was.
    EXPECT_EQ(panel.dropFiles({bs}), 1);
    EXPECT_EQ(Brushes()[6].name, L"dots");
    EXPECT_NE(Brushes()[5].options.scriptFile, Brushes()[6].options.scriptFile);
    // A failing script says why and adds nothing.
    EXPECT_EQ(panel.dropFiles({Write("drop/bad.bs", "function main() error('no dots') end")}), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Script Error\n\n"));
    EXPECT_TRUE(messages[0].contains("no dots"));
}

TEST_F(WidgetBrushListCommandsTest, PresetFilesAreImportedInOrderUnderTheirNames) {
    QTemporaryDir presets;
    ASSERT_TRUE(presets.isValid());
    list()->setPresetFolder(presets.path() + "/");
    // No preset file: the built-ins.
    Brushes().clear();
    EXPECT_EQ(list()->importPresetMdb(), 0);
    EXPECT_EQ(int(Brushes().size()), neet::kPresetBrushCount);
    // Only "009_eraser.mdb" (and a damaged one, which adds nothing): one entry, "Eraser".
    QFile::copy(BrushFile("eraser", L"whatever"), presets.path() + "/009_eraser.mdb");
    Write("garbage.mdb", QByteArray(100, 'x'));
    QFile::copy(dir.path() + "/garbage.mdb", presets.path() + "/001_4pen.mdb");
    Brushes().clear();
    lines.clear();
    EXPECT_EQ(list()->importPresetMdb(), 1);
    EXPECT_EQ(Names(), QStringList({"Eraser"}));
    EXPECT_TRUE(lines.contains("MDB Imported: Eraser"));
    EXPECT_TRUE(lines.contains("MDB Import Failed: " + presets.path() + "/001_4pen.mdb"));
    EXPECT_TRUE(lines.contains("path not found: " + presets.path() + "/100_brelvane.mdb"));
    // Adds to what the list holds: the caller empties it.
    QFile::copy(BrushFile("pen", L"x"), presets.path() + "/100_brelvane.mdb");
    EXPECT_EQ(list()->importPresetMdb(), 2);
    EXPECT_EQ(Names(), QStringList({"Eraser", "Eraser", "Brelvane"}));
    EXPECT_EQ(WidgetBrushList::presetFileNames().size(), 100u);
}

TEST_F(WidgetBrushListCommandsTest, RestoreGivesTheDefaultSetsAndSavesThem) {
    list()->setPresetFolder(dir.path() + "/no_presets/");
    Brushes()[2].group = 0;
    list()->brushes(WidgetBrushList::kModeEraser) = {Named(L"e")};
    QSignalSpy saved(list(), &WidgetBrushList::listsChanged);
    for (int round = 0; round < 2; ++round) {
        list()->restoreDefaultBrushes();
        EXPECT_EQ(int(Brushes().size()), neet::kPresetBrushCount) << round;
        EXPECT_EQ(int(list()->brushes(WidgetBrushList::kModeEraser).size()),
                  WidgetBrushList::kDefaultEraserCount);
        EXPECT_EQ(list()->currentIndex(), 0);
        EXPECT_EQ(list()->currentIndexOf(WidgetBrushList::kModeEraser), 0);
        EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush(),
                  &Brushes()[0]);
        for (const neet::CBrushInfo& b : Brushes()) EXPECT_EQ(b.group, -1);
        EXPECT_EQ(saved.count(), round + 1);
    }
    // The groups stay.
    EXPECT_EQ(list()->groups(WidgetBrushList::kModeBrush).size(), 1u);
}

// Names in brush files and on brushes keep only their file-name part: with every brush folder in
// a sandbox, export, import, drops and removals touch nothing outside them.
TEST_F(WidgetBrushListCommandsTest, NothingOutsideTheBrushFoldersIsTouched) {
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString home = sandbox.path() + "/home";
    const QString data = home + "/data";
    const std::wstring savedImages = neet::GetBrushImageFolder();
    const std::wstring savedTextures = neet::GetBrushFolder5();
    const std::wstring savedScripts = neet::GetScriptFolder();
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    ASSERT_TRUE(neet::SetUpBrushFolders(data.toStdWString()));
    // Bait beside and above the brush folders, named as hostile names point.
    const QByteArray bait = "not a brush material";
    for (const QString& name : {home + "/outside.png", data + "/outside.png", home + "/tex.png",
                                home + "/evil.bs", sandbox.path() + "/outside.png"}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bait);
    }
    const auto outsideFiles = [&] {
        std::map<QString, QByteArray> files;
        QDirIterator it(sandbox.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(data + "/brush_")) continue;
            QFile f(path);
            files[path] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
        }
        return files;
    };
    const auto before = outsideFiles();

    // A brush whose names climb out of the folders, exported, imported, dropped and removed.
    neet::CBrushInfo hostile;
    WidgetBrush::makeBitmapBrush(hostile, L"../../outside.png", L"hostile");
    hostile.GetParam(0).textureFile = L"../../../tex.png";
    Brushes().push_back(hostile);
    list()->setCurrentIndex(int(Brushes().size()) - 1);
    EXPECT_TRUE(list()->exportCurrentBrush(data + "/brush_bitmap/hostile.mdb"));
    EXPECT_EQ(list()->importBrushFiles({data + "/brush_bitmap/hostile.mdb"}), 1);
    neet::CBrushInfo script;
    script.SetTypeScript();
    script.options.scriptFile = L"../../evil.bs";
    Brushes().push_back(script);
    list()->setCurrentIndex(int(Brushes().size()) - 1);
    list()->removeCurrentBrush();
    while (Brushes().size() > 3) {
        list()->setCurrentIndex(3);
        list()->removeCurrentBrush();
    }
    panel.dropFiles({home + "/outside.png", home + "/evil.bs"});
    QFile::remove(data + "/brush_bitmap/hostile.mdb");

    const auto after = outsideFiles();
    std::map<QString, QByteArray> kept;
    for (const auto& entry : after)
        if (before.count(entry.first)) kept.insert(entry);
    EXPECT_EQ(kept, before);
    for (const auto& entry : after)
        EXPECT_TRUE(before.count(entry.first)) << "written outside: " << entry.first.toStdString();

    neet::SetBrushImageFolder(savedImages);
    neet::SetBrushFolder5(savedTextures);
    neet::SetScriptFolder(savedScripts);
    qputenv("HOME", savedHome);
}

}  // namespace widget_brush_list_commands_test
