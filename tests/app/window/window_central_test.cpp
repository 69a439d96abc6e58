// The main window's central widget and UI hub registration, the stroke-log command, the close
// refused while a long operation runs, and the interface language of the start-up.
#include <gtest/gtest.h>
#include <QLocale>
#include <QMdiArea>
#include <QTextEdit>
#include <memory>

#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "text/hints/canvas_hint.h"
#include "text/language/ui_language.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_processing.h"
#include "ui/central/widget_stroke_debug.h"
#include "ui/central/widget_timeline.h"
#include "ui/hub/ui_hub.h"

namespace window_central_test {

// Builds a fresh main window for each test and destroys it afterwards. A test may reset or replace
// the pointer itself, since the reset in TearDown does nothing on an empty pointer.
class WindowCentral : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<MainWindow>(); }
    void TearDown() override { window.reset(); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowCentral, CentralWidgetIsRegisteredWithTheHub) {
    WidgetCentral* central = window->central();
    ASSERT_NE(central, nullptr);
    EXPECT_EQ(window->centralWidget(), central);
    EXPECT_EQ(central->mdiArea()->viewMode(), QMdiArea::TabbedView);
    UIHub* hub = UIHub::instance();
    EXPECT_EQ(hub->mainWindow, window.get());
    EXPECT_EQ(hub->central, central);
    EXPECT_EQ(processingBar(), central->processing());
    // The window is destroyed here, not in TearDown, so that the hub can be read afterwards. From
    // here on the local central pointer is stale and must not be dereferenced.
    window.reset();
    // Nothing dangles once the window is gone.
    EXPECT_EQ(hub->mainWindow, nullptr);
    EXPECT_EQ(hub->central, nullptr);
    EXPECT_EQ(processingBar(), nullptr);
}

TEST_F(WindowCentral, StrokeLogCommandTogglesAndWritesTheHeader) {
    WidgetStrokeDebug* log = window->central()->strokeLog();
    ASSERT_TRUE(log->isHidden());
    // The same command shows and hides the log. The checks use isHidden() because the window is
    // not shown here, and isVisible() would be false for the child either way.
    window->onHelpStrokeLog();
    EXPECT_FALSE(log->isHidden());
    EXPECT_TRUE(log->log()->toPlainText().startsWith("TabletAPI: "));
    window->onHelpStrokeLog();
    EXPECT_TRUE(log->isHidden());
}

TEST_F(WindowCentral, TimelineCommandNeedsADocument) {
    window->onAnimeTimeline();
    EXPECT_TRUE(window->central()->timeline()->isHidden());
}

TEST_F(WindowCentral, CloseIsRefusedWhileProcessing) {
    // The count is compared with its value before the attempt, so only writes caused by the
    // refused close would show.
    const int writes = window->settingsWriteCount();
    beginProcessing();
    EXPECT_TRUE(window->central()->isProcessing());
    EXPECT_FALSE(window->close());
    EXPECT_EQ(window->settingsWriteCount(), writes);
    EXPECT_FALSE(AppState::instance()->isClosing());
    // Ends the operation before TearDown destroys the window.
    endProcessing();
}

TEST_F(WindowCentral, ChoosingTheStoredLanguageAgainDoesNothing) {
    const int index = window->languageIndex();
    window->onHelpLangIndex(index);
    EXPECT_EQ(window->languageIndex(), index);
    EXPECT_EQ(window->settingsWriteCount(), 0);
    EXPECT_FALSE(AppState::instance()->isClosing());
}

// A system language without texts of its own and a fresh Language.ini give English texts.
TEST_F(WindowCentral, StartsWithEnglishTexts) {
    // A default-constructed QLocale copies the current default, which is put back once the window
    // is built.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // The new window is constructed before the assignment destroys the fixture's first one, so two
    // exist for a moment. The hub and the language have to be right after that overlap too.
    window = std::make_unique<MainWindow>();
    QLocale::setDefault(saved);
    UILanguage* language = UILanguage::instance();
    EXPECT_EQ(window->languageIndex(), 0);
    EXPECT_EQ(language->languageId(), 0);
    EXPECT_TRUE(language->translate());
    EXPECT_EQ(window->languageId(), 0);
    EXPECT_EQ(language->textLanguage(), 0);
    EXPECT_EQ(uiTextCanvasHint(kHintLayer), L"Layer");
}

}  // namespace window_central_test
