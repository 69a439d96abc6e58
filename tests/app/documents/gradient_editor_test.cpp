// The gradient editor in the real window: opened from the Colour menu and the gradient tool's
// Custom colours, hidden by the tool's other colours; the tool bar's add, duplicate, remove (with
// its question), export (a failed one reported) and import (damaged files add nothing); rows
// dragged to a new place; the panel's controls writing the current gradient with the restore and
// default enables; anchors dragged on the bar; Help > restore gradients. Through every change the
// current index stays inside the list.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "base/io/atomic_file.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "formats/gradient/gradient_file.h"
#include "image/plain/gradient_edit.h"
#include "tests/app/documents/documents_support.h"
#include "text/messages/save_text.h"
#include "ui/dialogs/default_gradients.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/dialogs/gradient/widget_grad_prop.h"
#include "ui/widgets/grad_list_view.h"

namespace documents_test {
namespace {

using neet::CGradient;

// Drives the editor through the window's real actions, its own widgets and hand-made mouse events,
// then checks the gradient list and current index held by the window. SetUp gives each test the
// same five gradients, Open() fetches the single editor instance, and Order() and Current() boil
// the outcome down to a short string and a number. Answers to dialogs are queued on script before
// the action that raises them, and Settle() lets the window catch up before the results are read.
// References taken into the list hold only while no gradient is added or removed.
class GradientEditorTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The position is kept outside any one editor object, so without this a test that moved
        // the editor would decide where the next one opens it.
        DialogGradEdit::resetStoredPosition();
        // Five plain gradients named 0 .. 4, the third current.
        std::vector<CGradient>& list = window->gradients();
        // The window's own list is changed in place, so the index is set again afterwards to point
        // inside the new contents.
        list.clear();
        // One-character names let Order() show the whole list as a string such as 01234.
        for (int i = 0; i < 5; ++i) list.push_back(CGradient::MakeDefault(std::to_wstring(i)));
        window->setCurrentGradientIndex(2);
    }
    void TearDown() override {
        // The list goes back to the built-ins, so the next window does not start from ours.
        window->gradients().clear();
        defaultGradients(window->gradients());
        // The index is set only after the list is filled again, and before the base TearDown,
        // while the window is still in use.
        window->setCurrentGradientIndex(0);
        DocumentWindowTest::TearDown();
    }
    // Announces the menu by hand first, so whatever the window does before showing it has run when
    // the action triggers. The result can be null, so callers assert on it before use.
    DialogGradEdit* Open() {
        emit window->form()->menu_Color->aboutToShow();
        Trigger(window->form()->action_ColorGradEdit);
        Settle();
        return DialogGradEdit::instance();
    }
    // Picks an entry as a user would. Qt sends activated only for a user's choice, not for
    // setCurrentIndex, so the signal is invoked by name; the int argument selects the overload
    // that carries the index.
    static void Choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
    }
    // Joins the first character of each name, so a gradient added under the name Gradient shows as
    // G. A gradient with an empty name would add nothing and not be seen here.
    std::wstring Order() const {
        std::wstring s;
        for (const CGradient& g : window->gradients()) s += g.name.substr(0, 1);
        return s;
    }
    int Current() const { return window->currentGradientIndex(); }
    // The size is cast to int so the comparison is signed. With an empty list no index can pass
    // both checks.
    void ExpectIndexInside() const {
        EXPECT_GE(Current(), 0);
        EXPECT_LT(Current(), int(window->gradients().size()));
    }
    // Builds the event with the button states Qt uses: a move has no causing button but the left
    // one held, and a release names the left button with none held any more.
    static void Mouse(QWidget* w, QEvent::Type type, QPoint p) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
        // sendEvent delivers at once, without the event queue, so a test can check the effect on
        // its next line.
        QApplication::sendEvent(w, &event);
    }
};

