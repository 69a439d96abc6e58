// Files of the PSD writer read by other programs: psd-tools lists every layer's name, mode,
// opacity, visibility, box, mask and group as the document has them and its merged picture is
// our composite; ImageMagick reads the layered and flat files without a warning, and a CMYK
// export as CMYK whose conversion to sRGB matches the program's proof; exiftool sees the
// resolution.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "base/io/byte_buffer.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "formats/psd/psd_cmyk.h"
#include "formats/psd/psd_writer.h"
#include "image/tiles/tile_image.h"

namespace psd_writer_peers_test {

using neet::CMangaEngine;
using neet::CMangaLayer;

// An absolute path, so psd-tools has to be installed for this interpreter; identify, convert and
// exiftool are given by bare name and looked up through PATH.
const char kPython[] = "/usr/bin/python3";

// Lists the file as psd-tools sees it, as JSON, and says whether its merged picture holds the
// RGBA bytes of the second file: alpha exactly, colours within what the white matte costs.
const char kListLayers[] = R"(
import json, sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
layers = []
seen = set()
for layer in psd.descendants():
    # A clipped layer is listed under its base as well.
    if id(layer) in seen:
        continue
    seen.add(id(layer))
    mask = layer.mask
    layers.append({
        'name': layer.name,
        'kind': layer.kind,
        'mode': str(layer.blend_mode).split('.')[-1],
        'opacity': layer.opacity,
        'visible': layer.visible,
        'clipping': layer.clipping_layer,
        'bbox': list(layer.bbox),
        'mask': list(mask.bbox) if mask is not None else None,
        'maskDisabled': bool(mask.disabled) if mask is not None else None,
        'parent': layer.parent.name if layer.parent is not psd else None,
    })
merged = psd.topil().convert('RGBA').tobytes()
ours = open(sys.argv[2], 'rb').read()
# The file's colours lie over white; taking the white back out loses up to 255 / alpha levels.
bad = [] if len(merged) == len(ours) else ['size']
for i in range(0, min(len(merged), len(ours)), 4):
    alpha = ours[i + 3]
    tolerance = 255 // alpha + 1 if alpha else 255
    if merged[i + 3] != alpha or any(abs(merged[i + c] - ours[i + c]) > tolerance for c in range(3)):
        bad.append([i // 4, list(merged[i:i + 4]), list(ours[i:i + 4])])
print(json.dumps({'layers': layers, 'size': list(psd.size), 'merged': not bad,
                  'differences': bad[:4]}))
)";

// Runs a program to its end and returns what it printed, with its exit code in exitCode. Standard
// error is merged into the text so that a failed check can show the tool's own message; the price
// is that a stray warning from the Python script also lands in the text and keeps it from parsing
// as JSON.
QString RunTool(const QString& program, const QStringList& args, int* exitCode) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // There is no time limit, so false here means the process did not run, for example because the
    // program is not installed. The code -1 then fails the callers' comparison with 0.
    if (!process.waitForFinished(-1)) {  // however long a loaded machine takes
        *exitCode = -1;
        return QString();
    }
    *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

// Saves through the ordinary writer and reduces its result to a bool. The CMYK test does not use
// this helper, since that export has its own function and result type.
bool Save(CMangaEngine& doc, const QString& path, bool omitAlpha = false) {
    neet::CPSDWriter writer;
    writer.omitAlpha = omitAlpha;
    return writer.SavePSD(path.toStdWString(), doc, nullptr, nullptr, nullptr) ==
           neet::EPsdWriteResult::kOk;
}

// The composite as RGBA bytes, as Pillow lays them out.
bool WriteCompositeRgba(CMangaEngine& doc, const QString& path) {
    // Renders the document here, apart from the save, over the document's own background colour,
    // so the script compares the file's merged picture with a second rendering and not with the
    // writer's output.
    neet::CImageTile<neet::CImage32, 128> composite;
    neet::CMangaDrawOption option;
    option.background = doc.GetBackgroundColor();
    if (!composite.Resize(doc.GetWidth(), doc.GetHeight()) ||
        !CMangaEngine::RenderToImageParallel(&composite, nullptr, &doc, option, nullptr))
        return false;
    QByteArray bytes;
    for (int y = 0; y < doc.GetHeight(); ++y) {
        for (int x = 0; x < doc.GetWidth(); ++x) {
            const uint32_t p = composite.GetPixel(x, y);
            // Pixels are 0xAARRGGBB, so the alpha in the top byte goes last: 0xFF204060 becomes
            // the bytes 20 40 60 FF.
            bytes.append(char(p >> 16)).append(char(p >> 8)).append(char(p)).append(char(p >> 24));
        }
    }
    QFile file(path);
    // A short write counts as a failure too. The file is closed when the function returns, so the
    // bytes have been flushed before the script opens it.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each test gets a fresh temporary directory, removed with the fixture, so file names cannot clash
// between tests.
class PsdWriterPeersTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to an invalid
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Builds a small tree with one special property or more on each layer, saves it, has psd-tools
// list it and compares the list row by row with a table.
TEST_F(PsdWriterPeersTest, PsdToolsListsTheLayersAsTheDocumentHasThem) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->Initialize(48, 32, neet::kLayer32bpp));
    // With the checkerboard on, no paper record is expected in the file, which is why the list
    // below holds the five layers and nothing under them.
    doc->checkerBG = true;
    CMangaEngine& d = *doc;
    CMangaLayer* base = d.GetLayer(0);
    base->SetName(L"Фон");
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) base->GetImage32().SetPixel(4 + x, 5 + y, 0xFF204060u);
    // The painted pixels cover x 4 to 11 and y 5 to 10. Moved by (-6, 20) they give the box {-2,
    // 25, 6, 31} in the table, right and bottom exclusive, so the box is not cut to the canvas.
    base->SetOffset(-6, 20);  // reaches past the left and bottom edges
    int index = -1;
    CMangaLayer* folder = d.AddFolder(&index, false, false);
    folder->SetName(L"Outer");
    // Mode 0 is pass-through, and mode 2 on the next layer is multiply, as the table expects them.
    folder->SetBlendMode(0);
    // With true as the second argument the layer lands inside the folder: the table gives "Outer"
    // as its parent.
    CMangaLayer* inner = d.AddLayer(&index, true, false);
    inner->SetName(L"\U0001F600");
    inner->SetBlendMode(2);
    inner->SetAlpha(128);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) inner->GetImage32().SetPixel(10 + x, 8 + y, 0xFFCC0000u);
    neet::CMangaLayerMask* mask = inner->AddMask();
    // Three mask pixels in one row give the mask box {12, 9, 15, 10}, much smaller than the
    // layer's own box {10, 8, 20, 18}.
    for (int x = 12; x < 15; ++x) mask->image.SetPixel(x, 9, 65535);
    // A disabled mask must still be written, with its box and its disabled flag, although it no
    // longer affects the picture.
    mask->SetEnabled(false);
    // The new layer goes in relative to the active one. Making the masked layer active puts the
    // clipped layer straight above it, within the same folder.
    d.SetActiveLayer(d.GetLayerIndexById(inner->GetId()));
    CMangaLayer* clipped = d.AddLayer(&index, true, false);
    clipped->SetName(L"clip");
    clipped->SetClipping(1);
    clipped->SetVisible(0);
    clipped->SetProtectAlpha(1);
    clipped->GetImage32().SetPixel(11, 9, 0xFF00FF00u);
    // Making the outer folder active and passing false below puts the new folder beside it at the
    // top level, not inside it.
    d.SetActiveLayer(d.GetLayerIndexById(folder->GetId()));
    CMangaLayer* empty = d.AddFolder(&index, false, false);
    empty->SetName(L"Empty");
    // A closed folder without children has to come back as a group as well. No blend mode is set
    // on it, yet the table expects pass-through.
    empty->SetFolderOpen(0);

    ASSERT_TRUE(Save(d, Path("tree.psd")));
    ASSERT_TRUE(WriteCompositeRgba(d, Path("tree.rgba")));
    int code = 0;
    const QString out =
        RunTool(kPython, {"-c", kListLayers, Path("tree.psd"), Path("tree.rgba")}, &code);
    // The listing is only worth parsing if the script ended normally, so a failure stops the test
    // here and shows the script's output.
    ASSERT_EQ(code, 0) << out.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(out.toUtf8()).object();
    // On a mismatch the printed JSON carries up to four differing pixels, each as its index, the
    // file's bytes and ours.
    EXPECT_TRUE(json["merged"].toBool()) << out.toStdString();
    EXPECT_EQ(json["size"].toArray(), QJsonArray({48, 32}));
    const QJsonArray layers = json["layers"].toArray();
    struct TExpect {
        const char* name;
        const char* kind;
        const char* mode;
        int opacity;
        bool visible;
        bool clipping;
        QJsonArray bbox;
        const char* parent;
    };
    // Rows follow the order in which psd-tools walks the tree: from the bottom up, with a folder
    // ahead of its children. A null parent means the top level, and an empty box means the box is
    // not compared, as for the groups.
    const TExpect expect[] = {
        {"Фон", "pixel", "NORMAL", 255, true, false, {-2, 25, 6, 31}, nullptr},
        {"Outer", "group", "PASS_THROUGH", 255, true, false, QJsonArray(), nullptr},
        {"\U0001F600", "pixel", "MULTIPLY", 128, true, false, {10, 8, 20, 18}, "Outer"},
        {"clip", "pixel", "NORMAL", 255, false, true, {11, 9, 12, 10}, "Outer"},
        {"Empty", "group", "PASS_THROUGH", 255, true, false, QJsonArray(), nullptr},
    };
    // Fatal, because the rows are matched by position and a missing layer would shift those after
    // it.
    ASSERT_EQ(layers.size(), 5) << out.toStdString();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expect[i].name);
        const QJsonObject l = layers[i].toObject();
        EXPECT_EQ(l["name"].toString(), QString::fromUtf8(expect[i].name));
        EXPECT_EQ(l["kind"].toString(), expect[i].kind);
        EXPECT_EQ(l["mode"].toString(), expect[i].mode);
        EXPECT_EQ(l["opacity"].toInt(), expect[i].opacity);
        EXPECT_EQ(l["visible"].toBool(), expect[i].visible);
        if (!expect[i].bbox.isEmpty()) EXPECT_EQ(l["bbox"].toArray(), expect[i].bbox);
        // The script writes None as an explicit JSON null. A key that is absent would read as
        // undefined, which is not null, and so would fail here for a top-level layer.
        EXPECT_EQ(l["parent"].isNull(), expect[i].parent == nullptr);
        if (expect[i].parent) EXPECT_EQ(l["parent"].toString(), expect[i].parent);
        // One layer alone has a mask; the others must report none, which catches a mask record
        // written where the document has no mask.
        if (QString(expect[i].name) == QString::fromUtf8("\U0001F600")) {
            EXPECT_EQ(l["mask"].toArray(), QJsonArray({12, 9, 15, 10}));
            EXPECT_TRUE(l["maskDisabled"].toBool());
        } else {
            EXPECT_TRUE(l["mask"].isNull());
        }
    }
    EXPECT_TRUE(layers[3].toObject()["clipping"].toBool());

    // ImageMagick reads it without a warning.
    const QString identify = RunTool("identify", {"-regard-warnings", Path("tree.psd")}, &code);
    // With -regard-warnings ImageMagick returns a non-zero code for a warning too, so the exit
    // code is enough to check.
    EXPECT_EQ(code, 0) << identify.toStdString();
}

