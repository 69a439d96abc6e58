// Canvas geometry: resizing the canvas around every anchor (growing, shrinking, cropping and
// keeping), cropping to a rectangle, resampling and the five turns and mirrors, each checked on
// the merged picture, the selection, the guides, rulers, live ruler and comic guide of a document
// with a layer of every raster depth at non-zero offsets and an unlinked mask.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace canvas_geometry_test {

using Tiled32 = CImageTile<CImage32, 128>;

constexpr int kW = 301;
constexpr int kH = 131;

uint32_t Pattern(int x, int y, int seed) {
    const int v = (x * 7 + y * 13 + seed * 31) % 5;
    if (v == 0) return 0;
    const uint32_t a = v == 1 ? 0x80u : v == 2 ? 0x40u : 0xFFu;
    const uint32_t r = static_cast<uint32_t>((x * 11 + seed * 50) & 0xFF);
    const uint32_t g = static_cast<uint32_t>((y * 9 + seed * 20) & 0xFF);
    const uint32_t b = static_cast<uint32_t>((x * y + seed) & 0xFF);
    return a << 24 | r << 16 | g << 8 | b;
}

uint64_t Widen(uint32_t p) {
    uint64_t out = 0;
    for (int c = 3; c >= 0; --c) out = out << 16 | uint64_t((p >> (c * 8)) & 0xFF) * 257;
    return out;
}

// Clears what lies off a kW x kH canvas in an image at (ofsx, ofsy), keeping its geometry, so
// that a grown canvas shows nothing the old one did not.
template <class Img>
void ClearOffCanvas(Img& image, int ofsx, int ofsy) {
    const int x0 = -ofsx, y0 = -ofsy;
    const int w = image.width, h = image.height;
    if (y0 > 0) {
        EXPECT_TRUE(image.FillRect(0, 0, w, y0, 0));
    }
    if (y0 + kH < h) {
        EXPECT_TRUE(image.FillRect(0, y0 + kH, w, h - y0 - kH, 0));
    }
    if (x0 > 0) {
        EXPECT_TRUE(image.FillRect(0, 0, x0, h, 0));
    }
    if (x0 + kW < w) {
        EXPECT_TRUE(image.FillRect(x0 + kW, 0, w - x0 - kW, h, 0));
    }
}

CMangaLayer* Append(CMangaEngine& doc, int32_t kind) {
    int32_t index = -1;
    CMangaLayer* l = doc.layers.Append(&index);
    EXPECT_NE(l, nullptr);
    EXPECT_TRUE(l->Init(kind, doc.width, doc.height, &doc));
    l->SetId(index + 1);
    return l;
}

// Every raster depth, each painted over the canvas in a pattern of its own and then moved so
// that part of it lies off the canvas at non-zero offsets; the 32-bit layer has an unlinked mask
// moved apart from its pixels. A selection, guides, a ruler, the live ruler and the comic guide.
// The live ruler of the window the tests' changes are made in; every change moves it.
CMangaSnapState& TestRuler() {
    static CMangaSnapState ruler;
    return ruler;
}

