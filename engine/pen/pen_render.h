// Starting a pen layer's redraw without finishing it: the canvas timer then runs it in slices
// (CMangaLayer::RenderPendingPen).
#pragma once

namespace neet {

class CMangaLayer;

// Begins the redraw of the strokes changed since the last one; nothing on other kinds.
void BeginPenRender(CMangaLayer& layer);

}  // namespace neet
