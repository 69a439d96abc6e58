// A white document with its own application records shown in one view, with every overlay
// switched off to start from, for the overlay painter and overlay pass tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/system/parallel.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_options.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"

namespace neet {
namespace overlay_test {

class Scene {
public:
    // A dw x dh white document in a vw x vh view at the zoom, centred, no grid, lattice,
    // rulers or snap ruler; the brush tool is current.
    Scene(int dw, int dh, int vw, int vh, double zoom = 1.0) {
        SetMultiThreaded(false);
        EXPECT_TRUE(doc.Initialize(dw, dh, kLayer32bpp));
        doc.checkerBG = false;
        doc.bgColor = 0xFFFFFFFFu;
        CMangaSettings& s = Settings();
        s.grid.gridShown = false;
        s.grid.pixelGridShown = false;
        s.rulerShown = false;
        snap.kind = kSnapOff;
        tools.tool = kToolBrush;
        view.reset(new CMangaView(&doc));
        view->toolState = &tools;
        view->toolOptions = &options;
        view->snapState = &snap;
        view->settings = &settings;
        EXPECT_TRUE(view->SetSize(vw, vh));
        view->GetParam()->SetZoom(zoom);
        view->CenterDocument();
    }
    ~Scene() { SetMultiThreaded(true); }

    CMangaSettings& Settings() { return settings; }
    CMangaSnapState& Snap() { return snap; }
    CMangaViewPainter& Painter() { return *view->GetPainter(); }

    // A full update; the screen holds the document with its overlays.
    const CImage32& Render(const TViewUpdateOptions& options = TViewUpdateOptions()) {
        view->Update(options);
        return *view->GetScreenImage();
    }

    CMangaEngine doc;
    CMangaSettings settings;
    CMangaToolState tools;
    CToolOptions options;
    CMangaSnapState snap;
    std::unique_ptr<CMangaView> view;
};

// Pixels of the image that are not the colour.
inline int CountNot(const CImage32& image, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += GetPixel(image, x, y) != colour;
    return n;
}

// Pixels of the image that are not fully transparent.
inline int CountVisible(const CImage32& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += (GetPixel(image, x, y) >> 24) != 0;
    return n;
}

}  // namespace overlay_test
}  // namespace neet