std::unique_ptr<CMangaEngine> MakeDocument() {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->Reset(kW, kH));
    struct TLayerSpec {
        int32_t kind;
        int dx, dy;
        uint32_t colour;
    };
    const TLayerSpec specs[] = {{kLayer1bpp, -140, 20, 0xFF204080u},
                                {kLayer8bpp, 50, -70, 0xFF802000u},
                                {kLayer32bpp, -200, -150, 0},
                                {kLayer64bpp, 90, -45, 0},
                                {kLayer16bpp, -30, 70, 0}};
    int seed = 1;
    for (const TLayerSpec& s : specs) {
        CMangaLayer* l = Append(*doc, s.kind);
        l->SetColor(s.colour);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = Pattern(x, y, seed);
                switch (s.kind) {
                    case kLayer1bpp:
                        l->GetImage1().SetPixel(x, y, (p >> 24) == 0xFF ? 1 : 0);
                        break;
                    case kLayer8bpp:
                        l->GetImage8().SetPixel(x, y, uint8_t(p >> 24));
                        break;
                    case kLayer32bpp:
                        l->GetImage32().SetPixel(x, y, p);
                        break;
                    case kLayer16bpp:
                        l->GetImage16().SetPixel(x, y, uint16_t(p >> 16));
                        break;
                    default:
                        l->GetImage64().SetPixel(x, y, Widen(p));
                        break;
                }
            }
        }
        EXPECT_TRUE(l->MoveImage(s.dx, s.dy));
        EXPECT_TRUE(l->GetOffsetX() != 0 || l->GetOffsetY() != 0) << s.kind;
        switch (s.kind) {
            case kLayer1bpp:
                ClearOffCanvas(l->GetImage1(), l->GetOffsetX(), l->GetOffsetY());
                break;
            case kLayer8bpp:
                ClearOffCanvas(l->GetImage8(), l->GetOffsetX(), l->GetOffsetY());
                break;
            case kLayer32bpp:
                ClearOffCanvas(l->GetImage32(), l->GetOffsetX(), l->GetOffsetY());
                break;
            case kLayer16bpp:
                ClearOffCanvas(l->GetImage16(), l->GetOffsetX(), l->GetOffsetY());
                break;
            default:
                ClearOffCanvas(l->GetImage64(), l->GetOffsetX(), l->GetOffsetY());
                break;
        }
        if (s.kind == kLayer32bpp) {
            CMangaLayerMask* m = l->AddMask(kW, kH, 0);
            EXPECT_NE(m, nullptr);
            l->SetMaskLink(0);
            EXPECT_TRUE(m->image.FillRect(10, 5, 120, 60, 65535));
            EXPECT_TRUE(m->image.FillRect(200, 70, 80, 50, 30000));
            EXPECT_TRUE(l->MoveMask(60, -30));
        }
        l->OnUpdate();
        ++seed;
    }
    doc->layers.SetCurrent(1);
    doc->layers.SelectOnly(1);
    CMangaSelection* sel = doc->GetSelection(0);
    EXPECT_NE(sel, nullptr);
    EXPECT_TRUE(sel->mask.FillRect(20, 10, 100, 50, 255));
    EXPECT_TRUE(sel->mask.FillRect(150, 90, 7, 3, 128));
    CMangaGuide g;
    g.direction = 0;
    g.position = 40.5;
    doc->guides.push_back(g);
    g.direction = 1;
    g.position = 20.25;
    doc->guides.push_back(g);
    CMangaSnap ruler;
    ruler.type = 1;
    ruler.x = 70;
    ruler.y = 30;
    doc->snaps.push_back(ruler);
    TestRuler().centreX = 100;
    TestRuler().centreY = 60;
    doc->comicGuide.defined = true;
    doc->comicGuide.spread = false;
    doc->comicGuide.innerWidth = 5.0;
    doc->comicGuide.innerHeight = 7.0;
    doc->comicGuide.outerWidth = 9.0;
    doc->comicGuide.outerHeight = 11.0;
    doc->UpdateAll(doc->layers.GetCurrent());
    return doc;
}

std::unique_ptr<Tiled32> Render(CMangaEngine& doc) {
    auto target = std::make_unique<Tiled32>();
    EXPECT_TRUE(target->Resize(doc.width, doc.height));
    CMangaDrawOption option;
    option.background = 0;
    EXPECT_TRUE(doc.RenderToTiledImage(nullptr, *target, option));
    return target;
}

// What an operation does to the canvas: the new size, where a new pixel came from (false: from
// outside the old canvas) and where a continuous point goes.
struct TGeometry {
    std::string name;
    int width = 0;
    int height = 0;
    bool exchangesAxes = false;
    std::function<bool(int, int, int&, int&)> source;
    std::function<void(double, double, double&, double&)> forward;
};

TGeometry Shift(const std::string& name, int ox, int oy, int w, int h) {
    TGeometry g;
    g.name = name;
    g.width = w;
    g.height = h;
    g.source = [ox, oy](int x, int y, int& sx, int& sy) {
        sx = x + ox;
        sy = y + oy;
        return sx >= 0 && sy >= 0 && sx < kW && sy < kH;
    };
    g.forward = [ox, oy](double x, double y, double& nx, double& ny) {
        nx = x - ox;
        ny = y - oy;
    };
    return g;
}

TGeometry Turn(int kind) {
    TGeometry g;
    g.name = "turn " + std::to_string(kind);
    const bool quarter = kind <= 1;
    g.width = quarter ? kH : kW;
    g.height = quarter ? kW : kH;
    g.exchangesAxes = quarter;
    g.source = [kind](int x, int y, int& sx, int& sy) {
        switch (kind) {
            case 0:
                sx = y;
                sy = kH - 1 - x;
                break;
            case 1:
                sx = kW - 1 - y;
                sy = x;
                break;
            case 2:
                sx = kW - 1 - x;
                sy = y;
                break;
            case 3:
                sx = x;
                sy = kH - 1 - y;
                break;
            default:
                sx = kW - 1 - x;
                sy = kH - 1 - y;
                break;
        }
        return true;
    };
    g.forward = [kind](double x, double y, double& nx, double& ny) {
        switch (kind) {
            case 0:
                nx = kH - y;
                ny = x;
                break;
            case 1:
                nx = y;
                ny = kW - x;
                break;
            case 2:
                nx = kW - x;
                ny = y;
                break;
            case 3:
                nx = x;
                ny = kH - y;
                break;
            default:
                nx = kW - x;
                ny = kH - y;
                break;
        }
    };
    return g;
}

// The compositor leaves 16-bit layers out, so the 16-bit layer (the last) is read directly.
constexpr int k16BitLayer = 4;

