// Copy, cut and paste through an in-memory system clipboard, and the paste of the internal
// clipboard's layers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "command_fixture.h"
#include "engine/command/clipboard.h"
#include "engine/document/app_settings.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/vector/vector_layer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace clipboard_test {

using command_test::kH;
using command_test::kW;
using command_test::TCommandDoc;

// Colours are written with alpha in the top byte, then red, green and blue, so this is opaque red.
constexpr uint32_t kRed = 0xFFFF0000u;

// Keeps the last image put, flattened to a plain image of its depth; deep images are only
// counted.
class CMemoryClipboard : public CSystemClipboard {
public:
    bool PutImage32(const CImageTile<CImage32, 128>& image) override {
        content.depth = 32;
        content.image32.Resize(image.width, image.height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                *content.image32.PixelPtr(x, y) = image.GetPixel(x, y);
        // The comma counts the put and then returns true, so the copy commands see a clipboard
        // that accepts what it is given.
        return ++puts, true;
    }
    // content.depth stays as it was, so a clipboard that has received nothing but deep images
    // still reads as empty.
    bool PutImage64(const CImageTile<CImage64, 128>&) override { return ++deepPuts, true; }
    bool PutImage8(const CImageTile<CImage8, 128>& image) override {
        content.depth = 8;
        content.image8.Resize(image.width, image.height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                content.image8.RowPtr(y)[x] = image.GetPixel(x, y);
        return ++puts, true;
    }
    // The pixels are kept aside in mask16 for the mask test, where pixel x, y sits at y * width16
    // + x. As with the 64-bit put, content.depth is not touched.
    bool PutImage16(const CImageTile<CImage16, 128>& image) override {
        mask16.assign(size_t(image.width) * size_t(image.height), 0);
        width16 = image.width;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                mask16[size_t(y) * size_t(image.width) + size_t(x)] = image.GetPixel(x, y);
        return ++deepPuts, true;
    }
    bool PutImage1(const CImageTile<CImage1, 128>& image) override {
        content.depth = 1;
        content.image1.Resize(image.width, image.height);
        for (int y = 0; y < image.height; ++y) {
            uint8_t* row = content.image1.RowPtr(y);
            // The loop below only sets bits and never clears them, so each row has to start at
            // zero.
            std::memset(row, 0, size_t(content.image1.BytesPerRow()));
            // Eight pixels share a byte, the lowest bit being the leftmost: x = 10 goes to byte 1
            // as the value 4.
            for (int x = 0; x < image.width; ++x)
                if (image.GetPixel(x, y)) row[x >> 3] |= uint8_t(1u << (x & 7));
        }
        return ++puts, true;
    }
    // Rows are copied one at a time by their pixel bytes, so the two images need not share a row
    // stride. The result is false until a plain image has been put, because the depth is then
    // still -1.
    bool Read(TClipboardContent& out) override {
        out.depth = content.depth;
        if (content.depth == 32) {
            out.image32.Resize(content.image32.Width(), content.image32.Height());
            for (int y = 0; y < content.image32.Height(); ++y)
                std::memcpy(out.image32.RowPtr(y), content.image32.RowPtr(y),
                            size_t(content.image32.Width()) * 4);
        }
        if (content.depth == 8) {
            out.image8.Resize(content.image8.Width(), content.image8.Height());
            for (int y = 0; y < content.image8.Height(); ++y)
                std::memcpy(out.image8.RowPtr(y), content.image8.RowPtr(y),
                            size_t(content.image8.Width()));
        }
        return content.depth > 0;
    }

    TClipboardContent content;
    std::vector<uint16_t> mask16;  // the last 16-bit image, row by row
    int width16 = 0;
    int puts = 0;
    int deepPuts = 0;
};

// Adds the rectangle to whatever the mask already holds, at full strength, and then tells the
// view. A second call would widen the selection, not replace it.
void Select(TCommandDoc& d, const TRect& r) {
    CMangaSelection* s = d.Selection();
    s->mask.FillRect(r.x, r.y, r.w, r.h, 255);
    d.view.OnSelectionChanged(s);
}

// Each document gets settings of its own, so a copy origin does not carry over to another document
// unless a test shares the settings on purpose.
struct TClipDoc : TCommandDoc {
    CMangaSettings settings;
    explicit TClipDoc(int32_t kind) : TCommandDoc(kind) { controller.SetSettings(&settings); }
};

TEST(ClipboardCommands, CopyWithSelectionCutsToBoundsAndPastesBackInPlace) {
    TClipDoc d(kLayer32bpp);
    d.Layer()->GetImage32().FillRect(0, 0, 200, 200, kRed);
    // Covers x 30 to 79 and y 40 to 59, so pixel 49, 19 of the copy is document pixel 79, 59.
    Select(d, TRect(30, 40, 50, 20));
    CMemoryClipboard clip;
    ASSERT_TRUE(CopyToClipboard(d.controller, clip));
    // Copying only reads the document, so it must leave no undo step.
    EXPECT_TRUE(d.Steps().empty());
    ASSERT_EQ(clip.content.depth, 32);
    EXPECT_EQ(clip.content.image32.Width(), 50);
    EXPECT_EQ(clip.content.image32.Height(), 20);
    EXPECT_EQ(*clip.content.image32.PixelPtr(0, 0), kRed);
    EXPECT_EQ(*clip.content.image32.PixelPtr(49, 19), kRed);
    EXPECT_EQ(d.settings.copyOriginX, 30);
    EXPECT_EQ(d.settings.copyOriginY, 40);

    // The paste takes its position from the settings the copy has just written, since the
    // clipboard image itself carries no origin.
    EXPECT_EQ(PasteSystemClipboard(d.controller, clip), kPasteRefresh);
    ASSERT_EQ(d.doc.layers.GetCount(), 2);
    const CMangaLayer* pasted = d.Layer(1);
    EXPECT_EQ(d.doc.layers.GetCurrent(), 1);
    EXPECT_EQ(pasted->GetImage32().GetPixel(30, 40), kRed);
    EXPECT_EQ(pasted->GetImage32().GetPixel(79, 59), kRed);
    // The pixels just left of and just right of the pasted area catch a paste that is shifted or
    // too wide.
    EXPECT_EQ(pasted->GetImage32().GetPixel(29, 40), 0u);
    EXPECT_EQ(pasted->GetImage32().GetPixel(80, 59), 0u);
    ASSERT_EQ(d.Steps().size(), 1u);
    EXPECT_EQ(d.Steps()[0], std::make_pair(int(UNDO_LAYER_ADD), std::string("Paste (32bpp)")));
    int code = -1;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(d.doc.layers.GetCount(), 1);
}

TEST(ClipboardCommands, CopyMergedSendsTheVisiblePictureCutToTheSelection) {
    TClipDoc d(kLayer32bpp);
    d.doc.checkerBG = true;
    d.Layer()->GetImage32().FillRect(0, 0, 200, 200, kRed);
    int index = -1;
    CMangaLayer* top = d.doc.AddLayer(&index, true, false);
    ASSERT_NE(top, nullptr);
    // In the cut-out this square starts at 40 - 30 = 10 across and 40 - 40 = 0 down, so it fills x
    // 10 to 19 and y 0 to 9, with red again from x = 20.
    top->GetImage32().FillRect(40, 40, 10, 10, 0xFF0000FFu);
    // A hidden layer is not part of the picture.
    CMangaLayer* hidden = d.doc.AddLayer(&index, true, false);
    ASSERT_NE(hidden, nullptr);
    // Opaque green over the whole selection, and topmost: if the hidden layer were merged, every
    // pixel checked below would be green.
    hidden->GetImage32().FillRect(0, 0, 200, 200, 0xFF00FF00u);
    hidden->SetVisible(false);
    Select(d, TRect(30, 40, 50, 20));
    // Counted after the setup, so that only steps recorded by the copy itself could make a
    // difference.
    const size_t steps = d.Steps().size();
    CMemoryClipboard clip;
    ASSERT_TRUE(CopyMergedToClipboard(d.controller, clip));
    EXPECT_EQ(d.Steps().size(), steps);
    ASSERT_EQ(clip.content.depth, 32);
    EXPECT_EQ(clip.content.image32.Width(), 50);
    EXPECT_EQ(clip.content.image32.Height(), 20);
    EXPECT_EQ(*clip.content.image32.PixelPtr(0, 0), kRed);
    EXPECT_EQ(*clip.content.image32.PixelPtr(10, 0), 0xFF0000FFu);
    EXPECT_EQ(*clip.content.image32.PixelPtr(19, 9), 0xFF0000FFu);
    EXPECT_EQ(*clip.content.image32.PixelPtr(20, 9), kRed);
    EXPECT_EQ(d.settings.copyOriginX, 30);
    EXPECT_EQ(d.settings.copyOriginY, 40);
}

TEST(ClipboardCommands, PasteIntoAnotherDocumentGoesToTheOrigin) {
    TClipDoc a(kLayer32bpp);
    a.Layer()->GetImage32().FillRect(0, 0, 200, 200, kRed);
    Select(a, TRect(30, 40, 50, 20));
    CMemoryClipboard clip;
    ASSERT_TRUE(CopyToClipboard(a.controller, clip));
    TClipDoc b(kLayer32bpp);
    // Both documents now use the same settings, so b can see the origin 30, 40. It still pastes at
    // 0, 0, because the recorded source is a's document.
    b.controller.SetSettings(&a.settings);
    EXPECT_EQ(PasteSystemClipboard(b.controller, clip), kPasteRefresh);
    ASSERT_EQ(b.doc.layers.GetCount(), 2);
    EXPECT_EQ(b.Layer(1)->GetImage32().GetPixel(0, 0), kRed);
    EXPECT_EQ(b.Layer(1)->GetImage32().GetPixel(49, 19), kRed);
    EXPECT_EQ(b.Layer(1)->GetImage32().GetPixel(50, 20), 0u);
}

// The copy origin is the application's: it goes to the settings the frame was given and the
// paste reads it there; a frame given none pastes at 0, 0.
TEST(ClipboardCommands, TheCopyOriginLivesInTheFramesSettings) {
    // Declared before the document so that it outlives the controller that points to it.
    CMangaSettings app;
    TCommandDoc d(kLayer32bpp);
    d.controller.SetSettings(&app);
    d.Layer()->GetImage32().FillRect(0, 0, 200, 200, kRed);
    Select(d, TRect(30, 40, 50, 20));
    CMemoryClipboard clip;
    ASSERT_TRUE(CopyToClipboard(d.controller, clip));
    EXPECT_EQ(app.copyOriginX, 30);
    EXPECT_EQ(app.copyOriginY, 40);
    // The source is recorded with the origin, so that the position is reused only in the document
    // it was measured in.
    EXPECT_EQ(app.copySource, &d.doc);

    EXPECT_EQ(PasteSystemClipboard(d.controller, clip), kPasteRefresh);
    ASSERT_EQ(d.doc.layers.GetCount(), 2);
    EXPECT_EQ(d.Layer(1)->GetImage32().GetPixel(30, 40), kRed);
    EXPECT_EQ(d.Layer(1)->GetImage32().GetPixel(29, 40), 0u);

    // The document and the clipboard are unchanged; without settings the paste cannot know the
    // origin 30, 40 and falls back to 0, 0.
    d.controller.SetSettings(nullptr);
    EXPECT_EQ(PasteSystemClipboard(d.controller, clip), kPasteRefresh);
    ASSERT_EQ(d.doc.layers.GetCount(), 3);
    EXPECT_EQ(d.Layer(2)->GetImage32().GetPixel(0, 0), kRed);
    EXPECT_EQ(d.Layer(2)->GetImage32().GetPixel(50, 20), 0u);
}

TEST(ClipboardCommands, CopyOfEachDepthSendsItsOwnDepth) {
    struct TCase {
        int32_t kind;
        int depth;  // 0: a deep image handed over for flattening
    };
    for (const TCase& c : {TCase{kLayer32bpp, 32}, TCase{kLayer8bpp, 8}, TCase{kLayer1bpp, 1},
                           TCase{kLayer64bpp, 0}, TCase{kLayer16bpp, 0}}) {
        SCOPED_TRACE(c.kind);
        TClipDoc d(c.kind);
        // Nothing is selected in this test, so the copy takes the layer as a whole.
        CMemoryClipboard clip;
        EXPECT_TRUE(CopyToClipboard(d.controller, clip));
        // Deep images go through PutImage64 or PutImage16, which leave the depth at its initial
        // -1; that tells them apart from a copy that was converted before it was handed over.
        EXPECT_EQ(clip.content.depth, c.depth == 0 ? -1 : c.depth);
        EXPECT_EQ(clip.deepPuts, c.depth == 0 ? 1 : 0);
        if (c.depth) EXPECT_EQ(clip.puts, 1);
    }
}

TEST(ClipboardCommands, CopyOfSeveralLayersMergesThemHiddenOnesIncluded) {
    TClipDoc d(kLayer32bpp);
    d.Layer()->GetImage32().FillRect(0, 0, 10, 10, kRed);
    CMangaLayer* top = d.Append(kLayer8bpp);
    // The layer holds only coverage, and its colour comes from SetColor. It spans x 5 to 14, so
    // pixel 0 shows the red layer alone, pixel 7 shows blue over red, and pixel 20 is covered by
    // neither.
    top->GetImage8().FillRect(5, 0, 10, 10, 255);
    top->SetColor(0xFF0000FFu);
    // Unlike the merged copy of the visible picture, a copy of selected layers takes a hidden one
    // too.
    top->SetVisible(0);
    // With a second layer selected, the copy merges the selection into one 32-bit image instead of
    // sending the current layer at its own depth.
    d.doc.layers.SetSelected(1, true);
    CMemoryClipboard clip;
    ASSERT_TRUE(CopyToClipboard(d.controller, clip));
    ASSERT_EQ(clip.content.depth, 32);
    EXPECT_EQ(clip.content.image32.Width(), kW);
    EXPECT_EQ(*clip.content.image32.PixelPtr(0, 0), kRed);
    EXPECT_EQ(*clip.content.image32.PixelPtr(7, 0), 0xFF0000FFu);
    EXPECT_EQ(*clip.content.image32.PixelPtr(20, 0), 0u);
}

TEST(ClipboardCommands, CopyWhileTheMaskIsEditedSendsTheMask) {
    TClipDoc d(kLayer32bpp);
    d.Layer()->GetImage32().FillRect(0, 0, 100, 100, kRed);
    CMangaLayerMask* mask = d.Layer()->AddMask(kW, kH, 1);
    ASSERT_NE(mask, nullptr);
    // A new mask becomes the target of editing at once, and this is what makes the copy take the
    // mask instead of the red pixels.
    ASSERT_TRUE(d.Layer()->IsMaskActive());
    // Fills 10 to 14 both ways, while the selection covers 8 to 11, so only the last two rows and
    // columns of the 4 by 4 copy are set.
    mask->image.FillRect(10, 10, 5, 5, 40000);
    Select(d, TRect(8, 8, 4, 4));
    CMemoryClipboard clip;
    ASSERT_TRUE(CopyToClipboard(d.controller, clip));
    // The mask is sent as a 16-bit image, so no plain image has arrived.
    EXPECT_EQ(clip.content.depth, -1);
    ASSERT_EQ(clip.width16, 4);
    ASSERT_EQ(clip.mask16.size(), 16u);
    EXPECT_EQ(clip.mask16[0], 0);       // (8, 8)
    EXPECT_EQ(clip.mask16[15], 40000);  // (11, 11)
}

TEST(ClipboardCommands, CopyOfALayerWithANegativeOffsetStartsAtItsContent) {
    TClipDoc d(kLayer32bpp);
    CMangaLayer* l = d.Layer();
    l->GetImage32().FillRect(60, 10, 20, 20, kRed);
    // The painted square starts at image pixel 60, 10, which this offset moves to document pixel
    // 10, 10.
    l->SetOffset(-50, 0);
    CMemoryClipboard clip;
    ASSERT_TRUE(CopyToClipboard(d.controller, clip));
    ASSERT_EQ(clip.content.depth, 32);
    // The cut is made on the left and top only: the copy begins at the first painted pixel, 60,
    // 10, and runs on to the image's right and bottom edges. The blank part to the right of the
    // square is therefore included, as pixel 20, 0 shows.
    EXPECT_EQ(clip.content.image32.Width(), l->GetImage32().width - 60);
    EXPECT_EQ(clip.content.image32.Height(), l->GetImage32().height - 10);
    EXPECT_EQ(*clip.content.image32.PixelPtr(0, 0), kRed);
    EXPECT_EQ(*clip.content.image32.PixelPtr(20, 0), 0u);
    // Without a selection there are no bounds to return to, so the origin is 0, 0, though the
    // source is still recorded.
    EXPECT_EQ(d.settings.copyOriginX, 0);
    EXPECT_EQ(d.settings.copyOriginY, 0);
    EXPECT_EQ(d.settings.copySource, &d.doc);
}

TEST(ClipboardCommands, ATallImagePastesIntoTheTilesItTouches) {
    TClipDoc d(kLayer32bpp);
    CImage32 tall(1, 100000);
    for (int y = 0; y < 100000; ++y) *tall.PixelPtr(0, y) = kRed;
    ASSERT_TRUE(PasteAsLayer(d.controller, &tall, nullptr, nullptr, 0, 0, "Paste (32bpp)"));
    const CImageTile<CImage32, 128>& image = d.Layer(1)->GetImage32();
    // The layer may be taller than the image, so only a lower bound is checked.
    EXPECT_GE(image.height, 100000);
    EXPECT_EQ(image.GetPixel(0, 99999), kRed);
    // One column of tiles 128 rows high is enough: (100000 + 127) / 128 gives 782. A paste that
    // filled tiles across the whole width would exceed this.
    EXPECT_LE(image.CountAllocatedTiles(), (100000 + 127) / 128);
}

TEST(ClipboardCommands, CutWithoutSelectionFromTheMenuDoesNothing) {
    TClipDoc d(kLayer32bpp);
    d.Layer()->GetImage32().FillRect(0, 0, 10, 10, kRed);
    CMemoryClipboard clip;
    // The last argument says whether a cut without a selection may take the whole layer. With
    // false the command stops before it reaches the clipboard, so nothing is put and nothing is
    // erased.
    EXPECT_EQ(CutToClipboard(d.controller, clip, false), 0);
    EXPECT_TRUE(d.Steps().empty());
    EXPECT_EQ(clip.puts, 0);
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(0, 0), kRed);
}

TEST(ClipboardCommands, WholeLayerCutEmptiesTheLayerAsOneLayerStep) {
    TClipDoc d(kLayer32bpp);
    d.Layer()->GetImage32().FillRect(0, 0, 10, 10, kRed);
    CMemoryClipboard clip;
    EXPECT_EQ(CutToClipboard(d.controller, clip, true), kCutRefresh);
    ASSERT_EQ(d.Steps().size(), 1u);
    // A whole-layer cut is recorded as a layer step; a cut of a selection is recorded as a
    // rectangle step of the layer's depth.
    EXPECT_EQ(d.Steps()[0], std::make_pair(int(UNDO_LAYER), std::string("Cut")));
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(0, 0), 0u);
    ASSERT_EQ(clip.content.depth, 32);
    // The clipboard has to receive the pixels before they are erased; the other order would send
    // an empty picture.
    EXPECT_EQ(*clip.content.image32.PixelPtr(9, 9), kRed);
    int code = -1;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(0, 0), kRed);
}

