// The settings dialogs through the real window's menus: the grid (only the current tab taken,
// "nan" keeping the old size, limits on their edge), the add-guide dialog (whole pixels, the
// unit switches truncating to hundredths, one "Guide Add" step), the preferences and the pen
// settings (every row loaded from its holder and returned on OK, the edge values, a restart),
// the pen interface choice, the about box and the last pen samples. Cancel, Escape and the
// close button change nothing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "app/form/main_window_form.h"
#include "app/window/settings_commands.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/stroke_input.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_options.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/prefs/dialog_about.h"
#include "ui/dialogs/prefs/dialog_env.h"
#include "ui/dialogs/prefs/dialog_grid.h"
#include "ui/dialogs/prefs/dialog_guide.h"
#include "ui/dialogs/prefs/dialog_pen.h"
#include "ui/panels/brush/edit/brush_gamma.h"

namespace documents_test {
namespace {

// This hands out a reference to the settings object held by the manager singleton, not a copy.
// What a test assigns here is therefore in force for the window at once, and it outlives the test
// unless TearDown puts the old value back.
neet::CMangaSettings& App() {
    return *neet::CMangaManager::Instance().GetSettings();
}

// How a dialog is left without OK.
enum class Leave { Cancel, Escape, Close };

// The three ways out are driven separately because each reaches the dialog by its own route: a
// button click, a key event and a close event. The Cancel route needs a button box with a standard
// Cancel button, since the lookup is used unchecked.
void LeaveDialog(QDialog* dialog, Leave how) {
    switch (how) {
        case Leave::Cancel:
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            break;
        case Leave::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Leave::Close:
            dialog->close();
            break;
    }
}

// click() runs the connected slots before it returns, so OK has been handled by the time the body
// that called this ends. The dialog must own a button box with a standard Ok button.
void ClickOk(QDialog* dialog) {
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// The old text is deleted and the new one sent key by key, so a field that reacts to editing sees
// the empty text and every prefix: "12.5" passes through "1", "12" and "12.". The guide cases
// depend on this; setText() would show the field just the final text. An empty argument leaves the
// field cleared.
void TypeInField(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(edit, text);
}

// Fixture for dialogs that write to process-wide settings. SetUp copies the values these tests
// change, TearDown writes them back, and Answer runs a test's code inside the modal dialog that a
// menu action opens. A test that changes a setting not copied here has to restore it itself.
class SettingsDialogsTest : public DocumentWindowTest {
protected:
    // The base class goes first because the preferences and the pen interface choice are read from
    // its window. The dialog memory is cleared so that the guide test meets a first opening, 100
    // pixels and vertical, whichever tests ran earlier.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        grid = App().grid;
        guidesShown = App().guidesShown;
        DialogMemory().Reset();
        prefs = window->prefs();
        // The braces fill the struct by position, so this order must match the member order in its
        // declaration. Two int members swapped here would still compile and would be restored into
        // each other's settings.
        saved = {App().rotateStep, App().rightHanded, App().tabletMode, App().rightSpoit,
                 App().wheelSmoothSens};
        gamma = neet::CMangaManager::Instance().GetBrushManager()->pressureGamma;
        driverFix = neet::CMangaManager::Instance().GetBrushManager()->penDriverFix;
        altModifier = neet::UseAltModifier();
        api = window->tabletApiChoice();
    }
    // Everything is restored before the base TearDown, while the window that holds the preferences
    // and the pen interface choice can still be used. After the restart test this is the second
    // window, which takes the values copied from the first.
    void TearDown() override {
        App().grid = grid;
        App().guidesShown = guidesShown;
        window->prefs() = prefs;
        App().rotateStep = saved.rotateStep;
        App().rightHanded = saved.rightHanded;
        App().tabletMode = saved.tabletMode;
        App().rightSpoit = saved.rightSpoit;
        App().wheelSmoothSens = saved.wheelSmoothSens;
        neet::CMangaManager::Instance().GetBrushManager()->pressureGamma = gamma;
        neet::CMangaManager::Instance().GetBrushManager()->penDriverFix = driverFix;
        neet::SetUseAltModifier(altModifier);
        window->setTabletApiChoice(api);
        DocumentWindowTest::TearDown();
    }
    // The body is queued before the action is triggered, because a modal dialog keeps the trigger
    // from returning until it closes. The body must therefore close the dialog itself, by ClickOk
    // or LeaveDialog. D has to be named by the caller, as it can't be deduced from a lambda.
    template <class D>
    void Answer(QAction* action, std::function<void(D*)> body) {
        script->push([body](QWidget* modal) {
            auto* dialog = qobject_cast<D*>(modal);
            // A dialog of another type is recorded as a failure and rejected. Returning without
            // closing it would leave the test waiting inside that modal window.
            if (!dialog) {
                ADD_FAILURE() << "another window opened";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            body(dialog);
        });
        Trigger(action);
        // An answer still queued means the action opened no window and the body's checks never
        // ran. Without this line such a test could pass without having tested anything.
        EXPECT_EQ(script->remaining(), 0);
    }

    neet::CMangaGridSetting grid;
    bool guidesShown = false;
    MainWindowPrefs prefs;
    // These are copied one by one, not as a whole settings object, so a newly tested setting needs
    // a member here, an entry in SetUp's list and a line in TearDown.
    struct {
        int rotateStep;
        bool rightHanded;
        int tabletMode;
        bool rightSpoit;
        int wheelSmoothSens;
    } saved{};
    double gamma = 1.0;
    uint8_t driverFix = 0;
    bool altModifier = false;
    // -1 is the value for no interface chosen, as the pen interface test shows.
    int api = -1;
};

// --- Grid ------------------------------------------------------------------------------------

TEST_F(SettingsDialogsTest, GridTakesOnlyTheCurrentTabAndKeepsTheOldSizeForNan) {
    // The stored sizes differ from everything typed below, so a value taken from the wrong tab
    // would show up in the checks.
    App().grid.unit = neet::kGridPixels;
    App().grid.pixelX = 40;
    App().grid.pixelY = 50;
    App().grid.cmX = 1.5;
    App().grid.mmX = 10.0;
    // The pixel tab opens for the pixel grid; mm typed there, then the cm tab current at OK.
    Answer<DialogGrid>(window->form()->action_ViewGridSettings, [](DialogGrid* d) {
        EXPECT_EQ(d->tabIndex(), 0);
        EXPECT_EQ(d->pixelWidth->text(), "40");
        EXPECT_EQ(d->cmWidth->text(), "1.5");
        TypeInField(d->mmWidth, "2.5");
        TypeInField(d->pixelWidth, "77");
        d->tabs()->setCurrentIndex(1);
        // Number parsing accepts "nan", and every comparison with it is false, so limits alone
        // would not stop it from being stored. Width and height are judged apart: the width keeps
        // 1.5 while the height beside it takes 2.25.
        TypeInField(d->cmWidth, "nan");
        TypeInField(d->cmHeight, "2.25");
        ClickOk(d);
    });
    EXPECT_EQ(App().grid.unit, neet::kGridCentimetres);
    EXPECT_EQ(App().grid.cmX, 1.5);  // "nan" kept the old value
    EXPECT_EQ(App().grid.cmY, 2.25);
    EXPECT_EQ(App().grid.mmX, 10.0);  // typed on another tab: lost
    EXPECT_EQ(App().grid.pixelX, 40);

    // Pixels: "3" and "abc" both become the least, 5; exactly 5 and 1000 stay; 1001 is held.
    struct Case {
        const char* w;
        const char* h;
        int x, y;
    } const cases[] = {{"3", "abc", 5, 5}, {"5", "1000", 5, 1000}, {"4", "1001", 5, 1000}};
    // Text that is no number is treated differently here than in the centimetre field: "abc" gives
    // the least size, 5, although the stored height was still 50, where "nan" kept the old value.
    // The unit was left at centimetres above, so the first case also shows that OK on tab 0
    // switches it back to pixels.
    for (const Case& c : cases) {
        Answer<DialogGrid>(window->form()->action_ViewGridSettings, [&c](DialogGrid* d) {
            d->setTabIndex(0);
            TypeInField(d->pixelWidth, c.w);
            TypeInField(d->pixelHeight, c.h);
            ClickOk(d);
        });
        EXPECT_EQ(App().grid.unit, neet::kGridPixels) << c.w;
        EXPECT_EQ(App().grid.pixelX, c.x) << c.w;
        EXPECT_EQ(App().grid.pixelY, c.y) << c.h;
    }
    // Millimetres as numbers: 2.5 stays 2.5 and reopens as "2.5"; 0.99 becomes 1, "inf" keeps.
    Answer<DialogGrid>(window->form()->action_ViewGridSettings, [](DialogGrid* d) {
        d->setTabIndex(2);
        TypeInField(d->mmWidth, "2.5");
        TypeInField(d->mmHeight, "0.99");
        ClickOk(d);
    });
    EXPECT_EQ(App().grid.unit, neet::kGridMillimetres);
    EXPECT_EQ(App().grid.mmX, 2.5);
    EXPECT_EQ(App().grid.mmY, 1.0);
    Answer<DialogGrid>(window->form()->action_ViewGridSettings, [](DialogGrid* d) {
        EXPECT_EQ(d->tabIndex(), 2);
        EXPECT_EQ(d->mmWidth->text(), "2.5");
        // Had "inf" been handled as a number that is too large, it would have been held to an
        // upper limit. Finding 2.5 again shows it is refused and the stored size kept.
        TypeInField(d->mmWidth, "inf");
        ClickOk(d);
    });
    EXPECT_EQ(App().grid.mmX, 2.5);
}

// The tab index is held to 0 through 3, so 7 gives 3 and -2 gives 0. This is checked on a dialog
// that is never shown; the rest goes through the menu, where the tab follows the stored unit.
TEST_F(SettingsDialogsTest, GridTabIndexIsHeldAndLeavingChangesNothing) {
    DialogGrid dialog;
    dialog.setTabIndex(7);
    EXPECT_EQ(dialog.tabIndex(), 3);
    dialog.setTabIndex(-2);
    EXPECT_EQ(dialog.tabIndex(), 0);
    // A stored division count past the list leaves no entry chosen; OK there stores 1.
    App().grid.unit = neet::kGridDivisions;
    App().grid.divX = 60;
    App().grid.divY = 3;
    Answer<DialogGrid>(window->form()->action_ViewGridSettings, [](DialogGrid* d) {
        EXPECT_EQ(d->columns->currentIndex(), -1);
        EXPECT_EQ(d->rows->currentText(), "3");
        ClickOk(d);
    });
    // The two counts are handled apart: the columns with no entry chosen fall back to 1, while the
    // rows keep their 3.
    EXPECT_EQ(App().grid.divX, 1);
    EXPECT_EQ(App().grid.divY, 3);

    for (Leave how : {Leave::Cancel, Leave::Escape, Leave::Close}) {
        // This has to be a copy, because App().grid is the live object and a reference would
        // compare it with itself. The unit is compared too: the dialog is moved to the pixel tab
        // before it is left, and the stored unit is divisions.
        const neet::CMangaGridSetting before = App().grid;
        Answer<DialogGrid>(window->form()->action_ViewGridSettings, [how](DialogGrid* d) {
            d->setTabIndex(0);
            TypeInField(d->pixelWidth, "300");
            LeaveDialog(d, how);
        });
        EXPECT_EQ(App().grid.unit, before.unit);
        EXPECT_EQ(App().grid.pixelX, before.pixelX);
        EXPECT_EQ(App().grid.divX, before.divX);
    }
}

// --- Guide -----------------------------------------------------------------------------------

TEST_F(SettingsDialogsTest, GuideIsWholePixelsWithHundredthsTruncatedAndOneStep) {
    // The third argument is the resolution that the unit switches calculate with: 350 / 2.54 is
    // about 137.8 pixels to a centimetre. The division is not whole, so truncating (137) and
    // rounding (138) give different results.
    WidgetCanvas* canvas = NewDocument(400, 300, 350);
    ASSERT_TRUE(canvas);
    // Hidden guides are the starting point so that the later check can show OK turning them on;
    // otherwise a new guide could be added without being seen.
    App().guidesShown = false;
    const size_t steps = HistorySteps(canvas).size();
    QStringList shown;
    Answer<DialogGuide>(window->form()->action_ViewGuidesAdd, [&shown](DialogGuide* d) {
        WidgetSizeUnit* f = d->positionField();
        EXPECT_EQ(f->edit()->text(), "100");  // first opening: 100 pixels, vertical
        EXPECT_TRUE(d->verticalButton()->isChecked());
        QTest::keyClick(f->unitCombo(), Qt::Key_Down);  // to cm
        TypeInField(f->edit(), "1");
        shown << QString::number(f->pixels());        // int(350 / 2.54) = 137
        QTest::keyClick(f->unitCombo(), Qt::Key_Up);  // to pixel
        shown << f->edit()->text();
        QTest::keyClick(f->unitCombo(), Qt::Key_Down);  // back to cm: 0.9942 cut to 0.99
        // Switching the unit rewrites the text but keeps the pixel value. Reading "0.99" afresh
        // would give int(0.99 * 350 / 2.54) = 136, yet pixels() still says 137, so going back and
        // forth between units does not make the position creep.
        shown << f->edit()->text() << QString::number(f->pixels());
        d->horizontalButton()->click();
        ClickOk(d);
    });
    EXPECT_EQ(shown, QStringList({"137", "137", "0.99", "137"}));
    ASSERT_EQ(canvas->engine()->guides.size(), 1u);
    // Direction 1 is the horizontal guide, picked by the click just before OK; the dialog had
    // opened on vertical.
    EXPECT_EQ(canvas->engine()->guides[0].direction, 1);
    EXPECT_EQ(canvas->engine()->guides[0].position, 137.0);
    EXPECT_EQ(canvas->engine()->guides[0].color, 0xFF00E0E0u);
    EXPECT_TRUE(App().guidesShown);
    // Adding the guide and showing the guides together make one history step, so a single undo is
    // enough to remove it.
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Guide Add");

    // Reopening shows the last number in the last unit; the edge cases of the field, typed key by
    // key: every key re-reads the text, and a text that is no number keeps the last value read.
    struct Case {
        int unit;  // key presses down from pixel
        const char* text;
        int pixels;
        const char* after;
    } const cases[] = {
        {0, "25000", 20000, "20000"},  // rewritten to the largest side
        {0, "20000", 20000, "20000"},  // exactly on it
        {0, "-5", -5, "-5"},           // taken as typed
        {0, "12.5", 12, "12.5"},       // "12" was read; "12." and "12.5" are no whole number
        {1, "0", 1, "0"},              // cm 0 is one pixel
        {1, "nan", 137, "nan"},        // no length
        {1, "1e999", 20000, "1e999"},  // "1e9" held to 20000; "1e999" is no finite length
        {2, "500", 20000, "500"},      // inch: held without rewriting
    };
    for (const Case& c : cases) {
        Answer<DialogGuide>(window->form()->action_ViewGuidesAdd, [&c](DialogGuide* d) {
            WidgetSizeUnit* f = d->positionField();
            // The field reopens on "0.99" cm: back to 137 pixels first.
            EXPECT_EQ(f->unit(), 1);
            EXPECT_EQ(f->edit()->text(), "0.99");
            // On reopening, the pixels are worked out from the remembered text, so "0.99" now
            // means 136 and not the 137 it stood for before the dialog closed.
            EXPECT_EQ(f->pixels(), int(0.99 * 350 / 2.54));
            // Typing 1 in centimetres sets the value to 137, and the switch to pixels keeps it.
            // Each case then starts from 137, which is what the "nan" case expects to find
            // unchanged.
            TypeInField(f->edit(), "1");
            QTest::keyClick(f->unitCombo(), Qt::Key_Up);
            for (int i = 0; i < c.unit; ++i) QTest::keyClick(f->unitCombo(), Qt::Key_Down);
            // The expected values follow from the prefixes. "1e999" gives 137 at "1", nothing new
            // at "1e", 20000 at "1e9", and keeps that at the end. "500" inches gives 1750, then
            // 17500, then 175000, which is held to 20000.
            TypeInField(f->edit(), c.text);
            EXPECT_EQ(f->pixels(), c.pixels) << c.text;
            EXPECT_EQ(f->edit()->text(), c.after) << c.text;
            // Back to where the next case starts.
            QTest::keyClick(f->unitCombo(), Qt::Key_Up);
            // Two presses reach pixels from inches, the furthest unit used; from a nearer one the
            // extra press stays at the top of the list. Then 137 pixels switched to centimetres
            // reads "0.99", so the next case's opening checks hold whether or not a cancelled
            // dialog is remembered.
            QTest::keyClick(f->unitCombo(), Qt::Key_Up);
            TypeInField(f->edit(), "137");
            QTest::keyClick(f->unitCombo(), Qt::Key_Down);
            LeaveDialog(d, Leave::Cancel);
        });
    }
    // Every case above was cancelled, so there is still the one guide and the one step from the
    // first dialog.
    EXPECT_EQ(canvas->engine()->guides.size(), 1u);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);

    // Undo takes the guide back.
    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(canvas->engine()->guides.empty());
}

TEST_F(SettingsDialogsTest, GuideLeftWithoutOkAddsNothing) {
    WidgetCanvas* canvas = NewDocument(200, 100, 72);
    ASSERT_TRUE(canvas);
    // The copy is taken before the dialogs open so that the pixels can be compared as well as the
    // guide list and the history.
    const TDocumentCopy before = CopyDocument(canvas);
    const size_t steps = HistorySteps(canvas).size();
    for (Leave how : {Leave::Cancel, Leave::Escape, Leave::Close}) {
        Answer<DialogGuide>(window->form()->action_ViewGuidesAdd, [how](DialogGuide* d) {
            TypeInField(d->positionField()->edit(), "50");
            LeaveDialog(d, how);
        });
    }
    EXPECT_TRUE(canvas->engine()->guides.empty());
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels);
    // No document: the entry opens nothing.
    CloseAll();
    // Trigger is called directly because Answer insists that a dialog opens. With nothing queued,
    // a dialog that did open would be counted as unanswered.
    Trigger(window->form()->action_ViewGuidesAdd);
    EXPECT_EQ(script->unanswered, 0);
}

// --- Preferences -----------------------------------------------------------------------------

TEST_F(SettingsDialogsTest, PreferencesLoadEveryRowAndReturnItOnOk) {
    App().rotateStep = 10;  // no entry of the list: shows 90
    App().wheelSmoothSens = 150;
    App().rightHanded = true;
    window->prefs().autoThumb = false;
    window->prefs().autoThumbFolder = "shots";
    window->prefs().autoThumbMax = 256;
    window->prefs().webViewDomain = "unknown.example";
    neet::SetUseAltModifier(true);
    Answer<DialogEnv>(window->form()->action_FileEnv, [](DialogEnv* d) {
        EXPECT_EQ(d->windowTitle(), "Environment Setting");
        EXPECT_EQ(d->tabs->tabText(2), "Others");
        EXPECT_EQ(d->pageUI->rotation->currentText(), "90");
        EXPECT_EQ(d->pageUI->sensitivityLabel->text(), "150 %");
        EXPECT_EQ(d->pageEtc->selection->currentIndex(), 1);
        EXPECT_EQ(d->pageEtc->server->currentIndex(), 0);
        EXPECT_EQ(d->pageEtc->thumbFolder->text(), "shots");
        EXPECT_EQ(d->pageEtc->thumbSide->currentText(), "256");
        // Unticked: the folder and the size are off from the first show, and follow the box.
        EXPECT_FALSE(d->pageEtc->thumbFolder->isEnabled());
        EXPECT_FALSE(d->pageEtc->thumbSide->isEnabled());
        d->tabs->setCurrentIndex(2);
        d->pageEtc->thumbEnable->click();
        EXPECT_TRUE(d->pageEtc->thumbFolder->isEnabled());
        EXPECT_TRUE(d->pageEtc->thumbSide->isEnabled());
        // The signal is emitted by hand because setValue() raises valueChanged, not sliderMoved.
        // Emitting it does not move the slider itself, so the 120 stored on OK has to come through
        // the handler of this signal.
        emit d->pageUI->sensitivity->sliderMoved(120);
        EXPECT_EQ(d->pageUI->sensitivityLabel->text(), "120 %");
        d->pageEtc->selection->setCurrentIndex(0);
        ClickOk(d);
    });
    // OK writes back what each row shows, even a row nobody touched. The stored 10 was not in the
    // list and was shown as 90, so it becomes 90; in the same way the unknown domain is replaced
    // by the first server entry.
    EXPECT_EQ(App().rotateStep, 90);
    EXPECT_EQ(App().wheelSmoothSens, 120);
    EXPECT_TRUE(window->prefs().autoThumb);
    EXPECT_FALSE(neet::UseAltModifier());
    EXPECT_EQ(window->prefs().webViewDomain, primaryServiceHost());
    EXPECT_EQ(window->prefs().autoThumbMax, 256);
}

// The side is held to 16 through 8192, and text that is no number gives 16. The folder has to be a
// single plain name: empty, ".", ".." and anything with a slash of either kind fall back to
// "_thumb_", while a space is allowed. Each row checks one side and one folder that have nothing
// to do with each other.
TEST_F(SettingsDialogsTest, ThumbnailSideAndFolderTakeOnlySoundValues) {
    struct Case {
        const char* side;
        int stored;
        const char* folder;
        const char* folderStored;
    } const cases[] = {
        {"abc", 16, "", "_thumb_"},
        {"20000", 8192, ".", "_thumb_"},
        {"100", 100, "..", "_thumb_"},
        {"16", 16, "a/b", "_thumb_"},
        {"15", 16, "..\\up", "_thumb_"},
        {"8192", 8192, "pics", "pics"},
        {"8193", 8192, "my thumbs", "my thumbs"},
    };
    for (const Case& c : cases) {
        Answer<DialogEnv>(window->form()->action_FileEnv, [&c](DialogEnv* d) {
            // The side and the folder are disabled while the box is unticked. setChecked(true) is
            // used and not click(), because the previous case stored the box as ticked and a click
            // would untick it.
            d->pageEtc->thumbEnable->setChecked(true);
            d->pageEtc->thumbSide->setCurrentText(QString::fromLatin1(c.side));
            d->pageEtc->thumbFolder->setText(QString::fromLatin1(c.folder));
            ClickOk(d);
        });
        EXPECT_EQ(window->prefs().autoThumbMax, c.stored) << c.side;
        EXPECT_EQ(window->prefs().autoThumbFolder, QString::fromLatin1(c.folderStored)) << c.folder;
    }
}

TEST_F(SettingsDialogsTest, PreferencesLeftWithoutOkChangeNothing) {
    App().rotateStep = 45;
    const MainWindowPrefs before = window->prefs();
    for (Leave how : {Leave::Cancel, Leave::Escape, Leave::Close}) {
        Answer<DialogEnv>(window->form()->action_FileEnv, [how](DialogEnv* d) {
            // Entry 3 stands for a step of 15, as the restart test shows, so a leak would be
            // visible against 45. The auto-save box is inverted for the same reason: whatever was
            // stored, the dialog holds the opposite when it is left.
            d->pageUI->rotation->setCurrentIndex(3);
            d->pageEtc->thumbFolder->setText("elsewhere");
            d->pageEtc->autoSave->setChecked(!d->pageEtc->autoSave->isChecked());
            LeaveDialog(d, how);
        });
        EXPECT_EQ(App().rotateStep, 45);
        EXPECT_EQ(window->prefs().autoThumbFolder, before.autoThumbFolder);
        EXPECT_EQ(window->prefs().autoSave, before.autoSave);
    }
}

TEST_F(SettingsDialogsTest, HandChangeReloadsEveryCanvasAndSettingsSurviveARestart) {
    WidgetCanvas* first = NewDocument(64, 64, 72);
    WidgetCanvas* second = NewDocument(64, 64, 72);
    ASSERT_TRUE(first && second);
    App().rightHanded = true;
    Answer<DialogEnv>(window->form()->action_FileEnv, [](DialogEnv* d) {
        d->pageEtc->hand->setCurrentIndex(1);
        d->pageUI->rotation->setCurrentIndex(3);
        d->pageEtc->thumbFolder->setText("kept");
        ClickOk(d);
    });
    EXPECT_FALSE(App().rightHanded);
    EXPECT_EQ(App().rotateStep, 15);

    // Pen settings in the same run: "Tablet PC" sets mode 2 at once; the curve's value returns.
    Answer<DialogEnvBrush>(window->form()->action_FileEnvBrush, [](DialogEnvBrush* d) {
        d->penApi->setCurrentIndex(2);
        d->rightButton->setCurrentIndex(1);
        d->huion->setChecked(true);
        d->gamma->setValue(1.5);
        ClickOk(d);
    });
    EXPECT_EQ(App().tabletMode, 2);
    EXPECT_EQ(window->tabletApiChoice(), 2);
    EXPECT_TRUE(App().rightSpoit);
    EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->pressureGamma, 1.5);
    EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->penDriverFix, 0);

    // The settings file written at exit is read by the next start.
    CloseAll();
    window->saveAll();
    // The settings and the brush manager outlive the window. Without these different values the
    // checks after the restart would pass on what was left in memory, even if nothing had been
    // written or read.
    App().rightHanded = true;
    App().rotateStep = 30;
    App().tabletMode = 0;
    App().rightSpoit = false;
    window->prefs().autoThumbFolder = "lost";
    neet::CMangaManager::Instance().GetBrushManager()->pressureGamma = 1.0;
    // The script goes before the window and comes back after the new one, so the old script is not
    // around while the windows are exchanged. Events are settled in between so that pending work
    // of the old window is done before the next one starts.
    script.reset();
    window.reset();
    Settle();
    window = std::make_unique<MainWindow>();
    script = std::make_unique<ModalScript>();
    EXPECT_FALSE(App().rightHanded);
    EXPECT_EQ(App().rotateStep, 15);
    EXPECT_EQ(App().tabletMode, 2);
    EXPECT_TRUE(App().rightSpoit);
    EXPECT_EQ(window->prefs().autoThumbFolder, "kept");
    EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->pressureGamma, 1.5);
    // Back for the next tests.
    App().rightHanded = true;
    App().rotateStep = 30;
    window->prefs().autoThumbFolder = "_thumb_";
    window->setTabletApiChoice(api);
    neet::CMangaManager::Instance().GetBrushManager()->pressureGamma = 1.0;
    // TearDown puts back values in memory, but the settings file still holds the 15, "kept" and
    // 1.5 of this test. Saving again keeps a later window from starting with them.
    window->saveAll();
}