uint16_t Pixel16At(const CMangaEngine& doc, int x, int y) {
    const CMangaLayer* l = doc.GetLayer(k16BitLayer);
    const int ix = x - l->GetOffsetX(), iy = y - l->GetOffsetY();
    const auto& image = l->GetImage16();
    if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) return 0;
    return image.GetPixel(ix, iy);
}

struct TBefore {
    std::unique_ptr<Tiled32> picture;
    std::vector<uint8_t> selection;
    std::vector<uint16_t> pixels16;
    std::vector<uint64_t> stamps;
};

TBefore Capture(CMangaEngine& doc) {
    TBefore b;
    b.picture = Render(doc);
    const CMangaSelection* sel = doc.GetSelection(0);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            b.selection.push_back(sel->mask.GetPixel(x, y));
            b.pixels16.push_back(doc.layers.GetCount() > k16BitLayer ? Pixel16At(doc, x, y) : 0);
        }
    }
    for (int i = 0; i < doc.layers.GetCount(); ++i)
        b.stamps.push_back(doc.GetLayer(i)->GetChangeStamp());
    return b;
}

int CountDifferences(const TGeometry& g, const TBefore& before, CMangaEngine& doc,
                     bool withSelection = true, bool expectSame = true) {
    auto after = Render(doc);
    const CMangaSelection* sel = doc.GetSelection(0);
    int n = 0;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            int sx = 0, sy = 0;
            const bool inside = g.source(x, y, sx, sy);
            const uint32_t want = inside ? before.picture->GetPixel(sx, sy) : 0;
            const uint8_t wantSel = inside ? before.selection[size_t(sy * kW + sx)] : 0;
            const uint32_t got = after->GetPixel(x, y);
            const uint8_t gotSel = withSelection ? sel->mask.GetPixel(x, y) : wantSel;
            const uint16_t want16 = inside ? before.pixels16[size_t(sy * kW + sx)] : 0;
            const uint16_t got16 =
                doc.layers.GetCount() > k16BitLayer ? Pixel16At(doc, x, y) : want16;
            if (want16 != got16 && n++ == 0 && expectSame)
                ADD_FAILURE() << g.name << ": 16-bit layer differs first at (" << x << ", " << y
                              << "): " << want16 << " vs " << got16;
            if ((want != got || wantSel != gotSel) && n++ == 0 && expectSame)
                ADD_FAILURE() << g.name << ": first difference at (" << x << ", " << y
                              << "): " << std::hex << want << " vs " << got << ", selection "
                              << int(wantSel) << " vs " << int(gotSel);
        }
    }
    return n;
}

// Everything that must hold after an operation besides the pictures.
void CheckAidsAndLayers(const TGeometry& g, const TBefore& before, CMangaEngine& doc) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(doc.width, g.width);
    EXPECT_EQ(doc.height, g.height);
    EXPECT_FALSE(doc.IsWorking());
    EXPECT_EQ(doc.layers.GetCurrent(), 1);
    for (int i = 0; i < doc.layers.GetCount(); ++i) {
        const CMangaLayer* l = doc.GetLayer(i);
        EXPECT_EQ(l->GetOffsetX() % 128, 0) << "layer " << i;
        EXPECT_EQ(l->GetOffsetY() % 128, 0) << "layer " << i;
        EXPECT_GT(l->GetChangeStamp(), before.stamps[size_t(i)]) << "layer " << i;
        if (const CMangaLayerMask* m = l->GetMask()) {
            EXPECT_EQ(m->ofsx % 128, 0);
            EXPECT_EQ(m->ofsy % 128, 0);
        }
    }
    double x = 0, y = 0;
    g.forward(40.5, 0, x, y);
    ASSERT_EQ(doc.guides.size(), 2u);
    EXPECT_EQ(doc.guides[0].direction, g.exchangesAxes ? 1 : 0);
    EXPECT_DOUBLE_EQ(doc.guides[0].position, g.exchangesAxes ? y : x);
    g.forward(0, 20.25, x, y);
    EXPECT_EQ(doc.guides[1].direction, g.exchangesAxes ? 0 : 1);
    EXPECT_DOUBLE_EQ(doc.guides[1].position, g.exchangesAxes ? x : y);
    g.forward(70, 30, x, y);
    ASSERT_EQ(doc.snaps.size(), 1u);
    EXPECT_EQ(doc.snaps[0].x, int(x));
    EXPECT_EQ(doc.snaps[0].y, int(y));
    g.forward(100, 60, x, y);
    EXPECT_EQ(TestRuler().centreX, int(x));
    EXPECT_EQ(TestRuler().centreY, int(y));
    EXPECT_DOUBLE_EQ(doc.comicGuide.innerWidth, g.exchangesAxes ? 7.0 : 5.0);
    EXPECT_DOUBLE_EQ(doc.comicGuide.outerHeight, g.exchangesAxes ? 9.0 : 11.0);
}

