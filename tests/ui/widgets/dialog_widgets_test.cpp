// The filter dialogs' small widgets driven offscreen: histogram counts and bars by layer kind
// with the veil outside the levels, the direction dial, the centre picker's clamping, the
// pictures, the size hints at an interface scale of 1.5, and releases without a callback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "ui/widgets/widget_direction.h"
#include "ui/widgets/widget_histogram.h"
#include "ui/widgets/widget_picture.h"

// Outside any namespace: the resource initialiser is a global function of the library.
static void initIcons() {
    // The macro calls an initialiser by name at global scope; when the icons are linked from a
    // static library, nothing else may register them, and ":/images/..." paths would not open.
    Q_INIT_RESOURCE(ui_icons);
}

namespace dialog_widgets_test {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Expected background in the dark theme, and for the colour layer kinds even in the light theme.
constexpr uint32_t kDark = 0xFF404040u;
// Documents here are filled with one colour, so a whole layer lands in one bin per channel: 64 x
// 48 = 3072 counts.
constexpr int kPixels = 64 * 48;

// Restores scale 1 and the light theme however a test ends.
struct TScaleGuard {
    // The scale is global state, so the guard has to be built before the widgets whose size or
    // drawing depends on it.
    explicit TScaleGuard(double scale) { neet::SetUIScale(scale); }
    ~TScaleGuard() {
        neet::SetUIScale(1.0);
        neet::SetDarkTheme(false);
    }
};

// A move with the left button held (QTest's moves carry no button).
void DragTo(QWidget& w, QPoint p) {
    // A move event names no causing button; the held one goes in the buttons argument, which is
    // how a widget tells a drag from a hover.
    QMouseEvent event(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

void Show(QWidget& w, int width, int height) {
    w.resize(width, height);
    w.show();
    // A fatal assertion returns from this helper alone, so the calling test carries on after a
    // failure. The wait is in milliseconds, up to one minute.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
}

// A 64 x 48 document whose one layer of the kind is filled (32 and 64 bits: red 0x10, green
// 0x20, blue 0x30, opaque; 8 bits: 200); for a folder, a filled 32-bit layer inside one.
std::unique_ptr<neet::CMangaEngine> Document(int kind) {
    auto document = std::make_unique<neet::CMangaEngine>();
    // A folder is added later on top of an ordinary layer, so its document starts out as a 32-bit
    // one. Null tells the caller that setup failed.
    if (!document->Initialize(64, 48, kind == neet::kLayerFolder ? neet::kLayer32bpp : kind))
        return nullptr;
    neet::CMangaLayer* layer = document->GetLayer(0);
    if (kind == neet::kLayer32bpp || kind == neet::kLayerFolder)
        layer->GetImage32().FillRect(0, 0, 64, 48, 0xFF102030u);
    // Channels are 16 bits wide here: 0x1000, 0x2000 and 0x3000 have the high bytes 0x10, 0x20 and
    // 0x30, so the 64-bit layer is expected in the same bins as the 32-bit one.
    if (kind == neet::kLayer64bpp)
        layer->GetImage64().FillRect(0, 0, 64, 48, 0xFFFF'1000'2000'3000ull);
    if (kind == neet::kLayer8bpp) layer->GetImage8().FillRect(0, 0, 64, 48, 200);
    if (kind == neet::kLayerFolder) {
        // The folder above holds the layer and is the active layer.
        int index = 0;
        // The index is written by the call. It must come back as 1, directly above layer 0,
        // because it is used below to make the folder active.
        neet::CMangaLayer* folder = document->AddFolder(&index, false, false);
        if (!folder || index != 1) return nullptr;
        // Position alone does not nest the layer; the parent id is what puts its pixels inside the
        // folder.
        layer->SetParentId(folder->GetId());
        document->SetActiveLayer(index);
    }
    return document;
}

TEST(WidgetHistogram, CountsByLayerKind) {
    const std::vector<uint64_t> none(256, 0);
    const struct {
        int kind;
        int valueBin;  // -1: the value histogram stays empty
        bool channels;
    } cases[] = {{neet::kLayer8bpp, 200, false},
                 {neet::kLayer32bpp, 0x10, true},
                 {neet::kLayer64bpp, 0x10, true},
                 {neet::kLayer1bpp, -1, false},
                 {neet::kLayerFolder, 0x10, true}};
    for (const auto& c : cases) {
        auto document = Document(c.kind);
        ASSERT_TRUE(document) << c.kind;
        WidgetHistogram w;
        // A stale count in a bin that none of the fills touch, which must read 0 after the
        // computation.
        w.histogram().value[7] = 99;  // counts start over
        w.computeLevelHistogram(document.get());
        EXPECT_EQ(w.layerKind(), c.kind);
        const THistogramRecord& h = w.histogram();
        if (c.valueBin >= 0) {
            EXPECT_EQ(h.value[size_t(c.valueBin)], uint64_t(kPixels)) << c.kind;
        } else {
            EXPECT_EQ(h.value, none) << c.kind;
        }
        EXPECT_EQ(h.value[7], 0u);
        if (c.channels) {
            EXPECT_EQ(h.red[0x10], uint64_t(kPixels));
            EXPECT_EQ(h.green[0x20], uint64_t(kPixels));
            EXPECT_EQ(h.blue[0x30], uint64_t(kPixels));
            // The value histogram counts the channels separately rather than one brightness per
            // pixel: the same 3072 pixels fill bin 0x10 from red and bin 0x20 from green.
            EXPECT_EQ(h.value[0x20], uint64_t(kPixels));
        } else {
            EXPECT_EQ(h.red, none) << c.kind;
        }
    }
    WidgetHistogram w;
    // Without a document the kind becomes -1, which stands for no layer.
    w.computeLevelHistogram(nullptr);
    EXPECT_EQ(w.layerKind(), -1);
}

TEST(WidgetHistogram, BarsAndVeilByLayerKind) {
    TScaleGuard guard(1.0);
    const struct {
        int kind;
        bool dark;
        uint32_t background;  // 0: the image is left as it was
    } cases[] = {{neet::kLayer8bpp, false, kWhite},  {neet::kLayer8bpp, true, kDark},
                 {neet::kLayer32bpp, false, kDark},  {neet::kLayer64bpp, false, kDark},
                 {neet::kLayerFolder, false, kDark}, {neet::kLayer1bpp, false, 0}};
    // The first range leaves a single level clear, the second covers all levels, so no column is
    // veiled.
    const struct { int low, high; } ranges[] = {{128, 128}, {0, 255}};
    for (const auto& c : cases)
        for (const auto& r : ranges) {
            neet::SetDarkTheme(c.dark);
            WidgetHistogram w;
            Show(w, 256, 120);
            // At 256 pixels wide each column is one level, which lets the x positions below be
            // compared directly with low and high.
            ASSERT_EQ(w.view().width, 256);
            w.setLayerKind(c.kind);
            // A marker colour that neither background uses, so an image left unpainted can be told
            // from a painted one.
            neet::Fill(const_cast<neet::CImageView&>(w.view()), 0xFF123456u);
            w.paintHistogram(r.low, r.high);  // all counts 0: background and veil only
            for (int x : {0, 127, 128, 129, 255}) {
                const uint32_t got = neet::GetPixel(w.view(), x, 60);
                // Both ends of the range stay clear: with 128 to 128, columns 127 and 129 are
                // veiled and 128 is not.
                const bool veiled = x < r.low || x > r.high;
                if (c.background == 0)
                    EXPECT_EQ(got, 0xFF123456u) << x;
                else if (veiled)
                    EXPECT_NE(got, c.background) << c.kind << " x " << x;
                else
                    EXPECT_EQ(got, c.background) << c.kind << " x " << x;
            }
        }
}

TEST(WidgetHistogram, TallestBinFillsTheColumn) {
    TScaleGuard guard(1.0);
    auto document = Document(neet::kLayer8bpp);
    ASSERT_TRUE(document);
    WidgetHistogram w;
    Show(w, 256, 120);
    w.computeLevelHistogram(document.get());
    // Set after the computation, which would otherwise clear it. Bin 200 holds 3072 and bin 100
    // now 1536, so its bar should take half of the 120 rows, 60 to 119.
    w.histogram().value[100] = uint64_t(kPixels) / 2;
    w.paintHistogram(0, 255);
    // The tallest bin reaches row 0; the others are scaled against it.
    EXPECT_EQ(neet::GetPixel(w.view(), 200, 0), 0xFFA0A0A0u);
    EXPECT_EQ(neet::GetPixel(w.view(), 100, 59), kWhite);
    EXPECT_EQ(neet::GetPixel(w.view(), 100, 60), 0xFFA0A0A0u);
    // An empty bin draws nothing, not even on the bottom row.
    EXPECT_EQ(neet::GetPixel(w.view(), 10, 119), kWhite);
}

int pressCount = 0, releaseCount = 0, moveCount = 0;

TEST(WidgetHistogram, MouseCallsOnlyTheCallbacksSet) {
    WidgetHistogram w;
    Show(w, 64, 40);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5));  // none set: nothing to call
    w.onPress = [] { ++pressCount; };
    w.onRelease = [] { ++releaseCount; };
    w.onMove = [] { ++moveCount; };
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressCount, 1);
    EXPECT_EQ(releaseCount, 1);
}

// Angles are measured with y pointing down, so a click below the centre (75, 75) gives +pi/2 and
// one above gives -pi/2. The needle pixels lie 40 from the centre towards the click.
TEST(WidgetImageDir, FourPointsAroundTheCentre) {
    TScaleGuard guard(1.0);
    const double pi = std::acos(-1.0);
    const struct {
        QPoint at;
        double angle;
        QPoint needle;  // a pixel the needle then covers
        QPoint off;     // one it leaves to the disc
    } cases[] = {{{140, 75}, 0.0, {115, 75}, {75, 115}},
                 {{75, 140}, pi / 2, {75, 115}, {115, 75}},
                 {{10, 75}, pi, {35, 75}, {75, 35}},
                 {{75, 10}, -pi / 2, {75, 35}, {35, 75}}};
    for (const auto& c : cases) {
        WidgetImageDir w;
        Show(w, 150, 150);
        std::vector<double> reported;
        w.onRelease = [&](double a) { reported.push_back(a); };
        QTest::mouseClick(&w, Qt::LeftButton, {}, c.at);
        EXPECT_NEAR(w.angle(), c.angle, 1e-12) << c.at.x() << "," << c.at.y();
        // A click is a press and a release, and the angle is reported once for the pair.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], w.angle());
        const QImage shot = w.grab().toImage();
        EXPECT_EQ(shot.pixel(c.needle), kWhite);
        EXPECT_EQ(shot.pixel(c.off), 0xFFC0C0C0u);
        EXPECT_EQ(shot.pixel(2, 2), kWhite);  // outside the disc
    }
}

TEST(WidgetImageDir, DragTurnsOnlyWhilePressed) {
    WidgetImageDir w;
    Show(w, 150, 150);
    std::vector<double> reported;
    w.onRelease = [&](double a) { reported.push_back(a); };
    DragTo(w, QPoint(75, 140));  // not pressed: the needle stays
    EXPECT_EQ(w.angle(), 0.0);
    // The press lands on the left, a different direction from the drag's end, so the angle checked
    // next must come from the move.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 75));
    DragTo(w, QPoint(75, 140));
    EXPECT_NEAR(w.angle(), std::acos(-1.0) / 2, 1e-12);
    // Moves turn the needle silently; the callback waits for the release.
    EXPECT_TRUE(reported.empty());
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(75, 140));
    EXPECT_EQ(reported, std::vector<double>{w.angle()});
}

