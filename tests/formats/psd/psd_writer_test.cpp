// The PSD writer on documents built here: flat files by layer kind, when a document needs layer
// records, the records of nested and empty folders, masks, clipping, flags, names and offsets,
// every blend key, the merged picture against the compositor, the size limit, failed writes that
// keep the previous file, and documents left exactly as they were.
#include "formats/psd/psd_writer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <memory>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "base/io/byte_buffer.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "image/tiles/tile_image.h"
#include "tests/formats/psd/psd_test_file.h"

namespace psd_writer_test {

using neet::CMangaEngine;
using neet::CMangaLayer;
using neet::CPSDWriter;
using neet::EPsdWriteResult;
using psd_test::TPsdFile;
using psd_test::TPsdRecord;

// Colours are 0xAARRGGBB throughout these tests.
constexpr uint32_t kRed = 0xFFFF0000u;
// Full blue at alpha 0x80. The colour is not multiplied by the alpha, so a layer record has to
// give blue 0xFF beside transparency 0x80.
constexpr uint32_t kHalfBlue = 0x800000FFu;

// Encodes in memory, without a file on disk, and parses the result when the caller passes a place
// for it. The checks are EXPECT because a function that returns a value cannot use ASSERT; a test
// that indexes into the parsed file therefore checks its sizes first.
std::vector<uint8_t> Encode(CMangaEngine& doc, bool omitAlpha, TPsdFile* parsed) {
    CPSDWriter writer;
    writer.omitAlpha = omitAlpha;
    neet::CByteBuffer file;
    EXPECT_EQ(writer.EncodePSD(doc, nullptr, nullptr, nullptr, file), EPsdWriteResult::kOk);
    std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetSize());
    if (parsed) EXPECT_EQ(psd_test::ParsePsd(bytes, parsed), "");
    return bytes;
}

// Returns null when the document cannot be set up. The checkerboard is switched on so that no
// paper record is written and record 0 is the document's first layer; TreeDocument switches it off
// again.
std::unique_ptr<CMangaEngine> NewDocument(int w, int h, int kind) {
    auto doc = std::make_unique<CMangaEngine>();
    if (!doc->Initialize(w, h, kind)) return nullptr;
    doc->checkerBG = true;
    return doc;
}

// What a save must leave as it was.
struct TDocumentState {
    // Parallel lists with one entry a layer, in list order, so a moved layer shows up as well as a
    // changed one.
    std::vector<int32_t> ids, parents, kinds;
    std::vector<std::wstring> names;
    int current = -1;
    std::vector<int32_t> selected;

    // Copies the values out, so the snapshot does not change with the document afterwards.
    static TDocumentState Of(const CMangaEngine& doc) {
        TDocumentState s;
        for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
            const CMangaLayer* layer = doc.GetLayer(i);
            s.ids.push_back(layer->GetId());
            s.parents.push_back(layer->GetParentId());
            s.kinds.push_back(layer->GetKind());
            s.names.push_back(layer->GetName());
        }
        s.current = doc.GetLayers()->GetCurrent();
        s.selected = doc.GetLayers()->GetSelectedIndices();
        return s;
    }
    // Covers the tree, the names and the selection. Pixels, masks and blend modes are not part of
    // the comparison.
    bool operator==(const TDocumentState& o) const {
        return ids == o.ids && parents == o.parents && kinds == o.kinds && names == o.names &&
               current == o.current && selected == o.selected;
    }
};

