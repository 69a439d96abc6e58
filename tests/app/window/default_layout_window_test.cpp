// The window's first layout, as a fresh data folder gives it on common screens: the brush size and
// opacity sliders of the Brush Control dock show at a usable height and a drag on the size slider
// sets the brush's size, without floating the dock.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "app/window/main_window_docks.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/widgets/widget_trackbar.h"

namespace default_layout_window_test {

// The initial-layout file a first window records; set aside while a test needs a window that
// has never been laid out, and put back after it.
QString InitialLayoutFile() {
    return dataFolderLocation() + "/Initialize.ini";
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DefaultLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        keptInitial = ReadAll(InitialLayoutFile());
        hadInitial = QFile::exists(InitialLayoutFile());
        saved = *Brush();
        QSettings config(ConfigFile(), QSettings::IniFormat);
        for (const char* key : kLayoutKeys)
            if (config.contains(key)) keptLayout[key] = config.value(key);
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        *Brush() = saved;
        QFile::remove(InitialLayoutFile());
        if (hadInitial) {
            QFile file(InitialLayoutFile());
            if (file.open(QIODevice::WriteOnly)) file.write(keptInitial);
        }
        // The windows of the tests after this one restore the layout the data folder had.
        QSettings config(ConfigFile(), QSettings::IniFormat);
        for (const char* key : kLayoutKeys) {
            const auto kept = keptLayout.find(key);
            if (kept != keptLayout.end())
                config.setValue(key, kept->second);
            else
                config.remove(key);
        }
        config.sync();
    }
    static QString ConfigFile() { return dataFolderLocation() + "/Config.ini"; }
    static neet::CBrushInfo* Brush() {
        return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    }
    // A window on a fresh data folder: no saved layout of its own or of a first start, sized as a
    // screen of width x height gives it.
    void OpenFresh(int width, int height) {
        window.reset();
        QApplication::processEvents();
        QFile::remove(InitialLayoutFile());
        QSettings config(ConfigFile(), QSettings::IniFormat);
        for (const char* key : kLayoutKeys) config.remove(key);
        config.sync();
        window = std::make_unique<MainWindow>();
        window->setWindowState(Qt::WindowNoState);
        window->resize(width, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        ASSERT_EQ(window->size(), QSize(width, height));
    }
    // A left-button event on the trackbar at a fraction of its width.
    static void Slide(QWidget* bar, QEvent::Type type, double fraction) {
        const QPoint at(int(fraction * (bar->width() - 1)), bar->height() / 2);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }

    std::unique_ptr<MainWindow> window;
    static constexpr const char* kLayoutKeys[] = {"main/windowState2", "main/geometry2"};
    QByteArray keptInitial;
    bool hadInitial = false;
    std::map<std::string, QVariant> keptLayout;
    neet::CBrushInfo saved;
};

TEST_F(DefaultLayoutTest, BrushSizeAndOpacitySlidersShowAndWorkOnCommonScreens) {
    const QSize screens[] = {{1600, 1000}, {1280, 800}};
    for (const QSize& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        OpenFresh(screen.width(), screen.height());
        QDockWidget* dock = window->dock(kDockBrushControl);
        WidgetBrushControl* control = window->brushControlPanel();
        ASSERT_NE(dock, nullptr);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(dock->isVisible());
        EXPECT_FALSE(dock->isFloating());
        EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        for (QWidget* slider : {static_cast<QWidget*>(control->sizeBar()),
                                static_cast<QWidget*>(control->opacityBar())}) {
            // The whole slider shows: none of it is cut off by the dock or the window.
            const QRect shown = slider->visibleRegion().boundingRect();
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_GE(slider->height(), slider->sizeHint().height());
            EXPECT_EQ(shown.height(), slider->height());
            EXPECT_GE(shown.width(), 100);
            // And inside the window.
            const QRect inWindow(slider->mapTo(window.get(), QPoint(0, 0)), slider->size());
            EXPECT_TRUE(window->rect().contains(inWindow));
        }
        // A drag along the size slider sets the brush's size: a quarter of the bar is 12.5 and
        // half of it 25 on its scale.
        WidgetTrackbarSimple2* size = control->sizeBar();
        Brush()->curR = 80;
        control->updateControl();
        Slide(size, QEvent::MouseButtonPress, 0.1);
        Slide(size, QEvent::MouseMove, 0.25);
        Slide(size, QEvent::MouseMove, 0.5);
        Slide(size, QEvent::MouseButtonRelease, 0.5);
        QApplication::processEvents();
        EXPECT_NEAR(Brush()->curR, 25.0, 1.0);
    }
}

}  // namespace default_layout_window_test
