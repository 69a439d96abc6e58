// The View and Window menus through the real window: the view keys change the view and record
// nothing, the display switches come back after a restart, the transparent background is one
// step undone to the byte, hiding all docks and showing them again keeps every place, the initial
// layout returns, a second view shows the same document, the dark style, and both menus' states.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "base/system/ui_scale.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "tests/ui/window_active.h"
#include "ui/canvas/canvas_host.h"
#include "ui/panels/widget_panel_frame.h"

namespace documents_test {
namespace {

// Drives a real main window by keys, menu entries and direct handler calls, then reads the outcome
// from the document, the undo history, the docks and the settings. Restart tests save, destroy the
// window and build a new one on the same configuration file. The settings behind App() and the
// dark theme flag live outside the window and survive that, so those tests reset them by hand
// between the two windows. Menu states are mostly read after updateMenuStates(), and input is
// followed by Settle() before anything is checked.
class ViewWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }

    // The window is activated again before each key, because a step in between may have moved the
    // focus, and a key sent to an inactive window may not reach its shortcuts. Settle() follows,
    // so callers can check the effect at once.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), key, modifiers);
        Settle();
    }
    // Counts the steps that can be undone now. Tests take the count before an action and compare
    // it afterwards: equal means nothing was recorded, one more means a single step.
    static size_t Steps(WidgetCanvas* canvas) {
        return canvas->canvas()->GetUndo()->GetUndoableSlots().size();
    }
    // The slot list ends with the newest step, so its last entry is the one looked up. With an
    // empty history the answer is an empty string, since back() on an empty vector is undefined.
    static std::string NewestLabel(WidgetCanvas* canvas) {
        const std::vector<int> kept = canvas->canvas()->GetUndo()->GetUndoableSlots();
        return kept.empty() ? std::string()
                            : canvas->canvas()->GetUndo()->GetUndoItem(kept.back())->label;
    }
    // Hands out the live settings object, not a copy. A write through it reaches the whole process
    // and stays after the window is gone.
    static neet::CMangaSettings& App() { return *neet::CMangaManager::Instance().GetSettings(); }
    // Every dock's place: shown, floating, and its geometry in global coordinates.
    struct TDockPlace {
        bool hidden;
        bool floating;
        Qt::DockWidgetArea area;
        QRect geometry;
        bool operator==(const TDockPlace& o) const {
            return hidden == o.hidden && floating == o.floating && area == o.area &&
                   geometry == o.geometry;
        }
    };
    std::vector<TDockPlace> DockPlaces() const {
        std::vector<TDockPlace> places;
        for (int i = 0; i < kDockCount; ++i) {
            QDockWidget* d = window->dock(i);
            // A hidden dock is stored with an empty rectangle, so two hidden records compare equal
            // whatever size the dock last had. For a visible dock Qt gives the frame relative to
            // the parent while docked and relative to the screen while floating, so compare
            // geometry only together with the floating flag.
            places.push_back({d->isHidden(), d->isFloating(), window->dockWidgetArea(d),
                              d->isHidden() ? QRect() : d->frameGeometry()});
        }
        return places;
    }
};