TEST(ClipboardCommands, CutOfASelectionErasesInsideOnlyForEveryDepth) {
    struct TCase {
        int32_t kind;
        int code;
    };
    for (const TCase& c : {TCase{kLayer32bpp, UNDO_RECT_32}, TCase{kLayer8bpp, UNDO_RECT_8},
                           TCase{kLayer1bpp, UNDO_RECT_1}, TCase{kLayer64bpp, UNDO_RECT_64}}) {
        SCOPED_TRACE(c.kind);
        TClipDoc d(c.kind);
        // The pointer is used again after the cut and its undo, which works because a rectangle
        // step changes pixels within the same layer.
        CMangaLayer* l = d.Layer();
        const auto paint = [&]() {
            if (c.kind == kLayer32bpp) l->GetImage32().FillRect(0, 0, 100, 100, kRed);
            if (c.kind == kLayer8bpp) l->GetImage8().FillRect(0, 0, 100, 100, 255);
            if (c.kind == kLayer1bpp) l->GetImage1().FillRect(0, 0, 100, 100, 1);
            if (c.kind == kLayer64bpp)
                l->GetImage64().FillRect(0, 0, 100, 100, 0xFFFF00000000FFFFull);
        };
        const auto has = [&](int x, int y) {
            if (c.kind == kLayer32bpp) return l->GetImage32().GetPixel(x, y) != 0;
            if (c.kind == kLayer8bpp) return l->GetImage8().GetPixel(x, y) != 0;
            if (c.kind == kLayer1bpp) return l->GetImage1().GetPixel(x, y) != 0;
            // A test against zero would see an erased pixel as still present, so only the top 16
            // bits count.
            return (l->GetImage64().GetPixel(x, y) >> 48) != 0;  // erasing keeps the colour
        };
        paint();
        // Covers 20 to 29 both ways, so 19 and 30 are the nearest columns that must keep their
        // pixels.
        Select(d, TRect(20, 20, 10, 10));
        CMemoryClipboard clip;
        EXPECT_EQ(CutToClipboard(d.controller, clip, false), kCutRefresh);
        ASSERT_EQ(d.Steps().size(), 1u);
        EXPECT_EQ(d.Steps()[0], std::make_pair(c.code, std::string("Cut")));
        EXPECT_FALSE(has(20, 20));
        EXPECT_FALSE(has(29, 29));
        EXPECT_TRUE(has(19, 20));
        EXPECT_TRUE(has(30, 29));
        EXPECT_EQ(d.settings.copyOriginX, 20);
        // The 64-bit image is only counted by the clipboard, so there is no depth to check for it.
        if (c.kind == kLayer64bpp) {
            EXPECT_EQ(clip.deepPuts, 1);
        } else {
            EXPECT_EQ(clip.content.depth, c.kind == kLayer32bpp  ? 32
                                          : c.kind == kLayer8bpp ? 8
                                                                 : 1);
        }
        int code = -1;
        d.undo.Undo(&d.doc, &d.view, &code);
        EXPECT_TRUE(has(20, 20));
    }
}

