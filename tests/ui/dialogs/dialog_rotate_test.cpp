// The rotate-by-angle dialog and its dial: the thumbnail it turns, drags that accumulate across
// the left half-line, the edit's rounding and the texts it refuses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "ui/dialogs/dialog_rotate.h"

namespace {

// A 64 x 64 document whose layer has an opaque red bar right of the centre.
struct TRotateDocument {
    neet::CMangaEngine document;
    neet::CMangaLayer* layer = nullptr;

    explicit TRotateDocument(int32_t kind = neet::kLayer32bpp) {
        EXPECT_TRUE(document.Initialize(64, 64, kind));
        layer = document.GetLayer(document.layers.GetCurrent());
        if (!layer || kind != neet::kLayer32bpp) return;
        layer->GetImage32().FillRect(40, 28, 24, 8, 0xFFFF0000u);
        layer->GetMip32().RebuildAll();
    }
};

// Drags the dial through the points (dial pixels), pressing at the first.
void DragDial(WidgetLayerRotate* dial, const std::vector<QPoint>& points) {
    QMouseEvent press(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(dial, &press);
    for (size_t i = 1; i < points.size(); ++i) {
        QMouseEvent move(QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dial, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(dial, &release);
}

// Points on a circle of radius r about the dial's centre, from degrees a0 to a1 (screen sense,
// y down) in steps.
std::vector<QPoint> Arc(const WidgetLayerRotate* dial, double a0, double a1, int steps,
                        double r = 60) {
    const int cx = dial->width() / 2, cy = dial->height() / 2;
    std::vector<QPoint> out;
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * M_PI / 180;
        out.emplace_back(cx + int(std::lround(r * std::cos(a))),
                         cy + int(std::lround(r * std::sin(a))));
    }
    return out;
}

bool IsRed(uint32_t p) {
    return (p & 0x00FFFFFFu) == 0x00FF0000u;
}

}  // namespace

TEST(DialogLayerRotate, ControlsTextsAndTheThumbnailTurnedClockwise) {
    TRotateDocument doc;
    DialogLayerRotate dialog(doc.layer);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Designate Rotate Degree"));
    ASSERT_NE(dialog.angleEdit(), nullptr);
    EXPECT_EQ(dialog.angleEdit()->text(), QStringLiteral("0"));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Angle") && labels.contains("Degree"))
        << labels.join(",").toStdString();

    // A 64 x 64 layer fits 260 x 260: the dial is 20 pixels larger.
    WidgetLayerRotate* dial = dialog.dialWidget();
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->sizeHint(), QSize(280, 280));
    const neet::CImage32& picture = dial->picture();
    const int c = 140;
    // Unturned: the bar lies right of the centre; the margins show the checkerboard.
    EXPECT_TRUE(IsRed(neet::GetPixel(picture, c + 80, c)));
    EXPECT_FALSE(IsRed(neet::GetPixel(picture, c, c + 80)));
    EXPECT_EQ(neet::GetPixel(picture, 0, 0), 0xFFF0F0F0u);
    EXPECT_EQ(neet::GetPixel(picture, 8, 0), 0xFFE0E0E0u);

    // Typing 90 turns it a quarter clockwise on screen: the bar points down.
    dialog.angleEdit()->selectAll();
    QTest::keyClicks(dialog.angleEdit(), "90");
    EXPECT_EQ(dialog.angle(), 90.0);
    EXPECT_TRUE(IsRed(neet::GetPixel(picture, c, c + 80)));
    EXPECT_FALSE(IsRed(neet::GetPixel(picture, c + 80, c)));
}

TEST(DialogLayerRotate, TypedTextsThatAreNoFiniteNumberAreIgnored) {
    TRotateDocument doc;
    DialogLayerRotate dialog(doc.layer);
    QLineEdit* edit = dialog.angleEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "12.5");
    EXPECT_EQ(dialog.angle(), 12.5);
    // Whole texts as a paste would leave them (typing "1e999" passes through "1e99").
    for (const char* bad : {"nan", "inf", "-inf", "1e999", "-1e999", "abc", ""}) {
        edit->setText(QString::fromLatin1(bad));
        dialog.onRotate();
        EXPECT_EQ(dialog.angle(), 12.5) << bad;
    }
}

TEST(DialogLayerRotate, DragsAccumulateAcrossTheLeftHalfLineAndTheEditShowsTheRounding) {
    TRotateDocument doc;
    DialogLayerRotate dialog(doc.layer);
    WidgetLayerRotate* dial = dialog.dialWidget();
    QLineEdit* edit = dialog.angleEdit();

    // From just above the left half-line (atan2 near +180) to just below it (near -180),
    // clockwise on screen in y-down terms is growing angle: 170 -> 190 sweeps +20.
    DragDial(dial, Arc(dial, 170, 190, 4));
    EXPECT_NEAR(dialog.angle(), 20.0, 1.5);
    EXPECT_EQ(edit->text(), QString::number(std::lround(dialog.angle())));

    // Three whole turns clockwise add 1080 degrees.
    edit->selectAll();
    QTest::keyClicks(edit, "0");
    DragDial(dial, Arc(dial, 0, 1080, 72));
    EXPECT_NEAR(dialog.angle(), 1080.0, 1.0);
    EXPECT_EQ(edit->text(), QStringLiteral("1080"));

    // Typed 12.5, then a small drag: the edit shows the rounded angle, the exact one is kept.
    edit->selectAll();
    QTest::keyClicks(edit, "12.5");
    DragDial(dial, Arc(dial, 0, 10, 2));
    const double exact = dialog.angle();
    EXPECT_NE(exact, std::round(exact));
    EXPECT_EQ(edit->text(), QString::number(std::lround(exact)));
    // A turn the other way goes negative, never wrapped.
    DragDial(dial, Arc(dial, 0, -400, 40));
    EXPECT_LT(dialog.angle(), -350.0);
}

TEST(DialogLayerRotate, PreviewByLayerKind) {
    // 8-bit ink is black on white; 1- and 64-bit layers give the 21 x 21 empty dial; a text
    // layer has no dial shown.
    {
        TRotateDocument doc(neet::kLayer8bpp);
        doc.layer->GetImage8().FillRect(40, 28, 24, 8, 255);
        doc.layer->GetMip8().RebuildAll();
        DialogLayerRotate dialog(doc.layer);
        const neet::CImage32& picture = dialog.dialWidget()->picture();
        EXPECT_EQ(neet::GetPixel(picture, 220, 140), 0xFF000000u);
        EXPECT_EQ(neet::GetPixel(picture, 40, 140), 0xFFFFFFFFu);
    }
    for (int32_t kind : {neet::kLayer1bpp, neet::kLayer64bpp}) {
        TRotateDocument doc(kind);
        DialogLayerRotate dialog(doc.layer);
        EXPECT_EQ(dialog.dialWidget()->sizeHint(), QSize(21, 21)) << kind;
    }
    TRotateDocument doc;
    doc.layer->SetKind(neet::kLayerText);
    DialogLayerRotate text(doc.layer);
    EXPECT_TRUE(text.dialWidget()->isHidden());
    // Without a layer there are no controls and the angle is 0.
    DialogLayerRotate none(nullptr);
    EXPECT_EQ(none.angleEdit(), nullptr);
    EXPECT_EQ(none.angle(), 0.0);
}