TEST_F(ViewWindowTest, ViewKeysChangeTheViewAndRecordNoStep) {
    WidgetCanvas* canvas = NewDocument(1600, 1200, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(10, 30), QPointF(80, 30), 20);
    neet::CMangaViewParam* param = canvas->view()->GetParam();
    // Taken after the stroke, so the baseline already holds that step and every row below must
    // leave the count exactly here.
    const size_t steps = Steps(canvas);
    // Shared by two rows: the check of the Left row stores the angle, and the Right row compares
    // with it. The Left row must therefore stay ahead of the Right row.
    double leftAngle = 0.0;
    // Gives a row the same start, no turn, no flip and zoom 1, so that it inherits nothing from
    // the key tested before it.
    const auto reset = [&] {
        canvas->resetViewFlipRotation();
        canvas->zoom100();
    };
    struct TCase {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> before;
        // Must be false after the preparation and true after the key. The loop calls it both
        // times, so the Left row first stores 0 in leftAngle and then the turned angle.
        std::function<bool()> changed;
    };
    const TCase cases[] = {
        {"Ctrl++ zooms in", Qt::Key_Plus, Qt::ControlModifier, reset,
         [&] { return param->GetZoom() > 1.0; }},
        {"Ctrl+- zooms out", Qt::Key_Minus, Qt::ControlModifier, reset,
         [&] { return param->GetZoom() < 1.0; }},
        // The document is larger than the window: fitting shrinks it.
        {"Ctrl+0 fits", Qt::Key_0, Qt::ControlModifier, reset,
         [&] { return param->GetZoom() < 1.0; }},
        {"Left turns", Qt::Key_Left, Qt::NoModifier, reset,
         [&] {
             leftAngle = param->GetAngle();
             return leftAngle != 0.0;
         }},
        {"Right turns the other way", Qt::Key_Right, Qt::NoModifier, reset,
         [&] { return param->GetAngle() != 0.0 && param->GetAngle() != leftAngle; }},
        {"Down flips", Qt::Key_Down, Qt::NoModifier, reset, [&] { return param->IsFlippedX(); }},
        {"Up releases turn and flip", Qt::Key_Up, Qt::NoModifier,
         [&] {
             reset();
             canvas->flipView();
             canvas->rotateViewLeft();
         },
         [&] { return !param->IsTransformed(); }},
    };
    for (const TCase& c : cases) {
        c.before();
        Settle();
        // Without this check a row whose condition already held would pass even if its key did
        // nothing.
        ASSERT_FALSE(c.changed()) << c.what;
        Key(c.key, c.modifiers);
        EXPECT_TRUE(c.changed()) << c.what;
        EXPECT_EQ(Steps(canvas), steps) << c.what;
    }
    EXPECT_EQ(script->texts, QStringList());
}

TEST_F(ViewWindowTest, DisplaySwitchesComeBackAfterARestart) {
    MainWindowForm* form = window->form();
    struct TSwitch {
        const char* what;
        // A pointer to member rather than a QAction pointer, so the same row works on the form of
        // the first window and on that of the window built after the restart.
        QAction* MainWindowForm::*action;
        // Returns a reference, so a row can both read and write its switch. The lambdas without a
        // declared return type use std::ref, because a plain return would yield a copy of the
        // bool. The last row looks up the window's preferences at each call and so needs a living
        // window.
        std::function<bool&()> value;
    };
    const TSwitch switches[] = {
        {"grid", &MainWindowForm::action_ViewGrid, [] { return std::ref(App().grid.gridShown); }},
        {"pixel grid", &MainWindowForm::action_ViewPixelGrid,
         [] { return std::ref(App().grid.pixelGridShown); }},
        {"rulers", &MainWindowForm::action_ViewRuler, [] { return std::ref(App().rulerShown); }},
        {"guides", &MainWindowForm::action_ViewGuides, [] { return std::ref(App().guidesShown); }},
        {"brush size", &MainWindowForm::action_ViewBrushSize,
         [] { return std::ref(App().brushSizeShown); }},
        {"hide brush cursor", &MainWindowForm::action_ViewHideBrushCursor,
         [this]() -> bool& { return window->prefs().hideBrushCursor; }},
    };
    // The brush outline must be on for its cursor entry to be usable.
    App().brushSizeShown = false;
    // Collected after the brush outline was turned off. The loop below then turns it on in the
    // fifth row, just before the sixth row triggers the cursor entry that depends on it, so the
    // order of the rows matters.
    std::vector<bool> original;
    for (const TSwitch& s : switches) original.push_back(s.value());
    const int unit = App().rulerUnit;
    for (const TSwitch& s : switches) {
        const bool was = s.value();
        Trigger(form->*s.action);
        EXPECT_NE(s.value(), was) << s.what;
        EXPECT_EQ((form->*s.action)->isChecked(), s.value()) << s.what;
    }
    // The canvases read the cursor switch through their host.
    EXPECT_EQ(WidgetCanvas::host().hideBrushCursor(), window->prefs().hideBrushCursor);
    // The ruler unit changes with the rulers in either state.
    Trigger(form->action_ViewRulerInch);
    // Inch is stored as 1 and pixel as 2. The test ends on pixel, so 2 is the value looked for in
    // the file and again after the restart.
    EXPECT_EQ(App().rulerUnit, 1);
    EXPECT_TRUE(form->action_ViewRulerInch->isChecked());
    EXPECT_FALSE(form->action_ViewRulerCm->isChecked());
    Trigger(form->action_ViewRulerPixel);
    EXPECT_EQ(App().rulerUnit, 2);

    window->saveAll();
    // The path is copied while the window still exists. After the reset below, the local form
    // pointer dangles too, which is why later lines go through window->form() again.
    const QString config = window->configPath();
    window.reset();
    EXPECT_EQ(QSettings(config, QSettings::IniFormat).value("view/rulerType").toInt(), 2);
    // The switches back as they were in memory; the next start reads the file.
    for (size_t i = 0; i < std::size(switches); ++i) {
        // Leaves out the last row, whose value lives in the window that has just been destroyed.
        // With six rows, indexes 0 to 4 are written and 5 is skipped. Putting the others back
        // means that only the file can bring the changed values in.
        if (i + 1 < std::size(switches)) switches[i].value() = original[i];
    }
    App().rulerUnit = unit;
    window = std::make_unique<MainWindow>();
    window->updateMenuStates();
    for (size_t i = 0; i < std::size(switches); ++i) {
        // Five of these values were set back to the original just before the start, so a
        // difference here shows they were loaded and not merely left in memory.
        EXPECT_NE(switches[i].value(), original[i]) << switches[i].what;
        EXPECT_EQ((window->form()->*switches[i].action)->isChecked(), switches[i].value())
            << switches[i].what;
    }
    EXPECT_EQ(App().rulerUnit, 2);
    EXPECT_TRUE(window->form()->action_ViewRulerPixel->isChecked());
    // Later tests start from the usual display.
    for (size_t i = 0; i < std::size(switches); ++i) switches[i].value() = original[i];
    App().rulerUnit = unit;
}

