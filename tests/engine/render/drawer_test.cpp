// The layer compositor: targeted documents for each rule of the band drawing (visibility,
// clipping groups, masking layers, folders, halftones, target layers, view filters), its
// decision trace, the overlay images, both target depths at once, worker slots and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/numeric/pixel_value.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "engine/render/overlay_images.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/debug_dump.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/tile_image.h"

// The sanitizer runtimes can report every allocation; without one the allocation test is skipped.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace neet {
namespace drawer_test {

// The canvas size is relied on below: 32 rows split into two bands of 16, and 64 columns leave
// room for the thousand-layer test, whose layer 999 owns pixel (39, 15).
constexpr int kW = 64;
constexpr int kH = 32;
// Pixels are written as 0xAARRGGBB words, so these four are fully opaque.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A small document built bottom to top; ids follow the list position at creation.
class TestDoc {
public:
    TestDoc() : doc(std::make_unique<CMangaEngine>()) { doc->SetCanvasSize(kW, kH); }

    // Inserts at the end of the list, which is the top of the stack, and returns null if the
    // insert or Init fails. An id equals the list index only until a test calls Move, so tests
    // that reorder have to keep the two apart.
    CMangaLayer* Add(int kind, int parentId = -1) {
        CMangaObjectList* layers = doc->GetLayers();
        CMangaLayer* l = layers->Insert(layers->GetCount());
        // When Init fails the inserted entry stays in the list and nextId is not advanced.
        if (!l || !l->Init(kind, kW, kH, doc.get())) return nullptr;
        l->SetId(nextId++);
        l->SetParentId(parentId);
        // Parents are stored as ids and looked up through rebuilt indices, so this has to follow a
        // change of the list or of a parent id. Tests that call Move repeat it themselves.
        doc->RebuildParentIndices();
        return l;
    }
    // A 32-bit layer filled with one colour.
    CMangaLayer* AddFilled(uint32_t colour, int parentId = -1) {
        CMangaLayer* l = Add(kLayer32bpp, parentId);
        if (l) l->GetImage32().Clear(colour);
        return l;
    }
    // Mode 0 makes a pass-through folder and the default 1 a normal one, which collects its
    // contents in a buffer of its own.
    CMangaLayer* AddFolder(int parentId = -1, int mode = 1) {
        CMangaLayer* l = Add(kLayerFolder, parentId);
        if (l) l->SetBlendMode(mode);
        return l;
    }
    void SetActive(int index) { doc->GetLayers()->SetCurrent(index); }

    CMangaEngine& operator*() { return *doc; }
    CMangaEngine* operator->() { return doc.get(); }