TEST(CanvasGeometry, ResizeCanvasEveryAnchorGrowShrinkCropKeep) {
    for (int anchor = 0; anchor <= 8; ++anchor) {
        for (const bool grow : {true, false}) {
            for (const bool crop : {true, false}) {
                auto doc = MakeDocument();
                const TBefore before = Capture(*doc);
                const int w = grow ? kW + 70 : kW - 100;
                const int h = grow ? kH + 51 : kH - 40;
                int ox = 0, oy = 0;
                doc->GetAnchorOffset(w, h, anchor, ox, oy);
                const TGeometry g =
                    Shift("anchor " + std::to_string(anchor) + (grow ? " grow" : " shrink") +
                              (crop ? " crop" : " keep"),
                          ox, oy, w, h);
                ASSERT_TRUE(doc->ResizeCanvas(w, h, anchor, crop, nullptr, &TestRuler())) << g.name;
                EXPECT_EQ(CountDifferences(g, before, *doc), 0);
                CheckAidsAndLayers(g, before, *doc);
            }
        }
    }
}

// Keeping holds on to what left the canvas, cropping drops it: shrinking and growing back shows
// the whole picture again only when kept. (The selection is cut to the canvas either way.)
TEST(CanvasGeometry, KeptContentComesBackCroppedContentDoesNot) {
    for (const bool crop : {false, true}) {
        auto doc = MakeDocument();
        const TBefore before = Capture(*doc);
        ASSERT_TRUE(doc->ResizeCanvas(kW - 150, kH - 60, 8, crop, nullptr, &TestRuler()));
        ASSERT_TRUE(doc->ResizeCanvas(kW, kH, 8, crop, nullptr, &TestRuler()));
        const int n =
            CountDifferences(Shift("round trip", 0, 0, kW, kH), before, *doc, false, !crop);
        if (crop) {
            EXPECT_GT(n, 0);
        } else {
            EXPECT_EQ(n, 0);
        }
    }
}

TEST(CanvasGeometry, CropCanvasToRectangle) {
    for (const bool crop : {true, false}) {
        auto doc = MakeDocument();
        const TBefore before = Capture(*doc);
        const TRect r(13, -7, 150, 100);
        ASSERT_TRUE(doc->CropCanvas(r, crop, nullptr, &TestRuler()));
        const TGeometry g = Shift(crop ? "crop" : "crop keep", r.x, r.y, r.w, r.h);
        EXPECT_EQ(CountDifferences(g, before, *doc), 0);
        CheckAidsAndLayers(g, before, *doc);
    }
}

// Guides, rulers and the live ruler turn with the canvas, and unlinked masks come back onto the
// 128 grid (checked in CheckAidsAndLayers).
TEST(CanvasGeometry, FiveTurnsMoveEverythingTogether) {
    for (int kind = 0; kind <= 4; ++kind) {
        auto doc = MakeDocument();
        const TBefore before = Capture(*doc);
        ASSERT_TRUE(doc->RotateFlipCanvas(kind, nullptr, &TestRuler()));
        const TGeometry g = Turn(kind);
        EXPECT_EQ(CountDifferences(g, before, *doc), 0);
        CheckAidsAndLayers(g, before, *doc);
    }
}

TEST(CanvasGeometry, TurnThereAndBackRestoresEverything) {
    const int pairs[][2] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 4}};
    for (const auto& p : pairs) {
        auto doc = MakeDocument();
        const TBefore before = Capture(*doc);
        ASSERT_TRUE(doc->RotateFlipCanvas(p[0], nullptr, &TestRuler()));
        ASSERT_TRUE(doc->RotateFlipCanvas(p[1], nullptr, &TestRuler()));
        EXPECT_EQ(CountDifferences(Shift("there and back", 0, 0, kW, kH), before, *doc), 0);
        EXPECT_DOUBLE_EQ(doc->guides[0].position, 40.5);
        EXPECT_EQ(doc->guides[0].direction, 0);
    }
}

TEST(CanvasGeometry, ShortcutsAreTheFiveKinds) {
    using TCall = bool (CMangaEngine::*)(TProgressFunc, CMangaSnapState*);
    const TCall calls[] = {&CMangaEngine::RotateCanvasRight, &CMangaEngine::RotateCanvasLeft,
                           &CMangaEngine::FlipCanvasHorizontal, &CMangaEngine::FlipCanvasVertical,
                           &CMangaEngine::RotateCanvas180};
    for (int kind = 0; kind <= 4; ++kind) {
        auto doc = MakeDocument();
        const TBefore before = Capture(*doc);
        const TCall call = calls[kind];
        ASSERT_TRUE(((*doc).*call)(nullptr, &TestRuler()));
        EXPECT_EQ(CountDifferences(Turn(kind), before, *doc), 0);
    }
}

