// A canvas on a fresh core and a white 32-bit document, its view showing the document at zoom 1
// from the origin, with the clock under the test's control.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "brush/model/stroke_input.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"

namespace neet {

class CMangaLayer;

class CanvasTest : public ::testing::Test {
public:
    // The clock the canvas reads, in milliseconds.
    static int64_t now;
    static int64_t Now() { return now; }
    static void Advance(int64_t ms) { now += ms; }

protected:
    void SetUp() override;
    void TearDown() override;

    CMangaLayer* Layer() const;
    // The current layer's pixels as one flat copy (document size).
    std::vector<uint32_t> LayerPixels() const;
    int HistoryCount() const;
    bool HasInk() const;

    // A stroke along the points with one contact; each event 10 ms apart.
    void Stroke(const std::vector<std::pair<double, double>>& points, int32_t id, int32_t type,
                double pressure = 1.0);

    TPenInput Pen(double pressure = 1.0) const { return TPenInput(pressure); }

    std::unique_ptr<CMangaManager> manager;
    std::unique_ptr<KeshelCanvas> canvas;
};

}  // namespace neet
