// The drawing-tool state of the application: the colours and tool options, the stroke input of
// the running stroke, the brush list's current brush, the private brushes of the dot, pattern
// and liquify sub-tools, the stroke renderer of all canvas strokes and the tip caches.
#pragma once

#include <cstdint>

#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/stroke_input.h"
#include "brush/model/tip_image.h"
#include "engine/document/tool_options.h"
#include "engine/document/tool_state.h"

namespace neet {

class CBrushManager : public CToolOptions {
public:
    CStrokeInput strokeInput;  // its brush pointer names the brush in use
    CBrushInfo brush;          // the brush list's current brush
    CBrushInfo patternBrush;
    CBrushInfo liquifyBrush;
    CBrushInfo dotBrush;
    CBrushEngine engine;
    CBrushTipCacheSet tipCaches;

    CBrushManager();
    // The stroke input points into the manager.
    CBrushManager(const CBrushManager&) = delete;
    CBrushManager& operator=(const CBrushManager&) = delete;

    // The brush strokes use: the stroke input's brush, else `brush`.
    CBrushInfo* GetCurrentBrush() { return strokeInput.brush ? strokeInput.brush : &brush; }
    // The brush becomes the stroke input's; null stands for `brush`, so that the stroke input
    // always names a live brush.
    void SetBrush(CBrushInfo* b) { strokeInput.SetBrush(b ? b : &brush); }
    // The brush for the brush tool's sub-mode (kBrushMode*): the dot, pattern or liquify brush for
    // those sub-modes, else the brush list's choice (null meaning `brush`).
    void SelectToolBrush(int32_t subMode, CBrushInfo* listBrush);

    // Option bar of the dot tool: size list index (size index + 1 pixels), opacity slider
    // (0..255) and anti-aliasing box.
    void SetDotSizeIndex(int32_t index);
    void SetDotOpacity(int32_t slider);
    void SetDotAntialias(bool on);
    // Option bar of the liquify tool: "Strength" (0..100) and "Fixed per Stroke".
    void SetLiquifyStrength(int32_t strength);
    void SetLiquifyFixedPerStroke(bool on);
};

}  // namespace neet
