// The message tables of the canvas-size and image-size dialogs.
#pragma once

#include <QString>

// Canvas size: the nine anchors 0..8 (rows top, middle, bottom; columns left, centre, right),
// then the fields, the title and the crop switch.
enum TCanvasSizeTextId {
    kCanvasSizeTextAnchorFirst = 0,
    kCanvasSizeTextWidth = 10,
    kCanvasSizeTextHeight = 11,
    kCanvasSizeTextTitle = 13,
    kCanvasSizeTextCurrent = 15,
    kCanvasSizeTextDeleteCropped = 16,
};

// Image size: both dialogs share the fields, the switch and the title; the resampling row is
// the Edit menu's alone.
enum TImageSizeTextId {
    kImageSizeTextWidth = 0,
    kImageSizeTextHeight = 1,
    kImageSizeTextConstrain = 4,
    kImageSizeTextTitle = 5,
    kImageSizeTextInterpolation = 10,
    kImageSizeTextStandard = 11,
    kImageSizeTextNearest = 12,
};

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text.
QString uiTextCanvasSize(int id);
QString uiTextImageSize(int id);

// Why a size was refused: "%1" is the largest side in pixels.
QString uiTextSizeLimit(int maxSide);
