// The window's services around its document windows: the status line and titles, fitting a
// large document into its window, the recent list's bounds and order.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QThread>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/status_texts.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace {

TEST_F(DocumentWindowTest, StatusLineGivesPixelsCentimetresAndDpi) {
    const struct {
        int w, h, dpi;
        const char* text;
    } cases[] = {
        {2480, 3508, 300, "2480 * 3508 pixel   (21 * 29.7 cm)   300 dpi   "},
        {100, 50, 72, "100 * 50 pixel   (3.5 * 1.8 cm)   72 dpi   "},
        {1, 1, 2400, "1 * 1 pixel   (0 * 0 cm)   2400 dpi   "},
    };
    for (const auto& c : cases) {
        WidgetCanvas* canvas = NewDocument(c.w, c.h, c.dpi);
        ASSERT_NE(canvas, nullptr);
        const QString line = window->statusLine(canvas);
        EXPECT_TRUE(line.startsWith(c.text)) << line.toStdString();
        EXPECT_TRUE(line.contains(" dpi   100 %   ")) << line.toStdString();
        Trigger(window->form()->action_FileClose);
    }
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(window->statusLine(nullptr), QString());
}

TEST(StatusTexts, FrameRateAndMenuTexts) {
    const struct {
        int64_t ms;
        const char* text;
    } rates[] = {{0, ""}, {5, "120+"}, {8, "120+"}, {9, "111"}, {1000, "1"}, {2000, "0"}};
    for (const auto& r : rates) EXPECT_EQ(frameRateText(r.ms), r.text) << r.ms;
    const struct {
        const char* menu;
        const char* stripped;
        const char* plain;
    } menus[] = {
        {"Save As(&A)...", "Save As...", "Save As"},
        {"&File(&F)", "&File", "&File"},
        {"Text(&T", "Text(&T", "Text(&T"},
        {"(&)", "(&)", "(&)"},
        {"Open...", "Open...", "Open"},
        {"A(&B)C(&D)", "A(&B)C", "A(&B)C"},
    };
    for (const auto& m : menus) {
        EXPECT_EQ(stripAccelerator(m.menu), m.stripped) << m.menu;
        EXPECT_EQ(plainMenuText(m.menu), m.plain) << m.menu;
    }
}

TEST_F(DocumentWindowTest, ALargeDocumentIsFittedAndASmallOneKeepsTheZoom) {
    WidgetCanvas* large = NewDocument(4000, 3000, 72, false);
    ASSERT_NE(large, nullptr);
    const neet::CMangaView* view = large->view();
    const double fitted = view->GetParam()->GetZoom();
    EXPECT_LT(fitted, 1.0);
    EXPECT_LE(4000 * fitted, view->GetWidth() + 1);
    EXPECT_LE(3000 * fitted, view->GetHeight() + 1);
    Trigger(window->form()->action_FileClose);

    WidgetCanvas* small = NewDocument(300, 200, 72, false);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->view()->GetParam()->GetZoom(), 1.0);
}

TEST_F(DocumentWindowTest, ADocumentInTwoWindowsIsNumberedInWindowOrder) {
    WidgetCanvas* first = NewDocument(64, 48, 72);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Untitled");
    auto* second = new WidgetCanvas(window.get(), first->document());
    ASSERT_TRUE(second->isValid());
    window->addCanvasWindow(second, "Untitled");
    Settle();
    EXPECT_EQ(first->windowTitle(), "Untitled #1");
    EXPECT_EQ(second->windowTitle(), "Untitled #2");
    EXPECT_EQ(window->canvasList(), (std::vector<WidgetCanvas*>{first, second}));
    EXPECT_EQ(window->currentCanvas(), second);
    Trigger(window->form()->action_FileClose);
    window->refreshAllTitles();
    EXPECT_EQ(first->windowTitle(), "Untitled");
}

