// Where the text dialog's work reaches a document: the live preview into a text layer, the edit
// of an existing text layer as one history step, and the new text the text tool places.
#pragma once

#include <string>

#include "base/geometry/rect.h"

class DialogText;
class QWidget;
class WidgetCanvas;

namespace neet {
class CMangaEngine;
class CMangaLayer;
class CShapeObject;
class CTextData;
}  // namespace neet

namespace textpreview {

// The layer is still one of the document's.
bool HoldsLayer(const neet::CMangaEngine& engine, const neet::CMangaLayer* layer);
int IndexOfLayer(const neet::CMangaEngine& engine, const neet::CMangaLayer* layer);
// The dialog's state into the text layer and the layer drawn again; for a vector layer, into its
// text object at shape (-1: the list's current object) and the layer drawn again. False when
// there is no such text.
bool PreviewInto(DialogText& dialog, neet::CMangaEngine& engine, neet::CMangaLayer& layer,
                 int shape = -1);
// The text object at the index of a vector layer; null for anything else.
neet::CShapeObject* TextShapeOf(neet::CMangaLayer& layer, int shape);
// The dialog's state into a text object: its record, the remembered text colour and the
// anti-aliasing, which the object keeps in its style; the object rendered again.
bool StoreIntoShape(DialogText& dialog, neet::CShapeObject& shape);
// The text record of a text layer.
neet::CTextData& TextOf(neet::CMangaLayer& layer);
// Renders the layer's text into its pixels at the document's resolution.
bool RenderLayerText(neet::CMangaEngine& engine, neet::CMangaLayer& layer);
// The rendered block in document pixels.
neet::TRect TextRectOf(const neet::CMangaLayer& layer);

}  // namespace textpreview

namespace neet {

// The text dialog over an existing text layer of the canvas's document; OK records one "Text"
// step, Cancel leaves the layer exactly as it was. True when the text changed.
bool EditTextLayer(WidgetCanvas& canvas, int index);

// The text dialog over a text object of a vector layer; OK records one "Text" step, Cancel leaves
// the object and the layer exactly as they were. True when the text changed.
bool EditTextShape(WidgetCanvas& canvas, int layerIndex, int shapeIndex);

// A new text layer at the document point, filled by the text dialog; OK with some text records
// one "Layer (Add Text)" step, Cancel or a blank text removes the layer again. True when a
// layer was added.
bool AddTextWithDialog(WidgetCanvas& canvas, int x, int y);

}  // namespace neet