    // Public so that tests can hand the engine on with *d or reach it with d->, while TestDoc
    // keeps ownership.
    std::unique_ptr<CMangaEngine> doc;
    int nextId = 0;
};

// Tests start from the values set by Init and then change just the fields they are about.
CMangaDrawOption DefaultOption() {
    CMangaDrawOption o;
    o.Init();
    return o;
}

// The default option with one switch turned on.
CMangaDrawOption OptionWith(bool CMangaDrawOption::*flag) {
    CMangaDrawOption o = DefaultOption();
    // The switch is chosen by a pointer to member, so one helper serves the boolean fields of the
    // option.
    o.*flag = true;
    return o;
}

// Renders band 0 into a target as tall as the canvas, so one call covers the whole document, and
// returns a single pixel. x and y are target coordinates within 64 by 32, and the 64-bit target is
// left out.
uint32_t Draw32(CMangaEngine& doc, const CMangaDrawOption& o, int x = 0, int y = 0, int slot = -1) {
    CImage32 t(kW, kH);
    doc.drawer->Draw(&t, nullptr, o, 0, 0, slot);
    return *t.PixelPtr(x, y);
}

// The normal blend of a colour at an opacity over a destination pixel, by the span itself.
uint32_t Over(uint32_t dst, uint32_t src, int opacity) {
    TPaintContext32 c;
    InitPaintContext32(c, kOpNormal);
    c.opacity = uint8_t(opacity);
    const TPixel32 d = TPixel32::FromWord(dst);
    const TPixel32 s = TPixel32::FromWord(src);
    return c.PaintPixelImage32(&d, &s).ToWord();
}

// Runs the compositor on slot 0 with the debug dump on and returns the trace lines.
class Traced {
public:
    // The process id in the name keeps test processes running in parallel out of each other's
    // folder. Two tracers alive in one process would share it, and the first to be destroyed would
    // delete it under the other.
    Traced() {
        dir = std::filesystem::temp_directory_path() /
              ("brelvane_drawer_trace_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    // The dump switch and folder are global state, so they are reset here, which also happens when
    // a failed ASSERT leaves the test early. The error_code overload keeps a failed removal from
    // throwing out of the destructor.
    ~Traced() {
        SetDumpEnabled(false);
        SetDumpFolder(std::wstring());
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The caller supplies the target; the tracer's own image is not touched by this overload. If
    // no trace gets written the stream fails to open and the result is an empty list.
    std::vector<std::string> Run(CMangaEngine& doc, const CMangaDrawOption& o, CImage32& t) {
        std::error_code ec;
        // Earlier files go first, so a run that writes nothing cannot return the lines of the run
        // before it.
        for (auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e, ec);
        SetDumpFolder(dir.wstring() + L"/");
        // The counter numbers the dump files, so starting from 0 is what makes the name
        // 0000_rasterize.txt below predictable.
        SetDumpCounter(0);
        SetDumpEnabled(true);
        // The slot has to be 0, because the trace is not written for other slots.
        doc.drawer->Draw(&t, nullptr, o, 0, 0, 0);
        // Switched off straight after the call, so later draws in the same test leave no files.
        SetDumpEnabled(false);
        std::vector<std::string> lines;
        std::ifstream in(dir / "0000_rasterize.txt");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Into the tracer's own document-sized image, read back with Pixel.
    std::vector<std::string> Run(CMangaEngine& doc, const CMangaDrawOption& o) {
        return Run(doc, o, image);
    }
    // Meaningful after the two-argument Run, which is the one that draws into this image.
    uint32_t Pixel(int x, int y) const { return *image.PixelPtr(x, y); }

    std::filesystem::path dir;
    CImage32 image{kW, kH};
};

// Compares whole lines, not parts of them: "Merge Type: 1" would not match the line "Merge Type: 1
// (Clip)".
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l == text) return true;
    return false;
}

// The lines traced for layer i (between its header and the next one).
std::vector<std::string> LinesOf(const std::vector<std::string>& lines, int i) {
    std::vector<std::string> out;
    const std::string head = "*** Layer Index: " + std::to_string(i) + " ***";
    bool in = false;
    for (const auto& l : lines) {
        // Each header sets the flag anew, so the next layer's header ends the block. The header
        // itself is kept as element 0 and the blank separator line belongs to the layer before it.
        // The closing stars in the compared text keep layer 1 from matching layer 10.
        if (l.rfind("*** Layer Index: ", 0) == 0) in = l == head;
        if (in) out.push_back(l);
    }
    return out;
}

// --- Overlay images ------------------------------------------------------------------------

TEST(DrawerOverlay, AddStopsAtEightAndGetIsBounded) {
    TestDoc d;
    CMangaOverlayImages& list = *d->GetOverlayImages();
    // Eight is the capacity of the list, so the ninth Add below returns null and leaves the count
    // alone.
    for (int i = 0; i < 8; ++i) ASSERT_NE(list.Add(), nullptr) << i;
    EXPECT_EQ(list.Add(), nullptr);
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_NE(list.Get(7), nullptr);
    EXPECT_EQ(list.Get(8), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Get(0), nullptr);
    // Clear gives the capacity back, so a full list can be filled again.
    EXPECT_NE(list.Add(), nullptr);
}

TEST(DrawerOverlay, CopyFromTakesImageLevelsAndPosition) {
    // The test edits a.image directly and does not ask for reduced levels on a, yet the copy has
    // to offer them.
    CMangaOverlayImage a, b;
    ASSERT_TRUE(a.image.Resize(300, 200));
    a.image.SetPixel(299, 199, kRed);
    a.x = 5;
    a.y = -7;
    ASSERT_TRUE(b.CopyFrom(a));
    EXPECT_EQ(b.image.width, 300);
    EXPECT_EQ(b.image.GetPixel(299, 199), kRed);
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.y, -7);
    ASSERT_NE(b.levels.GetLevel(1), nullptr);
    // Level 1 is half the size: 300 columns become 150.
    EXPECT_EQ(b.levels.GetLevel(1)->width, 150);
    // Source pixel (299, 199) falls into (149, 99) of the half-size level. The test asks for a
    // nonzero result because red is averaged there with its empty neighbours.
    EXPECT_NE(b.levels.GetLevel(1)->GetPixel(149, 99), 0u);
}

TEST(DrawerOverlay, DrawnOverEveryLayerAtItsPosition) {
    TestDoc d;
    d.AddFilled(kRed);
    CMangaOverlayImage* o = d->GetOverlayImages()->Add();
    ASSERT_TRUE(o->image.Resize(4, 4));
    o->image.Clear(kBlue);
    // A 4 by 4 image at (10, 3) covers columns 10..13 and rows 3..6, so (13, 6) is its last pixel,
    // while (14, 6) and (9, 3) lie just outside.
    o->x = 10;
    o->y = 3;
    CImage32 t(kW, kH);
    d->drawer->Draw(&t, nullptr, DefaultOption(), 0, 0, -1);
    EXPECT_EQ(*t.PixelPtr(10, 3), kBlue);
    EXPECT_EQ(*t.PixelPtr(13, 6), kBlue);
    EXPECT_EQ(*t.PixelPtr(14, 6), kRed);
    EXPECT_EQ(*t.PixelPtr(9, 3), kRed);
}

// --- The edge cases of the band drawing ------------------------------------------------------

TEST(Drawer, OneHiddenLayerGivesTheBackgroundAndIsIgnored) {
    TestDoc d;
    d.AddFilled(kRed)->SetVisible(0);
    CMangaDrawOption o = DefaultOption();
    o.background = 0xFF123456u;
    Traced tr;
    const auto lines = tr.Run(*d, o);
    EXPECT_EQ(tr.Pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(tr.Pixel(kW - 1, kH - 1), 0xFF123456u);
    // An ignored layer stops after its type line: there is neither a merge type nor a draw line.
    // The full comparison also shows that nothing else is traced.
    const std::vector<std::string> want = {"*** Layer Index: 0 ***", "Type: Bitmap", "LVF Ignored"};
    EXPECT_EQ(lines, want);
}

TEST(Drawer, TraceOfAPlainLayerAndBlankLinesBetweenLayers) {
    TestDoc d;
    d.AddFilled(kRed);
    // The 16-bit layer gets as far as its merge type but has no draw line, so the red below stays
    // visible.
    d.Add(kLayer16bpp);
    Traced tr;
    const auto lines = tr.Run(*d, DefaultOption());
    const std::vector<std::string> want = {
        "*** Layer Index: 0 ***", "Type: Bitmap", "Merge Type: 0", "Draw 32 bpp", "",
        "*** Layer Index: 1 ***", "Type: Bitmap", "Merge Type: 0"};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(tr.Pixel(3, 3), kRed);
}

TEST(Drawer, NoTraceOnOtherSlotsOrWithTheDumpOff) {
    TestDoc d;
    d.AddFilled(kRed);
    Traced tr;
    SetDumpFolder(tr.dir.wstring() + L"/");
    SetDumpCounter(0);
    SetDumpEnabled(true);
    CImage32 t(kW, kH);
    // Slot 1 with the dump on, then slot 0 with it off: each call misses one of the two conditions
    // for a trace. The counter and the folder are checked after both.
    d->drawer->Draw(&t, nullptr, DefaultOption(), 0, 0, 1);
    SetDumpEnabled(false);
    d->drawer->Draw(&t, nullptr, DefaultOption(), 0, 0, 0);
    EXPECT_EQ(GetDumpCounter(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tr.dir));
}

TEST(Drawer, ClippingLayerAboveAHiddenBaseDrawsNothing) {
    TestDoc d;
    // The member itself is visible. It is dropped because a clipping group shows nothing without
    // its base.
    d.AddFilled(kRed)->SetVisible(0);
    d.AddFilled(kGreen)->SetClipping(1);
    Traced tr;
    const auto lines = tr.Run(*d, DefaultOption());
    EXPECT_EQ(tr.Pixel(5, 5), kWhite);
    const auto l1 = LinesOf(lines, 1);
    // Three lines are the header, the type and the reason, so the member stopped before a merge
    // type was chosen.
    ASSERT_EQ(l1.size(), 3u);
    EXPECT_EQ(l1[2], "Clipping Base Invisible");
}

TEST(Drawer, ClippingWithoutAnyBaseIsNotFound) {
    TestDoc d;
    // The clipping layer is at the bottom of the list, so there is no layer below that could serve
    // as its base.
    d.AddFilled(kGreen)->SetClipping(1);
    Traced tr;
    const auto lines = tr.Run(*d, DefaultOption());
    EXPECT_EQ(tr.Pixel(5, 5), kWhite);
    EXPECT_TRUE(Has(lines, "Clip Buffer Not Found"));
}

TEST(Drawer, HiddenTopMemberStillMergesTheGroup) {
    // Base red on the left half only; the visible member paints green where the base is.
    auto build = [](TestDoc& d, bool withHiddenTop) {
        CMangaLayer* base = d.Add(kLayer32bpp);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW / 2; ++x) base->GetImage32().SetPixel(x, y, kRed);
        d.AddFilled(kGreen)->SetClipping(1);
        if (withHiddenTop) {
            CMangaLayer* top = d.AddFilled(kBlue);
            top->SetClipping(1);
            // The group buffer is merged during the turn of its topmost member. Skipping that turn
            // because the layer is hidden would lose the whole group.
            top->SetVisible(0);
        }
    };
    TestDoc with, without;
    build(with, true);
    build(without, false);
    Traced tr;
    CImage32 a(kW, kH), b(kW, kH);
    const auto lines = tr.Run(*with, DefaultOption(), a);
    without->drawer->Draw(&b, nullptr, DefaultOption(), 0, 0, -1);
    EXPECT_EQ(*a.PixelPtr(0, 0), kGreen);
    EXPECT_EQ(*a.PixelPtr(kW - 1, 0), kWhite);
    // The picture is compared in full with the document that has no hidden member, so the late
    // merge may not alter the result anywhere.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(*a.PixelPtr(x, y), *b.PixelPtr(x, y)) << x;
    const auto l0 = LinesOf(lines, 0);
    EXPECT_TRUE(Has(l0, "Clipping Buffer Created"));
    EXPECT_TRUE(Has(l0, "Merge Type: 3 (Base)"));
    const auto l1 = LinesOf(lines, 1);
    EXPECT_TRUE(Has(l1, "Merge Type: 1 (Clip)"));
    // The number in this line is the list index of the group's base. Layer 1 must not merge yet,
    // since layer 2 still belongs to the group.
    EXPECT_FALSE(Has(l1, "Merge Clipping Buffer: 0"));
    const auto l2 = LinesOf(lines, 2);
    EXPECT_FALSE(Has(l2, "LVF Ignored"));
    // The hidden member paints nothing of its own and does the merge only.
    EXPECT_FALSE(Has(l2, "Draw 32 bpp"));
    EXPECT_TRUE(Has(l2, "Merge Clipping Buffer: 0"));
}

TEST(Drawer, ClipGroupUsesTheBaseOpacityOnceAndItsBlendModeAtTheMerge) {
    TestDoc d;
    d.AddFilled(kBlue);
    CMangaLayer* base = d.AddFilled(kRed);
    base->SetAlpha(128);
    CMangaLayer* member = d.AddFilled(kGreen);
    member->SetClipping(1);
    // Kept-alpha normal over the buffer: green with the base's alpha, then over blue.
    const uint32_t inBuffer = (Over(0, kRed, 128) & 0xFF000000u) | 0x0000FF00u;
    // The buffer goes over blue at 255. Applying the base's 128 a second time would leave green at
    // about a quarter instead of a half.
    EXPECT_EQ(Draw32(*d, DefaultOption()), Over(kBlue, inBuffer, 255));
}

TEST(Drawer, PassThroughAndNormalFoldersApplyOpacityDifferently) {
    auto build = [](TestDoc& d, int mode) {
        CMangaLayer* f = d.AddFolder(-1, mode);
        f->SetAlpha(128);
        const int id = f->GetId();
        // Contents lie below the folder: move the folder to the top after adding them.
        d.AddFilled(kRed, id);
        d.AddFilled(kBlue, id);
        // Move takes the destination index first and the source second: (2, 0) turns folder, red,
        // blue into red, blue, folder.
        d->GetLayers()->Move(2, 0);
        d->RebuildParentIndices();
    };
    TestDoc through, normal;
    build(through, 0);
    build(normal, 1);
    // A pass-through folder scales the opacity of its layers one by one, so some red still shows
    // through the half-opaque blue.
    const uint32_t viaThrough = Over(Over(kWhite, kRed, 128), kBlue, 128);
    // A normal folder first stacks its layers at full opacity, where blue hides red, and then puts
    // the result down once at 128.
    const uint32_t viaBuffer = Over(kWhite, kBlue, 128);
    // If both formulas gave the same colour, the checks below could not tell the two folder kinds
    // apart.
    ASSERT_NE(viaThrough, viaBuffer);
    EXPECT_EQ(Draw32(*through, DefaultOption()), viaThrough);
    Traced tr;
    const auto lines = tr.Run(*normal, DefaultOption());
    EXPECT_EQ(tr.Pixel(1, 1), viaBuffer);
    const auto l0 = LinesOf(lines, 0);
    // The folder has index 2 after the move, while its id is still 0.
    EXPECT_TRUE(Has(l0, "Target Folder Index: 2"));
    EXPECT_TRUE(Has(l0, "First Folder Init"));
    // The folder's buffer is initialised for its first layer. Doing it again for the second would
    // throw away what the first had drawn.
    EXPECT_FALSE(Has(LinesOf(lines, 1), "First Folder Init"));
    EXPECT_TRUE(Has(LinesOf(lines, 2), "Folder Merged"));
}

TEST(Drawer, HiddenPassThroughFolderHidesItsContents) {
    TestDoc d;
    CMangaLayer* f = d.AddFolder(-1, 0);
    d.AddFilled(kRed, f->GetId());
    d->GetLayers()->Move(1, 0);
    d->RebuildParentIndices();
    // The red layer stays visible itself, so white can only come from the hidden parent. A
    // pass-through folder has no merge step to suppress, which means its contents have to look at
    // it.
    f->SetVisible(0);
    EXPECT_EQ(Draw32(*d, DefaultOption()), kWhite);
}

TEST(Drawer, MaskingLayerTypesEraseInsideOrOutside) {
    // Puts a masking layer with blue pixels in the left half over solid red, and reports one pixel
    // from either half through the references. A failed ASSERT returns from the lambda alone and
    // leaves the references as they were.
    auto run = [](int type, uint32_t& left, uint32_t& right) {
        TestDoc d;
        d.AddFilled(kRed);
        CMangaLayer* m = d.Add(kLayer32bpp);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW / 2; ++x) m->GetImage32().SetPixel(x, y, kBlue);
        // The blue of the layer does not reach the result. Its pixels decide where red is removed
        // and the white background shows.
        m->SetMasking(1);
        ASSERT_TRUE(m->SetMaskingType(type));
        CImage32 t(kW, kH);
        d->drawer->Draw(&t, nullptr, DefaultOption(), 0, 0, -1);
        left = *t.PixelPtr(0, 0);
        right = *t.PixelPtr(kW - 1, 0);
    };
    // Zero is neither of the expected colours, so a run that stops early makes the checks fail.
    uint32_t l = 0, r = 0;
    run(0, l, r);
    // Type 0 erases where the masking layer has pixels, and type 1 erases where it has none.
    EXPECT_EQ(l, kWhite);
    EXPECT_EQ(r, kRed);
    run(1, l, r);
    EXPECT_EQ(l, kRed);
    EXPECT_EQ(r, kWhite);
}

// The same masking layer of 1 or 32 bits erases in a 64-bit target as in a 32-bit one, where
// the 64-bit spans once painted its colour (1 bit) or copied it (32 bits) instead.
TEST(Drawer, MaskingLayersOfOneAndThirtyTwoBitsEraseInSixtyFourBitTargets) {
    for (int kind : {kLayer1bpp, kLayer32bpp}) {
        for (int type : {0, 1}) {
            TestDoc d;
            d.AddFilled(kRed);
            CMangaLayer* m = d.Add(kind);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW / 2; ++x) {
                    if (kind == kLayer1bpp) {
                        m->GetImage1().SetPixel(x, y, 1);
                    } else {
                        m->GetImage32().SetPixel(x, y, kBlue);
                    }
                }
            }
            // Gives the 1-bit layer a visible colour, so that painting instead of erasing would
            // show up as blue.
            m->SetColor(0xFF0000FFu);
            m->SetMasking(1);
            ASSERT_TRUE(m->SetMaskingType(type));
            CImage32 t32(kW, kH);
            CImage64 t64(kW, kH);
            d->drawer->Draw(&t32, &t64, DefaultOption(), 0, 0, -1);
            // The outermost columns and the two on either side of the edge, 31 and 32, to catch an
            // erase that is off by one.
            for (int x : {0, kW / 2 - 1, kW / 2, kW - 1}) {
                const uint32_t p32 = *t32.PixelPtr(x, 0);
                const uint64_t p64 = *t64.PixelPtr(x, 0);
                // Erased means the left half for type 0 and the right half for type 1. Column 31
                // with type 1 gives true == false, so red stays.
                const bool erased = (x < kW / 2) == (type == 0);
                EXPECT_EQ(p32, erased ? kWhite : kRed) << "kind " << kind << " type " << type;
                const uint64_t want = Pixel32To64(erased ? kWhite : kRed);
                EXPECT_EQ(p64, want) << "kind " << kind << " type " << type << " x " << x;
            }
        }
    }
}

