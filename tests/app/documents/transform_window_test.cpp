// The transform commands through the real window: Select > Transform, Free Transform and Mesh
// Transform start a transform over the stroke and show their strip; presses on the canvas move,
// rotate and scale the box, one undo state each; the strip's Cancel and Undo past the first
// edit give the layers back exactly and hide the strips; nothing starts on an empty layer; the
// box's outline follows a drag before the release.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "app/form/main_window_form.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_renderer.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/transform/transform.h"
#include "tests/app/documents/documents_support.h"
#include "ui/central/widget_central.h"
#include "ui/panels/transform/widget_transform.h"

namespace documents_test {
namespace {

class TransformWindowTest : public DocumentWindowTest {
protected:
    // A 64 x 48 document with a stroke across its middle.
    WidgetCanvas* StrokedDocument() {
        WidgetCanvas* canvas = NewDocument(64, 48, 72);
        EXPECT_NE(canvas, nullptr);
        if (!canvas) return nullptr;
        Stroke(canvas, QPointF(22, 24), QPointF(42, 24), 8);
        EXPECT_TRUE(Drain(canvas));
        return canvas;
    }
    static neet::CTransform* Transform(WidgetCanvas* canvas) {
        return canvas->view()->GetTransform();
    }
    static QPointF ToView(WidgetCanvas* canvas, double x, double y) {
        double vx = 0.0, vy = 0.0;
        canvas->view()->DocumentToScreen(x, y, vx, vy);
        return QPointF(vx, vy);
    }
    // Press at document (x, y), moves to (tx, ty), release.
    void DragDoc(WidgetCanvas* canvas, double x, double y, double tx, double ty, int moves = 4) {
        const QPointF from = ToView(canvas, x, y), to = ToView(canvas, tx, ty);
        Stroke(canvas, from, to, moves);
    }
    // The box centre and size in document pixels.
    static QPointF Centre(WidgetCanvas* canvas) {
        const neet::CTransform* t = Transform(canvas);
        const neet::TRect& r = t->GetSourceRect();
        return QPointF(r.x + r.w * 0.5 + t->GetX(), r.y + r.h * 0.5 + t->GetY());
    }
    WidgetTransform* FreeStrip() const { return window->central()->transformStrip(); }
    WidgetTransformMesh* MeshStrip() const { return window->central()->meshStrip(); }
};

TEST_F(TransformWindowTest, FreeBoxHandlesThenCancelGivesTheLayersBack) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();

    Trigger(window->form()->action_SelectTransform);
    ASSERT_TRUE(canvas->canvas()->IsTransforming());
    neet::CTransform* t = Transform(canvas);
    EXPECT_TRUE(t->IsFreeMode());
    EXPECT_TRUE(FreeStrip()->isVisible());
    EXPECT_FALSE(MeshStrip()->isVisible());
    EXPECT_EQ(t->HistorySize(), 1);
    const neet::TRect source = t->GetSourceRect();
    ASSERT_GT(source.w, 0);

    // Inside moves by the drag.
    const QPointF c = Centre(canvas);
    DragDoc(canvas, c.x(), c.y(), c.x() + 6, c.y() + 3);
    EXPECT_NEAR(t->GetX(), 6.0, 1e-9);
    EXPECT_NEAR(t->GetY(), 3.0, 1e-9);
    EXPECT_EQ(t->HistorySize(), 2);

    // Outside turns about the centre: from straight below it round to its right.
    const QPointF c2 = Centre(canvas);
    DragDoc(canvas, c2.x(), c2.y() + 20, c2.x() + 20, c2.y(), 1);
    EXPECT_NEAR(t->GetAngle(), 3 * M_PI / 2, 1e-9);
    EXPECT_EQ(FreeStrip()->angleLabel()->text(), QStringLiteral("-90 Degree"));
    EXPECT_EQ(t->HistorySize(), 3);

    // The strip's arrow moves one pixel, one state.
    FreeStrip()->arrowButton(3)->click();
    EXPECT_NEAR(t->GetX(), 7.0, 1e-9);
    EXPECT_EQ(t->HistorySize(), 4);

