// What the PSD writer writes, the PSD reader brings back: the tree of folders and layers with
// their names, modes, opacity, flags and masks, the pixels at their places, the resolution and
// guides, and the same merged picture; flat files come back as their one layer, a bitmap
// included.
#include <gtest/gtest.h>

#include <QFile>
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
#include "formats/psd/psd_reader.h"
#include "formats/psd/psd_writer.h"
#include "image/tiles/tile_image.h"

namespace psd_round_trip_test {

using neet::CMangaEngine;
using neet::CMangaLayer;

// Writes the source to a memory buffer and reads that buffer into a new document owned by the
// caller. The checks are EXPECT, since gtest's ASSERT macros need a function returning void; after
// a failed write or read the caller still gets a document, and its own checks go on from there.
std::unique_ptr<CMangaEngine> RoundTrip(CMangaEngine& source, bool omitAlpha = false) {
    neet::CPSDWriter writer;
    writer.omitAlpha = omitAlpha;
    neet::CByteBuffer file;
    EXPECT_EQ(writer.EncodePSD(source, nullptr, nullptr, nullptr, file),
              neet::EPsdWriteResult::kOk);
    auto loaded = std::make_unique<CMangaEngine>();
    neet::CPSDReader reader;
    EXPECT_TRUE(
        reader.OpenPSDFromMemory(file.GetData(), size_t(file.GetSize()), loaded.get(), nullptr))
        << reader.GetErrorCode();
    return loaded;
}

// The merged picture of a document as the compositor draws it over its own background.
std::vector<uint32_t> Composite(CMangaEngine& doc) {
    neet::CImageTile<neet::CImage32, 128> image;
    neet::CMangaDrawOption option;
    option.background = doc.GetBackgroundColor();
    std::vector<uint32_t> pixels;
    // An empty vector marks a failed resize or render.
    if (!image.Resize(doc.GetWidth(), doc.GetHeight()) ||
        !CMangaEngine::RenderToImageParallel(&image, nullptr, &doc, option, nullptr))
        return pixels;
    // Pixels go in row by row, so (x, y) stands at y * width + x: in a picture 48 wide, (5, 5) is
    // element 245.
    for (int y = 0; y < doc.GetHeight(); ++y)
        for (int x = 0; x < doc.GetWidth(); ++x) pixels.push_back(image.GetPixel(x, y));
    return pixels;
}

// Gives the first layer by index with this name, or null, so callers assert on the result before
// using it. The layer still belongs to the document.
const CMangaLayer* ByName(const CMangaEngine& doc, const std::wstring& name) {
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i)
        if (doc.GetLayer(i)->GetName() == name) return doc.GetLayer(i);
    return nullptr;
}