TEST(WidgetImageDir, ReleaseWithoutACallbackKeepsTheAngle) {
    WidgetImageDir w;
    Show(w, 150, 150);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(75, 140));
    EXPECT_NEAR(w.angle(), std::acos(-1.0) / 2, 1e-12);
}

TEST(WidgetLineConcentCenter, DragIsClampedToTheWidget) {
    TScaleGuard guard(1.0);
    // The picker keeps a pointer to this point and writes through it, so the point must outlive
    // the widget.
    QPointF centre(0.5, 0.5);
    WidgetLineConcentCenter w(&centre);
    Show(w, 150, 150);
    int released = 0;
    w.onRelease = [&] { ++released; };
    // Positions are fractions of the 150-pixel widget: (30, 60) gives 0.2 and 0.4. In (-20, 400),
    // x is held at 0 and y at 150, giving 0.0 and 1.0.
    const struct {
        QPoint at;
        double x, y;
    } moves[] = {
        {{30, 60}, 0.2, 0.4}, {{-20, 400}, 0.0, 1.0}, {{150, 0}, 1.0, 0.0}, {{75, 75}, 0.5, 0.5}};
    QTest::mousePress(&w, Qt::LeftButton, {}, moves[0].at);
    for (const auto& m : moves) {
        DragTo(w, m.at);
        EXPECT_DOUBLE_EQ(centre.x(), m.x) << m.at.x();
        EXPECT_DOUBLE_EQ(centre.y(), m.y) << m.at.y();
    }
    EXPECT_EQ(released, 0);
    // The release point counts too: the last move left the centre at (0.5, 0.5), and (300, -30)
    // takes it to the clamped corner (1, 0).
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(300, -30));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(centre.x(), 1.0);
    EXPECT_EQ(centre.y(), 0.0);
    // The marker sits on the border, its centre in the interface colour.
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixel(149, 0), neet::UIColorDefault());
    EXPECT_EQ(shot.pixel(75, 100), 0xFFA0A0A0u);  // the vertical line through the middle
}