    FreeStrip()->cancelButton()->click();
    Settle();
    EXPECT_FALSE(canvas->canvas()->IsTransforming());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

TEST_F(TransformWindowTest, UndoStepsBackThroughTheBoxThenCancelsIt) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    Trigger(window->form()->action_SelectTransform);
    ASSERT_TRUE(canvas->canvas()->IsTransforming());
    neet::CTransform* t = Transform(canvas);
    const QPointF c = Centre(canvas);
    DragDoc(canvas, c.x(), c.y(), c.x() + 5, c.y());
    DragDoc(canvas, c.x() + 5, c.y(), c.x() + 5, c.y() + 4);
    ASSERT_EQ(t->HistorySize(), 3);

    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(canvas->canvas()->IsTransforming());
    EXPECT_NEAR(t->GetY(), 0.0, 1e-9);
    EXPECT_NEAR(t->GetX(), 5.0, 1e-9);
    Trigger(window->form()->action_EditUndo);
    EXPECT_NEAR(t->GetX(), 0.0, 1e-9);
    EXPECT_TRUE(canvas->canvas()->IsTransforming());
    // Past the first edit: the whole transform is cancelled.
    Trigger(window->form()->action_EditUndo);
    Settle();
    EXPECT_FALSE(canvas->canvas()->IsTransforming());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

TEST_F(TransformWindowTest, CornersScaleAndCtrlTurnsTheBoxIntoADistort) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    Trigger(window->form()->action_SelectTransform);
    neet::CTransform* t = Transform(canvas);
    ASSERT_TRUE(t->IsActive());
    const neet::TRect r = t->GetSourceRect();
    // The bottom-right corner dragged out by an eighth of the box: "Fix Center" scales by 1.25
    // (the corners stay inside the view, where presses count).
    DragDoc(canvas, r.x + r.w, r.y + r.h, r.x + r.w + r.w * 0.125, r.y + r.h + r.h * 0.125);
    EXPECT_NEAR(t->GetScaleX(), 1.25, 1e-9);
    EXPECT_NEAR(t->GetScaleY(), 1.25, 1e-9);

    // With Ctrl held, a corner press makes the box a distort and drags that corner alone.
    std::vector<neet::TPoint2> outline;
    t->GetOutline(outline);
    QTest::keyPress(window.get(), Qt::Key_Control, Qt::ControlModifier);
    DragDoc(canvas, outline[0].x, outline[0].y, outline[0].x - 4, outline[0].y - 2);
    QTest::keyRelease(window.get(), Qt::Key_Control);
    EXPECT_TRUE(t->IsDistortMode());
    EXPECT_NEAR(t->GetCorner(0)->x, outline[0].x - 4, 1e-9);
    EXPECT_NEAR(t->GetCorner(0)->y, outline[0].y - 2, 1e-9);
    EXPECT_NEAR(t->GetCorner(2)->x, outline[4].x, 1e-9);
    FreeStrip()->updateInfo();
    EXPECT_TRUE(FreeStrip()->angleLabel()->text().isEmpty());
    FreeStrip()->cancelButton()->click();
}

TEST_F(TransformWindowTest, MeshStripSizesTheMeshAndUntouchedOkRecordsNothing) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    Trigger(window->form()->action_SelectMesh);
    neet::CTransform* t = Transform(canvas);
    ASSERT_TRUE(t->IsActive());
    EXPECT_TRUE(t->IsMeshMode());
    EXPECT_TRUE(MeshStrip()->isVisible());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_EQ(t->GetMeshColumns(), 5);
    EXPECT_EQ(t->GetMeshRows(), 5);
    MeshStrip()->rowBox()->setCurrentIndex(0);
    MeshStrip()->columnBox()->setCurrentIndex(0);
    EXPECT_EQ(t->GetMeshColumns(), 2);
    EXPECT_EQ(t->GetMeshRows(), 3);

    // Distort from Select > Free Transform; then OK on an untouched free box only ends it.
    MeshStrip()->cancelButton()->click();
    Trigger(window->form()->action_SelectFree);
    EXPECT_TRUE(t->IsDistortMode());
    EXPECT_TRUE(FreeStrip()->isVisible());
    FreeStrip()->cancelButton()->click();
    Trigger(window->form()->action_SelectTransform);
    ASSERT_TRUE(t->IsActive());
    FreeStrip()->okButton()->click();
    Settle();
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
}