// A single raster layer inside a normal folder, drawn alone, reaches the band; before, it went
// into the folder's buffer, which nothing merged in that call.
TEST(Drawer, TargetLayerInsideANormalFolderIsDrawn) {
    TestDoc d;
    CMangaLayer* folder = d.AddFolder();
    CMangaLayer* red = d.AddFilled(kRed, folder->GetId());
    d.AddFilled(kBlue);    // left out
    folder->SetAlpha(64);  // the folder's opacity is not the layer's
    CMangaDrawOption o = DefaultOption();
    // With a transparent background the result has to be exactly the red layer, without a trace of
    // the folder's opacity.
    o.background = 0;
    o.targetLayerId = red->GetId();
    EXPECT_EQ(Draw32(*d, o), kRed);
    CImage64 t64(kW, kH);
    // The 64-bit target is drawn alone here, so it cannot borrow its result from a 32-bit pass.
    d->drawer->Draw(nullptr, &t64, o, 0, 0, -1);
    EXPECT_EQ(*t64.PixelPtr(3, 3), Pixel32To64(kRed));
}

TEST(Drawer, HalftonedEightBitLayerIsDrawnFromItsOneBitImage) {
    TestDoc d;
    CMangaLayer* l = d.Add(kLayer8bpp);
    l->GetImage8().Clear(255);
    // Adds the 1-bit image beside the 8-bit one. The two are then given different contents, full
    // coverage against column 0 alone, so that pixel (1, 0) tells which of them was used.
    ASSERT_TRUE(l->PrepareDepth(1));
    for (int y = 0; y < kH; ++y) l->GetImage1().SetPixel(0, y, 1);
    CMangaLayerProp p = l->GetProp();
    p.halftoneType = 1;
    ASSERT_TRUE(l->SetProp(p));
    l->SetColor(kRed);
    Traced tr;
    auto lines = tr.Run(*d, DefaultOption());
    EXPECT_EQ(tr.Pixel(0, 0), kRed);
    EXPECT_EQ(tr.Pixel(1, 0), kWhite);
    EXPECT_TRUE(Has(lines, "Draw 1 bpp"));
    const CMangaDrawOption o = OptionWith(&CMangaDrawOption::ignoreHalftone);
    lines = tr.Run(*d, o);
    // With halftones ignored the fully covered 8-bit image is used, and column 1 turns red as
    // well.
    EXPECT_EQ(tr.Pixel(1, 0), kRed);
    EXPECT_TRUE(Has(lines, "Draw 8 bpp"));
}