// The width of 11 is no multiple of 8, so the bitmap case has padding: a row takes (11 + 7) / 8 =
// 2 bytes.
TEST(PsdWriterFlat, OnePlainLayerIsWrittenFlatByItsKind) {
    struct TCase {
        const char* what;
        int kind;
        bool omitAlpha;
        // The mode is the PSD colour mode: 0 bitmap, 1 greyscale, 3 RGB. A 64-bit layer is
        // expected at depth 8.
        int channels, depth, mode;
    };
    // Leaving alpha out changes the channel count of the colour kinds only; grey and bitmap files
    // have a single channel with either setting.
    const TCase cases[] = {
        {"32-bit without alpha", neet::kLayer32bpp, true, 3, 8, 3},
        {"32-bit with alpha", neet::kLayer32bpp, false, 4, 8, 3},
        {"64-bit", neet::kLayer64bpp, false, 4, 8, 3},
        {"8-bit is grey", neet::kLayer8bpp, true, 1, 8, 1},
        {"1-bit is a bitmap", neet::kLayer1bpp, false, 1, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = NewDocument(11, 3, c.kind);
        ASSERT_NE(doc, nullptr);
        CMangaLayer* layer = doc->GetLayer(0);
        switch (c.kind) {
            case neet::kLayer32bpp:
                layer->GetImage32().Clear(0xFF102030u);
                layer->GetImage32().SetPixel(2, 1, 0xFFA0B0C0u);
                break;
            case neet::kLayer64bpp:
                layer->GetImage64().Clear(0xFFFF100020003000ull);
                // Shows that the top byte of each 16-bit channel is taken: 0xA000 must give 0xA0,
                // where dividing by 257 would give 0x9F, and 0xC0FF must give 0xC0, where rounding
                // would give 0xC1.
                layer->GetImage64().SetPixel(2, 1, 0xFFFFA000B000C0FFull);
                break;
            case neet::kLayer8bpp:
                layer->GetImage8().SetPixel(2, 1, 200);
                break;
            default:
                layer->GetImage1().SetPixel(2, 1, 1);
                // The last column of the last row, which falls in the second byte of its row.
                layer->GetImage1().SetPixel(10, 2, 1);
                break;
        }
        // Without this the case would no longer test the flat path.
        ASSERT_FALSE(neet::NeedsLayeredPSD(*doc));
        TPsdFile file;
        Encode(*doc, c.omitAlpha, &file);
        EXPECT_EQ(file.header.channels, c.channels);
        EXPECT_EQ(file.header.depth, c.depth);
        EXPECT_EQ(file.header.mode, c.mode);
        EXPECT_EQ(file.header.columns, 11u);
        EXPECT_EQ(file.header.rows, 3u);
        EXPECT_FALSE(file.hasLayerSection);
        // Fatal, since the planes are indexed below.
        ASSERT_EQ(int(file.merged.size()), c.channels);
        if (c.mode == 3) {
            // Planes are stored row by row, so pixel (2, 1) is at 1 * 11 + 2 = 13.
            EXPECT_EQ(file.merged[0][1 * 11 + 2], 0xA0);
            EXPECT_EQ(file.merged[1][1 * 11 + 2], 0xB0);
            EXPECT_EQ(file.merged[2][1 * 11 + 2], 0xC0);
            EXPECT_EQ(file.merged[0][0], 0x10);
            if (c.channels == 4) EXPECT_EQ(file.merged[3][0], 0xFF);
        } else if (c.mode == 1) {
            // Brightness in the file, ink in the layer.
            EXPECT_EQ(file.merged[0][1 * 11 + 2], 55);
            // 255 - 200 = 55 for the painted pixel above, and no ink gives 255, white.
            EXPECT_EQ(file.merged[0][0], 255);
        } else {
            // Two bytes a row, leftmost pixel in the top bit, ink 1, the pad bits clear.
            EXPECT_EQ(file.merged[0][1 * 2 + 0], 0x20);
            // Column 10 is bit 2 of the second byte: 0x80 >> 2 = 0x20. Column 2 gives the same
            // value in the first byte of its row.
            EXPECT_EQ(file.merged[0][2 * 2 + 1], 0x20);
            EXPECT_EQ(file.merged[0][0], 0x00);
        }
    }
}

TEST(PsdWriterFlat, WhatMakesADocumentLayered) {
    struct TCase {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; they get
        // the document as their argument.
        void (*change)(CMangaEngine&);
        bool layered;
    };
    // Each row changes at most one thing on a single opaque layer. The pair at alpha 254 and 255
    // fixes the limit: one pixel that is not fully opaque is enough. A mask counts even when
    // nothing is painted on it.
    const TCase cases[] = {
        {"plain opaque", [](CMangaEngine&) {}, false},
        {"one pixel at alpha 254",
         [](CMangaEngine& d) { d.GetLayer(0)->GetImage32().SetPixel(3, 3, 0xFE000000u); }, true},
        {"one pixel at alpha 255",
         [](CMangaEngine& d) { d.GetLayer(0)->GetImage32().SetPixel(3, 3, 0xFF000000u); }, false},
        {"opacity 254", [](CMangaEngine& d) { d.GetLayer(0)->SetAlpha(254); }, true},
        {"hidden", [](CMangaEngine& d) { d.GetLayer(0)->SetVisible(0); }, true},
        {"multiply", [](CMangaEngine& d) { d.GetLayer(0)->SetBlendMode(2); }, true},
        {"mask", [](CMangaEngine& d) { d.GetLayer(0)->AddMask(); }, true},
        {"offset", [](CMangaEngine& d) { d.GetLayer(0)->SetOffset(0, 1); }, true},
        {"second layer", [](CMangaEngine& d) { d.AddLayer(nullptr, false, false); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = NewDocument(16, 16, neet::kLayer32bpp);
        // The opaque fill is what makes the unchanged document flat; without it the transparent
        // pixels alone would call for layers.
        doc->GetLayer(0)->GetImage32().Clear(kRed);
        c.change(*doc);
        EXPECT_EQ(neet::NeedsLayeredPSD(*doc), c.layered);
        TPsdFile file;
        // Alpha is to be left out in every case, yet a layered file still has four channels, so
        // the setting takes effect on flat files only.
        Encode(*doc, true, &file);
        EXPECT_EQ(file.hasLayerSection, c.layered);
        EXPECT_EQ(file.header.channels, c.layered ? 4 : 3);
    }
    // Grey and bitmap files have black ink only.
    for (int kind : {neet::kLayer8bpp, neet::kLayer1bpp}) {
        auto doc = NewDocument(8, 8, kind);
        // Checked first with the colour the layer starts with, so the change to red alone is what
        // calls for layers.
        EXPECT_FALSE(neet::NeedsLayeredPSD(*doc));
        doc->GetLayer(0)->SetColor(0xFFFF0000u);
        EXPECT_TRUE(neet::NeedsLayeredPSD(*doc)) << kind;
    }
}

// Bottom to top: L0 (opaque paper under it), folder F holding A and folder G (empty, closed),
// then L1 on top; A carries a mask, L1 is clipped, hidden and transparency-locked.
struct TTreeDocument {
    // Owns the layers the plain pointers below refer to. They stay valid when the struct is
    // returned by value, because the document itself stays on the heap.
    std::unique_ptr<CMangaEngine> doc;
    CMangaLayer *l0, *f, *a, *g, *l1;
};

TTreeDocument TreeDocument() {
    TTreeDocument t;
    t.doc = NewDocument(40, 30, neet::kLayer32bpp);
    CMangaEngine& d = *t.doc;
    // Switches the checkerboard off again, so the olive background is written as a paper record of
    // its own under L0.
    d.checkerBG = false;
    d.bgColor = 0xFF808000u;
    t.l0 = d.GetLayer(0);
    t.l0->SetName(L"L0");
    t.l0->GetImage32().SetPixel(1, 1, kRed);
    int index = -1;
    t.f = d.AddFolder(&index, false, false);
    t.f->SetName(L"F");
    t.f->SetBlendMode(0);
    // With true the layer goes into the folder just added; the test below checks the parents
    // before it relies on them.
    t.a = d.AddLayer(&index, true, false);
    t.a->SetName(L"A");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) t.a->GetImage32().SetPixel(20 + x, 10 + y, kHalfBlue);
    neet::CMangaLayerMask* mask = t.a->AddMask();
    // Mask values hide: 65535 hides fully, 0x8000 by half, and the untouched 0 shows the layer.
    // The two pixels span a box of 3 by 2.
    mask->image.SetPixel(21, 11, 65535);
    mask->image.SetPixel(23, 12, 0x8000);
    t.a->SetMaskLink(0);
    mask->SetEnabled(false);
    // Makes A active so that G is placed directly above it, inside F.
    d.SetActiveLayer(d.GetLayerIndexById(t.a->GetId()));
    t.g = d.AddFolder(&index, true, false);
    t.g->SetName(L"G");
    t.g->SetFolderOpen(0);
    // With false the layer goes outside F, to the top of the list.
    t.l1 = d.AddLayer(&index, false, false);
    t.l1->SetName(L"L1");
    t.l1->GetImage32().SetPixel(5, 5, kRed);
    t.l1->SetClipping(1);
    t.l1->SetVisible(0);
    t.l1->SetProtectAlpha(1);
    t.l1->SetAlpha(99);
    // Leaves A as the current layer, which the check of resource 1024 depends on.
    d.SetActiveLayer(d.GetLayerIndexById(t.a->GetId()));
    return t;
}

TEST(PsdWriterLayered, RecordsFollowTheTreeWithDividersAndFlags) {
    TTreeDocument t = TreeDocument();
    CMangaEngine& d = *t.doc;
    // The expected records are written out by position, so the tree is confirmed first.
    ASSERT_EQ(d.GetLayers()->GetCount(), 5);
    ASSERT_EQ(t.a->GetParentId(), t.f->GetId());
    ASSERT_EQ(t.g->GetParentId(), t.f->GetId());
    const TDocumentState before = TDocumentState::Of(d);
    TPsdFile file;
    Encode(d, false, &file);
    EXPECT_TRUE(TDocumentState::Of(d) == before);

    // File order, bottom first: paper, L0, divider of F, A, divider of G, G, F, L1.
    const char* names[] = {"BG", "L0", "", "A", "", "G", "F", "L1"};
    // Section types: 3 is the hidden divider that closes a folder, 1 an open folder, 2 a closed
    // one, and -1 a record without the block. As records run bottom first, a folder's divider
    // comes before its contents and the folder itself after them.
    const int sections[] = {-1, -1, 3, -1, 3, 2, 1, -1};
    // Five layers, the paper and one divider for each of the two folders.
    ASSERT_EQ(file.records.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TPsdRecord& r = file.records[i];
        EXPECT_EQ(r.name, names[i]);
        EXPECT_EQ(r.luni, QString(names[i]).toStdU16String());
        EXPECT_EQ(r.section, sections[i]);
        // Red, green, blue and transparency, plus the user mask where there is one. Folders and
        // dividers have the four channels too, though a divider has no area.
        EXPECT_EQ(r.channels.size(), r.hasMask ? 5u : 4u);
    }
    const TPsdRecord& paper = file.records[0];
    EXPECT_EQ(paper.top, 0);
    EXPECT_EQ(paper.right, 40);
    EXPECT_EQ(paper.bottom, 30);
    EXPECT_EQ(paper.Channel(0)->pixels[0], 0x80);
    EXPECT_EQ(paper.Channel(1)->pixels[0], 0x80);
    EXPECT_EQ(paper.Channel(2)->pixels[0], 0x00);
    EXPECT_EQ(paper.Channel(-1)->pixels[0], 0xFF);

    EXPECT_EQ(file.records[6].key, "pass");
    EXPECT_EQ(file.records[2].key, "norm");
    EXPECT_EQ(file.records[2].flags, 0x08);
    EXPECT_EQ(file.records[2].Width(), 0);

    const TPsdRecord& a = file.records[3];
    // The record holds only the box around the painted pixels, 6 by 4 at (20, 10), not the whole
    // canvas.
    EXPECT_EQ(a.left, 20);
    EXPECT_EQ(a.top, 10);
    EXPECT_EQ(a.Width(), 6);
    EXPECT_EQ(a.Height(), 4);
    EXPECT_EQ(a.Channel(2)->pixels[0], 0xFF);
    EXPECT_EQ(a.Channel(-1)->pixels[0], 0x80);
    ASSERT_TRUE(a.hasMask);
    // The mask has its own box around its two painted pixels, right and bottom exclusive: x 21 to
    // 24, y 11 to 13.
    EXPECT_EQ(a.maskLeft, 21);
    EXPECT_EQ(a.maskTop, 11);
    EXPECT_EQ(a.maskRight, 24);
    EXPECT_EQ(a.maskBottom, 13);
    // The file counts the other way round from the layer: 255 shows and 0 hides. Outside the box
    // the mask therefore has to default to 255.
    EXPECT_EQ(a.maskDefault, 255);
    EXPECT_EQ(a.maskFlags, 0x03);  // not linked, disabled
    // Six bytes in rows of three: index 0 is (21, 11) and index 5 is (23, 12). Half hidden is 255
    // - 128 = 127.
    const std::vector<uint8_t>& m = a.Channel(-2)->pixels;
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0], 0);    // fully hidden
    EXPECT_EQ(m[1], 255);  // untouched
    EXPECT_EQ(m[5], 127);  // half hidden

    const TPsdRecord& l1 = file.records[7];
    // 0x01 for locked transparency, 0x02 for hidden and the 0x08 that the plain layer L0 has as
    // well.
    EXPECT_EQ(l1.flags, 0x0B);
    EXPECT_EQ(l1.clipping, 1);
    EXPECT_EQ(l1.opacity, 99);
    EXPECT_EQ(file.records[1].flags, 0x08);
    EXPECT_EQ(file.records[1].clipping, 0);

    // The current layer A is list index 1, one up for the paper.
    ASSERT_EQ(file.resources.count(1024), 1u);
    // Two bytes, big-endian, with the value 2. The length is given because the string starts with
    // a zero byte and would otherwise end there.
    EXPECT_EQ(file.resources[1024], std::string("\0\2", 2));
}