// Each size picked on the mesh strip (Home and End on its boxes; the arrows are the window's
// nudges) is one state of the open transform, the 1 x 1 rule's second change included: n edits
// take n undos, and the next one cancels the transform.
TEST_F(TransformWindowTest, MeshSizeEditsPushOneStateEachAndUndoStepsBackThroughThem) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    Trigger(window->form()->action_SelectMesh);
    neet::CTransform* t = Transform(canvas);
    ASSERT_TRUE(t->IsActive());
    ASSERT_EQ(t->HistorySize(), 1);
    struct TEdit {
        QComboBox* box;
        Qt::Key key;
        int columns, rows;
    };
    const TEdit edits[] = {
        {MeshStrip()->columnBox(), Qt::Key_End, 13, 5},
        {MeshStrip()->rowBox(), Qt::Key_Home, 13, 2},
        // One cell across while one down: the rows go to two cells in the same edit.
        {MeshStrip()->columnBox(), Qt::Key_Home, 2, 3},
    };
    std::vector<std::pair<int, int>> sizes = {{5, 5}};
    for (const TEdit& e : edits) {
        QTest::keyClick(e.box, e.key);
        sizes.emplace_back(t->GetMeshColumns(), t->GetMeshRows());
        EXPECT_EQ(sizes.back(), std::make_pair(e.columns, e.rows));
        EXPECT_EQ(t->HistorySize(), int(sizes.size()));
    }
    for (size_t i = sizes.size() - 1; i > 0; --i) {
        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(canvas->canvas()->IsTransforming());
        EXPECT_EQ(std::make_pair(t->GetMeshColumns(), t->GetMeshRows()), sizes[i - 1]);
    }
    Trigger(window->form()->action_EditUndo);
    Settle();
    EXPECT_FALSE(canvas->canvas()->IsTransforming());
    EXPECT_FALSE(MeshStrip()->isVisible());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

// An undo inside a mesh transform takes the strip's boxes back with the mesh, so the next edit
// of one box keeps the other side as the mesh has it.
TEST_F(TransformWindowTest, TheMeshStripFollowsTheSizeAnUndoGoesBackTo) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    Trigger(window->form()->action_SelectMesh);
    neet::CTransform* t = Transform(canvas);
    ASSERT_TRUE(t->IsActive());
    QTest::keyClick(MeshStrip()->columnBox(), Qt::Key_End);
    QTest::keyClick(MeshStrip()->rowBox(), Qt::Key_Home);
    ASSERT_EQ(std::make_pair(t->GetMeshColumns(), t->GetMeshRows()), std::make_pair(13, 2));
    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(canvas->canvas()->IsTransforming());
    EXPECT_EQ(std::make_pair(t->GetMeshColumns(), t->GetMeshRows()), std::make_pair(13, 5));
    EXPECT_EQ(MeshStrip()->meshColumns(), 13);
    EXPECT_EQ(MeshStrip()->meshRows(), 5);
    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(canvas->canvas()->IsTransforming());
    EXPECT_EQ(MeshStrip()->meshColumns(), 5);
    EXPECT_EQ(MeshStrip()->meshRows(), 5);
    // The undo itself pushed nothing.
    EXPECT_EQ(t->HistorySize(), 1);
    QTest::keyClick(MeshStrip()->rowBox(), Qt::Key_End);
    EXPECT_EQ(std::make_pair(t->GetMeshColumns(), t->GetMeshRows()), std::make_pair(5, 13));
    EXPECT_EQ(t->HistorySize(), 2);
    MeshStrip()->cancelButton()->click();
    Settle();
}

