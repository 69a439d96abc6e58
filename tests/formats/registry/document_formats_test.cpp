// The formats that open as documents, reached through the codec table alone: found by name,
// suffix and bytes, and a small layered document written and read back by their entries' own
// reader and writers with its layers and pixels, a damaged file refused and a failed write
// leaving nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "formats/registry/builtin_codecs.h"
#include "formats/registry/document_format.h"
#include "image/plain/image.h"

namespace document_formats_test {

using neet::CMangaEngine;
using neet::CMangaLayer;
using neet::EDocumentStatus;
using neet::TCodec;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

std::vector<const TCodec*> DocumentCodecs() {
    std::vector<const TCodec*> found;
    for (const TCodec& codec : neet::BuiltinCodecs().Codecs())
        if (codec.document) found.push_back(&codec);
    return found;
}

// Two named 32-bit layers over a transparent background, each with pixels of its own.
std::unique_ptr<CMangaEngine> SmallDocument() {
    auto doc = std::make_unique<CMangaEngine>();
    if (!doc->Initialize(40, 30, neet::kLayer32bpp)) return nullptr;
    doc->checkerBG = true;
    CMangaLayer* bottom = doc->GetLayer(0);
    bottom->SetName(L"bottom");
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            bottom->GetImage32().SetPixel(x, y, 0xFF000000u | (x << 16) | y);
    CMangaLayer* top = doc->AddLayer(nullptr, false, false);
    if (!top) return nullptr;
    top->SetName(L"top");
    for (int y = 4; y < 9; ++y)
        for (int x = 10; x < 17; ++x) top->GetImage32().SetPixel(x, y, 0xFF20A040u);
    return doc;
}

// Empty when both documents hold the same layers (names, order, pixels at document places).
std::string Difference(const CMangaEngine& a, const CMangaEngine& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return "size";
    if (a.GetLayers()->GetCount() != b.GetLayers()->GetCount()) return "layer count";
    for (int i = 0; i < a.GetLayers()->GetCount(); ++i) {
        const CMangaLayer* la = a.GetLayer(i);
        const CMangaLayer* lb = b.GetLayer(i);
        if (la->GetName() != lb->GetName()) return "name of layer " + std::to_string(i);
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x) {
                const uint32_t pa =
                    la->GetImage32().GetPixel(x - la->GetOffsetX(), y - la->GetOffsetY());
                const uint32_t pb =
                    lb->GetImage32().GetPixel(x - lb->GetOffsetX(), y - lb->GetOffsetY());
                // Fully transparent pixels may come back with other colours.
                if (pa != pb && (pa >> 24 || pb >> 24))
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " of layer " +
                           std::to_string(i);
            }
    }
    return std::string();
}

