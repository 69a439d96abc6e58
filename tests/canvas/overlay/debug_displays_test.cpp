// The Help menu's debug displays in the overlay pass: the last stroke's input points, the
// document's and the current layer's bounds, the tile cells with their change-counter labels,
// partial updates that match full ones, and bad points and handle sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/numeric/math_util.h"
#include "canvas/view/view_debug.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"
#include "overlay_fixture.h"
#include "overlay_reference.h"

namespace neet {
namespace debug_displays_test {

using overlay_test::CountVisible;
using overlay_test::Scene;

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The first pixel within `reach` of (x, y), nearest rows first, whose colour (alpha ignored) is
// rgb and whose alpha is not zero; false when there is none.
bool ColourNear(const CImage32& image, int x, int y, int reach, uint32_t rgb) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            const uint32_t p = GetPixel(image, px, py);
            if ((p >> 24) != 0 && (p & 0xFFFFFFu) == rgb) return true;
        }
    return false;
}

TPoint2 Screen(const Scene& scene, double x, double y) {
    double sx = 0, sy = 0;
    scene.view->DocumentToScreen(x, y, sx, sy);
    return TPoint2(sx, sy);
}

TEST(DebugDisplays, EditCountLabelsTellTheTileStateByATable) {
    CImageTile<CImage32, 128> image;
    ASSERT_TRUE(image.Resize(300, 200));
    image.FillRect(130, 10, 5, 5, 0xFF00FF00u);  // allocates tile (1, 0)
    const uint64_t touched = image.GetCounter(1, 0);
    ASSERT_GT(touched, 0u);
    EXPECT_EQ(TileEditCountLabel(image, 1, 0), std::to_wstring(touched) + L" - 0 *");
    EXPECT_EQ(TileEditCountLabel(image, 0, 0), L"0 - 0");
    // Counters back to 0: the allocated tile shows "+", a coloured fill "#", the rest nothing.
    image.SetAllCounters(0);
    image.fills[2 + 1 * image.columns] = 0xFF102030u;
    struct Case {
        int col, row;
        const wchar_t* label;
    };
    const Case cases[] = {
        {1, 0, L"0 - 0 +"}, {2, 1, L"0 - 0 #"}, {0, 0, L"0 - 0"}, {0, 1, L"0 - 0"}};
    for (const Case& c : cases)
        EXPECT_EQ(TileEditCountLabel(image, c.col, c.row), c.label) << c.col << "," << c.row;
}

TEST(DebugDisplays, EditCountOutlinesSixCellsOfA300By200LayerEachWithALabel) {
    overlay_test::EnsureGuiApplication();
    Scene scene(300, 200, 420, 320);
    scene.Settings().debugLayerTileEditCount = true;
    scene.Render();
    const CImage32& overlay = *scene.view->GetOverlayImage();
    int labels = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            const TPoint2 p = Screen(scene, col * 128, row * 128);
            const int tx = TruncToInt(p.x) + 4, ty = TruncToInt(p.y) + 4;
            // The white box reaches 2 pixels past the text on every side.
            const bool box = tx - 2 < overlay.width && ty - 2 < overlay.height &&
                             GetPixel(overlay, tx - 2, ty - 2) == kWhite;
            bool ink = false;
            for (int y = ty; y < ty + 12 && y < overlay.height && !ink; ++y)
                for (int x = tx; x < tx + 30 && x < overlay.width && !ink; ++x)
                    ink = (GetPixel(overlay, x, y) & 0xFFFFFFu) != 0xFFFFFFu;
            const bool cell = col < 3 && row < 2;
            EXPECT_EQ(box, cell) << col << "," << row;
            EXPECT_EQ(ink && box, cell) << col << "," << row;
            labels += box;
        }
    EXPECT_EQ(labels, 6);
    // The line between the two rows of cells, in the middle of the first cell.
    const TPoint2 edge = Screen(scene, 64, 128);
    EXPECT_TRUE(ColourNear(overlay, TruncToInt(edge.x), TruncToInt(edge.y), 1, 0));
    scene.Settings().debugLayerTileEditCount = false;
    scene.Render();
    EXPECT_EQ(CountVisible(overlay), 0);
}