// Undo during a stroke, and after the memory release.
class DocumentUndoTest : public DocumentWindowTest {
protected:
    void UndoWaitsForTheStroke() {
        WidgetCanvas* canvas = NewDocument(120, 80, 72);
        ASSERT_NE(canvas, nullptr);
        const TDocumentCopy blank = CopyDocument(canvas);
        Stroke(canvas, QPointF(10, 10), QPointF(110, 70), 20);
        const TDocumentCopy painted = CopyDocument(canvas);
        ASSERT_NE(painted.pixels, blank.pixels);

        // A second stroke held down: Undo is refused and says why in the debug log.
        window->showDebugWindow();
        const auto mouse = [canvas](QEvent::Type type, QPointF p) {
            QMouseEvent event(type, p, canvas->mapToGlobal(p.toPoint()),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(canvas, &event);
        };
        mouse(QEvent::MouseButtonPress, QPointF(10, 70));
        mouse(QEvent::MouseMove, QPointF(60, 40));
        // A held stroke stays queued: wait until its events were dispatched.
        neet::KeshelCanvasThread* thread = canvas->canvasThread();
        for (int i = 0; i < 5000 && thread->GetNextIndex() < thread->GetQueueSize(); ++i)
            QThread::msleep(1);
        ASSERT_GE(thread->GetNextIndex(), thread->GetQueueSize());
        const QString logBefore = window->debugWindow()->text();
        EXPECT_TRUE(window->isMenuForbidden());
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(
            window->debugWindow()->text().mid(logBefore.size()).contains("isMenuForbidden"));
        mouse(QEvent::MouseButtonRelease, QPointF(60, 40));
        ASSERT_TRUE(Drain(canvas));
        Settle();
        EXPECT_FALSE(window->isMenuForbidden());
        const TDocumentCopy twoStrokes = CopyDocument(canvas);
        EXPECT_NE(twoStrokes.pixels, painted.pixels);

        // The memory release keeps the history: both strokes still undo, one at a time.
        window->heapSecure();
        window->updateMenuStates();
        EXPECT_TRUE(window->form()->action_EditUndo->isEnabled());
        Trigger(window->form()->action_EditUndo);
        EXPECT_EQ(CopyDocument(canvas).pixels, painted.pixels);
        Trigger(window->form()->action_EditUndo);
        EXPECT_EQ(CopyDocument(canvas).pixels, blank.pixels);
    }
};

TEST_F(DocumentUndoTest, UndoWaitsForTheStrokeAndSurvivesTheMemoryRelease) {
    neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    ASSERT_NE(settings, nullptr);
    // Without and with the canvas thread, which then owns the stroke's record.
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        settings->canvasThread = threaded;
        UndoWaitsForTheStroke();
        settings->canvasThread = false;
        Trigger(window->form()->action_FileClose);
        if (HasFatalFailure()) return;
    }
}

TEST_F(DocumentWindowTest, RecentEntriesOutsideTheListDoNothing) {
    // Three entries, newest first; none of the files exists.
    for (const char* name : {"c.mdp", "b.mdp", "a.mdp"})
        AppState::instance()->addRecentFile(TempPath(name));
    ASSERT_EQ(AppState::instance()->recentFiles().size(), 3);
    for (int index : {-1, 3, 5, 7}) {
        SCOPED_TRACE(index);
        window->onFileMRU(index);
        Settle();
        EXPECT_TRUE(script->texts.isEmpty());
        EXPECT_TRUE(window->canvasList().empty());
    }
    // The last entry is in range: its file is missing, which is said.
    script->button(QMessageBox::Ok);
    window->onFileMRU(2);
    Settle();
    EXPECT_EQ(script->texts, QStringList{"File does not exist\n\n" + TempPath("c.mdp")});
    window->onFileMenu();
    EXPECT_TRUE(window->form()->action_File2->isVisible());
    EXPECT_FALSE(window->form()->action_File3->isVisible());
}

TEST_F(DocumentWindowTest, OpeningAFileAgainMovesItToTheFrontOnce) {
    QStringList paths;
    for (const char* name : {"one.mdp", "two.mdp"}) {
        WidgetCanvas* canvas = NewDocument(32, 32, 72);
        ASSERT_NE(canvas, nullptr);
        ASSERT_TRUE(canvas->saveToFile(TempPath(name), true, true));
        paths << TempPath(name);
        Trigger(window->form()->action_FileClose);
    }
    AppState::instance()->clearRecentLists();
    for (const QString& path : {paths[0], paths[1], paths[0]}) {
        WidgetCanvas* canvas = window->openFileInNewCanvas(path, true, false);
        ASSERT_NE(canvas, nullptr);
        Settle();
        Trigger(window->form()->action_FileClose);
    }
    EXPECT_EQ(AppState::instance()->recentFiles(), (QStringList{paths[0], paths[1]}));
    EXPECT_EQ(window->config()->value("main/openFolder").toString(), folder);
    EXPECT_TRUE(script->texts.isEmpty());
}

}  // namespace
}  // namespace documents_test

