// Key chords in the real window: keys pressed anywhere in it reach the active canvas, Space-drag
// pans, Shift+Space-drag turns the view, Ctrl+Alt-drag sizes the brush; none of them paints.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace documents_chords_test {

class ChordTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        canvas = NewDocument(400, 300, 72);
        ASSERT_NE(canvas, nullptr);
        before = CopyDocument(canvas);
    }
    // Drags with the left button from `from` by (dx, dy) in ten moves, the keys held.
    void Drag(QPoint from, QPoint by) {
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i) {
            const QPointF p = QPointF(from) + QPointF(by) * (i / 10.0);
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p.toPoint()), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, from + by);
    }
    // The chord is pressed on the window, key by key, and released after the drag.
    void ChordDrag(const std::vector<Qt::Key>& keys, QPoint from, QPoint by) {
        for (Qt::Key k : keys) QTest::keyPress(window.get(), k);
        Drag(from, by);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) QTest::keyRelease(window.get(), *k);
    }
    void ExpectNothingPainted() {
        const TDocumentCopy after = CopyDocument(canvas);
        EXPECT_EQ(after.pixels, before.pixels);
    }

    WidgetCanvas* canvas = nullptr;
    TDocumentCopy before;
};

TEST_F(ChordTest, SpaceDragPans) {
    neet::CMangaView* view = canvas->view();
    double dx = 0, dy = 0;
    view->ScreenToDocument(100, 100, dx, dy);
    ChordDrag({Qt::Key_Space}, QPoint(100, 100), QPoint(60, 40));
    // The document point that was under the press is under the release.
    double sx = 0, sy = 0;
    view->DocumentToScreen(dx, dy, sx, sy);
    EXPECT_NEAR(sx, 160, 1.0);
    EXPECT_NEAR(sy, 140, 1.0);
    ExpectNothingPainted();
}

TEST_F(ChordTest, ShiftSpaceDragTurnsTheView) {
    neet::CMangaView* view = canvas->view();
    ASSERT_EQ(view->GetParam()->GetAngle(), 0.0);
    // Around the view centre, a quarter turn's arc.
    const QPoint centre(view->GetWidth() / 2, view->GetHeight() / 2);
    ChordDrag({Qt::Key_Shift, Qt::Key_Space}, centre + QPoint(100, 0), QPoint(-100, 100));
    EXPECT_NE(view->GetParam()->GetAngle(), 0.0);
    ExpectNothingPainted();
}

TEST_F(ChordTest, CtrlAltDragSizesTheBrush) {
    neet::CBrushInfo* brush = neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    const double size = brush->GetSize();
    ChordDrag({Qt::Key_Control, Qt::Key_Alt}, QPoint(100, 100), QPoint(80, 0));
    // A quarter of a pixel of radius per view pixel at zoom 1.
    EXPECT_NEAR(brush->GetSize(), size + 20.0, 0.5);
    ExpectNothingPainted();
}

TEST_F(ChordTest, WithoutAChordTheSameDragPaints) {
    Drag(QPoint(100, 100), QPoint(60, 40));
    EXPECT_NE(CopyDocument(canvas).pixels, before.pixels);
}

}  // namespace documents_chords_test
}  // namespace documents_test