TEST(Drawer, ActiveOnlyDrawsAClippingActiveLayerPlainly) {
    TestDoc d;
    CMangaLayer* base = d.Add(kLayer32bpp);
    // The base has a single pixel, so a member that was still clipped could show at (0, 0) and
    // nowhere else.
    base->GetImage32().SetPixel(0, 0, kRed);
    d.AddFilled(kGreen)->SetClipping(1);
    d.SetActive(1);
    const CMangaDrawOption o = OptionWith(&CMangaDrawOption::activeOnly);
    Traced tr;
    const auto lines = tr.Run(*d, o);
    EXPECT_EQ(tr.Pixel(0, 0), kGreen);
    EXPECT_EQ(tr.Pixel(kW - 1, kH - 1), kGreen);
    // Type 0 is the plain merge. As a clipping member the layer would be traced as type 1.
    EXPECT_TRUE(Has(LinesOf(lines, 1), "Merge Type: 0"));
    // Without the filter the member only shows over its base.
    EXPECT_EQ(Draw32(*d, DefaultOption(), kW - 1, kH - 1), kWhite);
}

TEST(Drawer, TargetFolderInsideAFolderGoesStraightToTheBand) {
    TestDoc d;
    CMangaLayer* outer = d.AddFolder();
    CMangaLayer* inner = d.AddFolder(outer->GetId());
    d.AddFilled(kRed, inner->GetId());
    d.AddFilled(kBlue);  // another top-level layer, left out
    // Order bottom to top: red, inner, outer, blue.
    d->GetLayers()->Move(0, 2);
    d->GetLayers()->Move(2, 1);
    d->RebuildParentIndices();
    ASSERT_EQ(d->GetLayer(0)->GetId(), 2);
    ASSERT_EQ(d->GetLayer(1)->GetId(), 1);
    ASSERT_EQ(d->GetLayer(2)->GetId(), 0);
    // The outer folder is not part of the requested subtree, so its opacity must not weaken the
    // red expected below.
    outer->SetAlpha(64);
    CMangaDrawOption o = DefaultOption();
    o.targetLayerId = inner->GetId();
    Traced tr;
    const auto lines = tr.Run(*d, o);
    EXPECT_EQ(tr.Pixel(2, 2), kRed);
    // The parent that would take the inner folder's buffer is left out of this call, so the buffer
    // is merged into the band at once.
    EXPECT_TRUE(Has(LinesOf(lines, 1), "Force Merge Folder"));
    EXPECT_TRUE(Has(LinesOf(lines, 1), "Folder Merged"));
    EXPECT_TRUE(Has(LinesOf(lines, 2), "Unbelonged Layer"));
    EXPECT_TRUE(Has(LinesOf(lines, 3), "Unbelonged Layer"));
}

TEST(Drawer, TargetClippingLayerNeverSeesAnEarlierCallsGroup) {
    // The base is left out of a call for its clipping member, so the group buffer must not hold
    // what an earlier call put there.
    auto build = [](TestDoc& d) {
        d.AddFilled(kRed);
        d.AddFilled(kGreen)->SetClipping(1);
    };
    TestDoc fresh, used;
    build(fresh);
    build(used);
    CMangaDrawOption o = DefaultOption();
    // Ids equal list positions here because nothing was moved, so 1 is the clipping member.
    o.targetLayerId = 1;
    const uint32_t alone = Draw32(*fresh, o, 0, 0, 0);
    // Fills the group buffer of slot 0. The calls around it use the same slot on purpose, since
    // leftovers could not be seen from a different one.
    EXPECT_EQ(Draw32(*used, DefaultOption(), 0, 0, 0), kGreen);
    EXPECT_EQ(Draw32(*used, o, 0, 0, 0), alone);
    // With its base left out the member has nothing to clip to, so the background remains.
    EXPECT_EQ(alone, kWhite);
}

TEST(Drawer, TargetPassThroughFolderIsMergedByItsDestinationFolder) {
    TestDoc d;
    CMangaLayer* outer = d.AddFolder();
    CMangaLayer* through = d.AddFolder(outer->GetId(), 0);
    d.AddFilled(kRed, through->GetId());
    d.AddFilled(kBlue);
    d->GetLayers()->Move(0, 2);  // red, outer, through, blue
    d->GetLayers()->Move(2, 1);  // red, through, outer, blue
    d->RebuildParentIndices();
    outer->SetAlpha(128);
    CMangaLayerMask* mask = outer->AddMask(kW, kH);
    ASSERT_NE(mask, nullptr);
    // Mask values say how much is hidden: 65535 hides the pixel completely, and untouched pixels
    // such as (0, 0) leave it visible.
    mask->image.SetPixel(1, 0, 65535);
    CMangaDrawOption o = DefaultOption();
    o.targetLayerId = through->GetId();
    Traced tr;
    auto lines = tr.Run(*d, o);
    // Unlike a normal folder as the target, a pass-through one has no buffer of its own, so its
    // contents go into the outer folder's buffer and take that folder's opacity of 128 with them.
    EXPECT_EQ(tr.Pixel(0, 0), Over(kWhite, kRed, 128));
    EXPECT_EQ(tr.Pixel(1, 0), kWhite);
    EXPECT_TRUE(Has(LinesOf(lines, 1), "* FolderThroughIndex: 2"));
    EXPECT_FALSE(Has(LinesOf(lines, 1), "Force Merge Folder"));
    EXPECT_TRUE(Has(LinesOf(lines, 2), "* Through Dest Folder"));
    EXPECT_TRUE(Has(LinesOf(lines, 2), "ApplyDatMask"));
    EXPECT_TRUE(Has(LinesOf(lines, 3), "Unbelonged Layer"));
    // Raster-only renders leave the destination folder's own mask out.
    o.rasterOnly = true;
    lines = tr.Run(*d, o);
    EXPECT_EQ(tr.Pixel(1, 0), Over(kWhite, kRed, 128));
    EXPECT_FALSE(Has(LinesOf(lines, 2), "ApplyDatMask"));
}

