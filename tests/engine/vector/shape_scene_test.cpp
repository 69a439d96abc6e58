// Shapes holding a 3D scene: the new scene, deep copies, the rendered picture with its size
// limit and dimming, drawing the picture into a layer band, and the thumbnail.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/document/document.h"
#include "engine/vector/shape_object.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace shape_scene_test {

std::unique_ptr<CMangaEngine> MakeDoc(int w, int h) {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->SetCanvasSize(w, h));
    return doc;
}

// The sum of the three colour channels, 0 for black to 765 for white; alpha is left out.
int Lightness(uint32_t p) {
    return int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255);
}

TEST(ShapeScene, SetGivesAnEmptyListTheSceneDraws) {
    CShapeObject s;
    // Starting from a rectangle shows that Set3DScene replaces the box too, with 640 x 480 at the
    // origin.
    s.SetRect(5, 6, 7, 8);
    s.Set3DScene(L"Scene");
    EXPECT_EQ(s.GetKind(), kShapeScene);
    EXPECT_EQ(s.style.name, L"Scene");
    EXPECT_EQ(s.box, TRect(0, 0, 640, 480));
    ASSERT_NE(s.Get3DList(), nullptr);
    EXPECT_EQ(s.Get3DList()->GetCount(), 0);
    EXPECT_EQ(s.GetScene().GetObjectList(), s.Get3DList());
    // A second call replaces the list.
    s.Get3DList()->AddBox(Default3DBoxColor);
    s.Set3DScene(L"Again");
    EXPECT_EQ(s.Get3DList()->GetCount(), 0);
    // The scene refers to the shape's list by pointer, so replacing the list must point the scene
    // at the new one, or it would draw from the old.
    EXPECT_EQ(s.GetScene().GetObjectList(), s.Get3DList());
}

TEST(ShapeScene, StarterSceneHoldsStageAndBoxInAFrameAroundTheCentre) {
    auto doc = MakeDoc(2000, 3000);
    CShapeObject s;
    s.SetOwner(doc.get());
    ASSERT_TRUE(MakeStarterScene(s, 1000, 1500, 2000, 3000));
    EXPECT_EQ(s.style.name, L"3D");
    EXPECT_EQ(s.box, TRect(680, 1260, 640, 480));
    const C3DObjectList& list = *s.Get3DList();
    ASSERT_EQ(list.GetCount(), 2);
    const C3DObject& stage = *list.GetItem(0);
    EXPECT_EQ(stage.name, L"Stage");
    EXPECT_EQ(stage.kind, k3DPlane);
    EXPECT_TRUE(stage.IsGround());
    EXPECT_EQ(stage.planeX, 364);
    EXPECT_EQ(stage.planeZ, 273);
    EXPECT_EQ(stage.divLong, 4);
    EXPECT_EQ(stage.divShort, 3);
    EXPECT_EQ(stage.colour, Default3DGroundColor);
    EXPECT_EQ(stage.py, 0.0);
    const C3DObject& box = *list.GetItem(1);
    EXPECT_EQ(box.name, L"Box1");
    EXPECT_EQ(box.kind, k3DBox);
    EXPECT_EQ(box.boxW, 100);
    EXPECT_EQ(box.boxH, 100);
    EXPECT_EQ(box.boxD, 100);
    EXPECT_EQ(box.colour, Default3DBoxColor);
    EXPECT_EQ(box.py, 0.0);
    EXPECT_EQ(list.GetCurrent(), 1);
    // Box1 is counted, so a box added next is not a second Box1; nothing else is.
    EXPECT_EQ(list.counters[C3DObjectList::kCounterBox], 1);
    EXPECT_EQ(list.counters[C3DObjectList::kCounterPlane], 0);
    EXPECT_EQ(list.counters[C3DObjectList::kCounterCamera], 0);
    // The scene keeps the default camera.
    EXPECT_EQ(s.GetScene().distance, 600.0);
    EXPECT_EQ(s.GetScene().fov, 90.0);
    EXPECT_EQ(s.depth, 32);
    // The picture is there without a call to UpdateCache, so MakeStarterScene draws it, and whole,
    // since the frame lies inside the canvas.
    EXPECT_EQ(s.image32.width, 640);
    EXPECT_EQ(s.image32.height, 480);
}