TEST(ClipboardCommands, CutOnAVectorLayerRecordsNothing) {
    TClipDoc d(kLayerVector);
    Select(d, TRect(0, 0, 10, 10));
    CMemoryClipboard clip;
    // A selection is present here, so it is the kind of layer that makes the cut return 0.
    EXPECT_EQ(CutToClipboard(d.controller, clip, false), 0);
    EXPECT_TRUE(d.Steps().empty());
}

TEST(ClipboardCommands, PasteLargerThanTheDocumentGrowsTheLayer) {
    TClipDoc d(kLayer32bpp);
    // Pasted at 100, 100, the image ends at x = 100 + kW + 9 and y = 119. The new layer has to
    // grow to the right, or the last ten columns and more would be lost.
    CImage32 image(kW + 10, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < kW + 10; ++x) *image.PixelPtr(x, y) = kRed;
    ASSERT_TRUE(PasteAsLayer(d.controller, &image, nullptr, nullptr, 100, 100, "Paste (32bpp)"));
    const CMangaLayer* l = d.Layer(1);
    EXPECT_GE(l->GetLayerWidth(), 100 + kW + 10);
    EXPECT_GE(l->GetLayerHeight(), kH);
    EXPECT_EQ(l->GetImage32().GetPixel(100 + kW + 9, 119), kRed);
}