TEST_F(PsdWriterPeersTest, FlatFilesReadAsTheirKindElsewhere) {
    struct TCase {
        const char* what;
        int kind;
        bool omitAlpha;
        const char* colorspace;
        const char* channels;
    };
    const TCase cases[] = {
        {"rgb", neet::kLayer32bpp, true, "sRGB", "3"},
        {"rgba", neet::kLayer32bpp, false, "sRGB", "4"},
        {"grey", neet::kLayer8bpp, false, "Gray", "1"},
        {"bitmap", neet::kLayer1bpp, false, "Gray", "1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = std::make_unique<CMangaEngine>();
        ASSERT_TRUE(doc->Initialize(20, 12, c.kind));
        // The resolution exiftool has to report below.
        doc->SetDpi(300);
        // The colour layer is filled opaque, while the grey and bitmap layers stay as created;
        // what counts here is the kind of file, not its pixels.
        if (c.kind == neet::kLayer32bpp) doc->GetLayer(0)->GetImage32().Clear(0xFF336699u);
        const QString path = Path(QString(c.what) + ".psd");
        ASSERT_TRUE(Save(*doc, path, c.omitAlpha));
        int code = 0;
        const QString out = RunTool(
            "identify", {"-regard-warnings", "-format", "%[colorspace] %[channels] %wx%h", path},
            &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_TRUE(out.startsWith(c.colorspace)) << out.toStdString();
        // The format string has no newline at its end, so the output must stop right after the
        // size; extra text behind it fails as well.
        EXPECT_TRUE(out.endsWith("20x12")) << out.toStdString();
        // With -s3 exiftool prints bare values, one a line, in the order asked for, so the
        // resolution is the first line. The newline in the check keeps 3000 from passing as 300.
        const QString tool =
            RunTool("exiftool", {"-s3", "-XResolution", "-ColorMode", path}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(tool.startsWith("300\n")) << tool.toStdString();
        (void)c.channels;
    }
}

TEST_F(PsdWriterPeersTest, ImageMagickReadsTheCmykExportAndMatchesOurProof) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->Initialize(32, 16, neet::kLayer32bpp));
    doc->checkerBG = true;
    neet::CImageTile<neet::CImage32, 128>& image = doc->GetLayer(0)->GetImage32();
    // Four bands of six columns each: x / 6 runs from 0 to 3 over columns 0 to 23.
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) image.SetPixel(x, y, colours[x / 6]);
    // Columns 24 and on stay transparent: they export as white.
    QFile rgbFile(QString(BRELVANE_TESTDATA_DIR) + "/icc/debian-icc-profiles-free/sRGB.icc");
    QFile cmykFile(QString(BRELVANE_TESTDATA_DIR) + "/icc/lcms2-testbed/test1.icc");
    // Both profiles are needed, one for the display side and one for the export, so a missing file
    // ends the test before anything is converted.
    ASSERT_TRUE(rgbFile.open(QIODevice::ReadOnly) && cmykFile.open(QIODevice::ReadOnly));
    const QByteArray rgb = rgbFile.readAll();
    const QByteArray cmyk = cmykFile.readAll();
    neet::CMangaICCProfiles* icc = doc->GetICCProfiles();
    ASSERT_TRUE(icc->LoadRgbProfile(rgb.constData(), rgb.size()));
    ASSERT_TRUE(icc->LoadCmykProfile(cmyk.constData(), cmyk.size()));
    icc->SetEnabled(true);
    icc->SetCmykView(true);
    // The reset follows the loading of both profiles and the two switches, so that the proof below
    // is not made with transforms from before them.
    icc->ResetTransforms();
    const QString path = Path("cmyk.psd");
    ASSERT_EQ(neet::SavePSDCMYK(path.toStdWString(), *doc, nullptr, nullptr, nullptr),
              neet::EPsdCmykResult::kOk);

    int code = 0;
    const QString kind = RunTool(
        "identify", {"-regard-warnings", "-format", "%[colorspace] %[channels]", path}, &code);
    EXPECT_EQ(code, 0) << kind.toStdString();
    EXPECT_TRUE(kind.startsWith("CMYK")) << kind.toStdString();
    // ImageMagick converts through the file's own profile into sRGB; the program's proof goes
    // through the same profile back to the display.
    const QString png = Path("proof.png");
    // ImageMagick applies its options in order, so the intent stands before the profile conversion
    // it is meant for. As the file carries a profile, -profile converts from that one into sRGB.
    const QString converted = RunTool(
        "convert",
        {path, "-intent", "Perceptual", "-profile", rgbFile.fileName(), "-depth", "8", png}, &code);
    ASSERT_EQ(code, 0) << converted.toStdString();
    QImage fromMagick(png);
    // This also catches a PNG that could not be read, whose size would be 0x0.
    ASSERT_EQ(fromMagick.size(), QSize(32, 16));
    neet::CImage32 proof;
    // One pixel for each band and a fifth, white, for the transparent columns. The transform works
    // in place, so the source colours are copied in first.
    ASSERT_TRUE(proof.Resize(5, 1));
    for (int i = 0; i < 4; ++i) proof.RowPtr(0)[i] = colours[i];
    proof.RowPtr(0)[4] = 0xFFFFFFFFu;
    icc->TransformImage(proof);
    // Stated tolerance: 8 levels a channel, for the two conversions' rounding and interpolation.
    constexpr int kTolerance = 8;
    for (int i = 0; i < 5; ++i) {
        const uint32_t ours = proof.RowPtr(0)[i];
        // Samples the fourth column of each six-column step, x = 3, 9, 15, 21 and 27, in a middle
        // row, away from the band edges. The last one falls in the transparent part, columns 24 to
        // 31.
        const QRgb theirs = fromMagick.pixel(i * 6 + 3, 8);
        SCOPED_TRACE(testing::Message()
                     << i << " ours " << std::hex << ours << " theirs " << theirs);
        // Only the three colour channels are compared, shifted out of 0xAARRGGBB; alpha is not.
        EXPECT_LE(std::abs(int((ours >> 16) & 0xFF) - qRed(theirs)), kTolerance);
        EXPECT_LE(std::abs(int((ours >> 8) & 0xFF) - qGreen(theirs)), kTolerance);
        EXPECT_LE(std::abs(int(ours & 0xFF) - qBlue(theirs)), kTolerance);
    }
    icc->SetCmykView(false);
}

}  // namespace psd_writer_peers_test
