// Layers the PSD file holds only as pixels (text in either direction, vector shapes, a 3D scene,
// pen strokes, comic materials) go out where the document shows them and under their names:
// psd-tools finds each layer's box and pixels equal to the layer drawn alone by our compositor,
// and reading the file back gives the same pixels again.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/material/layer_overlay.h"
#include "engine/material/material_item.h"
#include "engine/render/drawer.h"
#include "engine/text/text_data.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "formats/psd/psd_reader.h"
#include "formats/psd/psd_writer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace psd_rasterised_layers_test {

using neet::CMangaEngine;
using neet::CMangaLayer;

constexpr int kWidth = 200;
constexpr int kHeight = 150;
// The layer of Document() holding the 3D scene.
constexpr int kSceneLayer = 4;

// Text needs the fonts of a GUI application; one for the whole program, made on first use.
void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "psd_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// For every layer psd-tools lists: its name, box, the box of the reference picture's pixels
// (the layer drawn alone at the canvas size, RGBA, in <folder>/<n>.rgba) and the largest
// difference between the layer's pixels and the reference within the canvas, alpha and colour
// apart (colour only where alpha reaches 16, where it carries).
const char kCompare[] = R"(
import json, sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
folder = sys.argv[2]
w, h = psd.size
out = []
for n, layer in enumerate(psd.descendants()):
    ref = open('%s/%d.rgba' % (folder, n), 'rb').read()
    xs = [i % w for i in range(w * h) if ref[4 * i + 3]]
    ys = [i // w for i in range(w * h) if ref[4 * i + 3]]
    box = [min(xs), min(ys), max(xs) + 1, max(ys) + 1] if xs else [0, 0, 0, 0]
    left, top, right, bottom = layer.bbox
    pixels = layer.topil().convert('RGBA').tobytes() if right > left else b''
    lw = right - left
    alpha = 0
    colour = 0
    for y in range(h):
        for x in range(w):
            r = ref[4 * (y * w + x):4 * (y * w + x) + 4]
            if left <= x < right and top <= y < bottom:
                i = 4 * ((y - top) * lw + (x - left))
                p = pixels[i:i + 4]
            else:
                p = b'\0\0\0\0'
            alpha = max(alpha, abs(p[3] - r[3]))
            if r[3] >= 16 and p[3] >= 16:
                colour = max(colour, max(abs(p[c] - r[c]) for c in range(3)))
    out.append({'name': layer.name, 'bbox': [left, top, right, bottom], 'ref': box,
                'alpha': alpha, 'colour': colour})
print(json.dumps(out))
)";

// The layer drawn alone over nothing at the canvas size.
bool RenderAlone(CMangaEngine& doc, const CMangaLayer& layer,
                 neet::CImageTile<neet::CImage32, 128>& out) {
    neet::CMangaDrawOption option;
    option.background = 0;
    option.targetLayerId = layer.GetId();
    return out.Resize(doc.GetWidth(), doc.GetHeight()) &&
           CMangaEngine::RenderToImageParallel(&out, nullptr, &doc, option, nullptr);
}

