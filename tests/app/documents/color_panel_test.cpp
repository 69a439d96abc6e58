// The colour panel and the Colour menu's colour commands through the real main window: picks on
// the plane, the R, G, B fields, the colour code against the clipboard, the swatches, swap,
// reset, the picker's layout, and picks made on the canvas showing in the panel.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/form/main_window_form.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "image/plain/pixel_access.h"
#include "tests/app/documents/documents_support.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_palette.h"
#include "ui/widgets/clickable_label.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/widget_color_picker.h"
#include "ui/widgets/widget_palette_grid.h"

namespace documents_test {
namespace {

// Acts on one colour control at a time and checks that the others agree. The foreground,
// background and transparent flag live in the process-wide brush manager; the picker, channel
// fields, code label and swatches show and change them. SetFore() writes to the manager and then
// refreshes the panel, while input sent to a widget has to reach the manager and the other
// controls on its own. Marker positions are checked against a separate ColorPicker given the same
// mode, size and colour.
class ColorPanelTest : public DocumentWindowTest {
protected:
    // updateInfo() comes last so that the panel starts out showing the colours just set, not those
    // it was built with.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Colours are process-wide: an earlier test may have left others.
        Tools().ResetColors();
        Tools().SetBackColor(0xFFFFFFFFu);
        Panel()->updateInfo();
    }

    void TearDown() override {
        // The next tests of the program paint in the colours they start with.
        Tools().ResetColors();
        Tools().SetBackColor(0xFFFFFFFFu);
        DocumentWindowTest::TearDown();
    }

    neet::CBrushManager& Tools() { return *neet::CMangaManager::Instance().GetBrushManager(); }
    WidgetColor* Panel() { return window->colorPanel(); }
    WidgetColorPicker* Picker() { return Panel()->picker(); }
    WidgetRGBCode* Code() { return Panel()->info()->code(); }

    // Sets the starting colour in the manager, not through a control, so the refresh is asked for
    // here; without it the fields and markers could still show the previous colour.
    void SetFore(uint32_t colour) {
        Tools().SetForeColor(colour);
        Panel()->updateInfo();
    }

    // Mouse events straight to the picker at exact positions, the button held while moving
    // (QTest's moves carry no button and go through the cursor).
    void SendToPicker(QEvent::Type type, QPoint at) {
        // Qt names no button as the cause of a move but lists the left one as held, and on a
        // release it lists the buttons still down, which are none by then.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(Picker(), &event);
    }

    // A click on the code label; the menu that opens is looked at, then `choose` runs on it.
    void OpenCodeMenu(const std::function<void(QMenu*)>& choose) {
        bool seen = false;
        // Queued before the click, so that it can fire while the menu is open even if the click
        // does not return until the menu closes. If no popup is up, seen stays false and the check
        // at the end fails.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            seen = true;
            choose(menu);
            // Triggering an action from code does not close a menu, so it is closed here.
            menu->close();
        });
        QTest::mouseClick(Code()->codeLabel(), Qt::LeftButton);
        Settle();
        EXPECT_TRUE(seen);
    }
};

TEST_F(ColorPanelTest, PlaneDragPicksThePixelUnderTheMarkerAndAStrokePaintsIt) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    QAction* const layouts[] = {window->form()->action_ColorBar, window->form()->action_ColorWheel};
    int row = 40;
    for (QAction* layout : layouts) {
        Trigger(layout);
        Settle();
        const ColorPicker& model = Picker()->model();
        const neet::TRect plane = model.planeRect();
        ASSERT_GT(plane.w, 20);
        ASSERT_GT(plane.h, 20) << layout->objectName().toStdString();
        // The drag starts near the lower left corner and ends two thirds across and one third
        // down; a plane of 90 by 60 gives an end point 60 right of and 20 below its origin. The
        // end, not the press, decides the colour.
        const QPoint press(plane.x + 2, plane.y + plane.h - 3);
        const QPoint to(plane.x + plane.w * 2 / 3, plane.y + plane.h / 3);
        // Taken anew for each layout, because the stroke at the end of a pass adds a step of its
        // own.
        const std::vector<int> steps = HistorySteps(canvas);
        const QSize sizeBefore = Picker()->size();
        SendToPicker(QEvent::MouseButtonPress, press);
        SendToPicker(QEvent::MouseMove, to);
        SendToPicker(QEvent::MouseButtonRelease, to);
        Settle();
        // The plane image has its own origin, hence the subtraction. Alpha is forced to 0xFF
        // because the foreground is expected to be opaque whatever the image stores there.
        const uint32_t expected =
            neet::GetPixel(model.plane(), to.x() - plane.x, to.y() - plane.y) | 0xFF000000u;
        EXPECT_EQ(Picker()->size(), sizeBefore);
        EXPECT_EQ(Tools().GetForeColor(), expected) << layout->objectName().toStdString();
        EXPECT_FALSE(Tools().IsTransparent());
        EXPECT_EQ(Code()->edit(0)->text().toInt(), int((expected >> 16) & 0xFF));
        EXPECT_EQ(Code()->edit(1)->text().toInt(), int((expected >> 8) & 0xFF));
        EXPECT_EQ(Code()->edit(2)->text().toInt(), int(expected & 0xFF));
        EXPECT_EQ(Code()->codeLabel()->text(), "#" + colorCodeText(expected));
        EXPECT_EQ(HistorySteps(canvas), steps) << "colours are not document state";

        const TDocumentCopy before = CopyDocument(canvas);
        Stroke(canvas, QPointF(30, row), QPointF(170, row), 14);
        ASSERT_TRUE(Drain(canvas));
        // Pixel 100 is the middle of the stroke from 30 to 170, away from its ends, so the exact
        // colour is expected there.
        EXPECT_EQ(PaintedAt(before, CopyDocument(canvas), 100, row), expected)
            << layout->objectName().toStdString();
        row += 50;
    }
}