TEST(Drawer, RasterOnlySkipsThroughMasksWhileTheActiveFolderEditsPixelsOnly) {
    TestDoc d;
    CMangaLayer* through = d.AddFolder(-1, 0);
    d.AddFilled(kRed, through->GetId());
    d->GetLayers()->Move(1, 0);  // red, through
    d->RebuildParentIndices();
    CMangaLayerMask* mask = through->AddMask(kW, kH);
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(0, 0, 65535);
    // After the move the folder sits at index 1. The edit target set below belongs to this layer,
    // which therefore has to be the active one.
    d.SetActive(1);
    CMangaDrawOption o = DefaultOption();
    o.targetLayerId = through->GetId();
    o.rasterOnly = true;
    // A linked mask makes mask and pixels both edit targets: the mask applies.
    through->SetMaskLink(1);
    EXPECT_EQ(Draw32(*d, o), kWhite);
    // Without the link the edit target decides. Target 0 is the pixels, so the folder's mask is
    // left out and the hidden pixel shows red.
    through->SetMaskLink(0);
    through->SetEditTarget(0);
    EXPECT_EQ(Draw32(*d, o), kRed);
    // Target 1 is the mask, so it applies again.
    through->SetEditTarget(1);
    EXPECT_EQ(Draw32(*d, o), kWhite);
    // The exception belongs to raster-only renders: the same edit target that dropped the mask
    // above keeps it here.
    o.rasterOnly = false;
    through->SetEditTarget(0);
    EXPECT_EQ(Draw32(*d, o), kWhite);
}

TEST(Drawer, UnknownTargetLayerKeepsTheBackground) {
    TestDoc d;
    d.AddFilled(kRed);
    CMangaDrawOption o = DefaultOption();
    // The single layer has id 0, so 77 matches nothing. An unmatched id draws no layer instead of
    // falling back to the whole document.
    o.targetLayerId = 77;
    EXPECT_EQ(Draw32(*d, o), kWhite);
}

TEST(Drawer, SixteenBitLayerDrawsNothing) {
    TestDoc d;
    d.Add(kLayer16bpp)->GetImage16().Clear(0xFFFF);
    EXPECT_EQ(Draw32(*d, DefaultOption()), kWhite);
}

// --- Further rules --------------------------------------------------------------------------

TEST(Drawer, DraftLayersOnlyWithDrawDraft) {
    TestDoc d;
    CMangaLayer* f = d.AddFolder();
    d.AddFilled(kRed, f->GetId());
    d->GetLayers()->Move(1, 0);
    d->RebuildParentIndices();
    // The flag is set on the folder and not on the red layer, so it has to reach the contents
    // through the parent.
    f->SetDraft(1);
    EXPECT_EQ(Draw32(*d, DefaultOption()), kWhite);
    const CMangaDrawOption o = OptionWith(&CMangaDrawOption::drawDraft);
    EXPECT_EQ(Draw32(*d, o), kRed);
}

TEST(Drawer, SelectedOnlyFollowsThePanelFlagsOfAncestors) {
    TestDoc d;
    d.AddFilled(kRed);
    CMangaLayer* f = d.AddFolder();
    d.AddFilled(kBlue, f->GetId());
    d->GetLayers()->Move(1, 2);  // red, blue, folder
    d->RebuildParentIndices();
    const CMangaDrawOption o = OptionWith(&CMangaDrawOption::selectedOnly);
    // Selects the folder at index 2. The blue layer is not selected itself and is drawn through
    // its parent's flag.
    d->GetLayers()->SelectOnly(2);
    EXPECT_EQ(Draw32(*d, o), kBlue);
    // Blue lies above red and is opaque, so seeing red proves that the unselected folder's layer
    // was left out.
    d->GetLayers()->SelectOnly(0);
    EXPECT_EQ(Draw32(*d, o), kRed);
}

TEST(Drawer, LayerMaskAndPassThroughFolderMaskReduceTheLayer) {
    TestDoc d;
    CMangaLayer* f = d.AddFolder(-1, 0);
    CMangaLayer* l = d.AddFilled(kRed, f->GetId());
    d->GetLayers()->Move(1, 0);
    d->RebuildParentIndices();
    CMangaLayerMask* fm = f->AddMask(kW, kH);
    ASSERT_NE(fm, nullptr);
    // The hidden pixels differ, column 1 for the folder's mask and columns 2 and 3 for the layer's
    // own, so the checks show which of the masks took effect.
    fm->image.SetPixel(1, 0, 65535);
    CMangaLayerMask* lm = l->AddMask(kW, kH);
    ASSERT_NE(lm, nullptr);
    lm->image.SetPixel(2, 0, 65535);
    lm->image.SetPixel(3, 0, 32768);
    Traced tr;
    const auto lines = tr.Run(*d, DefaultOption());
    EXPECT_EQ(tr.Pixel(0, 0), kRed);
    EXPECT_EQ(tr.Pixel(1, 0), kWhite);
    EXPECT_EQ(tr.Pixel(2, 0), kWhite);
    // 32768 of 65535 hides about half: 255 * 32767 / 65535 is 127.5, cut to 0x7F, which is the
    // alpha of the red in the expected value.
    EXPECT_EQ(tr.Pixel(3, 0), Over(kWhite, 0x7FFF0000u, 255));
    const auto l0 = LinesOf(lines, 0);
    EXPECT_TRUE(Has(l0, "BltRectMask Added (ID): " + std::to_string(f->GetId())));
    EXPECT_TRUE(Has(l0, "ApplyThroughMask"));
    EXPECT_TRUE(Has(l0, "ApplyDatMask"));
}

TEST(Drawer, NormalFolderMergesThroughItsOwnMaskWithOffsets) {
    TestDoc d;
    CMangaLayer* f = d.AddFolder();
    d.AddFilled(kRed, f->GetId());
    d->GetLayers()->Move(1, 0);
    d->RebuildParentIndices();
    CMangaLayerMask* fm = f->AddMask(kW, kH);
    ASSERT_NE(fm, nullptr);
    fm->image.SetPixel(4, 5, 65535);
    fm->SetOffset(3, 2);  // hides document pixel (7, 7)
    CImage32 t(kW, kH);
    d->drawer->Draw(&t, nullptr, DefaultOption(), 0, 0, -1);
    EXPECT_EQ(*t.PixelPtr(7, 7), kWhite);
    // The mask's own coordinates without the offset. The pixel would be white here if the offset
    // were ignored.
    EXPECT_EQ(*t.PixelPtr(4, 5), kRed);
    // The left neighbour of the hidden pixel, which catches a shift of one column.
    EXPECT_EQ(*t.PixelPtr(6, 7), kRed);
    // 16-row bands: the mask follows the band.
    CImage32 half(kW, 16);
    d->drawer->Draw(&half, nullptr, DefaultOption(), 0, 0, -1);
    EXPECT_EQ(*half.PixelPtr(7, 7), kWhite);
    // Mask pixel (4, 5) now hides document pixel (7, 23). Band 1 of a 16-row target starts at row
    // 16, so that is target row 7.
    fm->SetOffset(3, 18);
    d->drawer->Draw(&half, nullptr, DefaultOption(), 1, 0, -1);
    EXPECT_EQ(*half.PixelPtr(7, 7), kWhite);
    EXPECT_EQ(*half.PixelPtr(6, 7), kRed);
}

// Drives both depths through a table of colours and switches. Grey 0x80 goes to white and 0x7F to
// black, which places the limit between them.
TEST(Drawer, MonochromeThresholdSitsAtLuma128AndBlackInkComesAfter) {
    struct Case {
        uint32_t colour;
        bool mono, black;
        uint32_t want32;
        uint64_t want64;
    };
    // A 64-bit pixel keeps alpha in its top 16 bits, so black is 0xFFFF there and zero in the
    // colour channels.
    const uint64_t white64 = ~uint64_t(0), black64 = uint64_t(0xFFFF) << 48;
    const Case cases[] = {
        {0xFF808080u, true, false, 0xFFFFFFFFu, white64},
        {0xFF7F7F7Fu, true, false, 0xFF000000u, black64},
        {0xFF808080u, true, true, 0xFF000000u, black64},
        {0xFF123456u, false, true, 0xFF000000u, black64},
        {0xFF123456u, false, false, 0xFF123456u, Pixel32To64(0xFF123456u)},
    };
    for (const Case& c : cases) {
        TestDoc d;
        CMangaLayer* l = d.Add(kLayer8bpp);
        // The 8-bit image holds coverage, and 255 everywhere fills the canvas with the layer's
        // colour over the blue background.
        l->GetImage8().Clear(255);
        l->SetColor(c.colour);
        CMangaDrawOption o = DefaultOption();
        o.background = 0xFF0000FFu;
        o.monochrome = c.mono;
        o.blackInk = c.black;
        CImage32 t32(kW, kH);
        CImage64 t64(kW, kH);
        d->drawer->Draw(&t32, &t64, o, 0, 0, -1);
        EXPECT_EQ(*t32.PixelPtr(0, 0), c.want32) << std::hex << c.colour;
        EXPECT_EQ(*t64.PixelPtr(0, 0), c.want64) << std::hex << c.colour;
    }
}