TEST_F(GradientEditorTest, MenuAndCustomColoursOpenTheEditorAndOtherColoursHideIt) {
    MainWindowForm* form = window->form();
    EXPECT_FALSE(DialogGradEdit::visibleState());
    emit form->menu_Color->aboutToShow();
    EXPECT_TRUE(form->action_ColorGradEdit->isEnabled());
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Gradient Edit");
    EXPECT_EQ(editor->mode(), DialogGradEdit::kModeEditor);
    // The entry is disabled while the editor is showing and comes back once it is hidden, as
    // checked below.
    EXPECT_FALSE(form->action_ColorGradEdit->isEnabled());
    const auto& bar = window->optionBars().grad;
    // Opening from the menu also switches to the gradient tool and puts its type combo on entry 3,
    // the one that goes with the editor.
    EXPECT_EQ(bar.type->currentIndex(), 3);
    EXPECT_TRUE(window->toolActionGradient->isChecked());
    EXPECT_TRUE(editor->properties()->shapeCombo->isEnabled());
    EXPECT_FALSE(editor->properties()->buttonBox->isVisible());

    Choose(bar.type, 0);
    Settle();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(form->action_ColorGradEdit->isEnabled());
    Choose(bar.type, 3);
    Settle();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(DialogGradEdit::instance(), editor);  // one editor, kept
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(GradientEditorTest, TheEditorIsCentredFirstAndReopensWhereItWasLeft) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    const QPoint centre = window->geometry().center();
    // Centres are whole pixels, so an odd size can shift each axis by one; the limit of 2 allows
    // for both axes together.
    EXPECT_LE((editor->geometry().center() - centre).manhattanLength(), 2);
    editor->move(editor->pos() + QPoint(37, 21));
    // Read back rather than computed, so the later check compares with where the window really
    // ended up.
    const QPoint moved = editor->pos();
    editor->hide();
    Settle();
    Open();
    EXPECT_EQ(editor->pos(), moved);
    // One reset of the dialog memory and the editor is centred again, as on a fresh start.
    editor->hide();
    Settle();
    DialogMemory().Reset();
    // The editor object outlives being hidden, so the pointer from the first opening is still the
    // one to check.
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Color, window->form()->action_ColorGradEdit));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_LE((editor->geometry().center() - centre).manhattanLength(), 2);
}