TEST(DebugDisplays, LayerBoundsShowTheDocumentsInGreyAndTheCurrentLayersInBlack) {
    Scene scene(300, 200, 420, 320);
    int below = 0;
    CMangaLayer* other = scene.doc.AddLayer(&below, false, false);
    ASSERT_NE(other, nullptr);
    other->GetImage32().FillRect(200, 150, 4, 4, 0xFF0000FFu);  // tile (1, 1)
    scene.doc.SetActiveLayer(0);
    CMangaLayer* layer = scene.doc.GetLayer(0);
    layer->GetImage32().ClearToDefault();
    layer->GetImage32().FillRect(10, 10, 4, 4, 0xFF00FF00u);  // tile (0, 0)
    layer->SetOffset(20, 30);
    layer->StoreTileBounds();
    other->StoreTileBounds();
    scene.doc.UpdateLayerBounds();
    const TRect all = *scene.doc.GetContentBounds();
    TRect own = layer->GetCachedTileBounds();
    own.Offset(20, 30);
    ASSERT_EQ(own, TRect(20, 30, 128, 128));
    ASSERT_GT(all.x + all.w, own.x + own.w);
    scene.Settings().debugLayerBound = true;
    scene.Render();
    const CImage32& overlay = *scene.view->GetOverlayImage();
    // The document's right edge is grey; the layer's right edge, inside it, is black.
    const TPoint2 right = Screen(scene, all.x + all.w, all.y + all.h / 2);
    EXPECT_TRUE(ColourNear(overlay, TruncToInt(right.x), TruncToInt(right.y), 1, 0x808080u));
    const TPoint2 mine = Screen(scene, own.x + own.w, own.y + own.h / 2);
    EXPECT_TRUE(ColourNear(overlay, TruncToInt(mine.x), TruncToInt(mine.y), 1, 0));
    EXPECT_FALSE(ColourNear(overlay, TruncToInt(mine.x), TruncToInt(mine.y), 1, 0x808080u));
    // An empty layer shows the document's box alone.
    layer->GetImage32().ClearToDefault();
    layer->StoreTileBounds();
    ASSERT_TRUE(layer->GetCachedTileBounds().IsEmpty());
    scene.Render();
    EXPECT_FALSE(ColourNear(overlay, TruncToInt(mine.x), TruncToInt(mine.y), 1, 0));
    EXPECT_TRUE(ColourNear(overlay, TruncToInt(right.x), TruncToInt(right.y), 1, 0x808080u));
    scene.Settings().debugLayerBound = false;
    scene.Render();
    EXPECT_EQ(CountVisible(overlay), 0);
}

TEST(DebugDisplays, LastStrokeShowsARedDotAtEachInputPointWhileSwitchedOn) {
    Scene scene(300, 200, 420, 320);
    scene.view->lastStroke = {TPoint2(100, 60), TPoint2(180, 120)};
    const CImage32& overlay = *scene.view->GetOverlayImage();
    scene.Render();
    EXPECT_EQ(CountVisible(overlay), 0);
    scene.Settings().debugShowStroke = true;
    scene.Render();
    const double d = scene.Settings().handleRadius * 1.2 * 1.5;
    for (const TPoint2& q : scene.view->lastStroke) {
        const TPoint2 p = Screen(scene, q.x, q.y);
        const int x = TruncToInt(p.x), y = TruncToInt(p.y);
        EXPECT_EQ(GetPixel(overlay, x, y), 0xFFFF0000u);
        // Between the red centre and the rim: the dark ring.
        EXPECT_EQ(GetPixel(overlay, x + TruncToInt(d * 0.4), y), 0xFF202020u);
        EXPECT_EQ(GetPixel(overlay, x + TruncToInt(d * 0.5) + 2, y), 0u);
    }
    scene.Settings().debugShowStroke = false;
    scene.Render();
    EXPECT_EQ(CountVisible(overlay), 0);
}

