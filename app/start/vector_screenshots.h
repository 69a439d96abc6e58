// The picture of a vector layer's shapes for the screenshot run: rectangles plain and rounded, an
// ellipse, a polygon, a line and a frame as the layer draws them over white paper.
#pragma once

#include <QImage>
#include <QString>

// The layer's drawing of its shapes on a 480 x 320 document, over white.
QImage makeVectorShapesPicture();
// Saves it as "vector_shapes.png" in the folder; false when it cannot be drawn or written.
bool saveVectorShapesPicture(const QString& folder);