namespace documents_test {
namespace {

TEST_F(DocumentWindowTest, StillImagesOpenAsOneLayerWithTheirResolution) {
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) image.setPixel(x, y, qRgba(x * 30, y * 50, 90, 255));
    const struct {
        const char* name;
        const char* format;
        int dotsPerMeter;
        int dpi;
    } cases[] = {
        {"plain.png", "PNG", 2835, 72},   // 72.009
        {"LOUD.PNG", "PNG", 11811, 300},  // 299.99
        {"half.bmp", "BMP", 3839, 98},    // 97.51: halves and above round up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        image.setDotsPerMeterX(c.dotsPerMeter);
        image.setDotsPerMeterY(c.dotsPerMeter);
        const QString path = TempPath(c.name);
        ASSERT_TRUE(image.save(path, c.format));
        WidgetCanvas* canvas = window->openFileInNewCanvas(path, true, false);
        Settle();
        ASSERT_NE(canvas, nullptr);
        const TDocumentCopy copy = CopyDocument(canvas);
        EXPECT_EQ(copy.width, 7);
        EXPECT_EQ(copy.height, 5);
        EXPECT_EQ(copy.dpi, c.dpi);
        ASSERT_EQ(copy.pixels.size(), 1u);
        ASSERT_EQ(copy.pixels[0].size(), 35u);
        for (int i = 0; i < 35; ++i)
            EXPECT_EQ(copy.pixels[0][size_t(i)], image.pixel(i % 7, i / 7)) << i;
        EXPECT_EQ(canvas->windowTitle(), c.name);
        EXPECT_EQ(AppState::instance()->recentFiles().value(0), path);
        Trigger(window->form()->action_FileClose);
    }
    EXPECT_TRUE(script->texts.isEmpty());
}

TEST_F(DocumentWindowTest, AsUntitledKeepsTheFileOutOfTitleRecentListAndOpenFolder) {
    WidgetCanvas* canvas = NewDocument(32, 24, 72);
    ASSERT_NE(canvas, nullptr);
    const QString path = TempPath("template.mdp");
    ASSERT_TRUE(canvas->saveToFile(path, true, false));
    Trigger(window->form()->action_FileClose);
    window->setOpenFolder("/elsewhere");
    AppState::instance()->clearRecentLists();

    WidgetCanvas* opened = window->openFileInNewCanvas(path, false, true);
    Settle();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(QString::fromStdWString(opened->engine()->GetTitle()), "Untitled");
    EXPECT_EQ(opened->windowTitle(), "Untitled");
    EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
    EXPECT_EQ(window->openFolder(), "/elsewhere");
}

TEST_F(DocumentWindowTest, WithTheFastSaveSwitchOffSaveWritesTheWholeFile) {
    window->config()->setValue("tool/saveMdpFast", false);
    window->config()->sync();
    window.reset();
    window = std::make_unique<MainWindow>();
    window->show();
    window->showBenchmarkWindow();
    ASSERT_FALSE(window->saveMdpFast());
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_NE(canvas, nullptr);
    const QString path = TempPath("slow.mdp");
    ASSERT_TRUE(canvas->saveToFile(path, true, true));
    Stroke(canvas, QPointF(5, 5), QPointF(35, 25), 10);
    const QString before = window->benchmarkWindow()->text();
    Trigger(window->form()->action_FileSave);
    const QString log = window->benchmarkWindow()->text().mid(before.size());
    EXPECT_TRUE(log.contains("SaveMDP: ")) << log.toStdString();
    EXPECT_FALSE(log.contains("SaveMDPFast")) << log.toStdString();
    EXPECT_FALSE(canvas->hasUnsavedEdits());
    window->config()->setValue("tool/saveMdpFast", true);
    window->config()->sync();
}

}  // namespace
}  // namespace documents_test
