// Snap > Draw Curve and Draw Curve (Fade In/Out) through the real window: a curve ruler laid by
// mouse clicks, the entry chosen in the opened Snap menu, one "Brush (Shape)" step painted along
// the ruler (faded towards both ends in the fade mode, closed when the ruler is closed), and Undo
// giving the layer back to the byte.
#include <QAction>
#include <QMenu>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"

namespace snap_curve_draw_window_test {

using documents_test::CopyDocument;
using documents_test::HistorySteps;
using documents_test::NewestStepLabel;
using documents_test::TDocumentCopy;

neet::CMangaSnapState& Snap() {
    return *neet::CMangaManager::Instance().GetSnapState();
}

// The ruler is process-wide: every test starts and leaves it off and empty.
void ClearRuler() {
    neet::CMangaSnapState& s = Snap();
    s.kind = neet::kSnapOff;
    s.points.clear();
    s.savedPoints.clear();
    s.editing = false;
    s.close = false;
    s.ellipse = false;
    s.savedEllipse = false;
}

// How much the column x changed: the summed channel differences of every 32-bit layer.
int64_t ColumnInk(const TDocumentCopy& before, const TDocumentCopy& after, int x) {
    int64_t ink = 0;
    for (size_t l = 0; l < before.pixels.size() && l < after.pixels.size(); ++l) {
        const std::vector<uint32_t>& a = before.pixels[l];
        const std::vector<uint32_t>& b = after.pixels[l];
        if (a.size() != b.size() || a.empty()) continue;
        for (int y = 0; y < before.height; ++y) {
            const uint32_t p = a[size_t(y) * size_t(before.width) + size_t(x)];
            const uint32_t q = b[size_t(y) * size_t(before.width) + size_t(x)];
            for (int shift = 0; shift < 32; shift += 8)
                ink += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        }
    }
    return ink;
}

class SnapCurveDrawTest : public documents_test::DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ClearRuler();
    }
    void TearDown() override {
        ClearRuler();
        DocumentWindowTest::TearDown();
    }
    void Click(WidgetCanvas* canvas, QPointF p) {
        SendMouse(canvas, QEvent::MouseButtonPress, p);
        SendMouse(canvas, QEvent::MouseButtonRelease, p);
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    // Snap > Curve, then a click at each point; an open ruler ends with a double click on the
    // last point, a closed one with a click back on the first.
    void LayCurve(WidgetCanvas* canvas, const std::vector<QPointF>& points, bool closed) {
        ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Snap, window->form()->action_SnapCurve));
        ASSERT_EQ(Snap().kind, neet::kSnapCurve);
        ASSERT_TRUE(Snap().editing);
        for (const QPointF& p : points) Click(canvas, p);
        if (closed) {
            Click(canvas, points.front());
        } else {
            SendMouse(canvas, QEvent::MouseButtonDblClick, points.back());
            SendMouse(canvas, QEvent::MouseButtonRelease, points.back());
            ASSERT_TRUE(Drain(canvas));
            Settle();
        }
        ASSERT_FALSE(Snap().editing);
        ASSERT_EQ(Snap().points.size(), points.size());
        ASSERT_EQ(Snap().close, closed);
    }
    // The entry chosen in the opened Snap menu: one "Brush (Shape)" step; the layer as it was
    // before is returned for the caller's checks after Undo has been checked too.
    TDocumentCopy DrawAndUndo(WidgetCanvas* canvas, QAction* entry, TDocumentCopy& painted) {
        const neet::TDocumentDigest before = DocDigest(canvas);
        const TDocumentCopy copy = CopyDocument(canvas);
        EXPECT_TRUE(HistorySteps(canvas).empty()) << "laying the ruler paints nothing";
        EXPECT_TRUE(ClickMenuEntry(window->form()->menu_Snap, entry));
        EXPECT_EQ(HistorySteps(canvas).size(), 1u);
        EXPECT_EQ(NewestStepLabel(canvas), "Brush (Shape)");
        painted = CopyDocument(canvas);
        Trigger(window->form()->action_EditUndo);
        EXPECT_EQ(DocDigest(canvas), before);
        EXPECT_EQ(CopyDocument(canvas).pixels, copy.pixels);
        return copy;
    }
};

TEST_F(SnapCurveDrawTest, BothEntriesPaintTheRulerAsOneStepAndTheFadeThinsTheEnds) {
    const std::vector<QPointF> ruler = {{20, 75}, {100, 75}, {180, 75}};
    struct Case {
        const char* name;
        QAction* MainWindowForm::*entry;
        bool fades;
    };
    const Case cases[] = {{"Draw Curve", &MainWindowForm::action_SnapDraw, false},
                          {"Draw Curve (Fade In/Out)", &MainWindowForm::action_SnapDrawFade, true}};
    for (const Case& c : cases) {
        WidgetCanvas* canvas = NewDocument(200, 150, 72);
        ASSERT_NE(canvas, nullptr) << c.name;
        // Without a ruler the entry cannot be reached.
        EXPECT_FALSE(ClickMenuEntry(window->form()->menu_Snap, window->form()->*c.entry)) << c.name;
        LayCurve(canvas, ruler, false);
        TDocumentCopy after;
        const TDocumentCopy before = DrawAndUndo(canvas, window->form()->*c.entry, after);
        // Along the ruler, and nowhere away from it.
        for (int x : {40, 100, 160})
            EXPECT_NE(documents_test::PaintedAt(before, after, x, 75), 0u) << c.name << " " << x;
        EXPECT_EQ(documents_test::PaintedAt(before, after, 100, 120), 0u) << c.name;
        const int64_t middle = ColumnInk(before, after, 100);
        ASSERT_GT(middle, 0) << c.name;
        for (int x : {30, 170}) {
            const int64_t end = ColumnInk(before, after, x);
            if (c.fades)
                EXPECT_LT(end * 2, middle) << c.name << " " << x;
            else
                EXPECT_GT(end * 10, middle * 7) << c.name << " " << x;
        }
        CloseAll();
        ClearRuler();
    }
}

TEST_F(SnapCurveDrawTest, AClosedRulerIsDrawnClosed) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    LayCurve(canvas, {{40, 40}, {160, 40}, {160, 110}, {40, 110}}, true);
    TDocumentCopy after;
    const TDocumentCopy before = DrawAndUndo(canvas, window->form()->action_SnapDraw, after);
    // The closing span from the last corner back to the first bulges left to about x = 25.
    int painted = 0;
    for (int x = 10; x < 36; ++x) painted += documents_test::PaintedAt(before, after, x, 75) != 0;
    EXPECT_GT(painted, 0);
    EXPECT_EQ(documents_test::PaintedAt(before, after, 100, 75), 0u);
}

TEST_F(SnapCurveDrawTest, ALockedLayerIsLeftAloneAndNoStepIsMade) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    LayCurve(canvas, {{20, 75}, {100, 75}, {180, 75}}, false);
    neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    ASSERT_NE(layer, nullptr);
    layer->SetLocked(1);
    const size_t steps = HistorySteps(canvas).size();
    const neet::TDocumentDigest before = DocDigest(canvas);
    for (QAction* entry : {window->form()->action_SnapDraw, window->form()->action_SnapDrawFade}) {
        EXPECT_TRUE(ClickMenuEntry(window->form()->menu_Snap, entry));
        EXPECT_EQ(HistorySteps(canvas).size(), steps);
        EXPECT_EQ(DocDigest(canvas), before);
    }
}

}  // namespace snap_curve_draw_window_test