TEST_F(ViewWindowTest, TransparentBackgroundIsOneStepUndoneToTheByte) {
    // Without a document the entry does nothing and nothing asks.
    window->onViewTrans();
    window->onViewCheckerDark();

    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(10, 30), QPointF(80, 30), 20);
    neet::CMangaEngine* e = canvas->engine();
    const bool transparent = e->checkerBG;
    const neet::TDocumentDigest before = neet::DigestDocument(*e);
    const size_t steps = Steps(canvas);

    Trigger(window->form()->action_ViewTrans);
    EXPECT_EQ(e->checkerBG, !transparent);
    EXPECT_EQ(Steps(canvas), steps + 1);
    EXPECT_EQ(NewestLabel(canvas), "Change Background Color");
    const neet::TDocumentDigest after = neet::DigestDocument(*e);
    // Shows that the digest notices the background change. Otherwise the comparison after Undo
    // would hold even if nothing had been undone.
    EXPECT_FALSE(neet::SameDocumentState(before, after));

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(neet::SameDocumentState(before, neet::DigestDocument(*e)))
        << neet::DescribeDigestDifference(before, neet::DigestDocument(*e));
    EXPECT_EQ(Steps(canvas), steps);
    window->onEditRedo();
    Settle();
    EXPECT_TRUE(neet::SameDocumentState(after, neet::DigestDocument(*e)))
        << neet::DescribeDigestDifference(after, neet::DigestDocument(*e));

    // The dark checker is a display choice: no step.
    const size_t redone = Steps(canvas);
    // Set directly on the document, which records no step. It also fixes the value that the
    // refused switch further down must leave alone.
    e->checkerBG = true;
    Trigger(window->form()->action_ViewCheckerDark);
    EXPECT_TRUE(e->checkerDark);
    EXPECT_EQ(Steps(canvas), redone);

    // A press held down refuses the switch.
    const auto send = [canvas](QEvent::Type type, QPointF p) {
        // The button that caused the event is the left one both times, but the set of buttons
        // still held is empty on release, as Qt reports it for a real mouse.
        QMouseEvent event(type, p, canvas->mapToGlobal(p.toPoint()), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(20, 50));
    ASSERT_TRUE(Drain(canvas));
    // The refusal means something only while the press is really in progress, so the test stops
    // here if the window does not report its menus as forbidden.
    ASSERT_TRUE(window->isMenuForbidden());
    // Called directly and not through the menu entry, so the refusal has to come from the handler
    // itself and not from a disabled action.
    window->onViewTrans();
    EXPECT_TRUE(e->checkerBG);
    EXPECT_EQ(Steps(canvas), redone);
    send(QEvent::MouseButtonRelease, QPointF(20, 50));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(script->texts, QStringList());
}