bool WriteRgba(const neet::CImageTile<neet::CImage32, 128>& image, const QString& path) {
    QByteArray bytes;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.GetPixel(x, y);
            bytes.append(char(p >> 16)).append(char(p >> 8)).append(char(p)).append(char(p >> 24));
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The largest alpha difference, and colour difference where both alphas reach 16.
void Differences(const neet::CImageTile<neet::CImage32, 128>& a,
                 const neet::CImageTile<neet::CImage32, 128>& b, int& alpha, int& colour) {
    alpha = colour = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = a.GetPixel(x, y);
            const uint32_t q = b.GetPixel(x, y);
            alpha = std::max(alpha, std::abs(int(p >> 24) - int(q >> 24)));
            if ((p >> 24) < 16 || (q >> 24) < 16) continue;
            for (int shift : {0, 8, 16})
                colour =
                    std::max(colour, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    }
}

// Every kind the file holds rasterised, each away from the document's corner.
std::unique_ptr<CMangaEngine> Document() {
    EnsureGuiApplication();
    auto doc = std::make_unique<CMangaEngine>();
    if (!doc->Initialize(kWidth, kHeight, neet::kLayer32bpp)) return nullptr;
    doc->checkerBG = true;
    doc->GetLayer(0)->GetImage32().FillRect(0, 0, 16, 16, 0xff4080c0u);
    int index = -1;

    for (const wchar_t* face : {L"DejaVu Sans", L"@DejaVu Sans"}) {
        CMangaLayer* text = doc->AddTextLayer(&index, false, false);
        if (!text) return nullptr;
        neet::CTextLayerData& t = text->GetText();
        t.SetFont(face, 0);
        t.unit = neet::kTextUnitPixel;
        t.cs = 22;
        t.antialias = true;
        t.color = 0xff2040a0u;
        t.AddLine(L"Hello");
        t.SetOffset(face[0] == L'@' ? 20 : 90, face[0] == L'@' ? 30 : 70);
        if (!text->RenderText()) return nullptr;
    }

    CMangaLayer* shapes = doc->AddVectorLayer(&index, false, false);
    if (!shapes) return nullptr;
    neet::CShapeObject* shape = shapes->GetVectorList().AddObject(nullptr);
    if (!shape) return nullptr;
    shape->SetOwner(doc.get());
    shape->SetText(L"");
    neet::CTextData& record = shape->GetTextData();
    record.SetFont(L"DejaVu Sans", 0);
    record.unit = neet::kTextUnitPixel;
    record.cs = 18;
    record.AddLine(L"Shape");
    shape->style.aa = true;
    shape->style.colour = 0xff208040u;
    shape->SetPosition(110, 20);
    if (!shape->RenderText() || !shapes->RasterizeVector()) return nullptr;

    CMangaLayer* scene = doc->AddVectorLayer(&index, false, false);
    if (!scene) return nullptr;
    neet::CShapeObject* stage = scene->GetVectorList().AddObject(nullptr);
    if (!stage) return nullptr;
    stage->SetOwner(doc.get());
    if (!neet::MakeStarterScene(*stage, 130, 110, kWidth, kHeight) || !scene->RasterizeVector())
        return nullptr;

    CMangaLayer* pen = doc->AddPenLayer(&index, false, false);
    if (!pen) return nullptr;
    pen->GetImage32().FillRect(10, 12, 30, 6, 0xff803020u);
    pen->SetOffset(40, 100);
    pen->OnUpdate();

    CMangaLayer* comic = doc->AddLayer(&index, false, false);
    if (!comic) return nullptr;
    comic->GetImage32().FillRect(2, 3, 12, 8, 0xff101010u);
    comic->SetOffset(150, 20);
    comic->OnUpdate();
    neet::CImage32 picture(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) *picture.PixelPtr(x, y) = 0xffc00000u | uint32_t(x * 40 + y);
    neet::CMaterialItem placed;
    placed.SetPlacement(170, 120, 1, 1, 0);
    if (!comic->GetOverlay().AddBitmap(picture, placed, true)) return nullptr;
    return doc;
}

TEST(PsdRasterisedLayers, EachLayerStandsWhereTheDocumentShowsItUnderItsName) {
    std::unique_ptr<CMangaEngine> doc = Document();
    ASSERT_NE(doc, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString psd = dir.filePath("kinds.psd");
    neet::CPSDWriter writer;
    ASSERT_EQ(writer.SavePSD(psd.toStdWString(), *doc, nullptr, nullptr, nullptr),
              neet::EPsdWriteResult::kOk);

    const int count = doc->GetLayers()->GetCount();
    std::vector<std::unique_ptr<neet::CImageTile<neet::CImage32, 128>>> alone;
    for (int i = 0; i < count; ++i) {
        alone.push_back(std::make_unique<neet::CImageTile<neet::CImage32, 128>>());
        ASSERT_TRUE(RenderAlone(*doc, *doc->GetLayer(i), *alone.back()));
        // A 3D scene is a drawing aid that renders of the document leave out, here as on screen.
        if (i != kSceneLayer) ASSERT_TRUE(alone.back()->HasContent()) << i;
        ASSERT_TRUE(WriteRgba(*alone.back(), dir.filePath(QString("%1.rgba").arg(i))));
    }

    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start("/usr/bin/python3", {"-c", kCompare, psd, dir.path()});
    ASSERT_TRUE(python.waitForFinished(-1));
    const QByteArray out = python.readAll();
    ASSERT_EQ(python.exitCode(), 0) << out.constData();
    const QJsonArray layers = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(layers.size(), count) << out.constData();
    for (int i = 0; i < count; ++i) {
        const QJsonObject l = layers[i].toObject();
        const std::wstring name = doc->GetLayer(i)->GetName();
        SCOPED_TRACE(QString::fromStdWString(name).toStdString());
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(l["name"].toString().toStdWString(), name);
        EXPECT_EQ(l["bbox"].toArray(), l["ref"].toArray()) << out.constData();
        EXPECT_LE(l["alpha"].toInt(), 1) << out.constData();
        EXPECT_LE(l["colour"].toInt(), 2) << out.constData();
    }

    // Read back, every layer draws alone as it did before.
    auto back = std::make_unique<CMangaEngine>();
    neet::CPSDReader reader;
    ASSERT_TRUE(reader.OpenPSD(psd.toStdWString(), back.get(), nullptr));
    ASSERT_EQ(back->GetLayers()->GetCount(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->GetLayer(i)->GetName(), doc->GetLayer(i)->GetName());
        neet::CImageTile<neet::CImage32, 128> again;
        ASSERT_TRUE(RenderAlone(*back, *back->GetLayer(i), again));
        int alpha = 0, colour = 0;
        Differences(*alone[size_t(i)], again, alpha, colour);
        EXPECT_LE(alpha, 1);
        EXPECT_LE(colour, 2);
    }
}

}  // namespace psd_rasterised_layers_test