TEST(CanvasGeometry, AnchorTable) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(101, 80));
    struct TCase {
        int anchor, x, y;
    };
    // W = 101, w = 50: 101 / 2 - 50 / 2 = 25 (divisions truncate); H = 80, h = 31: 40 - 15.
    const TCase cases[] = {{0, 0, 0},   {1, 25, 0}, {2, 51, 0},  {3, 0, 25}, {4, 25, 25},
                           {5, 51, 25}, {6, 0, 49}, {7, 25, 49}, {8, 51, 49}};
    for (const TCase& c : cases) {
        int x = -999, y = -999;
        doc.GetAnchorOffset(50, 31, c.anchor, x, y);
        EXPECT_EQ(x, c.x) << c.anchor;
        EXPECT_EQ(y, c.y) << c.anchor;
    }
    // Unknown anchors are the top-left one, with both outputs written.
    for (const int anchor : {9, -1, 1000}) {
        int x = -999, y = -999;
        doc.GetAnchorOffset(50, 31, anchor, x, y);
        EXPECT_EQ(x, 0) << anchor;
        EXPECT_EQ(y, 0) << anchor;
    }
}

TEST(CanvasGeometry, GrowAroundCentreMovesLayers) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(100, 80));
    CMangaLayer* l = Append(doc, kLayer32bpp);
    l->GetImage32().SetPixel(0, 0, 0xFFFF0000u);
    l->GetImage32().SetPixel(99, 79, 0xFF00FF00u);
    doc.SetActiveLayer(0);
    ASSERT_TRUE(doc.ResizeCanvas(200, 200, 4, false, nullptr, &TestRuler()));
    EXPECT_EQ(doc.width, 200);
    EXPECT_EQ(doc.height, 200);
    EXPECT_EQ(l->GetOffsetX(), 0);
    EXPECT_EQ(l->GetOffsetY(), 0);
    EXPECT_EQ(l->GetImage32().GetPixel(50, 60), 0xFFFF0000u);
    EXPECT_EQ(l->GetImage32().GetPixel(149, 139), 0xFF00FF00u);
}

// Anchor 9 behaves as anchor 0 rather than leaving the offset to whatever the caller had.
TEST(CanvasGeometry, UnknownAnchorResizesFromTopLeft) {
    auto a = MakeDocument();
    auto b = MakeDocument();
    ASSERT_TRUE(a->ResizeCanvas(kW - 30, kH - 20, 9, true, nullptr, &TestRuler()));
    ASSERT_TRUE(b->ResizeCanvas(kW - 30, kH - 20, 0, true, nullptr, &TestRuler()));
    auto pa = Render(*a);
    auto pb = Render(*b);
    int n = 0;
    for (int y = 0; y < pa->height; ++y)
        for (int x = 0; x < pa->width; ++x) n += pa->GetPixel(x, y) != pb->GetPixel(x, y);
    EXPECT_EQ(n, 0);
}

TEST(CanvasGeometry, QuarterTurnSwapsSidesAndSpreadGuideStays) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(300, 200));
    Append(doc, kLayer32bpp);
    doc.SetActiveLayer(0);
    doc.comicGuide.defined = true;
    doc.comicGuide.spread = true;
    doc.comicGuide.innerWidth = 5.0;
    doc.comicGuide.innerHeight = 7.0;
    ASSERT_TRUE(doc.RotateFlipCanvas(0, nullptr, &TestRuler()));
    EXPECT_EQ(doc.width, 200);
    EXPECT_EQ(doc.height, 300);
    EXPECT_EQ(doc.GetLayer(0)->GetWidth(), 200);
    EXPECT_EQ(doc.GetLayer(0)->GetHeight(), 300);
    EXPECT_DOUBLE_EQ(doc.comicGuide.innerWidth, 5.0);
    EXPECT_DOUBLE_EQ(doc.comicGuide.innerHeight, 7.0);
}

// The layer image at (10, 20) of the canvas's own size: after a clockwise turn its pixel
// (0, 0), document (10, 20), stands at document (200 - 1 - 20, 10).
TEST(CanvasGeometry, QuarterTurnOfAnOffsetLayer) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(300, 200));
    CMangaLayer* l = Append(doc, kLayer32bpp);
    l->SetOffset(10, 20);
    l->GetImage32().SetPixel(0, 0, 0xFF112233u);
    doc.SetActiveLayer(0);
    ASSERT_TRUE(doc.RotateFlipCanvas(0, nullptr, &TestRuler()));
    const int x = 179 - l->GetOffsetX(), y = 10 - l->GetOffsetY();
    EXPECT_EQ(l->GetOffsetX() % 128, 0);
    EXPECT_EQ(l->GetOffsetY() % 128, 0);
    EXPECT_EQ(l->GetImage32().GetPixel(x, y), 0xFF112233u);
}

TEST(CanvasGeometry, GuidesFollowResizeImageAndCrop) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(100, 50));
    Append(doc, kLayer32bpp);
    doc.SetActiveLayer(0);
    CMangaGuide g;
    g.position = 40;
    doc.guides.push_back(g);
    ASSERT_TRUE(doc.ResizeImage(200, 50, nullptr, &TestRuler()));
    EXPECT_DOUBLE_EQ(doc.guides[0].position, 80.0);
    doc.guides[0].position = 40;
    ASSERT_TRUE(doc.CropCanvas(TRect(10, 0, 50, 50), true, nullptr, &TestRuler()));
    EXPECT_DOUBLE_EQ(doc.guides[0].position, 30.0);
}