TEST(Drawer, SkipTextLeavesTextLayersOut) {
    TestDoc d;
    CMangaLayer* t = d.Add(kLayerText);
    ASSERT_NE(t, nullptr);
    t->GetImage32().SetPixel(0, 0, kRed);
    // The text offset shifts the image when it is drawn, so source pixel (0, 0) appears at column
    // 2.
    t->GetText().offsetX = 2;
    EXPECT_EQ(Draw32(*d, DefaultOption(), 2, 0), kRed);
    const CMangaDrawOption o = OptionWith(&CMangaDrawOption::skipText);
    Traced tr;
    const auto lines = tr.Run(*d, o);
    EXPECT_EQ(tr.Pixel(2, 0), kWhite);
    // Text layers are drawn from a 32-bit image, which is why the trace speaks of 32 bpp.
    EXPECT_TRUE(Has(lines, "Skip 32 bpp"));
}

TEST(Drawer, BandAndColumnOffsetsPlaceTheLayer) {
    TestDoc d;
    CMangaLayer* l = d.Add(kLayer32bpp);
    l->GetImage32().SetPixel(40, 20, kRed);
    l->SetOffset(-3, 1);  // document pixel (37, 21)
    CImage32 band(kW, 8);
    // Document pixel (37, 21) lands at column 37 - 30 = 7 and row 21 - 16 = 5, as band 2 of an
    // 8-row target starts at row 16.
    d->drawer->Draw(&band, nullptr, DefaultOption(), 2, -30, -1);  // rows 16..23, x - 30
    EXPECT_EQ(*band.PixelPtr(7, 5), kRed);
    EXPECT_EQ(*band.PixelPtr(8, 5), kWhite);
    CImage32 tile(128, 128);
    // The 128 by 128 tile is larger than the canvas. Tile (0, 0) starts at the document's origin,
    // so the pixel keeps its document coordinates.
    d->drawer->DrawTile(&tile, DefaultOption(), 0, 0);
    EXPECT_EQ(*tile.PixelPtr(37, 21), kRed);
}

TEST(Drawer, AnimationModeDrawsOnlyTheShownFrame) {
    TestDoc d;
    d.Add(kLayer32bpp)->GetImage32().SetPixel(0, 0, kRed);
    CMangaLayer* second = d.Add(kLayer32bpp);
    second->GetImage32().SetPixel(1, 0, kBlue);
    CMangaAnime& anime = *d->GetAnime();
    anime.enabled = true;
    // Top-level layers are the frames, counted from 0 at the bottom. The two layers own different
    // pixels, so it is clear which of them was drawn.
    anime.currentFrame = 0;
    EXPECT_EQ(Draw32(*d, DefaultOption(), 0, 0), kRed);
    EXPECT_EQ(Draw32(*d, DefaultOption(), 1, 0), kWhite);
    anime.currentFrame = 1;
    EXPECT_EQ(Draw32(*d, DefaultOption(), 0, 0), kWhite);
    EXPECT_EQ(Draw32(*d, DefaultOption(), 1, 0), kBlue);
    // A target layer is drawn whatever frame is shown.
    anime.currentFrame = 0;
    CMangaDrawOption o = DefaultOption();
    o.targetLayerId = second->GetId();
    EXPECT_EQ(Draw32(*d, o, 1, 0), kBlue);
    // Outside animation mode the layers are stacked as usual, and both pixels show.
    anime.enabled = false;
    EXPECT_EQ(Draw32(*d, DefaultOption(), 0, 0), kRed);
    EXPECT_EQ(Draw32(*d, DefaultOption(), 1, 0), kBlue);
}

// A long list of frames, some of them folders, each layer owning one pixel: the compositor
// draws exactly the layers the animation says are in the frame shown (or the base frame).
TEST(Drawer, AnimationModeOnAThousandLayersDrawsTheShownFrameOnly) {
    constexpr int kCount = 1000;
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->SetCanvasSize(kW, kH));
    CMangaObjectList& list = *doc->GetLayers();
    // Runs of 0..3 layers below a folder holding them; a run of 0 is a top-level layer.
    int frames = 0;
    // The inner loop advances i, so a run is a folder's contents followed by the folder itself,
    // bottom to top.
    for (int i = 0; i < kCount;) {
        const int children = std::min((i * 7 + 3) % 4, kCount - 1 - i);
        for (int k = 0; k <= children; ++k, ++i) {
            const bool folder = children > 0 && k == children;
            CMangaLayer* l = list.Insert(list.GetCount());
            ASSERT_NE(l, nullptr);
            ASSERT_TRUE(l->Init(folder ? kLayerFolder : kLayer32bpp, kW, kH, doc.get()));
            l->SetId(i);
            // Ids equal list positions in this test. The run starts at i - k, so adding children
            // gives the folder's id before the folder exists: in the first run with three
            // children, layers 0, 1 and 2 get parent 3.
            l->SetParentId(k == children ? -1 : i - k + children);
            // One pixel per raster layer, row by row, so that no layer covers another and every
            // one can be checked by itself.
            if (!folder) l->GetImage32().SetPixel(i % kW, i / kW, kRed);
        }
        ++frames;
    }
    doc->RebuildParentIndices();
    ASSERT_EQ(list.GetCount(), kCount);
    CMangaAnime& anime = *doc->GetAnime();
    anime.enabled = true;
    for (bool base : {false, true}) {
        // Covers both ends, the middle and one index past the last frame.
        for (int frame : {0, 1, frames / 2, frames - 1, frames}) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << (base ? " with base" : ""));
            anime.baseLayer = base;
            anime.currentFrame = frame;
            CImage32 t(kW, kH);
            doc->drawer->Draw(&t, nullptr, DefaultOption(), 0, 0, -1);
            int shown = 0;
            for (int i = 0; i < kCount; ++i) {
                if (list.GetItem(i)->IsFolder()) continue;
                // The expected set comes from the animation object, so the test checks that the
                // compositor agrees with it, not that the frame rule itself is right.
                const bool in = anime.IsLayerInShownFrame(i);
                shown += in;
                EXPECT_EQ(*t.PixelPtr(i % kW, i / kW), in ? kRed : kWhite) << "layer " << i;
            }
            // Every frame but the one past the end shows something.
            EXPECT_EQ(shown > 0, frame < frames || base);
        }
    }
}

TEST(Drawer, RasterOnlyTargetLeavesTextOutAndDrawsDrafts) {
    TestDoc d;
    CMangaLayer* f = d.AddFolder();
    CMangaLayer* draft = d.Add(kLayer32bpp, f->GetId());
    draft->GetImage32().SetPixel(0, 0, kRed);
    draft->SetDraft(1);
    CMangaLayer* text = d.Add(kLayerText, f->GetId());
    text->GetImage32().SetPixel(1, 0, kBlue);
    d->GetLayers()->Move(2, 0);  // draft, text, folder
    d->RebuildParentIndices();
    CMangaDrawOption o = DefaultOption();
    o.targetLayerId = f->GetId();
    // An ordinary render of the target folder still hides the draft and shows the text;
    // raster-only turns both around.
    EXPECT_EQ(Draw32(*d, o, 0, 0), kWhite);
    EXPECT_EQ(Draw32(*d, o, 1, 0), kBlue);
    o.rasterOnly = true;
    EXPECT_EQ(Draw32(*d, o, 0, 0), kRed);
    EXPECT_EQ(Draw32(*d, o, 1, 0), kWhite);
}