TEST(ClipboardCommands, PasteBelowAClippingLayerIsClipped) {
    TClipDoc d(kLayer32bpp);
    d.Append(kLayer32bpp)->SetClipping(1);
    // The paste goes in above the active layer, which puts it between the base and the layer
    // clipped to it. It has to be clipped as well, or the upper layer would end up clipped to the
    // pasted one.
    d.doc.SetActiveLayer(0);
    CImage8 image(4, 4);
    // Sixteen bytes from the first row fill all four rows, which relies on rows four bytes wide
    // lying next to each other without padding.
    std::memset(image.RowPtr(0), 200, 16);
    ASSERT_TRUE(PasteAsLayer(d.controller, nullptr, &image, nullptr, 0, 0, "Paste (8bpp)"));
    ASSERT_EQ(d.doc.layers.GetCount(), 3);
    EXPECT_TRUE(d.Layer(1)->Is8bpp());
    EXPECT_TRUE(d.Layer(1)->GetClipping());
    EXPECT_EQ(d.Layer(1)->GetImage8().GetPixel(3, 3), 200);
}

TEST(ClipboardCommands, BadPastesRecordNothing) {
    TClipDoc d(kLayer32bpp);
    // Content that was never filled in has no depth, so there is nothing to choose an image from.
    TClipboardContent empty;
    EXPECT_EQ(PasteClipboardContent(d.controller, empty), 0);
    EXPECT_FALSE(PasteAsLayer(d.controller, nullptr, nullptr, nullptr, 0, 0, "x"));
    CImage32 one(1, 1);
    // A negative position is refused outright, not cropped, and so is one so far out that the
    // layer would have to grow beyond reason.
    EXPECT_FALSE(PasteAsLayer(d.controller, &one, nullptr, nullptr, -1, 0, "x"));
    EXPECT_FALSE(PasteAsLayer(d.controller, &one, nullptr, nullptr, 1 << 30, 0, "x"));
    TClipDoc v(kLayerVector);
    // A paste into a vector layer changes that layer itself instead of adding a new one, so its
    // lock has to stop the paste.
    v.Layer()->SetLocked(1);
    EXPECT_FALSE(PasteAsLayer(v.controller, &one, nullptr, nullptr, 0, 0, "x"));
    EXPECT_EQ(v.Layer()->GetVectorList().GetCount(), 0);
    EXPECT_TRUE(d.Steps().empty());
    EXPECT_TRUE(v.Steps().empty());
    EXPECT_EQ(d.doc.layers.GetCount(), 1);
}