TEST(DebugDisplays, APartialUpdateThroughTheDisplaysEqualsAFullOne) {
    overlay_test::EnsureGuiApplication();
    Scene scene(300, 200, 420, 320);
    scene.view->lastStroke = {TPoint2(100, 60), TPoint2(101, 61), TPoint2(180, 120)};
    scene.Settings().debugShowStroke = true;
    scene.Settings().debugLayerTileEditCount = true;
    scene.Settings().debugLayerBound = true;
    scene.doc.GetLayer(0)->GetImage32().FillRect(10, 10, 4, 4, 0xFF00FF00u);
    scene.doc.GetLayer(0)->StoreTileBounds();
    scene.doc.UpdateLayerBounds();
    scene.Render();
    const CImage32& overlay = *scene.view->GetOverlayImage();
    CImage32 full;
    CopyFrom(full, overlay);
    // Rectangles through the middle of a dot and through the first cell's label.
    const TPoint2 dot = Screen(scene, 100, 60);
    const TPoint2 label = Screen(scene, 0, 0);
    const TRect cuts[] = {TRect(TruncToInt(dot.x) - 2, TruncToInt(dot.y) - 3, 5, 4),
                          TRect(TruncToInt(label.x) + 6, TruncToInt(label.y) + 3, 9, 7),
                          TRect(TruncToInt(dot.x), 0, 1, overlay.height)};
    for (const TRect& r : cuts) {
        scene.view->DrawOverlays(r, TViewUpdateOptions());
        int differing = 0;
        for (int y = 0; y < overlay.height; ++y)
            for (int x = 0; x < overlay.width; ++x)
                differing += GetPixel(overlay, x, y) != GetPixel(full, x, y);
        EXPECT_EQ(differing, 0) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

TEST(DebugDisplaysBadInput, PointsAndHandleSizesBeyondReason) {
    Scene scene(300, 200, 420, 320);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    scene.view->lastStroke = {TPoint2(nan, 10), TPoint2(10, inf), TPoint2(1e300, -1e300),
                              TPoint2(-1e9, 1e9)};
    scene.Settings().debugShowStroke = true;
    const CImage32& overlay = *scene.view->GetOverlayImage();
    scene.Render();
    EXPECT_EQ(CountVisible(overlay), 0);
    // A sane point shows only with a sane handle size.
    scene.view->lastStroke.push_back(TPoint2(100, 60));
    const double radii[] = {nan, inf, -5.0, 0.0, 1e12};
    for (double r : radii) {
        scene.Settings().handleRadius = r;
        scene.Render();
        EXPECT_EQ(CountVisible(overlay), 0) << r;
    }
    scene.Settings().handleRadius = 7.0;
    scene.Render();
    EXPECT_GT(CountVisible(overlay), 0);
}

TEST(DebugDisplaysBadInput, AOneByOneLayerHasOneCellAndAFolderNone) {
    overlay_test::EnsureGuiApplication();
    Scene scene(1, 1, 64, 48);
    scene.Settings().debugLayerTileEditCount = true;
    const CImage32& overlay = *scene.view->GetOverlayImage();
    scene.Render();
    const TPoint2 p = Screen(scene, 0, 0);
    EXPECT_EQ(GetPixel(overlay, TruncToInt(p.x) + 2, TruncToInt(p.y) + 2), kWhite);
    // A folder has no tiled image of its own: the display shows nothing.
    int index = 0;
    ASSERT_NE(scene.doc.AddFolder(&index, false, false), nullptr);
    scene.doc.SetActiveLayer(index);
    ASSERT_TRUE(scene.doc.GetLayer(scene.doc.GetLayers()->GetCurrent())->IsFolder());
    scene.Render();
    EXPECT_EQ(CountVisible(overlay), 0);
}

}  // namespace debug_displays_test
}  // namespace neet