TEST_F(GradientEditorTest, ToolBarCommandsKeepTheIndexInsideTheList) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    // The new gradient goes in at the current index, 2, and pushes the old one down. The index
    // stays 2 and so now means the new gradient.
    editor->addAction()->trigger();
    EXPECT_EQ(Order(), L"01G234");
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(window->gradients()[2].name, L"Gradient");
    EXPECT_EQ(editor->properties()->nameEdit->text(), "Gradient");
    // The copy lands next to its source, and both read as G in Order(); the index again stays at
    // 2.
    editor->duplicateAction()->trigger();
    EXPECT_EQ(Order(), L"01GG234");
    EXPECT_EQ(Current(), 2);

    // Remove asks; Cancel keeps everything.
    script->button(QMessageBox::Cancel);
    editor->removeAction()->trigger();
    Settle();
    EXPECT_EQ(Order(), L"01GG234");
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], "Do you really want to delete this?\n\nGradient");
    script->button(QMessageBox::Ok);
    editor->removeAction()->trigger();
    Settle();
    EXPECT_EQ(Order(), L"01G234");
    // Removing index 2 makes the gradient before it current, not the one that moves up into its
    // place.
    EXPECT_EQ(Current(), 1);
    // Removing down to one gradient: the last one stays, and no question comes.
    for (int i = 0; i < 5; ++i) script->button(QMessageBox::Ok);
    for (int i = 0; i < 6; ++i) editor->removeAction()->trigger();
    Settle();
    EXPECT_EQ(window->gradients().size(), 1u);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(script->remaining(), 0);
    // One cancelled question, one confirmed, then five on the way down: 1 + 1 + 5 = 7.
    EXPECT_EQ(script->texts.size(), 7);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(GradientEditorTest, ExportWritesTheGradientAndAFailedOneIsReported) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    const QString path = TempPath("two.mdg");
    // Queues the path that the file dialog will return.
    script->file(path);
    editor->exportAction()->trigger();
    Settle();
    std::vector<CGradient> read;
    // Reading the file back with the importer checks the content, not just that a file exists. The
    // assert also guards read[0] below.
    ASSERT_EQ(neet::ImportGradientMDG(path.toStdWString(), read, 0),
              neet::EGradientFileResult::kOk);
    // The current gradient, at index 2, is the one exported.
    EXPECT_EQ(read[0].name, L"2");

    const QString failing = TempPath("failing.mdg");
    script->file(failing);
    // Answers the message that reports the failure.
    script->button(QMessageBox::Ok);
    neet::ArmAtomicWriteFailure(true);
    editor->exportAction()->trigger();
    // Disarmed right after the trigger and before any ASSERT, since a failing ASSERT leaves the
    // test at once and would keep later writes failing.
    neet::ArmAtomicWriteFailure(false);
    Settle();
    // A failed export leaves no partial file under the chosen name.
    EXPECT_FALSE(QFile::exists(failing));
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].contains("failing.mdg"));
    // In the interface language, from the save texts.
    EXPECT_TRUE(script->texts[0].startsWith(uiTextSave(kSaveTextFailedToSave)));
    EXPECT_FALSE(script->texts[0].startsWith("Could not write"));
    EXPECT_EQ(Order(), L"01234");
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(GradientEditorTest, ImportAddsReadableFilesAndNothingForDamagedOnes) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    const QString good = TempPath("x.mdg");
    ASSERT_TRUE(neet::ExportGradientMDG(good.toStdWString(), CGradient::MakeDefault(L"x")));
    script->file(good);
    editor->importAction()->trigger();
    Settle();
    // Like the add command, import inserts at the current index and leaves that index on the new
    // gradient.
    EXPECT_EQ(Order(), L"01x234");
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(editor->properties()->nameEdit->text(), "x");

    const QString bad = TempPath("bad.mdg");
    {
        // The inner block closes the file when f goes out of scope, so the bytes are on disk
        // before the import reads them.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This is well-formed XML whose only control has nothing but a position, so it has to be
        // turned down for its content rather than by the XML parser.
        f.write("<Root><Gradient><Controls><Control pos=\"0.5\"/></Controls></Gradient></Root>");
    }
    script->file(bad);
    editor->importAction()->trigger();
    Settle();
    EXPECT_EQ(Order(), L"01x234");
    ExpectIndexInside();
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(GradientEditorTest, RowsDraggedOnTheListMoveAndShortDragsAreClicks) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    WidgetGradList* list = editor->gradientList();
    const int r = list->listView().rowHeight();
    // The mouse points below are worked out from row numbers, so all five rows must fit in the
    // widget without scrolling.
    ASSERT_GE(list->height(), 5 * r);
    list->scroller()->setValue(0);
    // A move of less than a third of a row: a click on row 1.
    Mouse(list, QEvent::MouseButtonPress, QPoint(10, r + r / 2));
    Mouse(list, QEvent::MouseMove, QPoint(10, r + r / 2 + r / 3 - 1));
    Mouse(list, QEvent::MouseButtonRelease, QPoint(10, r + r / 2 + r / 3 - 1));
    EXPECT_EQ(Order(), L"01234");
    EXPECT_EQ(Current(), 1);
    // Row 1 onto row 4: before the gradient that was there.
    Mouse(list, QEvent::MouseButtonPress, QPoint(10, r + r / 2));
    Mouse(list, QEvent::MouseMove, QPoint(10, 4 * r + r / 2));
    Mouse(list, QEvent::MouseButtonRelease, QPoint(10, 4 * r + r / 2));
    // Taking 1 out of 01234 leaves 0234, and putting it before 4 gives 02314. The moved gradient
    // stays current, now at index 3 because the rows after its old place closed up.
    EXPECT_EQ(Order(), L"02314");
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(editor->properties()->nameEdit->text(), "1");
    // A press below the last row changes nothing.
    Mouse(list, QEvent::MouseButtonPress, QPoint(10, 5 * r + 3));
    Mouse(list, QEvent::MouseButtonRelease, QPoint(10, 5 * r + 3));
    EXPECT_EQ(Current(), 3);
    // A double click makes the row current and hides the editor.
    Mouse(list, QEvent::MouseButtonPress, QPoint(10, r / 2));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPoint(10, r / 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(list, &dbl);
    // The release still arrives after the double click, and handling it must not change the row
    // just chosen.
    Mouse(list, QEvent::MouseButtonRelease, QPoint(10, r / 2));
    Settle();
    EXPECT_EQ(Current(), 0);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(GradientEditorTest, PanelControlsWriteTheCurrentGradient) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    editor->addAction()->trigger();  // black to white, not stored
    WidgetGradProp* p = editor->properties();
    p->setSelectedAnchor(0);
    // The anchor is selected from code here, so the controls are refreshed explicitly before their
    // enables are read.
    p->updateControls();
    // Stays valid for the whole test, because from here on only the stops inside this gradient
    // come and go.
    CGradient& g = window->gradients()[size_t(Current())];
    EXPECT_FALSE(p->removeButton->isEnabled());  // the first stop stays
    EXPECT_TRUE(p->addButton->isEnabled());
    p->addButton->click();
    ASSERT_EQ(g.stops.size(), 3u);
    // The new stop sits halfway to the next one, between 0 and 1. Each channel is halfway between
    // 0 and 255, 127.5, cut to 127 or 0x7F.
    EXPECT_EQ(g.stops[1].position, 0.5);
    EXPECT_EQ(g.stops[1].colour, 0xFF7F7F7Fu);
    EXPECT_EQ(g.stops[1].alpha, 1.0);
    EXPECT_EQ(p->selectedAnchor(), 0);
    // The last stop: no add, no remove, no curve.
    p->setSelectedAnchor(2);
    p->updateControls();
    // Add places a stop between the selected one and the next, and the last stop has no next.
    EXPECT_FALSE(p->addButton->isEnabled());
    EXPECT_FALSE(p->removeButton->isEnabled());
    EXPECT_FALSE(p->interpCombo->isEnabled());
    EXPECT_TRUE(p->applyForeButton->isEnabled());
    // The middle stop can go.
    p->setSelectedAnchor(1);
    p->updateControls();
    EXPECT_TRUE(p->removeButton->isEnabled());
    EXPECT_EQ(p->positionLabel->text(), "Position: 50 %");
    p->removeButton->click();
    EXPECT_EQ(g.stops.size(), 2u);

    // Gradient-level controls.
    Choose(p->shapeCombo, 2);
    EXPECT_EQ(g.type, 2);
    Choose(p->spreadCombo, 1);
    EXPECT_EQ(g.spread, 1);
    // Shape and spread store the combo index itself, but repeat is stored one higher: entry 3
    // becomes 4.
    Choose(p->repeatCombo, 3);
    EXPECT_EQ(g.repeat, 4);
    p->setSelectedAnchor(0);
    p->updateControls();
    Choose(p->interpCombo, 4);
    EXPECT_EQ(g.stops[0].interpolation, 4);
    // Copies the selected stop's curve to the other stops, so stop 1 takes the 4 just set on stop
    // 0.
    p->interpAllButton->click();
    EXPECT_EQ(g.stops[1].interpolation, 4);
    // Opacity while dragged: 37 stores 0.37.
    emit p->opacitySlider->sliderMoved(37);
    EXPECT_EQ(g.stops[0].alpha, 0.37);
    EXPECT_EQ(p->opacityLabel->text(), "37 %");
    emit p->hueSlider->sliderMoved(120);
    EXPECT_EQ(g.hue, 120);
    EXPECT_EQ(p->hueLabel->text(), "120");
    p->foreRadio->click();
    EXPECT_EQ(g.stops[0].colourType, neet::TGradientStop::kForeground);
    // A stop that follows the foreground colour does not use one of its own, so applying a colour
    // to it is switched off until it goes back to its own colour.
    EXPECT_FALSE(p->applyForeButton->isEnabled());
    p->colorRadio->click();
    EXPECT_EQ(g.stops[0].colourType, neet::TGradientStop::kOwnColour);
    neet::CMangaManager::Instance().GetBrushManager()->SetForeColor(0xFF123456u);
    // The colour is taken from the brush manager at the click, which is why it is set just before.
    p->applyForeButton->click();
    EXPECT_EQ(g.stops[0].colour, 0xFF123456u);
    // Saved first because inverting swaps the stops: the 0.37 of stop 0 must turn up on stop 1.
    const double first = g.stops[0].alpha;
    p->invertButton->click();
    EXPECT_EQ(g.stops[1].alpha, first);
    // Not stored: Restore stays off; Set as Default is on while it differs.
    EXPECT_FALSE(p->revertButton->isEnabled());
    EXPECT_TRUE(p->defaultButton->isEnabled());
    p->defaultButton->click();
    // The click stores the gradient as it is now, so nothing differs any more and the button goes
    // off.
    EXPECT_FALSE(p->defaultButton->isEnabled());
    ExpectIndexInside();
}