TEST(PsdRoundTrip, TheTreePropertiesAndPixelsComeBack) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->Initialize(48, 40, neet::kLayer32bpp));
    CMangaEngine& d = *doc;
    d.checkerBG = true;
    d.SetDpi(350);
    d.guides.resize(2);
    d.guides[0].direction = 0;
    // PSD stores guide positions in steps of 1/32 pixel, so 12.5 is kept as 400 and can be
    // compared exactly afterwards.
    d.guides[0].position = 12.5;
    d.guides[1].direction = 1;
    d.guides[1].position = 30;
    CMangaLayer* base = d.GetLayer(0);
    base->SetName(L"Фон");
    // The lowest colour byte grows with x, from 0x60 to 0x66, so a sideways shift of even one
    // pixel changes the value found.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) base->GetImage32().SetPixel(2 + x, 3 + y, 0xFF204060u + x);
    // The block's rows 3 to 7 land at document rows 40 to 44, below the last canvas row 39. The
    // merged picture therefore says nothing about them, and the single pixel check near the end
    // has to.
    base->SetOffset(-4, 37);
    int index = -1;
    CMangaLayer* outer = d.AddFolder(&index, false, false);
    outer->SetName(L"Outer");
    outer->SetBlendMode(0);
    CMangaLayer* inner = d.AddLayer(&index, true, false);
    // The first character lies outside the 16-bit range and takes two UTF-16 units in the file, so
    // this name of 7 characters is stored as 8 units.
    inner->SetName(L"\U0001F600 inner");
    inner->SetBlendMode(9);
    inner->SetAlpha(150);
    inner->SetProtectAlpha(1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) inner->GetImage32().SetPixel(20 + x, 10 + y, 0x80C02010u);
    neet::CMangaLayerMask* mask = inner->AddMask();
    // The point lies inside the painted block, which covers x 20 to 28 and y 10 to 17, so the mask
    // bears on visible pixels. 65535 is the full 16-bit value, which an 8-bit channel holds as 255
    // without rounding.
    mask->image.SetPixel(22, 12, 65535);
    inner->SetMaskLink(0);
    d.SetActiveLayer(d.GetLayerIndexById(inner->GetId()));
    CMangaLayer* nested = d.AddFolder(&index, true, false);
    nested->SetName(L"Nested");
    // PSD records open and closed as two different section types of a folder, which is why the
    // loop below compares this for folders only.
    nested->SetFolderOpen(0);
    nested->SetBlendMode(1);
    CMangaLayer* clipped = d.AddLayer(&index, false, false);
    clipped->SetName(L"clip");
    clipped->SetClipping(1);
    clipped->SetVisible(0);
    clipped->GetImage32().SetPixel(5, 5, 0xFF00FF00u);

    auto loaded = RoundTrip(d);
    CMangaEngine& l = *loaded;
    EXPECT_EQ(l.GetWidth(), 48);
    EXPECT_EQ(l.GetHeight(), 40);
    EXPECT_EQ(l.GetDpi(), 350);
    ASSERT_EQ(l.guides.size(), 2u);
    EXPECT_EQ(l.guides[0].position, 12.5);
    EXPECT_EQ(l.guides[1].direction, 1);
    // Stops the test here on a mismatch, because the loop uses one index for both documents.
    ASSERT_EQ(l.GetLayers()->GetCount(), d.GetLayers()->GetCount());
    for (int i = 0; i < d.GetLayers()->GetCount(); ++i) {
        const CMangaLayer* a = d.GetLayer(i);
        const CMangaLayer* b = l.GetLayer(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(b->GetName(), a->GetName());
        EXPECT_EQ(b->IsFolder(), a->IsFolder());
        EXPECT_EQ(b->GetBlendMode(), a->GetBlendMode());
        EXPECT_EQ(b->GetAlpha(), a->GetAlpha());
        EXPECT_EQ(b->GetVisible(), a->GetVisible());
        EXPECT_EQ(b->GetClipping(), a->GetClipping());
        EXPECT_EQ(b->GetProtectAlpha(), a->GetProtectAlpha());
        EXPECT_EQ(b->HasMask(), a->HasMask());
        // Ids belong to each document, so parents are compared by name. A layer without a parent
        // gives null and counts as an empty name.
        const CMangaLayer* parentA = d.GetLayerById(a->GetParentId());
        const CMangaLayer* parentB = l.GetLayerById(b->GetParentId());
        EXPECT_EQ(parentB ? parentB->GetName() : L"", parentA ? parentA->GetName() : L"");
        if (a->IsFolder()) EXPECT_EQ(b->GetFolderOpen(), a->GetFolderOpen());
    }
    const CMangaLayer* back = ByName(l, L"\U0001F600 inner");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->HasMask());
    EXPECT_EQ(back->GetMaskLink(), 0);
    EXPECT_TRUE(back->GetMask()->IsEnabled());
    // Pixels at their document places, the one off the canvas included.
    const CMangaLayer* fon = ByName(l, L"Фон");
    ASSERT_NE(fon, nullptr);
    // Block column 3 is image column 5 and document x 1; block row 0 is document y 40. The loaded
    // layer's own offset is subtracted because the reader may place its image differently, as long
    // as the document position holds. The colour is 0xFF204060 + 3.
    EXPECT_EQ(fon->GetImage32().GetPixel(2 + 3 - 4 - fon->GetOffsetX(), 3 + 37 - fon->GetOffsetY()),
              0xFF204063u);
    // Both sides go through the same drawing code and must agree in each pixel, with no tolerance.
    EXPECT_EQ(Composite(l), Composite(d));
}

