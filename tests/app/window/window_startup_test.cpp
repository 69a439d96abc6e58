// The start-up work the window holds back from its first frame: the brush preview's sample stroke
// and the gradient list. Each is complete once the window has painted, and a command that needs
// one before then finds it whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "brush/engine/brush_manager.h"
#include "brush/engine/preview.h"
#include "canvas/core/manager.h"
#include "formats/gradient/gradient_file.h"
#include "image/plain/gradient_edit.h"
#include "image/plain/image.h"
#include "tests/app/menu_click.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/panels/brush/widget_brush_preview.h"
#include "ui/panels/widget_color.h"
#include "ui/widgets/widget_color_picker.h"

namespace window_startup_test {

using neet::CGradient;
using List = std::vector<CGradient>;

class WindowStartup : public ::testing::Test {
protected:
    void SetUp() override {
        {
            MainWindow probe;
            folder = probe.dataFolderPath();
        }
        Clean();
    }
    void TearDown() override {
        DialogGradEdit::hideInstance();
        window.reset();
        QApplication::processEvents();
        Clean();
    }
    void Clean() {
        QDir dir(folder);
        for (const QString& name : dir.entryList({"grad.xml*"}, QDir::Files)) dir.remove(name);
    }
    std::wstring ListPath() const { return (folder + "grad.xml").toStdWString(); }
    // A stored list the built-in one could never be mistaken for.
    static List Stored() {
        CGradient mine = CGradient::MakeDefault(L"Mine");
        mine.hue = 90;
        mine.SetStoredFlag(false);
        return {mine, CGradient::MakeDefault(L"Other")};
    }
    static void ExpectSameList(const List& a, const List& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(neet::SameGradient(a[i], b[i])) << i;
    }
    // Shown, then events until the held-back work has run; a bounded number of rounds, never a
    // time.
    bool ShowUntilFinished() {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        // A frame is drawn even where the layout a previous test left needs no repaint.
        window->update();
        for (int i = 0; i < 1000 && !window->startupFinished(); ++i) QApplication::processEvents();
        return window->startupFinished();
    }

    QString folder;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowStartup, TheSampleStrokeWaitsForTheFirstFrameThenShowsTheFullRender) {
    window = std::make_unique<MainWindow>();
    WidgetBrushPreview* preview = window->brushPreviewPanel();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(window->startupFinished());
    EXPECT_TRUE(preview->strokeHeld());

    ASSERT_TRUE(ShowUntilFinished());
    EXPECT_FALSE(preview->strokeHeld());
    const neet::CImage32& shown = preview->strokeImage();
    ASSERT_GT(shown.Width(), 1);
    neet::CImage32 expected;
    ASSERT_TRUE(expected.Resize(shown.Width(), shown.Height()));
    const neet::CBrushInfo& brush =
        *neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    neet::RenderBrushPreview(brush, expected, 0);
    int differing = 0;
    int painted = 0;
    const uint32_t corner = *expected.PixelPtr(0, 0);
    for (int y = 0; y < shown.Height(); ++y) {
        for (int x = 0; x < shown.Width(); ++x) {
            differing += *shown.PixelPtr(x, y) != *expected.PixelPtr(x, y);
            painted += *expected.PixelPtr(x, y) != corner;
        }
    }
    EXPECT_EQ(differing, 0);
    // The stroke itself is there, not only its background.
    EXPECT_GT(painted, 0);
}

TEST_F(WindowStartup, FinishingAtOnceRendersTheStrokeAndLaterCallsChangeNothing) {
    window = std::make_unique<MainWindow>();
    WidgetBrushPreview* preview = window->brushPreviewPanel();
    ASSERT_NE(preview, nullptr);
    // Shown, so the panel has its size, but no event handled yet: nothing painted.
    window->show();
    ASSERT_FALSE(window->startupFinished());
    const neet::CImage32& stroke = preview->strokeImage();
    ASSERT_GT(stroke.Width(), 1);
    const uint32_t background = *stroke.PixelPtr(0, 0);
    auto paintedPixels = [&] {
        int n = 0;
        for (int y = 0; y < stroke.Height(); ++y)
            for (int x = 0; x < stroke.Width(); ++x) n += *stroke.PixelPtr(x, y) != background;
        return n;
    };
    // Held: the stroke's part of the panel is the plain background.
    EXPECT_EQ(paintedPixels(), 0);
    window->finishStartup();
    EXPECT_TRUE(window->startupFinished());
    EXPECT_FALSE(preview->strokeHeld());
    const int painted = paintedPixels();
    EXPECT_GT(painted, 0);
    window->finishStartup();
    EXPECT_EQ(paintedPixels(), painted);
}

// The colour picker's layout waits for the size the shown window gives it, and is made at that
// size, never left at the one it had while hidden.
TEST_F(WindowStartup, TheColourPickerIsLaidOutAtItsShownSize) {
    window = std::make_unique<MainWindow>();
    ASSERT_NE(window->colorPanel(), nullptr);
    WidgetColorPicker* picker = window->colorPanel()->picker();
    ASSERT_TRUE(ShowUntilFinished());
    ASSERT_TRUE(picker->isVisible());
    const ColorPicker& model = picker->model();
    EXPECT_EQ(model.view().Width(), picker->width());
    EXPECT_EQ(model.view().Height(), picker->height());
    if (model.mode() == ColorPicker::kRing) {
        EXPECT_EQ(model.ringSide(), std::min(picker->width(), picker->height()));
    }
}

// The gradient editor opened from the Colour menu before the window ever painted shows the
// stored list, not the built-in one.
TEST_F(WindowStartup, TheGradientEditorRightAfterStartShowsTheStoredList) {
    List stored = Stored();
    ASSERT_TRUE(neet::WriteGradientList(ListPath(), stored));
    window = std::make_unique<MainWindow>();
    ASSERT_FALSE(window->startupFinished());
    MainWindowForm* form = window->form();
    ASSERT_TRUE(
        menu_click::ClickMenuEntry(window.get(), form->menu_Color, form->action_ColorGradEdit));
    DialogGradEdit* editor = DialogGradEdit::instance();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(neet::SameGradient(editor->currentGradient(), stored[0]));
    ExpectSameList(window->gradients(), stored);
}

// A window closed before anything asked for the gradients writes the stored list back as it was,
// never the built-in gradients over it.
TEST_F(WindowStartup, SavingBeforeTheGradientsWereUsedKeepsTheStoredList) {
    List stored = Stored();
    ASSERT_TRUE(neet::WriteGradientList(ListPath(), stored));
    window = std::make_unique<MainWindow>();
    ASSERT_FALSE(window->startupFinished());
    window->saveAll();
    List read;
    ASSERT_EQ(neet::ReadGradientList(ListPath(), read), neet::EGradientFileResult::kOk);
    ExpectSameList(read, stored);
}

// A damaged list is kept aside when the list is first needed, as at a start that read it.
TEST_F(WindowStartup, ADamagedListIsKeptAsideWhenTheWindowHasPainted) {
    const QByteArray damaged = "<Root><Gradients><Gradient><Controls><Control pos=\"nan\"/>";
    {
        QFile f(QString::fromStdWString(ListPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    window = std::make_unique<MainWindow>();
    ASSERT_TRUE(ShowUntilFinished());
    QFile aside(folder + "grad.xml.damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(ListPath())));
}

}  // namespace window_startup_test
