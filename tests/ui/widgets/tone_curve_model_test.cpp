// The tone-curve model: where a press inserts, picks or removes a point, how far a drag may go,
// the master overriding the channels, the hover thresholds, the tables and the graph.
#include "ui/widgets/tone_curve_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "image/plain/pixel_access.h"

namespace tone_curve_model_test {

using neet::TPoint2;

std::vector<TPoint2> Points(const ToneCurveModel& m, int curve) {
    return m.curve(curve).ControlPoints();
}

// The master flat at half height: distances to it are plain vertical ones.
ToneCurveModel FlatModel() {
    ToneCurveModel m;
    m.curve(ToneCurveModel::kMaster).SetPoints({TPoint2(0, 0.5), TPoint2(1, 0.5)});
    return m;
}

TEST(ToneCurveModel, StartsWithFourIdentityCurvesOnTheMaster) {
    ToneCurveModel m;
    EXPECT_EQ(m.channel(), ToneCurveModel::kMaster);
    EXPECT_EQ(m.width(), 256);
    EXPECT_EQ(m.height(), 256);
    for (int i = 0; i < ToneCurveModel::kCurveCount; ++i) EXPECT_TRUE(m.curve(i).IsIdentity()) << i;
    const neet::TToneCurves t = m.buildTables();
    for (const std::vector<double>* table : {&t.rgb, &t.red, &t.green, &t.blue}) {
        ASSERT_EQ(table->size(), 65536u);
        for (int i : {0, 1, 255, 32768, 65535}) EXPECT_EQ((*table)[i], double(i));
    }
}

TEST(ToneCurveModel, PressOnTheCurveAwayFromPointsInsertsAndDrags) {
    ToneCurveModel m;
    // Pixel (128, 127) is the curve point (0.5, 0.5) on the identity.
    m.press(128, 127, ToneCurveModel::kLeftButton);
    EXPECT_TRUE(m.isPressed());
    EXPECT_TRUE(m.isDragging());
    EXPECT_EQ(m.picked(), 1);
    const std::vector<TPoint2> p = Points(m, 0);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_DOUBLE_EQ(p[1].x, 0.5);
    EXPECT_DOUBLE_EQ(p[1].y, 0.5);
    m.move(64, 127);
    EXPECT_DOUBLE_EQ(Points(m, 0)[1].x, 0.25);
    m.release();
    EXPECT_FALSE(m.isPressed());
    EXPECT_FALSE(m.isDragging());
}

TEST(ToneCurveModel, PressPicksOnlyWithinSevenPixelsOfTheCurve) {
    // y 127 is v = 0.5; each pixel up is 1/256 away from the flat curve.
    const struct {
        int y;
        bool inserts;
    } cases[] = {{127, true}, {121, true}, {120, false}, {0, false}, {134, false}};
    for (const auto& c : cases) {
        ToneCurveModel m = FlatModel();
        m.press(128, c.y, ToneCurveModel::kLeftButton);
        EXPECT_EQ(Points(m, 0).size(), c.inserts ? 3u : 2u) << c.y;
        EXPECT_EQ(m.isDragging(), c.inserts) << c.y;
        EXPECT_TRUE(m.isPressed());
    }
}

TEST(ToneCurveModel, PressNearAControlPointPicksItInsteadOfInserting) {
    // (0, 0.5) is at pixel (0, 127); 7 pixels right is exactly the pick radius.
    const struct {
        int x;
        bool picks;
    } cases[] = {{0, true}, {6, true}, {7, false}};
    for (const auto& c : cases) {
        ToneCurveModel m = FlatModel();
        m.press(c.x, 127, ToneCurveModel::kLeftButton);
        EXPECT_EQ(Points(m, 0).size(), c.picks ? 2u : 3u) << c.x;
        EXPECT_EQ(m.picked(), c.picks ? 0 : 1) << c.x;
    }
}

TEST(ToneCurveModel, DraggedPointStopsJustShortOfItsNeighbours) {
    ToneCurveModel m;
    m.curve(0).SetPoints({TPoint2(0, 0), TPoint2(0.25, 0.25), TPoint2(0.5, 0.5), TPoint2(1, 1)});
    m.press(128, 127, ToneCurveModel::kLeftButton);
    ASSERT_EQ(m.picked(), 2);
    m.move(10, 127);
    EXPECT_DOUBLE_EQ(Points(m, 0)[2].x, 0.25 + ToneCurveModel::kNeighbourGap);
    m.move(255, 127);
    EXPECT_DOUBLE_EQ(Points(m, 0)[2].x, 255.0 / 256);
    m.release();
    // Point 1 dragged right past point 2 (now at 255/256).
    m.press(64, 191, ToneCurveModel::kLeftButton);
    ASSERT_EQ(m.picked(), 1);
    m.move(255, 191);
    EXPECT_DOUBLE_EQ(Points(m, 0)[1].x, 255.0 / 256 - ToneCurveModel::kNeighbourGap);
    m.move(300, 191);
    // Outside the square: an inner point is removed rather than clamped.
    EXPECT_EQ(Points(m, 0).size(), 3u);
    EXPECT_FALSE(m.isDragging());
}

TEST(ToneCurveModel, InnerPointDraggedOutIsRemovedEndsAreClamped) {
    const struct { int x, y; } outside[] = {{-1, 127}, {257, 127}, {128, 256}, {128, -2}};
    for (const auto& o : outside) {
        ToneCurveModel m;
        m.press(128, 127, ToneCurveModel::kLeftButton);
        ASSERT_EQ(Points(m, 0).size(), 3u);
        m.move(o.x, o.y);
        EXPECT_EQ(Points(m, 0).size(), 2u) << o.x << "," << o.y;
        EXPECT_FALSE(m.isDragging());
    }
    ToneCurveModel m;
    m.press(0, 255, ToneCurveModel::kLeftButton);  // the end point (0, 0)
    ASSERT_EQ(m.picked(), 0);
    m.move(-40, -40);
    const std::vector<TPoint2> p = Points(m, 0);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].x, 0.0);
    EXPECT_EQ(p[0].y, 1.0);
    EXPECT_TRUE(m.isDragging());
    m.move(INT_MAX, INT_MIN);
    EXPECT_EQ(Points(m, 0)[0].x, 1.0 - ToneCurveModel::kNeighbourGap);
    EXPECT_EQ(Points(m, 0)[0].y, 1.0);
}