// Every open document draws its layer thumbnails as the preference now asks, and so does the
// next one made.
TEST_F(SettingsDialogsTest, ThumbnailsOfTheTiledPartReachEveryOpenDocument) {
    WidgetCanvas* first = NewDocument(64, 64, 72);
    WidgetCanvas* second = NewDocument(64, 64, 72);
    ASSERT_TRUE(first && second);
    // The fixture does not save this setting. The loop runs through the opposite value first and
    // the original second, so the test itself ends where it began, whichever value that was.
    const bool before = App().layerThumbMin;
    for (bool on : {!before, before}) {
        Answer<DialogEnv>(window->form()->action_FileEnv, [on](DialogEnv* d) {
            // click() inverts the state the dialog was loaded with, so finding the box equal to
            // the wanted value also proves that the stored setting was loaded correctly.
            d->pageLayer->thumbMin->click();
            EXPECT_EQ(d->pageLayer->thumbMin->isChecked(), on);
            ClickOk(d);
        });
        EXPECT_EQ(App().layerThumbMin, on);
        EXPECT_EQ(first->engine()->display.thumbnailsOfTiles, on);
        EXPECT_EQ(second->engine()->display.thumbnailsOfTiles, on);
        // This document is made after the change and never sees the dialog, so it has to take the
        // value from the settings. It stays open and is one more open document in the second
        // round.
        WidgetCanvas* next = NewDocument(32, 32, 72);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->engine()->display.thumbnailsOfTiles, on);
    }
}