// While a transform floats unapplied the Layer menu leaves its layers alone (flips, the turn by
// an angle, the move, the depth conversions); a locked mesh shows the forbidden cursor inside and
// outside, where presses do nothing, but not on its points.
TEST_F(TransformWindowTest, AnOpenTransformGatesTheLayerMenuAndALockedMeshForbidsMoves) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    MainWindowForm& f = *window->form();
    const QAction* gated[] = {f.action_LayerVertically, f.action_LayerHorizontally,
                              f.action_LayerRotateDeg, f.action_LayerMoveOfs,
                              f.action_LayerConvert8};
    const auto expectGated = [&](bool enabled) {
        window->updateLayerMenu();
        for (const QAction* a : gated)
            EXPECT_EQ(a->isEnabled(), enabled) << a->objectName().toStdString();
    };
    expectGated(true);
    Trigger(f.action_SelectMesh);
    neet::CTransform* t = Transform(canvas);
    ASSERT_TRUE(t->IsActive());
    expectGated(false);

    // Two rows of points: the box's centre lies inside the mesh, away from every point.
    QTest::keyClick(MeshStrip()->rowBox(), Qt::Key_Home);
    ASSERT_EQ(t->GetMeshRows(), 2);
    const auto hover = [&](double x, double y) {
        const QPointF p = ToView(canvas, x, y);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p.toPoint()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        EXPECT_TRUE(Drain(canvas));
        Settle();
        return canvas->lastCursorId();
    };
    const QPointF c = Centre(canvas);
    const neet::TPoint2 corner = *t->GetMeshPoint(0, 0);
    EXPECT_EQ(hover(c.x(), c.y()), 5);
    QTest::mouseClick(MeshStrip()->lockBox(), Qt::LeftButton);
    ASSERT_TRUE(t->GetMeshLock());
    EXPECT_EQ(hover(c.x(), c.y()), 1);
    EXPECT_EQ(hover(1.0, 1.0), 1);
    EXPECT_EQ(hover(corner.x, corner.y), 50);
    QTest::mouseClick(MeshStrip()->lockBox(), Qt::LeftButton);
    EXPECT_EQ(hover(1.0, 1.0), 6);

    MeshStrip()->cancelButton()->click();
    Settle();
    expectGated(true);
}

TEST_F(TransformWindowTest, OkAndTheMenuAgainCommitOneTransformStepThatUndoesExactly) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const TDocumentCopy pixels = CopyDocument(canvas);
    const size_t steps = HistorySteps(canvas).size();
    for (bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "Select > Transform again" : "OK");
        Trigger(window->form()->action_SelectTransform);
        ASSERT_TRUE(canvas->canvas()->IsTransforming());
        const QPointF c = Centre(canvas);
        DragDoc(canvas, c.x(), c.y(), c.x() + 5, c.y() + 7);
        if (byMenu) {
            Trigger(window->form()->action_SelectTransform);
        } else {
            FreeStrip()->okButton()->click();
        }
        Settle();
        EXPECT_FALSE(canvas->canvas()->IsTransforming());
        EXPECT_FALSE(FreeStrip()->isVisible());
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), "Transform");
        // A whole-pixel move: every pixel of the stroke's layer is the one 5 left and 7 up.
        const TDocumentCopy after = CopyDocument(canvas);
        ASSERT_EQ(after.pixels.size(), pixels.pixels.size());
        int compared = 0;
        for (size_t i = 0; i < after.pixels.size(); ++i) {
            if (after.pixels[i].empty()) continue;
            for (int y = 7; y < after.height; ++y)
                for (int x = 5; x < after.width; ++x) {
                    const size_t at = size_t(y) * size_t(after.width) + size_t(x);
                    const size_t from = at - 7 * size_t(after.width) - 5;
                    EXPECT_EQ(after.pixels[i][at], pixels.pixels[i][from]) << x << "," << y;
                    ++compared;
                    if (HasFailure()) return;
                }
        }
        EXPECT_GT(compared, 0);
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
    }
}