TEST(Drawer, ColourManagementOffLeavesTheBand) {
    TestDoc d;
    d.AddFilled(0xFF336699u);
    // The switch is on, but nothing in this test gives the document anything to convert with, so
    // the colour has to come out exactly as painted.
    const CMangaDrawOption o = OptionWith(&CMangaDrawOption::colorManage);
    EXPECT_EQ(Draw32(*d, o), 0xFF336699u);
}

// --- Both depths at once, slots and threads --------------------------------------------------

// A document exercising folders, a pass-through folder with a mask, a clip group, a masking
// layer and 1-, 8- and 64-bit layers.
void BuildMixed(TestDoc& d) {
    CMangaLayer* bg = d.Add(kLayer64bpp);
    // Partly transparent, so the render background influences the result too.
    bg->GetImage64().Clear(Pixel32To64(0xC0336699u));
    CMangaLayer* folder = d.AddFolder();
    folder->SetAlpha(200);
    CMangaLayer* a = d.Add(kLayer32bpp, folder->GetId());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            a->GetImage32().SetPixel(x, y, 0x80000000u | (x * 4) << 16 | y * 8);
    CMangaLayer* clip = d.AddFilled(0xA000FF00u, folder->GetId());
    clip->SetClipping(1);
    clip->SetBlendMode(4);
    CMangaLayer* through = d.AddFolder(folder->GetId(), 0);
    through->SetAlpha(180);
    CMangaLayerMask* tm = through->AddMask(kW, kH);
    // A ramp along row 3 from fully visible to 63000, which still fits in 16 bits and hides nearly
    // everything.
    for (int x = 0; x < kW; ++x) tm->image.SetPixel(x, 3, uint16_t(x * 1000));
    CMangaLayer* eight = d.Add(kLayer8bpp, through->GetId());
    for (int x = 0; x < kW; ++x) eight->GetImage8().SetPixel(x, x % kH, uint8_t(x * 4));
    eight->SetColor(0xFF804020u);
    CMangaLayer* one = d.Add(kLayer1bpp);
    for (int x = 0; x < kW; x += 3) one->GetImage1().SetPixel(x, 7, 1);
    one->SetBlendMode(3);
    CMangaLayer* stencil = d.Add(kLayer32bpp);
    stencil->SetMasking(1);
    stencil->SetMaskingType(1);
    for (int y = 0; y < kH; ++y) stencil->GetImage32().SetPixel(y, y, kBlue);
    // Bottom to top: bg, a, clip, eight, through, folder, one, stencil.
    CMangaObjectList& list = *d->GetLayers();
    // The destination comes first: the item at 5 goes to 4, and in the next move the folder at 1
    // goes to 5. Contents have to lie directly below their folder for the tree check to pass.
    ASSERT_TRUE(list.Move(4, 5));  // eight below through
    // Now: bg, folder, a, clip, eight, through, one, stencil; the folder goes above through.
    ASSERT_TRUE(list.Move(5, 1));
    d->RebuildParentIndices();
    ASSERT_TRUE(d->IsTreeConsistent());
}

TEST(DrawerDepths, BothTargetsAtOnceEqualSeparateRuns) {
    TestDoc d;
    BuildMixed(d);
    // Mode 0 draws the whole document, 1 the active layer and 2 the normal folder, which is at
    // index 5 after the moves.
    for (int mode = 0; mode < 3; ++mode) {
        CMangaDrawOption o = DefaultOption();
        o.background = 0x80FFEEDDu;
        o.activeOnly = mode == 1;
        o.targetLayerId = mode == 2 ? d->GetLayer(5)->GetId() : -1;
        CImage32 both32(kW, 16), only32(kW, 16);
        CImage64 both64(kW, 16), only64(kW, 16);
        for (int band = 0; band < 2; ++band) {
            // The three calls share band, column offset and slot, so the set of targets is the
            // only difference. A depth must not depend on whether the other is drawn along with
            // it.
            d->drawer->Draw(&both32, &both64, o, band, -5, 3);
            d->drawer->Draw(&only32, nullptr, o, band, -5, 3);
            d->drawer->Draw(nullptr, &only64, o, band, -5, 3);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < kW; ++x) {
                    ASSERT_EQ(*both32.PixelPtr(x, y), *only32.PixelPtr(x, y))
                        << mode << " " << x << "," << y;
                    ASSERT_EQ(*both64.PixelPtr(x, y), *only64.PixelPtr(x, y))
                        << mode << " " << x << "," << y;
                }
        }
    }
}

TEST(DrawerDepths, MixedDocumentUsesEveryStep) {
    TestDoc d;
    BuildMixed(d);
    Traced tr;
    const auto lines = tr.Run(*d, DefaultOption());
    EXPECT_TRUE(Has(lines, "Draw 64 bpp"));
    EXPECT_TRUE(Has(lines, "Draw 8 bpp"));
    EXPECT_TRUE(Has(lines, "Draw 1 bpp"));
    EXPECT_TRUE(Has(lines, "Folder Merged"));
    EXPECT_TRUE(Has(lines, "ApplyThroughMask"));
    EXPECT_TRUE(Has(lines, "Merge Type: 2 (Mask)"));
    EXPECT_TRUE(Has(lines, "Merge Clipping Buffer: 1"));
    // The buffer lines name the base by list index: 1 is the 32-bit layer under the clipping
    // member, and 6 is the 1-bit layer under the masking layer.
    EXPECT_TRUE(Has(lines, "Merge Clipping Buffer: 6"));
    // This line gives an id instead. The pass-through folder has id 4, and its index happens to be
    // 4 as well.
    EXPECT_TRUE(Has(lines, "BltRectMask Added (ID): 4"));
}

TEST(DrawerSlots, TwoThreadsOnSlotsZeroAndOneMatchSerialCalls) {
    TestDoc d;
    BuildMixed(d);
    const CMangaDrawOption o = DefaultOption();
    CImage32 serial0(kW, 16), serial1(kW, 16);
    CImage64 serial64(kW, 16);
    // Reference images drawn one after the other, before a second thread exists.
    d->drawer->Draw(&serial0, &serial64, o, 0, 0, 0);
    d->drawer->Draw(&serial1, nullptr, o, 1, 0, 1);
    for (int round = 0; round < 4; ++round) {
        CImage32 a(kW, 16), b(kW, 16);
        CImage64 a64(kW, 16);
        // Each thread has its own slot, band and targets, and the document is what they share. The
        // lambdas capture the images by reference, so both joins have to come before the
        // comparison and the end of the round.
        std::thread t0([&] { d->drawer->Draw(&a, &a64, o, 0, 0, 0); });
        std::thread t1([&] { d->drawer->Draw(&b, nullptr, o, 1, 0, 1); });
        t0.join();
        t1.join();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < kW; ++x) {
                ASSERT_EQ(*a.PixelPtr(x, y), *serial0.PixelPtr(x, y));
                ASSERT_EQ(*a64.PixelPtr(x, y), *serial64.PixelPtr(x, y));
                ASSERT_EQ(*b.PixelPtr(x, y), *serial1.PixelPtr(x, y));
            }
    }
}