TEST(WidgetLineConcentCenter, ReleaseWithoutACallbackStillSetsTheCentre) {
    QPointF centre(0.5, 0.5);
    WidgetLineConcentCenter w(&centre);
    Show(w, 150, 150);
    // 15 / 150 = 0.1 and 135 / 150 = 0.9, set by the click alone with onRelease left empty.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(15, 135));
    EXPECT_DOUBLE_EQ(centre.x(), 0.1);
    EXPECT_DOUBLE_EQ(centre.y(), 0.9);
}

TEST(WidgetImage32, SetImageCopiesAndNoneKeepsThePicture) {
    neet::CImage32 image(3, 2);
    neet::Fill(image, 0xFF00FF00u);
    neet::SetPixel(image, 2, 1, 0xFFFF0000u);
    WidgetImage32 w(&image);
    EXPECT_EQ(w.sizeHint(), QSize(3, 2));
    EXPECT_EQ(w.size(), QSize(3, 2));
    EXPECT_EQ(w.picture().pixel(2, 1), 0xFFFF0000u);
    neet::Fill(image, 0xFF0000FFu);  // a copy: the picture does not follow
    EXPECT_EQ(w.picture().pixel(0, 0), 0xFF00FF00u);
    // A null image is ignored rather than clearing the picture, so both the size and the pixels
    // stay.
    w.setImage(nullptr);
    EXPECT_EQ(w.sizeHint(), QSize(3, 2));
    EXPECT_EQ(w.picture().pixel(2, 1), 0xFFFF0000u);
    // Only a widget that never had an image has no size to suggest.
    WidgetImage32 empty;
    EXPECT_FALSE(empty.sizeHint().isValid());
}