TEST(PsdRoundTrip, FlatFilesComeBackAsTheirOneLayer) {
    struct TCase {
        const char* what;
        int kind;
        // Set for the first case only, whose layer is filled with an opaque colour, so leaving
        // alpha out loses nothing.
        bool omitAlpha;
    };
    const TCase cases[] = {
        {"rgb", neet::kLayer32bpp, true},
        {"rgba", neet::kLayer32bpp, false},
        {"grey", neet::kLayer8bpp, false},
        {"bitmap", neet::kLayer1bpp, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = std::make_unique<CMangaEngine>();
        // A width of 21 is no multiple of 8: a one-bit row takes 3 bytes, the last with 3 unused
        // bits. The pixel at (20, 8) is the far corner in each case.
        ASSERT_TRUE(doc->Initialize(21, 9, c.kind));
        doc->checkerBG = false;
        CMangaLayer* layer = doc->GetLayer(0);
        if (c.kind == neet::kLayer32bpp) {
            layer->GetImage32().Clear(0xFF406080u);
            layer->GetImage32().SetPixel(20, 8, 0xFF010203u);
        } else if (c.kind == neet::kLayer8bpp) {
            layer->GetImage8().SetPixel(3, 4, 200);
            layer->GetImage8().SetPixel(20, 8, 255);
        } else {
            layer->GetImage1().SetPixel(0, 0, 1);
            layer->GetImage1().SetPixel(20, 8, 1);
            // x = 7 is the last bit of a row's first byte, so a wrong bit order or a shift by one
            // moves it.
            layer->GetImage1().SetPixel(7, 3, 1);
        }
        // Keeps the case to its purpose: a document that needed layers would no longer test the
        // flat form.
        ASSERT_FALSE(neet::NeedsLayeredPSD(*doc));
        auto loaded = RoundTrip(*doc, c.omitAlpha);
        EXPECT_EQ(loaded->GetWidth(), 21);
        EXPECT_EQ(loaded->GetHeight(), 9);
        EXPECT_GE(loaded->GetLayers()->GetCount(), 1);
        // Set as in the source, so both pictures are drawn with the same setting and only the
        // file's content can differ.
        loaded->checkerBG = false;
        EXPECT_EQ(Composite(*loaded), Composite(*doc));
    }
}

TEST(PsdRoundTrip, TheCmykExportOpensAsOneLayerOfItsSize) {
    QFile rgbFile(QString(BRELVANE_TESTDATA_DIR) + "/icc/debian-icc-profiles-free/sRGB.icc");
    QFile cmykFile(QString(BRELVANE_TESTDATA_DIR) + "/icc/lcms2-testbed/test1.icc");
    ASSERT_TRUE(rgbFile.open(QIODevice::ReadOnly) && cmykFile.open(QIODevice::ReadOnly));
    // Both arrays are declared before the document, so they outlive it and the profiles loaded
    // from them.
    const QByteArray rgb = rgbFile.readAll();
    const QByteArray cmyk = cmykFile.readAll();
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(24, 10, neet::kLayer32bpp));
    doc.GetLayer(0)->GetImage32().SetPixel(1, 1, 0xFF0000FFu);
    neet::CMangaICCProfiles* icc = doc.GetICCProfiles();
    ASSERT_TRUE(icc->LoadRgbProfile(rgb.constData(), rgb.size()));
    ASSERT_TRUE(icc->LoadCmykProfile(cmyk.constData(), cmyk.size()));
    icc->SetEnabled(true);
    icc->SetCmykView(true);
    // Called last, when both profiles and both switches are already in their final state.
    icc->ResetTransforms();
    neet::CByteBuffer file;
    ASSERT_EQ(neet::EncodePSDCMYK(doc, nullptr, nullptr, nullptr, file), neet::EPsdCmykResult::kOk);
    CMangaEngine loaded;
    neet::CPSDReader reader;
    ASSERT_TRUE(reader.OpenPSDFromMemory(file.GetData(), size_t(file.GetSize()), &loaded, nullptr))
        << reader.GetErrorCode();
    // Pixel values are left out, since a conversion through CMYK profiles is not exact; size,
    // layer count and the reader's word that it used a CMYK profile are what counts.
    EXPECT_EQ(loaded.GetWidth(), 24);
    EXPECT_EQ(loaded.GetHeight(), 10);
    EXPECT_EQ(loaded.GetLayers()->GetCount(), 1);
    EXPECT_TRUE(reader.UsedCmykProfile());
}

}  // namespace psd_round_trip_test