TEST_F(ViewWindowTest, TabHidesEveryDockAndBringsBackEachPlaceAClosedOneStaysClosed) {
    // One dock floats at a place of its own, one was closed by the user.
    QDockWidget* floating = window->dock(kDockNavi);
    // Floating comes first, because the main window's layout decides the geometry of a docked
    // panel and would override a rectangle set earlier.
    floating->setFloating(true);
    floating->setGeometry(QRect(130, 140, 260, 230));
    Trigger(window->form()->action_WindowReference);
    ASSERT_TRUE(window->dock(kDockReference)->isHidden());
    Settle();
    // Taken once both changes have settled. The closed reference dock is recorded as hidden, so
    // the comparison after the second Tab fails if that dock is opened along with the rest.
    const std::vector<TDockPlace> before = DockPlaces();
    ASSERT_TRUE(before[kDockNavi].floating);

    Key(Qt::Key_Tab);
    for (int i = 0; i < kDockCount; ++i) EXPECT_TRUE(window->dock(i)->isHidden()) << i;
    EXPECT_TRUE(window->docksAreHidden());
    window->updateMenuStates();
    EXPECT_FALSE(window->form()->action_WindowInitialize->isEnabled());
    EXPECT_FALSE(window->form()->action_WindowLayer->isEnabled());

    Key(Qt::Key_Tab);
    EXPECT_FALSE(window->docksAreHidden());
    const std::vector<TDockPlace> after = DockPlaces();
    for (int i = 0; i < kDockCount; ++i) {
        EXPECT_TRUE(after[i] == before[i])
            << i << " hidden " << after[i].hidden << " floating " << after[i].floating << " area "
            << after[i].area << " at " << after[i].geometry.x() << "," << after[i].geometry.y()
            << " " << after[i].geometry.width() << "x" << after[i].geometry.height();
    }
    // Being closed is kept by the panel apart from being hidden: Tab hides every dock, but only
    // the one the user closed must still count as closed afterwards.
    EXPECT_TRUE(window->panel(kDockReference)->isClosed());
    window->updateMenuStates();
    EXPECT_TRUE(window->form()->action_WindowInitialize->isEnabled());
    EXPECT_FALSE(window->form()->action_WindowReference->isChecked());
}