TEST_F(TransformWindowTest, TheWatchTickKeepsTheActiveWindowsTransformAndEndsOthers) {
    WidgetCanvas* first = StrokedDocument();
    ASSERT_NE(first, nullptr);
    const neet::TDocumentDigest before = DocDigest(first);
    Trigger(window->form()->action_SelectTransform);
    ASSERT_TRUE(first->canvas()->IsTransforming());
    // The poll that notices a newly active window must not end that window's own transform.
    window->onCanvasWatchTick();
    window->onCanvasWatchTick();
    EXPECT_TRUE(first->canvas()->IsTransforming());
    EXPECT_TRUE(FreeStrip()->isVisible());
    // Another window becomes active: the transform left behind ends unapplied.
    WidgetCanvas* second = NewDocument(32, 32, 72);
    ASSERT_NE(second, nullptr);
    window->onCanvasWatchTick();
    EXPECT_FALSE(first->canvas()->IsTransforming());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(first)));
}

// While the pointer drags the box, each step shows on the canvas at once: the screen after every
// move is the screen the whole view drawn again gives, box and handles included, for a move
// inside, a turn outside and a distort corner.
TEST_F(TransformWindowTest, EachDragStepShowsOnTheCanvasBeforeTheRelease) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    neet::CMangaView* view = canvas->view();
    const auto screen = [view] {
        const neet::CImage32& s = *view->GetScreenImage();
        std::vector<uint32_t> out;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) out.push_back(neet::GetPixel(s, x, y));
        return out;
    };
    const auto differFromRebuild = [&] {
        const std::vector<uint32_t> stepped = screen();
        view->RebuildAll();
        const std::vector<uint32_t> whole = screen();
        int n = 0;
        for (size_t i = 0; i < whole.size(); ++i) n += stepped[i] != whole[i];
        return n;
    };
    struct TDrag {
        double fromX, fromY;  // document, from the box centre
        double byX, byY;
    };
    const TDrag drags[] = {{0, 0, 3, 2}, {0, 20, 6, -5}};
    Trigger(window->form()->action_SelectTransform);
    ASSERT_TRUE(canvas->canvas()->IsTransforming());
    neet::CTransform* t = Transform(canvas);
    for (const TDrag& d : drags) {
        SCOPED_TRACE(testing::Message() << d.fromX << "," << d.fromY);
        const QPointF c = Centre(canvas);
        const QPointF from(c.x() + d.fromX, c.y() + d.fromY);
        SendMouse(canvas, QEvent::MouseButtonPress, ToView(canvas, from.x(), from.y()));
        ASSERT_TRUE(Drain(canvas));
        for (int k = 1; k <= 3; ++k) {
            const double x0 = t->GetX(), a0 = t->GetAngle();
            SendMouse(canvas, QEvent::MouseMove,
                      ToView(canvas, from.x() + d.byX * k, from.y() + d.byY * k));
            ASSERT_TRUE(Drain(canvas));
            Settle();
            EXPECT_TRUE(t->GetX() != x0 || t->GetAngle() != a0) << k;
            EXPECT_EQ(differFromRebuild(), 0) << k;
        }
        const QPointF to(from.x() + d.byX * 3, from.y() + d.byY * 3);
        SendMouse(canvas, QEvent::MouseButtonRelease, ToView(canvas, to.x(), to.y()));
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    // A distort corner, dragged with the box's own corner handle.
    t->SetDistortMode();
    view->RebuildAll();
    const neet::TPoint2 corner = *t->GetCorner(2);
    SendMouse(canvas, QEvent::MouseButtonPress, ToView(canvas, corner.x, corner.y));
    ASSERT_TRUE(Drain(canvas));
    for (int k = 1; k <= 2; ++k) {
        SendMouse(canvas, QEvent::MouseMove, ToView(canvas, corner.x + 4 * k, corner.y + 3 * k));
        ASSERT_TRUE(Drain(canvas));
        Settle();
        EXPECT_NEAR(t->GetCorner(2)->x, corner.x + 4 * k, 1e-6) << k;
        EXPECT_EQ(differFromRebuild(), 0) << k;
    }
    SendMouse(canvas, QEvent::MouseButtonRelease, ToView(canvas, corner.x + 8, corner.y + 6));
    ASSERT_TRUE(Drain(canvas));
    FreeStrip()->cancelButton()->click();
    Settle();
}