// --- Pastes into a vector layer -----------------------------------------------------------------

// A vector layer with two rectangles, the first current: a paste goes in between.
struct TShapeDoc : TClipDoc {
    TShapeDoc() : TClipDoc(kLayerVector) {
        // The resolution is set to a distinct value so that a pasted shape can be seen to take it
        // from the document.
        doc.SetDpi(350);
        doc.AddShape(Layer(), 0)->SetRect(2, 2, 8, 8);
        doc.AddShape(Layer(), 1)->SetRect(40, 40, 8, 8);
        // Selection and current item are separate states of the list, so both are set, and the
        // tests check that both come back.
        Layer()->GetVectorList().GetList().SelectOnly(0);
        Layer()->GetVectorList().GetList().SetCurrent(0);
        // Draws the shapes into the layer's picture, so that a sum taken before the paste is that
        // of a finished drawing.
        Layer()->RefreshAll(true);
    }
};

// The same 6 by 4 picture with every pixel set, once for each plain depth, so that the three
// pastes differ in nothing but depth.
struct TPasted {
    CImage32 i32{6, 4};
    CImage8 i8{6, 4};
    CImage1 i1{6, 4};
    TPasted() {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) *i32.PixelPtr(x, y) = kRed;
        for (int y = 0; y < 4; ++y) std::memset(i8.RowPtr(y), 255, 6);
        for (int y = 0; y < 4; ++y) std::memset(i1.RowPtr(y), 0xFF, size_t(i1.BytesPerRow()));
    }
    // Exactly one of the three image pointers is passed, and it alone tells PasteAsLayer the
    // depth; the label only names the undo step.
    bool Paste(TCommandDoc& d, int depth, int x, int y) const {
        const std::string label = "Paste (" + std::to_string(depth) + "bpp)";
        return PasteAsLayer(d.controller, depth == 32 ? &i32 : nullptr, depth == 8 ? &i8 : nullptr,
                            depth == 1 ? &i1 : nullptr, x, y, label);
    }
};

