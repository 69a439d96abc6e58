// The engine-side text table: base words of new layer and shape names and the canvas's tool hints,
// as wide strings (the engine's string type). Read on the GUI thread and on canvas threads.
#pragma once

#include <string>

// Ids of the table; 11 has no text in any language.
enum TCanvasHintId {
    kHintLayer = 0,
    kHintPaste = 1,
    kHintFolder = 2,
    kHintFrame = 3,
    kHintMask = 4,
    kHintStencil = 5,
    kHintShapeRect = 6,
    kHintShapeEllipse = 7,
    kHintShapePolygon = 8,
    kHintShapeLine = 9,
    kHintShapeFrame = 10,
    kHintShapeRectOutline = 11,
    kHintShapeStroke = 12,
    kHintBrushReady = 13,
    kHintLayerHidden = 14,
    kHintLayerLocked = 15,
    kHintLayerBusy = 16,
    kHintBrushIncompatible = 17,
    kHintEdgePenOpaque = 18,
    kHintEdgePen = 19,
    kHintSelectCtrl = 20,
    kHintSelectAlt = 21,
    kHintLockedNoEdit = 22,
    kHintRotate15 = 23,
    kHintMoveStraight = 24,
    kHintZoomInClick = 25,
    kHintZoomOutClick = 26,
    kHintZoomDragVertical = 27,
    kHintZoomDragHorizontal = 28,
    kHintVanishingPoint = 29,
    kHintSnapVertex = 30,
    kHintSnapEllipse = 31,
    kHintPanelDivide = 32,
    kHintBasePoint = 33,
    kHintKeepLength = 34,
    kHintCanvasColor = 35,
    kHintLayerColor = 36,
    kHintSelectLayers = 37,
    kHintLast = 37,
};

// The text of the id in the interface language, English where that language has none; empty for
// an id without a text.
std::wstring uiTextCanvasHint(int id);

namespace neet {

// What the engine code calls: uiTextCanvasHint unchanged.
std::wstring MessageString(int id);

}  // namespace neet
