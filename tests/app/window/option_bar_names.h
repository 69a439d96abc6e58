// What the option-bar tests share: the bars' object names in creation order, the tool options
// the bars feed, and a window shown with room for every bar.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/window/main_window.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "tests/ui/window_active.h"
#include "ui/settings/window_state_manager.h"

namespace window_test {

inline const char* const kBarNames[] = {"BrushBar",  "DotBar",     "FillBar",      "FillLassoBar",
                                        "BucketBar", "GradBar",    "MoveBar",      "DivideBar",
                                        "SelectBar", "WandBar",    "SelectPenBar", "TextBar",
                                        "SpoitBar",  "LiquifyBar", "PathBar",      "NullBar"};

inline neet::CBrushManager& Options() {
    return *neet::CMangaManager::Instance().GetBrushManager();
}

// Shows the window and waits until its restored layout has settled: the window makes the brush the
// current tool again at that moment, which would undo a tool chosen before it. A first start
// maximises the window to the offscreen screen's small size; the bars need room for every control.
inline void ShowWithRoomForTheBars(MainWindow& window) {
    QSignalSpy settled(window.windowStateManager(), &WindowStateManager::restoreFinished);
    window.setWindowState(Qt::WindowNoState);
    window.resize(2600, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test_window::Activate(&window));
    const WindowStateManager* manager = window.windowStateManager();
    if (settled.isEmpty() && (manager->restorePending() || !manager->hasInitialState()))
        ASSERT_TRUE(settled.wait(60000));
}

}  // namespace window_test