// Lists the shapes' kinds in list order, so one comparison checks their number, their order and
// what was inserted.
std::vector<int> Kinds(const CMangaLayer& l) {
    std::vector<int> out;
    for (int i = 0; i < l.GetVectorList().GetCount(); ++i)
        out.push_back(l.GetVectorList().GetItem(i)->GetKind());
    return out;
}

// Multiplying by 31 makes the order of the pixels count: 1 then 2 gives 33, but 2 then 1 gives 63.
// The sum wraps around in 64 bits, which is harmless because sums are only compared for equality.
uint64_t LayerSum(const CMangaLayer& l) {
    uint64_t sum = 0;
    const CImageTile<CImage32, 128>& im = l.GetImage32();
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) sum = sum * 31 + im.GetPixel(x, y);
    return sum;
}

TEST(ClipboardCommands, APasteIntoAVectorLayerIsOneBitmapShapeOfItsDepth) {
    const TPasted images;
    for (int depth : {32, 8, 1}) {
        SCOPED_TRACE(depth);
        TShapeDoc d;
        const uint64_t before = LayerSum(*d.Layer());
        ASSERT_TRUE(images.Paste(d, depth, 20, 30));
        // No layer is added: the image becomes a shape after the current one.
        EXPECT_EQ(d.doc.layers.GetCount(), 1);
        // The list is compared as a whole, which also shows that the paste recorded no second
        // step.
        EXPECT_EQ(d.Steps(), (std::vector<std::pair<int, std::string>>{
                                 {UNDO_VECTOR_ADD, "Paste (" + std::to_string(depth) + "bpp)"}}));
        const CMangaLayerVector& shapes = d.Layer()->GetVectorList();
        EXPECT_EQ(Kinds(*d.Layer()), (std::vector<int>{kShapeRect, kShapeBitmap, kShapeRect}));
        // Valid only until the undo below, which takes the shape out of the list; after the redo
        // it is looked up again.
        const CShapeObject* pasted = shapes.GetItem(1);
        EXPECT_EQ(pasted->depth, depth);
        EXPECT_EQ(pasted->box, TRect(20, 30, 6, 4));
        EXPECT_EQ(pasted->style.dpi, 350);
        // The new shape becomes the current one and the only one selected, so the next paste or
        // edit follows it.
        EXPECT_EQ(shapes.GetList().GetCurrent(), 1);
        EXPECT_EQ(shapes.GetList().GetSelectedIndices(), std::vector<int32_t>{1});
        // Drawn into the layer's picture: inside the box, and nothing right of it.
        EXPECT_NE(d.Layer()->GetImage32().GetPixel(22, 32) >> 24, 0u);
        // The box spans x 20 to 25, so 26 is the first column outside it. It also lies clear of
        // both rectangles, so anything drawn there would come from the paste.
        EXPECT_EQ(d.Layer()->GetImage32().GetPixel(26, 32), 0u);
        const uint64_t after = LayerSum(*d.Layer());

        int code = 0;
        d.undo.Undo(&d.doc, &d.view, &code);
        EXPECT_EQ(code, UNDO_VECTOR_ADD);
        EXPECT_EQ(Kinds(*d.Layer()), (std::vector<int>{kShapeRect, kShapeRect}));
        // Undo has to bring back the current item along with the shapes, as it was before the
        // paste moved it to 1.
        EXPECT_EQ(shapes.GetList().GetCurrent(), 0);
        EXPECT_EQ(LayerSum(*d.Layer()), before);
        d.undo.Redo(&d.doc, &d.view, &code);
        EXPECT_EQ(Kinds(*d.Layer()), (std::vector<int>{kShapeRect, kShapeBitmap, kShapeRect}));
        EXPECT_EQ(shapes.GetItem(1)->box, TRect(20, 30, 6, 4));
        EXPECT_EQ(LayerSum(*d.Layer()), after);
    }
}

