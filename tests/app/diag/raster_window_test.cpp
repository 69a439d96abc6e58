// The raster test window in the real main window: made once from the Help menu or the about
// box and toggled, each button opening one more "Untitled" document with an empty history, the
// compositing paths equal to the document's composite on a document of blend modes, opacity,
// masks, folders and hidden layers, the sprite pictures, the brush preview, the dump button's
// folder and files, and no change to the source document or anything without one.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <random>

#include "app/diag/dialog_debug.h"
#include "app/diag/dialog_debug2.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "base/system/alloc_fault.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/report/raster_tests.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/qt/debug_dump.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/render/random_document.h"
#include "ui/dialogs/prefs/dialog_about.h"

namespace raster_window_test {

using documents_test::HistorySteps;

// Checks what each button of the raster test window does to the set of open documents. A test puts
// a source document in front, presses a button by its row through Click, and compares the one
// layer of the document that opens with a picture it computed itself by calling the engine
// directly. Every opened document becomes the current one, so the source has to be brought back
// with MakeCurrent before the next press. The folder hook and the dump settings outlive a single
// test, which is why they are put back at the end of each.
class RasterWindowTest : public documents_test::DocumentWindowTest {
protected:
    // The hook goes first because the tests install lambdas that capture a local list by
    // reference, and that list is already gone by now. A call reaching the old hook during the
    // base class's closing work would write into dead memory.
    void TearDown() override {
        setOpenFolderHook({});
        neet::SetDumpEnabled(false);
        neet::SetDumpFolder(std::wstring());
        DocumentWindowTest::TearDown();
    }
    // The Help action toggles the window, so it is triggered just for the first creation; a second
    // trigger would hide it. The explicit show covers a window that a test hid, since a mouse
    // click has to land on a visible button.
    DialogDebug2& Window() {
        if (!DialogDebug2::instance()) Trigger(window->form()->action_HelpDebugDialog2);
        DialogDebug2::instance()->show();
        return *DialogDebug2::instance();
    }
    // Lists the labels in findChildren order, the same order Click indexes, so entry n here is the
    // label of row n there.
    QStringList ButtonTexts() {
        QStringList texts;
        for (QPushButton* b : Window().findChildren<QPushButton*>()) texts << b->text();
        return texts;
    }
    // Clicks button `row` and returns the document window it opened (null when none).
    WidgetCanvas* Click(int row) {
        const size_t before = window->canvasList().size();
        // QList::value gives null for a row past the end, where operator[] would be out of bounds,
        // so a missing button fails the expectation and skips the press.
        QPushButton* b = Window().findChildren<QPushButton*>().value(row);
        EXPECT_NE(b, nullptr);
        if (b) QTest::mouseClick(b, Qt::LeftButton);
        Settle();
        const std::vector<WidgetCanvas*> after = window->canvasList();
        // Null covers any change other than exactly one more document, so a press that opened two
        // would also come back as null.
        if (after.size() != before + 1) return nullptr;
        WidgetCanvas* opened = window->currentCanvas();
        EXPECT_EQ(window->canvasTitle(opened), "Untitled");
        EXPECT_TRUE(HistorySteps(opened).empty());
        return opened;
    }
    // The assertion inside ends this helper, not the calling test: after a failure here the caller
    // goes on with the wrong document in front.
    void MakeCurrent(WidgetCanvas* canvas) {
        window->documentArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(canvas->parentWidget()));
        Settle();
        ASSERT_EQ(window->currentCanvas(), canvas);
    }
    // Sizes are compared first, so the pixel loops never read past the smaller image.
    static bool SameTiles(const neet::CImageTile<neet::CImage32, 128>& a,
                          const neet::CImageTile<neet::CImage32, 128>& b) {
        if (a.width != b.width || a.height != b.height) return false;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
        return true;
    }
    // The opened document's one layer against an image.
    static int Differences(WidgetCanvas* canvas, const neet::CImage32& expected) {
        const neet::CMangaEngine* e = canvas->engine();
        if (e->GetWidth() != expected.width || e->GetHeight() != expected.height ||
            e->layers.GetCount() != 1)
            return -1;
        const auto& image = e->GetLayer(0)->GetImage32();
        int n = 0;
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x)
                n += image.GetPixel(x, y) != expected.RowPtr(y)[x];
        return n;
    }
    // A document of the window whose content is a random rich document.
    WidgetCanvas* RichDocument(int w, int h, uint32_t seed) {
        WidgetCanvas* canvas = NewDocument(w, h, 72);
        if (!canvas) return nullptr;
        neet::TRandomDocumentSpec spec;
        // Equal minimum and maximum pin the random size to the canvas just made, so only the
        // content varies.
        spec.minWidth = spec.maxWidth = w;
        spec.minHeight = spec.maxHeight = h;
        spec.blendModes = true;
        spec.layerMaskChance = 40;
        spec.hiddenChance = 25;
        spec.folderChance = 30;
        // A fixed seed repeats the same document on each run, so a failure can be reproduced.
        std::mt19937 rng(seed);
        std::unique_ptr<neet::CMangaEngine> doc = neet::MakeRandomDocument(rng, spec);
        if (!doc || !canvas->engine()->CopyDocumentFrom(*doc)) return nullptr;
        // The content was copied straight into the engine, past the canvas, so the view is rebuilt
        // from it here.
        canvas->canvas()->RebuildView();
        return canvas;
    }
};