TEST(ShapeScene, StarterFrameCentreIsHeldOntoTheCanvas) {
    // The centre is clamped to the canvas and cut to whole numbers before half the frame is taken
    // off: 999.9 gives 999 - 320 = 679, and 1e300 stops at 3000 - 240 = 2760. The frame itself may
    // hang over the edge. NaN counts as 0.
    const struct {
        double cx, cy;
        TRect box;
    } cases[] = {
        {0, 0, {-320, -240, 640, 480}},
        {-0.5, -1e300, {-320, -240, 640, 480}},
        {2000, 3000, {1680, 2760, 640, 480}},
        {2000.5, 1e300, {1680, 2760, 640, 480}},
        {999.9, 1499.9, {679, 1259, 640, 480}},
        {std::nan(""), std::nan(""), {-320, -240, 640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cx);
        CShapeObject s;
        ASSERT_TRUE(MakeStarterScene(s, c.cx, c.cy, 2000, 3000));
        EXPECT_EQ(s.box, c.box);
    }
}

TEST(ShapeScene, ACopyOwnsItsSceneAndKeepsThePicture) {
    auto doc = MakeDoc(800, 600);
    auto source = std::make_unique<CShapeObject>();
    source->SetOwner(doc.get());
    ASSERT_TRUE(MakeStarterScene(*source, 400, 300, 800, 600));
    source->GetScene().ry = 0.25;
    source->GetScene().UpdateEye();
    source->GetScene().SetCulling(true);
    source->GetScene().SetShadowing(false);
    // Counter and current item are moved away from the 1 and 1 of a starter scene, so a copy that
    // merely built a fresh one would be found out.
    source->Get3DList()->counters[C3DObjectList::kCounterBox] = 3;
    source->Get3DList()->SetCurrent(0);
    ASSERT_TRUE(source->UpdateCache());

    CShapeObject copy;
    copy.CopyFrom(*source, doc.get());
    ASSERT_NE(copy.Get3DList(), nullptr);
    EXPECT_NE(copy.Get3DList(), source->Get3DList());
    // A list of its own is not enough: the copied scene must also point to that list and not to
    // the source's.
    EXPECT_EQ(copy.GetScene().GetObjectList(), copy.Get3DList());
    EXPECT_EQ(copy.GetScene().ry, 0.25);
    EXPECT_TRUE(copy.GetScene().GetCulling());
    EXPECT_FALSE(copy.GetScene().GetShadowing());
    EXPECT_EQ(copy.Get3DList()->counters[C3DObjectList::kCounterBox], 3);
    EXPECT_EQ(copy.Get3DList()->GetCurrent(), 0);
    EXPECT_EQ(copy.box, source->box);
    ASSERT_EQ(copy.depth, 32);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(copy.image32.GetPixel(x, y), source->image32.GetPixel(x, y));

    source.reset();
    ASSERT_EQ(copy.Get3DList()->GetCount(), 2);
    EXPECT_EQ(copy.Get3DList()->GetItem(1)->name, L"Box1");
    // Drawing walks through the objects, which would be freed memory by now if the copy had shared
    // the source's list.
    EXPECT_TRUE(copy.UpdateCache());

    // Copying another kind over a scene drops the scene's objects.
    CShapeObject rect;
    rect.SetRect(1, 2, 3, 4);
    copy.CopyFrom(rect, doc.get());
    EXPECT_EQ(copy.Get3DList(), nullptr);
    // The scene's pointer has to go along with the list, or the scene would keep the address of
    // objects already dropped.
    EXPECT_EQ(copy.GetScene().GetObjectList(), nullptr);
}

TEST(ShapeScene, PictureIsTheFrameSizeHeldToItsLimit) {
    const struct {
        int w, h, pw, ph, depth;
    } cases[] = {
        {kScenePictureMaxSide, 2, kScenePictureMaxSide, 2, 32},
        {kScenePictureMaxSide + 1, 2, kScenePictureMaxSide, 2, 32},
        {3, 1000000000, 3, kScenePictureMaxSide, 32},
        {1, 1, 1, 1, 32},
        {0, 480, 0, 0, 0},
        {640, -5, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        CShapeObject s;
        ASSERT_TRUE(MakeStarterScene(s, 0, 0, 100, 100));
        // The box is written directly and nothing redraws by itself; UpdateCache must follow.
        // Without an owner there is no canvas to cut the picture, so the side limit alone applies,
        // to width and height separately. A frame without area is no failure: the call returns
        // true and depth is 0.
        s.box.w = c.w;
        s.box.h = c.h;
        EXPECT_TRUE(s.UpdateCache());
        EXPECT_EQ(s.depth, c.depth);
        EXPECT_EQ(s.image32.width, c.pw);
        EXPECT_EQ(s.image32.height, c.ph);
        // The thumbnail never grows past its box and is never empty.
        EXPECT_GE(s.thumb32.width, 1);
        EXPECT_LE(s.thumb32.width, 40);
    }
}

TEST(ShapeScene, PictureDimsUnselectedObjectsWhileTheDocumentDimsScenes) {
    auto doc = MakeDoc(800, 600);
    CShapeObject s;
    s.SetOwner(doc.get());
    ASSERT_TRUE(MakeStarterScene(s, 400, 300, 800, 600));
    CImageTile<CImage32, 128> plain;
    ASSERT_TRUE(plain.CopyFrom(s.image32));
    EXPECT_FALSE(s.GetScene().GetDim());

    // The 3D ruler dims the document's scenes; the picture drawn again shows it.
    doc->SetDimScenes(true);
    ASSERT_TRUE(s.UpdateCache());
    EXPECT_TRUE(s.GetScene().GetDim());
    int lighter = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int a = Lightness(plain.GetPixel(x, y));
            const int b = Lightness(s.image32.GetPixel(x, y));
            // Dimming may lighten a pixel or leave it, but not darken it.
            ASSERT_GE(b, a) << x << "," << y;
            if (b > a) ++lighter;
        }
    }
    EXPECT_GT(lighter, 100);
    // Corners are the white background, and the picture is opaque everywhere.
    EXPECT_EQ(s.image32.GetPixel(0, 0), 0xffffffffu);
    EXPECT_EQ(s.image32.GetPixel(639, 479), 0xffffffffu);
}

