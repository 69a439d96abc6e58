// The main road of a document through the window: New, a stroke, Undo and Redo, Save As, a
// further stroke, Save by the fast writer, Close, and the file back from the recent list.
#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <cmath>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace documents_road_test {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr int kDpi = 144;
// Generous bound on the pen's reach from the stroke's line.
constexpr int kReach = 30;

int Painted(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) n += (p >> 24) != 0;
    return n;
}

// Painted pixels farther than kReach from the horizontal segment y = y0, x0 .. x1.
int PaintedOffSegment(const std::vector<uint32_t>& pixels, int x0, int x1, int y0) {
    int n = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if ((pixels[size_t(y) * kW + size_t(x)] >> 24) == 0) continue;
            const int dx = x < x0 ? x0 - x : (x > x1 ? x - x1 : 0);
            if (std::hypot(dx, y - y0) > kReach) ++n;
        }
    }
    return n;
}

QImage Grab(WidgetCanvas* canvas) {
    return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(DocumentWindowTest, NewPaintUndoSaveCloseAndReopenFromRecent) {
    WidgetCanvas* canvas = NewDocument(kW, kH, kDpi);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    EXPECT_EQ(e->GetWidth(), kW);
    EXPECT_EQ(e->GetHeight(), kH);
    EXPECT_EQ(e->GetDpi(), kDpi);
    EXPECT_EQ(canvas->windowTitle(), "Untitled");
    EXPECT_EQ(script->remaining(), 0);

    const TDocumentCopy blank = CopyDocument(canvas);
    ASSERT_EQ(blank.pixels.size(), 1u);
    ASSERT_EQ(Painted(blank.pixels[0]), 0);
    const QImage blankGrab = Grab(canvas);

    // A stroke changes the layer along its line only, and the window shows it.
    Stroke(canvas, QPointF(40, 60), QPointF(280, 60), 50);
    const TDocumentCopy painted = CopyDocument(canvas);
    EXPECT_GT(Painted(painted.pixels[0]), 240);
    EXPECT_EQ(PaintedOffSegment(painted.pixels[0], 40, 280, 60), 0);
    const QImage paintedGrab = Grab(canvas);
    EXPECT_NE(paintedGrab.pixel(160, 60), blankGrab.pixel(160, 60));
    EXPECT_EQ(paintedGrab.pixel(160, 200), blankGrab.pixel(160, 200));
    EXPECT_TRUE(window->form()->action_EditUndo->isEnabled());

    // Undo restores every pixel and the picture; Redo brings the stroke back.
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(CopyDocument(canvas).pixels, blank.pixels);
    EXPECT_EQ(Grab(canvas), blankGrab);
    EXPECT_TRUE(window->form()->action_EditRedo->isEnabled());
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(CopyDocument(canvas).pixels, painted.pixels);
    EXPECT_EQ(Grab(canvas), paintedGrab);

    // Save As names the document after the file.
    const QString path = TempPath("road.mdp");
    script->file(path);
    Trigger(window->form()->action_FileSaveAs);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QString::fromStdWString(e->GetTitle()), path);
    EXPECT_EQ(canvas->windowTitle(), "road.mdp");
    EXPECT_FALSE(canvas->hasUnsavedEdits());
    EXPECT_EQ(AppState::instance()->recentFiles().value(0), path);
    EXPECT_EQ(window->config()->value("main/saveFolder").toString(), folder);

    // A second layer with a name of its own and a stroke on it; Save takes the fast path.
    int index = -1;
    neet::CMangaLayer* ink = e->AddLayer(&index, true, false);
    ASSERT_NE(ink, nullptr);
    ink->SetName(L"Ink lines");
    e->GetLayers()->SetCurrent(index);
    Stroke(canvas, QPointF(60, 180), QPointF(260, 180), 50);
    EXPECT_TRUE(canvas->hasUnsavedEdits());
    const TDocumentCopy saved = CopyDocument(canvas);
    ASSERT_EQ(saved.pixels.size(), 2u);
    EXPECT_GT(Painted(saved.pixels[index]), 200);
    const QString logBefore = window->benchmarkWindow()->text();
    Trigger(window->form()->action_FileSave);
    const QString log = window->benchmarkWindow()->text().mid(logBefore.size());
    EXPECT_TRUE(log.contains("SaveMDPFast: ")) << log.toStdString();
    EXPECT_FALSE(log.contains("SaveMDP (SaveMDPFast Failed)")) << log.toStdString();
    EXPECT_FALSE(canvas->hasUnsavedEdits());
    EXPECT_EQ(script->texts, QStringList());

    // Close asks nothing for a saved document.
    Trigger(window->form()->action_FileClose);
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(window->currentCanvas(), nullptr);
    EXPECT_EQ(script->texts, QStringList());

    // Back from the recent list, equal in every respect.
    window->onFileMenu();
    EXPECT_TRUE(window->form()->menu_FileRecent->isEnabled());
    EXPECT_TRUE(window->form()->action_File0->isVisible());
    Trigger(window->form()->action_File0);
    ASSERT_EQ(window->canvasList().size(), 1u);
    WidgetCanvas* reopened = window->currentCanvas();
    ASSERT_NE(reopened, nullptr);
    const TDocumentCopy loaded = CopyDocument(reopened);
    EXPECT_EQ(loaded.width, kW);
    EXPECT_EQ(loaded.height, kH);
    EXPECT_EQ(loaded.dpi, kDpi);
    EXPECT_EQ(loaded.names, saved.names);
    EXPECT_EQ(loaded.kinds, saved.kinds);
    EXPECT_EQ(loaded.pixels, saved.pixels);
    EXPECT_EQ(reopened->windowTitle(), "road.mdp");
    EXPECT_FALSE(reopened->hasUnsavedEdits());
    EXPECT_FALSE(reopened->isModified());
    EXPECT_EQ(script->texts, QStringList());
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(DocumentWindowTest, FileAndEditEntriesFollowTheDocument) {
    MainWindowForm& form = *window->form();
    window->updateMenuStates();
    EXPECT_TRUE(form.action_FileNew->isEnabled());
    EXPECT_FALSE(form.action_FileSave->isEnabled());
    EXPECT_FALSE(form.action_FileClose->isEnabled());
    EXPECT_FALSE(form.action_EditUndo->isEnabled());
    EXPECT_FALSE(form.menu_FileRecent->isEnabled());

    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    window->updateMenuStates();
    EXPECT_TRUE(form.action_FileSave->isEnabled());
    EXPECT_TRUE(form.action_FileSaveAs->isEnabled());
    EXPECT_TRUE(form.action_FileClose->isEnabled());
    // One layer: the frame exports need more.
    EXPECT_FALSE(form.action_FileExportAGIF->isEnabled());
    EXPECT_FALSE(form.action_EditUndo->isEnabled());
    EXPECT_FALSE(form.action_EditRedo->isEnabled());
    int index = -1;
    ASSERT_NE(canvas->engine()->AddLayer(&index, true, false), nullptr);
    window->updateMenuStates();
    EXPECT_TRUE(form.action_FileExportAGIF->isEnabled());
}

}  // namespace documents_road_test
}  // namespace documents_test