TEST_F(ViewWindowTest, InitializeAsksThenRestoresTheInitialLayout) {
    QDockWidget* moved = window->dock(kDockColor);
    // The layout is disturbed in several ways: one dock changes area, one floats, one is hidden,
    // the status bar goes and another tool is chosen. The accepted reset below is checked against
    // each of them.
    window->addDockWidget(Qt::RightDockWidgetArea, moved);
    window->dock(kDockLayer)->setFloating(true);
    window->dock(kDockBrush)->hide();
    window->statusBar()->hide();
    window->setSelectTool();
    Settle();

    // Cancel changes nothing.
    script->button(QMessageBox::Cancel);
    Trigger(window->form()->action_WindowInitialize);
    ASSERT_EQ(script->texts, QStringList{"Initialize a window position?"});
    EXPECT_EQ(window->dockWidgetArea(moved), Qt::RightDockWidgetArea);
    EXPECT_TRUE(window->statusBar()->isHidden());

    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_WindowInitialize);
    EXPECT_EQ(script->texts.size(), 2);
    for (int i = 0; i < kDockCount; ++i) {
        QDockWidget* d = window->dock(i);
        EXPECT_FALSE(d->isHidden()) << i;
        EXPECT_FALSE(d->isFloating()) << i;
        // The expected area comes from the dock table, so a dock whose initial side is changed
        // there needs no change here.
        EXPECT_EQ(window->dockWidgetArea(d), dockRow(i).area) << i;
    }
    EXPECT_FALSE(window->statusBar()->isHidden());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->currentToolIndex(), 0);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(ViewWindowTest, NewViewIsASecondWindowOnTheSameDocument) {
    // Nothing to show a second time without a document.
    window->updateMenuStates();
    EXPECT_FALSE(window->form()->action_WindowNewView->isEnabled());
    // The entry is disabled at this point, so the handler is called directly to show that it copes
    // with having no document.
    window->onWindowNewView();
    EXPECT_TRUE(window->canvasList().empty());

    WidgetCanvas* first = NewDocument(96, 64, 72);
    ASSERT_NE(first, nullptr);
    window->updateMenuStates();
    EXPECT_TRUE(window->form()->action_WindowNewView->isEnabled());
    Trigger(window->form()->action_WindowNewView);
    ASSERT_EQ(window->canvasList().size(), 2u);
    WidgetCanvas* second = window->currentCanvas();
    ASSERT_NE(second, first);
    // The same engine pointer means that both windows work on one document, not on two equal
    // copies.
    EXPECT_EQ(second->engine(), first->engine());
    EXPECT_EQ(second->engine()->GetTitle(), first->engine()->GetTitle());

    // A stroke in the second window is in the first one's picture.
    const auto show = [&](WidgetCanvas* canvas) {
        // The cast relies on the canvas being a direct child of its subwindow. A null result would
        // make setActiveSubWindow() deactivate the current window instead of showing this one.
        window->documentArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(canvas->parentWidget()));
        Settle();
        PlaceAtOrigin(canvas);
        return canvas->view()->GetScreenImage();
    };
    const neet::CImage32* screen = show(first);
    // Row 40 is read next, so the image must have at least 41 rows.
    ASSERT_GT(screen->height, 40);
    // The point (50, 40) lies on the line that the second window's stroke draws from (10, 40) to
    // (90, 40), so its colour must differ afterwards.
    const uint32_t paper = screen->RowPtr(40)[50];
    show(second);
    Stroke(second, QPointF(10, 40), QPointF(90, 40), 20);
    // The stroke was made in the second window and its label is read through the first, which
    // shows that the history is shared as well.
    EXPECT_EQ(NewestLabel(first), "Brush");
    // The image is fetched again after the first window is shown, instead of trusting the earlier
    // pointer across the switch of windows.
    screen = show(first);
    EXPECT_NE(screen->RowPtr(40)[50], paper);
}

TEST_F(ViewWindowTest, DarkStyleColoursTheWindowAndComesBackAsMainStyle) {
    QMenu* styles = window->findChild<QMenu*>("menu_WindowStyle");
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->actions().size(), 2);
    QAction* dark = window->styleAction("dark");
    ASSERT_NE(dark, nullptr);
    dark->trigger();
    Settle();
    EXPECT_TRUE(neet::IsDarkTheme());
    // An opaque grey in ARGB order: alpha FF, then 0x38, which is 56, for red, green and blue. The
    // reference panel's background takes the same value.
    EXPECT_EQ(window->palette().color(QPalette::Window).rgba(), 0xFF383838u);
    EXPECT_EQ(App().referenceBackground, 0xFF383838u);
    EXPECT_TRUE(dark->isChecked());

    window->saveAll();
    const QString config = window->configPath();
    window.reset();
    EXPECT_EQ(QSettings(config, QSettings::IniFormat).value("main/style").toString(), "dark");
    // The theme flag and the reference background outlive the window. Both go back to their light
    // values, so the dark look after the restart can only come from the stored style.
    neet::SetDarkTheme(false);
    App().referenceBackground = 0xFF707070u;
    window = std::make_unique<MainWindow>();
    EXPECT_TRUE(neet::IsDarkTheme());
    EXPECT_TRUE(window->styleAction("dark")->isChecked());
    EXPECT_EQ(window->palette().color(QPalette::Window).rgba(), 0xFF383838u);
    EXPECT_EQ(App().referenceBackground, 0xFF383838u);

    // Back to the platform's look for the tests that follow.
    window->styleAction("Default")->trigger();
    Settle();
    EXPECT_FALSE(neet::IsDarkTheme());
    EXPECT_EQ(App().referenceBackground, 0xFF707070u);
    EXPECT_NE(window->palette().color(QPalette::Window).rgba(), 0xFF383838u);
    EXPECT_EQ(window->windowStyleName(), "Default");
}