// The stored values are set first and differ from those chosen later: mode 1 against entry 2, and
// a curve of 0.5 against 3.0. A cancelled dialog that wrote anything would therefore be noticed.
TEST_F(SettingsDialogsTest, PenSettingsLoadReturnAndLeaveUnchangedOnCancel) {
    App().SetTabletMode(1);
    App().rightSpoit = true;
    neet::CMangaManager::Instance().GetBrushManager()->pressureGamma = 0.5;
    Answer<DialogEnvBrush>(window->form()->action_FileEnvBrush, [](DialogEnvBrush* d) {
        EXPECT_EQ(d->windowTitle(), "Brush Environment Settings");
        EXPECT_EQ(d->penApi->currentIndex(), 1);
        EXPECT_EQ(d->rightButton->currentIndex(), 1);
        EXPECT_EQ(d->gamma->value(), 0.5);
        d->rightButton->setCurrentIndex(0);
        ClickOk(d);
    });
    EXPECT_FALSE(App().rightSpoit);
    EXPECT_EQ(App().tabletMode, 1);
    for (Leave how : {Leave::Cancel, Leave::Escape, Leave::Close}) {
        Answer<DialogEnvBrush>(window->form()->action_FileEnvBrush, [how](DialogEnvBrush* d) {
            d->penApi->setCurrentIndex(2);
            d->gamma->setValue(3.0);
            LeaveDialog(d, how);
        });
        EXPECT_EQ(App().tabletMode, 1);
        EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->pressureGamma, 0.5);
    }
    // The curve's words switch just past 0.8 and 1.2, not on them.
    EXPECT_EQ(WidgetBrushGamma::labelFor(0.79), "0.79 (Soft)");
    EXPECT_EQ(WidgetBrushGamma::labelFor(0.8), "0.80");
    EXPECT_EQ(WidgetBrushGamma::labelFor(1.2), "1.20");
    EXPECT_EQ(WidgetBrushGamma::labelFor(1.21), "1.21 (Hard)");
}

