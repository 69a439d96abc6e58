// The brush preview panel: the split between size disc and stroke at narrow and wide panels, the
// discs' colours, the "*" of a working size that is not the stored one, and the click that
// brings the stored size back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "ui/panels/brush/widget_brush_preview.h"

namespace {

// Drives a real WidgetBrushPreview against the manager's current brush and reads the pixels of the
// pictures the panel keeps. The tests write straight into the shared CBrushInfo, so the change has
// to come before Make(), or be followed by renderSizeImage(), to be seen in the picture. The
// geometry test needs neither widget nor brush and calls brushPreviewGeometry() directly.
class BrushPreviewPanel : public ::testing::Test {
protected:
    void SetUp() override { saved = *Brush(); }
    // The panel goes first, so it no longer exists when the brush under it changes back. Without
    // the restore, the sizes set here would carry over into later tests, which share the same
    // current brush.
    void TearDown() override {
        preview.reset();
        *Brush() = saved;
    }
    static neet::CBrushInfo* Brush() {
        return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    }
    // Builds a new panel and drops the former one, so a loop can call it once per case. The fixed
    // size settles the split, and processing the events lets the show and its painting finish
    // before a test reads the images.
    void Make(int w, int h) {
        preview = std::make_unique<WidgetBrushPreview>();
        preview->setFixedSize(w, h);
        preview->show();
        QApplication::processEvents();
    }
    // Alpha is forced to ff, so comparisons are about colour alone.
    uint32_t SizePixel(int x, int y) const {
        return *const_cast<neet::CImageView&>(preview->sizeImage()).PixelPtr(x, y) | 0xff000000u;
    }
    // The pixels of the size image's top-left corner where the mark is drawn.
    std::vector<uint32_t> MarkCorner() const {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < neet::ScaleUI(14); ++y)
            for (int x = 0; x < neet::ScaleUI(12); ++x) pixels.push_back(SizePixel(x, y));
        return pixels;
    }

    neet::CBrushInfo saved;
    std::unique_ptr<WidgetBrushPreview> preview;
};

TEST(BrushPreviewGeometry, SplitsThePanelAndHoldsEachPictureTo512) {
    const struct {
        // The rows fit a disc side of two fifths of the width, held to the height and to 512, with
        // the stroke taking the rest up to 512. 10x40 gives 4 and 6; 240x80 would give 96, is held
        // to 80 and leaves 160; 1x1 still gives each part one pixel.
        int w, h, size, stroke;
    } cases[] = {{100, 40, 40, 60}, {2000, 80, 80, 512}, {2000, 600, 512, 512},  {10, 40, 4, 6},
                 {1, 1, 1, 1},      {240, 80, 80, 160},  {1280, 1000, 512, 512}, {100, 20, 20, 80}};
    for (const auto& c : cases) {
        const TBrushPreviewGeometry g = brushPreviewGeometry(c.w, c.h);
        EXPECT_EQ(g.sizeWidth, c.size) << c.w << "x" << c.h;
        EXPECT_EQ(g.strokeWidth, c.stroke) << c.w << "x" << c.h;
    }
}

TEST_F(BrushPreviewPanel, At100By40TheSizeImageIs40SquareAndTheStroke60Wide) {
    Make(100, 40);
    EXPECT_EQ(preview->sizeImage().Width(), 40);
    EXPECT_EQ(preview->sizeImage().Height(), 40);
    EXPECT_EQ(preview->strokeImage().Width(), 60);
    EXPECT_EQ(preview->strokeImage().Height(), 40);
}

TEST_F(BrushPreviewPanel, A2000WidePanelLeavesTheRestGrey) {
    Make(2000, 60);
    EXPECT_EQ(preview->sizeImage().Width(), 60);
    EXPECT_EQ(preview->strokeImage().Width(), 512);
    auto& display = const_cast<neet::CImageView&>(preview->displayImage());
    ASSERT_EQ(display.Width(), 2000);
    // The disc takes 60 columns and the stroke 512, so 572 is the first column past both and 1999
    // the last of the panel.
    for (int x : {572, 1000, 1999})
        for (int y : {0, 30, 59})
            EXPECT_EQ(*display.PixelPtr(x, y) | 0xff000000u, WidgetBrushPreview::kEmptyColor)
                << x << "," << y;
}

TEST_F(BrushPreviewPanel, AChangedSizeIsMarkedAndAClickRestoresTheStoredSize) {
    // R is the stored size and curR the working one. They start equal, so the corner saved in
    // plain has no mark.
    Brush()->R = 10;
    Brush()->curR = 10;
    Make(200, 60);
    const std::vector<uint32_t> plain = MarkCorner();
    Brush()->curR = 24;
    // Writing curR does not tell the panel anything; the picture has to be redrawn by hand before
    // the mark can appear.
    preview->renderSizeImage();
    EXPECT_NE(MarkCorner(), plain);
    QSignalSpy edited(preview.get(), &WidgetBrushPreview::brushEdited);
    // At 200x60 the disc fills columns 0 to 59, so this click lands on the stroke. The corner
    // matching plain afterwards shows that the click also redraws the size image.
    QTest::mouseClick(preview.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    EXPECT_EQ(Brush()->curR, 10);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(MarkCorner(), plain);
}

TEST_F(BrushPreviewPanel, InnerDiscFollowsTheMinimumSize) {
    neet::SetDarkTheme(false);
    Brush()->R = Brush()->curR = 30;
    const struct {
        double minR;
        uint32_t centre;
    } cases[] = {{0, 0xff808080u}, {0.5, 0xff000000u}, {1, 0xff000000u}};
    for (const auto& c : cases) {
        Brush()->minR = c.minR;
        Make(200, 60);
        EXPECT_EQ(SizePixel(30, 30), c.centre) << c.minR;
    }
    // minR 1 covers the outer disc wholly; at 0.5 the outer ring shows.
    Brush()->minR = 1;
    Make(200, 60);
    // The expected colours treat 30 as a diameter: the outer disc reaches 15 pixels from the
    // centre, and at minR 0.5 the inner one 7.5. A point 13 pixels out is therefore black at minR
    // 1 and grey at 0.5.
    EXPECT_EQ(SizePixel(30 + 13, 30), 0xff000000u);
    Brush()->minR = 0.5;
    Make(200, 60);
    EXPECT_EQ(SizePixel(30 + 13, 30), 0xff808080u);
}

TEST_F(BrushPreviewPanel, ADiscLargerThanThePictureFillsIt) {
    neet::SetDarkTheme(false);
    // R and curR are equal, which keeps the mark out of the corner read at (2, 2), and a minR of 0
    // leaves out the inner disc.
    Brush()->R = Brush()->curR = 2000;
    Brush()->minR = 0;
    Make(200, 60);
    EXPECT_EQ(SizePixel(2, 2), 0xff808080u);
    EXPECT_EQ(SizePixel(57, 57), 0xff808080u);
}

}  // namespace
