// A canvas whose document is built from a table of layers (the tree fixture's rows), each raster
// layer filled with seeded noise over part of its tiles and a coloured fill elsewhere, with the
// clock under the test's control; and the digests and snapshots the filter tests compare.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {

class CMangaLayer;

class FilterCanvasTest : public ::testing::Test {
public:
    static int64_t now;
    static int64_t Now() { return now; }

protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh canvas of the size whose layers are the rows (tree fixture flags, and k: a layer
    // mask that is the edit target, p: a layer mask with the pixels edited), raster layers and
    // masks filled with content seeded by their row.
    void Build(const std::vector<tree_fixture::TTreeRow>& rows, int width = 300, int height = 200);
    CMangaEngine& Engine() const { return *canvas->GetEngine(); }
    CMangaLayer* Layer(int index) const;
    TDocumentDigest Digest() const { return DigestDocument(Engine()); }
    int Steps() const;
    // Selects a rectangle of the canvas with the coverage (a soft selection when below 255).
    void Select(int x, int y, int w, int h, uint8_t coverage = 255);

    std::unique_ptr<CMangaManager> manager;
    std::unique_ptr<KeshelCanvas> canvas;
};

// The label of the canvas's newest history step.
std::string NewestLabel(KeshelCanvas& canvas);

// Fills a raster layer's image of its kind (and its mask, when it has one) with content: noise
// over the top-left tiles, a fill value over one tile, nothing elsewhere.
void FillLayerContent(CMangaLayer& layer, uint32_t seed);

}  // namespace neet