TEST_F(SettingsDialogsTest, PenInterfaceChoiceAppliesAtOnceAndCancelKeepsIt) {
    window->setTabletApiChoice(-1);
    // Mode 0 is set so that the mode 1 found after OK is a real change and not a leftover.
    App().SetTabletMode(0);
    // Nothing chosen: OK stores -1 and leaves mode 1.
    Answer<DialogTabletAPI>(window->form()->action_FileStylusAPI, [](DialogTabletAPI* d) {
        EXPECT_EQ(d->choice(), -1);
        ClickOk(d);
    });
    EXPECT_EQ(window->tabletApiChoice(), -1);
    EXPECT_EQ(App().tabletMode, 1);
    Answer<DialogTabletAPI>(window->form()->action_FileStylusAPI, [](DialogTabletAPI* d) {
        d->tabletPcButton->click();
        ClickOk(d);
    });
    EXPECT_EQ(window->tabletApiChoice(), 2);
    EXPECT_EQ(App().tabletMode, 2);
    Answer<DialogTabletAPI>(window->form()->action_FileStylusAPI, [](DialogTabletAPI* d) {
        EXPECT_TRUE(d->tabletPcButton->isChecked());
        // Another button is chosen before Escape, so the unchanged choice 2 afterwards shows that
        // a click in this dialog does not apply until OK.
        d->bothButton->click();
        LeaveDialog(d, Leave::Escape);
    });
    EXPECT_EQ(window->tabletApiChoice(), 2);
    EXPECT_EQ(App().tabletMode, 2);
}