TEST_F(TransformWindowTest, TheFreePreviewAtFullSizeShowsThePixelsTheCommitWrites) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine& doc = *canvas->engine();
    const auto render = [&] {
        neet::CImage32 out(doc.GetWidth(), doc.GetHeight());
        neet::FillRect(out, 0, 0, out.Width(), out.Height(), 0u);
        canvas->view()->GetRenderer()->RenderLayers(
            &out, neet::TRect(0, 0, doc.GetWidth(), doc.GetHeight()), 0, 1.0, -1);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x) pixels.push_back(neet::GetPixel(out, x, y));
        return pixels;
    };
    struct TCase {
        int filter;
        double dx, dy;  // moved, then turned by a drag outside from below to the right
        bool turn, flip;
    };
    const TCase cases[] = {
        {0, 5, 7, false, false}, {2, -3, 2, false, true}, {0, 2, 1, true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " turn " << c.turn);
        Trigger(window->form()->action_SelectTransform);
        ASSERT_TRUE(canvas->canvas()->IsTransforming());
        FreeStrip()->onFilterSelect(c.filter);
        const QPointF m = Centre(canvas);
        DragDoc(canvas, m.x(), m.y(), m.x() + c.dx, m.y() + c.dy);
        if (c.turn) {
            const QPointF p = Centre(canvas);
            DragDoc(canvas, p.x(), p.y() + 20, p.x() + 20, p.y(), 1);
        }
        if (c.flip) FreeStrip()->flipXButton()->click();
        const std::vector<uint32_t> preview = render();
        FreeStrip()->okButton()->click();
        Settle();
        ASSERT_FALSE(canvas->canvas()->IsTransforming());
        const std::vector<uint32_t> committed = render();
        int differing = 0;
        for (size_t i = 0; i < preview.size(); ++i) differing += preview[i] != committed[i];
        EXPECT_EQ(differing, 0);
        Trigger(window->form()->action_EditUndo);
    }
}

// A masked layer's preview, rendered tile by tile away from the document's origin: a mask that
// moves with the pixels travels through the box, a mask left in place stays put, and either way
// the preview shows what the commit writes; a mask moved alone shows as grey over the layer,
// which stays unmasked in place.
TEST_F(TransformWindowTest, TheMaskedPreviewTileByTileShowsWhatTheCommitWrites) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine& doc = *canvas->engine();
    const int w = doc.GetWidth(), h = doc.GetHeight();
    // Four tiles of the target, each rendered on its own.
    const auto render = [&] {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0u);
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx) {
                const neet::TRect r(tx * w / 2, ty * h / 2, w / 2, h / 2);
                neet::CImage32 out(r.w, r.h);
                neet::FillRect(out, 0, 0, r.w, r.h, 0u);
                canvas->view()->GetRenderer()->RenderLayers(&out, r, 0, 1.0, -1);
                for (int y = 0; y < r.h; ++y)
                    for (int x = 0; x < r.w; ++x)
                        pixels[size_t(r.y + y) * size_t(w) + size_t(r.x + x)] =
                            neet::GetPixel(out, x, y);
            }
        return pixels;
    };
    const auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    enum EMask { kLinked, kPixelsOnly, kMaskOnly };
    for (EMask kind : {kLinked, kPixelsOnly, kMaskOnly}) {
        SCOPED_TRACE(int(kind));
        neet::CMangaLayer& layer = *doc.GetLayer(doc.layers.GetCurrent());
        ASSERT_NE(layer.AddMask(), nullptr);
        // Clear on the left half, full on the right.
        layer.GetMask()->image.FillRect(0, 0, 32, h, 0);
        layer.GetMask()->image.FillRect(32, 0, w - 32, h, 65535);
        layer.GetMask()->OnUpdate();
        layer.SetMaskLink(kind == kLinked ? 1 : 0);
        layer.SetEditTarget(kind == kMaskOnly ? 1 : 0);
        layer.OnUpdate();
        canvas->relayout();
        const std::vector<uint32_t> still = render();

        Trigger(window->form()->action_SelectTransform);
        ASSERT_TRUE(canvas->canvas()->IsTransforming());
        FreeStrip()->onFilterSelect(0);
        const QPointF m = Centre(canvas);
        DragDoc(canvas, m.x(), m.y(), m.x() + 5, m.y() + 7);
        const std::vector<uint32_t> preview = render();
        if (kind == kMaskOnly) {
            // Opaque grey where the moved mask is full: (40, 30) shows the mask's (35, 23).
            EXPECT_EQ(preview[size_t(30) * size_t(w) + 40], 0xFF808080u);
            // None where it is clear, or where it never reaches.
            EXPECT_NE(preview[size_t(30) * size_t(w) + 20], 0xFF808080u);
            EXPECT_EQ(preview[0], still[0]);
            FreeStrip()->cancelButton()->click();
        } else {
            FreeStrip()->okButton()->click();
            Settle();
            ASSERT_FALSE(canvas->canvas()->IsTransforming());
            EXPECT_EQ(differing(preview, render()), 0);
            Trigger(window->form()->action_EditUndo);
        }
        Settle();
        layer.RemoveMask();
        layer.OnUpdate();
    }
}

