// The tools' guide lines, ellipses and points drawn over a canvas widget.
#pragma once

class QPainter;

// Draws what the tools queued in the process-wide guide list, as it is now: one-pixel lines,
// ellipses inside their boxes (right and bottom edges excluded) and single pixels.
void PaintGuideOverlay(QPainter& painter);