// The Help entry is hidden at every opening; the about box's corner, pressed five times with
// Ctrl held, is the way in, as plain and Shift presses are for the debug and benchmark windows.
TEST_F(RasterWindowTest, TheAboutBoxOpensItAndItsTestOpensAnUntitledDocument) {
    MainWindowForm& form = *window->form();
    EXPECT_EQ(DialogDebug2::instance(), nullptr);
    EXPECT_FALSE(ClickMenuEntry(form.menu_Help, form.action_HelpDebugDialog2));
    const auto pressCorner = [](QWidget* modal) {
        auto* about = qobject_cast<DialogAbout*>(modal);
        ASSERT_NE(about, nullptr);
        for (int i = 0; i < DialogAbout::kPressesNeeded; ++i)
            QTest::mouseClick(about, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
    };
    // The answer is queued before the menu entry is clicked, because the about box is modal and
    // the click does not return until the box has closed.
    script->push(pressCorner);
    ASSERT_TRUE(ClickMenuEntry(form.menu_Help, form.action_HelpAbout));
    DialogDebug2* made = DialogDebug2::instance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(made->parentWidget(), window.get());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the about box closes";

    // "BltRectAA Test" opens its picture as a new "Untitled" document (Click checks the title).
    WidgetCanvas* opened = Click(1);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->engine()->GetWidth(), 1000);
    EXPECT_EQ(opened->engine()->GetHeight(), 1000);

    // Hidden, the same window comes back the same way.
    made->hide();
    script->push(pressCorner);
    ASSERT_TRUE(ClickMenuEntry(form.menu_Help, form.action_HelpAbout));
    EXPECT_EQ(DialogDebug2::instance(), made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(window->findChildren<DialogDebug2*>().size(), 1);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(RasterWindowTest, TheHelpMenuMakesOneWindowAndTogglesIt) {
    EXPECT_EQ(DialogDebug2::instance(), nullptr);
    QAction* action = window->form()->action_HelpDebugDialog2;
    EXPECT_EQ(action->text(), "&Debug Dialog 2...");
    EXPECT_TRUE(action->isEnabled());
    Trigger(action);
    DialogDebug2* made = DialogDebug2::instance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(made->parentWidget(), window.get());
    Trigger(action);
    EXPECT_FALSE(made->isVisible());
    Trigger(action);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(DialogDebug2::instance(), made);
    EXPECT_EQ(window->findChildren<DialogDebug2*>().size(), 1);
    EXPECT_EQ(made->sizeHint(), QSize(300, 500));
    // This order is what the row numbers in the other tests rely on: 0 exports, 1 to 3 draw sprite
    // pictures, 4 the brush preview, and 5 to 9 rebuild the current document. Moving or adding a
    // button means renumbering those tests.
    EXPECT_EQ(
        ButtonTexts(),
        QStringList({"Export Img/Copy/Liquify/CopyDirty", "BltRectAA Test", "BltRectRotAA Test",
                     "BltRectRotTri Test", "Debug", "Raster Active Layer (New Canvas)",
                     "Engine PixelGet (New Canvas)", "Raster Slice (New Canvas)",
                     "Raster Tile2 (New Canvas)", "Raster Tile (New Canvas)"}));
}

TEST_F(RasterWindowTest, WithoutADocumentOnlyThePicturesAndTheBrushOpen) {
    QStringList opened;
    setOpenFolderHook([&opened](const QString& folder) { opened << folder; });
    // These six rows need a document. Row 0 must not even reach the folder hook, which the empty
    // list below confirms.
    for (int row : {0, 5, 6, 7, 8, 9}) EXPECT_EQ(Click(row), nullptr) << row;
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(window->canvasList().empty());

    const struct {
        int row;
        bool (*draw)(neet::CImage32&);
    } pictures[] = {{1, neet::DrawBltRectAATest},
                    {2, neet::DrawBltRectRotAATest},
                    {3, neet::DrawBltRectRotTriTest}};
    for (const auto& p : pictures) {
        neet::CImage32 expected;
        ASSERT_TRUE(p.draw(expected));
        WidgetCanvas* canvas = Click(p.row);
        ASSERT_NE(canvas, nullptr) << p.row;
        EXPECT_EQ(Differences(canvas, expected), 0) << p.row;
    }
    // The size has to equal that of the document the button opens, or Differences gives -1 before
    // looking at a pixel.
    neet::CImage32 preview(175, 35);
    neet::CBrushEngine::RenderPreview(
        *neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush(), preview, 0);
    WidgetCanvas* brush = Click(4);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(Differences(brush, preview), 0);
    // Pressing again opens one more.
    EXPECT_NE(Click(1), nullptr);
    // Three pictures, one brush preview and the repeated press make five.
    EXPECT_EQ(window->canvasList().size(), 5u);
}

TEST_F(RasterWindowTest, EveryPathRebuildsTheDocumentAndLeavesItAlone) {
    // With tiles of 128 pixels, 300 x 200 takes 3 x 2 tiles with partly filled edges, and 129 x 1
    // takes two tiles, the second one pixel wide.
    for (const auto& size : {std::pair<int, int>{300, 200}, {129, 1}}) {
        WidgetCanvas* source = RichDocument(size.first, size.second, 11);
        ASSERT_NE(source, nullptr);
        neet::CMangaEngine* e = source->engine();
        // Digest, history and modified flag are taken before the first press and compared after
        // all five paths have run, so a change made by any of them shows.
        const neet::TDocumentDigest digest = DocDigest(source);
        const std::vector<int> steps = HistorySteps(source);
        const bool modified = source->isModified();
        neet::CImage32 composite;
        neet::CMangaDrawOption option;
        option.Init();
        // The reference is drawn over the document's own background colour; another colour would
        // show through wherever the layers are not opaque.
        option.background = e->GetBackgroundColor();
        ASSERT_TRUE(composite.Resize(size.first, size.second));
        ASSERT_TRUE(e->RenderToImage(nullptr, composite, option, nullptr));
        // These three paths must match the full composite. Rows 5 and 8 are checked apart below,
        // against the active layer and the flat tiles.
        for (int row : {6, 7, 9}) {
            MakeCurrent(source);
            WidgetCanvas* opened = Click(row);
            ASSERT_NE(opened, nullptr) << row;
            EXPECT_EQ(Differences(opened, composite), 0) << row;
        }
        // The active layer alone, named as its source.
        MakeCurrent(source);
        const neet::CMangaLayer* active = e->GetLayer(e->layers.GetCurrent());
        ASSERT_NE(active, nullptr);
        neet::CImageTile<neet::CImage32, 128> alone;
        ASSERT_TRUE(neet::RasterActiveLayer(*e, alone));
        WidgetCanvas* layer = Click(5);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->engine()->GetLayer(0)->GetName(), active->GetName());
        EXPECT_TRUE(SameTiles(layer->engine()->GetLayer(0)->GetImage32(), alone));
        // The flat tiles, as the flat renderer draws them.
        MakeCurrent(source);
        neet::CImageTile<neet::CImage32, 128> flat;
        ASSERT_TRUE(neet::RasterTiles(*e, flat, true));
        WidgetCanvas* tiles2 = Click(8);
        ASSERT_NE(tiles2, nullptr);
        EXPECT_TRUE(SameTiles(tiles2->engine()->GetLayer(0)->GetImage32(), flat));

        EXPECT_EQ(DocDigest(source), digest);
        EXPECT_EQ(HistorySteps(source), steps);
        EXPECT_EQ(source->isModified(), modified);
        // Closes the source too, so the engine and layer pointers above must not be used past this
        // point.
        CloseAll();
    }
}

TEST_F(RasterWindowTest, OneByOneAndALoneFolder) {
    WidgetCanvas* tiny = NewDocument(1, 1, 72);
    ASSERT_NE(tiny, nullptr);
    for (int row = 5; row <= 9; ++row) {
        MakeCurrent(tiny);
        WidgetCanvas* opened = Click(row);
        ASSERT_NE(opened, nullptr) << row;
        EXPECT_EQ(opened->engine()->GetWidth(), 1);
    }
    CloseAll();
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_NE(canvas, nullptr);
    Trigger(window->form()->action_LayerAddFolder);
    // Here it is enough that a document opens; its pixels are not compared.
    for (int row = 5; row <= 9; ++row) {
        MakeCurrent(canvas);
        EXPECT_NE(Click(row), nullptr) << row;
    }
}

TEST_F(RasterWindowTest, APathWhosePictureCannotBeHadOpensNothingAndWritesOneLogLine) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(250, 150), 8);
    // Waits for the stroke to finish drawing, so that the digest taken next describes a document
    // at rest.
    ASSERT_TRUE(Drain(canvas));
    const neet::TDocumentDigest digest = DocDigest(canvas);
    const std::vector<int> steps = HistorySteps(canvas);
    // The log window has to be visible, since ordinary lines sent while it is hidden are dropped.
    window->showDebugWindow();
    DialogDebug& log = *window->debugWindow();
    const QStringList buttons = ButtonTexts();
    // The first allocation and the sixth: the picture has six tiles, so both fail inside it.
    for (int64_t point : {1, 6})
        for (int row = 5; row <= 9; ++row) {
            MakeCurrent(canvas);
            // The canvas watch's line for the change of active document is written now, not
            // by its timer in the middle of the click.
            window->onCanvasWatchTick();
            const QString before = log.text();
            // Armed last, after the switch of document, the tick and the log snapshot, so that
            // none of them can use up the failure meant for the click.
            neet::ArmAllocationFailure(point);
            WidgetCanvas* opened = Click(row);
            const bool fired = neet::AllocationFailureFired();
            // Disarmed before the checks, whose own work must not meet the failure; whether it
            // fired is read first.
            neet::DisarmAllocationFailure();
            EXPECT_TRUE(fired) << row << " at " << point;
            EXPECT_EQ(opened, nullptr) << row << " at " << point;
            // The log puts an empty line between entries, and these are skipped so that one
            // message counts as one.
            const QStringList lines = log.text().mid(before.size()).split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 1) << row << " at " << point;
            // Matching from "] " onwards leaves out the running line number, while still tying the
            // message to the label of the pressed button.
            EXPECT_TRUE(
                lines[0].endsWith("] " + buttons.value(row) + ": the picture cannot be had"))
                << lines[0].toStdString();
        }
    // Still one document after ten failed presses, two failure points times five rows.
    EXPECT_EQ(window->canvasList().size(), 1u);
    EXPECT_EQ(DocDigest(canvas), digest);
    EXPECT_EQ(HistorySteps(canvas), steps);
    // Memory back: each path opens its document again.
    for (int row = 5; row <= 9; ++row) {
        MakeCurrent(canvas);
        EXPECT_NE(Click(row), nullptr) << row;
    }
}

TEST_F(RasterWindowTest, TheDumpButtonOpensTheFolderAndWritesOnlyWithTheDumpOn) {
    QStringList opened;
    setOpenFolderHook([&opened](const QString& folder) { opened << folder; });
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(250, 150), 8);
    ASSERT_TRUE(Drain(canvas));
    const QString folder = AppState::instance()->debugFolder();
    // Files left by an earlier run would spoil both the empty check and the counts below.
    QDir(folder).removeRecursively();
    EXPECT_EQ(Click(0), nullptr);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], folder);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    neet::SetDumpEnabled(true);
    // Null is the expected result here as well: this button writes files and opens the folder, but
    // no document.
    EXPECT_EQ(Click(0), nullptr);
    EXPECT_EQ(opened.size(), 2);
    // The 32-bit layer's image and backup, and the changed-tile grid.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.filter("_img.bmp").size(), 1) << files.join(' ').toStdString();
    EXPECT_EQ(files.filter("_cd.bmp").size(), 1) << files.join(' ').toStdString();
    QDir(folder).removeRecursively();
}

}  // namespace raster_window_test