TEST_F(TransformWindowTest, AnEmptyLayerStartsNoTransform) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    for (QAction* action : {window->form()->action_SelectTransform,
                            window->form()->action_SelectFree, window->form()->action_SelectMesh}) {
        Trigger(action);
        EXPECT_FALSE(canvas->canvas()->IsTransforming()) << action->text().toStdString();
        EXPECT_FALSE(FreeStrip()->isVisible());
        EXPECT_FALSE(MeshStrip()->isVisible());
    }
}

// Select > Transform from the menu, then a drag inside the box: while the button is still down
// the outline has left its old place and stands around the moved picture.
TEST_F(TransformWindowTest, TheBoxOutlineFollowsADragBeforeTheRelease) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    const auto grab = [canvas] {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage blank = grab();
    Stroke(canvas, QPointF(22, 18), QPointF(42, 18), 8);
    const QImage stroked = grab();
    ASSERT_TRUE(
        ClickMenuEntry(window->form()->menu_Select, window->form()->action_SelectTransform));
    ASSERT_TRUE(canvas->canvas()->IsTransforming());
    neet::CTransform* t = Transform(canvas);
    ASSERT_TRUE(t->IsFreeMode());
    const neet::TRect s = t->GetSourceRect();
    ASSERT_GT(s.w, 8);
    // Along the top side, between its corner and middle handles, the rows about it.
    const int x0 = s.x + s.w / 8 + 2, x1 = s.x + s.w * 3 / 8 - 2;
    ASSERT_LT(x0, x1);
    const auto top = [&](const QImage& a, const QImage& b, int y) {
        int n = 0;
        for (int row = y - 2; row <= y + 1; ++row)
            for (int x = x0; x <= x1; ++x) n += a.pixel(x, row) != b.pixel(x, row);
        return n;
    };
    ASSERT_GT(top(stroked, grab(), s.y), 0) << "the box shows before the drag";

    // Down by more than the picture is high: its old place is left blank.
    const int dy = s.h + 6;
    const QPointF c = Centre(canvas);
    SendMouse(canvas, QEvent::MouseButtonPress, ToView(canvas, c.x(), c.y()));
    ASSERT_TRUE(Drain(canvas));
    for (int k = 1; k <= 2; ++k) {
        SendMouse(canvas, QEvent::MouseMove, ToView(canvas, c.x(), c.y() + dy * k / 2.0));
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    ASSERT_NEAR(t->GetY(), dy, 1e-9);
    const QImage dragging = grab();
    EXPECT_EQ(top(blank, dragging, s.y), 0) << "the old outline is gone";

    SendMouse(canvas, QEvent::MouseButtonRelease, ToView(canvas, c.x(), c.y() + dy));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    const QImage released = grab();
    EXPECT_EQ(top(blank, released, s.y), 0);
    // The moved picture without its box, as OK writes it: the outline is what differs.
    FreeStrip()->okButton()->click();
    Settle();
    ASSERT_FALSE(canvas->canvas()->IsTransforming());
    const QImage moved = grab();
    EXPECT_GT(top(moved, dragging, s.y + dy), 0) << "the outline stands at the moved place";
    EXPECT_GT(top(moved, released, s.y + dy), 0);
}

}  // namespace
}  // namespace documents_test
