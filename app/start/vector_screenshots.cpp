// The shapes are drawn by the vector layer itself, so the picture shows what a document shows.
#include "app/start/vector_screenshots.h"

#include <cmath>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/vector/vector_layer.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// Straight alpha over white.
QRgb OverWhite(uint32_t argb) {
    const int a = int(argb >> 24);
    // Adding 127 before dividing rounds to the nearest value. With alpha 255 the channel comes
    // back unchanged, with alpha 0 it becomes 255, and a channel of 176 at alpha 200 gives (35200
    // + 14025 + 127) / 255 = 193.
    auto channel = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(channel(int((argb >> 16) & 0xFF)), channel(int((argb >> 8) & 0xFF)),
                channel(int(argb & 0xFF)));
}

}  // namespace

// Works on a document of its own that lives only for this call, so the pixels are copied into the
// returned image before it goes away. A null image reports that the document, the layer or the
// drawing failed.
QImage makeVectorShapesPicture() {
    neet::CMangaEngine doc;
    if (!doc.Reset(kWidth, kHeight)) return QImage();
    neet::CMangaLayer* layer = doc.layers.Append(nullptr);
    if (!layer || !layer->Init(neet::kLayerVector, kWidth, kHeight, &doc)) return QImage();
    auto add = [&](uint32_t colour, bool aa) {
        neet::CShapeObject* s = doc.AddShape(layer, layer->GetVectorList().GetCount());
        if (s) {
            s->style.colour = colour;
            s->style.aa = aa;
        }
        return s;
    };
    if (neet::CShapeObject* s = add(0xff2f6fb0u, false)) s->SetRect(24, 24, 140, 100);
    if (neet::CShapeObject* s = add(0xffe07a30u, true)) {
        s->SetRect(190, 24, 120, 100);
        s->style.round = true;
        s->style.roundRate = 0.5;
    }
    if (neet::CShapeObject* s = add(0xff3a9a50u, true)) s->SetEllipse(330, 20, 130, 110);
    if (neet::CShapeObject* s = add(0xffb03060u, true)) {
        std::vector<neet::TPoint2> star;
        // Ten points 36 degrees apart, starting straight up, alternate between radius 78 for the
        // tips and 32 for the notches. For k = 0 that is (100, 152), and for k = 1 about (118.8,
        // 204.1).
        for (int k = 0; k < 10; ++k) {
            const double a = -M_PI / 2 + M_PI * k / 5, r = k % 2 ? 32 : 78;
            star.emplace_back(100 + r * std::cos(a), 230 + r * std::sin(a));
        }
        s->SetPolygon(star, false, 1.0);
        s->style.opacity = 200;
    }
    if (neet::CShapeObject* s = add(0xff202020u, true))
        s->SetLine({{200, 290}, {260, 170}, {320, 290}}, false, 1.0, 8);
    if (neet::CShapeObject* s = add(0xff6040a0u, false)) s->SetRectFrame(350, 160, 110, 130, 10);
    // Has to run before the image is read below, since the shapes added so far are only entries in
    // the layer's list.
    if (!layer->RasterizeVector()) return QImage();
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    const auto& image = layer->GetImage32();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) picture.setPixel(x, y, OverWhite(image.GetPixel(x, y)));
    return picture;
}

bool saveVectorShapesPicture(const QString& folder) {
    const QImage picture = makeVectorShapesPicture();
    // The null test stops a failed drawing from reaching the file system.
    return !picture.isNull() && picture.save(folder + "/vector_shapes.png");
}