std::atomic<bool> gCountAllocations{false};
std::atomic<int64_t> gAllocations{0};
// Called from inside the allocator, so it must not allocate itself and touches just the two
// atomics.
void CountMalloc(const volatile void*, size_t) {
    if (gCountAllocations.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
}
// Frees are not counted.
void IgnoreFree(const volatile void*) {}

// Allocations of one band once the buffers exist, for a folder, a pass-through folder inside it
// holding `inner` layers, a clip group and a layer mask.
int64_t AllocationsOfABand(int inner) {
    TestDoc d;
    CMangaLayer* folder = d.AddFolder();
    CMangaLayer* through = d.AddFolder(folder->GetId(), 0);
    if (!through->AddMask(kW, kH)) return -1;
    for (int k = 0; k < inner; ++k) {
        CMangaLayer* l = d.AddFilled(0x80102030u + uint32_t(k), through->GetId());
        // Layers 1, 4, 7 and so on are clipped and layers 2, 6, 10 carry a mask. With two inner
        // layers there is one clip group and no layer mask, with fourteen there are several of
        // both.
        if (k % 3 == 1) l->SetClipping(1);
        if (k % 4 == 2 && !l->AddMask(kW, kH)) return -1;
    }
    // Bottom to top: the inner layers, through, folder.
    CMangaObjectList& list = *d->GetLayers();
    // Moves the pass-through folder to the top and then the normal one above it. The second move
    // has to come last, or the normal folder would end up inside the stack.
    list.Move(list.GetCount() - 1, 1);
    list.Move(list.GetCount() - 1, 0);
    d->RebuildParentIndices();
    if (!d->IsTreeConsistent()) return -1;
    CImage32 t32(kW, kH);
    CImage64 t64(kW, kH);
    const CMangaDrawOption o = DefaultOption();
    // An uncounted first draw creates the buffers of slot 0. The counted one repeats it with the
    // same slot and sizes.
    d->drawer->Draw(&t32, &t64, o, 0, 0, 0);
    gAllocations = 0;
    gCountAllocations = true;
    d->drawer->Draw(&t32, &t64, o, 0, 0, 0);
    gCountAllocations = false;
    return gAllocations.load();
}

TEST(DrawerMemory, NoAllocationPerLayerOnceTheBuffersExist) {
    // Static, so the hooks are installed once per process. The weak symbol is null without a
    // sanitizer runtime and has to be tested before the call.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks &&
                               __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);
    if (!hooked) GTEST_SKIP() << "no allocation hooks in this build";
    const int64_t few = AllocationsOfABand(2);
    const int64_t many = AllocationsOfABand(14);
    ASSERT_GE(few, 0);
    // Twelve more layers must not add a single allocation. The next check also limits the fixed
    // cost of a band to two.
    EXPECT_EQ(many, few);
    EXPECT_LE(few, 2);
}

// --- Bad input ----------------------------------------------------------------------------

TEST(DrawerBadInput, NullAndEmptyTargetsDoNothing) {
    TestDoc d;
    BuildMixed(d);
    d->drawer->Draw(nullptr, nullptr, DefaultOption(), 0, 0, -1);
    CImage32 empty32(0, 0);
    CImage64 empty64(0, 0);
    d->drawer->Draw(&empty32, &empty64, DefaultOption(), 0, 0, -1);
    EXPECT_FALSE(empty32.HasPixels());
    // A usable 64-bit target beside an empty 32-bit one is still drawn.
    CImage64 t64(kW, kH);
    // Cleared first, so a nonzero pixel proves that the call drew into it.
    Fill(t64, 0);
    d->drawer->Draw(&empty32, &t64, DefaultOption(), 0, 0, -1);
    EXPECT_NE(*t64.PixelPtr(0, 0), 0u);
    // Targets of different sizes: each is drawn to its own size, nothing is read past either.
    CImage32 wide(kW, 16);
    CImage64 narrow(kW / 2, 8);
    d->drawer->Draw(&wide, &narrow, DefaultOption(), 1, 0, 2);
    // The same band drawn without the small companion. The last pixel must match, which shows that
    // the narrower target does not cut the wider one short.
    CImage32 wideAlone(kW, 16);
    d->drawer->Draw(&wideAlone, nullptr, DefaultOption(), 1, 0, 2);
    EXPECT_EQ(*wide.PixelPtr(kW - 1, 15), *wideAlone.PixelPtr(kW - 1, 15));
    CImage32 odd(200, 7);
    d->drawer->DrawTile(&odd, DefaultOption(), 0, 0);  // not a tile: untouched
    // A recognisable value is written before the second call, so the check can show that the
    // pixels were left alone.
    Fill(odd, 0x01020304u);
    d->drawer->DrawTile(&odd, DefaultOption(), 0, 0);
    EXPECT_EQ(*odd.PixelPtr(0, 0), 0x01020304u);
    d->drawer->DrawTile(nullptr, DefaultOption(), 0, 0);
}

TEST(DrawerBadInput, BandsPastTheDocumentGiveTheBackground) {
    TestDoc d;
    BuildMixed(d);
    CMangaDrawOption o = DefaultOption();
    o.background = 0xFF445566u;
    // With 32-row targets, band 2 starts at row 64 of a 32-row document and band -1 ends just
    // above it. The extreme values would overflow a 32-bit product of band and height.
    const int bands[] = {2, 1000, -1, INT32_MAX, INT32_MIN};
    for (int band : bands) {
        CImage32 t(kW, kH);
        CImage64 t64(kW, kH);
        d->drawer->Draw(&t, &t64, o, band, 0, -1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                ASSERT_EQ(*t.PixelPtr(x, y), 0xFF445566u) << band;
                ASSERT_EQ(*t64.PixelPtr(x, y), Pixel32To64(0xFF445566u)) << band;
            }
    }
    CImage32 t(kW, kH);
    // The same for the column offset: at either extreme the document lies completely outside the
    // target.
    d->drawer->Draw(&t, nullptr, o, 0, INT32_MIN, -1);
    EXPECT_EQ(*t.PixelPtr(0, 0), 0xFF445566u);
    d->drawer->Draw(&t, nullptr, o, 0, INT32_MAX, -1);
    EXPECT_EQ(*t.PixelPtr(kW - 1, 0), 0xFF445566u);
}

TEST(DrawerBadInput, SlotsWithoutBuffersSkipTheLayersThatNeedThem) {
    TestDoc d;
    BuildMixed(d);
    CImage32 ref(kW, kH);
    d->drawer->Draw(&ref, nullptr, DefaultOption(), 0, 0, 0);
    // Numbers outside the range of slots that own buffers. -1 is missing because it is a valid
    // choice, used by most draws here.
    const int slots[] = {16, 17, 1000, -2, INT32_MIN, INT32_MAX};
    for (int slot : slots) {
        CImage32 t(kW, kH);
        CImage64 t64(kW, kH);
        d->drawer->Draw(&t, &t64, DefaultOption(), 0, 0, slot);
        // No row buffers either: nothing but the background is drawn.
        EXPECT_EQ(*t.PixelPtr(0, 0), kWhite) << slot;
    }
    // The slot-0 folder state is untouched by those calls.
    CImage32 again(kW, kH);
    d->drawer->Draw(&again, nullptr, DefaultOption(), 0, 0, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(*again.PixelPtr(x, y), *ref.PixelPtr(x, y));
}

TEST(DrawerBadInput, OutOfRangeOffsetsAreSkipped) {
    TestDoc d;
    CMangaLayer* l = d.AddFilled(kRed);
    // Adding canvas coordinates to these offsets in 32 bits would overflow. The layer is far
    // outside the canvas and must leave no pixel.
    l->SetOffset(INT32_MAX, INT32_MIN);
    EXPECT_EQ(Draw32(*d, DefaultOption()), kWhite);
    CMangaLayer* m = d.AddFilled(kBlue);
    ASSERT_NE(m->AddMask(kW, kH), nullptr);
    // A mask moved out of reach hides nothing, so the layer is drawn in full and not dropped along
    // with its mask.
    m->GetMask()->SetOffset(INT32_MIN, INT32_MAX);
    EXPECT_EQ(Draw32(*d, DefaultOption()), kBlue);
}

}  // namespace drawer_test
}  // namespace neet
