// The magic wand: the region around a clicked point that matches its colour, combined into the
// current selection as one history step.
#pragma once

namespace neet {

class CMangaCanvasController;

// The wand at document pixel (x, y) with the document's wand options and combine mode 0 replace,
// 1 add, 2 subtract, 3 intersect (others add). Refresh flags when a step was recorded, else 0:
// a point outside the document, a search that fails or finds nothing records nothing, whatever
// the extend option.
int SelectAuto(CMangaCanvasController& controller, int x, int y, int combine);

}  // namespace neet
