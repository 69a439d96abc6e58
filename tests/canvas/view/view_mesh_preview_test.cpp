// The mesh transform's preview: quads prepared once per view update and cut to each tile draw
// byte for byte what a tile building its own quads draws, at every level, tile and filter; a
// tile rendered after the mesh moved and before the next update builds its own; small updates
// prepare the quads as whole ones do.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "base/system/parallel.h"
#include "base/system/ui_scale.h"
#include "canvas/view/view.h"
#include "canvas/view/view_renderer.h"
#include "engine/command/transform_layers.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/tiles/composite_pairs.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad_list.h"
#include "image/transform/quad_subdivide.h"
#include "image/transform/transform.h"

namespace neet {
namespace view_mesh_preview_test {

using Tiled32 = CImageTile<CImage32, 128>;

class MeshPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMultiThreaded(false);
        ASSERT_TRUE(doc.Initialize(600, 420, kLayer32bpp));
        doc.checkerBG = false;
        CMangaLayer* layer = doc.GetLayer(0);
        std::mt19937 rng(11);
        // Opaque noise with a clear band, so that edges inside the box mix with clear taps.
        for (int y = 0; y < 420; ++y)
            for (int x = 0; x < 600; ++x)
                layer->GetImage32().SetPixel(
                    x, y, (y / 20) % 5 == 2 ? 0u : (uint32_t(rng()) | 0xFF000000u));
        layer->RefreshAll(false);
        view.reset(new CMangaView(&doc));
        ASSERT_TRUE(view->SetSize(640, 480));
        CTransform& t = *view->GetTransform();
        t.SetMeshSize(6, 5);
        ASSERT_TRUE(StartTransform(t, doc, ETransformStart::kMesh, true, view.get()));
        ASSERT_TRUE(t.IsMeshMode());
        // Points dragged to places no grid of the box has.
        std::mt19937 jitter(5);
        std::uniform_real_distribution<double> d(-37.3, 41.7);
        for (int r = 0; r < t.GetMeshRows(); ++r)
            for (int c = 0; c < t.GetMeshColumns(); ++c) {
                TPoint2* p = t.GetMeshPoint(c, r);
                p->x += d(jitter);
                p->y += d(jitter);
            }
    }
    void TearDown() override {
        if (view) CancelTransform(*view->GetTransform(), doc, view.get());
        SetMultiThreaded(true);
    }

    const Tiled32* Source(int level) const {
        const TTransformEntry* e = view->GetTransform()->GetEntry(0);
        if (level == 0) return e->work32.get();
        return e->mip32 ? e->mip32->GetLevel(level) : nullptr;
    }

    // The tile as the renderer draws it over a clear target.
    CImage32 Render(const TRect& rect, int level) {
        const double s = 1.0 / double(1 << level);
        CImage32 out(128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) out.RowPtr(y)[x] = 0;
        view->GetRenderer()->RenderLayers(&out, rect, level, s, -1);
        return out;
    }

    // The tile's preview drawn by quads of its own (the mesh nodes moved into the tile first,
    // then cut into patches, every quad mapped) and laid over a clear target as the layer is.
    CImage32 Reference(const TRect& rect, int level, int filter) {
        const double s = 1.0 / double(1 << level);
        const Tiled32* src = Source(level);
        CImage32 target(128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) target.RowPtr(y)[x] = 0;
        Tiled32 out;
        if (!src || !out.Resize(128, 128)) return target;
        TMeshArray mesh;
        BuildMeshArray(*view->GetTransform(), src->width, src->height, mesh);
        for (auto& row : mesh)
            for (TQuadPoint& node : row) {
                node.x = (node.x - rect.x) * s;
                node.y = (node.y - rect.y) * s;
            }
        TQuadList quads;
        EXPECT_TRUE(SplitMeshCells(8, mesh, quads));

        CQuadPlotter plotter;
        plotter.quality = filter;
        MapQuadList32(plotter, out, *src, quads, 1.0, 0.0, 0.0);
        TPaintContext32 ctx;
        InitPaintContext32ForSlot(ctx, kOpNormal, -1);
        ctx.linear = GetCompositeOption();
        ctx.opacity = 255;
        ctx.colour = TPixel32::FromWord(doc.GetLayer(0)->GetColor());
        BltTiledWhole(ctx, target, 0, 0, out);
        return target;
    }

    // Tiles over and around the box at a level, with the differing pixels of each.
    int CompareTiles(int level, int filter) {
        const int side = 128 << level;
        int differing = 0, drawn = 0;
        for (int ty = -side; ty < 420 + side; ty += side)
            for (int tx = -side; tx < 600 + side; tx += side) {
                const TRect rect(tx, ty, side, side);
                const CImage32 got = Render(rect, level);
                const CImage32 want = Reference(rect, level, filter);
                for (int y = 0; y < 128; ++y)
                    for (int x = 0; x < 128; ++x) {
                        const uint32_t p = want.RowPtr(y)[x];
                        drawn += p != 0;
                        differing += got.RowPtr(y)[x] != p;
                    }
            }
        EXPECT_GT(drawn, 0);
        return differing;
    }

    CMangaEngine doc;
    std::unique_ptr<CMangaView> view;
};

TEST_F(MeshPreviewTest, PreparedQuadsDrawWhatEachTileBuiltForItself) {
    CMangaViewRenderer& renderer = *view->GetRenderer();
    for (int filter : {0, 1, 2})
        for (int level : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " level " << level);
            renderer.filter = uint32_t(filter);
            renderer.PrepareMeshQuads(level);
            const Tiled32* src = Source(level);
            ASSERT_NE(src, nullptr);
            ASSERT_TRUE(
                renderer.layerMeshQuads.Fits(*view->GetTransform(), src->width, src->height, 8));
            EXPECT_EQ(CompareTiles(level, filter), 0);
        }
}

// The mesh moves after the quads were prepared: the tiles see they no longer fit and draw the
// mesh as it is.
TEST_F(MeshPreviewTest, TilesRenderedBeforeTheNextUpdateDrawTheMovedMesh) {
    CMangaViewRenderer& renderer = *view->GetRenderer();
    renderer.filter = 1;
    renderer.PrepareMeshQuads(0);
    view->GetTransform()->GetMeshPoint(2, 2)->x += 23.5;
    EXPECT_EQ(CompareTiles(0, 1), 0);
}

// A drag step repaints a part of the view: that update prepares the moved mesh's quads too.
TEST_F(MeshPreviewTest, SmallUpdatesPrepareTheMovedMesh) {
    view->UpdateAll();
    CTransform& t = *view->GetTransform();
    const Tiled32* src = Source(0);
    ASSERT_NE(src, nullptr);
    ASSERT_TRUE(view->GetRenderer()->layerMeshQuads.Fits(t, src->width, src->height, 8));
    t.GetMeshPoint(3, 1)->y -= 9.25;
    EXPECT_FALSE(view->GetRenderer()->layerMeshQuads.Fits(t, src->width, src->height, 8));
    view->InvalidateDocumentRect(TRect(100, 0, 300, 200));
    TViewUpdateOptions options;
    options.queueRepaint = false;
    view->Update(options);
    EXPECT_TRUE(view->GetRenderer()->layerMeshQuads.Fits(t, src->width, src->height, 8));
    // Out of mesh mode nothing is kept.
    t.SetDistortMode();
    view->GetRenderer()->PrepareMeshQuads(0);
    EXPECT_FALSE(view->GetRenderer()->layerMeshQuads.Fits(t, src->width, src->height, 8));
}

}  // namespace view_mesh_preview_test
}  // namespace neet
