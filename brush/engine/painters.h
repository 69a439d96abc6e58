// The painters, one per brush kind: each draws one dab for the engine's target depth into the
// work images (or the layer) and grows the dab's dirty rectangle. GetPainterForKind picks them.
#pragma once

#include "brush/engine/brush_engine.h"

namespace neet {

// Plain kinds.
void PaintDabPen(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabAir(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabWaterColor(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabErase(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabDot(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabEdge(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabEdge2(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabBlur(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabFinger(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabMix(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabPattern(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabLiquify(CBrushEngine& engine, TDabContext& dab, bool& drew);

// Tip-image kinds, the unified kind and brush scripts.
void PaintDabBitmap(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabBitmapWc(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabScatter(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabScatterWc(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabScatterMix(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabCopy(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabRoller(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabUnified(CBrushEngine& engine, TDabContext& dab, bool& drew);
void PaintDabScript(CBrushEngine& engine, TDabContext& dab, bool& drew);

// Stands in for the kinds whose painters are not built yet: draws nothing and leaves drew and
// the dab's rectangle alone.
void PaintDabNothing(CBrushEngine& engine, TDabContext& dab, bool& drew);

}  // namespace neet
