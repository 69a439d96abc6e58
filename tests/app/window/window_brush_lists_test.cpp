// The brush and eraser lists through the real main window: the default sets on a first start,
// saved as the window saves, and a restart that restores entries, groups and the current entry
// (activated: strokes paint with it, not with entry 0).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include "app/window/main_window.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_presets.h"
#include "canvas/core/manager.h"
#include "formats/brush/brush_list_store.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace window_brush_lists_test {

// Works in the data folder that a real MainWindow reports, so the list files there are removed
// both before and after a test. Tests create `window` themselves, since a start has to come after
// the files it should find, and a restart is a reset followed by a new window.
class WindowBrushLists : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // This window exists only to ask for the folder. It must be gone before Clean() runs,
            // so that anything it leaves in the folder is removed as well.
            MainWindow probe;
            folder = probe.dataFolderPath();
        }
        Clean();
    }
    void TearDown() override {
        // Closed before the cleanup, because files written while a window closes would otherwise
        // remain for the next test.
        window.reset();
        Clean();
    }
    void Clean() {
        QDir dir(folder);
        // The stars catch more than the two lists themselves: BrushNew*.xml* also matches
        // BrushNewTmp.xml, left by a failed save, and BrushNew.xml.damaged*, the copy set aside
        // for an unreadable list.
        for (const QString& name : dir.entryList(
                 {"BrushNew*.xml*", "EraserNew*.xml*", "Brush.ini", "BrushGroup.ini"}, QDir::Files))
            dir.remove(name);
    }
    // Asks the current window on each call, so `window` must be set. References taken from the
    // list belong to that window and have to be fetched again after a restart.
    WidgetBrushList* List() const { return window->brushPanel()->list(); }

    QString folder;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowBrushLists, RestartRestoresEntriesGroupsAndTheCurrentEntry) {
    window = std::make_unique<MainWindow>();
    ASSERT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()), neet::kPresetBrushCount);
    List()->addGroup(L"Inks");
    // Refers to the group by its index: Inks is the only group, hence 0. An entry outside the
    // groups holds -1.
    List()->brushes(WidgetBrushList::kModeBrush)[3].group = 0;
    List()->brushes(WidgetBrushList::kModeBrush)[5].name = L"Renamed";
    List()->setCurrentIndex(5);
    // currentIndexOf() returns a reference, so the eraser's index is set here without leaving the
    // brush list.
    List()->currentIndexOf(WidgetBrushList::kModeEraser) = 2;
    window->saveAll();
    EXPECT_TRUE(QFile::exists(folder + "BrushNew.xml"));
    EXPECT_TRUE(QFile::exists(folder + "EraserNew.xml"));
    window.reset();
    // Another window's brush in between, so the restart has to choose again.
    neet::CMangaManager::Instance().GetBrushManager()->SetBrush(nullptr);

    window = std::make_unique<MainWindow>();
    const auto& brushes = List()->brushes(WidgetBrushList::kModeBrush);
    ASSERT_EQ(int(brushes.size()), neet::kPresetBrushCount);
    ASSERT_EQ(List()->groups(WidgetBrushList::kModeBrush).size(), 1u);
    EXPECT_EQ(List()->groups(WidgetBrushList::kModeBrush)[0].name, L"Inks");
    EXPECT_EQ(brushes[3].group, 0);
    EXPECT_EQ(brushes[5].name, L"Renamed");
    EXPECT_EQ(List()->currentIndex(), 5);
    // Compares addresses, not contents: the brush manager must point at the list's own entry 5.
    // SetBrush(nullptr) above cleared the old choice, so only the new window can have set this
    // one.
    EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush(), &brushes[5]);
    EXPECT_EQ(List()->currentIndexOf(WidgetBrushList::kModeEraser), 2);
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeEraser).size()),
              WidgetBrushList::kDefaultEraserCount);
}