// Each allocation of the paste failing in turn: a refused paste leaves the shapes, their
// selection, the picture and the history as they were.
TEST(ClipboardCommands, AVectorPasteThatRunsOutOfMemoryLeavesNothing) {
    const TPasted images;
    int refused = 0;
    // The n-th allocation fails in round n, each time on a new document. With five allocation
    // points, rounds 1 to 5 hit one each; round 6 passes only five, so nothing fails and the loop
    // ends. The limit of 10000 merely stops a runaway loop.
    for (int64_t n = 1; n < 10000; ++n) {
        TShapeDoc d;
        const uint64_t before = LayerSum(*d.Layer());
        // Armed after the setup and the first sum, so that only allocations of the paste are
        // counted.
        ArmAllocationFailure(n);
        const bool pasted = images.Paste(d, 32, 20, 30);
        const int64_t passed = AllocationPointsPassed();
        // Disarmed before the checks, because they build vectors and messages of their own.
        DisarmAllocationFailure();
        const CShapeList& list = d.Layer()->GetVectorList().GetList();
        if (!pasted) {
            ++refused;
            EXPECT_TRUE(d.Steps().empty()) << n;
            // A step that was recorded and then undone would still be offered for redo, so an
            // empty list of steps is not proof enough.
            EXPECT_FALSE(d.undo.CanRedo()) << n;
            EXPECT_EQ(Kinds(*d.Layer()), (std::vector<int>{kShapeRect, kShapeRect})) << n;
            EXPECT_EQ(list.GetCurrent(), 0) << n;
            EXPECT_EQ(list.GetSelectedIndices(), std::vector<int32_t>{0}) << n;
            EXPECT_EQ(LayerSum(*d.Layer()), before) << n;
        } else {
            EXPECT_EQ(Kinds(*d.Layer()), (std::vector<int>{kShapeRect, kShapeBitmap, kShapeRect}));
        }
        if (passed < n) break;
    }
    // Guards against a test that passes without a single refused paste.
    EXPECT_GT(refused, 0);
}

// A merged copy holds the vector layer's shapes as drawn; pasted back into the vector layer it
// becomes a bitmap shape that draws the same pixels where they were copied from.
TEST(ClipboardCommands, AMergedCopyOfShapesPastesBackIntoTheVectorLayerInPlace) {
    TShapeDoc d;
    // Canvas that no shape covers then comes out of the merged copy as 0, which the corner checks
    // below depend on.
    d.doc.checkerBG = true;
    d.Layer()->GetVectorList().GetItem(1)->style.colour = 0xFF0000FFu;
    // Changing the style alone does not redraw, and the merged copy is made from the layer's
    // picture.
    ASSERT_TRUE(d.Layer()->RefreshAll(true));
    // The selection starts 4 pixels before the rectangle at 40, 40, so in the copy the shape fills
    // 4 to 11 and leaves an empty border on all sides.
    Select(d, TRect(36, 36, 16, 16));
    CMemoryClipboard clip;
    ASSERT_TRUE(CopyMergedToClipboard(d.controller, clip));
    ASSERT_EQ(clip.content.depth, 32);
    EXPECT_EQ(clip.content.image32.Width(), 16);
    EXPECT_EQ(*clip.content.image32.PixelPtr(0, 0), 0u);
    EXPECT_EQ(*clip.content.image32.PixelPtr(4, 4), 0xFF0000FFu);
    EXPECT_EQ(*clip.content.image32.PixelPtr(11, 11), 0xFF0000FFu);
    EXPECT_EQ(*clip.content.image32.PixelPtr(12, 12), 0u);

    // The paste goes in after the current shape, so with shape 1 current the bitmap lands at index
    // 2, above the rectangle it was copied from.
    d.Layer()->GetVectorList().GetList().SelectOnly(1);
    d.Layer()->GetVectorList().GetList().SetCurrent(1);
    EXPECT_EQ(PasteSystemClipboard(d.controller, clip), kPasteRefresh);
    const CMangaLayerVector& shapes = d.Layer()->GetVectorList();
    ASSERT_EQ(shapes.GetCount(), 3);
    EXPECT_EQ(shapes.GetItem(2)->GetKind(), kShapeBitmap);
    // The box is the whole selection, empty border included, at the origin that the merged copy
    // put into the settings.
    EXPECT_EQ(shapes.GetItem(2)->box, TRect(36, 36, 16, 16));
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(40, 40), 0xFF0000FFu);
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(47, 47), 0xFF0000FFu);
}

