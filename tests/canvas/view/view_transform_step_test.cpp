// Transform drag steps on the view: a step redraws only the part of the document its preview,
// box and handles changed, and the screen after any run of steps (free moves, turns, scales and
// flips, distort corners with and without perspective, mesh points and whole-mesh moves) equals
// the view drawn again from nothing, at reduced, full and enlarged zoom, turned and mirrored; a
// mesh point moves only the cells around it; states drawn between steps without one are still
// cleared; far-off and non-finite boxes never crash; steps after the first take no new tile or
// image memory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "canvas/view/transform_footprint.h"
#include "canvas/view/view.h"
#include "canvas/view/view_renderer.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/command/transform_layers.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"

namespace neet {
namespace view_transform_step_test {

constexpr double kPi = 3.14159265358979323846;

struct TViewCase {
    double zoom, angle;
    bool flip;
};

class TransformStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMultiThreaded(false);
        ASSERT_TRUE(doc.Initialize(900, 700, kLayer32bpp));
        doc.checkerBG = false;
        doc.bgColor = 0xFFFFFFFFu;
        settings.grid.gridShown = false;
        settings.rulerShown = false;
        CMangaLayer* layer = doc.GetLayer(0);
        // Coloured blocks over part of the document, half-transparent in one band, so that the
        // box leaves holes where it moves away and mixes with what lies under it.
        for (int by = 100; by < 560; by += 20)
            for (int bx = 120; bx < 760; bx += 20) {
                const uint32_t alpha = by >= 300 && by < 360 ? 0x80000000u : 0xFF000000u;
                layer->GetImage32().FillRect(
                    bx, by, 20, 20, alpha | (uint32_t(bx * 131 + by * 7919) * 2654435761u >> 8));
            }
        layer->RefreshAll(false);
    }
    void TearDown() override {
        if (view) CancelTransform(*view->GetTransform(), doc, view.get());
        view.reset();
        DisarmAllocationFailure();
        SetMultiThreaded(true);
    }

    void MakeView(const TViewCase& c) {
        if (view) CancelTransform(*view->GetTransform(), doc, view.get());
        view.reset(new CMangaView(&doc));
        view->settings = &settings;
        ASSERT_TRUE(view->SetSize(640, 480));
        view->GetParam()->SetZoom(c.zoom);
        view->GetParam()->SetAngle(c.angle);
        view->GetParam()->SetFlipX(c.flip);
        view->GetParam()->SetScroll(13, -21);
    }
    bool Start(ETransformStart how) {
        CTransform& t = *view->GetTransform();
        if (how == ETransformStart::kMesh) t.SetMeshSize(7, 6);
        if (!StartTransform(t, doc, how, true, view.get())) return false;
        view->RebuildAll();
        return true;
    }
    void Step() {
        TViewUpdateOptions options;
        options.queueRepaint = false;
        view->UpdateTransformStep(options);
    }
    std::vector<uint32_t> Screen() {
        const CImage32& s = *view->GetScreenImage();
        std::vector<uint32_t> out;
        out.reserve(size_t(s.width) * size_t(s.height));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) out.push_back(s.RowPtr(y)[x]);
        return out;
    }
    // Pixels of the screen that differ from the view drawn again from nothing.
    int DifferFromRebuild() {
        const std::vector<uint32_t> stepped = Screen();
        view->RebuildAll();
        const std::vector<uint32_t> whole = Screen();
        int n = 0;
        for (size_t i = 0; i < whole.size(); ++i) n += stepped[i] != whole[i];
        return n;
    }

    // One random drag step of the transform's own kind.
    static void RandomEdit(CTransform& t, std::mt19937& rng) {
        std::uniform_real_distribution<double> d(-30.0, 30.0);
        std::uniform_int_distribution<int> pick(0, 5);
        if (t.IsFreeMode()) {
            switch (pick(rng)) {
                case 0:
                case 1:
                    t.SetX(t.GetX() + d(rng));
                    t.SetY(t.GetY() + d(rng));
                    break;
                case 2:
                    t.SetAngle(t.GetAngle() + d(rng) * 0.01);
                    break;
                case 3:
                    t.SetScaleX(std::max(0.2, t.GetScaleX() + d(rng) * 0.01));
                    break;
                case 4:
                    t.SetScaleY(std::max(0.2, t.GetScaleY() + d(rng) * 0.01));
                    break;
                default:
                    t.SetFlipX(!t.GetFlipX());
                    break;
            }
        } else if (t.IsDistortMode()) {
            if (pick(rng) == 0) {
                t.perspective = !t.perspective;
            } else {
                TPoint2* c = t.GetCorner(pick(rng) & 3);
                c->x += d(rng);
                c->y += d(rng);
            }
        } else {
            if (pick(rng) == 0) {
                t.TranslateMesh(d(rng), d(rng));
            } else {
                std::uniform_int_distribution<int> column(0, t.GetMeshColumns() - 1);
                std::uniform_int_distribution<int> row(0, t.GetMeshRows() - 1);
                TPoint2* p = t.GetMeshPoint(column(rng), row(rng));
                p->x += d(rng);
                p->y += d(rng);
            }
        }
    }

    CMangaEngine doc;
    CMangaSettings settings;
    std::unique_ptr<CMangaView> view;
};