TEST_F(WindowBrushLists, InsertingSavesAtOnce) {
    window = std::make_unique<MainWindow>();
    // A first start alone writes no list file, so the file found after the duplication must come
    // from the insertion. It is checked before the window closes, which rules out a save on
    // closing.
    ASSERT_FALSE(QFile::exists(folder + "BrushNew.xml"));
    List()->duplicateCurrentBrush();
    EXPECT_TRUE(QFile::exists(folder + "BrushNew.xml"));
    window.reset();
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()),
              neet::kPresetBrushCount + 1);
}

TEST_F(WindowBrushLists, WithoutAListFileTheIniListsAreReadOnce) {
    {
        // The inner scope matters: QSettings writes its values out at the latest when it is
        // destroyed, and both files must be on disk before the window starts.
        QSettings ini(folder + "Brush.ini", QSettings::IniFormat);
        ini.setValue("version", 1);
        ini.setValue("0/name", "Ink");
        ini.setValue("0/group", 0);
        // This entry has no group key and must come in with group -1, while its type "water" must
        // become kBrushWc.
        ini.setValue("1/name", "Wash");
        ini.setValue("1/type", "water");
        ini.setValue("activeIndex", 1);
        QSettings groups(folder + "BrushGroup.ini", QSettings::IniFormat);
        groups.setValue("0/name", "Inks");
        groups.setValue("0/expand", false);
    }
    window = std::make_unique<MainWindow>();
    const auto& brushes = List()->brushes(WidgetBrushList::kModeBrush);
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(brushes[0].name, L"Ink");
    EXPECT_EQ(brushes[0].group, 0);
    EXPECT_EQ(brushes[1].kind, neet::kBrushWc);
    EXPECT_EQ(brushes[1].group, -1);
    ASSERT_EQ(List()->groups(WidgetBrushList::kModeBrush).size(), 1u);
    EXPECT_EQ(List()->groups(WidgetBrushList::kModeBrush)[0].name, L"Inks");
    EXPECT_FALSE(List()->groups(WidgetBrushList::kModeBrush)[0].expanded);
    EXPECT_EQ(List()->currentIndex(), 1);
    EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush(), &brushes[1]);
    // No eraser list anywhere: the default erasers.
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeEraser).size()),
              WidgetBrushList::kDefaultEraserCount);
    // Once the list is saved the INI lists no longer count.
    window->saveAll();
    window.reset();
    // The temporary QSettings is destroyed at the end of the statement, which writes the file. If
    // the INI list were read again, this third entry would show up and the count below would no
    // longer be 2.
    QSettings(folder + "Brush.ini", QSettings::IniFormat).setValue("2/name", "Late");
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(List()->brushes(WidgetBrushList::kModeBrush).size(), 2u);
}

