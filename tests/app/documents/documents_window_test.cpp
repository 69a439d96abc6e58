// The window's services around its document windows: the status line and titles, fitting a
// large document into its window, the recent list's bounds and order.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QStatusBar>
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
#include "ui/dialogs/dialog_new_image.h"

namespace documents_test {
namespace documents_window_test {

// Centimetres are pixels / dpi * 2.54, shown with at most one decimal and no trailing zero: 2480 /
// 300 * 2.54 = 20.997 gives 21, 50 / 72 * 2.54 = 1.76 gives 1.8, and a single pixel at 2400 dpi
// comes down to 0.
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
        // The zoom follows the dpi, so it is looked for together with the end of the dpi text; a
        // bare "100 %" could not show where in the line it stands.
        EXPECT_TRUE(line.contains(" dpi   100 %   ")) << line.toStdString();
        // Closing each document before the next one keeps a single window open, and lets the empty
        // list after the loop show that all of them went.
        Trigger(window->form()->action_FileClose);
    }
    EXPECT_TRUE(window->canvasList().empty());
    // Without a canvas the line is empty, which callers with no document open can rely on.
    EXPECT_EQ(window->statusLine(nullptr), QString());
}

TEST(StatusTexts, FrameRateAndMenuTexts) {
    // The text is 1000 / ms cut to a whole number: 9 ms gives 111, 2000 ms gives 0. Zero ms has no
    // rate and gives an empty text instead of a division, and 8 ms, which would be 125, already
    // falls under the "120+" cap.
    const struct {
        int64_t ms;
        const char* text;
    } rates[] = {{0, ""}, {5, "120+"}, {8, "120+"}, {9, "111"}, {1000, "1"}, {2000, "0"}};
    for (const auto& r : rates) EXPECT_EQ(frameRateText(r.ms), r.text) << r.ms;
    // Only the last "(&X)" group goes, and only if it is closed and has a letter: "A(&B)C(&D)"
    // keeps its first group, while "(&T" and "(&)" stay as they are. A plain "&" is left in place.
    // The plain text additionally loses the closing dots.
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

// Lets the idle tick run until the status bar shows the line; false when it never does (given up
// after a minute, far beyond the tick, so only a line that never comes fails).
bool StatusBarShows(MainWindow& window, const QString& line) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        if (window.statusBar()->currentMessage() == line) return true;
        QApplication::processEvents();
        // The pause keeps the wait from spinning at full load between two rounds of events.
        QThread::msleep(1);
    }
    return false;
}

// Delivers the key straight to the widget, whatever has the focus. sendEvent returns only after
// the handler has run, so whatever a press sets off directly, even a modal dialog, is over before
// the release is sent. The widget must outlive the press, as the release goes to it too.
void SendKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST_F(DocumentWindowTest, TheStatusLineIsFilledAgainAfterAMenuAndItsDialog) {
    WidgetCanvas* canvas = NewDocument(100, 50, 72);
    ASSERT_NE(canvas, nullptr);
    const QString line = window->statusLine(canvas);
    ASSERT_FALSE(line.isEmpty());
    ASSERT_TRUE(StatusBarShows(*window, line));

    // File > New from the keyboard; the dialog is cancelled.
    QMenu* menu = window->form()->menu_File;
    // popup returns at once, unlike exec, so the test itself can go on to send the keys.
    menu->popup(window->mapToGlobal(QPoint(20, 20)));
    Settle();
    SendKey(menu, Qt::Key_Down);
    // Return acts on whichever entry is active, so the test stops here if Down did not land on
    // New; another entry could open a dialog the script has no answer for.
    ASSERT_EQ(menu->activeAction(), window->form()->action_FileNew);
    // The answer is queued before Return is sent, because a modal dialog holds up the code that
    // opened it until something closes it.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogNew*>(modal);
        ASSERT_NE(dialog, nullptr) << "the New dialog was expected";
        dialog->reject();
    });
    SendKey(menu, Qt::Key_Return);
    Settle();
    // An empty script shows that the dialog really came up and was rejected. The single canvas
    // checked below would also be there if New had never opened.
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(window->canvasList().size(), 1u);
    // The line is asked for afresh instead of reusing the one from before the menu, so the bar is
    // compared with the canvas as it is now.
    EXPECT_TRUE(StatusBarShows(*window, window->statusLine(canvas)))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(DocumentWindowTest, ALargeDocumentIsFittedAndASmallOneKeepsTheZoom) {
    WidgetCanvas* large = NewDocument(4000, 3000, 72, false);
    ASSERT_NE(large, nullptr);
    const neet::CMangaView* view = large->view();
    const double fitted = view->GetParam()->GetZoom();
    EXPECT_LT(fitted, 1.0);
    // The extra pixel leaves room for rounding in the zoom. Both sides are checked because the
    // tighter of the two decides the zoom, and which one that is depends on the shape of the view.
    EXPECT_LE(4000 * fitted, view->GetWidth() + 1);
    EXPECT_LE(3000 * fitted, view->GetHeight() + 1);
    Trigger(window->form()->action_FileClose);

    WidgetCanvas* small = NewDocument(300, 200, 72, false);
    ASSERT_NE(small, nullptr);
    // A document that fits is not enlarged to fill the view, and the reduced zoom of the large one
    // closed just before does not carry over to it.
    EXPECT_EQ(small->view()->GetParam()->GetZoom(), 1.0);
}