TEST(PsdWriterLayered, TheMergedPictureIsTheCompositeAndOffsetsLeaveTheCanvas) {
    TTreeDocument t = TreeDocument();
    CMangaEngine& d = *t.doc;
    // L0 is painted at (1, 1) and (2, 3), so its box is 2 by 3. The move takes it to x -6 and -5,
    // wholly left of the canvas; the record must keep these pixels although the merged picture
    // cannot show them.
    t.l0->SetOffset(-7, 25);
    t.l0->GetImage32().SetPixel(2, 3, 0xFF00FF00u);
    TPsdFile file;
    Encode(d, false, &file);
    const TPsdRecord& l0 = file.records[1];
    EXPECT_EQ(l0.left, 1 - 7);
    EXPECT_EQ(l0.top, 1 + 25);
    EXPECT_EQ(l0.Width(), 2);
    EXPECT_EQ(l0.Height(), 3);

    neet::CImageTile<neet::CImage32, 128> composite;
    neet::CMangaDrawOption option;
    // The paper colour has to go into the rendering, as the merged picture includes it.
    option.background = d.GetBackgroundColor();
    ASSERT_TRUE(composite.Resize(40, 30));
    ASSERT_TRUE(CMangaEngine::RenderToImageParallel(&composite, nullptr, &d, option, nullptr));
    ASSERT_EQ(file.merged.size(), 4u);
    // Mismatches are counted and checked once, so a fault does not print a message for each of the
    // 1200 pixels.
    int differences = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Colours beside the alpha channel lie over white.
            const uint32_t p = composite.GetPixel(x, y);
            const uint32_t a = p >> 24;
            const size_t i = size_t(y) * 40 + x;
            differences += file.merged[3][i] != a;
            // The shift 16 - 8 * c takes red, green and blue for c = 0, 1 and 2, the order of the
            // planes in the file.
            for (int c = 0; c < 3; ++c)
                differences +=
                    file.merged[c][i] != neet::PsdOverWhite((p >> (16 - 8 * c)) & 0xFF, a);
        }
    }
    EXPECT_EQ(differences, 0);
    // Half-transparent blue over the olive paper is opaque; the paper itself too.
    EXPECT_EQ(file.merged[3][0], 255);
}