// Runs of steps of every kind at reduced (level 1), full and enlarged zoom, turned and
// mirrored: the stepped screen is the screen drawn whole, pixel for pixel, after each run.
TEST_F(TransformStepTest, StepsShowWhatTheWholeViewDrawnAgainShows) {
    const TViewCase views[] = {{0.4, 0, false}, {1.0, 0, false}, {2.5, 0, true}, {0.75, 0.6, true}};
    const ETransformStart kinds[] = {ETransformStart::kFree, ETransformStart::kDistort,
                                     ETransformStart::kMesh};
    std::mt19937 rng(29);
    for (const TViewCase& c : views)
        for (ETransformStart how : kinds) {
            SCOPED_TRACE(testing::Message()
                         << "zoom " << c.zoom << " angle " << c.angle << " kind " << int(how));
            MakeView(c);
            ASSERT_TRUE(Start(how));
            CTransform& t = *view->GetTransform();
            for (int run = 0; run < 4; ++run) {
                std::uniform_int_distribution<int> length(1, 3);
                for (int k = length(rng); k > 0; --k) {
                    RandomEdit(t, rng);
                    Step();
                }
                EXPECT_EQ(DifferFromRebuild(), 0) << "run " << run;
            }
        }
}

// A mesh point's step redraws the cells that read it, not the whole box: the presented part
// of the screen is all that changes, and it is far smaller than the box.
TEST_F(TransformStepTest, AMeshPointRedrawsOnlyTheCellsAroundIt) {
    MakeView({1.0, 0, false});
    view->GetParam()->SetScroll(0, 0);
    CTransform& t = *view->GetTransform();
    t.SetMeshSize(13, 13);
    ASSERT_TRUE(StartTransform(t, doc, ETransformStart::kMesh, true, view.get()));
    view->RebuildAll();
    CMangaViewRenderer& renderer = *view->GetRenderer();
    renderer.PrepareMeshQuads(0);
    ASSERT_NE(renderer.MeshCellBounds(), nullptr);
    ASSERT_EQ(renderer.MeshCellBounds()->size(), size_t(12 * 12));

    CTransformFootprint footprint;
    footprint.Note(t, renderer.MeshCellBounds());
    const TRect box = t.GetSourceRect();
    const struct {
        int column, row;
        int cells;  // cells each way the step may reach
    } cases[] = {{6, 6, 4}, {0, 0, 2}, {12, 12, 2}, {12, 5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        t.GetMeshPoint(c.column, c.row)->x += 3.0;
        renderer.PrepareMeshQuads(0);
        TQuadBounds area;
        bool changed = false;
        ASSERT_TRUE(footprint.Step(t, renderer.MeshCellBounds(), area, changed));
        EXPECT_TRUE(changed);
        // A cell is a twelfth of the box; the patch may bulge a little past its cells.
        const double cellW = box.w / 12.0, cellH = box.h / 12.0;
        EXPECT_LE(area.x1 - area.x0, (c.cells + 0.5) * cellW);
        EXPECT_LE(area.y1 - area.y0, (c.cells + 0.5) * cellH);
        const TPoint2& p = *t.GetMeshPoint(c.column, c.row);
        EXPECT_TRUE(area.x0 <= p.x && p.x <= area.x1 && area.y0 <= p.y && p.y <= area.y1);
        // Nothing moved since: nothing to redraw.
        ASSERT_TRUE(footprint.Step(t, renderer.MeshCellBounds(), area, changed));
        EXPECT_FALSE(changed);
    }

    // Through the view: only the presented rectangle of the screen changes.
    const std::vector<uint32_t> before = Screen();
    t.GetMeshPoint(6, 6)->y -= 5.0;
    Step();
    const std::vector<uint32_t> after = Screen();
    int changedPixels = 0;
    for (size_t i = 0; i < after.size(); ++i) changedPixels += before[i] != after[i];
    EXPECT_GT(changedPixels, 0);
    EXPECT_LT(changedPixels, int(after.size() / 4));
    EXPECT_EQ(DifferFromRebuild(), 0);
}

// States the view drew without a step (a partial update of another part, a full update that
// found every tile clean, a change of kind or mesh size) are cleared by the next step.
TEST_F(TransformStepTest, StatesDrawnBetweenStepsAreClearedByTheNextStep) {
    MakeView({1.0, 0, false});
    ASSERT_TRUE(Start(ETransformStart::kFree));
    CTransform& t = *view->GetTransform();
    TViewUpdateOptions options;
    options.queueRepaint = false;

    t.SetX(t.GetX() + 40);
    view->UpdateRect(200, 150, 60, 60, options);
    t.SetX(t.GetX() + 25);
    view->Update(options);
    t.SetY(t.GetY() - 17);
    Step();
    EXPECT_EQ(DifferFromRebuild(), 0);

    // Free to distort at the same corners, then a corner moved.
    t.ResetGeometry();
    view->RebuildAll();
    t.SetDistortMode();
    t.GetCorner(1)->x += 35;
    Step();
    EXPECT_EQ(DifferFromRebuild(), 0);
}

// The mesh drawn part-way with one shape, then resized: the next step redraws all of both.
TEST_F(TransformStepTest, AMeshResizedBetweenStepsIsClearedWhole) {
    MakeView({0.75, 0, false});
    ASSERT_TRUE(Start(ETransformStart::kMesh));
    CTransform& t = *view->GetTransform();
    TViewUpdateOptions options;
    options.queueRepaint = false;
    t.GetMeshPoint(2, 2)->x += 30;
    view->UpdateRect(300, 250, 80, 80, options);
    t.SetMeshSize(4, 3);
    t.GetMeshPoint(1, 1)->y += 22;
    Step();
    EXPECT_EQ(DifferFromRebuild(), 0);
}

// Boxes thrown far away or made of numbers that are not finite: the step neither crashes nor
// asks for absurd memory, and a box brought back shows as the whole view drawn again does.
TEST_F(TransformStepTest, FarAndNonFiniteBoxesAreStepsLikeAnyOther) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (ETransformStart how :
         {ETransformStart::kFree, ETransformStart::kDistort, ETransformStart::kMesh}) {
        SCOPED_TRACE(int(how));
        MakeView({1.0, 0, false});
        ASSERT_TRUE(Start(how));
        CTransform& t = *view->GetTransform();
        const double values[] = {1e9, -1e9, inf, nan, 0.0};
        for (double v : values) {
            if (t.IsFreeMode()) {
                t.SetX(v);
                t.SetScaleY(v == 0.0 ? 1.0 : v);
            } else if (t.IsDistortMode()) {
                t.GetCorner(2)->x = v == 0.0 ? t.GetCorner(1)->x : v;
            } else {
                t.GetMeshPoint(1, 1)->y = v == 0.0 ? t.GetMeshPoint(1, 0)->y + 30 : v;
            }
            Step();
        }
        EXPECT_EQ(DifferFromRebuild(), 0);
    }
}