TEST_F(GradientEditorTest, RestoreAndSetAsDefaultFollowTheirEnables) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    WidgetGradProp* p = editor->properties();
    CGradient& g = window->gradients()[2];
    // Restore needs a stored version to go back to. The gradients from SetUp have one, unlike a
    // gradient made by the add command.
    ASSERT_TRUE(g.GetStoredFlag());
    EXPECT_FALSE(p->revertButton->isEnabled());
    EXPECT_FALSE(p->defaultButton->isEnabled());
    // Typing goes straight into the gradient with no confirming step. The name then differs from
    // the stored one, which turns both buttons on.
    QTest::keyClicks(p->nameEdit, "X");
    EXPECT_EQ(g.name, L"2X");
    EXPECT_TRUE(p->revertButton->isEnabled());
    EXPECT_TRUE(p->defaultButton->isEnabled());
    p->revertButton->click();
    EXPECT_EQ(g.name, L"2");
    EXPECT_EQ(p->nameEdit->text(), "2");
    EXPECT_FALSE(p->revertButton->isEnabled());
    QTest::keyClicks(p->nameEdit, "Y");
    p->defaultButton->click();
    // Set as Default works the other way round from Restore: the current name 2Y is written over
    // the stored one, so the two match and both buttons go off.
    EXPECT_EQ(g.savedName, L"2Y");
    EXPECT_FALSE(p->revertButton->isEnabled());
    EXPECT_FALSE(p->defaultButton->isEnabled());
}