TEST_F(DocumentWindowTest, ADocumentInTwoWindowsIsNumberedInWindowOrder) {
    WidgetCanvas* first = NewDocument(64, 48, 72);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Untitled");
    // The second window is built on the first one's session, which makes it another view of the
    // same document and not a second document that happens to be called "Untitled" as well.
    auto* second = new WidgetCanvas(window.get(), first->session());
    ASSERT_TRUE(second->isValid());
    window->addCanvasWindow(second, "Untitled");
    Settle();
    EXPECT_EQ(first->windowTitle(), "Untitled #1");
    EXPECT_EQ(second->windowTitle(), "Untitled #2");
    EXPECT_EQ(window->canvasList(), (std::vector<WidgetCanvas*>{first, second}));
    // Close acts on the current window, so this also settles that the second one goes and the
    // first is left to lose its number.
    EXPECT_EQ(window->currentCanvas(), second);
    Trigger(window->form()->action_FileClose);
    window->refreshAllTitles();
    EXPECT_EQ(first->windowTitle(), "Untitled");
}

// Undo during a stroke, and after the memory release.
class DocumentUndoTest : public DocumentWindowTest {
protected:
    // Runs the whole scenario on a document of its own, which it leaves open for the caller to
    // close. A failing ASSERT leaves only this method, so the caller has to ask for fatal failures
    // itself.
    void UndoWaitsForTheStroke() {
        WidgetCanvas* canvas = NewDocument(120, 80, 72);
        ASSERT_NE(canvas, nullptr);
        const TDocumentCopy blank = CopyDocument(canvas);
        Stroke(canvas, QPointF(10, 10), QPointF(110, 70), 20);
        const TDocumentCopy painted = CopyDocument(canvas);
        // If the stroke painted nothing, the comparisons after the undos would hold without
        // proving anything.
        ASSERT_NE(painted.pixels, blank.pixels);

        // A second stroke held down: Undo is refused and says why in the debug log.
        window->showDebugWindow();
        // Follows Qt's rule for mouse events: the button is the one that caused the event, so a
        // move has none, while the buttons are those still held, so a release has none.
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
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && thread->GetNextIndex() < thread->GetQueueSize())
            QThread::msleep(1);
        // The loop also ends when its minute is up, so the condition is checked once more. Going
        // on with undispatched events would test Undo before the stroke had really begun.
        ASSERT_GE(thread->GetNextIndex(), thread->GetQueueSize());
        // The log is only added to, so its length now marks where the refusal must appear; an
        // older entry with the same word cannot satisfy the check.
        const QString logBefore = window->debugWindow()->text();
        EXPECT_TRUE(window->isMenuForbidden());
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(
            window->debugWindow()->text().mid(logBefore.size()).contains("isMenuForbidden"));
        // The stroke ends with the release, but its pixels count only once the queue is drained,
        // so the copy has to wait for both.
        mouse(QEvent::MouseButtonRelease, QPointF(60, 40));
        ASSERT_TRUE(Drain(canvas));
        Settle();
        EXPECT_FALSE(window->isMenuForbidden());
        const TDocumentCopy twoStrokes = CopyDocument(canvas);
        // The second stroke must have changed the picture; otherwise the first of the two undos
        // below could not be told from one that did nothing.
        EXPECT_NE(twoStrokes.pixels, painted.pixels);