// After the first step has the view's tiles, later steps take no tile or image memory: the
// tiles a step drops come back from the cache's own spares.
TEST_F(TransformStepTest, StepsAfterTheFirstTakeNoNewTileOrImageMemory) {
    for (ETransformStart how :
         {ETransformStart::kFree, ETransformStart::kDistort, ETransformStart::kMesh}) {
        SCOPED_TRACE(int(how));
        MakeView({0.4, 0, false});
        ASSERT_TRUE(Start(how));
        CTransform& t = *view->GetTransform();
        std::mt19937 rng(3);
        RandomEdit(t, rng);
        Step();
        RandomEdit(t, rng);
        Step();
        ArmAllocationFailure(int64_t(1) << 40);
        RandomEdit(t, rng);
        Step();
        const int64_t passed = AllocationPointsPassed();
        DisarmAllocationFailure();
        EXPECT_EQ(passed, 0);
        EXPECT_EQ(DifferFromRebuild(), 0);
    }
}

// Serial and threaded steps draw the same screen.
TEST_F(TransformStepTest, ThreadedStepsEqualSerialSteps) {
    const ETransformStart kinds[] = {ETransformStart::kFree, ETransformStart::kMesh};
    for (ETransformStart how : kinds) {
        std::vector<uint32_t> screens[2];
        for (int threaded = 0; threaded < 2; ++threaded) {
            SetMultiThreaded(threaded != 0);
            MakeView({0.4, 0, false});
            ASSERT_TRUE(Start(how));
            CTransform& t = *view->GetTransform();
            std::mt19937 rng(17);
            for (int k = 0; k < 5; ++k) {
                RandomEdit(t, rng);
                Step();
            }
            screens[threaded] = Screen();
        }
        SetMultiThreaded(false);
        EXPECT_EQ(screens[0], screens[1]) << int(how);
    }
}

// No transform: a step is a full update; a transform that ended leaves nothing recorded.
TEST_F(TransformStepTest, WithoutATransformAStepIsAFullUpdate) {
    MakeView({1.0, 0, false});
    view->RebuildAll();
    const std::vector<uint32_t> before = Screen();
    Step();
    EXPECT_EQ(Screen(), before);
    ASSERT_TRUE(Start(ETransformStart::kFree));
    view->GetTransform()->SetX(50);
    Step();
    CancelTransform(*view->GetTransform(), doc, view.get());
    view->RebuildAll();
    Step();
    EXPECT_EQ(DifferFromRebuild(), 0);
    EXPECT_EQ(Screen(), before);
}

}  // namespace view_transform_step_test
}  // namespace neet