// --- The internal clipboard's layers ------------------------------------------------------------

TEST(ClipboardCommands, OneLayerPasteIsALayerAddAtTheBoundsPosition) {
    TClipDoc source(kLayer32bpp);
    source.Layer()->GetImage32().FillRect(0, 0, 4, 4, kRed);
    source.Layer()->SetId(7);
    TClipDoc d(kLayer32bpp);
    // The pasted layer's own id 7 is not kept: it gets the highest id in use plus one, here 41.
    d.Layer()->SetId(40);
    EXPECT_EQ(PasteLayersFrom(d.controller, source.doc, TRect(10, 20, 4, 4)), kPasteOwnRefresh);
    ASSERT_EQ(d.doc.layers.GetCount(), 2);
    EXPECT_EQ(d.Layer(1)->GetId(), 41);
    EXPECT_EQ(d.Layer(1)->GetParentId(), -1);
    // The pixels were at 0, 0 in the source, so the position comes from the rectangle passed in.
    EXPECT_EQ(d.Layer(1)->GetPixelBoundsInDocument(), TRect(10, 20, 4, 4));
    ASSERT_EQ(d.Steps().size(), 1u);
    EXPECT_EQ(d.Steps()[0],
              std::make_pair(int(UNDO_LAYER_ADD), std::string("Paste Own Clipboard")));
    int code = -1;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(d.doc.layers.GetCount(), 1);
}

TEST(ClipboardCommands, ManyLayersAreRenumberedAsOneDocumentStep) {
    // Source: a folder (id 7) holding a layer (id 8), and a layer (id 9) at the top level.
    TClipDoc source(kLayerFolder);
    // The ids are given first, because the next layer names its folder by id; the parent indices
    // are rebuilt once all ids are final.
    source.Layer()->SetId(7);
    source.Append(kLayer32bpp, 7)->SetId(8);
    source.Append(kLayer8bpp)->SetId(9);
    source.doc.RebuildParentIndices();
    TClipDoc d(kLayer32bpp);
    d.Layer()->SetId(40);
    // The topmost layer has a lower id than the one below it, so numbering on from the last layer
    // instead of the highest id would give 13, not 41.
    d.Append(kLayer32bpp)->SetId(12);
    d.doc.SetActiveLayer(0);

    EXPECT_EQ(PasteLayersFrom(d.controller, source.doc, TRect(0, 0, kW, kH)), kPasteOwnRefresh);
    ASSERT_EQ(d.doc.layers.GetCount(), 5);
    // Above the layer that was current, in the clipboard's order.
    EXPECT_EQ(d.Layer(0)->GetId(), 40);
    EXPECT_EQ(d.Layer(1)->GetId(), 41);
    EXPECT_EQ(d.Layer(2)->GetId(), 42);
    EXPECT_EQ(d.Layer(3)->GetId(), 43);
    EXPECT_EQ(d.Layer(4)->GetId(), 12);
    EXPECT_TRUE(d.Layer(1)->IsFolder());
    // The parent was id 7 in the source. It has to follow the folder to its new id, or the layer
    // would drop out of the folder.
    EXPECT_EQ(d.Layer(2)->GetParentId(), 41);
    EXPECT_EQ(d.Layer(3)->GetParentId(), -1);
    // The pasted layers together replace the old selection, so they can be moved or deleted as a
    // group.
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(d.doc.IsLayerSelected(i)) << i;
    EXPECT_FALSE(d.doc.IsLayerSelected(0));
    ASSERT_EQ(d.Steps().size(), 1u);
    // Several layers are undone through one step for the whole document, where a single pasted
    // layer is a plain layer add.
    EXPECT_EQ(d.Steps()[0], std::make_pair(int(UNDO_ALL), std::string("Paste Own Clipboard")));

    int code = -1;
    d.undo.Undo(&d.doc, &d.view, &code);
    ASSERT_EQ(d.doc.layers.GetCount(), 2);
    EXPECT_EQ(d.Layer(0)->GetId(), 40);
    EXPECT_EQ(d.Layer(1)->GetId(), 12);
}

TEST(ClipboardCommands, AnEmptySourceRecordsNothing) {
    CMangaEngine empty;
    TClipDoc d(kLayer32bpp);
    // The result is still the refresh value although nothing was pasted, so a caller cannot tell
    // from it whether layers were added.
    EXPECT_EQ(PasteLayersFrom(d.controller, empty, TRect()), kPasteOwnRefresh);
    EXPECT_TRUE(d.Steps().empty());
    // A document given as its own source is left alone too: its layer count stays at 1.
    EXPECT_EQ(PasteLayersFrom(d.controller, d.doc, TRect()), kPasteOwnRefresh);
    EXPECT_EQ(d.doc.layers.GetCount(), 1);
}

}  // namespace clipboard_test
}  // namespace neet