TEST(ShapeScene, DrawingPutsThePictureOnWhiteAtTheFrameInEveryBand) {
    auto doc = MakeDoc(400, 300);
    CShapeObject s;
    s.SetOwner(doc.get());
    ASSERT_TRUE(MakeStarterScene(s, 0, 0, 400, 300));
    // Rows 100 to 249 cross the band border at 128: band 0 gets picture rows 0 to 27, band 1 rows
    // 28 to 149.
    s.box.Set(30, 100, 200, 150);
    ASSERT_TRUE(s.UpdateCache());
    TShapeDrawParam p;
    p.tx = 5;
    p.ox = 3;
    for (const int band : {0, 1}) {
        SCOPED_TRACE(band);
        CImageTile<CImage32, 128> target(400, 128);
        const int dy = -128 * band;
        ASSERT_TRUE(s.RasterizeAndComposite(target, p, dy));
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 400; ++x) {
                // 38 is the frame's 30 plus ox 3 and tx 5 at scale 1. In band 1 dy is -128, so
                // target row 0 is canvas row 128 and picture row 28.
                const int px = x - 38, py = y - dy - 100;
                const bool inside = px >= 0 && px < 200 && py >= 0 && py < 150;
                ASSERT_EQ(target.GetPixel(x, y), inside ? s.image32.GetPixel(px, py) : 0u)
                    << x << "," << y;
            }
        }
    }
    // With guides hidden the scene is left out.
    CImageTile<CImage32, 128> target(400, 300);
    p.hideGuides = true;
    ASSERT_TRUE(s.RasterizeAndComposite(target, p, 0));
    EXPECT_EQ(target.GetPixel(100, 150), 0u);
}

