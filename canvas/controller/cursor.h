// The pointer cursor of a canvas: which cursor id the canvas widget shows for the current tool,
// the layer and document under the pointer, the running operation and the held keys.
#pragma once

#include <cstdint>

namespace neet {

class CMangaCanvasController;

// Cursor ids; the widget maps each to an image or a standard shape (the arrow for ids it does
// not know).
enum ECursorId : int32_t {
    kCursorArrow = 0,
    kCursorForbidden = 1,
    kCursorEmpty = 3,
    kCursorEraser = 4,
    kCursorMove = 5,
    kCursorRotate = 6,
    kCursorTextBeam = 7,
    kCursorPanelDivide = 8,
    kCursorBucket = 9,
    kCursorEyedropper = 10,
    kCursorViewLine = 11,
    kCursorGradient = 12,
    kCursorCross = 13,
    kCursorBrush = 14,
    kCursorBrushLine = 15,
    kCursorBrushRuler = 16,
    kCursorBrushBlocked = 17,
    kCursorHand = 18,
    kCursorHandRotate = 19,
    kCursorZoomIn = 20,
    kCursorZoomOut = 21,
    kCursorSelectRect = 22,
    kCursorSelectMove = 23,
    kCursorSelectRectAdd = 24,
    kCursorWand = 27,
    kCursorLasso = 31,
    kCursorPolygon = 35,
    kCursorEllipse = 39,
    kCursorBrushKind16 = 43,
    kCursorBrushKind16Alt = 44,
    kCursorPattern = 45,
    kCursorMoveFolder = 46,
    kCursorMoveSelection = 47,
    kCursorMoveSelectionCtrl = 48,
    kCursorObject = 49,
    kCursorMoveAll = 50,
    kCursorObjectAdd = 51,
    kCursorObjectSubtract = 52,
    kCursorResizeHorizontal = 54,
    kCursorResizeVertical = 55,
    kCursorResizeHandle = 56,
    kCursorAnchorAdd = 57,
    kCursorAnchorRemove = 58,
    kCursorLayer = 59,
    kCursorLayerAdd = 60,
    kCursorLayerSubtract = 61,
};

// The cursor for the controller's canvas now. Only reads: nothing of the controller, its view
// or its document changes.
int32_t ChooseCursor(CMangaCanvasController& controller);

}  // namespace neet