TEST(DialogWidgets, SizeHintsAtScaleOneAndAHalf) {
    // Must run before the ":/images/icon_copy.png" lookups below.
    initIcons();
    QTemporaryDir dir;
    const QString small = QDir(dir.path()).filePath("small.png");
    QImage sixteen(16, 16, QImage::Format_ARGB32);
    sixteen.fill(0xFF336699u);
    ASSERT_TRUE(sixteen.save(small));
    ASSERT_TRUE(QFile::exists(":/images/icon_copy.png"));

    TScaleGuard guard(1.5);
    // The height is 120 x 1.5 = 180; the dial and the centre picker below give 150 x 1.5 = 225.
    EXPECT_EQ(WidgetHistogram().sizeHint(), QSize(2, 180));
    EXPECT_EQ(WidgetImageDir().sizeHint(), QSize(225, 225));
    QPointF centre(0.5, 0.5);
    EXPECT_EQ(WidgetLineConcentCenter(&centre).sizeHint(), QSize(225, 225));
    WidgetResource resource(small);
    // A picture's hint is its own pixel size times the scale: 16 x 1.5 = 24, for a file on disk as
    // for a built-in resource.
    EXPECT_EQ(resource.sizeHint(), QSize(24, 24));
    EXPECT_EQ(WidgetResource(":/images/icon_copy.png").sizeHint(), QSize(36, 36));
    // Drawn stretched over the whole widget.
    Show(resource, 40, 30);
    const QImage shot = resource.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), 0xFF336699u);
    EXPECT_EQ(shot.pixel(39, 29), 0xFF336699u);
}

}  // namespace dialog_widgets_test