TEST(ShapeScene, AFrameWithoutAreaOrFarAwayDrawsNothing) {
    CShapeObject s;
    ASSERT_TRUE(MakeStarterScene(s, 0, 0, 100, 100));
    TShapeDrawParam p;
    // No width; a right edge of 4 * 10^9, past the largest int; and a frame far up and left.
    // Having nothing to draw must still return true.
    for (const TRect& box : {TRect(10, 10, 0, 50), TRect(2000000000, 10, 2000000000, 50),
                             TRect(-2000000000, -2000000000, 100, 100)}) {
        s.box = box;
        s.UpdateCache();
        CImageTile<CImage32, 128> target(64, 64);
        EXPECT_TRUE(s.RasterizeAndComposite(target, p, 0));
        EXPECT_EQ(target.GetPixel(20, 20), 0u);
    }
}

TEST(ShapeScene, ScalingAndTurningDrawThePictureAtTheNewFrameSize) {
    auto doc = MakeDoc(800, 600);
    CShapeObject s;
    s.SetOwner(doc.get());
    ASSERT_TRUE(MakeStarterScene(s, 400, 300, 800, 600));
    s.Scale(0.5, 0.25, true);
    // The frame started at (80, 60) and keeps that corner: 640 * 0.5 = 320, 480 * 0.25 = 120.
    // Scale and TurnWithCanvas bring the picture up to date themselves, with no call to
    // UpdateCache here.
    EXPECT_EQ(s.box, TRect(80, 60, 320, 120));
    EXPECT_EQ(s.image32.width, 320);
    EXPECT_EQ(s.image32.height, 120);
    s.TurnWithCanvas(0, 800, 600);
    EXPECT_EQ(s.box.w, 120);
    EXPECT_EQ(s.image32.width, 120);
    EXPECT_EQ(s.image32.height, 320);
}

// The starter scene in a frame of the given size, drawn without an owner: the whole frame.
std::unique_ptr<CShapeObject> WholeFrame(int w, int h) {
    auto s = std::make_unique<CShapeObject>();
    EXPECT_TRUE(MakeStarterScene(*s, 0, 0, 100, 100));
    // MakeStarterScene has already drawn at its own 640 x 480, so the picture must be made again
    // once the box is changed.
    s->box = TRect(0, 0, w, h);
    EXPECT_TRUE(s->UpdateCache());
    return s;
}

TEST(ShapeScene, ThePictureHoldsOnlyThePartOfTheFrameOnTheCanvas) {
    auto doc = MakeDoc(64, 48);  // taken square, 64 x 64, so that a quarter turn stays covered
    // The part is the frame cut to the square canvas, less the frame's corner: at (-30, -20) it
    // starts at (30, 20), and at (10, 40) it is 64 - 10 = 54 by 64 - 40 = 24. A frame that merely
    // touches an edge, with its left side at 64 or its right side at 0, has an empty part.
    const struct {
        TRect box;
        TRect part;  // in frame coordinates
    } cases[] = {
        {TRect(5, 6, 40, 30), TRect(0, 0, 40, 30)},
        {TRect(0, 0, 64, 64), TRect(0, 0, 64, 64)},
        {TRect(-30, -20, 200, 150), TRect(30, 20, 64, 64)},
        {TRect(10, 40, 640, 480), TRect(0, 0, 54, 24)},
        {TRect(0, 0, 4096, 4096), TRect(0, 0, 64, 64)},
        {TRect(-1000, -1000, 1000000000, 1000000000), TRect(1000, 1000, 64, 64)},
        {TRect(64, 0, 100, 100), TRect(0, 0, 0, 0)},
        {TRect(-100, 0, 100, 100), TRect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.box.x << "," << c.box.y << " " << c.box.w << " x " << c.box.h);
        CShapeObject s;
        s.SetOwner(doc.get());
        ASSERT_TRUE(MakeStarterScene(s, 0, 0, 64, 48));
        s.box = c.box;
        ASSERT_TRUE(s.UpdateCache());
        EXPECT_EQ(s.ScenePictureRect(), c.part);
        EXPECT_EQ(s.scenePicture, c.part);
        EXPECT_EQ(s.image32.width, c.part.w);
        EXPECT_EQ(s.image32.height, c.part.h);
        EXPECT_EQ(s.depth, c.part.w > 0 ? 32 : 0);
        EXPECT_GE(s.thumb32.width, 1);
        // Empty parts have nothing to compare. Wide frames are skipped because WholeFrame has no
        // canvas to cut them: 4096 x 4096 is over 16 million pixels, and 10^9 would be held to the
        // side limit and no longer match.
        if (c.part.w <= 0 || c.box.w > 640) continue;
        // The part is the whole frame's picture, cut: the same drawing, only less of it.
        auto whole = WholeFrame(c.box.w, c.box.h);
        int differ = 0;
        for (int y = 0; y < c.part.h; ++y)
            for (int x = 0; x < c.part.w; ++x)
                if (s.image32.GetPixel(x, y) != whole->image32.GetPixel(x + c.part.x, y + c.part.y))
                    ++differ;
        EXPECT_EQ(differ, 0);
        // The vanishing points stay in frame coordinates, where the ruler looks for them.
        EXPECT_EQ(s.GetScene().GetVanishingPoints().size(),
                  whole->GetScene().GetVanishingPoints().size());
        // The size check above lets the test go on when it fails, so the loop stops at the shorter
        // list and does not index past its end.
        for (size_t i = 0; i < s.GetScene().GetVanishingPoints().size() &&
                           i < whole->GetScene().GetVanishingPoints().size();
             ++i) {
            EXPECT_NEAR(s.GetScene().GetVanishingPoints()[i].x,
                        whole->GetScene().GetVanishingPoints()[i].x, 1e-6);
            EXPECT_NEAR(s.GetScene().GetVanishingPoints()[i].y,
                        whole->GetScene().GetVanishingPoints()[i].y, 1e-6);
        }
    }
}

