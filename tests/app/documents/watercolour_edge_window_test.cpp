// The watercolour edge through the window: a document whose layer carries the strong edge opens
// showing its rim, and a stroke painted over it leaves the layer and the screen as a whole
// recompute (the same document saved and opened again) shows them.
#include <QImage>
#include <cstdint>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_effect.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace watercolour_edge_window_test {

constexpr int kW = 300;
constexpr int kH = 220;
constexpr uint32_t kSquare = 0xFF3070B0u;

QImage GrabDocument(WidgetCanvas* canvas) {
    return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32).copy(0, 0, kW, kH);
}

std::vector<uint32_t> Pixels(const neet::CImageTile<neet::CImage32, 128>& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// A document of one 32-bit layer: an opaque square with the strong edge, 4 pixels wide.
bool WriteEdgeDocument(const QString& path) {
    neet::CMangaEngine doc;
    if (!doc.Initialize(kW, kH, neet::kLayer32bpp)) return false;
    neet::CMangaLayer* layer = doc.GetLayer(0);
    if (!layer) return false;
    layer->GetImage32().FillRect(60, 50, 160, 110, kSquare);
    layer->GetEffect().SetType(2);
    layer->GetEffect().SetEdgeWidth(4);
    neet::MDPSaveOptions options;
    return neet::SaveMDP(doc, path.toStdWString(), options);
}

TEST_F(DocumentWindowTest, WatercolourEdgeOpensWithItsRimAndFollowsAStroke) {
    const QString path = TempPath("edge.mdp");
    ASSERT_TRUE(WriteEdgeDocument(path));
    WidgetCanvas* canvas = window->openFileInNewCanvas(path, false, false);
    ASSERT_NE(canvas, nullptr);
    PlaceAtOrigin(canvas);
    neet::CMangaEngine* e = canvas->engine();
    neet::CMangaLayer* layer = e->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetEffect().GetType(), 2);
    ASSERT_TRUE(layer->ShowsEffect());

    // The rim: darker at the outline than inside, on the screen as in the output.
    const QImage opened = GrabDocument(canvas);
    const QRgb inside = opened.pixel(140, 100);
    const QRgb rim = opened.pixel(60, 100);
    EXPECT_LT(qRed(rim) + qGreen(rim) + qBlue(rim), qRed(inside) + qGreen(inside) + qBlue(inside));
    EXPECT_NE(layer->GetMipLevel32(0)->GetPixel(60, 100), kSquare);
    EXPECT_EQ(layer->GetMipLevel32(0)->GetPixel(140, 100), kSquare);

    // A stroke across the square's top edge.
    Stroke(canvas, QPointF(20, 50), QPointF(280, 58), 40);
    ASSERT_NE(Pixels(layer->GetImage32()), std::vector<uint32_t>());
    neet::CMangaLayerEffect whole;
    whole.CopySettings(layer->GetEffect());
    ASSERT_TRUE(whole.Update32(layer->GetImage32(), nullptr));
    EXPECT_EQ(Pixels(*layer->GetMipLevel32(0)), Pixels(*whole.GetLevel32(0)));

    // The screen equals the same document saved and opened afresh.
    const QImage stroked = GrabDocument(canvas);
    EXPECT_NE(stroked, opened);
    const QString again = TempPath("edge-stroked.mdp");
    neet::MDPSaveOptions options;
    ASSERT_TRUE(neet::SaveMDP(*e, again.toStdWString(), options));
    WidgetCanvas* reopened = window->openFileInNewCanvas(again, false, false);
    ASSERT_NE(reopened, nullptr);
    PlaceAtOrigin(reopened);
    EXPECT_EQ(GrabDocument(reopened), stroked);
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace watercolour_edge_window_test
}  // namespace documents_test