// --- About and the last pen samples ----------------------------------------------------------

TEST_F(SettingsDialogsTest, AboutListsTheLinkedLibrariesAndOurVersion) {
    QString title;
    QString text;
    Answer<DialogAbout>(window->form()->action_HelpAbout, [&](DialogAbout* d) {
        title = d->windowTitle();
        text = d->textView()->toPlainText();
        LeaveDialog(d, Leave::Escape);
    });
    EXPECT_EQ(title, "ver 2.16.3");
    int count = 0;
    const TAboutLibrary* libs = aboutLibraries(count);
    // This stops the test on a short list, because libs[0] and libs[1] are read further down
    // without another check.
    ASSERT_GE(count, 5);
    const QString rule(12, QLatin1Char('='));
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(libs[i].name);
        // Each library has to appear twice: once in the list as name and address, and once as the
        // heading of its licence, framed by two lines of twelve "=".
        EXPECT_TRUE(text.contains(name + " - " + QString::fromLatin1(libs[i].address))) << i;
        EXPECT_TRUE(text.contains(rule + "\n" + name + "\n" + rule + "\n")) << i;
    }

    // The licence comes from the package's copyright file; a missing one points to the project.
    QTemporaryDir docs;
    ASSERT_TRUE(QDir(docs.path()).mkpath(QString::fromLatin1(libs[0].package)));
    QFile file(docs.path() + "/" + libs[0].package + "/copyright");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Licence words of the first library.\n");
    // Closing flushes the buffered bytes; aboutText opens the file on its own and might otherwise
    // find it empty.
    file.close();
    const QString own = aboutText(docs.path());
    EXPECT_TRUE(own.contains(rule + "\n" + libs[0].name + "\n" + rule +
                             "\nLicence words of the first library."));
    EXPECT_TRUE(
        own.contains(QString("\n") + libs[1].name + "\n" + rule + "\nSee " + libs[1].address));
}