TEST_F(GradientEditorTest, AnchorsDraggedOnTheBarStayBetweenTheirNeighbours) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    CGradient& g = window->gradients()[2];
    // Inserted directly into the gradient, so the bar has three anchors and the middle one is
    // index 1.
    neet::InsertGradientStopAfter(g, 0, 0xFF000000u, 0xFFFFFFFFu);  // a stop at 0.5
    WidgetGradEdit* bar = editor->properties()->anchorEditor();
    GradEditBar& model = bar->bar();
    const int y = bar->height() / 2;
    // Asking the model for the pixel keeps the test independent of the widget's width.
    const int x = model.anchorX(0.5);
    Mouse(bar, QEvent::MouseButtonPress, QPoint(x, y));
    EXPECT_EQ(model.selectedAnchor(), 1);
    // The strip starts after the margin, so with a strip of 200 pixels this is the margin plus 50,
    // position 0.25. Whole pixels cannot always hit that exactly, hence the tolerance of 0.01.
    const int quarter = GradEditBar::kMargin + model.stripWidth() / 4;
    Mouse(bar, QEvent::MouseMove, QPoint(quarter, y));
    EXPECT_NEAR(g.stops[1].position, 0.25, 0.01);
    // A refused move leaves the stop where it last was, near 0.25, rather than pushing it up
    // against its neighbour.
    Mouse(bar, QEvent::MouseMove, QPoint(0, y));  // onto the first stop: refused
    EXPECT_NEAR(g.stops[1].position, 0.25, 0.01);
    Mouse(bar, QEvent::MouseButtonRelease, QPoint(0, y));
    // The first anchor stays at 0.
    Mouse(bar, QEvent::MouseButtonPress, QPoint(model.anchorX(0.0), y));
    Mouse(bar, QEvent::MouseMove, QPoint(x, y));
    Mouse(bar, QEvent::MouseButtonRelease, QPoint(x, y));
    EXPECT_EQ(g.stops[0].position, 0.0);
    EXPECT_EQ(model.selectedAnchor(), 0);
}