TEST(ToneCurveModel, RightClickRemovesInnerPointsOnly) {
    ToneCurveModel m;
    m.curve(0).SetPoints({TPoint2(0, 0), TPoint2(0.5, 0.5), TPoint2(1, 1)});
    m.press(0, 255, ToneCurveModel::kRightButton);
    EXPECT_EQ(Points(m, 0).size(), 3u);
    m.press(255, 0, ToneCurveModel::kRightButton);
    EXPECT_EQ(Points(m, 0).size(), 3u);
    // On the curve but away from any point: a right click adds nothing.
    m.press(192, 63, ToneCurveModel::kRightButton);
    EXPECT_EQ(Points(m, 0).size(), 3u);
    EXPECT_FALSE(m.isDragging());
    m.press(128, 127, ToneCurveModel::kRightButton);
    EXPECT_EQ(Points(m, 0).size(), 2u);
    EXPECT_TRUE(m.curve(0).IsIdentity());
}

TEST(ToneCurveModel, MasterOverridesTheChannelsOnEveryMove) {
    ToneCurveModel m;
    m.setChannel(ToneCurveModel::kRed);
    m.press(128, 127, ToneCurveModel::kLeftButton);
    m.move(128, 60);
    m.release();
    m.move(10, 10);  // another channel selected: nothing is copied
    EXPECT_EQ(Points(m, ToneCurveModel::kRed).size(), 3u);
    EXPECT_TRUE(m.curve(ToneCurveModel::kMaster).IsIdentity());
    neet::TToneCurves t = m.buildTables();
    EXPECT_EQ(t.rgb[32768], 32768.0);
    EXPECT_GT(t.red[32768], 40000.0);
    EXPECT_EQ(t.green[32768], 32768.0);

    m.setChannel(ToneCurveModel::kMaster);
    m.move(10, 10);
    for (int i = ToneCurveModel::kRed; i <= ToneCurveModel::kBlue; ++i)
        EXPECT_EQ(Points(m, i), Points(m, 0)) << i;
    t = m.buildTables();
    EXPECT_EQ(t.red, t.rgb);
    EXPECT_EQ(t.blue, t.rgb);
}