TEST(ShapeScene, APictureCutToTheCanvasFollowsTheFrameWhenItMoves) {
    auto doc = MakeDoc(64, 48);
    CShapeObject s;
    s.SetOwner(doc.get());
    ASSERT_TRUE(MakeStarterScene(s, 0, 0, 64, 48));
    s.box = TRect(-200, -150, 640, 480);
    ASSERT_TRUE(s.UpdateCache());
    EXPECT_EQ(s.scenePicture, TRect(200, 150, 64, 64));
    // The frame goes to (-50, -50), so the part on the canvas now starts at (50, 50) of the frame.
    // Offset and SetPosition have to draw it again, as the part held before, from (200, 150), has
    // none of these pixels.
    s.Offset(150, 100);
    EXPECT_EQ(s.scenePicture, TRect(50, 50, 64, 64));
    s.SetPosition(0, 0);
    EXPECT_EQ(s.scenePicture, TRect(0, 0, 64, 64));
    // Drawn where the frame is: the picture's part lands on the canvas at its own place.
    s.SetPosition(-100, -100);
    auto whole = WholeFrame(640, 480);
    // The target is the canvas itself, 64 x 48, less than the 64 x 64 picture; target pixel (0, 0)
    // shows frame pixel (100, 100).
    CImageTile<CImage32, 128> target(64, 48);
    TShapeDrawParam p;
    ASSERT_TRUE(s.RasterizeAndComposite(target, p, 0));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(target.GetPixel(x, y), whole->image32.GetPixel(x + 100, y + 100))
                << x << "," << y;
}

TEST(ShapeScene, ThumbnailShowsThePictureFittedToItsBox) {
    CShapeObject s;
    ASSERT_TRUE(MakeStarterScene(s, 0, 0, 100, 100));
    // 640 x 480 is divided by 16 to fit 40 wide, which makes 30 high.
    EXPECT_EQ(s.thumb32.width, 40);
    EXPECT_EQ(s.thumb32.height, 30);
    int dark = 0;
    for (int y = 0; y < s.thumb32.height; ++y)
        for (int x = 0; x < s.thumb32.width; ++x)
            if (Lightness(*s.thumb32.PixelPtr(x, y)) < 3 * 250) ++dark;
    // A pixel counts from a sum below 750 of 765, so near-white does not pass for a drawing; 0
    // would mean a blank thumbnail.
    EXPECT_GT(dark, 0);
}

}  // namespace shape_scene_test
}  // namespace neet