TEST_F(GradientEditorTest, HelpRestoreGradientsAsksThenPutsTheBuiltInsBack) {
    MainWindowForm* form = window->form();
    script->button(QMessageBox::Cancel);
    ASSERT_TRUE(ClickMenuEntry(form->menu_Help, form->action_HelpRestoreGrads));
    EXPECT_EQ(Order(), L"01234");
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], "Are you sure you want to initialize the gradients?");
    // With the editor closed and the index past the built-ins' end, it comes back inside.
    for (int i = 0; i < 150; ++i) window->gradients().push_back(CGradient::MakeDefault(L"z"));
    window->setCurrentGradientIndex(140);
    script->button(QMessageBox::Ok);
    ASSERT_TRUE(ClickMenuEntry(form->menu_Help, form->action_HelpRestoreGrads));
    // An assert, because the fixed indexes 0 and 108 are read next.
    ASSERT_EQ(window->gradients().size(), size_t(kBuiltinGradientCount));
    EXPECT_EQ(window->gradients()[0].name, L"Fore Color -> BG Color");
    EXPECT_EQ(window->gradients()[108].name, L"Spectrum 2");
    ExpectIndexInside();
    // With the editor open, the first gradient becomes current.
    window->setCurrentGradientIndex(50);
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    script->button(QMessageBox::Ok);
    ASSERT_TRUE(ClickMenuEntry(form->menu_Help, form->action_HelpRestoreGrads));
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(editor->properties()->nameEdit->text(), "Fore Color -> BG Color");
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(GradientEditorTest, ImportedSettingsReplaceTheListTheOpenEditorShows) {
    DialogGradEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    // The last of five, which cannot exist in the two-gradient list about to be imported; it must
    // come down to 1, the new last index.
    window->setCurrentGradientIndex(4);
    // The trailing slash matters, because the file name is appended to the folder as plain text.
    const QString backup = TempPath("settings/");
    ASSERT_TRUE(QDir().mkpath(backup));
    std::vector<CGradient> stored = {CGradient::MakeDefault(L"a"), CGradient::MakeDefault(L"b")};
    ASSERT_TRUE(neet::WriteGradientList((backup + "grad.xml").toStdWString(), stored));
    // The import replaces the data folder's list file: it is put back as it was afterwards, so
    // that later windows start from the same list.
    const QString listFile = AppState::instance()->dataFolder() + "grad.xml";
    // Tells a missing file from an empty one, which the bytes read next might not.
    const bool hadList = QFile::exists(listFile);
    const std::string previous = ReadBytes(listFile);
    // The destination comes first and the source second: the list in backup is copied over the one
    // in the data folder.
    window->copySettingsFolder(AppState::instance()->dataFolder(), backup, true);
    Settle();
    // These are EXPECTs and not ASSERTs, so a failure here still lets the code below put the list
    // file back.
    EXPECT_EQ(Order(), L"ab");
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(editor->properties()->nameEdit->text(), "b");
    // Removed in either case, so that if there was no list file before, none is left behind.
    QFile::remove(listFile);
    if (hadList) {
        QFile f(listFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written with an explicit length, so the bytes go back unchanged even if they include
        // zeros.
        f.write(previous.data(), qint64(previous.size()));
    }
}

}  // namespace
}  // namespace documents_test