std::vector<uint8_t> Head(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.read(qint64(neet::CCodecRegistry::kSniffBytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(DocumentFormats, MdpAndPsdAreDocumentFormatsByNameSuffixAndTheirOwnFilesBytes) {
    const neet::CCodecRegistry& codecs = neet::BuiltinCodecs();
    for (const char* name : {"MDP", "PSD"}) {
        SCOPED_TRACE(name);
        const TCodec* codec = codecs.ByName(name);
        ASSERT_NE(codec, nullptr);
        EXPECT_TRUE(codec->opensAsDocument);
        ASSERT_NE(codec->document, nullptr);
        EXPECT_NE(codec->document->read, nullptr);
        EXPECT_NE(codec->document->write, nullptr);
        for (const std::string& suffix : codec->suffixes) EXPECT_EQ(codecs.BySuffix(suffix), codec);
    }
    EXPECT_EQ(DocumentCodecs().size(), 2u);
    // Flat pictures have no document reader: they are made into documents by the window.
    for (const char* name : {"PNG", "JPEG", "BMP", "GIF", "TIFF"}) {
        ASSERT_NE(codecs.ByName(name), nullptr) << name;
        EXPECT_EQ(codecs.ByName(name)->document, nullptr) << name;
    }
}

TEST(DocumentFormats, EveryDocumentFormatRoundTripsASmallDocumentThroughItsEntryAlone) {
    EnsureApp();
    QTemporaryDir dir;
    for (const TCodec* codec : DocumentCodecs()) {
        SCOPED_TRACE(codec->name);
        const neet::TDocumentFormat& format = *codec->document;
        std::unique_ptr<CMangaEngine> doc = SmallDocument();
        ASSERT_NE(doc, nullptr);
        if (format.fits) EXPECT_EQ(format.fits(*doc), EDocumentStatus::kOk);
        // Two layers are never written flat.
        if (format.writesFlat) EXPECT_FALSE(format.writesFlat(*doc));
        const QString path = dir.filePath(QString::fromStdString("doc." + codec->suffixes[0]));
        const std::wstring file = path.toStdWString();
        const neet::TDocumentResult written =
            format.write(*doc, file, neet::TDocumentWriteOptions());
        ASSERT_TRUE(written.Ok()) << int(written.status) << " code " << written.code;
        // The file written is recognised by its bytes as the format that wrote it.
        const std::vector<uint8_t> head = Head(path);
        EXPECT_EQ(neet::BuiltinCodecs().Sniff(head.data(), head.size()), codec);
        if (format.checkFile) EXPECT_TRUE(format.checkFile(file));

        CMangaEngine back;
        const neet::TDocumentResult read = format.read(back, file);
        ASSERT_TRUE(read.Ok()) << int(read.status) << " code " << read.code;
        EXPECT_FALSE(read.timings.empty());
        EXPECT_EQ(Difference(*doc, back), "");

        // The quick writer, where there is one, updates the same file to the changed document.
        if (format.writeQuick) {
            doc->GetLayer(1)->GetImage32().SetPixel(30, 20, 0xFF0000FFu);
            doc->GetLayer(1)->SetName(L"changed");
            // As a stroke leaves it: the layer is written again, the other copied.
            doc->GetLayer(1)->MarkChanged();
            const neet::TDocumentResult quick =
                format.writeQuick(*doc, file, neet::TDocumentWriteOptions());
            ASSERT_TRUE(quick.Ok()) << int(quick.status) << " code " << quick.code;
            CMangaEngine again;
            ASSERT_TRUE(format.read(again, file).Ok());
            EXPECT_EQ(Difference(*doc, again), "");
        }
    }
}

// A file cut short gives no document: the check of the whole file or the reader refuses it.
TEST(DocumentFormats, AFileCutShortIsRefusedByEveryDocumentFormat) {
    EnsureApp();
    QTemporaryDir dir;
    for (const TCodec* codec : DocumentCodecs()) {
        SCOPED_TRACE(codec->name);
        const neet::TDocumentFormat& format = *codec->document;
        std::unique_ptr<CMangaEngine> doc = SmallDocument();
        ASSERT_NE(doc, nullptr);
        const QString path = dir.filePath(QString::fromStdString("cut." + codec->suffixes[0]));
        ASSERT_TRUE(format.write(*doc, path.toStdWString(), neet::TDocumentWriteOptions()).Ok());
        QFile file(path);
        ASSERT_TRUE(file.resize(file.size() / 2));
        const bool checked = !format.checkFile || format.checkFile(path.toStdWString());
        if (!checked) continue;
        CMangaEngine back;
        EXPECT_FALSE(format.read(back, path.toStdWString()).Ok());
    }
}

// A write into a folder that does not exist fails as a write and leaves no file.
TEST(DocumentFormats, AWriteThatCannotReachTheDiskFailsAndLeavesNothing) {
    EnsureApp();
    QTemporaryDir dir;
    for (const TCodec* codec : DocumentCodecs()) {
        SCOPED_TRACE(codec->name);
        std::unique_ptr<CMangaEngine> doc = SmallDocument();
        ASSERT_NE(doc, nullptr);
        const QString path =
            dir.filePath(QString::fromStdString("missing/doc." + codec->suffixes[0]));
        const neet::TDocumentResult result =
            codec->document->write(*doc, path.toStdWString(), neet::TDocumentWriteOptions());
        EXPECT_EQ(result.status, EDocumentStatus::kWriteFailed);
        EXPECT_FALSE(QFile::exists(path));
    }
}

// What the window asks before a PSD save comes from the entry: a side past the format's limit is
// refused before any question, and a document of one plain opaque layer is written flat.
TEST(DocumentFormats, ThePsdEntryRefusesASidePastItsLimitAndWritesOnePlainLayerFlat) {
    const neet::TDocumentFormat& psd = *neet::BuiltinCodecs().ByName("PSD")->document;
    ASSERT_NE(psd.fits, nullptr);
    ASSERT_NE(psd.writesFlat, nullptr);
    EXPECT_TRUE(psd.rasterisesText);
    struct {
        int w, h;
        EDocumentStatus fits;
    } cases[] = {
        {30000, 1, EDocumentStatus::kOk},
        {30001, 1, EDocumentStatus::kTooLarge},
        {1, 30001, EDocumentStatus::kTooLarge},
    };
    for (const auto& c : cases) {
        CMangaEngine doc;
        ASSERT_TRUE(doc.Initialize(c.w, c.h, neet::kLayer32bpp)) << c.w << "x" << c.h;
        EXPECT_EQ(psd.fits(doc), c.fits) << c.w << "x" << c.h;
    }
    CMangaEngine flat;
    ASSERT_TRUE(flat.Initialize(8, 8, neet::kLayer32bpp));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) flat.GetLayer(0)->GetImage32().SetPixel(x, y, 0xFF808080u);
    EXPECT_TRUE(psd.writesFlat(flat));
    flat.AddLayer(nullptr, false, false);
    EXPECT_FALSE(psd.writesFlat(flat));
    // The MDP entry asks nothing and fits every document.
    const neet::TDocumentFormat& mdp = *neet::BuiltinCodecs().ByName("MDP")->document;
    EXPECT_EQ(mdp.fits, nullptr);
    EXPECT_EQ(mdp.writesFlat, nullptr);
    EXPECT_FALSE(mdp.rasterisesText);
    EXPECT_TRUE(mdp.native);
}

}  // namespace document_formats_test
