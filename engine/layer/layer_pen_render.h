// Starting a pen layer's redraw without finishing it: the canvas timer then runs it in slices
// (CMangaLayer::RenderPendingPen); the strokes following the layer's own geometry.
#pragma once

namespace neet {

class CMangaLayer;

// Begins the redraw of the strokes changed since the last one; nothing on other kinds.
void BeginPenRender(CMangaLayer& layer);

// A pen layer's strokes follow a move, a scale (brush sizes too) or a canvas turn of the layer.
// Moves and scales draw the strokes again when the layer is in a document (a move by nothing
// only when redraw asks); a turn only turns them, the layer draws them once settled. Nothing on
// other kinds.
void MovePenStrokes(CMangaLayer& layer, double dx, double dy, bool redraw = false);
void ScalePenStrokes(CMangaLayer& layer, double sx, double sy);
void TurnPenStrokes(CMangaLayer& layer, int turn, int canvasW, int canvasH);

}  // namespace neet