        // The memory release keeps the history: both strokes still undo, one at a time.
        window->heapSecure();
        // Brings the menu up to date after the release, so that the enabled Undo reflects the
        // history as it stands now and not an earlier state.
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
        // Set before the scenario creates its document, so that its canvas works under this
        // setting from the start.
        settings->canvasThread = threaded;
        UndoWaitsForTheStroke();
        // The settings belong to the manager, which outlives this test. They are put back before
        // the check for fatal failures, so that an early return does not leave the thread switched
        // on for the tests that follow.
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
    // Valid indexes run from 0 to 2. The values -1 and 3 lie right outside both ends, and 5 and 7
    // further beyond.
    for (int index : {-1, 3, 5, 7}) {
        SCOPED_TRACE(index);
        window->onFileMRU(index);
        Settle();
        EXPECT_TRUE(script->texts.isEmpty());
        EXPECT_TRUE(window->canvasList().empty());
    }
    // The last entry is in range: its file is missing, which is said; No keeps the entry.
    script->button(QMessageBox::No);
    window->onFileMRU(2);
    Settle();
    EXPECT_EQ(script->texts, QStringList{"File does not exist\n\n" + TempPath("c.mdp") +
                                         "\n\nRemove it from the recent files?"});
    window->onFileMenu();
    // The entries count from 0, so three files fill File0 to File2. File2 still showing means that
    // answering No kept the missing file in the list.
    EXPECT_TRUE(window->form()->action_File2->isVisible());
    EXPECT_FALSE(window->form()->action_File3->isVisible());
}

// Replaces the field's text by typing, key by key, as the user would.
void TypeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    for (const QChar c : text) {
        // For digits the Qt key code equals the character code, so the character can serve as both
        // key and text.
        const int key = c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

TEST_F(DocumentWindowTest, ANewSizeBeyondTheLimitIsReducedAndSaysSo) {
    const QString told =
        "The width and height must be within 20000 px. The image was reduced to %1 * %2 px.";
    // Centimetres are converted at 350 dpi and cut to whole pixels: 142 * 350 / 2.54 = 19566.9
    // gives 19566 and stays, while 146 gives 20118 and is reduced. The height is 8 throughout, so
    // even the widest canvas has only 160000 pixels.
    const struct {
        int rememberedWidth;
        int unit;
        const char* typed;  // null: the remembered size is taken as it is
        int width;
        bool reduced;
    } cases[] = {
        {1600, 0, "20000", 20000, false},  // exactly on the limit
        {1600, 0, "20001", 20000, true},   {1600, 0, "25000", 20000, true},
        {1600, 1, "142", 19566, false},  // cm at 350 dpi
        {1600, 1, "146", 20000, true},     {30000, 0, nullptr, 20000, true},
        {20000, 0, nullptr, 20000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed ? c.typed : "remembered") + " unit " +
                     std::to_string(c.unit) + " width " + std::to_string(c.rememberedWidth));
        QSettings* config = window->config();
        config->setValue("newDialog/tabIndex", 0);
        config->setValue("newDialog/widthUnit", c.unit);
        config->setValue("newDialog/heightUnit", 0);
        config->setValue("newDialog/width", c.rememberedWidth);
        config->setValue("newDialog/height", 8);
        // With the remembered text gone, the width has to come from the remembered number, which
        // the cases without typing depend on.
        config->remove("newDialog/widthStr");
        config->setValue("newDialog/heightStr", "8");
        config->setValue("newDialog/dpi", 350);
        config->setValue("newDialog/layer", 0);
        config->setValue("newDialog/bgIndex", 0);
        const char* typed = c.typed;
        script->push([typed](QWidget* modal) {
            auto* dialog = qobject_cast<DialogNew*>(modal);
            ASSERT_NE(dialog, nullptr) << "the New dialog was expected";
            if (typed) TypeInto(dialog->standardTab()->widthField(), QString::fromLatin1(typed));
            // Calls accept by name through the meta-object, which works whatever its access in the
            // class. The direct connection runs it before this handler returns.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        // Queued after the dialog's handler because the message follows the accept. It is queued
        // only where a message is due, so one that fails to appear leaves an answer over and the
        // count at the end of the test catches it.
        if (c.reduced) script->button(QMessageBox::Ok);
        script->texts.clear();
        Trigger(window->form()->action_FileNew);
        const QStringList expected =
            c.reduced ? QStringList{told.arg(c.width).arg(8)} : QStringList{};
        // Where nothing is reduced the expected list is empty, so an unneeded message fails here
        // as well.
        EXPECT_EQ(script->texts, expected);
        WidgetCanvas* canvas = window->currentCanvas();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->engine()->GetWidth(), c.width);
        EXPECT_EQ(canvas->engine()->GetHeight(), 8);
        Trigger(window->form()->action_FileClose);
        ASSERT_TRUE(window->canvasList().empty());
    }
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(DocumentWindowTest, ARecentFileThatIsGoneIsOfferedForRemoval) {
    const QString kept = TempPath("kept.mdp");
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(canvas->saveToFile(kept, true, true));
    Trigger(window->form()->action_FileClose);
    const struct {
        QMessageBox::StandardButton answer;
        bool removed;
    } cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        const QString gone = TempPath("gone.mdp");
        AppState* state = AppState::instance();
        // Each pass builds the list anew, as the answer of the previous one may have shortened it.
        // The entry added last comes first, which puts the kept file at File0 and the missing one
        // at File1.
        state->clearRecentLists();
        state->addRecentFile(gone);
        state->addRecentFile(kept);
        window->onFileMenu();
        QAction* entry = window->form()->action_File1;
        ASSERT_TRUE(entry->isVisible());
        ASSERT_EQ(entry->text(), gone);
        script->texts.clear();
        script->button(c.answer);
        Trigger(entry);
        EXPECT_EQ(script->texts, QStringList{"File does not exist\n\n" + gone +
                                             "\n\nRemove it from the recent files?"});
        EXPECT_TRUE(window->canvasList().empty());
        const QStringList expected = c.removed ? QStringList{kept} : QStringList{kept, gone};
        EXPECT_EQ(state->recentFiles(), expected);
        // The folder stays: the other file lies in it.
        EXPECT_EQ(state->recentFolders(), QStringList{folder});
        window->onFileMenu();
        // After Yes only one entry is left, so File1 disappears; after No it stays. File0 is the
        // kept file either way.
        EXPECT_EQ(window->form()->action_File1->isVisible(), !c.removed);
        EXPECT_EQ(window->form()->action_File0->text(), kept);
    }
    // An entry whose file is there opens without a question.
    script->texts.clear();
    Trigger(window->form()->action_File0);
    EXPECT_TRUE(script->texts.isEmpty());
    EXPECT_EQ(window->canvasList().size(), 1u);
    EXPECT_EQ(script->unanswered, 0);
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
    // Cleared after the files are made, so that the list checked at the end comes from the
    // openings below alone.
    AppState::instance()->clearRecentLists();
    // The first file is opened twice with the other in between. A list that merely added entries
    // would end as one, two, one; the expected one, two shows that the old entry was moved.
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

}  // namespace documents_window_test
}  // namespace documents_test