TEST_F(ViewWindowTest, AnyStyleNameHoldingDarkInAnyCaseTurnsTheDarkThemeOn) {
    const struct {
        const char* name;
        bool dark;
        // Null where the name depends on the platform; the check of the style's name is then
        // skipped.
        const char* style;  // the toolkit style's name in lower case
    } cases[] = {
        {"dark", true, "fusion"},        {"DARK", true, "fusion"},
        {"MyDarkStyle", true, "fusion"}, {"Fusion", false, "fusion"},
        {"Windows", false, "windows"},   {"Default", false, nullptr},  // the platform's own style
    };
    // Light rows come after dark ones, so they also show that the dark colours are taken away
    // again. The Default row has to stay last: it is what the final check expects and what leaves
    // the platform's look for later tests.
    for (const auto& c : cases) {
        QAction action(c.name, nullptr);
        action.setCheckable(true);
        action.setData(QString(c.name));
        window->setWindowStyle(&action, false);
        Settle();
        EXPECT_EQ(neet::IsDarkTheme(), c.dark) << c.name;
        EXPECT_EQ(App().referenceBackground, c.dark ? 0xFF383838u : 0xFF707070u) << c.name;
        // Works in both directions: a dark row needs exactly this grey, a light row needs any
        // other colour.
        EXPECT_EQ(window->palette().color(QPalette::Window).rgba() == 0xFF383838u, c.dark)
            << c.name;
        if (c.style) {
            EXPECT_EQ(QApplication::style()->objectName(), c.style) << c.name;
        }
    }
    EXPECT_EQ(window->windowStyleName(), "Default");
}

TEST_F(ViewWindowTest, UnknownStoredStyleKeepsThePlatformLook) {
    const QString config = window->configPath();
    window.reset();
    {
        // The inner block ends the life of this object before the new window starts. QSettings
        // writes pending changes when it is destroyed, so the name is in the file by then.
        QSettings file(config, QSettings::IniFormat);
        file.setValue("main/style", "Nonesuch");
    }
    window = std::make_unique<MainWindow>();
    EXPECT_FALSE(neet::IsDarkTheme());
    EXPECT_EQ(window->windowStyleName(), "Default");
}

