// The small shared widgets: the scaled sliders' hints and policies, the scaled minimum height,
// and the clickable label's cursor and signal.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "base/system/ui_scale.h"
#include "ui/widgets/clickable_label.h"
#include "ui/widgets/slider_alpha.h"
#include "ui/widgets/widget_grad.h"

namespace small_widgets_test {

// The interface scale is global state shared by the tests, so the fixture puts it back after each
// one. GoogleTest runs TearDown even when a fatal assertion ends the test early.
class SmallWidgetsTest : public ::testing::Test {
protected:
    void TearDown() override { neet::SetUIScale(1.0); }
};

struct ScaleCase {
    double scale;
    QSize alphaHint;
    QSize hdHint;
    int minimumHeight;
};

TEST_F(SmallWidgetsTest, SizesFollowTheInterfaceScale) {
    // Sizes are the base values times the scale: 20 * 1.5 = 30 and 16 * 1.25 = 20. The thick
    // slider's hint width stays 1 at each scale.
    const ScaleCase cases[] = {
        {1.0, QSize(100, 12), QSize(1, 20), 16},
        {1.5, QSize(150, 18), QSize(1, 30), 24},
        {1.25, QSize(125, 15), QSize(1, 25), 20},
        {1.33, QSize(133, 16), QSize(1, 27), 22},  // 26.6 and 21.28 round up
        {2.0, QSize(200, 24), QSize(1, 40), 32},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.scale);
        // The scale has to be set before the widgets are built, because the thick slider takes its
        // thickness in its constructor.
        neet::SetUIScale(c.scale);
        QSliderAlpha alpha;
        QSliderHD hd;
        QWidget plain;
        setMinimumHeightScaled(&plain);
        EXPECT_EQ(alpha.sizeHint(), c.alphaHint);
        EXPECT_EQ(hd.sizeHint(), c.hdHint);
        EXPECT_EQ(plain.minimumHeight(), c.minimumHeight);
    }
}

// The thick slider keeps the thickness it was built with when the scale changes later.
TEST_F(SmallWidgetsTest, ThicknessIsFixedAtConstruction) {
    neet::SetUIScale(1.5);
    QSliderHD hd;
    // A thickness worked out again at this point would be 20 instead of 30.
    neet::SetUIScale(1.0);
    EXPECT_EQ(hd.thickness(), 30);
    EXPECT_EQ(hd.sizeHint().height(), 30);
}

TEST_F(SmallWidgetsTest, PoliciesAndOrientation) {
    QSliderAlpha alpha;
    QSliderHD hd;
    EXPECT_EQ(alpha.orientation(), Qt::Horizontal);
    EXPECT_EQ(hd.orientation(), Qt::Horizontal);
    EXPECT_EQ(alpha.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(alpha.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(hd.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(hd.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST_F(SmallWidgetsTest, ClickTargetsShowThePointingHand) {
    ClickableLabel label;
    WidgetGrad grad;
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(grad.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(SmallWidgetsTest, LabelPressEmitsClickedOnce) {
    ClickableLabel label;
    label.resize(40, 20);
    // The spy records only what is emitted after it connects, so it comes before the press.
    QSignalSpy spy(&label, &ClickableLabel::clicked);
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The release is sent too, so a label that emitted on both press and release would be counted
    // twice.
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace small_widgets_test