namespace documents_test {
namespace documents_window_test {

TEST_F(DocumentWindowTest, StillImagesOpenAsOneLayerWithTheirResolution) {
    // No two pixels share a colour, as red grows with x up to 180 and green with y up to 200. A
    // flipped, shifted or swapped picture therefore cannot pass, and full opacity keeps the
    // colours exact.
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
        // The format is given explicitly, so writing does not depend on the name; the upper-case
        // extension is put to the test only when the file is opened.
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
        // Pixels lie row by row, 7 to a row: index 9 is x = 2, y = 1.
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
    // A folder no file of the test lies in, so that opening the template would visibly replace it
    // if it did touch the setting.
    window->setOpenFolder("/elsewhere");
    AppState::instance()->clearRecentLists();

    // These flags are the reverse of the ones the other openings use, which do put the file into
    // the title and the recent list.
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
    // The old window is destroyed before the new one is built. Assigning directly would construct
    // the new one while the old was still alive, with both using the same settings.
    window.reset();
    window = std::make_unique<MainWindow>();
    window->show();
    window->showBenchmarkWindow();
    // Confirms that the rebuilt window took up the stored switch; without that the log below would
    // say nothing about it.
    ASSERT_FALSE(window->saveMdpFast());
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_NE(canvas, nullptr);
    const QString path = TempPath("slow.mdp");
    ASSERT_TRUE(canvas->saveToFile(path, true, true));
    // Painted after the first save, so the document has an edit for File > Save to write.
    Stroke(canvas, QPointF(5, 5), QPointF(35, 25), 10);
    const QString before = window->benchmarkWindow()->text();
    Trigger(window->form()->action_FileSave);
    const QString log = window->benchmarkWindow()->text().mid(before.size());
    // The colon tells the two entries apart: "SaveMDP: " does not match a line that begins with
    // "SaveMDPFast", so each check stands for one way of saving.
    EXPECT_TRUE(log.contains("SaveMDP: ")) << log.toStdString();
    EXPECT_FALSE(log.contains("SaveMDPFast")) << log.toStdString();
    EXPECT_FALSE(canvas->hasUnsavedEdits());
    // The switch lives in the stored settings and not just in this window, so it is turned on
    // again before the test ends.
    window->config()->setValue("tool/saveMdpFast", true);
    window->config()->sync();
}

}  // namespace documents_window_test
}  // namespace documents_test
