// The brush and eraser lists through the real main window: the default sets on a first start,
// saved as the window saves, and a restart that restores entries, groups and the current entry
// (activated: strokes paint with it, not with entry 0).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "app/window/main_window.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_presets.h"
#include "canvas/core/manager.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace window_brush_lists_test {

class WindowBrushLists : public ::testing::Test {
protected:
    void SetUp() override {
        {
            MainWindow probe;
            folder = probe.dataFolderPath();
        }
        Clean();
    }
    void TearDown() override {
        window.reset();
        Clean();
    }
    void Clean() {
        QDir dir(folder);
        for (const QString& name :
             dir.entryList({"BrushNew*.xml*", "EraserNew*.xml*"}, QDir::Files))
            dir.remove(name);
    }
    WidgetBrushList* List() const { return window->brushPanel()->list(); }

    QString folder;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowBrushLists, RestartRestoresEntriesGroupsAndTheCurrentEntry) {
    window = std::make_unique<MainWindow>();
    ASSERT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()), neet::kPresetBrushCount);
    List()->addGroup(L"Inks");
    List()->brushes(WidgetBrushList::kModeBrush)[3].group = 0;
    List()->brushes(WidgetBrushList::kModeBrush)[5].name = L"Renamed";
    List()->setCurrentIndex(5);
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
    EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush(), &brushes[5]);
    EXPECT_EQ(List()->currentIndexOf(WidgetBrushList::kModeEraser), 2);
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeEraser).size()),
              WidgetBrushList::kDefaultEraserCount);
}

TEST_F(WindowBrushLists, InsertingSavesAtOnce) {
    window = std::make_unique<MainWindow>();
    ASSERT_FALSE(QFile::exists(folder + "BrushNew.xml"));
    List()->duplicateCurrentBrush();
    EXPECT_TRUE(QFile::exists(folder + "BrushNew.xml"));
    window.reset();
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()),
              neet::kPresetBrushCount + 1);
}

}  // namespace window_brush_lists_test