TEST(PsdWriterLayered, NamesAreCutInShiftJisAndWholeInUnicode) {
    auto doc = NewDocument(8, 8, neet::kLayer32bpp);
    // 150 two-byte characters: 300 bytes in Shift-JIS.
    const std::wstring japanese(150, L'\u3042');
    const std::wstring names[] = {japanese, L"Фон", L"\U0001F600 face", L"abc", L"abcd"};
    doc->GetLayer(0)->SetName(names[0]);
    // Each layer is added above the last, so record i belongs to names[i].
    for (int i = 1; i < 5; ++i) doc->AddLayer(nullptr, false, false)->SetName(names[i]);
    TPsdFile file;
    Encode(*doc, false, &file);
    ASSERT_EQ(file.records.size(), 5u);
    QTextCodec* sjis = QTextCodec::codecForName("Shift-JIS");
    // The codec may be absent from a Qt build, and it is used through the pointer right below.
    ASSERT_NE(sjis, nullptr);
    const QByteArray whole = sjis->fromUnicode(QString::fromStdWString(japanese));
    // Confirms that the name really is past the 255 bytes a Pascal string can hold.
    ASSERT_EQ(whole.size(), 300);
    // The cut is made by bytes, not characters: 127 characters take 254 bytes, so byte 255 is the
    // first half of the next one. The whole name is still found in the Unicode block.
    EXPECT_EQ(file.records[0].name, whole.left(255).toStdString());
    // The field is the length byte, the name and padding to a multiple of 4: 1 + 255 = 256 needs
    // none.
    EXPECT_EQ(file.records[0].nameField, 256u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(file.records[i].luni, QString::fromStdWString(names[i]).toStdU16String()) << i;
    EXPECT_EQ(file.records[1].name, sjis->fromUnicode("Фон").toStdString());
    EXPECT_EQ(file.records[3].nameField, 4u);  // 3 bytes
    // 1 + 4 = 5 is padded to 8, while the three-byte name above fills its 4 exactly.
    EXPECT_EQ(file.records[4].nameField, 8u);  // 4 bytes
}

TEST(PsdWriterLayered, PenLayersGoOutRasterisedAndColouredInkInItsColour) {
    auto doc = NewDocument(16, 12, neet::kLayer32bpp);
    CMangaLayer* pen = doc->AddPenLayer(nullptr, false, false);
    ASSERT_NE(pen, nullptr);
    pen->SetName(L"pen");
    pen->GetImage32().SetPixel(3, 4, 0xFF112233u);
    CMangaLayer* ink = doc->Add1bppLayer(nullptr, false, false);
    // The 1-bit layer stores only ink or no ink; the colour comes from this setting and has to
    // reach the record's channels.
    ink->SetColor(0xFFC08040u);
    ink->GetImage1().SetPixel(9, 2, 1);
    TPsdFile file;
    Encode(*doc, false, &file);
    // Record 0 is the document's own untouched layer, so the pen layer is 1 and the ink layer 2.
    ASSERT_EQ(file.records.size(), 3u);
    const TPsdRecord& p = file.records[1];
    EXPECT_EQ(p.name, "pen");
    EXPECT_EQ(p.left, 3);
    EXPECT_EQ(p.top, 4);
    // A single painted pixel gives a record of one pixel, so index 0 below is that pixel.
    ASSERT_EQ(p.Width() * p.Height(), 1);
    EXPECT_EQ(p.Channel(0)->pixels[0], 0x11);
    EXPECT_EQ(p.Channel(2)->pixels[0], 0x33);
    EXPECT_EQ(p.Channel(-1)->pixels[0], 0xFF);
    const TPsdRecord& i = file.records[2];
    ASSERT_EQ(i.Width() * i.Height(), 1);
    EXPECT_EQ(i.left, 9);
    EXPECT_EQ(i.Channel(0)->pixels[0], 0xC0);
    EXPECT_EQ(i.Channel(1)->pixels[0], 0x80);
    EXPECT_EQ(i.Channel(-1)->pixels[0], 0xFF);
}

TEST(PsdWriterLayered, EveryBlendModeGetsItsKey) {
    // Indexed by blend mode number. Several modes share a key, 3 and 4 as "lddg" and 1, 6 and 16
    // as "norm", so the mode cannot always be told from the file. Keys are four characters, with
    // trailing spaces where needed.
    const char* keys[] = {"pass", "norm", "mul ", "lddg", "lddg", "fsub", "norm", "fdiv", "over",
                          "scrn", "lite", "dark", "diff", "smud", "div ", "idiv", "norm", "lbrn",
                          "sLit", "hLit", "hue ", "sat ", "colr", "lum ", "hMix"};
    auto doc = NewDocument(8, 8, neet::kLayer32bpp);
    doc->GetLayer(0)->SetBlendMode(0);
    // Layer 0 has mode 0 and each added layer the next number, so the record index equals the
    // mode.
    for (int mode = 1; mode <= 24; ++mode)
        ASSERT_TRUE(doc->AddLayer(nullptr, false, false)->SetBlendMode(mode));
    TPsdFile file;
    Encode(*doc, false, &file);
    ASSERT_EQ(file.records.size(), 25u);
    for (int mode = 0; mode <= 24; ++mode) EXPECT_EQ(file.records[mode].key, keys[mode]) << mode;
}

TEST(PsdWriterSave, SidesPast30000AreRefusedAndFailuresKeepThePreviousFile) {
    QTemporaryDir dir;
    const std::wstring path = dir.filePath("kept.psd").toStdWString();
    {
        // The inner block closes the file, so its contents are on disk before a save is tried.
        QFile previous(QString::fromStdWString(path));
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("previous");
    }
    // Gives an empty text when the file cannot be opened, so a deleted file fails the comparison
    // as a changed one does.
    auto read = [&] {
        QFile f(QString::fromStdWString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    // The largest side allowed and the first one past it. The allowed size is only encoded in
    // memory, so the file on disk is touched by the refused save alone, if at all.
    for (int side : {30000, 30001}) {
        auto doc = NewDocument(side, 1, neet::kLayer32bpp);
        ASSERT_NE(doc, nullptr);
        CPSDWriter writer;
        neet::CByteBuffer bytes;
        EXPECT_EQ(writer.EncodePSD(*doc, nullptr, nullptr, nullptr, bytes),
                  side > 30000 ? EPsdWriteResult::kTooLarge : EPsdWriteResult::kOk);
        if (side > 30000)
            EXPECT_EQ(writer.SavePSD(path, *doc, nullptr, nullptr, nullptr),
                      EPsdWriteResult::kTooLarge);
    }
    EXPECT_EQ(read(), "previous");

    TTreeDocument t = TreeDocument();
    const TDocumentState before = TDocumentState::Of(*t.doc);
    CPSDWriter writer;
    neet::ArmAtomicWriteFailure(true);
    // An EXPECT on purpose: an ASSERT would leave the test on failure before the write failure is
    // disarmed below.
    EXPECT_EQ(writer.SavePSD(path, *t.doc, nullptr, nullptr, nullptr),
              EPsdWriteResult::kWriteFailed);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(read(), "previous");
    EXPECT_TRUE(TDocumentState::Of(*t.doc) == before);
    // The same writer and document succeed right after the failed try, so a failure leaves nothing
    // behind that blocks the next save.
    EXPECT_EQ(writer.SavePSD(path, *t.doc, nullptr, nullptr, nullptr), EPsdWriteResult::kOk);
    EXPECT_EQ(read().substr(0, 4), "8BPS");
    // The log is read after both saves by this writer; its last entry must come from the one that
    // succeeded.
    EXPECT_EQ(writer.log.back(), L"OpenWrite: success");
}

}  // namespace psd_writer_test
