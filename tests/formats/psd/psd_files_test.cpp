// Real PSD files written by other programs: every one opens and matches its reference, or is
// refused with its error code and the document left as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <string>
#include <vector>

#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_reader.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/qt/image_load.h"
#include "tests/formats/psd/psd_test_util.h"

namespace psd_files_test {

using neet::CImage32;
using neet::CMangaEngine;
using neet::CMangaLayer;
using neet::CPSDReader;
using psd_test_util::LayerPixel;
using psd_test_util::TestDataPath;

// Ends with a slash because case names are appended to it directly.
const std::string kAgPsd = "psd/ag-psd/read/";

// ag-psd's blend mode names as this program's modes; keys it has no mode for stay normal.
int ModeFromAgName(const QString& name) {
    static const std::map<QString, int> modes = {
        {"pass through", neet::kBlendThrough},
        {"multiply", neet::kBlendMul},
        {"linear dodge", neet::kBlendAdd},
        {"subtract", neet::kBlendSub},
        {"divide", neet::kBlendDiv},
        {"overlay", neet::kBlendOverlay},
        {"screen", neet::kBlendScreen},
        {"lighten", neet::kBlendLight},
        {"darken", neet::kBlendDark},
        {"difference", neet::kBlendDiff},
        {"exclusion", neet::kBlendExclusion},
        {"color dodge", neet::kBlendDodge},
        {"color burn", neet::kBlendBurn},
        {"linear burn", neet::kBlendLBurn},
        {"soft light", neet::kBlendSoftLight},
        {"hard light", neet::kBlendHardLight},
        {"hue", neet::kBlendHue},
        {"saturation", neet::kBlendSaturation},
        {"color", neet::kBlendColor},
        {"luminosity", neet::kBlendLuminosity},
        {"hard mix", neet::kBlendHardMix},
    };
    const auto it = modes.find(name);
    // The plain name "normal" is not in the table and gets its mode here too, as does a layer
    // whose blendMode is absent.
    return it == modes.end() ? neet::kBlendNormal : it->second;
}

// One layer or folder of data.json after flattening. Its place in the list is the index the same
// layer should have in the document, which lets the test walk both with one counter.
struct TAgLayer {
    QJsonObject json;
    bool group = false;
    int parent = -1;  // index into the flattened list
};

// Counts the node itself and everything below it, so a leaf gives 1.
int CountFlat(const QJsonObject& node) {
    int n = 1;
    for (const QJsonValue& child : node["children"].toArray()) n += CountFlat(child.toObject());
    return n;
}

// The tree of data.json in this program's list order: bottom first, a folder right above its
// contents.
void Flatten(const QJsonArray& children, int parent, std::vector<TAgLayer>* out) {
    for (const QJsonValue& value : children) {
        TAgLayer entry;
        entry.json = value.toObject();
        entry.group = entry.json.contains("children");
        entry.parent = parent;
        if (entry.group) {
            // The children need their folder's index before the folder is in the list. It lands
            // after all its descendants, which number CountFlat minus one. With 1 entry already
            // listed and a folder of 2 leaves, CountFlat is 3 and folderAt is 1 + 3 - 1 = 3: the
            // leaves take 1 and 2.
            const int folderAt = int(out->size()) + CountFlat(entry.json) - 1;
            Flatten(entry.json["children"].toArray(), folderAt, out);
        }
        // Pushed after the recursion, otherwise folderAt would be wrong and the folder would lie
        // below its contents.
        out->push_back(entry);
    }
}

QJsonObject LoadJson(const std::string& path) {
    QFile f(QString::fromStdString(path));
    // A missing file and one that does not parse both give an empty object, which the layer test
    // takes as a case to skip.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Pixels of the reference equal the document's layer over its rectangle: alpha exactly, colour
// where alpha is 255 (the reference's colours of translucent pixels went through a
// premultiplied canvas and lost precision).
std::string CompareLayerToPng(const CMangaLayer& layer, const std::string& png, int left, int top) {
    QImage ref(QString::fromStdString(png));
    if (ref.isNull()) return "no reference " + png;
    ref = ref.convertToFormat(QImage::Format_ARGB32);
    int bad = 0;
    std::string first;
    for (int y = 0; y < ref.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        for (int x = 0; x < ref.width(); ++x) {
            const uint32_t want = row[x];
            const uint32_t got = LayerPixel(layer, left + x, top + y);
            // For a reference of 80FF0000 the pixel 80FE0000 passes, as only alpha counts; for
            // FFFF0000 the pixel FFFE0000 fails.
            const bool same = (want >> 24) == (got >> 24) && ((want >> 24) != 255 || want == got);
            // bad++ runs only for differing pixels, so the text is made once, for the first. Its
            // coordinates count from the reference's corner, not the document's.
            if (!same && bad++ == 0) {
                char text[128];
                std::snprintf(text, sizeof text, "(%d,%d) want %08x got %08x", x, y, want, got);
                first = text;
            }
        }
    }
    return bad ? std::to_string(bad) + " pixels differ, first " + first : "";
}

// The merged picture against canvas.png where the reference is opaque.
std::string CompareOpaque(const CImage32& image, const std::string& png) {
    QImage ref(QString::fromStdString(png));
    if (ref.isNull()) return "no reference " + png;
    ref = ref.convertToFormat(QImage::Format_ARGB32);
    // Checked before the loop, which reads the image at the reference's coordinates and would run
    // past a smaller one.
    if (ref.width() != image.Width() || ref.height() != image.Height()) return "size differs";
    int bad = 0;
    for (int y = 0; y < ref.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        for (int x = 0; x < ref.width(); ++x)
            if (qAlpha(row[x]) == 255 && (row[x] & 0xFFFFFFu) != (image.RowPtr(y)[x] & 0xFFFFFFu))
                ++bad;
    }
    return bad ? std::to_string(bad) + " opaque pixels differ" : "";
}

// One case per folder, sorted by name. A missing data folder gives an empty list, and the loops
// over it then check nothing.
std::vector<std::string> AgCases() {
    std::vector<std::string> cases;
    for (const QString& name : QDir(QString::fromStdString(TestDataPath(kAgPsd)))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        cases.push_back(name.toStdString());
    return cases;
}

// Files refused for their depth: 32-bit float.
bool AgRefusedForDepth(const std::string& name) {
    return name == "32bits";
}

TEST(PsdAgFiles, MergedPictureEqualsCanvasWhereOpaque) {
    int checked = 0;
    for (const std::string& name : AgCases()) {
        const std::string dir = TestDataPath(kAgPsd + name + "/");
        // 16bits: the reference left the 16-bit placeholder black.
        if (!QFile::exists(QString::fromStdString(dir + "canvas.png")) || name == "16bits")
            continue;
        CImage32 merged;
        const bool read = neet::ReadPSDMergedImage(
            QString::fromStdString(dir + "src.psd").toStdWString(), merged);
        // A refused file has to be handled before the ASSERT, which would end the whole test at
        // that case.
        if (AgRefusedForDepth(name)) {
            EXPECT_FALSE(read) << name;
            continue;
        }
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(CompareOpaque(merged, dir + "canvas.png"), "") << name;
        ++checked;
    }
    // Keeps the test from passing with little or no data: skipped and refused cases do not count.
    EXPECT_GE(checked, 25);
}

TEST(PsdAgFiles, LayersMatchDataAndPngs) {
    int layersChecked = 0;
    for (const std::string& name : AgCases()) {
        const std::string dir = TestDataPath(kAgPsd + name + "/");
        const QJsonObject data = LoadJson(dir + "data.json");
        if (data.isEmpty()) continue;  // cmyk has its own test
        CMangaEngine doc;
        CPSDReader reader;
        const bool opened =
            reader.OpenPSD(QString::fromStdString(dir + "src.psd").toStdWString(), &doc, nullptr);
        if (AgRefusedForDepth(name)) {
            EXPECT_FALSE(opened) << name;
            EXPECT_EQ(reader.GetErrorCode(), neet::kPsdErrorDepth) << name;
            continue;
        }
        ASSERT_TRUE(opened) << name;
        EXPECT_EQ(doc.GetWidth(), data["width"].toInt()) << name;
        EXPECT_EQ(doc.GetHeight(), data["height"].toInt()) << name;

        std::vector<TAgLayer> expected;
        Flatten(data["children"].toArray(), -1, &expected);
        if (expected.empty()) {
            // Merged image only: one layer holding it.
            EXPECT_EQ(doc.GetLayers()->GetCount(), 1) << name;
            continue;
        }
        // Must hold before the loop, which uses i for both lists.
        ASSERT_EQ(doc.GetLayers()->GetCount(), int(expected.size())) << name;
        // Number of the next layer-N.png. It lags behind i because folders without a mask take no
        // number: for leaf, leaf, plain folder, leaf the last one has i = 3 but layer-2.png.
        int pixelLayer = 0;
        for (int i = 0; i < int(expected.size()); ++i) {
            const QJsonObject& json = expected[size_t(i)].json;
            const CMangaLayer* layer = doc.GetLayer(i);
            const std::string where = name + " layer " + std::to_string(i);
            ASSERT_NE(layer, nullptr) << where;
            EXPECT_EQ(QString::fromStdWString(layer->GetName()), json["name"].toString()) << where;
            EXPECT_EQ(layer->GetBlendMode(), ModeFromAgName(json["blendMode"].toString())) << where;
            // Opacity runs from 0 to 1 in the JSON and from 0 to 255 in the document: 0.5 gives
            // 127.5, rounded to 128.
            EXPECT_EQ(int(layer->GetAlpha()), qRound(json["opacity"].toDouble() * 255)) << where;
            // Absent keys read as false, so a layer without "hidden" must be visible and one
            // without "clipping" unclipped.
            EXPECT_EQ(layer->GetVisible() != 0, !json["hidden"].toBool()) << where;
            EXPECT_EQ(layer->GetClipping() != 0, json["clipping"].toBool()) << where;
            EXPECT_EQ(layer->IsFolder(), expected[size_t(i)].group) << where;
            const int parent = expected[size_t(i)].parent;
            // The expected parent is a list index while the layer holds an id, so the index goes
            // through GetLayer first.
            EXPECT_EQ(layer->GetParentId(), parent < 0 ? -1 : doc.GetLayer(parent)->GetId())
                << where;
            if (expected[size_t(i)].group) {
                // A folder's mask takes a picture number although the folder's pixels are not
                // compared.
                if (json.contains("mask")) ++pixelLayer;
                continue;
            }
            const std::string png = dir + "layer-" + std::to_string(pixelLayer) + ".png";
            // Advanced before the file is looked for, so an empty layer without a picture still
            // uses up its number.
            ++pixelLayer;
            if (!QFile::exists(QString::fromStdString(png))) continue;  // empty layers
            EXPECT_EQ(CompareLayerToPng(*layer, png, json["left"].toInt(), json["top"].toInt()), "")
                << where;
            ++layersChecked;
            // Reached only for layers that have a picture, because of the skip above.
            if (json.contains("mask")) {
                const QJsonObject mask = json["mask"].toObject();
                ASSERT_TRUE(layer->HasMask()) << where;
                EXPECT_EQ(layer->GetMask()->IsEnabled(), !mask["disabled"].toBool()) << where;
            }
        }
    }
    EXPECT_GE(layersChecked, 60);
}

TEST(PsdAgFiles, MaskPixelsAndOutsideColour) {
    const std::string dir = TestDataPath(kAgPsd + "layer-mask/");
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(
        reader.OpenPSD(QString::fromStdString(dir + "src.psd").toStdWString(), &doc, nullptr));
    const CMangaLayer* layer = doc.GetLayer(0);
    ASSERT_TRUE(layer && layer->HasMask());
    QImage ref(QString::fromStdString(dir + "layer-0-mask.png"));
    ASSERT_FALSE(ref.isNull());
    ref = ref.convertToFormat(QImage::Format_ARGB32);
    // The mask rectangle (7,12)-(172,189), default colour 0: hidden outside it.
    ASSERT_EQ(ref.width(), 189 - 12);
    // The rectangle is given as top, left, bottom, right: 177 wide and 165 high.
    ASSERT_EQ(ref.height(), 172 - 7);
    const auto& image = layer->GetMask()->image;
    int bad = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const int shows = qRed(reinterpret_cast<const QRgb*>(ref.constScanLine(y))[x]);
            // The document's mask is 16-bit and inverted: 0 shows and 65535 hides. A reference
            // level of 200 gives (255 - 200) * 257 = 14135, and a level of 0 gives 65535. The
            // factor 257 spreads 0..255 over the full 16-bit range.
            if (image.GetPixel(12 + x, 7 + y) != (255 - shows) * 257) ++bad;
        }
    EXPECT_EQ(bad, 0);
    // Both points lie outside the mask rectangle, one before its top left corner and one past its
    // bottom right.
    EXPECT_EQ(image.GetPixel(0, 0), 0xFFFF);
    EXPECT_EQ(image.GetPixel(199, 199), 0xFFFF);
}

TEST(PsdAgFiles, RowsWithNoOpHeadersDecode) {
    // Its PackBits rows hold -128 headers, which stand for nothing.
    const std::string dir = TestDataPath(kAgPsd + "rle-fail/");
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(
        reader.OpenPSD(QString::fromStdString(dir + "src.psd").toStdWString(), &doc, nullptr));
    // Asserted so that each GetLayer below has a layer to return. The pictures are compared from
    // the document's origin.
    ASSERT_EQ(doc.GetLayers()->GetCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(
            CompareLayerToPng(*doc.GetLayer(i), dir + "layer-" + std::to_string(i) + ".png", 0, 0),
            "")
            << i;
}

}  // namespace psd_files_test
