// A pen layer drawn again only where an edit reached (the moved or stretched strokes' old and
// new tiles) gives the very pixels a full redraw of every stroke gives, over many crossing
// strokes of different radii, colours and pressures, an eraser among them, with the thread pool
// on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "base/system/parallel.h"
#include "brush/pen/pen_strokes.h"

namespace neet {
namespace pen_partial_redraw_test {

constexpr int kW = 700;
constexpr int kH = 520;

struct TLcg {
    uint64_t state = 12345;
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) * (1.0 / 9007199254740992.0);
    }
};

// 40 curved strokes with rising and falling pressure in a few blend modes; every seventh erases.
void AddStrokes(CPenStrokeList& list) {
    const int blends[5] = {1, 2, 9, 12, 18};
    TLcg random;
    CBrushEngine recorder;
    for (int i = 0; i < 40; ++i) {
        CBrushInfo brush;
        brush.SetSize(4 + (i * 7) % 21, true);
        brush.blend = blends[i % 5];
        CStrokeInput input;
        input.SetBrush(&brush);
        const double x0 = 20 + random.Next() * (kW - 40), y0 = 20 + random.Next() * (kH - 40);
        const double angle = random.Next() * 6.283, length = 60 + random.Next() * 300;
        for (int k = 0; k < 24; ++k) {
            const double t = k / 23.0;
            TStrokePoint p;
            p.Set(x0 + std::cos(angle + t) * length * t, y0 + std::sin(angle + t) * length * t,
                  0.6 - 0.4 * std::cos(6.283 * t));
            input.points.push_back(p);
        }
        TStrokeSettings colour;
        colour.foreground = 0xFF000000u | uint32_t(random.Next() * 0xFFFFFF);
        colour.erase = i % 7 == 6 ? 1 : 0;
        recorder.SetBrushKind(brush.kind);
        ASSERT_TRUE(list.AddStroke(input, recorder, colour, TRect(), CDirtyTileGrid()));
    }
}

void Finish(CPenStrokeList& list, CImageTile32& target, CImageTile32& second) {
    list.Rasterize(target, &second, 600, true);
    bool done = false;
    while (!done) list.Render(target, &second, done, 0);
}

bool SamePixels(const CImageTile32& a, const CImageTile32& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

TEST(PenPartialRedraw, EditedTilesAloneGiveTheFullRedrawsPixels) {
    const bool wasThreaded = IsMultiThreaded();
    for (bool threaded : {false, true}) {
        SetMultiThreaded(threaded);
        CPenStrokeList list;
        AddStrokes(list);
        CImageTile32 target(kW, kH), second(kW, kH);
        Finish(list, target, second);
        // Moves by whole and fractional pixels, one stroke and several, off the edge and back,
        // and a stretch by a box handle: each drawn again in part, then compared with a full
        // redraw of the same strokes.
        std::vector<CPenStroke> start;
        const auto moveOne = [&] { list.MoveStroke(12, 37, -21); };
        const auto moveFraction = [&] { list.MoveStroke(30, 0.5, 0.25); };
        const auto moveSeveral = [&] { list.MoveStrokes({3, 6, 33}, -64.75, 90.5); };
        const auto offEdge = [&] { list.MoveStroke(20, -900, 0); };
        const auto backIn = [&] { list.MoveStroke(20, 900, 0); };
        const auto stretch = [&] {
            list.ClearSelection();
            list.GetStroke(35)->selected = true;
            list.GetStroke(13)->selected = true;
            start = list.GetStrokes();
            const TRect box = list.GetSelectionBounds();
            list.StretchSelected(start, box, 7, box.x + box.w * 1.5, box.y + box.h * 0.75);
        };
        const std::vector<std::function<void()>> edits = {moveOne, moveFraction, moveSeveral,
                                                          offEdge, backIn,       stretch};
        int index = 0;
        for (const auto& edit : edits) {
            edit();
            Finish(list, target, second);
            CPenStrokeList full;
            ASSERT_TRUE(full.AppendFrom(list));
            CImageTile32 whole(kW, kH), wholeSecond(kW, kH);
            Finish(full, whole, wholeSecond);
            EXPECT_TRUE(SamePixels(target, whole)) << threaded << " edit " << index;
            EXPECT_TRUE(SamePixels(second, whole)) << threaded << " edit " << index;
            ++index;
        }
    }
    SetMultiThreaded(wasThreaded);
}

// Each stroke's blend limited to its dabs' part of a tile gives the pixels of a blend over the
// whole tile.
TEST(PenPartialRedraw, BlendingOnlyUnderTheDabsChangesNoPixel) {
    CPenStrokeList list;
    AddStrokes(list);
    CImageTile32 target(kW, kH), second(kW, kH);
    Finish(list, target, second);

    CBrushEngine engine;
    CBrushWorkBuffer work;
    ASSERT_TRUE(work.Prepare(kW, kH));
    CImageTile32 whole(kW, kH);
    engine.SetCanvasInfo(kW, kH, 600, 0.0, 1.0);
    engine.SetTargetLayer32(nullptr, &whole, nullptr, nullptr, &work);
    for (int row = 0; row * 128 < kH; ++row)
        for (int col = 0; col * 128 < kW; ++col) {
            const TRect tile(col * 128, row * 128, 128, 128);
            engine.ClearTileAt(tile);
            for (const CPenStroke& stroke : list.GetStrokes()) {
                ASSERT_EQ(stroke.brushKind, kBrushPen);
                for (size_t i = 0; i < stroke.dabs.size(); ++i)
                    if (!TRect::Intersect(stroke.dabRects[i], tile).IsEmpty())
                        engine.PaintPenDabTile(stroke.dabs[i], tile);
                engine.FlushPenTile(stroke.brush, stroke.colour, stroke.colour.erase != 0, tile);
            }
        }
    EXPECT_TRUE(SamePixels(target, whole));
}

}  // namespace pen_partial_redraw_test
}  // namespace neet