TEST_F(WindowBrushLists, AnUnreadableListIsKeptAsideAndTheDefaultsLoad) {
    // Ends in the middle of a tag, so no XML parser can accept it as a complete document.
    const QByteArray damaged = "<?xml version=\"1.0\"?><Root><Brushes><Brush";
    {
        QFile f(folder + "BrushNew.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()), neet::kPresetBrushCount);
    const QStringList aside = QDir(folder).entryList({"BrushNew.xml.damaged*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The next save writes a new list beside the damaged one, which stays as it was.
    List()->duplicateCurrentBrush();
    EXPECT_TRUE(QFile::exists(folder + "BrushNew.xml"));
    QFile kept(folder + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    window.reset();
    window = std::make_unique<MainWindow>();
    // Still one copy: the second start found the list written by the duplication readable and set
    // nothing more aside.
    EXPECT_EQ(QDir(folder).entryList({"BrushNew.xml.damaged*"}, QDir::Files).size(), 1);
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()),
              neet::kPresetBrushCount + 1);
}

TEST_F(WindowBrushLists, AFailedSaveWarnsAndKeepsTheOldLists) {
    window = std::make_unique<MainWindow>();
    // Puts a good list on disk first, whose bytes the failed save must leave alone.
    window->saveAll();
    QFile before(folder + "BrushNew.xml");
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    QStringList warnings;
    QTimer answer;
    // The warnings are modal and block duplicateCurrentBrush(), but their event loop still runs
    // this timer. It repeats because two boxes come one after the other, the brush list's and then
    // the eraser list's.
    QObject::connect(&answer, &QTimer::timeout, [&warnings] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warnings << box->text();
            box->accept();
        }
    });
    answer.start(10);
    // Armed for the one insertion only, so that later saves by this or the next window work again.
    neet::ArmBrushListReplaceFailure(true);
    List()->duplicateCurrentBrush();
    neet::ArmBrushListReplaceFailure(false);
    answer.stop();
    EXPECT_EQ(warnings, QStringList({"Failed to copy brush list", "Failed to copy eraser list"}));
    QFile after(folder + "BrushNew.xml");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    // The complete temporary is what the next start reads.
    EXPECT_TRUE(QFile::exists(folder + "BrushNewTmp.xml"));
    // Taken from the open window, so it includes the duplicate that never reached BrushNew.xml.
    // With that file removed, the restart can get this count only from the temporary.
    const size_t count = List()->brushes(WidgetBrushList::kModeBrush).size();
    QFile::remove(folder + "BrushNew.xml");
    window.reset();
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(List()->brushes(WidgetBrushList::kModeBrush).size(), count);
}

// Marks the one text it is given, in the context every table uses.
class MarkOne : public QTranslator {
public:
    // Qt takes a null string as "no translation here" and goes on to the source text, so other
    // texts stay as they are.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (QByteArray(context) == "QObject" && QByteArray(source) == "Pencil")
            return QStringLiteral("Crayon");
        return QString();
    }
    // A translator without loaded data counts as empty, and installTranslator() would then return
    // false.
    bool isEmpty() const override { return false; }
};

TEST_F(WindowBrushLists, FirstStartNamesTheBuiltinBrushesFromTheTexts) {
    window = std::make_unique<MainWindow>();
    ASSERT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()), neet::kPresetBrushCount);
    // Pairs an index in the default brush list with the name expected there. No translator is
    // installed, so the parts appear in their source wording.
    const struct {
        int n;
        const wchar_t* name;
    } cases[] = {{3, L"Pencil (Canvas)"},
                 {4, L"Pencil (Sketchbook)"},
                 {9, L"Watercolor (Bleeding)"},
                 {13, L"Mix2"},
                 {15, L"Edge Pen2"},
                 {33, L"Symmetry Rotate 2"},
                 {37, L"Analog (c) Brelvane Team)"},
                 {40, L"Brelvane3"}};
    for (const auto& c : cases)
        EXPECT_EQ(List()->brushes(WidgetBrushList::kModeBrush)[size_t(c.n)].name, c.name) << c.n;
}

TEST_F(WindowBrushLists, TranslatedPartsShowInTheComposedNames) {
    MarkOne translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    window = std::make_unique<MainWindow>();
    // Removed as soon as the window is built: the names are composed while the list is created,
    // and the checks below read the stored results.
    QCoreApplication::removeTranslator(&translator);
    ASSERT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()), neet::kPresetBrushCount);
    EXPECT_EQ(List()->brushes(WidgetBrushList::kModeBrush)[2].name, L"Crayon");
    // Only "Pencil" has a translation, so the part in brackets keeps its source text. Entry 0
    // shows that the match is on the whole text: "Pen" is not touched.
    EXPECT_EQ(List()->brushes(WidgetBrushList::kModeBrush)[3].name, L"Crayon (Canvas)");
    EXPECT_EQ(List()->brushes(WidgetBrushList::kModeBrush)[4].name, L"Crayon (Sketchbook)");
    EXPECT_EQ(List()->brushes(WidgetBrushList::kModeBrush)[0].name, L"Pen");
}

}  // namespace window_brush_lists_test