TEST_F(ViewWindowTest, ViewMenuStatesFollowTheDocumentAndTheSettings) {
    MainWindowForm& f = *window->form();
    // The order is part of the test: each position in the strings of zeros and ones below belongs
    // to the action at the same place here. A new action needs a new digit in all three strings.
    const std::vector<QAction*> withCanvas = {
        f.action_ViewZoomIn,      f.action_ViewZoomOut,    f.action_ViewZoomAdjust,
        f.action_ViewZoom100,     f.action_ViewZoom200,    f.action_ViewFlip,
        f.action_ViewFlipInit,    f.action_ViewLeft,       f.action_ViewRight,
        f.action_ViewActiveLayer, f.action_ViewTrans,      f.action_ViewCheckerDark,
        f.action_ViewComicShow,   f.action_ViewGuidesClear};
    const auto bits = [&] {
        std::string text;
        for (QAction* action : withCanvas) text += action->isEnabled() ? '1' : '0';
        return text;
    };
    window->updateMenuStates();
    EXPECT_EQ(bits(), "00000000000000");
    EXPECT_FALSE(f.menu_ViewGuidesEdit->isEnabled());
    // Without a document the dialogs have nothing to open on.
    for (QAction* action : {f.action_ViewGuidesAdd, f.action_ViewBG, f.action_ViewComicSettings,
                            f.action_ViewCMSSettings})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();

    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    e->checkerBG = true;
    window->updateMenuStates();
    // At zoom 1: 100% is where the view is; no turn, no comic guide, no guides.
    EXPECT_EQ(bits(), "11101101111100");
    EXPECT_TRUE(f.menu_ViewGuidesEdit->isEnabled());
    EXPECT_TRUE(f.action_ViewTrans->isChecked());
    // The background colour opens its dialog with a document.
    EXPECT_TRUE(f.action_ViewBG->isEnabled());
    // The comic guide, guide and colour-management dialogs open on a document.
    EXPECT_TRUE(f.action_ViewComicSettings->isEnabled());
    EXPECT_TRUE(f.action_ViewGuidesAdd->isEnabled());
    EXPECT_TRUE(f.action_ViewCMSSettings->isEnabled());

    canvas->zoom200();
    canvas->flipView();
    e->checkerBG = false;
    e->comicGuide.defined = true;
    // Put straight into the document without a history step, so the step named "Guide Clear" below
    // can only come from the menu entry.
    e->guides.push_back(neet::CMangaGuide());
    window->updateMenuStates();
    // Now the 5th place is off, as the view is already at 200%, and so is the 12th, as the
    // background is no longer transparent. The 4th, 7th, 13th and 14th have come on with the zoom,
    // the flip, the comic guide and the guide.
    EXPECT_EQ(bits(), "11110111111011");
    EXPECT_TRUE(f.action_ViewFlip->isChecked());
    EXPECT_FALSE(f.action_ViewTrans->isChecked());

    // Showing the active layer alone is a view choice of the document: checked, no step.
    const size_t steps = Steps(canvas);
    Trigger(f.action_ViewActiveLayer);
    EXPECT_TRUE(e->GetShowActiveOnly());
    EXPECT_TRUE(f.action_ViewActiveLayer->isChecked());
    EXPECT_EQ(Steps(canvas), steps);
    Trigger(f.action_ViewActiveLayer);
    EXPECT_FALSE(e->GetShowActiveOnly());

    // Guides clear as one step; the entry then has nothing left to clear.
    Trigger(f.action_ViewGuidesClear);
    EXPECT_TRUE(e->guides.empty());
    EXPECT_EQ(NewestLabel(canvas), "Guide Clear");
    EXPECT_FALSE(f.action_ViewGuidesClear->isEnabled());

    // The comic guide shows and hides with its entry.
    Trigger(f.action_ViewComicShow);
    EXPECT_TRUE(e->comicGuide.visible);
    EXPECT_TRUE(f.action_ViewComicShow->isChecked());
    e->comicGuide.defined = false;
    e->comicGuide.visible = false;
}

TEST_F(ViewWindowTest, ColourManagementSwitchesTheDocumentAndRefreshes) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaICCProfiles* icc = canvas->engine()->GetICCProfiles();
    ASSERT_NE(icc, nullptr);
    // Both starting values are read and not assumed, so the checks below ask for the opposite of
    // whatever a new document has.
    const bool on = icc->GetEnabled();
    const bool proof = icc->GetCmykView();
    const size_t steps = Steps(canvas);
    const int refreshes = MainWindow::refreshCounter();
    window->onViewCMS();
    EXPECT_EQ(icc->GetEnabled(), !on);
    // Only an increase is required, because one switch may refresh more than once.
    EXPECT_GT(MainWindow::refreshCounter(), refreshes);
    window->onViewCMSProof();
    EXPECT_EQ(icc->GetCmykView(), !proof);
    EXPECT_EQ(Steps(canvas), steps);
    window->updateMenuStates();
    EXPECT_EQ(window->form()->action_ViewCMS->isChecked(), !on);
    EXPECT_EQ(window->form()->action_ViewCMSProof->isChecked(), !proof);
    // Each handler flips its switch, so a second call to each undoes the first.
    window->onViewCMS();
    window->onViewCMSProof();
    EXPECT_EQ(icc->GetEnabled(), on);
}

}  // namespace
}  // namespace documents_test
