// The pointer event: pressure held to its range once, with a missing reading as no pressure; the
// position converted to document pixels through the view as it stands, also rotated, zoomed,
// scrolled and flipped; positions that are not finite kept so the canvas refuses them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas/input/pointer_event.h"
#include "canvas/view/view.h"
#include "tests/canvas/input/canvas_fixture.h"

namespace neet {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PointerEvent, PressureIsHeldToItsRangeAndNaNIsNoPressure) {
    const struct {
        double in;
        double out;
    } cases[] = {{-1.0, 0.0}, {0.0, 0.0},  {0.5, 0.5},  {1.0, 1.0},
                 {1.5, 1.0},  {kNaN, 0.0}, {kInf, 1.0}, {-kInf, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ClampPressure(c.in), c.out);
    }
}

using PointerEventTest = CanvasTest;

TEST_F(PointerEventTest, TheEventCarriesThePressureHeldOnceAndThePenValuesInRange) {
    const CMangaView& view = *canvas->GetView();
    for (const double p : {-1.0, 0.0, 0.5, 1.0, 1.5, kNaN, kInf}) {
        SCOPED_TRACE(p);
        TPenInput pen(p);
        pen.altitude = 7.0;
        pen.azimuth = kNaN;
        const TPointerEvent e =
            MakePointerEvent(view, TPointerEvent::kMove, 10, 20, pen, -1, kButtonPen, 42);
        EXPECT_EQ(e.pen.pressure, ClampPressure(p));
        EXPECT_EQ(e.pen.altitude, 1.0);
        EXPECT_EQ(e.pen.azimuth, 0.25);
        EXPECT_EQ(e.device, kDevicePen);
        EXPECT_EQ(e.time, 42u);
    }
}

TEST_F(PointerEventTest, PositionsAreDocumentPixelsOfTheViewAsItStands) {
    CMangaView& view = *canvas->GetView();
    CMangaViewParam& param = *view.GetParam();
    const struct {
        double zoom;
        double degrees;
        bool flip;
        double docX, docY;  // the document point placed at view (200, 150)
    } cases[] = {{1.0, 0.0, false, 0, 0},
                 {2.5, 0.0, false, 120, 90},
                 {0.5, 30.0, false, 300, 40},
                 {3.0, -75.0, true, 55.5, 210.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.degrees << " " << c.flip);
        param.SetZoom(c.zoom);
        param.SetAngle(c.degrees * 3.14159265358979323846 / 180.0);
        param.SetFlipX(c.flip);
        view.PlaceDocumentPoint(c.docX, c.docY, 200, 150);
        // The placed point, and points 40 view pixels right of and below it.
        const TPointerEvent at =
            MakePointerEvent(view, TPointerEvent::kPress, 200, 150, TPenInput(), -1, 3, 0);
        EXPECT_NEAR(at.x, c.docX, 1e-9);
        EXPECT_NEAR(at.y, c.docY, 1e-9);
        EXPECT_EQ(at.viewX, 200.0);
        EXPECT_EQ(at.viewY, 150.0);
        const TPointerEvent right =
            MakePointerEvent(view, TPointerEvent::kMove, 240, 150, TPenInput(), -1, 3, 0);
        EXPECT_NEAR(std::hypot(right.x - c.docX, right.y - c.docY), 40.0 / c.zoom, 1e-9);
        const TPointerEvent below =
            MakePointerEvent(view, TPointerEvent::kMove, 200, 190, TPenInput(), -1, 3, 0);
        EXPECT_NEAR(std::hypot(below.x - c.docX, below.y - c.docY), 40.0 / c.zoom, 1e-9);
        // The two directions stay square to each other in the document.
        EXPECT_NEAR(
            (right.x - c.docX) * (below.x - c.docX) + (right.y - c.docY) * (below.y - c.docY), 0.0,
            1e-9);
    }
}

TEST_F(PointerEventTest, PositionsThatAreNotFiniteStaySoAndTheCanvasRefusesThem) {
    const CMangaView& view = *canvas->GetView();
    for (const double bad : {kNaN, kInf, -kInf}) {
        const TPointerEvent e =
            MakePointerEvent(view, TPointerEvent::kPress, bad, 10, TPenInput(), -1, 3, 0);
        EXPECT_FALSE(std::isfinite(e.x));
        EXPECT_EQ(canvas->OnPointer(e), 0);
        EXPECT_EQ(canvas->GetContactCount(), 0);
    }
    EXPECT_FALSE(HasInk());
}

}  // namespace
}  // namespace neet