// Resampling: the merged picture of large flat blocks keeps its colours inside each block, the
// selection and the aids scale, offsets stay on the grid.
TEST(CanvasGeometry, ResizeImageScalesEverythingWithinResamplingError) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(256, 128));
    CMangaLayer* a = Append(doc, kLayer32bpp);
    ASSERT_TRUE(a->GetImage32().FillRect(0, 0, 64, 64, 0xFFFF0000u));
    ASSERT_TRUE(a->GetImage32().FillRect(128, 64, 64, 64, 0xFF0000FFu));
    a->OnUpdate();
    CMangaLayer* b = Append(doc, kLayer64bpp);
    ASSERT_TRUE(b->GetImage64().FillRect(64, 0, 64, 64, Widen(0xFF00FF00u)));
    b->OnUpdate();
    ASSERT_TRUE(doc.GetSelection(0)->mask.FillRect(0, 0, 128, 64, 255));
    TestRuler().centreX = 100;
    TestRuler().centreY = 60;
    doc.SetActiveLayer(1);
    const uint64_t stamp = a->GetChangeStamp();
    ASSERT_TRUE(doc.ResizeImage(512, 64, nullptr, &TestRuler()));
    EXPECT_EQ(doc.width, 512);
    EXPECT_EQ(doc.height, 64);
    EXPECT_GT(a->GetChangeStamp(), stamp);
    auto p = Render(doc);
    // Block interiors, two pixels clear of every edge.
    EXPECT_EQ(p->GetPixel(60, 15), 0xFFFF0000u);
    EXPECT_EQ(p->GetPixel(190, 15), 0xFF00FF00u);
    EXPECT_EQ(p->GetPixel(320, 50), 0xFF0000FFu);
    EXPECT_EQ(p->GetPixel(450, 50), 0u);
    EXPECT_EQ(doc.GetSelection(0)->mask.GetPixel(200, 20), 255);
    EXPECT_EQ(doc.GetSelection(0)->mask.GetPixel(300, 20), 0);
    EXPECT_EQ(TestRuler().centreX, 200);
    EXPECT_EQ(TestRuler().centreY, 30);
    EXPECT_EQ(doc.layers.GetCurrent(), 1);
}

// The full document resampled to twice its size: offsets back on the grid, stamps raised,
// guides, rulers and the live ruler scaled, the active layer kept.
TEST(CanvasGeometry, ResizeImageOfTheFullDocument) {
    auto doc = MakeDocument();
    const TBefore before = Capture(*doc);
    ASSERT_TRUE(doc->ResizeImage(2 * kW, 2 * kH, nullptr, &TestRuler()));
    TGeometry g;
    g.name = "resample";
    g.width = 2 * kW;
    g.height = 2 * kH;
    g.forward = [](double x, double y, double& nx, double& ny) {
        nx = 2 * x;
        ny = 2 * y;
    };
    CheckAidsAndLayers(g, before, *doc);
    // Each old pixel becomes a 2 x 2 block; its pixels may mix in neighbours, so the comparison
    // is the mean channel error, which a picture shifted by one old pixel already multiplies.
    auto after = Render(*doc);
    auto meanError = [&](int shift) {
        int64_t sum = 0, count = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x + shift < kW; ++x) {
                const uint32_t p = before.picture->GetPixel(x + shift, y);
                const uint32_t q = after->GetPixel(2 * x, 2 * y);
                for (int c = 0; c < 32; c += 8)
                    sum += std::abs(int((p >> c) & 0xFF) - int((q >> c) & 0xFF));
                count += 4;
            }
        }
        return double(sum) / double(count);
    };
    const double error = meanError(0);
    const double shifted = meanError(1);
    EXPECT_LT(error, 1.0);
    EXPECT_GT(shifted, 20.0);
    EXPECT_EQ(doc->GetSelection(0)->mask.GetPixel(41, 21), 255);
    EXPECT_EQ(doc->GetSelection(0)->mask.GetPixel(39, 21), 0);
}

// Sizes are clamped first and the layers scale by the size the canvas really gets.
TEST(CanvasGeometry, ResizeImageToAbsurdSizesScalesByTheClampedSize) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(10, 10));
    Append(doc, kLayer32bpp);
    doc.SetActiveLayer(0);
    ASSERT_TRUE(doc.ResizeImage(0, 40000, nullptr, &TestRuler()));
    EXPECT_EQ(doc.width, 1);
    EXPECT_EQ(doc.height, kDocumentMaxSide);
    EXPECT_EQ(doc.GetLayer(0)->GetWidth(), 1);
    EXPECT_EQ(doc.GetLayer(0)->GetHeight(), kDocumentMaxSide);
    EXPECT_EQ(doc.GetSelection(0)->mask.width, 1);
    EXPECT_EQ(doc.GetSelection(0)->mask.height, kDocumentMaxSide);
}

