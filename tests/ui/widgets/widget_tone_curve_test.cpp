// The tone-curve widget: the mouse reaches the model with the right button as removal, the cursor
// tells what a press would do, and a release asks for the preview.
#include "ui/widgets/widget_tone_curve.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace widget_tone_curve_test {

void MoveTo(QWidget& w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
}

TEST(WidgetToneCurve, ButtonsCursorAndRelease) {
    WidgetToneCurve w;
    w.resize(256, 256);
    ASSERT_EQ(w.model().width(), 256);
    int releases = 0;
    w.onRelease = [&releases] { ++releases; };

    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(128, 127));
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(128, 127));
    EXPECT_EQ(w.model().curve(0).ControlPoints().size(), 3u);
    EXPECT_EQ(releases, 1);

    // Hover: on a control point, on the curve, away from both.
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {{{128, 128}, Qt::SizeAllCursor},
                 {{64, 192}, Qt::CrossCursor},
                 {{200, 20}, Qt::ArrowCursor}};
    for (const auto& c : cases) {
        MoveTo(w, c.at);
        EXPECT_EQ(w.cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }

    QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(128, 127));
    QTest::mouseRelease(&w, Qt::RightButton, Qt::NoModifier, QPoint(128, 127));
    EXPECT_TRUE(w.model().curve(0).IsIdentity());
    EXPECT_EQ(releases, 2);
}

}  // namespace widget_tone_curve_test