// The cases build on each other and must keep their order: red 300 gives 0xFFFF2030, red 0 then
// gives 0xFF002030, green 9999 gives 0xFF00FF30 and blue 7 ends at 0xFF00FF07. The last case
// empties the field, which leaves both the colour and the empty text alone.
TEST_F(ColorPanelTest, TypedChannelsAreClampedAndWrittenBack) {
    SetFore(0xFF102030u);
    const struct {
        int channel;
        const char* typed;
        uint32_t colour;
        const char* shown;
    } cases[] = {
        {0, "300", 0xFFFF2030u, "255"},  {0, "255", 0xFFFF2030u, "255"},
        {0, "256", 0xFFFF2030u, "255"},  {0, "0", 0xFF002030u, "0"},
        {1, "9999", 0xFF00FF30u, "255"}, {2, "7", 0xFF00FF07u, "7"},
        {2, "", 0xFF00FF07u, ""},  // not a number: the colour stays
    };
    for (const auto& c : cases) {
        QLineEdit* edit = Code()->edit(c.channel);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Neither Return nor a change of focus follows, so the value has to be applied and clamped
        // while it is typed.
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(Tools().GetForeColor(), c.colour) << c.typed;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // The markers follow the typed colour.
    ColorPicker probe;
    // The marker values are positions in the picker, so they can be compared only when mode, size
    // and scale match.
    probe.setMode(Picker()->model().mode());
    probe.resize(Picker()->width(), Picker()->height(), neet::GetUIScale());
    probe.setValue(0xFF00FF07u);
    EXPECT_EQ(Picker()->model().svX(), probe.svX());
    EXPECT_EQ(Picker()->model().svY(), probe.svY());
    EXPECT_EQ(Picker()->model().hueY(), probe.hueY());
}

TEST_F(ColorPanelTest, CodeMenuCopiesAndPastesColourCodes) {
    SetFore(0xFF3399FFu);
    OpenCodeMenu([&](QMenu*) {
        EXPECT_EQ(Code()->copyAction()->text(), "Copy (3399FF)");
        EXPECT_EQ(Code()->copyHashAction()->text(), "Copy (#3399FF)");
        Code()->copyAction()->trigger();
    });
    EXPECT_EQ(QApplication::clipboard()->text(), "3399FF");
    OpenCodeMenu([&](QMenu*) { Code()->copyHashAction()->trigger(); });
    EXPECT_EQ(QApplication::clipboard()->text(), "#3399FF");

    // Six hex digits are taken as they are; with seven characters the leading # or x is dropped
    // and the menu shows # in its place. Letter case survives in the menu text but makes no
    // difference to the colour: 00aBcD gives 0xFF00ABCD.
    const struct {
        const char* clip;
        bool offered;
        const char* pasteText;
        uint32_t colour;
    } cases[] = {
        {"#3399fF", true, "Paste (#3399fF)", 0xFF3399FFu},
        {"x3399fF", true, "Paste (#3399fF)", 0xFF3399FFu},
        {"00aBcD", true, "Paste (#00aBcD)", 0xFF00ABCDu},
        {"#FFFFFF", true, "Paste (#FFFFFF)", 0xFFFFFFFFu},
        {"3399f", false, "Paste", 0},
        {"#3399fF0", false, "Paste", 0},
        {"#3399f", false, "Paste", 0},   // six characters, one of them not a digit
        {"#3399gF", false, "Paste", 0},  // seven, with a non-hex digit
        {"", false, "Paste", 0},
    };
    for (const auto& c : cases) {
        SetFore(0xFF010203u);
        QApplication::clipboard()->setText(QString::fromLatin1(c.clip));
        OpenCodeMenu([&](QMenu* menu) {
            // The entry stays in the menu when the clipboard holds no colour code; it is only
            // disabled and shown without a code.
            EXPECT_TRUE(menu->actions().contains(Code()->pasteAction()));
            EXPECT_EQ(Code()->pasteAction()->isEnabled(), c.offered) << c.clip;
            EXPECT_EQ(Code()->pasteAction()->text(), QString::fromLatin1(c.pasteText)) << c.clip;
            if (c.offered) Code()->pasteAction()->trigger();
        });
        EXPECT_EQ(Tools().GetForeColor(), c.offered ? c.colour : 0xFF010203u) << c.clip;
        EXPECT_EQ(Code()->codeLabel()->text(), "#" + colorCodeText(Tools().GetForeColor()));
    }
}

TEST_F(ColorPanelTest, SwatchClickSwapsOrOnlyReactivatesWhileTransparent) {
    SetFore(0xFF112233u);
    Tools().SetBackColor(0xFFAABBCCu);
    QWidget* swatches = Panel()->info()->swatches();
    QWidget* transparent = Panel()->info()->transparentButton();

    QTest::mouseClick(swatches, Qt::LeftButton);
    EXPECT_EQ(Tools().GetForeColor(), 0xFFAABBCCu);
    EXPECT_EQ(Tools().GetBackColor(), 0xFF112233u);
    EXPECT_EQ(Code()->codeLabel()->text(), "#AABBCC");

    QTest::mouseClick(transparent, Qt::LeftButton);
    EXPECT_TRUE(Tools().IsTransparent());
    // The flag makes the draw colour 0 while the foreground keeps its value, which is what lets
    // the later click bring AABBCC back.
    EXPECT_EQ(Tools().GetDrawColor(), 0u);
    // Colour > Swap is refused while the transparent colour is on.
    window->onColorMenu();
    EXPECT_TRUE(window->form()->action_ColorTrans->isChecked());
    EXPECT_FALSE(window->form()->action_ColorSwap->isEnabled());
    // Calls the slot past the disabled action, so the refusal has to be in the handler itself as
    // well.
    window->onColorSwap();
    EXPECT_EQ(Tools().GetForeColor(), 0xFFAABBCCu);

    QTest::mouseClick(swatches, Qt::LeftButton);
    EXPECT_FALSE(Tools().IsTransparent());
    EXPECT_EQ(Tools().GetForeColor(), 0xFFAABBCCu) << "reactivating swaps nothing";
    QTest::mouseClick(swatches, Qt::LeftButton);
    EXPECT_EQ(Tools().GetForeColor(), 0xFF112233u);
    EXPECT_EQ(Tools().GetBackColor(), 0xFFAABBCCu);
}

TEST_F(ColorPanelTest, ColourMenuSwapsResetsAndSwitchesTheLayout) {
    MainWindowForm* form = window->form();
    SetFore(0xFF00FF00u);
    Tools().SetBackColor(0xFF0000FFu);
    ASSERT_TRUE(ClickMenuEntry(form->menu_Color, form->action_ColorSwap));
    EXPECT_EQ(Tools().GetForeColor(), 0xFF0000FFu);
    EXPECT_EQ(Tools().GetBackColor(), 0xFF00FF00u);
    EXPECT_EQ(Code()->codeLabel()->text(), "#0000FF");
    EXPECT_EQ(Picker()->model().color(), 0xFF0000FFu);

    // Reset: black foreground, the transparent colour off, the background kept.
    Tools().transparent = 1;
    ASSERT_TRUE(ClickMenuEntry(form->menu_Color, form->action_ColorInitialize));
    EXPECT_EQ(Tools().GetForeColor(), 0xFF000000u);
    EXPECT_FALSE(Tools().IsTransparent());
    EXPECT_EQ(Tools().GetBackColor(), 0xFF00FF00u);
    EXPECT_EQ(Code()->edit(2)->text(), "0");

    // The transparent entry sets and clears the flag.
    ASSERT_TRUE(ClickMenuEntry(form->menu_Color, form->action_ColorTrans));
    EXPECT_TRUE(Tools().IsTransparent());
    ASSERT_TRUE(ClickMenuEntry(form->menu_Color, form->action_ColorTrans));
    EXPECT_FALSE(Tools().IsTransparent());

    // A layout switch keeps the colour and the markers on it.
    SetFore(0xFF3366CCu);
    const struct {
        QAction* action;
        int mode;
    } layouts[] = {
        {form->action_ColorBar, 0}, {form->action_ColorWheel, 1}, {form->action_ColorBar, 0}};
    for (const auto& l : layouts) {
        ASSERT_TRUE(ClickMenuEntry(form->menu_Color, l.action)) << l.mode;
        EXPECT_EQ(Panel()->mode(), l.mode);
        EXPECT_EQ(window->prefs().colorType, l.mode);
        window->onColorMenu();
        EXPECT_EQ(form->action_ColorBar->isChecked(), l.mode == 0);
        EXPECT_EQ(form->action_ColorWheel->isChecked(), l.mode == 1);
        ColorPicker probe;
        probe.setMode(l.mode);
        probe.resize(Picker()->width(), Picker()->height(), neet::GetUIScale());
        probe.setValue(0xFF3366CCu);
        // The colour was set once before the loop, so the markers must be worked out anew for each
        // layout, not carried over from the last one.
        EXPECT_EQ(Picker()->model().svX(), probe.svX()) << l.mode;
        EXPECT_EQ(Picker()->model().svY(), probe.svY()) << l.mode;
        EXPECT_EQ(Tools().GetForeColor(), 0xFF3366CCu);
    }
}

TEST_F(ColorPanelTest, EyedropperPickMovesTheMarkers) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    const uint32_t paints[] = {0xFF20A060u, 0xFFC04010u};
    SetFore(paints[0]);
    Stroke(canvas, QPointF(30, 40), QPointF(170, 40), 14);
    SetFore(paints[1]);
    Stroke(canvas, QPointF(30, 100), QPointF(170, 100), 14);
    ASSERT_TRUE(Drain(canvas));
    // A palette group holding both colours: the picked one's swatch becomes current.
    WidgetPalette* palette = window->palettePanel();
    // The order is the reverse of paints, so the strokes at rows 40 and 100 expect swatches 1 and
    // 0; an index that never moved would fail one case.
    palette->groups()[11] = {{paints[1], L"rust"}, {paints[0], L"leaf"}};
    palette->selectGroup(11);
    const struct {
        bool alt;  // held over the brush, else the eyedropper tool
        int y;
        uint32_t colour;
        int swatch;
    } cases[] = {{true, 40, paints[0], 1}, {false, 100, paints[1], 0}};
    for (const auto& c : cases) {
        // Back to black before each pick, so that a pick that does nothing cannot pass on the
        // colour left by SetFore() or by the case before.
        Trigger(window->form()->action_ColorInitialize);
        ASSERT_EQ(Tools().GetForeColor(), 0xFF000000u);
        const int svX = Picker()->model().svX();
        const int svY = Picker()->model().svY();
        if (c.alt) {
            window->setBrushTool();
            // Alt stays down for the whole stroke and is released only after Drain(), so the
            // canvas handles the stroke with the key held. Without the release the key could still
            // count as held in the next case.
            QTest::keyPress(window.get(), Qt::Key_Alt, Qt::AltModifier);
        } else {
            window->setTool(neet::kToolIndexEyedropper);
        }
        // Moves just one pixel, at the middle of the line painted from 30 to 170, so both points
        // lie on the wanted colour.
        Stroke(canvas, QPointF(100, c.y), QPointF(101, c.y), 1);
        ASSERT_TRUE(Drain(canvas));
        if (c.alt) QTest::keyRelease(window.get(), Qt::Key_Alt, Qt::NoModifier);
        Settle();
        EXPECT_EQ(Tools().GetForeColor(), c.colour) << c.alt;
        EXPECT_EQ(Code()->codeLabel()->text(), "#" + colorCodeText(c.colour));
        EXPECT_EQ(Code()->edit(1)->text().toInt(), int((c.colour >> 8) & 0xFF));
        ColorPicker probe;
        probe.setMode(Picker()->model().mode());
        probe.resize(Picker()->width(), Picker()->height(), neet::GetUIScale());
        probe.setValue(c.colour);
        EXPECT_EQ(Picker()->model().svX(), probe.svX()) << c.alt;
        EXPECT_EQ(Picker()->model().svY(), probe.svY()) << c.alt;
        EXPECT_EQ(Picker()->model().hueY(), probe.hueY()) << c.alt;
        // Matching the probe would prove little if black had the same marker position, so at least
        // one coordinate must have changed.
        EXPECT_TRUE(Picker()->model().svX() != svX || Picker()->model().svY() != svY);
        EXPECT_EQ(palette->list()->grid().currentIndex(), c.swatch) << c.alt;
    }
}

}  // namespace
}  // namespace documents_test