TEST(CanvasGeometry, BadArgumentsChangeNothing) {
    auto doc = MakeDocument();
    const TBefore before = Capture(*doc);
    EXPECT_FALSE(doc->RotateFlipCanvas(5, nullptr, &TestRuler()));
    EXPECT_FALSE(doc->RotateFlipCanvas(-1, nullptr, &TestRuler()));
    EXPECT_FALSE(doc->CropCanvas(TRect(0, 0, 0, 10), true, nullptr, &TestRuler()));
    EXPECT_FALSE(doc->CropCanvas(TRect(0, 0, 10, -3), false, nullptr, &TestRuler()));
    EXPECT_FALSE(
        doc->CropCanvas(TRect(0, 0, kDocumentMaxSide + 1, 10), false, nullptr, &TestRuler()));
    EXPECT_FALSE(doc->CropCanvas(TRect(INT32_MIN, 0, 10, 10), false, nullptr, &TestRuler()));
    EXPECT_EQ(CountDifferences(Shift("refused", 0, 0, kW, kH), before, *doc), 0);
    EXPECT_DOUBLE_EQ(doc->guides[0].position, 40.5);
    EXPECT_FALSE(doc->IsWorking());
}

// A failure part-way (memory that cannot be had for one layer or selection) leaves the document
// exactly as it was: the layers already done are not left changed.
TEST(CanvasGeometry, FailurePartWayChangesNothing) {
    using TOp = std::function<bool(CMangaEngine&)>;
    const std::vector<std::pair<std::string, TOp>> ops = {
        {"crop",
         [](CMangaEngine& d) {
             return d.CropCanvas(TRect(5, 5, 200, 100), true, nullptr, &TestRuler());
         }},
        {"keep",
         [](CMangaEngine& d) { return d.ResizeCanvas(400, 300, 4, false, nullptr, &TestRuler()); }},
        {"turn", [](CMangaEngine& d) { return d.RotateFlipCanvas(0, nullptr, &TestRuler()); }},
        {"flip", [](CMangaEngine& d) { return d.RotateFlipCanvas(2, nullptr, &TestRuler()); }},
        {"resample", [](CMangaEngine& d) { return d.ResizeImage(150, 60, nullptr, &TestRuler()); }},
    };
    for (const auto& op : ops) {
        // After two layers, and at the selection (after every layer).
        for (const int failAt : {2, 5}) {
            SCOPED_TRACE(op.first + " failing at " + std::to_string(failAt));
            auto doc = MakeDocument();
            const TBefore before = Capture(*doc);
            std::vector<int> offsets;
            for (int i = 0; i < doc->layers.GetCount(); ++i) {
                offsets.push_back(doc->GetLayer(i)->GetOffsetX());
                offsets.push_back(doc->GetLayer(i)->GetOffsetY());
            }
            doc->failCanvasAfter = failAt;
            EXPECT_FALSE(op.second(*doc));
            doc->failCanvasAfter = -1;
            EXPECT_EQ(doc->width, kW);
            EXPECT_EQ(doc->height, kH);
            EXPECT_FALSE(doc->IsWorking());
            EXPECT_EQ(CountDifferences(Shift("failed", 0, 0, kW, kH), before, *doc), 0);
            for (int i = 0; i < doc->layers.GetCount(); ++i) {
                EXPECT_EQ(doc->GetLayer(i)->GetOffsetX(), offsets[size_t(2 * i)]);
                EXPECT_EQ(doc->GetLayer(i)->GetOffsetY(), offsets[size_t(2 * i + 1)]);
            }
            EXPECT_DOUBLE_EQ(doc->guides[0].position, 40.5);
            EXPECT_EQ(TestRuler().centreX, 100);
        }
    }
}

TEST(CanvasGeometry, OffsetLayersMovesAndMovesBack) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(200, 200));
    CMangaLayer* l = Append(doc, kLayer32bpp);
    l->GetImage32().SetPixel(10, 10, 0xFFABCDEFu);
    CMangaLayer* folder = Append(doc, kLayerFolder);
    doc.SetActiveLayer(0);
    const std::vector<CMangaEngine::TLayerOffset> moves = {
        {0, 30, 5}, {1, 7, 7}, {99, 1, 1}, {-1, 1, 1}};
    doc.OffsetLayers(moves, false);
    EXPECT_EQ(l->GetImage32().GetPixel(40 - l->GetOffsetX(), 15 - l->GetOffsetY()), 0xFFABCDEFu);
    EXPECT_TRUE(folder->HasNoOffset());
    doc.OffsetLayers(moves, true);
    EXPECT_EQ(l->GetImage32().GetPixel(10 - l->GetOffsetX(), 10 - l->GetOffsetY()), 0xFFABCDEFu);
    // A move of INT32_MIN cannot be negated; it is passed over rather than overflowing.
    doc.OffsetLayers({{0, INT32_MIN, 0}}, true);
    EXPECT_EQ(l->GetImage32().GetPixel(10 - l->GetOffsetX(), 10 - l->GetOffsetY()), 0xFFABCDEFu);
}