TEST_F(SettingsDialogsTest, AboutCornerPressesCountApartAndStartOverEachOpening) {
    int debug = 0;
    int bench = 0;
    {
        DialogAbout about(window.get(), QStringLiteral("/nonexistent"));
        about.openDebug = [&] { ++debug; };
        about.openBenchmark = [&] { ++bench; };
        // Presses away from the corner must not count. If they did, they would add to the plain
        // count and could open the debug window ahead of time.
        for (int i = 0; i < 20; ++i)
            QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(200, 200));
        // The loop runs one time less than the presses needed, so both the plain and the Shift
        // count end one short. A count shared by the two would have passed the limit, and the sum
        // below would not be 0.
        for (int i = 0; i + 1 < DialogAbout::kPressesNeeded; ++i) {
            QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseClick(&about, Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
        }
        EXPECT_EQ(debug + bench, 0);
        QTest::mouseClick(&about, Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
        EXPECT_EQ(bench, 1);
        EXPECT_EQ(debug, 0);
    }
    // Presses with Ctrl count for the raster test window, apart from the plain ones.
    int raster = 0;
    {
        DialogAbout about(window.get(), QStringLiteral("/nonexistent"));
        about.openDebug = [&] { ++debug; };
        about.openBenchmark = [&] { ++bench; };
        about.openRasterTests = [&] { ++raster; };
        for (int i = 0; i + 1 < DialogAbout::kPressesNeeded; ++i) {
            QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseClick(&about, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
        }
        // This would be the last press needed, but x = 30 lies outside the corner. The same press
        // at (2, 2) then opens the window, which shows that the count was waiting one short.
        QTest::mouseClick(&about, Qt::LeftButton, Qt::ControlModifier, QPoint(30, 2));
        EXPECT_EQ(raster, 0);
        QTest::mouseClick(&about, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
        EXPECT_EQ(raster, 1);
        EXPECT_EQ(debug, 0);
        EXPECT_EQ(bench, 1);
    }
    // The dialog before this one took one plain press less than needed. If the count were kept
    // between openings, this single press would complete it and open the debug window.
    DialogAbout again(window.get(), QStringLiteral("/nonexistent"));
    again.openDebug = [&] { ++debug; };
    QTest::mouseClick(&again, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(debug, 0);
}

TEST_F(SettingsDialogsTest, LastPenSamplesListFiveLinesEachAndEmptyWithoutSamples) {
    std::vector<neet::TPenEvent> samples(2);
    samples[0].x = 512.25;
    samples[0].y = 300.5;
    // 0.421875 is 27/64 and, like 512.25 and 300.5, is exact in binary, so the expected text does
    // not depend on rounding.
    samples[0].pen.pressure = 0.421875;
    samples[1].x = 1;
    samples[1].y = 2;
    samples[1].pen.pressure = 1;
    // A blank line separates two samples, but none follows the last one. Whole numbers are written
    // without a decimal point.
    EXPECT_EQ(lastStrokeText(samples),
              "[index] 0\n[x] 512.25\n[y] 300.5\n[p] 0.421875\n\n[index] 1\n[x] 1\n[y] 2\n[p] 1\n");
    WidgetCanvas* canvas = NewDocument(64, 64, 72);
    ASSERT_TRUE(canvas);
    Stroke(canvas, QPointF(5, 5), QPointF(30, 30), 4);  // a mouse stroke records no samples
    // The starting text is not empty, so the final check fails if the dialog's body never ran.
    QString text = "unset";
    Answer<DialogLastStroke>(window->form()->action_HelpLastStroke, [&](DialogLastStroke* d) {
        text = d->textView()->toPlainText();
        QTest::keyClicks(d->textView(), "typed");
        ClickOk(d);
    });
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace documents_test