TEST(ToneCurveModel, TablesWithTheMasterSelectedApplyTheMasterToAllChannels) {
    ToneCurveModel m;
    m.setChannel(ToneCurveModel::kGreen);
    m.curve(ToneCurveModel::kGreen).SetPoints({TPoint2(0, 1), TPoint2(1, 0)});
    m.curve(ToneCurveModel::kMaster).SetPoints({TPoint2(0, 0.2), TPoint2(1, 0.2)});
    m.setChannel(ToneCurveModel::kMaster);
    const neet::TToneCurves t = m.buildTables();
    for (int i : {0, 30000, 65535}) {
        EXPECT_EQ(t.green[i], t.rgb[i]);
        EXPECT_NEAR(t.rgb[i], 0.2 * 65535, 1.0);
    }
}

TEST(ToneCurveModel, HoverThresholdsAreSevenOf256) {
    // Hover y maps to 1 - y / 256: y 128 is on the flat curve, y 121 exactly 7/256 above.
    const struct {
        int x, y;
        bool curve, point;
    } cases[] = {{128, 128, true, false}, {128, 122, true, false}, {128, 121, false, false},
                 {6, 128, true, true},    {7, 128, true, false},   {0, 121, false, false}};
    for (const auto& c : cases) {
        const ToneCurveModel m = FlatModel();
        EXPECT_EQ(m.hitPoint(0, c.x, c.y), c.curve) << c.x << "," << c.y;
        EXPECT_EQ(m.hitControlPoint(0, c.x, c.y), c.point) << c.x << "," << c.y;
    }
}

TEST(ToneCurveModel, ChannelAndSizeAreHeldToTheirRanges) {
    ToneCurveModel m;
    m.setChannel(7);
    EXPECT_EQ(m.channel(), ToneCurveModel::kBlue);
    m.setChannel(-3);
    EXPECT_EQ(m.channel(), ToneCurveModel::kMaster);
    m.setSize(0, -5);
    EXPECT_EQ(m.width(), 1);
    EXPECT_EQ(m.height(), 1);
    m.press(0, 0, ToneCurveModel::kLeftButton);  // any outcome, no crash
    m.move(INT_MIN, INT_MAX);
    m.release();
    m.setSize(512, 512);
    m.reset();
    m.curve(0).SetPoints({TPoint2(0, 0.5), TPoint2(1, 0.5)});
    // At 512 pixels the press radius is 7/512: pixel (256, 255) is (0.5, 0.5).
    m.press(256, 255 - 7, ToneCurveModel::kLeftButton);
    EXPECT_EQ(Points(m, 0).size(), 2u);
    m.press(256, 255 - 4, ToneCurveModel::kLeftButton);
    EXPECT_EQ(Points(m, 0).size(), 3u);
}

TEST(ToneCurveModel, ResetReturnsToTheMasterAndIdentity) {
    ToneCurveModel m;
    m.setChannel(ToneCurveModel::kBlue);
    m.press(128, 127, ToneCurveModel::kLeftButton);
    m.release();
    m.reset();
    EXPECT_EQ(m.channel(), ToneCurveModel::kMaster);
    for (int i = 0; i < ToneCurveModel::kCurveCount; ++i) EXPECT_TRUE(m.curve(i).IsIdentity());
}

TEST(ToneCurveModel, PaintsTheGraph) {
    ToneCurveModel m;
    m.setChannel(ToneCurveModel::kRed);
    neet::CImage32 image(256, 256);
    m.paintCurves(image);
    EXPECT_EQ(neet::GetPixel(image, 200, 20), 0xffffffffu);  // background
    const uint32_t cross = neet::GetPixel(image, 128, 10);
    EXPECT_NE(cross, 0xffffffffu);
    EXPECT_EQ(cross & 0xff, (cross >> 8) & 0xff);  // black at low opacity: grey
    // The identity passes column 64 at row 192 (table 63: 256 x 192 / 255); the red curve is
    // selected and opaque, the others faint over it.
    const uint32_t onCurve = neet::GetPixel(image, 64, 192);
    EXPECT_GT((onCurve >> 16) & 0xff, 0x90u);
    EXPECT_LT((onCurve >> 8) & 0xff, 0x40u);
    // End point (1, 1) is a black square at (256, 0) with a white centre; (0, 0) at (0, 256).
    EXPECT_EQ(neet::GetPixel(image, 253, 2), 0xff000000u);
    EXPECT_EQ(neet::GetPixel(image, 255, 0), 0xffffffffu);
    EXPECT_EQ(neet::GetPixel(image, 2, 253), 0xff000000u);
    EXPECT_EQ(neet::GetPixel(image, 0, 255), 0xffffffffu);
}

}  // namespace tone_curve_model_test