// Tiles count when the rectangle, widened to whole tiles, meets them: a rectangle ending on the
// last column of tile 0 leaves tile 1 out, one pixel more takes it in.
TEST(CanvasGeometry, MaxDisplacementOverWidenedTiles) {
    CImageTile<CImage64, 128> field;
    ASSERT_TRUE(field.Resize(300, 200));
    int x = 0, y = 0;
    CMangaEngine::GetMaxDisplacement(field, TRect(0, 0, 300, 200), x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    const int32_t dx = -(5 * 65536 + 32768);  // -5.5 pixels
    const int32_t dy = 3 * 65536;
    field.SetPixel(130, 5, uint64_t(uint32_t(dy)) << 32 | uint32_t(dx));
    CMangaEngine::GetMaxDisplacement(field, TRect(127, 0, 1, 1), x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    CMangaEngine::GetMaxDisplacement(field, TRect(127, 0, 2, 1), x, y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 4);
    // The most negative component has the largest magnitude, without overflow.
    field.SetPixel(0, 0, uint64_t(0x80000000u) << 32 | 0x80000000u);
    CMangaEngine::GetMaxDisplacement(field, TRect(-1000, -1000, INT32_MAX, INT32_MAX), x, y);
    EXPECT_EQ(x, 32769);
    EXPECT_EQ(y, 32769);
    CMangaEngine::GetMaxDisplacement(field, TRect(0, 0, 0, 5), x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

// A real allocation failure inside a turn: the first layer turns, the second cannot have its new
// pixel blocks, and the first is turned back, so the document is exactly as it was.
TEST(CanvasGeometry, TurnThatCannotHaveItsBlocksChangesNothing) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(300, 200));
    // A full layer turns reusing its own blocks; one pixel in a corner tile needs more new ones,
    // since its tile's block cannot serve the turned grid.
    CMangaLayer* full = Append(doc, kLayer32bpp);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) full->GetImage32().SetPixel(x, y, Pattern(x, y, 3) | 1);
    CMangaLayer* small = Append(doc, kLayer32bpp);
    small->GetImage32().SetPixel(5, 6, 0xFF00FF00u);
    doc.SetActiveLayer(0);
    Tiled32 probe;
    ASSERT_TRUE(probe.CopyFrom(full->GetImage32()));
    ASSERT_TRUE(TurnTiled(probe, kTurnClockwise));
    const int fullBlocks = CountTurnBlocksMade();
    Tiled32 probeSmall;
    ASSERT_TRUE(probeSmall.CopyFrom(small->GetImage32()));
    ASSERT_TRUE(TurnTiled(probeSmall, kTurnClockwise));
    ASSERT_GT(CountTurnBlocksMade(), fullBlocks);

    auto before = Render(doc);
    SimulateTurnAllocationFailure(fullBlocks);
    const bool turned = doc.RotateFlipCanvas(kTurnClockwise, nullptr, &TestRuler());
    SimulateTurnAllocationFailure(-1);
    EXPECT_FALSE(turned);
    EXPECT_EQ(doc.width, 300);
    EXPECT_EQ(doc.height, 200);
    EXPECT_EQ(full->GetImage32().width, 300);
    EXPECT_EQ(full->GetImage32().GetPixel(7, 9), Pattern(7, 9, 3) | 1);
    EXPECT_EQ(small->GetImage32().GetPixel(5, 6), 0xFF00FF00u);
    auto after = Render(doc);
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) n += before->GetPixel(x, y) != after->GetPixel(x, y);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(doc.IsWorking());
}

// A document without layers (just reset) takes every operation; only its size and selection
// change.
TEST(CanvasGeometry, DocumentWithoutLayers) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(50, 40));
    ASSERT_TRUE(doc.RotateFlipCanvas(1, nullptr, &TestRuler()));
    EXPECT_EQ(doc.width, 40);
    EXPECT_EQ(doc.height, 50);
    ASSERT_TRUE(doc.ResizeCanvas(60, 70, 8, true, nullptr, &TestRuler()));
    ASSERT_TRUE(doc.CropCanvas(TRect(-5, -5, 10, 10), false, nullptr, &TestRuler()));
    ASSERT_TRUE(doc.ResizeImage(20, 30, nullptr, &TestRuler()));
    EXPECT_EQ(doc.width, 20);
    EXPECT_EQ(doc.height, 30);
    EXPECT_EQ(doc.GetSelection(0)->mask.width, 20);
    EXPECT_EQ(doc.GetSelection(0)->mask.height, 30);
    EXPECT_EQ(doc.layers.GetCount(), 0);
}

}  // namespace canvas_geometry_test
}  // namespace neet
